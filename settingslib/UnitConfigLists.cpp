// The FTP site list and the user command list of the settings dialog.
#include "controls/LabeledEdit.h"
#include "controls/ObjectName.h"
#include "foundation/ConfigKey.h"
#include "foundation/ModalResult.h"
#include "foundation/UserQuestions.h"
#include "settingslib/UnitConfig.h"
#include "settingslib/UnitConfigPages.h"
#include "settingslib/UnitFtpConfig.h"
#include "settingslib/UserCommandKeys.h"

#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

// Lets an FtpSite be held in a QVariant; this is how each list row keeps its whole site.
Q_DECLARE_METATYPE(FtpSite)

namespace {

// Both lists keep their data under Qt::UserRole; they are different widgets, so the shared role
// does not clash.
constexpr int kSiteRole = Qt::UserRole;
constexpr int kOldActionRole = Qt::UserRole;

FtpSite SiteOf(const QListWidgetItem* item)
{
    // Returns a copy of the row's site; a change reaches the row only through SetSite.
    return item->data(kSiteRole).value<FtpSite>();
}

void SetSite(QListWidgetItem* item, const FtpSite& site)
{
    // The row shows the site's name and keeps the whole site, which the Store binding later reads
    // back.
    item->setText(site.Name);
    item->setData(kSiteRole, QVariant::fromValue(site));
}

// True when another row (not skip) has the same server and user, exactly.
bool IsDuplicate(const QListWidget* list, const FtpSite& site, const QListWidgetItem* skip)
{
    for (int i = 0; i < list->count(); ++i) {
        const QListWidgetItem* item = list->item(i);
        if (item == skip)
            continue;
        const FtpSite other = SiteOf(item);
        // The comparison is exact and case-sensitive: server "ftp.a" with user "Bob" and server
        // "FTP.a" with user "bob" are not duplicates.
        if (other.Server == site.Server && other.User == site.User)
            return true;
    }
    return false;
}

// Shows the site dialog until it is cancelled or gives a site that no other
// row has; false when cancelled.
bool RunSiteDialog(TFormConfig& f, QListWidget* list, const QListWidgetItem* editing, FtpSite& site)
{
    // The dialog object lives across the retries, so after a refused duplicate the user's input is
    // still in it.
    TFormFtpConfig dialog(&f);
    // A new site starts from the dialog's own defaults, and an edited one from its current values.
    if (editing)
        dialog.Load(site);
    for (;;) {
        if (dialog.exec() != mr::Ok)
            return false;
        const FtpSite chosen = dialog.Site();
        // The edited row itself is skipped, so a row may keep its own server and user.
        if (!IsDuplicate(list, chosen, editing)) {
            site = chosen;
            return true;
        }
        // After this error box the loop shows the same dialog again.
        Questions().MessageBox(QStringLiteral("同じ設定(サーバ名とユーザ名が同じ)が存在します"), dialog.windowTitle(),
                               MsgButtons::Ok, MsgIcon::Error);
    }
}

} // namespace

