/*
 * Implements the program's questions to the user with Qt dialogs: message boxes, file, font and
 * colour pickers, and the copy conflict, thread add and progress dialogs. Message boxes go through
 * RunMessageBox, which maps the button set and icon to Qt's, centres the box and turns the button
 * pressed into a modal result. Questions asked for a worker take its cancel event, which
 * CloseOnCancel polls so the dialog closes with mr::Cancel once the event is set. ShowWorkProgress
 * waits briefly with EndsWithin and opens the progress dialog only if the work is still running.
 */
#include "dialogs/DialogQuestions.h"

#include "dialogs/FrameOperationThreads.h"
#include "controls/RadioGroup.h"
#include "controls/WindowPlacement.h"
#include "dialogs/UnitCopyConfrict.h"
#include "dialogs/UnitThreadAdd.h"
#include "dialogs/UnitThreadProgress.h"
#include "foundation/ModalResult.h"
#include "foundation/widgets/ColorPaint.h"
#include "platform/Event.h"

#include <QColorDialog>
#include <QDialog>
#include <QEventLoop>
#include <QFileDialog>
#include <QFontDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QShowEvent>
#include <QTimer>

#include <memory>

namespace {

// Polls the asking worker's stop request and rejects the dialog once it is
// set, so a stopped worker never waits for a person.
void CloseOnCancel(QDialog* dialog, const platform::Event* cancel)
{
    if (!cancel)
        return;
    // The timer is a child of the dialog, so it is destroyed with it; cancel is captured as a raw
    // pointer and must outlive the dialog.
    auto* timer = new QTimer(dialog);
    timer->setInterval(100);
    QObject::connect(timer, &QTimer::timeout, dialog, [dialog, cancel] {
        if (cancel->IsSet())
            dialog->done(mr::Cancel);
    });
    timer->start();
}

// Any other button, Cancel included, counts as mr::Cancel.
int ResultOf(QMessageBox::StandardButton b)
{
    switch (b) {
    case QMessageBox::Ok:
        return mr::Ok;
    case QMessageBox::Yes:
        return mr::Yes;
    case QMessageBox::No:
        return mr::No;
    case QMessageBox::YesToAll:
        return mr::YesToAll;
    default:
        return mr::Cancel;
    }
}

// A message box opens over the program's window like its other dialogs, not
// in the middle of the screen. Its size is settled only in its showEvent.
class CentredMessageBox : public QMessageBox {
protected:
    void showEvent(QShowEvent* event) override
    {
        // Centring runs after the base showEvent, once the box has its final size. A spontaneous
        // show from the window system leaves the position alone.
        QMessageBox::showEvent(event);
        if (!event->spontaneous())
            CentreOnActiveWindow(this);
    }
};

int RunMessageBox(const QString& text, const QString& caption, MsgButtons buttons, MsgIcon icon,
                  const platform::Event* cancel)
{
    CentredMessageBox box;
    box.setWindowTitle(caption);
    box.setText(text);
    switch (icon) {
    case MsgIcon::Information:
        box.setIcon(QMessageBox::Information);
        break;
    case MsgIcon::Question:
        box.setIcon(QMessageBox::Question);
        break;
    case MsgIcon::Warning:
        box.setIcon(QMessageBox::Warning);
        break;
    case MsgIcon::Error:
        box.setIcon(QMessageBox::Critical);
        break;
    case MsgIcon::None:
        break;
    }
    QMessageBox::StandardButtons set;
    switch (buttons) {
    case MsgButtons::Ok:
        set = QMessageBox::Ok;
        break;
    case MsgButtons::OkCancel:
        set = QMessageBox::Ok | QMessageBox::Cancel;
        break;
    case MsgButtons::YesNo:
        set = QMessageBox::Yes | QMessageBox::No;
        break;
    case MsgButtons::YesNoCancel:
        set = QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel;
        break;
    case MsgButtons::YesNoCancelYesToAll:
        set = QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel | QMessageBox::YesToAll;
        break;
    }
    box.setStandardButtons(set);
    // Esc is mapped to Cancel only when Cancel is offered; otherwise Qt's own rule decides what
    // Esc does.
    if (set & QMessageBox::Cancel)
        box.setEscapeButton(QMessageBox::Cancel);
    CloseOnCancel(&box, cancel);
    box.exec();
    QAbstractButton* clicked = box.clickedButton();
    // A set cancel event wins over any button pressed, so a stopped worker always reads
    // mr::Cancel. A box closed without a clicked button also gives mr::Cancel.
    if (cancel && cancel->IsSet())
        return mr::Cancel;
    return clicked ? ResultOf(box.standardButton(clicked)) : mr::Cancel;
}

// Waits up to ms for the watched work to end, the events processed but the
// user's input held back (no action may start meanwhile); true when it ended.
bool EndsWithin(const ThreadProgressWatch& watch, int ms)
{
    // Most work is done within a few milliseconds: waited for at once.
    constexpr int kQuickMs = 20;
    // A first blocking wait of 20 ms covers quick work without running an event loop.
    if (watch.Wait(kQuickMs))
        return true;
    QEventLoop loop;
    QTimer poll;
    poll.setInterval(10);
    // The loop polls every 10 ms and quits as soon as the work ends; the single shot quits it
    // after ms at the latest. With ms 300 the total wait is at most about 320 ms, counting the
    // quick wait.
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (watch.State() != ThreadRunning)
            loop.quit();
    });
    poll.start();
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    // User input stays queued during the wait, so no click can start another action meanwhile.
    loop.exec(QEventLoop::ExcludeUserInputEvents);
    // State is read again after the loop, because the timeout and the end of the work can
    // coincide.
    return watch.State() != ThreadRunning;
}

} // namespace

