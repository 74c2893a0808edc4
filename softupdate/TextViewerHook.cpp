#include "softupdate/TextViewerHook.h"

#include "dialogs/DialogForm.h"
#include "platform/TextFile.h"

#include <QFontDatabase>
#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

ShowTextFileFunction& Installed()
{
    static ShowTextFileFunction f;
    return f;
}

void ShowBuiltIn(QWidget* owner, const QString& file, const QString& caption, const QString& stopLine)
{
    DialogForm dialog(owner);
    dialog.setWindowTitle(caption);
    dialog.resize(640, 480);
    auto* memo = new QPlainTextEdit(&dialog);
    memo->setObjectName(QStringLiteral("MemoText"));
    memo->setReadOnly(true);
    memo->setLineWrapMode(QPlainTextEdit::NoWrap);
    memo->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    memo->setPlainText(TextForViewer(file, stopLine));
    auto* close = new QPushButton(QStringLiteral("閉じる(&C)"), &dialog);
    close->setDefault(true);
    QObject::connect(close, &QPushButton::clicked, &dialog, &QDialog::reject);
    auto* row = new QHBoxLayout;
    row->addStretch();
    row->addWidget(close);
    auto* layout = new QVBoxLayout(&dialog);
    layout->addWidget(memo);
    layout->addLayout(row);
    dialog.exec();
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
