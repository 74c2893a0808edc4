/*
 * Builds every control on the settings dialog's pages and gives each a Binding that loads it from
 * DlgConfig1 and stores it back. Small helpers (Check, Number, Text, Colour, Track, DirFrame,
 * FontButton, BindRadio) create a control, place it and push its binding, so the call order in
 * BuildConfigPages is the order of loading and storing. The glass, plug-in and archiver handlers
 * reach other controls by object name through Control, so those names must stay as they are
 * created here. A Store that throws an Exception stops OK before the file is written.
 */
#include "settingslib/UnitConfigPages.h"

#include "controls/FrameSelectDirMacro.h"
#include "controls/LabeledEdit.h"
#include "controls/ObjectName.h"
#include "controls/RadioGroup.h"
#include "foundation/widgets/SelectDirDlg.h"
#include "foundation/DelimitedText.h"
#include "foundation/ValueText.h"
#include "settingslib/ColorBox.h"
#include "foundation/UserQuestions.h"
#include "settingslib/FormPlacement.h"
#include "settingslib/HandlerGuard.h"
#include "settingslib/UnitConfig.h"
#include "settingslib/UnitGlassPreview.h"
#include "foundation/widgets/ColorPaint.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QListWidget>
#include <QToolButton>
#include <QPlainTextEdit>
#include <QProcess>
#include <QUrl>
#include <QPushButton>
#include <QSlider>
#include <QVBoxLayout>

namespace {

// The group box is added to the parent's column; controls added to the group later go into the
// group's own column.
QGroupBox* Group(QWidget* parent, const char* name, const QString& caption)
{
    auto* group = Named(new QGroupBox(caption, parent), name);
    Column(parent)->addWidget(group);
    return group;
}

void Restarts(TFormConfig& f, QCheckBox* box)
{
    // clicked is emitted only for the user's own click, not for setChecked, so loading a box never
    // sets the restart flag through this handler.
    QObject::connect(box, &QCheckBox::clicked, &f, [&f] { f.ControlChangeRequireReboot(); });
}

QCheckBox* Check(TFormConfig& f, QWidget* parent, const char* name, const QString& caption, const BoolSetting& s)
{
    auto* box = Named(new QCheckBox(caption, parent), name);
    Column(parent)->addWidget(box);
    // The setting is captured by reference, so it must outlive the dialog; every caller passes a
    // config1 object.
    f.Bindings.push_back({[&f, box, &s] { box->setChecked(f.DlgConfig1->Read(s)); },
                          [&f, box, &s] { f.DlgConfig1->WriteDef(s, box->isChecked()); }});
    return box;
}

// A number field: a text that is no integer stores the key's default.
LabeledEdit* Number(TFormConfig& f, QWidget* parent, const char* name, const QString& caption, const IntSetting& s,
                    bool restart = false)
{
    auto* edit = Named(new LabeledEdit(caption, parent), name);
    Column(parent)->addWidget(edit);
    f.Bindings.push_back({[&f, edit, &s] { edit->setText(QString::number(f.DlgConfig1->Read(s))); },
                          [&f, edit, &s] {
                              int value = 0;
                              // For example, "250" stores 250, while "x" or an empty text stores
                              // s.def rather than stopping OK as the proxy port does.
                              f.DlgConfig1->WriteDef(s, TryStrToInt(edit->text(), value) ? value : s.def);
                          }});
    // textChanged is also emitted when Load sets the text, so loading sets RequireReboot; the
    // constructor clears the flag after all loads.
    if (restart)
        QObject::connect(edit->Edit, &QLineEdit::textChanged, &f, [&f] { f.ControlChangeRequireReboot(); });
    return edit;
}

LabeledEdit* Text(TFormConfig& f, QWidget* parent, const char* name, const QString& caption, const StringSetting& s,
                  bool restart = false)
{
    auto* edit = Named(new LabeledEdit(caption, parent), name);
    Column(parent)->addWidget(edit);
    f.Bindings.push_back({[&f, edit, &s] { edit->setText(f.DlgConfig1->Read(s)); },
                          [&f, edit, &s] { f.DlgConfig1->WriteDef(s, edit->text()); }});
    if (restart)
        QObject::connect(edit->Edit, &QLineEdit::textChanged, &f, [&f] { f.ControlChangeRequireReboot(); });
    return edit;
}

// glass: one of the glass page's colours (restart, preview).
ColorBox* Colour(TFormConfig& f, QWidget* parent, const char* name, const ColorSetting& s, bool glass = false)
{
    auto* box = Named(new ColorBox(parent), name);
    // Unlike the other helpers, Colour does not place the box; each caller puts it in a grid cell
    // or a column.
    f.Bindings.push_back({[&f, box, &s] { box->SetSelected(f.DlgConfig1->Read(s)); },
                          [&f, box, &s] { f.DlgConfig1->WriteDef(s, box->Selected()); }});
    // Each glass colour marks a restart and recolours an open preview.
    if (glass)
        QObject::connect(box, &ColorBox::SelectedChanged, &f, [&f] { f.GlassControlChange(); });
    return box;
}

// A folder for a setting, as typed or picked: one whose path breaks the
// line would come back from the settings file as another path, so the OK
// refuses it, saying why (the picker refuses it already).
QString OneLineFolder(const QString& folder)
{
    // An empty refusal text means the folder is accepted and returned unchanged.
    const QString why = OneLineSettingRefusal(folder);
    if (!why.isEmpty())
        throw Exception(why);
    return folder;
}

// A folder-macro frame: the folder as typed, macros unexpanded.
TFrameSelectDirMacro* DirFrame(TFormConfig& f, QWidget* parent, const char* name, const StringSetting* s)
{
    auto* frame = Named(new TFrameSelectDirMacro(parent), name);
    Column(parent)->addWidget(frame);
    // With a null setting the frame gets no binding; the archiver page fills and reads its frame
    // through its own handlers.
    if (s)
        f.Bindings.push_back({[&f, frame, s] { frame->SetDir(f.DlgConfig1->Read(*s)); },
                              [&f, frame, s] { f.DlgConfig1->WriteDef(*s, OneLineFolder(frame->GetDir())); }});
    return frame;
}

QSlider* Track(TFormConfig& f, QWidget* parent, const char* name, const IntSetting& s)
{
    auto* bar = Named(new QSlider(Qt::Horizontal, parent), name);
    // The range 0 to 255 moves in steps of 5; the value goes to the preview's SetColor unchanged
    // as its alpha.
    bar->setRange(0, 255);
    bar->setSingleStep(5);
    bar->setPageStep(5);
    bar->setTickInterval(5);
    bar->setTickPosition(QSlider::TicksBelow);
    // The slider holds 255 until its Load runs; setValue clamps a stored value outside the range,
    // so a stored 300 shows as 255 and OK stores 255.
    bar->setValue(255);
    f.Bindings.push_back({[&f, bar, &s] { bar->setValue(f.DlgConfig1->Read(s)); }, // clamped by the range
                          [&f, bar, &s] { f.DlgConfig1->WriteDef(s, bar->value()); }});
    // valueChanged also fires for Load's setValue, so loading marks a restart that the constructor
    // then clears.
    QObject::connect(bar, &QSlider::valueChanged, &f, [&f] { f.GlassControlChange(); });
    return bar;
}

// The font buttons keep the chosen name and size themselves.
QPushButton* FontButton(TFormConfig& f, QWidget* parent, const char* name, const StringSetting& fontName,
                        const IntSetting& fontSize)
{
    auto* button = Named(new QPushButton(QStringLiteral("フォント名、サイズ(&F)"), parent), name);
    Column(parent)->addWidget(button);
    // Keeps the choice as dynamic properties on the button, which Store and the next font question
    // read back, and draws the button's text in that font.
    auto show = [button](const QString& family, int size) {
        button->setProperty("FontName", family);
        button->setProperty("FontSize", size);
        QFont font = button->font();
        font.setFamily(family);
        // A size of 0 or less keeps the button's current point size on screen, but the property
        // still holds the given size, and that size is what Store writes.
        if (size > 0)
            font.setPointSize(size);
        button->setFont(font);
    };
    f.Bindings.push_back({[&f, show, &fontName, &fontSize] {
                              show(f.DlgConfig1->Read(fontName), f.DlgConfig1->Read(fontSize));
                          },
                          [&f, button, &fontName, &fontSize] {
                              f.DlgConfig1->WriteDef(fontName, button->property("FontName").toString());
                              f.DlgConfig1->WriteDef(fontSize, button->property("FontSize").toInt());
                          }});
    QObject::connect(button, &QPushButton::clicked, &f, [button, show] {
        // The question starts from the current choice; if it is cancelled, nothing changes.
        FontQuestion q{button->property("FontName").toString(), button->property("FontSize").toInt()};
        if (Questions().AskFont(q))
            show(q.Name, q.Size);
    });
    return button;
}

QLabel* Label(QWidget* parent, const char* name, const QString& text)
{
    return Named(new QLabel(text, parent), name);
}

} // namespace

