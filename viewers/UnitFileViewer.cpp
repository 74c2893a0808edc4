/*
 * Implements the read-only text viewer dialog. ShowFile builds a viewer on the heap, sets its
 * caption, stop line and file name, and runs LoadAndShow. LoadAndShow fills MemoEdit through
 * LoadFile and TextOf before the modal loop starts. The unique_ptr frees the viewer when exec
 * returns or when loading throws. The event filter on MemoEdit turns Enter and Escape into modal
 * results.
 */
#include "viewers/UnitFileViewer.h"

#include "controls/ObjectName.h"
#include "foundation/ModalResult.h"
#include "platform/TextFile.h"

#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QVBoxLayout>

#include <memory>

TFormFileViewer::TFormFileViewer(QWidget* owner) : DialogForm(owner)
{
    setObjectName(QStringLiteral("FormFileViewer"));
    setWindowTitle(QStringLiteral("FormFileViewer"));
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMaximizeButtonHint |
                   Qt::WindowCloseButtonHint);
    resize(527, 336);
    MemoEdit = Named(new QPlainTextEdit(this), "MemoEdit");
    MemoEdit->setReadOnly(true);
    MemoEdit->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    MemoEdit->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    MemoEdit->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // Installed so that eventFilter sees MemoEdit's key presses before the editor handles them.
    MemoEdit->installEventFilter(this);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(8, 8, 8, 8);
    layout->addWidget(MemoEdit);
}

int TFormFileViewer::ShowFile(const QString& path, const QString& caption, const QString& stopLine)
{
    auto viewer = std::make_unique<TFormFileViewer>();
    viewer->setWindowTitle(caption);
    viewer->StopLine = stopLine;
    viewer->FileName = path;
    return viewer->LoadAndShow();
}

QString TFormFileViewer::TextOf(const QByteArray& bytes, const QString& stopLine)
{
    if (stopLine.isEmpty())
        return platform::DecodeText(bytes).text;
    const QString text = platform::DecodeAnsiText(bytes);
    QStringList lines;
    qsizetype start = 0;
    const qsizetype n = text.size();
    while (start < n) {
        // Lines are split by hand: "a\r\nb\rc\n" gives a, b and c, and a CR LF pair counts as one
        // break.
        qsizetype end = start;
        while (end < n && text[end] != u'\r' && text[end] != u'\n')
            ++end;
        const QStringView line = QStringView(text).mid(start, end - start);
        // The comparison is exact and case-sensitive; the stop line and everything after it are
        // left out.
        if (line == stopLine)
            break;
        lines << line.toString();
        // Skips the LF of a CR LF pair, so the pair does not produce an extra empty line.
        if (end < n && text[end] == u'\r' && end + 1 < n && text[end + 1] == u'\n')
            ++end;
        start = end + 1;
    }
    // The lines are joined with LF only. A single trailing break leaves no empty last line, while
    // "a\n\n" keeps one.
    return lines.join(u'\n');
}

void TFormFileViewer::LoadFile()
{
    MemoEdit->setPlainText(TextOf(platform::ReadBinaryFile(FileName), StopLine));
}

int TFormFileViewer::LoadAndShow()
{
    LoadFile();
    return exec();
}

bool TFormFileViewer::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == MemoEdit && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Escape) {
            // Returning true consumes the key, so the editor never sees Escape, Enter or Return.
            SetModalResult(mr::Cancel);
            return true;
        }
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            SetModalResult(mr::Ok);
            return true;
        }
    }
    return DialogForm::eventFilter(watched, event);
}
