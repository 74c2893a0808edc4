#pragma once
// TFormGogoProg: encodes a list of WAV files to MP3 files one after the
// other on the GUI thread, with the progress of the file and of the list.
// The caller fills InputFiles, OutputFiles (same count) and the settings,
// then calls exec(): 1 every file done, 2 cancelled (also at a conflict
// question), 3 some file failed: an encoder error or an output that could
// not be made or put in place. Each file is one "Pack(mp3)" item of the
// caller's log scope, and its line ends with its outcome: a failed file is
// logged with why and the list goes on with the next; the file a cancel
// stops fails with "以降全て中止" and the rest is not begun.
//
// An MP3 file is made in the output's folder (held as the user chose it),
// without a name where the file system allows, else under a hidden name;
// the encoder writes it through its descriptor, and it takes the output's
// name only once complete, and only while a hidden name still holds it. A
// file standing at that name is asked about with the copy's conflict
// question (keep, overwrite, overwrite when newer, rename) and is never
// replaced unasked; a cancel or an encoder error leaves it as it was.
#include "archive/Gogo.h"
#include "controls/DialogForm.h"

#include <QStringList>
#include <memory>

class QLabel;
class QProgressBar;
class QPushButton;
class TLog1;

class TFormGogoProg : public DialogForm {
    Q_OBJECT
public:
    // gogoFolder: the setting Gogo/Path. Throws OsError when the encoder
    // library cannot be loaded.
    TFormGogoProg(QWidget* owner, TLog1& log, const QString& gogoFolder);
    ~TFormGogoProg() override;

    QLabel* LabelFname;
    QProgressBar* ProgressBarFile;
    QProgressBar* ProgressBarAll;
    QPushButton* ButtonCancel;

    std::unique_ptr<TGogo> Gogo;
    QStringList InputFiles;
    QStringList OutputFiles;

    // -1 (ThreadPriority: 0) leaves the encoder's own default.
    int EncodeMode = -1;
    int BitRate = -1;
    int InpFReq = -1;
    int OutFReq = -1;
    int UsePsy = -1;
    int UseLpf16 = -1;
    int UseMMX = -1;
    int Use3DNow = -1;
    int UseKni = -1;
    int UseE3DNow = -1;
    int Emphasis = -1;
    int Vbr = -1;
    int Cpu = -1;
    int ThreadPriority = 0;

    void Run();
    // Encodes input into the file open at output (a descriptor for reading
    // and writing, the caller's): the encoder writes through it and never
    // reopens the file by a name.
    void EncodeFile(const QString& input, int output);
    int ModalResult() const { return modalResult_; }

public slots:
    void reject() override;

protected:
    void showEvent(QShowEvent* event) override;
    bool event(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    // Encodes input to output (EncodeFile) after the conflict question for a
    // file at output's name; false when the answer kept that file. Throws
    // OsError when the output cannot be made or put in place.
    bool EncodeInPlace(const QString& input, const QString& output);
    void Fail(int code, const char* what);

    TLog1& Log;
    int modalResult_ = 0;
    // The conflict question's remembered choice, for the whole list.
    int confrictMode_ = 0;
    int lastAnswer_ = 0;
    bool running_ = false;
    bool started_ = false; // the run was posted: one run per window
};

// Sets the dialog's settings from the option text of the pack dialog's mp3
// page ("MC_BITRATE=128,MC_ENCODEMODE=MC_MODE_JOINT,..."). Unknown names and
// items without "=" are ignored. Throws EConvertError for a number option
// whose value is not an integer.
void ApplyGogoOptions(TFormGogoProg& form, const QString& optionText);