static void BuildGeneralSwitches(TFormConfig& f)
{
    QWidget* page = f.Page("TabSheetOverall");
    // BuildLogAndCounts later finds GroupBox1 by this name and adds the list counts to it, so the
    // name must not change.
    QGroupBox* g = Group(page, "GroupBox1", QString());
    LabeledEdit* temp = Text(f, g, "LabeledEditTempDir",
                             QStringLiteral("テンポラリディレクトリ(&T)(空の場合はOSデフォルト) * veskの再起動が必要"),
                             config1::TempDir, true);
    // Replaces the Store that Text pushed, so the typed folder goes through OneLineFolder; the
    // Load that Text pushed stays.
    f.Bindings.back().Store = [&f, temp] { f.DlgConfig1->WriteDef(config1::TempDir, OneLineFolder(temp->text())); };
    auto* ref = Named(new QPushButton(QStringLiteral("参照(R)"), g), "ButtonTempDirRef");
    Column(g)->addWidget(ref);
    QObject::connect(ref, &QPushButton::clicked, &f, [&f, temp] {
        TSelectDirDlg picker(&f);
        picker.Use = FolderUse::OneLineSetting;
        picker.Path = temp->text();
        picker.Comment = QStringLiteral("テンポラリディレクトリを指定してください。");
        // A cancelled picker leaves the typed text as it was.
        if (picker.Execute())
            temp->setText(picker.Path);
    });
    Check(f, g, "CheckBoxSaveConfig2", QStringLiteral("前回の状態を保存する(&S) (履歴やウィンドウ状態)"),
          config1::SaveConfig2);
    Check(f, g, "CheckBoxToolBar", QStringLiteral("ツールバーを表示する(&T)"), config1::ToolBar);
    Check(f, g, "CheckBoxToolBarFlat", QStringLiteral("ツールバー表示時、フラット表示する(&F)"), config1::ToolBarFlat);
    Check(f, g, "CheckBoxPathHistory", QStringLiteral("パスヒストリを表示する(&P)"), config1::PathHistory);
    Check(f, g, "CheckBoxFuncButton", QStringLiteral("ファンクションボタンを表示する(&G)"), config1::FuncButton);
    Check(f, g, "CheckBoxFuncButtonFlat", QStringLiteral("ファンクションボタン表示時、フラット表示する(&H)"),
          config1::FuncButtonFlat);
}

static void BuildGlassPage(TFormConfig& f)
{
    QWidget* page = f.Page("TabSheetOverall2");
    QGroupBox* g = Group(page, "GroupBoxTransparent", QStringLiteral("透過(&T)"));
    // The mode box's binding is pushed here, before the state binding at the end of this page, so
    // the enabled states are set from the loaded value.
    QCheckBox* mode = Check(f, g, "CheckBoxGlassMode", QStringLiteral("Glassモード(&G)"), config1::GlassMode);
    Column(g)->addWidget(Label(g, "Label29", QStringLiteral("* veskの再起動が必要")));
    QGroupBox* modeGroup = Group(g, "GroupBoxGlassMode", QString());
    auto* modeGrid = new QGridLayout;
    Column(modeGroup)->addLayout(modeGrid);
    modeGrid->addWidget(Label(modeGroup, "Label42", QStringLiteral("背景色(&B)")), 0, 0);
    modeGrid->addWidget(Label(modeGroup, "Label23", QStringLiteral("透過する  <---  透過率(&T)  --->  透過しない")), 0, 1);
    // Track and Colour push their bindings inside these grid calls; the slider's binding comes
    // before the colour box's.
    modeGrid->addWidget(Track(f, modeGroup, "TrackBarGlassAlphaBlend", config1::GlassAlphaBlendVal), 1, 1);
    modeGrid->addWidget(Colour(f, modeGroup, "ColorBoxGlassColor", config1::GlassColor, true), 1, 0);
    QCheckBox* boost = Check(f, modeGroup, "CheckBoxGlassBoost", QStringLiteral("Glass Boost(&B)"), config1::GlassBoost);
    Column(modeGroup)->addWidget(Label(modeGroup, "Label34", QStringLiteral("* マウス操作が困難になります")));

    QGroupBox* boostGroup = Group(modeGroup, "GroupBoxGlassBoost", QString());
    auto* grid = new QGridLayout;
    Column(boostGroup)->addLayout(grid);
    grid->addWidget(Label(boostGroup, "Label43", QStringLiteral("背景色(&B)")), 0, 1);
    grid->addWidget(Label(boostGroup, "Label41", QStringLiteral("透過する  <---  透過率(&T)  --->  透過しない")), 0, 2);
    struct Row {
        const char* label;
        const char* caption;
        const char* colourName;
        const ColorSetting& colour;
        const char* trackName;
        const IntSetting& alpha;
    };
    // The order of these rows (Header, List, Log, Function, Footer) fixes both the grid rows and
    // bars, whose first entry is the Header slider.
    const Row rows[] = {
        {"Label35", "Header", "ColorBoxGlassColorHeader", config1::GlassColorHeader, "TrackBarGlassAlphaBlendHeader",
         config1::GlassAlphaBlendHeader},
        {"Label37", "List", "ColorBoxGlassColorList", config1::GlassColorList, "TrackBarGlassAlphaBlendList",
         config1::GlassAlphaBlendList},
        {"Label38", "Log", "ColorBoxGlassColorLog", config1::GlassColorLog, "TrackBarGlassAlphaBlendLog",
         config1::GlassAlphaBlendLog},
        {"Label39", "Function", "ColorBoxGlassColorFunc", config1::GlassColorFunc, "TrackBarGlassAlphaBlendFunc",
         config1::GlassAlphaBlendFunc},
        {"Label40", "Footer", "ColorBoxGlassColorFooter", config1::GlassColorFooter, "TrackBarGlassAlphaBlendFooter",
         config1::GlassAlphaBlendFooter},
    };
    std::vector<QSlider*> bars;
    int r = 1;
    for (const Row& row : rows) {
        grid->addWidget(Label(boostGroup, row.label, QString::fromLatin1(row.caption)), r, 0);
        // The track bar loads before the colour box.
        QSlider* bar = Track(f, boostGroup, row.trackName, row.alpha);
        grid->addWidget(Colour(f, boostGroup, row.colourName, row.colour, true), r, 1);
        grid->addWidget(bar, r, 2);
        // bars keeps the five sliders, Header first, for the set-all button.
        bars.push_back(bar);
        ++r;
    }
    auto* setAll = Named(new QPushButton(QStringLiteral("透過率をHeaderと同じ値にする"), boostGroup),
                         "ButtonGlassAlphaBlendSetAll");
    grid->addWidget(setAll, r, 2);
    auto* preview = Named(new QPushButton(QStringLiteral("Preview"), g), "ButtonPreview");
    Column(g)->addWidget(preview);
    QObject::connect(preview, &QPushButton::clicked, &f, [&f] { f.ButtonPreviewClick(); });
    // Copies the Header slider's value to the other four. Each setValue emits valueChanged, so the
    // restart flag and an open preview follow.
    QObject::connect(setAll, &QPushButton::clicked, &f, [bars] {
        for (size_t i = 1; i < bars.size(); ++i)
            bars[i]->setValue(bars[0]->value());
    });
    // clicked rather than toggled: only the user's click passes true and marks a restart, while
    // the load-time call passes false.
    QObject::connect(mode, &QCheckBox::clicked, &f, [&f] { f.ChangeGlassMode(true); });
    QObject::connect(boost, &QCheckBox::clicked, &f, [&f] { f.ChangeGlassMode(true); });
    // Pushed after every glass control, so at load the enabled states come from the loaded boxes;
    // this binding has nothing to store.
    f.Bindings.push_back({[&f] { f.ChangeGlassMode(false); }, {}});
}