void BuildFtpPage(TFormConfig& f)
{
    QWidget* page = f.Page("TabSheetFTP");
    Column(page)->addWidget(Named(new QLabel(QStringLiteral("FTP設定一覧(&F)"), page), "Label27"));
    auto* row = new QHBoxLayout;
    Column(page)->addLayout(row);
    auto* list = Named(new QListWidget(page), "ListBoxFtp");
    row->addWidget(list, 1);
    const UpDownArrows arrows = AddUpDownArrows(page, row, "UpDownFtp");
    const AddDeleteButtons buttons = AddListButtons(page, "ButtonFtpAdd", "ButtonFtpDelete");
    auto* anonymous = Named(new LabeledEdit(QStringLiteral("メールアドレス(Anonymousでのパスワード)(&P)"), page),
                            "LabeledEditFtpAnonymousPass");
    Column(page)->addWidget(anonymous);
    Column(page)->addStretch();

    // Bindings load and store in push order: first the anonymous password, then the site list.
    f.Bindings.push_back({[&f, anonymous] { anonymous->setText(f.DlgConfig1->Read(config1::FtpAnonymousPass)); },
                          [&f, anonymous] { f.DlgConfig1->WriteDef(config1::FtpAnonymousPass, anonymous->text()); }});
    f.Bindings.push_back({[&f, list] {
                              // Rows are created in the stored order, and each keeps a copy of its
                              // site.
                              const int count = f.DlgConfig1->GetFtpCount();
                              for (int i = 0; i < count; ++i) {
                                  auto* item = new QListWidgetItem(list);
                                  SetSite(item, f.DlgConfig1->GetFtpSite(i));
                              }
                          },
                          [&f, list] {
                              // The count is written first, then every site by index in the list's
                              // current order, so adds, edits, moves and deletes reach the
                              // settings object only here.
                              f.DlgConfig1->SetFtpCount(list->count());
                              for (int i = 0; i < list->count(); ++i)
                                  f.DlgConfig1->SetFtpSite(i, SiteOf(list->item(i)));
                          }});
    QObject::connect(buttons.Add, &QPushButton::clicked, &f, [&f] { f.ButtonFtpAddClick(); });
    QObject::connect(buttons.Delete, &QPushButton::clicked, &f, [&f] { f.ButtonFtpDeleteClick(); });
    QObject::connect(list, &QListWidget::itemDoubleClicked, &f, [&f] { f.ListBoxFtpDblClick(); });
    QObject::connect(arrows.Next, &QToolButton::clicked, &f, [&f] { f.UpDownFtpClick(true); });
    QObject::connect(arrows.Prev, &QToolButton::clicked, &f, [&f] { f.UpDownFtpClick(false); });
}

// A row is appended only when the dialog returns a site that no other row has.
void TFormConfig::ButtonFtpAddClick()
{
    auto* list = Control<QListWidget>("ListBoxFtp");
    FtpSite site;
    if (RunSiteDialog(*this, list, nullptr, site))
        SetSite(new QListWidgetItem(list), site);
}

void TFormConfig::ListBoxFtpDblClick()
{
    auto* list = Control<QListWidget>("ListBoxFtp");
    // With no selected row the double click does nothing.
    QListWidgetItem* item = SelectedRow(list);
    if (!item)
        return;
    FtpSite site = SiteOf(item);
    if (RunSiteDialog(*this, list, item, site))
        SetSite(item, site);
}

void TFormConfig::ButtonFtpDeleteClick()
{
    auto* list = Control<QListWidget>("ListBoxFtp");
    QListWidgetItem* item = SelectedRow(list);
    if (!item)
        return;
    // Deleting the item also removes it from the list, so the Store binding writes only the
    // remaining rows.
    if (Questions().MessageBox(QStringLiteral("削除しますか？"), windowTitle(), MsgButtons::YesNo,
                               MsgIcon::Information) == mr::Yes)
        delete item;
}

void TFormConfig::UpDownFtpClick(bool next)
{
    MoveSelectedRow(Control<QListWidget>("ListBoxFtp"), next);
}

