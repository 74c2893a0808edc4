/*
 * Builds the go-to-path dialog: a folder button on top, a vertical splitter with the path history
 * over the FTP site list, and a bottom bar with the path edit and the buttons. Every way of
 * choosing ends in LabeledEditPath. A history row or an FTP row copies its text there, while the
 * folder picker and the FTP button write the path and press OK themselves. pickedFtpSite_
 * remembers the FTP row last chosen, and PickedFtpSite checks it against the current path when
 * asked. An event filter drops each list's selection when that list loses focus.
 */
#include "dialogs/UnitLogDisk.h"

#include "controls/ObjectName.h"
#include "foundation/ModalResult.h"
#include "foundation/widgets/SelectDirDlg.h"

#include <QAction>
#include <QEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSplitter>
#include <QTreeWidget>
#include <QVBoxLayout>

TFormLogDisk::TFormLogDisk(QWidget* owner, const QStringList& ftpSites, const QStringList& history,
                           QAction* clearHistory)
    : DialogForm(owner)
{
    setObjectName(QStringLiteral("FormLogDisk"));
    setWindowTitle(QStringLiteral("Log Disk"));
    setSizeGripEnabled(true);
    resize(480, 360);

    ButtonSelectDir = Named(new QPushButton(QStringLiteral("ディレクトリ選択(&D)"), this), "ButtonSelectDir");
    // Not auto-default, so taking focus does not make it the button that Enter presses.
    ButtonSelectDir->setAutoDefault(false);

    Splitter = Named(new QSplitter(Qt::Vertical, this), "Splitter");
    ListBoxHistory = Named(new QListWidget(Splitter), "ListBoxHistory");
    ListBoxHistory->addItems(history);
    ListViewFtp = Named(new QTreeWidget(Splitter), "ListViewFtp");
    ListViewFtp->setRootIsDecorated(false);
    ListViewFtp->setSelectionBehavior(QAbstractItemView::SelectRows);
    ListViewFtp->setEditTriggers(QAbstractItemView::NoEditTriggers);
    ListViewFtp->setSortingEnabled(false);
    ListViewFtp->setHeaderLabels({QStringLiteral("FTP設定名"), QStringLiteral("Path")});
    ListViewFtp->header()->setSectionsClickable(false);
    ListViewFtp->header()->setStretchLastSection(true);
    ListViewFtp->setColumnWidth(0, 160);
    for (const QString& line : ftpSites) {
        // A name holding "=" is split at its first one.
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        const QString name = eq < 0 ? line : line.left(eq);
        const QString path = eq < 0 ? QString() : line.mid(eq + 1);
        new QTreeWidgetItem(ListViewFtp, {name, path});
    }
    // The history gets three parts of any extra height, and the FTP list gets one.
    Splitter->setStretchFactor(0, 3);
    Splitter->setStretchFactor(1, 1);

    ButtonFtp = Named(new QPushButton(QStringLiteral("&FTP"), this), "ButtonFtp");
    ButtonFtp->setAutoDefault(false);
    LabelPath = Named(new QLabel(QStringLiteral("パス(&P)"), this), "LabelPath");
    LabeledEditPath = Named(new QLineEdit(this), "LabeledEditPath");
    // The bar's buttons must not squeeze the path to a few letters.
    LabeledEditPath->setMinimumWidth(LabeledEditPath->fontMetrics().horizontalAdvance(QLatin1Char('x')) * 30);
    // The &P mnemonic of the label moves the focus to the path edit.
    LabelPath->setBuddy(LabeledEditPath);
    ButtonClearHistory = Named(new QPushButton(QStringLiteral("Cl&earHistory"), this), "ButtonClearHistory");
    ButtonClearHistory->setAutoDefault(false);
    // Without an action the button keeps its own text, and a click only ends the dialog.
    if (clearHistory) {
        ButtonClearHistory->setText(clearHistory->text());
        ButtonClearHistory->setToolTip(clearHistory->toolTip());
    }
    ButtonOk = NewOkButton(this);
    ButtonCancel = NewCancelButton(this);

    auto* top = new QHBoxLayout;
    top->addWidget(ButtonSelectDir);
    top->addStretch();
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(ButtonFtp);
    bottom->addWidget(LabelPath);
    bottom->addWidget(LabeledEditPath, 1);
    bottom->addWidget(ButtonClearHistory);
    bottom->addWidget(ButtonOk);
    bottom->addWidget(ButtonCancel);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(Splitter, 1);
    layout->addLayout(bottom);

    // Selection, not the current row: focusing a list makes a row current
    // without choosing it.
    connect(ListBoxHistory, &QListWidget::itemSelectionChanged, this, [this] { ListBoxHistoryClick(); });
    // An empty selection passes null, and ListViewFtpSelectItem ignores null.
    connect(ListViewFtp, &QTreeWidget::itemSelectionChanged, this, [this] {
        const QList<QTreeWidgetItem*> items = ListViewFtp->selectedItems();
        ListViewFtpSelectItem(items.isEmpty() ? nullptr : items.first());
    });
    connect(ButtonSelectDir, &QPushButton::clicked, this, [this] { ButtonSelectDirClick(); });
    connect(ButtonFtp, &QPushButton::clicked, this, [this] { ButtonFtpClick(); });
    connect(ButtonClearHistory, &QPushButton::clicked, this, [this, clearHistory] {
        // The action asks before it empties the history; either way the
        // dialog ends with Cancel and the pane stays.
        if (clearHistory)
            clearHistory->trigger();
        SetModalResult(mr::Cancel);
    });
    // The filter lets eventFilter see each list's focus-out.
    ListBoxHistory->installEventFilter(this);
    ListViewFtp->installEventFilter(this);
    // Focus starts in the path, so the user can type at once.
    LabeledEditPath->setFocus();
}

