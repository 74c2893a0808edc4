#include "softupdate/TextViewerHook.h"

#include "viewers/UnitFileViewer.h"
#include "platform/TextFile.h"


namespace {

ShowTextFileFunction& Installed()
{
    static ShowTextFileFunction f;
    return f;
}

// The program's text viewer, modal.
void ShowBuiltIn(QWidget*, const QString& file, const QString& caption, const QString& stopLine)
{
    TFormFileViewer::ShowFile(file, caption, stopLine);
}

} // namespace

QString TextForViewer(const QString& file, const QString& stopLine)
{
    QString text = platform::ReadTextFile(file).text;
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    if (stopLine.isEmpty()) return text;
    const QStringList lines = text.split(u'\n');
    QStringList kept;
    for (const QString& line : lines) {
        if (line == stopLine) break;
        kept << line;
    }
    return kept.join(u'\n');
}

void ShowTextFile(QWidget* owner, const QString& file, const QString& caption, const QString& stopLine)
{
    if (Installed())
        Installed()(owner, file, caption, stopLine);
    else
        ShowBuiltIn(owner, file, caption, stopLine);
}

ShowTextFileFunction SetShowTextFile(ShowTextFileFunction f)
{
    ShowTextFileFunction old = std::move(Installed());
    Installed() = std::move(f);
    return old;
}