int DialogQuestions::MessageBox(const QString& text, const QString& caption, MsgButtons buttons, MsgIcon icon)
{
    return RunMessageBox(text, caption, buttons, icon, nullptr);
}

namespace {

bool RunFileDialog(FileQuestion& q, bool save)
{
    QFileDialog dialog(AskingWindow(), q.Caption);
    dialog.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    dialog.setFileMode(save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    dialog.setNameFilters(q.Filters);
    // An out-of-range FilterIndex leaves the dialog's default filter in place.
    if (q.FilterIndex >= 0 && q.FilterIndex < q.Filters.size())
        dialog.selectNameFilter(q.Filters[q.FilterIndex]);
    dialog.selectFile(q.FileName);
    // Cancel, or no file selected, means no answer, and q stays unchanged.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return false;
    q.FileName = dialog.selectedFiles().first();
    // indexOf gives -1 when the chosen filter is not among q.Filters.
    q.FilterIndex = static_cast<int>(q.Filters.indexOf(dialog.selectedNameFilter()));
    return true;
}

} // namespace

bool DialogQuestions::AskSaveFile(FileQuestion& q)
{
    return RunFileDialog(q, true);
}

bool DialogQuestions::AskOpenFile(FileQuestion& q)
{
    return RunFileDialog(q, false);
}

bool DialogQuestions::AskFont(FontQuestion& q)
{
    QFont preset(q.Name);
    // A size of 0 or less keeps the default size of QFont.
    if (q.Size > 0)
        preset.setPointSize(q.Size);
    bool ok = false;
    const QFont chosen = QFontDialog::getFont(&ok, preset, AskingWindow(), QString(),
                                              QFontDialog::DontUseNativeDialog);
    if (!ok)
        return false;
    // Only the name and the size are taken over.
    q.Name = chosen.family();
    q.Size = chosen.pointSize();
    return true;
}

bool DialogQuestions::AskColor(TColor& color)
{
    const QColor chosen = QColorDialog::getColor(ColorToQColor(color), AskingWindow());
    if (!chosen.isValid())
        return false;
    // The colour is packed as 0x00BBGGRR with alpha dropped: pure blue (0, 0, 255) becomes
    // 0xFF0000.
    color = TColor(chosen.red() | (chosen.green() << 8) | (chosen.blue() << 16));
    return true;
}

int DialogQuestions::AskCopyConflict(CopyConflictQuestion& q)
{
    TFormCopyConfrict dialog(nullptr, q.Source, q.Dest);
    dialog.EditNewFname->setText(q.NewName);
    dialog.SetChoice(q.ConfrictMode);
    CloseOnCancel(&dialog, q.Cancel);
    const int result = dialog.exec();
    // The choice and the name are read back whatever the result, so q holds the user's edits even
    // after Cancel; the returned result tells the caller whether to use them.
    q.ConfrictMode = dialog.RadioGroupOption->ItemIndex();
    q.NewName = dialog.EditNewFname->text();
    return result;
}

int DialogQuestions::AskDeleteReadOnly(const QString& name, const platform::Event* cancel)
{
    return RunMessageBox(QStringLiteral("読取専用です。\n削除しますか？\n\n") + name, QString(),
                         MsgButtons::YesNoCancelYesToAll, MsgIcon::Information, cancel);
}

int DialogQuestions::AskMoveReadOnly(const QString& name, const platform::Event* cancel)
{
    return RunMessageBox(QStringLiteral("読取専用です。\n移動しますか？\n\n") + name, QString(),
                         MsgButtons::YesNoCancelYesToAll, MsgIcon::Information, cancel);
}

int DialogQuestions::AskFtpStoreInPlace(const QString& path, const platform::Event* cancel)
{
    return RunMessageBox(QStringLiteral("サーバーが一時ファイルからの置き換えを受け付けません。\n"
                                        "既存のファイルに直接上書きしますか？\n"
                                        "(転送が途中で切れると、元のファイルは失われます)\n\n")
                             + path,
                         QString(), MsgButtons::YesNoCancelYesToAll, MsgIcon::Warning, cancel);
}

ThreadAddAnswer DialogQuestions::AskThreadAdd()
{
    TFormThreadAdd dialog(nullptr);
    ThreadAddAnswer answer;
    // Mode and thread id are read whatever the result; ModalResult tells the caller whether they
    // count.
    answer.ModalResult = dialog.exec();
    answer.Mode = dialog.RadioGroupMode->ItemIndex();
    answer.SelectedThreadId = dialog.Frame->GetSelectedThreadId();
    return answer;
}

int DialogQuestions::ShowThreadProgress(const ThreadProgressWatch& watch)
{
    TFormThreadProgress dialog(nullptr, watch);
    return dialog.exec();
}

int DialogQuestions::ShowWorkProgress(const ThreadProgressWatch& watch)
{
    // A window that would flash for a small file is not shown.
    constexpr int kWindowDelayMs = 300;
    // Work that ends within 300 ms, plus the 20 ms quick wait, returns mr::Ok without ever showing
    // a window.
    if (EndsWithin(watch, kWindowDelayMs))
        return mr::Ok;
    TFormThreadProgress dialog(nullptr, watch);
    return dialog.exec();
}