void TFormConfig::ChangeGlassMode(bool bySender)
{
    // A preview has the layout it was opened with.
    CloseGlassPreview();
    auto* mode = Control<QCheckBox>("CheckBoxGlassMode");
    auto* boost = Control<QCheckBox>("CheckBoxGlassBoost");
    // The mode group follows the mode box, and the boost group needs both boxes ticked; with mode
    // off and boost on, both groups are disabled.
    SetControlsEnabled(Control<QWidget>("GroupBoxGlassMode"), mode->isChecked());
    SetControlsEnabled(Control<QWidget>("GroupBoxGlassBoost"), mode->isChecked() && boost->isChecked());
    if (bySender)
        ControlChangeRequireReboot();
}

void TFormConfig::GlassControlChange()
{
    // Every glass change marks a restart before recolouring the open preview, if there is one.
    ControlChangeRequireReboot();
    ApplyGlassPreview();
}

void TFormConfig::CloseGlassPreview()
{
    // QPointer becomes null once the preview is destroyed, and deleting null does nothing, so this
    // is harmless when no preview is open or it was closed already.
    delete FormGlassPreview.data();
}

void TFormConfig::ButtonPreviewClick()
{
    CloseGlassPreview();
    // With glass mode off no preview opens; any open one was already closed above.
    if (!Control<QCheckBox>("CheckBoxGlassMode")->isChecked())
        return;
    // The boost box fixes the preview's layout at this moment; switching the box later closes the
    // preview through ChangeGlassMode.
    FormGlassPreview = new TFormGlassPreview(this, Control<QCheckBox>("CheckBoxGlassBoost")->isChecked());
    ApplyGlassPreview();
}

void TFormConfig::ApplyGlassPreview()
{
    if (!FormGlassPreview)
        return;
    // Both lambdas look their control up by object name on every call.
    auto colour = [this](const char* name) { return ColorToQColor(Control<ColorBox>(name)->Selected()); };
    auto alpha = [this](const char* name) { return Control<QSlider>(name)->value(); };
    GlassFormArray& glass = FormGlassPreview->GlassForms;
    // With boost, up to six forms take their own rows' colours; without boost, only the first form
    // takes the single colour and slider.
    if (Control<QCheckBox>("CheckBoxGlassBoost")->isChecked()) {
        // Both lists take the "List" row.
        const char* rows[6][2] = {{"ColorBoxGlassColorHeader", "TrackBarGlassAlphaBlendHeader"},
                                  {"ColorBoxGlassColorList", "TrackBarGlassAlphaBlendList"},
                                  {"ColorBoxGlassColorList", "TrackBarGlassAlphaBlendList"},
                                  {"ColorBoxGlassColorLog", "TrackBarGlassAlphaBlendLog"},
                                  {"ColorBoxGlassColorFunc", "TrackBarGlassAlphaBlendFunc"},
                                  {"ColorBoxGlassColorFooter", "TrackBarGlassAlphaBlendFooter"}};
        // A null entry of GlassForms is skipped, so a layout with fewer forms leaves the missing
        // slots alone.
        for (int i = 0; i < 6; ++i)
            if (glass[i])
                glass[i]->SetColor(colour(rows[i][0]), alpha(rows[i][1]));
    } else if (glass[0]) {
        glass[0]->SetColor(colour("ColorBoxGlassColor"), alpha("TrackBarGlassAlphaBlend"));
    }
    // Also brings an already shown preview to the front after each change.
    FormGlassPreview->show();
    FormGlassPreview->raise();
}

static void BuildFileOperationPage(TFormConfig& f)
{
    QWidget* page = f.Page("TabSheetFileOperation");
    // These switches are bound after the glass page's controls, following the call order in
    // BuildConfigPages.
    Check(f, page, "CheckBoxThreadSync", QStringLiteral("スレッド処理を終了まで待つ(&W)"), config1::ThreadSync);
    Check(f, page, "CheckBoxSelectLastHistory",
          QStringLiteral("最後の履歴を初期値にする(&H)　条件選択/解除, ファイル検索, 詳細コピー/移動/削除"),
          config1::SelectLastHistory);
    Check(f, page, "CheckBoxForceMakeDir",
          QStringLiteral("コピー/移動時、継承ディレクトリ生成が出来ない場合は継承なしで再生成を試みる"),
          config1::ForceMakeDir);
    Column(page)->addStretch();
}