void BuildUserPage(TFormConfig& f)
{
    QWidget* page = f.Page("TabSheetUser");
    Column(page)->addWidget(Named(new QLabel(QStringLiteral("ユーザ定義マクロ機能"), page), "Label9"));
    auto* list = Named(new QTreeWidget(page), "ListViewUser");
    list->setHeaderLabels({QStringLiteral("タイトル"), QStringLiteral("マクロ")});
    list->setRootIsDecorated(false);
    list->setColumnWidth(0, 130);
    list->header()->setSectionsClickable(false);
    Column(page)->addWidget(list, 1);
    const AddDeleteButtons buttons = AddListButtons(page, "ButtonUserAdd", "ButtonUserDel");
    auto* note = Named(new QLabel(QStringLiteral("各マクロの詳細はmacro.txtを参照してください キーバインドは、キーバインド設定で"
                                                 "行ってください *veskの再起動が必要"),
                                  page),
                       "Label24");
    note->setWordWrap(true);
    Column(page)->addWidget(note);

    f.Bindings.push_back({[&f, list] {
                              // A command with an empty action name gets no row, so it is dropped
                              // at the next save.
                              for (int i = 0; i < f.DlgConfig1->GetUserCount(); ++i) {
                                  const UserCommand c = f.DlgConfig1->GetUserCommand(i);
                                  if (c.ActionName.isEmpty())
                                      continue;
                                  auto* item = new QTreeWidgetItem(list, QStringList{c.Name, c.About});
                                  // Each row remembers the action name it was loaded with, so
                                  // AfterSave can move its shortcuts to the new name.
                                  item->setData(0, kOldActionRole, c.ActionName);
                              }
                          },
                          [&f, list] {
                              // Commands are written by position, under a name made of
                              // kUserActionPrefix and the index: the third row gets the prefix
                              // followed by 2.
                              f.DlgConfig1->SetUserCount(list->topLevelItemCount());
                              for (int i = 0; i < list->topLevelItemCount(); ++i) {
                                  const QTreeWidgetItem* item = list->topLevelItem(i);
                                  f.DlgConfig1->SetUserCommand(i, {QString::fromUtf16(kUserActionPrefix) + QString::number(i),
                                                                   item->text(0), item->text(1)});
                              }
                          }});
    // The commands are renumbered on every save; their shortcuts move with
    // them, and the rows remember their new names for a second OK.
    f.AfterSave = [&f, list] {
        // The old names are gathered in row order. A row added in this session has no stored name
        // and gives an empty string.
        QStringList oldNames;
        for (int i = 0; i < list->topLevelItemCount(); ++i)
            oldNames << list->topLevelItem(i)->data(0, kOldActionRole).toString();
        // The key file is used only when the settings file had a ".ini" name and the matching
        // ".key" file exists.
        if (!f.KeyFilePath.isEmpty() && QFileInfo::exists(f.KeyFilePath)) {
            TConfigKey keys(f.KeyFilePath);
            // The key file is written back only when CarryUserCommandShortCuts reports a change.
            if (CarryUserCommandShortCuts(keys, oldNames))
                keys.UpdateFile();
        }
        // The rows now carry the names just saved, so a second OK in the same session moves
        // shortcuts from these names and not from the first ones.
        for (int i = 0; i < list->topLevelItemCount(); ++i)
            list->topLevelItem(i)->setData(0, kOldActionRole,
                                           QString::fromUtf16(kUserActionPrefix) + QString::number(i));
    };
    QObject::connect(buttons.Add, &QPushButton::clicked, &f, [&f] { f.ButtonUserAddClick(); });
    QObject::connect(buttons.Delete, &QPushButton::clicked, &f, [&f] { f.ButtonUserDelClick(); });
    QObject::connect(list, &QTreeWidget::itemDoubleClicked, &f, [&f] { f.ListViewUserDblClick(); });
}

void TFormConfig::ListViewUserDblClick()
{
    auto* list = Control<QTreeWidget>("ListViewUser");
    QTreeWidgetItem* item = SelectedRow(list);
    if (!item)
        return;
    // The dialog starts with the row's title and macro; only its OK copies them back.
    TFormUserConfig dialog(this);
    dialog.LabeledEditTitle->setText(item->text(0));
    dialog.LabeledEditParam->setText(item->text(1));
    if (dialog.exec() != mr::Ok)
        return;
    item->setText(0, dialog.LabeledEditTitle->text());
    item->setText(1, dialog.LabeledEditParam->text());
    // Any accepted edit marks a restart, even when the texts are unchanged.
    RequireReboot = true;
}

void TFormConfig::ButtonUserAddClick()
{
    TFormUserConfig dialog(this);
    // A new command starts with a placeholder title and a sample macro.
    dialog.LabeledEditTitle->setText(QStringLiteral("新しい定義"));
    dialog.LabeledEditParam->setText(QStringLiteral("MsgBox \"メッセージ\""));
    if (dialog.exec() != mr::Ok)
        return;
    // The new row has no stored action name, so AfterSave has no shortcut to move for it.
    new QTreeWidgetItem(Control<QTreeWidget>("ListViewUser"),
                        QStringList{dialog.LabeledEditTitle->text(), dialog.LabeledEditParam->text()});
    RequireReboot = true;
}

void TFormConfig::ButtonUserDelClick()
{
    auto* list = Control<QTreeWidget>("ListViewUser");
    QTreeWidgetItem* item = SelectedRow(list);
    if (!item)
        return;
    // The row is deleted without the confirmation that the FTP list asks for.
    delete item;
    RequireReboot = true;
}
