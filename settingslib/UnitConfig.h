#pragma once
// The settings dialog over the main program's settings file: eleven pages
// filled from a settings object of its own (DlgConfig1); OK stores every
// control through the setters and writes the file once; Cancel writes
// nothing.
#include "dialogs/DialogForm.h"
#include "foundation/Config1.h"

#include <memory>

class QPushButton;
class QTabWidget;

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
};