static void BuildLogAndCounts(TFormConfig& f)
{
    // Adds to the first page again: the log group below the switches, and the list counts inside
    // GroupBox1, which BuildGeneralSwitches must have created first.
    QWidget* page = f.Page("TabSheetOverall");
    QGroupBox* log = Group(page, "GroupBoxLog", QStringLiteral("ログ(&L)"));
    Number(f, log, "LabeledEditLogMaxLine", QStringLiteral("ログ最大行(&G)"), config1::LogMax);
    FontButton(f, log, "ButtonLogSizeNameFont", config1::LogFontName, config1::LogFontSize);
    auto* grid = new QGridLayout;
    Column(log)->addLayout(grid);
    grid->addWidget(Label(log, "Label32", QStringLiteral("通常")), 0, 1);
    grid->addWidget(Label(log, "Label33", QStringLiteral("Glassモード")), 0, 2);
    grid->addWidget(Label(log, "Label25", QStringLiteral("フォント色(&C)")), 1, 0);
    grid->addWidget(Label(log, "Label26", QStringLiteral("背景色(&B)")), 2, 0);
    grid->addWidget(Colour(f, log, "ColorBoxLogFont", config1::LogFontColor), 1, 1);
    grid->addWidget(Colour(f, log, "ColorBoxLogBack", config1::LogColor), 2, 1);
    grid->addWidget(Colour(f, log, "ColorBoxLogGlassFont", config1::LogGlassFontColor), 1, 2);

    // Control finds the group by name, and BuildConfigPages calls BuildGeneralSwitches before this
    // builder so that the group exists.
    QWidget* counts = f.Control<QWidget>("GroupBox1");
    // The range text is built from 1 and 5 only for display; Number does not enforce it, so a
    // typed 9 is stored as 9.
    Column(counts)->addWidget(Label(counts, "LabelCountLimit", QStringLiteral("( %1 -- %2 )").arg(1).arg(5)));
    // Both counts pass restart, so typing in either field marks the restart flag.
    Number(f, counts, "LabeledEditListCountLeft", QStringLiteral("リスト数(左)(&L)"), config1::ListCountLeft, true);
    Number(f, counts, "LabeledEditListCountRight", QStringLiteral("リスト数(右)(&R)"), config1::ListCountRight, true);
    Column(counts)->addWidget(Label(counts, "Label11", QStringLiteral("* veskの再起動が必要")));
}

static void BuildListPage(TFormConfig& f)
{
    QWidget* page = f.Page("TabSheetList");
    // The list font button binds the list's font name and size as one pair.
    FontButton(f, page, "ButtonSizeNameFont", config1::ListFontName, config1::ListFontSize);
    Number(f, page, "LabeledEditMaxHistory", QStringLiteral("パスヒストリ最大数(&H)"), config1::ListHistoryMax);
    Check(f, page, "CheckBoxDrawImage", QStringLiteral("アイコンイメージを表示する(&D)"), config1::ListDrawImage);
    Check(f, page, "CheckBoxOverlap", QStringLiteral("長い名前をオーバーラップ表示する(&L)"), config1::ListOverlap);
    QCheckBox* draft = Check(f, page, "CheckBoxIconDraft", QStringLiteral("暫定アイコン表示する(&R) * vesk2の再起動が必要"),
                             config1::ListIconDraft);
    draft->setToolTip(QStringLiteral("本来のメージを取得する前に拡張子だけの暫定アイコンを先に表示する。"));
    Restarts(f, draft);
    Restarts(f, Check(f, page, "CheckBoxIconOverlay", QStringLiteral("オーバーレイ表示する(&O) * vesk2の再起動が必要"),
                      config1::ListIconOverlay));
    Check(f, page, "CheckBoxSelNoAutoUpdate", QStringLiteral("選択中は自動更新しない(&A)"), config1::ListSelNoAutoUpdate);
    Check(f, page, "CheckBoxForceUNCPath", QStringLiteral("可能な限りUNCパスで表示する(&U)"), config1::ListForceUNCPath);

    QGroupBox* fields = Group(page, "GroupBoxViewField", QStringLiteral("表示フィールド(&V)"));
    // The name column is always shown: its box is ticked, disabled and has no binding, so it is
    // never stored.
    auto* name = Named(new QCheckBox(TConfig1::GetHeaderNameFName(), fields), "CheckBoxVFName");
    name->setChecked(true);
    name->setEnabled(false);
    Column(fields)->addWidget(name);
    struct Field {
        const char* name;
        const char* format;
        QString caption;
        const BoolSetting& setting;
    };
    // Each caption is the header name put into its format; a header "X" with "%1(Machine)*" reads
    // "X(Machine)*", and "**" marks the fields that are only for remote folders.
    const Field list[] = {
        {"CheckBoxVFSize", "%1", TConfig1::GetHeaderNameFSize(), config1::ListFieldFSize},
        {"CheckBoxVFDate", "%1", TConfig1::GetHeaderNameFDate(), config1::ListFieldFDate},
        {"CheckBoxVMetaMachine", "%1(Machine)*", TConfig1::GetHeaderNameMetaMachine(), config1::ListFieldMetaMachine},
        {"CheckBoxVMetaChar", "%1(Characteristics)*", TConfig1::GetHeaderNameMetaChar(), config1::ListFieldMetaChar},
        {"CheckBoxVFMode", "%1**", TConfig1::GetHeaderNameFMode(), config1::ListFieldFMode},
        {"CheckBoxVFOwner", "%1**", TConfig1::GetHeaderNameFOwnerName(), config1::ListFieldFOwnerName},
        {"CheckBoxVFGroup", "%1**", TConfig1::GetHeaderNameFGroupName(), config1::ListFieldFGroupName},
    };
    // The formats are plain ASCII and read as Latin-1; the header names from TConfig1 go in
    // through arg unchanged.
    for (const Field& field : list)
        Check(f, fields, field.name, QString::fromLatin1(field.format).arg(field.caption), field.setting);
    Column(fields)->addWidget(Label(fields, "Label44", QStringLiteral("*)通常Dir表示のみ")));
    Column(fields)->addWidget(Label(fields, "Label22", QStringLiteral("**)リモートDir表示時のみ")));

    QGroupBox* ext = Group(page, "GroupBox2", QStringLiteral("*)Machine,Characteristics対象拡張子"));
    auto* memo = Named(new QPlainTextEdit(ext), "Memo1");
    // The memo only explains the extension field below, so it is read-only and has no binding.
    memo->setReadOnly(true);
    memo->setPlainText(QStringLiteral("・Machine(M),Characteristics(C)をONにした場合、\n"
                                      "  ファイル一覧の対象拡張子のファイルをPEフォーマットとしてOpenして判定します\n"
                                      "・不用意にOpenしたくない場合はM,CをOFFにしてください\n"
                                      "・すべてのファイルを判定したい場合は対象拡張子を空に設定してください"));
    Column(ext)->addWidget(memo);
    LabeledEdit* exts = Text(f, ext, "LabeledEditMetaPEFmtExt",
                             QStringLiteral("対象拡張子 \".拡張子1;.拡張子2;....\""), config1::ListMetaPEFmtExt);
    auto* def = Named(new QPushButton(QStringLiteral("初期値"), ext), "ButtonMetaPEFmtExtDefault");
    Column(ext)->addWidget(def);
    // Puts the key's default back into the field only; it reaches the settings object on OK.
    QObject::connect(def, &QPushButton::clicked, &f,
                     [exts] { exts->setText(QString::fromUtf16(config1::ListMetaPEFmtExt.def)); });
}

