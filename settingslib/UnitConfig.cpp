/*
 * Builds the settings dialog's frame: a tab control with one scrolling page for each kPages entry,
 * the OK and Cancel buttons, and a settings object opened on the given file. The constructor then
 * lets BuildConfigPages add every control with its Binding, runs each Load in push order and
 * clears RequireReboot. OK runs every Store in the same order, writes the file once and then runs
 * AfterSave; an exception at any step is shown and keeps the dialog open.
 */
#include "settingslib/UnitConfig.h"

#include "controls/ObjectName.h"
#include "foundation/ModalResult.h"
#include "settingslib/FormPlacement.h"
#include "settingslib/HandlerGuard.h"
#include "settingslib/UnitGlassPreview.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QScrollArea>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {

// name is the page's object name that Page looks up; caption is the tab text, whose "&" marks the
// mnemonic.
struct PageInfo {
    const char* name;
    const char16_t* caption;
};

// In the order whose index the main program keeps between calls.
const PageInfo kPages[] = {
    {"TabSheetOverall", u"全般(&A)"},
    {"TabSheetOverall2", u"全般2(&B)"},
    {"TabSheetFileOperation", u"ファイルオペレーション(&O)"},
    {"TabSheetList", u"リスト(&L)"},
    {"TabSheetListColor", u"リスト色(&M)"},
    {"TabSheetTool", u"ツール(&T)"},
    {"TabSheetTool2", u"ツール2(&U)"},
    {"TabSheetArchiver", u"アーカイバ(&P)"},
    {"TabSheetFTP", u"FTP(&F)"},
    {"TabSheetUser", u"ユーザ定義(&U)"},
    {"TabSheetSoftUpdate", u"ソフト更新(&D)"},
};

} // namespace

TFormConfig::TFormConfig(QWidget* owner, const QString& iniPath, int position, QWidget* windowB, QWidget* windowA)
    : DialogForm(owner)
{
    setObjectName(QStringLiteral("FormConfig"));
    setWindowTitle(QStringLiteral("設定"));
    setWindowFlags(windowFlags() | Qt::WindowMaximizeButtonHint);
    resize(640, 532);

    PageControl1 = Named(new QTabWidget(this), "PageControl1");
    // Each page scrolls, so the dialog keeps its size on a small screen.
    for (const PageInfo& p : kPages) {
        auto* scroll = new QScrollArea(PageControl1);
        scroll->setWidgetResizable(true);
        scroll->setFrameShape(QFrame::NoFrame);
        auto* page = new QWidget(scroll);
        // Page and the builders find a page by this name, so it must match the names they ask for.
        page->setObjectName(QString::fromLatin1(p.name));
        scroll->setWidget(page);
        PageControl1->addTab(scroll, QString::fromUtf16(p.caption));
    }
    ButtonOk = Named(new QPushButton(QStringLiteral("&OK"), this), "ButtonOk");
    ButtonOk->setDefault(true);
    ButtonCancel = NewCancelButton(this);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(PageControl1, 1);
    layout->addLayout(OkCancelRow(ButtonOk, ButtonCancel));
    // The dialog closes with Ok only when every Store and the file write succeeded.
    connect(ButtonOk, &QPushButton::clicked, this, [this] {
        if (ButtonOkClick())
            SetModalResult(mr::Ok);
    });

    CenterFormOnWindow(windowA, windowB, this, position);
    DlgConfig1 = std::make_unique<TConfig1>(iniPath);
    // For example, "a/b.ini" gives "a/b.key". Any other ending leaves KeyFilePath empty, and
    // AfterSave then leaves the key file alone.
    if (iniPath.endsWith(QStringLiteral(".ini")))
        KeyFilePath = iniPath.chopped(4) + QStringLiteral(".key");

    BuildConfigPages(*this);
    // The builders add controls to each page's box layout, and a final stretch keeps them at the
    // top. A page whose layout is not a box layout is skipped.
    for (const PageInfo& p : kPages)
        if (auto* layout = qobject_cast<QBoxLayout*>(Page(p.name)->layout()))
            layout->addStretch();
    // Loads run in the order the builders pushed them, so the bindings that read other controls
    // (the glass states, the plug-in switches) come after those controls' own loads.
    for (const Binding& b : Bindings)
        if (b.Load)
            b.Load();
    // Filling the controls runs change handlers that set the flag.
    RequireReboot = false;
}

QWidget* TFormConfig::Page(const char* name) const
{
    return PageControl1->findChild<QWidget*>(QString::fromLatin1(name));
}

TFormConfig::~TFormConfig() = default;

bool TFormConfig::ButtonOkClick()
{
    return RunShowingErrors(
        [this] {
            // A Store that throws stops the loop before UpdateFile, so nothing is written;
            // RunShowingErrors shows the message and returns false.
            for (const Binding& b : Bindings)
                if (b.Store)
                    b.Store();
            // The file is written once, after every store, and AfterSave runs only when that write
            // has not thrown.
            DlgConfig1->UpdateFile();
            if (AfterSave)
                AfterSave();
        },
        windowTitle());
}