QString TFormLogDisk::Path() const
{
    return LabeledEditPath->text();
}

bool TFormLogDisk::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::FocusOut) {
        // Leaving a list clears its selection but not the path edit.
        if (watched == ListBoxHistory) {
            // Blocked, so clearing runs neither selection slot; the path and pickedFtpSite_ keep
            // the values of the row that was chosen.
            const QSignalBlocker block(ListBoxHistory);
            ListBoxHistory->clearSelection();
            // The current row goes as well, so the next choice in this list, even of the same row,
            // is a fresh selection change that runs the slot again.
            ListBoxHistory->setCurrentRow(-1);
        } else if (watched == ListViewFtp) {
            const QSignalBlocker block(ListViewFtp);
            ListViewFtp->clearSelection();
            ListViewFtp->setCurrentItem(nullptr);
        }
    }
    // The event always goes on to the base filter and is never swallowed.
    return DialogForm::eventFilter(watched, event);
}

void TFormLogDisk::ListBoxHistoryClick()
{
    const QList<QListWidgetItem*> items = ListBoxHistory->selectedItems();
    if (!items.isEmpty()) {
        // A history path does not come from a site, so the remembered site is dropped.
        pickedFtpSite_ = -1;
        LabeledEditPath->setText(items.first()->text());
    }
}

int TFormLogDisk::PickedFtpSite() const
{
    const QTreeWidgetItem* item = ListViewFtp->topLevelItem(pickedFtpSite_);
    return item && item->text(1) == Path() ? pickedFtpSite_ : -1;
}

void TFormLogDisk::ListViewFtpSelectItem(QTreeWidgetItem* item)
{
    if (!item)
        return;
    // The row index is kept rather than the item, and PickedFtpSite looks the item up again.
    pickedFtpSite_ = ListViewFtp->indexOfTopLevelItem(item);
    LabeledEditPath->setText(item->text(1));
}

void TFormLogDisk::ButtonSelectDirClick()
{
    TSelectDirDlg picker(this);
    picker.Title = QStringLiteral("Log Disk");
    picker.Comment = QStringLiteral("ドライブまたはディレクトリを選択してください。");
    if (!picker.Execute())
        return;
    QString folder = picker.Path;
    if (!folder.endsWith(QLatin1Char('/')))
        folder += QLatin1Char('/');
    LabeledEditPath->setText(folder + QLatin1Char('*'));
    // Presses OK for the user, so choosing a folder takes a single step.
    ButtonOk->click();
}

void TFormLogDisk::ButtonFtpClick()
{
    LabeledEditPath->setText(QStringLiteral("ftp://"));
    ButtonOk->click();
}