static void BuildListColorPage(TFormConfig& f)
{
    QWidget* page = f.Page("TabSheetListColor");
    auto* grid = new QGridLayout;
    Column(page)->addLayout(grid);
    Column(page)->addStretch();
    grid->addWidget(Label(page, "Label30", QStringLiteral("通常")), 0, 1);
    grid->addWidget(Label(page, "Label31", QStringLiteral("Glassモード")), 0, 2);
    struct Row {
        const char16_t* label;
        const char* normalName;
        const ColorSetting* normal;
        const char* glassName;
        const ColorSetting* glass;
    };
    const Row rows[] = {
        {u"標準Line(xor色)", "ColorBoxLine", &config1::ListColorLine, "ColorBoxGlassLine", &config1::ListGlassColorLine},
        {u"標準背景", "ColorBoxBack", &config1::ListColorBack, nullptr, nullptr},
        {u"標準Font", "ColorBoxFont", &config1::ListColorFont, "ColorBoxGlassFont", &config1::ListGlassColorFont},
        {u"System属性Font", "ColorBoxSystemFont", &config1::ListColorSystemFont, "ColorBoxGlassSystemFont",
         &config1::ListGlassColorSystemFont},
        {u"Hidden属性Font", "ColorBoxHiddenFont", &config1::ListColorHiddenFont, "ColorBoxGlassHiddenFont",
         &config1::ListGlassColorHiddenFont},
        {u"ReadOnly属性Font", "ColorBoxReadOnlyFont", &config1::ListColorReadOnlyFont, "ColorBoxGlassReadOnlyFont",
         &config1::ListGlassColorReadOnlyFont},
        {u"選択時背景", "ColorBoxSelectedBack", &config1::ListColorSelectedBack, "ColorBoxGlassSelectedBack",
         &config1::ListGlassColorSelectedBack},
        {u"選択時Font", "ColorBoxSelectedFont", &config1::ListColorSelectedFont, "ColorBoxGlassSelectedFont",
         &config1::ListGlassColorSelectedFont},
        {u"仮想DirLine(xor色)", "ColorBoxVirtualLine", &config1::ListColorVirtualLine, "ColorBoxGlassVirtualLine",
         &config1::ListGlassColorVirtualLine},
        {u"仮想Dir背景", "ColorBoxVirtualBack", &config1::ListColorVirtualBack, nullptr, nullptr},
        {u"リモートDirLine(xor色)", "ColorBoxRemoteLine", &config1::ListColorRemoteLine, "ColorBoxGlassRemoteLine",
         &config1::ListGlassColorRemoteLine},
        {u"リモートDir背景", "ColorBoxRemoteBack", &config1::ListColorRemoteBack, nullptr, nullptr},
        {u"選択時タブ", "ColorBoxSelectedTab", &config1::ListColorSelectedTab, nullptr, nullptr},
        {u"非選択時タブ", "ColorBoxUnselectedTab", &config1::ListColorUnselectedTab, nullptr, nullptr},
    };
    // Loaded (and stored) as the tabs first, then the normal column, then
    // the glass column; shown in the rows above.
    std::vector<std::pair<int, const Row*>> order;
    // The two tab rows (indices 12 and 13) are created and bound first, then rows 0 to 11; each
    // still goes to grid row i + 1, so the screen order stays that of rows.
    for (int i = 12; i < 14; ++i)
        order.push_back({i, &rows[i]});
    for (int i = 0; i < 12; ++i)
        order.push_back({i, &rows[i]});
    for (const auto& [i, row] : order) {
        // The row labels are unnamed, so nothing can look them up or make them buddies.
        grid->addWidget(new QLabel(QString::fromUtf16(row->label), page), i + 1, 0);
        grid->addWidget(Colour(f, page, row->normalName, *row->normal), i + 1, 1);
    }
    // The glass column is bound after every normal box. A row with a null glass setting gets no
    // glass box: the three plain background rows and both tab rows.
    for (int i = 0; i < 14; ++i)
        if (rows[i].glass)
            grid->addWidget(Colour(f, page, rows[i].glassName, *rows[i].glass), i + 1, 2);
}

static void BuildToolPage(TFormConfig& f)
{
    QWidget* page = f.Page("TabSheetTool");
    // A program picked with its button replaces the path's text.
    auto refButton = [&f](QWidget* group, const char* name, LabeledEdit* path) {
        auto* button = Named(new QPushButton(QStringLiteral("参照(&R)"), group), name);
        Column(group)->addWidget(button);
        // If the file question is cancelled, the path stays as it was.
        QObject::connect(button, &QPushButton::clicked, &f, [path] {
            FileQuestion q;
            if (Questions().AskOpenFile(q))
                path->setText(q.FileName);
        });
    };
    QGroupBox* editor = Group(page, "GroupBoxEditor", QStringLiteral("エディタ(&E)"));
    // Text is evaluated first, so the path field is placed above its reference button; the button
    // itself has no binding.
    refButton(editor, "ButtonEditorRef",
              Text(f, editor, "LabeledEditEditor", QStringLiteral("エディタパス(&X)"), config1::EditorPath));
    Text(f, editor, "LabeledEditEditorParam", QStringLiteral("*パラメータ(&P)"), config1::EditorParam);
    QGroupBox* viewer = Group(page, "GroupBoxFileViewer", QStringLiteral("ファイルビュア(&F)"));
    refButton(viewer, "ButtonFileViewerRef",
              Text(f, viewer, "LabeledEditFileViewer", QStringLiteral("ファイルビュアパス(&X)"), config1::FileViewerPath));
    Text(f, viewer, "LabeledEditFileViewerParam", QStringLiteral("*パラメータ(&P)"), config1::FileViewerParam);
    Column(page)->addWidget(Label(page, "Label8",
                                  QStringLiteral("*)パラメータ設定にはマクロが使えます。詳細は macro.txtを参照してください")));
}

static void BuildExtRun(TFormConfig& f)
{
    // This field is on the first tool page but is bound after the picture-viewer and archiver
    // pages, so it loads and stores after them.
    QWidget* page = f.Page("TabSheetTool");
    Text(f, page, "LabeledEditExtRunExt", QStringLiteral("関連付け実行拡張子(&X) \".拡張子1;.拡張子2;....\""),
         config1::ExtRunExt);
    Column(page)->addStretch();
}

