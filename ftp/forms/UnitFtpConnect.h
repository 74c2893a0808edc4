#pragma once
// TFormFtpConnect: the connection dialog that the pane shows before it opens
// a new FTP connection. Filled from the address (server, user, folder, port)
// and the saved site the user picked, or for a typed address the first saved
// site with the same server and user, one with the address's port before
// the others; saves nothing. The caller reads the controls after OK (mr::Ok).
#include "controls/DialogForm.h"
#include "foundation/Config1.h"

#include <QList>
#include <QWidget>
#include <cstdint>

class LabeledEdit;
class QCheckBox;
class QComboBox;
class QPushButton;
class QTabWidget;

class TFormFtpConnect : public DialogForm {
    Q_OBJECT
public:
    // Reads the saved sites and the anonymous password from Config1().
    // pickedSite: the index of the saved site the user picked for this
    // address, -1 for a typed one. A picked site whose server and user are
    // not the address's is not used. port: the one the address names, 0 for
    // none; it fills the port field, before a site's.
    TFormFtpConnect(QWidget* owner, const QString& server, const QString& user, const QString& folder,
                    int pickedSite = -1, int port = 0);
    // The same over a given site list.
    TFormFtpConnect(QWidget* owner, const QString& server, const QString& user, const QString& folder,
                    const QList<FtpSite>& sites, const QString& anonymousPass, int pickedSite = -1, int port = 0);

    // The time-zone text as minutes east of UTC.
    std::int64_t GetTimeZoneMinutes() const;
    // The port and time-out fields as decimal integers a connection can use
    // (IsFtpPort, IsFtpReadTimeOut); Exception naming the numbers allowed
    // (FtpPortRefusal, FtpReadTimeOutRefusal) for any other text.
    int PortValue() const;
    int ReadTimeOutValue() const;
    // OK closes only once both numbers fit; otherwise the refusal is shown
    // and the dialog stays open on the field, with all that was typed.
    void done(int result) override;
    // The index of the saved site the dialog was filled from; -1: none.
    int LoadedSite() const { return loadedSite_; }

    QTabWidget* PageControl1;
    LabeledEdit* LabeledEditServerName;
    LabeledEdit* LabeledEditPort;
    LabeledEdit* LabeledEditUserName;
    LabeledEdit* LabeledEditPassword;
    LabeledEdit* LabeledEditDir;
    QCheckBox* CheckBoxPassive;
    LabeledEdit* LabeledEditAsciiTransferExt;
    QCheckBox* CheckBoxUseMLST;
    LabeledEdit* LabeledEditListOpt;
    QComboBox* ComboBoxServerEncording;
    QComboBox* ComboBoxTimeZone;
    LabeledEdit* LabeledEditReadTimeOut;
    QCheckBox* CheckBoxMdtmLocal;
    QCheckBox* CheckBoxShareSession;
    QPushButton* ButtonOk;
    QPushButton* ButtonCancel;

public slots:
    void CheckBoxUseMLSTClick();

private:
    // False, after showing why, when the port or the time-out does not fit.
    bool NumbersFit();
    void Build();
    void Fill(const QString& server, const QString& user, const QString& folder, const QList<FtpSite>& sites,
              const QString& anonymousPass, int pickedSite, int port);
    void LoadSite(const FtpSite& site, const QString& server, const QString& user, const QString& folder);

    int loadedSite_ = -1;
};

struct FtpConnectSettings;

// The pane's step: shows the dialog filled from the address (and the saved
// site picked for it, -1 for none) and reads it back after OK (false for
// any other end), with the site it was filled from. A port written in the
// address (port > 0) fills the port field, before a saved site's. The
// dialog does not close on OK with a port or time-out a connection cannot
// use. Pending events are processed after the dialog closes, so the screen
// repaints before the connection is made.
bool AskFtpConnect(QWidget* owner, const QString& host, int port, const QString& user, const QString& path,
                   FtpConnectSettings& out, int pickedSite = -1);
