#include "foundation/widgets/FolderPickerDialog.h"

#include "foundation/Log.h"
#include "foundation/PathUtil.h"
#include "foundation/widgets/OneLineNames.h"
#include "platform/Exception.h"
#include "platform/FindFile.h"
#include "platform/PathParts.h"

#include <QDir>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <mutex>
#include <system_error>
#include <thread>
#include <utility>

namespace {

// The name a row stands for ("" for the parent row); its text may show it
// with marks.
constexpr int kNameRole = Qt::UserRole;
const QString kParentRow = QStringLiteral("..");

// How often the window takes up what the looks found.
constexpr int kPollMs = 20;

// Runs look on a thread of its own, never waited for: a mount that does not
// answer holds that thread alone. False when no thread could be started.
template <typename Look>
bool LookAside(Look look)
{
    try {
        std::thread(std::move(look)).detach();
        return true;
    } catch (const std::system_error&) {
        return false;
    }
}

} // namespace

// A listing read on its own thread: the thread hands over the names, sorted,
// once it has ended; the window counts them meanwhile.
struct FolderPickerDialog::Listing {
    std::mutex lock;
    QString folder;    // the folder listed, once the thread knows it
    QStringList names; // the subfolders, sorted, once ended
    bool ended = false;
    int error = 0; // why the listing failed or was cut short
    std::atomic<qsizetype> read{0};
    std::atomic<bool> dropped{false};
};

// A check whether a path is a folder, made on its own thread.
struct FolderPickerDialog::Check {
    QString path;
    Then then;
    std::atomic<bool> done{false};
    std::atomic<bool> folder{false};
};

FolderPickerDialog::FolderPickerDialog(QWidget* owner, const QString& title, const QString& comment,
                                       const QString& folder, FolderUse use)
    : QDialog(owner), use_(use), poll_(new QTimer(this))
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
    ListFolders = new QListView(this);
    ListFolders->setObjectName(QStringLiteral("ListFolders"));
    rows_ = ShowOneLineRows(ListFolders);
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
    connect(ListFolders, &QListView::clicked, this, &FolderPickerDialog::ItemChosen);
    connect(ListFolders, &QListView::activated, this, &FolderPickerDialog::ItemEntered);
    poll_->setInterval(kPollMs);
    connect(poll_, &QTimer::timeout, this, &FolderPickerDialog::Poll);
    ListFolders->installEventFilter(this);
    EditPath->installEventFilter(this);

    const QString start = platform::WithoutTrailingSlashes(folder);
    OpenFolder(start.isEmpty() ? QDir::homePath() : start, QDir::homePath());
    ListFolders->setFocus();
}

FolderPickerDialog::~FolderPickerDialog()
{
    DropLooks();
}

bool FolderPickerDialog::Idle() const
{
    return !listing_ && !check_;
}

void FolderPickerDialog::DropLooks()
{
    if (listing_)
        listing_->dropped = true;
    listing_.reset();
    check_.reset();
    poll_->stop();
}

void FolderPickerDialog::OpenFolder(const QString& folder, const QString& fallback)
{
    if (listing_)
        listing_->dropped = true;
    rows_->Show({});
    current_ = folder;
    EditPath->setText(folder);
    LabelStatus->setText(QStringLiteral("読み込み中..."));
    listing_ = std::make_shared<Listing>();
    const bool started = LookAside([listing = listing_, folder, fallback] {
        const QString listed = !fallback.isEmpty() && !platform::IsFolder(folder) ? fallback : folder;
        {
            const std::lock_guard lock(listing->lock);
            listing->folder = listed;
        }
        platform::DirectoryReader reader;
        // Names and entry types are all the list needs; a link is looked
        // at only to learn whether it leads to a folder.
        reader.SetNamesOnly(true);
        int error = 0;
        QStringList names;
        if (reader.Open(listed)) {
            platform::FindData find;
            while (!listing->dropped) {
                errno = 0;
                if (!reader.Next(find)) {
                    error = errno;
                    break;
                }
                if (find.IsDirectory() || (find.IsSymLink() && platform::IsFolder(CombinePath(listed, find.Name)))) {
                    names.append(find.Name);
                    listing->read = names.size();
                }
            }
        } else {
            error = errno;
        }
        if (!listing->dropped) {
            std::sort(names.begin(), names.end(), [](const QString& a, const QString& b) {
                const int folded = a.compare(b, Qt::CaseInsensitive);
                return folded != 0 ? folded < 0 : a < b;
            });
        }
        const std::lock_guard lock(listing->lock);
        listing->names = std::move(names);
        listing->error = error;
        listing->ended = true;
    });
    if (!started) {
        const std::lock_guard lock(listing_->lock);
        listing_->error = EAGAIN;
        listing_->ended = true;
    }
    poll_->start();
}