static void BuildSoftUpdatePage(TFormConfig& f)
{
    QWidget* page = f.Page("TabSheetSoftUpdate");
    QGroupBox* comm = Group(page, "GroupBoxComm", QStringLiteral("共通 通信設定(&M)"));
    LabeledEdit* agent = Text(f, comm, "LabeledEditSoftHttpUserAgent", QStringLiteral("HTTP UserAgent(&U)"),
                              config1::SoftUpdateHttpUserAgent);
    // The field is read-only but still bound, so OK writes back the text that was loaded.
    agent->Edit->setReadOnly(true);
    auto* proxy = Named(new RadioGroup(QStringLiteral("HTTP Proxy"),
                                       {QStringLiteral("OSデフォルト設定"), QStringLiteral("使用しない(直接接続)"),
                                        QStringLiteral("カスタム")},
                                       comm),
                        "RadioGroupSoftHttpProxy");
    Column(comm)->addWidget(proxy);
    auto* options = Named(new QPushButton(QStringLiteral("設定"), comm), "ButtonInternetOption");
    Column(comm)->addWidget(options);
    QGroupBox* custom = Group(comm, "GroupBoxSoftHttpProxy", QStringLiteral("HTTP Proxy(&P)"));
    // The system's Internet options have no counterpart here: the button
    // stays disabled whatever the choice.
    options->setEnabled(false);
    // The custom proxy group is enabled only for the third choice, index 2.
    auto apply = [proxy, custom] { SetControlsEnabled(custom, proxy->ItemIndex() == 2); };
    // apply runs right after loading, so the group's enabled state matches the stored choice
    // without a click.
    f.Bindings.push_back({[&f, proxy, apply] {
                              proxy->SetItemIndex(f.DlgConfig1->Read(config1::SoftUpdateHttpProxy));
                              apply();
                          },
                          [&f, proxy] { f.DlgConfig1->WriteDef(config1::SoftUpdateHttpProxy, proxy->ItemIndex()); }});
    QObject::connect(proxy, &RadioGroup::Clicked, &f, [apply] { apply(); });
    Text(f, custom, "LabeledEditSoftHttpProxyServer", QStringLiteral("HTTP Proxy Server(&S)"),
         config1::SoftUpdateHttpProxyServer);
    // The port is converted strictly: a text that is no number stops OK.
    auto* port = Named(new LabeledEdit(QStringLiteral("Port(&P)"), custom), "LabeledEditSoftHttpProxyPort");
    Column(custom)->addWidget(port);
    f.Bindings.push_back(
        {[&f, port] { port->setText(QString::number(f.DlgConfig1->Read(config1::SoftUpdateHttpProxyPort))); },
         [&f, port] {
             int value = 0;
             // An empty port or "80a" throws with the text shown, which stops OK before the file
             // is written; unlike Number, there is no fallback to the default.
             if (!TryStrToInt(port->text(), value))
                 throw Exception(QStringLiteral("'%1' は有効な整数値ではありません").arg(port->text()));
             f.DlgConfig1->WriteDef(config1::SoftUpdateHttpProxyPort, value);
         }});
    Check(f, custom, "CheckBoxSoftHttpProxyDirect", QStringLiteral("ローカルネットは直接接続する(&D)"),
          config1::SoftUpdateHttpProxyLocalDirect);
    Text(f, page, "LabeledEditSoftCaldixUrl", QStringLiteral("Caldix URL(&C)"), config1::SoftUpdateCaldixUrl);
    LabeledEdit* vesk = Text(f, page, "LabeledEditSoftVeskUurl", QStringLiteral("vesk2 URL(&W)"), config1::SoftUpdateVeskUrl);
    auto* release = Named(new QPushButton(QStringLiteral("release版"), page), "ButtonVesk2UpdateUrlRelease");
    auto* beta = Named(new QPushButton(QStringLiteral("beta版"), page), "ButtonVesk2UpdateUrlBeta");
    auto* check = Named(new QPushButton(QStringLiteral("Check"), page), "ButtonVesk2UrlCheck");
    Column(page)->addWidget(release);
    Column(page)->addWidget(beta);
    Column(page)->addWidget(check);
    // Only a web address goes to the desktop's opener: the text must not be
    // able to start a program or open a local file.
    QObject::connect(check, &QPushButton::clicked, &f, [&f, vesk] {
        RunShowingErrors(
            [vesk] {
                // In StrictMode a malformed address makes isValid false instead of being repaired.
                const QUrl url(vesk->text(), QUrl::StrictMode);
                const QString scheme = url.scheme().toLower();
                if (!url.isValid() || (scheme != u"http" && scheme != u"https") || url.host().isEmpty())
                    throw Exception(QStringLiteral("URLではありません: ") + vesk->text());
                // The address goes to xdg-open percent-encoded; a false from startDetached means
                // the program did not start, and that error is shown through RunShowingErrors.
                if (!QProcess::startDetached(QStringLiteral("xdg-open"), {url.toString(QUrl::FullyEncoded)}))
                    throw Exception(QStringLiteral("xdg-openを起動できません"));
            },
            f.windowTitle());
    });
    Column(page)->addStretch();
    // Release puts the key's default address into the field and beta a fixed address; neither is
    // stored before OK.
    QObject::connect(release, &QPushButton::clicked, &f,
                     [vesk] { vesk->setText(QString::fromUtf16(config1::SoftUpdateVeskUrl.def)); });
    QObject::connect(beta, &QPushButton::clicked, &f,
                     [vesk] { vesk->setText(QStringLiteral("https://vesk2.example.org/vesk2/beta/index.html")); });
}

namespace {

// An index control (radio group or drop-down): a stored index beyond the
// last item shows the last one in a radio group; any other index outside
// shows none, and none is stored as -1.
void BindRadio(TFormConfig& f, RadioGroup* group, const IntSetting& s)
{
    f.Bindings.push_back({[&f, group, &s] {
                              const int index = f.DlgConfig1->Read(s);
                              // With 3 items, a stored 7 shows item 2, while a stored -1 is passed
                              // through as it is.
                              group->SetItemIndex(index >= group->Count() ? group->Count() - 1 : index);
                          },
                          [&f, group, &s] { f.DlgConfig1->WriteDef(s, group->ItemIndex()); }});
}

} // namespace

static void BuildPictureViewerPage(TFormConfig& f)
{
    QWidget* page = f.Page("TabSheetTool2");
    QGroupBox* g = Group(page, "GroupBoxGraphicViewer", QStringLiteral("グラフィックビュア(&G)"));
    Column(g)->addWidget(Label(g, "Label10", QStringLiteral("背景色")));
    Column(g)->addWidget(Colour(f, g, "ColorBoxGraphicViewerBack", config1::GraphicViewerColorBack));
    QCheckBox* autoImg = Check(f, g, "CheckBoxGraphicViewerAutoImgResize", QStringLiteral("画像をウィンドウサイズに合わせて開く(&I)"),
                               config1::GraphicViewerAutoImgResize);
    autoImg->setToolTip(QStringLiteral("ウィンドウ内の画像をウィンドウサイズに合わせて開く、"));
    QCheckBox* autoForm =
        Check(f, g, "CheckBoxGraphicViewerAutoFormResize",
              QStringLiteral("ウィンドウサイズを画像サイズかつモニター内に納まるように開く(&A)"), config1::GraphicViewerAutoFormResize);
    autoForm->setToolTip(QStringLiteral("ウィンドウサイズを画像サイズに合わせる、ウィンドウサイズがモニターからはみ出す場合は"
                                        "モニターサイズに納まるようにして開く"));
    auto* display = Named(new RadioGroup(QStringLiteral("表示対象モニター"),
                                         {QStringLiteral("カレントモニター"), QStringLiteral("マルチモニター全体")}, g),
                          "RadioGroupGraphicViewerDisplay");
    Column(g)->addWidget(display);
    BindRadio(f, display, config1::GraphicViewerDisplay);
    auto* slide = Named(new RadioGroup(QStringLiteral("スライドショータイプ"),
                                       {QStringLiteral("スクロールダウン後に次へ"), QStringLiteral("ページダウン後に次へ"),
                                        QStringLiteral("次へ")},
                                       g, 3),
                        "RadioGroupGraphicViewerSlideShowType");
    Column(g)->addWidget(slide);
    // Both radio groups share BindRadio's rule for stored values beyond the last item.
    BindRadio(f, slide, config1::GraphicViewerSlideShowType);
    QCheckBox* gdi = Check(f, g, "CheckBoxGraphicViewerGdiPlus", QStringLiteral("GDI+を使う(&G)"), config1::GraphicViewerGdiPlus);
    Column(g)->addWidget(Label(g, "Label28", QStringLiteral("リサイズ方法(&I)")));
    auto* mode = Named(new QComboBox(g), "ComboBoxGraphicViewerGdiPlusIPMode");
    mode->addItems({QStringLiteral("Default"), QStringLiteral("LowQuality"), QStringLiteral("HighQuality"),
                    QStringLiteral("Bilinear"), QStringLiteral("Bicubic"), QStringLiteral("NearestNeighbor"),
                    QStringLiteral("HighQualityBilinear"), QStringLiteral("HighQualityBicubic")});
    Column(g)->addWidget(mode);
    // The combo's enabled state is read from the GDI+ box, whose own Load was pushed before this
    // binding and has run already.
    f.Bindings.push_back({[&f, gdi, mode] {
                              mode->setEnabled(gdi->isChecked());
                              const int index = f.DlgConfig1->Read(config1::GraphicViewerGdiPlusIPMode);
                              // A stored 8 or -2 selects nothing, and with nothing selected OK
                              // stores -1.
                              mode->setCurrentIndex(index >= 0 && index < mode->count() ? index : -1);
                          },
                          [&f, mode] { f.DlgConfig1->WriteDef(config1::GraphicViewerGdiPlusIPMode, mode->currentIndex()); }});
    // toggled, unlike clicked, also follows setChecked, so the combo stays in step with the box
    // whether the user or a load changes it.
    QObject::connect(gdi, &QCheckBox::toggled, mode, &QWidget::setEnabled);
    QCheckBox* spi = Check(f, g, "CheckBoxSPI", QStringLiteral("SPI(SusiePlugIn)を使う"), config1::GraphicViewerSPIEnabled);
    QCheckBox* spiSusie =
        Check(f, g, "CheckBoxSPIPathSusie", QStringLiteral("Susieの設定パスを使う"), config1::GraphicViewerSPIPathSusie);
    DirFrame(f, g, "FrameSelectDirMacroSPI", &config1::GraphicViewerSPIPath);
    // Pushed after both boxes and the folder frame, so CheckBoxSPIClick reads their loaded values.
    f.Bindings.push_back({[&f] { f.CheckBoxSPIClick(); }, {}});
    QObject::connect(spi, &QCheckBox::toggled, &f, [&f] { f.CheckBoxSPIClick(); });
    QObject::connect(spiSusie, &QCheckBox::toggled, &f, [&f] { f.CheckBoxSPIClick(); });
    Column(page)->addStretch();
}

