/*
 * Builds the update information window: a read-only text area above a row with the release-note
 * and history buttons on the left and Yes and No on the right. The caller fills MemoText and the
 * two path fields after construction. The buttons read the paths only when clicked or when the
 * window is shown, so setting them any time before showing is enough. Yes ends the modal run with
 * mr::Ok and No with mr::Cancel.
 */
#include "softupdate/UnitSoftUpdateInfo.h"

#include "foundation/ModalResult.h"
#include "softupdate/TextViewerHook.h"

#include <QFileInfo>
#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// An empty path counts as missing without asking the file system, and a directory of that name
// counts as missing too.
bool FileExists(const QString& path)
{
    return !path.isEmpty() && QFileInfo(path).isFile();
}

} // namespace

TFormSoftUpdateInfo::TFormSoftUpdateInfo(QWidget* owner) : DialogForm(owner)
{
    setObjectName(QStringLiteral("FormSoftUpdateInfo"));
    setWindowTitle(QStringLiteral("更新情報"));
    resize(315, 284);
    MemoText = new QPlainTextEdit(this);
    MemoText->setObjectName(QStringLiteral("MemoText"));
    MemoText->setReadOnly(true);
    MemoText->setFrameShape(QFrame::NoFrame);
    MemoText->setBackgroundRole(QPalette::Button);
    // The text area never takes keyboard focus, so Tab moves only between the buttons.
    MemoText->setFocusPolicy(Qt::NoFocus);
    ButtonReleaseNote = new QPushButton(QStringLiteral("リリースノート(&R)"), this);
    ButtonReleaseNote->setObjectName(QStringLiteral("ButtonReleaseNote"));
    ButtonHistory = new QPushButton(QStringLiteral("更新履歴(&D)"), this);
    ButtonHistory->setObjectName(QStringLiteral("ButtonHistory"));
    ButtonYes = new QPushButton(QStringLiteral("はい(&Y)"), this);
    ButtonYes->setObjectName(QStringLiteral("ButtonYes"));
    ButtonCancel = new QPushButton(QStringLiteral("いいえ(&N)"), this);
    ButtonCancel->setObjectName(QStringLiteral("ButtonCancel"));
    connect(ButtonReleaseNote, &QPushButton::clicked, this,
            [this] { ShowTextFile(this, ReleaseNotePath, QStringLiteral("リリースノート"), QString()); });
    connect(ButtonHistory, &QPushButton::clicked, this,
            [this] { ShowTextFile(this, HistoryPath, QStringLiteral("更新履歴"), QString()); });
    connect(ButtonYes, &QPushButton::clicked, this, [this] { SetModalResult(mr::Ok); });
    connect(ButtonCancel, &QPushButton::clicked, this, [this] { SetModalResult(mr::Cancel); });

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(ButtonReleaseNote);
    buttons->addWidget(ButtonHistory);
    buttons->addStretch();
    buttons->addWidget(ButtonYes);
    buttons->addWidget(ButtonCancel);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(MemoText);
    layout->addLayout(buttons);
}

// Visibility is decided on each show rather than in the constructor, because the paths are set
// after construction.
void TFormSoftUpdateInfo::showEvent(QShowEvent* event)
{
    ButtonReleaseNote->setVisible(FileExists(ReleaseNotePath));
    ButtonHistory->setVisible(FileExists(HistoryPath));
    DialogForm::showEvent(event);
}