void FolderPickerDialog::StartCheck(const QString& path, Then then)
{
    auto check = std::make_shared<Check>();
    check->path = path;
    check->then = then;
    const bool started = LookAside([check] {
        check->folder = platform::IsFolder(check->path);
        check->done = true;
    });
    if (!started) {
        check_.reset();
        LabelStatus->setText(OsError(EAGAIN, OneLineName(path)).Message());
        return;
    }
    // An earlier check still running is dropped: its answer is not taken.
    check_ = std::move(check);
    LabelStatus->setText(QStringLiteral("確認中... %1").arg(OneLineName(path)));
    poll_->start();
}

void FolderPickerDialog::Poll()
{
    if (check_ && check_->done) {
        const std::shared_ptr<Check> check = std::move(check_);
        CheckDone(*check);
    }
    if (listing_) {
        bool ended = false;
        int error = 0;
        QStringList names;
        {
            const std::lock_guard lock(listing_->lock);
            ended = listing_->ended;
            if (ended)
                names = std::move(listing_->names);
            error = listing_->error;
            // The start was no folder: the fallback is listed.
            if (!listing_->folder.isEmpty() && listing_->folder != current_) {
                if (EditPath->text() == current_)
                    EditPath->setText(listing_->folder);
                current_ = listing_->folder;
            }
        }
        if (ended) {
            listing_.reset();
            // What was read is shown; a listing cut short says so.
            rows_->Show(std::move(names), current_ != QLatin1String("/") ? kParentRow : QString());
            LabelStatus->setText(error == 0 ? QString() : OsError(error, OneLineName(current_)).Message());
        } else if (!check_) {
            LabelStatus->setText(QStringLiteral("読み込み中... (%1)").arg(listing_->read.load()));
        }
    }
    if (Idle())
        poll_->stop();
}

void FolderPickerDialog::CheckDone(const Check& check)
{
    if (!check.folder) {
        LabelStatus->setText(QStringLiteral("フォルダではありません: %1").arg(OneLineName(check.path)));
        return;
    }
    if (check.then == Then::Open) {
        OpenFolder(check.path);
        return;
    }
    chosen_ = check.path;
    DropLooks();
    QDialog::accept();
}

QString FolderPickerDialog::PathOf(const QModelIndex& row) const
{
    const QString name = row.data(kNameRole).toString();
    if (name.isEmpty()) {
        const QString parent = platform::ParentPath(current_);
        return parent.isEmpty() ? QStringLiteral("/") : parent;
    }
    return CombinePath(current_, name);
}

void FolderPickerDialog::ItemChosen(const QModelIndex& row)
{
    if (row.isValid())
        EditPath->setText(PathOf(row));
}

void FolderPickerDialog::ItemEntered(const QModelIndex& row)
{
    if (row.isValid())
        OpenFolder(PathOf(row));
}

bool FolderPickerDialog::Refused(const QString& path)
{
    const QString why = use_ == FolderUse::OneLineSetting ? OneLineSettingRefusal(path) : QString();
    if (why.isEmpty())
        return false;
    LabelStatus->setText(why);
    return true;
}

void FolderPickerDialog::accept()
{
    const QString path = platform::WithoutTrailingSlashes(EditPath->text());
    if (!path.startsWith(u'/')) {
        LabelStatus->setText(QStringLiteral("フォルダではありません: %1").arg(OneLineName(EditPath->text())));
        return;
    }
    if (Refused(path))
        return;
    StartCheck(path, Then::Accept);
}

void FolderPickerDialog::done(int result)
{
    DropLooks();
    QDialog::done(result);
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
        ItemEntered(ListFolders->currentIndex());
        return true;
    }
    // Enter on a typed folder other than the one open opens it; on the open
    // one it is OK, and on a typed path that is no folder it says so, as OK
    // does.
    if (watched == EditPath) {
        const QString typed = platform::WithoutTrailingSlashes(EditPath->text());
        if (typed != current_ && typed.startsWith(u'/')) {
            StartCheck(typed, Then::Open);
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}