void TFormConfig::CheckBoxSPIClick()
{
    // With plug-ins on and CheckBoxSPIPathSusie ticked, the folder frame is disabled; with
    // plug-ins off, both the box and the frame are disabled.
    const bool spi = Control<QCheckBox>("CheckBoxSPI")->isChecked();
    auto* susie = Control<QCheckBox>("CheckBoxSPIPathSusie");
    susie->setEnabled(spi);
    // Whatever the Susie box's own enabled state.
    Control<TFrameSelectDirMacro>("FrameSelectDirMacroSPI")->SetAllEnabled(spi && !susie->isChecked());
}

static void BuildArchiverPage(TFormConfig& f)
{
    QWidget* page = f.Page("TabSheetArchiver");
    Column(page)->addWidget(Label(page, "Label15", QStringLiteral("アーカイバの優先順位(&P)")));
    auto* row = new QHBoxLayout;
    Column(page)->addLayout(row);
    auto* list = Named(new QListWidget(page), "CheckListBoxArchiverPriority");
    row->addWidget(list, 1);
    const UpDownArrows arrows = AddUpDownArrows(page, row, "UpDownArchiverPriority",
                                                Label(page, "Label16", QStringLiteral("高")),
                                                Label(page, "Label17", QStringLiteral("低")));
    QGroupBox* option = Group(page, "GroupBoxArchiverOption", QString());
    QCheckBox* findFirst =
        Named(new QCheckBox(QStringLiteral("FindFirstは*のみ使用"), option), "CheckBoxArchiverFindFirstType2");
    findFirst->setToolTip(
        QStringLiteral("FindFirstでは*で全取得のみにし、以降のパターンマッチはvesk2内部処理で行う(動作は遅くなります)"));
    QCheckBox* ansi = Named(new QCheckBox(QStringLiteral("Ansi版を使用する"), option), "CheckBoxArchiverTypeAnsi");
    ansi->setToolTip(QStringLiteral("Unicode版,Ansi版両方実装されている場合にAnsi版を使用する"));
    Column(option)->addWidget(findFirst);
    Column(option)->addWidget(ansi);
    // The option folder has no binding; each change goes into DlgConfig1 through
    // ArchiverOptionChange.
    TFrameSelectDirMacro* folder = DirFrame(f, option, "FrameSelectDirMacroArchiver", nullptr);
    folder->OnDirChange = [&f](TFrameSelectDirMacro*) { f.ArchiverOptionChange(); };
    Column(page)->addWidget(Label(page, "Label36", QStringLiteral("一括設定用")));
    auto* allRow = new QHBoxLayout;
    Column(page)->addLayout(allRow);
    auto* all = Named(new TFrameSelectDirMacro(page), "FrameSelectDirMacroAllArchiver");
    auto* allSet = Named(new QPushButton(QStringLiteral("一括設定"), page), "ButtonArchiveAllSet");
    allRow->addWidget(all, 1);
    allRow->addWidget(allSet, 0, Qt::AlignBottom);
    QObject::connect(allSet, &QPushButton::clicked, &f, [&f] { f.ButtonArchiveAllSetClick(); });

    f.Bindings.push_back({[&f, list] {
                              QStringList names;
                              // The stored priority list gives the ticked rows, in its own order.
                              f.DlgConfig1->GetArchiverPriority(names);
                              auto add = [list](const QString& name, bool on) {
                                  auto* item = new QListWidgetItem(name, list);
                                  item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
                                  item->setCheckState(on ? Qt::Checked : Qt::Unchecked);
                              };
                              for (const QString& name : names)
                                  add(name, true);
                              // Every known DLL is offered; the others unticked, in
                              // the order of the default trial list.
                              for (const QString& name :
                                   SplitCommaText(QString::fromUtf16(config1::ArchiverPriority.def)))
                                  if (list->findItems(name, Qt::MatchFixedString).isEmpty())
                                      add(name, false);
                              // Selecting the first row and calling the handler fills the option
                              // box for it; an empty list leaves the box untitled.
                              if (list->count() > 0) {
                                  list->setCurrentRow(0);
                                  f.CheckListBoxArchiverPriorityClick();
                              }
                              // The all-archivers folder starts at this macro on every load and
                              // has no binding, so it is never stored.
                              f.Control<TFrameSelectDirMacro>("FrameSelectDirMacroAllArchiver")
                                  ->SetDir(QStringLiteral("$(VESK)"));
                          },
                          [&f, list] {
                              // The folder shown was not taken (ArchiverOptionChange).
                              OneLineFolder(f.Control<TFrameSelectDirMacro>("FrameSelectDirMacroArchiver")->GetDir());
                              QStringList names;
                              for (int i = 0; i < list->count(); ++i)
                                  if (list->item(i)->checkState() == Qt::Checked)
                                      names << list->item(i)->text();
                              // Only ticked rows are stored, in the list's order, so unticking a
                              // DLL removes it from the priority list.
                              f.DlgConfig1->SetArchiverPriority(names);
                          }});
    // Each change of the current row reloads the option box from DlgConfig1.
    QObject::connect(list, &QListWidget::currentRowChanged, &f, [&f] { f.CheckListBoxArchiverPriorityClick(); });
    QObject::connect(findFirst, &QCheckBox::clicked, &f, [&f] { f.ArchiverOptionChange(); });
    QObject::connect(ansi, &QCheckBox::clicked, &f, [&f] { f.ArchiverOptionChange(); });
    QObject::connect(arrows.Next, &QToolButton::clicked, &f, [&f] { f.UpDownArchiverPriorityClick(true); });
    QObject::connect(arrows.Prev, &QToolButton::clicked, &f, [&f] { f.UpDownArchiverPriorityClick(false); });
}

