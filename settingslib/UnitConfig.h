#pragma once
// The settings dialog over the main program's settings file: eleven pages
// filled from a settings object of its own (DlgConfig1); OK stores every
// control through the setters and writes the file once; Cancel writes
// nothing.
#include "controls/DialogForm.h"
#include "foundation/Config1.h"

#include <QPointer>

#include <functional>
#include <memory>
#include <vector>

class QPushButton;
class QTabWidget;
class TFormGlassPreview;

class TFormConfig : public DialogForm {
    Q_OBJECT
public:
    // Opens the settings object on exactly iniPath (missing: every default)
    // and places the form (CenterFormOnWindow). Throws OsError when the
    // file cannot be read.
    TFormConfig(QWidget* owner, const QString& iniPath, int position, QWidget* windowB, QWidget* windowA);
    ~TFormConfig() override;

    // Stores every control and writes the file; false (the reason shown,
    // the dialog open) when that fails.
    bool ButtonOkClick();

    QTabWidget* PageControl1;
    QPushButton* ButtonOk;
    QPushButton* ButtonCancel;

    std::unique_ptr<TConfig1> DlgConfig1;
    // Set by a change that takes effect only after the main program restarts.
    bool RequireReboot = false;

    // The FTP site list (its rows own their sites) and the user commands.
    void ButtonFtpAddClick();
    void ListBoxFtpDblClick();
    void ButtonFtpDeleteClick();
    // next: the upper arrow (one place up); otherwise one place down.
    void UpDownFtpClick(bool next);
    void ListViewUserDblClick();
    void ButtonUserAddClick();
    void ButtonUserDelClick();

    // The archiver page: the selected DLL's options are written into
    // DlgConfig1 at once (OK saves them, Cancel drops them).
    void CheckListBoxArchiverPriorityClick();
    void ArchiverOptionChange();
    void UpDownArchiverPriorityClick(bool next);
    // Writes the all-archivers folder as the folder of every DLL of the
    // stored priority list.
    void ButtonArchiveAllSetClick();
    bool ArchiverOptionLoading = false;

    // The plug-in folder is used only with plug-ins on and Susie's folder off.
    void CheckBoxSPIClick();

    // base + ".key" for base + ".ini"; empty for another name.
    QString KeyFilePath;
    // Runs after the settings file was written.
    std::function<void()> AfterSave;

    // The change handler of every control whose change needs a restart.
    void ControlChangeRequireReboot() { RequireReboot = true; }
    // The same for the twelve glass controls, which an open preview follows.
    void GlassControlChange();
    // Glass switches: close the preview, set the groups' enabled states;
    // with a sender (a user's click) also the restart flag.
    void ChangeGlassMode(bool bySender);
    // Opens a new preview in the page's current layout (none while glass
    // mode is off); an open one is closed first.
    void ButtonPreviewClick();
    // Gives the open preview the page's colours and translucency and shows it.
    void ApplyGlassPreview();
    void CloseGlassPreview();
    // The open preview; null when none is open (also after its close box).
    QPointer<TFormGlassPreview> FormGlassPreview;

    // One control's way in and out of the settings object, in loading order;
    // OK stores in the same order.
    struct Binding {
        std::function<void()> Load;
        std::function<void()> Store;
    };
    std::vector<Binding> Bindings;
    QWidget* Page(const char* name) const;
    // A child of the dialog by object name (the controls' names).
    template <class T>
    T* Control(const char* name) const
    {
        return findChild<T*>(QString::fromLatin1(name));
    }
};

// Adds the pages' controls and their bindings to form, in the order the
// controls are loaded and stored (the pages' own files).
void BuildConfigPages(TFormConfig& form);
