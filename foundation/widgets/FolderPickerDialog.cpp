#include "foundation/widgets/FolderPickerDialog.h"

#include "foundation/Log.h"
#include "foundation/PathUtil.h"
#include "platform/Exception.h"
#include "platform/FindFile.h"
#include "platform/PathParts.h"

#include <QDir>
#include <QElapsedTimer>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <cerrno>
#include <utility>

namespace {

// The name a row stands for ("" for the parent row); its text may show it
// with marks.
constexpr int kNameRole = Qt::UserRole;
const QString kParentRow = QStringLiteral("..");

// One turn of the event loop reads at most this many entries, or for this
// long, whichever comes first.
constexpr int kBatchEntries = 512;
constexpr int kBatchMs = 20;

} // namespace

FolderPickerDialog::FolderPickerDialog(QWidget* owner, const QString& title, const QString& comment,
                                       const QString& folder)
    : QDialog(owner), batch_(new QTimer(this))
{
    setObjectName(QStringLiteral("FolderPicker"));
    setWindowTitle(title.isEmpty() ? QStringLiteral("フォルダの選択") : title);
    resize(460, 420);

    LabelComment = new QLabel(comment, this);
    LabelComment->setObjectName(QStringLiteral("LabelComment"));
    LabelComment->setWordWrap(true);
    LabelComment->setVisible(!comment.isEmpty());
    EditPath = new QLineEdit(this);
    EditPath->setObjectName(QStringLiteral("EditPath"));
    ListFolders = new QListWidget(this);
    ListFolders->setObjectName(QStringLiteral("ListFolders"));
    LabelStatus = new QLabel(this);
    LabelStatus->setObjectName(QStringLiteral("LabelStatus"));
    LabelStatus->setWordWrap(true);
    ButtonOk = new QPushButton(QStringLiteral("OK"), this);
    ButtonOk->setObjectName(QStringLiteral("ButtonOk"));
    ButtonOk->setDefault(true);
    ButtonCancel = new QPushButton(QStringLiteral("キャンセル"), this);
    ButtonCancel->setObjectName(QStringLiteral("ButtonCancel"));

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ButtonOk);
    buttons->addWidget(ButtonCancel);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(LabelComment);
    layout->addWidget(EditPath);
    layout->addWidget(ListFolders, 1);
    layout->addWidget(LabelStatus);
    layout->addLayout(buttons);

    connect(ButtonOk, &QPushButton::clicked, this, &FolderPickerDialog::accept);
    connect(ButtonCancel, &QPushButton::clicked, this, &FolderPickerDialog::reject);
    connect(ListFolders, &QListWidget::itemClicked, this, &FolderPickerDialog::ItemChosen);
    connect(ListFolders, &QListWidget::itemActivated, this, &FolderPickerDialog::ItemEntered);
    connect(batch_, &QTimer::timeout, this, &FolderPickerDialog::ReadBatch);
    ListFolders->installEventFilter(this);
    EditPath->installEventFilter(this);

    const QString start = platform::WithoutTrailingSlashes(folder);
    OpenFolder(!start.isEmpty() && platform::IsFolder(start) ? start : QDir::homePath());
    ListFolders->setFocus();
}

FolderPickerDialog::~FolderPickerDialog() = default;

bool FolderPickerDialog::Listed() const
{
    return !reader_;
}

void FolderPickerDialog::OpenFolder(const QString& folder)
{
    batch_->stop();
    reader_.reset();
    names_.clear();
    ListFolders->clear();
    current_ = folder;
    EditPath->setText(folder);
    auto reader = std::make_unique<platform::DirectoryReader>();
    // Names and entry types are all the list needs; a link is looked at
    // only to learn whether it leads to a folder.
    reader->SetNamesOnly(true);
    if (!reader->Open(folder)) {
        EndListing(OsError(errno, OneLineName(folder)).Message());
        return;
    }
    reader_ = std::move(reader);
    LabelStatus->setText(QStringLiteral("読み込み中..."));
    batch_->start(0);
}

void FolderPickerDialog::ReadBatch()
{
    QElapsedTimer clock;
    clock.start();
    platform::FindData find;
    for (int n = 0; n < kBatchEntries && clock.elapsed() < kBatchMs; ++n) {
        errno = 0;
        if (!reader_->Next(find)) {
            const int err = errno;
            // What was read is shown; a listing cut short says so.
            EndListing(err == 0 ? QString() : OsError(err, OneLineName(current_)).Message());
            return;
        }
        const bool folder = find.IsDirectory()
                            || (find.IsSymLink() && platform::IsFolder(CombinePath(current_, find.Name)));
        if (folder)
            names_.append(find.Name);
    }
    LabelStatus->setText(QStringLiteral("読み込み中... (%1)").arg(names_.size()));
}

void FolderPickerDialog::EndListing(const QString& status)
{
    batch_->stop();
    reader_.reset();
    std::sort(names_.begin(), names_.end(), [](const QString& a, const QString& b) {
        const int folded = a.compare(b, Qt::CaseInsensitive);
        return folded != 0 ? folded < 0 : a < b;
    });
    if (current_ != QLatin1String("/")) {
        auto* parent = new QListWidgetItem(kParentRow, ListFolders);
        parent->setData(kNameRole, QString());
    }
    for (const QString& name : std::as_const(names_)) {
        auto* item = new QListWidgetItem(OneLineName(name), ListFolders);
        item->setData(kNameRole, name);
    }
    names_.clear();
    LabelStatus->setText(status);
}

QString FolderPickerDialog::PathOf(const QListWidgetItem* item) const
{
    const QString name = item->data(kNameRole).toString();
    if (name.isEmpty()) {
        const QString parent = platform::ParentPath(current_);
        return parent.isEmpty() ? QStringLiteral("/") : parent;
    }
    return CombinePath(current_, name);
}

void FolderPickerDialog::ItemChosen(QListWidgetItem* item)
{
    if (item)
        EditPath->setText(PathOf(item));
}

void FolderPickerDialog::ItemEntered(QListWidgetItem* item)
{
    if (item)
        OpenFolder(PathOf(item));
}

void FolderPickerDialog::accept()
{
    const QString path = platform::WithoutTrailingSlashes(EditPath->text());
    if (!path.startsWith(u'/') || !platform::IsFolder(path)) {
        LabelStatus->setText(QStringLiteral("フォルダではありません: %1").arg(OneLineName(EditPath->text())));
        return;
    }
    chosen_ = path;
    batch_->stop();
    reader_.reset();
    QDialog::accept();
}

bool FolderPickerDialog::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::KeyPress)
        return QDialog::eventFilter(watched, event);
    const int key = static_cast<QKeyEvent*>(event)->key();
    if (key != Qt::Key_Return && key != Qt::Key_Enter)
        return QDialog::eventFilter(watched, event);
    // Enter in the list opens the folder; it does not also press OK.
    if (watched == ListFolders) {
        ItemEntered(ListFolders->currentItem());
        return true;
    }
    // Enter on a typed folder other than the one open opens it; on the open
    // one (or a typed path that is no folder) it is OK.
    if (watched == EditPath) {
        const QString typed = platform::WithoutTrailingSlashes(EditPath->text());
        if (typed != current_ && typed.startsWith(u'/') && platform::IsFolder(typed)) {
            OpenFolder(typed);
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}