void TFormConfig::CheckListBoxArchiverPriorityClick()
{
    auto* list = Control<QListWidget>("CheckListBoxArchiverPriority");
    auto* option = Control<QGroupBox>("GroupBoxArchiverOption");
    auto* findFirst = Control<QCheckBox>("CheckBoxArchiverFindFirstType2");
    auto* ansi = Control<QCheckBox>("CheckBoxArchiverTypeAnsi");
    auto* folder = Control<TFrameSelectDirMacro>("FrameSelectDirMacroArchiver");
    // Filling the box raises its change handlers, which must write nothing.
    struct Loading {
        bool& flag;
        explicit Loading(bool& f) : flag(f) { flag = true; }
        ~Loading() { flag = false; }
    } loading(ArchiverOptionLoading);
    // Cleared first, so that with no current row the box shows nothing.
    findFirst->setChecked(false);
    ansi->setChecked(false);
    folder->SetDir(QString());
    if (QListWidgetItem* item = list->currentItem()) {
        // The group's title is the DLL name that ArchiverOptionChange writes to.
        option->setTitle(item->text());
        const ArchiverSetting s = DlgConfig1->GetArchiverSetting(item->text());
        findFirst->setChecked(s.FindFirstType2);
        ansi->setChecked(s.TypeAnsi);
        folder->SetDir(s.Path);
    }
}

void TFormConfig::ArchiverOptionChange()
{
    if (ArchiverOptionLoading)
        return;
    const QString name = Control<QGroupBox>("GroupBoxArchiverOption")->title();
    // An empty title means no DLL has been shown yet, so there is nothing to write.
    if (name.isEmpty())
        return;
    ArchiverSetting s;
    s.FindFirstType2 = Control<QCheckBox>("CheckBoxArchiverFindFirstType2")->isChecked();
    s.TypeAnsi = Control<QCheckBox>("CheckBoxArchiverTypeAnsi")->isChecked();
    s.Path = Control<TFrameSelectDirMacro>("FrameSelectDirMacroArchiver")->GetDir();
    // A folder that breaks the line is not taken: the settings file would
    // give back another path. The OK says why while it is shown.
    if (!OneLineSettingRefusal(s.Path).isEmpty())
        s.Path = DlgConfig1->GetArchiverSetting(name).Path;
    // The setting is written into DlgConfig1 at once, so choosing another row keeps the edit.
    DlgConfig1->SetArchiverSetting(name, s);
}

void TFormConfig::ButtonArchiveAllSetClick()
{
    // The stored list, not the page's: DLLs disabled at the last save keep
    // their folders.
    QStringList names;
    DlgConfig1->GetArchiverPriority(names);
    const QString path = Control<TFrameSelectDirMacro>("FrameSelectDirMacroAllArchiver")->GetDir();
    // A refused folder shows its reason and leaves every DLL unchanged.
    if (!RunShowingErrors([&path] { OneLineFolder(path); }, windowTitle()))
        return;
    for (const QString& name : names) {
        ArchiverSetting s = DlgConfig1->GetArchiverSetting(name);
        s.Path = path;
        DlgConfig1->SetArchiverSetting(name, s);
    }
    // Reloads the option box so that the current DLL shows its new folder.
    CheckListBoxArchiverPriorityClick();
}

void TFormConfig::UpDownArchiverPriorityClick(bool next)
{
    // The moved DLL stays selected, so the option box goes on showing it.
    MoveSelectedRow(Control<QListWidget>("CheckListBoxArchiverPriority"), next);
}

UpDownArrows AddUpDownArrows(QWidget* page, QHBoxLayout* row, const char* name, QWidget* above, QWidget* below)
{
    auto* column = new QVBoxLayout;
    row->addLayout(column);
    const QByteArray base(name);
    // The object names are the base plus "Next" and "Prev", e.g. "UpDownFtpNext"; Next is the up
    // arrow.
    UpDownArrows arrows{Named(new QToolButton(page), (base + "Next").constData()),
                        Named(new QToolButton(page), (base + "Prev").constData())};
    arrows.Next->setArrowType(Qt::UpArrow);
    arrows.Prev->setArrowType(Qt::DownArrow);
    if (above)
        column->addWidget(above);
    column->addWidget(arrows.Next);
    column->addWidget(arrows.Prev);
    if (below)
        column->addWidget(below);
    column->addStretch();
    return arrows;
}

void MoveSelectedRow(QListWidget* list, bool next)
{
    // With no selected row, i is -1 and nothing moves.
    const int i = SelectedRow(list) ? list->currentRow() : -1;
    // Next moves up: row 3 goes to 2, otherwise to 4. The first row cannot move up and the last
    // cannot move down.
    const int to = next ? i - 1 : i + 1;
    if (i < 0 || to < 0 || to >= list->count())
        return;
    // The item moves whole: its text with its check mark or its site.
    QListWidgetItem* item = list->takeItem(i);
    list->insertItem(to, item);
    // Keeps the moved row current, so the handlers that follow the selection go on showing it.
    list->setCurrentRow(to);
}

AddDeleteButtons AddListButtons(QWidget* page, const char* addName, const char* deleteName)
{
    auto* row = new QHBoxLayout;
    Column(page)->addLayout(row);
    AddDeleteButtons buttons{Named(new QPushButton(QStringLiteral("新規追加(&A)"), page), addName),
                             Named(new QPushButton(QStringLiteral("削除(&D)"), page), deleteName)};
    row->addWidget(buttons.Add);
    row->addWidget(buttons.Delete);
    row->addStretch();
    return buttons;
}

static void BuildGogo(TFormConfig& f)
{
    QWidget* page = f.Page("TabSheetArchiver");
    Check(f, page, "CheckBoxGogoEnabled", QStringLiteral("午後のこ～だ(gogo.dll)を使う(&G)"), config1::GogoEnabled);
    DirFrame(f, page, "FrameSelectDirMacroGogo", &config1::GogoPath);
    Column(page)->addStretch();
}

void BuildConfigPages(TFormConfig& f)
{
    // This call order is the load and store order, and later builders rely on earlier ones:
    // BuildLogAndCounts needs GroupBox1, and the buddy loop below needs every named label and
    // control.
    BuildGeneralSwitches(f);
    BuildGlassPage(f);
    BuildFileOperationPage(f);
    BuildLogAndCounts(f);
    BuildListPage(f);
    BuildListColorPage(f);
    BuildToolPage(f);
    BuildPictureViewerPage(f);
    BuildArchiverPage(f);
    BuildExtRun(f);
    BuildGogo(f);
    BuildFtpPage(f);
    BuildUserPage(f);
    BuildSoftUpdatePage(f);
    // A label shows its "&" as a mnemonic only with a control to jump to.
    const char* buddies[][2] = {
        {"Label42", "ColorBoxGlassColor"},       {"Label23", "TrackBarGlassAlphaBlend"},
        {"Label43", "ColorBoxGlassColorHeader"}, {"Label41", "TrackBarGlassAlphaBlendHeader"},
        {"Label25", "ColorBoxLogFont"},          {"Label26", "ColorBoxLogBack"},
        {"Label28", "ComboBoxGraphicViewerGdiPlusIPMode"},
        {"Label15", "CheckListBoxArchiverPriority"},
        {"Label27", "ListBoxFtp"},
    };
    // Control returns null for a missing name, so each pair must name widgets that the builders
    // created.
    for (const auto& [label, buddy] : buddies)
        f.Control<QLabel>(label)->setBuddy(f.Control<QWidget>(buddy));
}
