/*
 * Keeps one replaceable function for showing text files; ShowTextFile calls it, or the program's
 * own viewer when none is installed.
 */
#include "softupdate/TextViewerHook.h"

#include "viewers/UnitFileViewer.h"

namespace {

ShowTextFileFunction& Installed()
{
    // A function-local static is created on first use, whatever the order of static
    // initialisation.
    static ShowTextFileFunction f;
    return f;
}

// The program's text viewer, modal.
void ShowBuiltIn(QWidget*, const QString& file, const QString& caption, const QString& stopLine)
{
    TFormFileViewer::ShowFile(file, caption, stopLine);
}

} // namespace

void ShowTextFile(QWidget* owner, const QString& file, const QString& caption, const QString& stopLine)
{
    if (Installed())
        Installed()(owner, file, caption, stopLine);
    else
        ShowBuiltIn(owner, file, caption, stopLine);
}

ShowTextFileFunction SetShowTextFile(ShowTextFileFunction f)
{
    // The old function is moved out first and returned, so the caller can restore it later.
    ShowTextFileFunction old = std::move(Installed());
    Installed() = std::move(f);
    return old;
}
