/*
 * Builds the pack dialog: one tab per archiver library plus an mp3 page, each tab captioned with
 * its library's name in parentheses, and only the tabs whose library is in the available list are
 * shown. The caption links a tab to the archiver registry. GetPageDllName reads the name back,
 * CurrentSwitches turns the page's controls (through choices_) into the registry's switches, and
 * the file name's extension follows the current page and its choices. When the dialog ends, done
 * fills DllName, PackOption and SfxOption from the current page, and AskPack then reads them.
 */
#include "archive/forms/UnitPack.h"

#include "archive/ArchiverFactory.h"
#include "archive/ArchiverRegistry.h"
#include "archive/Gogo.h"
#include "controls/LabeledEdit.h"
#include "controls/ObjectName.h"
#include "controls/RadioGroup.h"
#include "foundation/Config1.h"
#include "foundation/FileNameRules.h"
#include "platform/Exception.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {

// Our libraries answer this function number with 1 when they create archives.
constexpr int kCreateArchiveFunction = 17;

struct PageInfo {
    const char* caption;
    const char* dll;
};
// One caption and library per page, in the order Build adds pages_. The mp3 entry is last and has
// no reader in choices_, which is one entry shorter, so CurrentSwitches answers false for it.
const PageInfo kPages[] = {{"lha", "UNLHA32.DLL"}, {"7zip", "7-ZIP32.DLL"}, {"zip", "ZIP32J.DLL"}, {"cab", "CAB32.DLL"},
                           {"tar", "TAR32.DLL"},   {"yz1", "YZ1.DLL"},     {"mp3", "GOGO.DLL"}};

// An index of -1 leaves the list with nothing chosen, as the VBR list starts; GogoOptions names no
// value for such a list.
QComboBox* PickList(QWidget* parent, const char* name, const QStringList& items, int index)
{
    auto* box = Named(new QComboBox(parent), name);
    box->addItems(items);
    box->setCurrentIndex(index);
    return box;
}

QCheckBox* Check(QWidget* parent, const char* name, const QString& text)
{
    return Named(new QCheckBox(text, parent), name);
}

// Starts partly checked, which stands for the encoder's own default: GogoOptions sends only a box
// the user set on or off.
QCheckBox* TriState(QWidget* parent, const char* name, const QString& text)
{
    auto* box = Check(parent, name, text);
    box->setTristate(true);
    box->setCheckState(Qt::PartiallyChecked);
    return box;
}

// Replaces the extension or appends; a hidden name's leading "." starts none.
QString ChangeFileExt(const QString& name, const QString& extension)
{
    return name.left(FileNameExtStart(name)) + extension;
}

} // namespace

// Keeps, in the configured priority order, each archiver that is loadable and answers
// kCreateArchiveFunction with 1. It then adds GOGO.DLL when the encoder is enabled and loads.
// Without a configuration the list is empty and the dialog's constructor throws.
QStringList TFormPack::AvailablePackers()
{
    QStringList names, folders, loadable, out;
    const TConfig1* config = Config1();
    if (config != nullptr)
        config->GetArchiverPriority(names, &folders);
    // Fills loadable with the names whose libraries can be loaded; the loop below keeps the
    // configured order of names.
    ListLoadableArchivers(loadable, names, folders);
    for (qsizetype i = 0; i < names.size(); ++i) {
        if (!loadable.contains(names[i]))
            continue;
        // On this platform some archivers only read (LHA, CAB): they get no page.
        const auto binding = CreateArchiverDll(names[i], folders.value(i));
        // A null binding, or a query that throws, drops only this archiver; the rest are still
        // tried.
        try {
            if (binding && binding->QueryFunctionList(kCreateArchiveFunction) == 1)
                out.append(names[i]);
        } catch (const Exception&) {
        }
    }
    // Loading does not throw; this instance only tests presence and is released at the end of the
    // block.
    if (config != nullptr && config->GetGogoEnabled()) {
        // Found where the encoding will look for it, the program's folder too.
        TGogo gogo(config->Read(config1::GogoPath));
        if (gogo.GetHandle() != nullptr)
            out.append(QStringLiteral("GOGO.DLL"));
    }
    return out;
}

TFormPack::TFormPack(QWidget* owner) : TFormPack(AvailablePackers(), owner) {}

// Only library names from kPages count, compared without case; any other names in the list are
// ignored. With none of them, the constructor throws before a widget is built.
TFormPack::TFormPack(const QStringList& available, QWidget* owner) : DialogForm(owner)
{
    bool any = false;
    for (const PageInfo& p : kPages)
        any = any || available.contains(QString::fromLatin1(p.dll), Qt::CaseInsensitive);
    if (!any)
        throw Exception(QStringLiteral("Support Packer is Nothing _|￣|○"));
    Build(available);
}

void TFormPack::Build(const QStringList& available)
{
    setObjectName(QStringLiteral("FormPack"));
    setWindowTitle(QStringLiteral("Pack"));
    resize(464, 301);
    LabeledEditFileName = Named(new LabeledEdit(QStringLiteral("ファイル名(&A)"), this), "LabeledEditFileName");
    PageControlPack = Named(new QTabWidget(this), "PageControlPack");
    // Tabs keep the width of their text instead of filling the bar.
    PageControlPack->tabBar()->setExpanding(false);

    // Shared by both 7-zip level lists. Each list's chosen index, not its text, reaches the
    // registry as Level, so inserting or reordering items changes what is packed.
    const QStringList levels{QStringLiteral("0 (無圧縮)"), QStringLiteral("1 (最高速圧縮)"), QStringLiteral("3 (高速圧縮)"),
                             QStringLiteral("5 (標準圧縮)"), QStringLiteral("7 (高圧縮)"), QStringLiteral("9 (最高圧縮)")};

    // lha
    TabSheetUnLha32 = Named(new QWidget, "TabSheetUnLha32");
    // Defaults to index 2, lh5.
    ComboBoxUnLha32Lv = PickList(TabSheetUnLha32, "ComboBoxUnLha32Lv",
                                 {QStringLiteral("lh0 (無圧縮)"), QStringLiteral("lh1 (LHarc互換)"),
                                  QStringLiteral("lh5 (LHA Ver2.13互換)"), QStringLiteral("lh6 (LHA Ver2.6x以降互換)"),
                                  QStringLiteral("lh7 (LHA Ver 2.6x,LHA32互換)")},
                                 2);
    CheckBoxUnLha32Sfx = Check(TabSheetUnLha32, "CheckBoxUnLha32Sfx", QStringLiteral("自己解凍形式(&S)"));
    GroupBoxUnLha32Sfx = Named(new QGroupBox(TabSheetUnLha32), "GroupBoxUnLha32Sfx");
    // Index 8 starts the list at "WinSFX32M (-gw3)".
    ComboBoxUnLha32SfxType = PickList(
        GroupBoxUnLha32Sfx, "ComboBoxUnLha32SfxType",
        {QStringLiteral("DosSFX(-jw0)"), QStringLiteral("WinSFX(-jw1)"), QStringLiteral("WinSFX(設定略) (-jw2)"),
         QStringLiteral("WinSFXM (-jw3)"), QStringLiteral("WinSFXM(設定略) (-jw4)"), QStringLiteral("DosSFX (-gw0)"),
         QStringLiteral("WinSFX32 (-gw1)"), QStringLiteral("WinSFX32(設定略) (-gw2)"), QStringLiteral("WinSFX32M (-gw3)"),
         QStringLiteral("WinSFX32M(設定略) (-gw4)")},
        8);
    RadioGroupUnLha32SfxLocale = Named(new RadioGroup(QStringLiteral("ロケール(&L)"),
                                                      {QStringLiteral("作成時と同じ"), QStringLiteral("日本語版"),
                                                       QStringLiteral("英語版")},
                                                      GroupBoxUnLha32Sfx, 3),
                                       "RadioGroupUnLha32SfxLocale");
    // Defaults to the first locale, "作成時と同じ".
    RadioGroupUnLha32SfxLocale->SetItemIndex(0);
    CheckBoxUnLha32SfxForce = Check(GroupBoxUnLha32Sfx, "CheckBoxUnLha32SfxForce",
                                    QStringLiteral("DosFX/WinFX時全てのファイルを格納(&U) (-gu)"));
    {
        auto* form = new QFormLayout(GroupBoxUnLha32Sfx);
        form->addRow(QStringLiteral("タイプ(&T)"), ComboBoxUnLha32SfxType);
        form->addRow(RadioGroupUnLha32SfxLocale);
        form->addRow(CheckBoxUnLha32SfxForce);
        auto* page = new QFormLayout(TabSheetUnLha32);
        page->addRow(QStringLiteral("圧縮形式(&C)"), ComboBoxUnLha32Lv);
        page->addRow(CheckBoxUnLha32Sfx);
        page->addRow(GroupBoxUnLha32Sfx);
    }
    // Hidden to match the unchecked box; the toggled connection keeps the two in step afterwards.
    GroupBoxUnLha32Sfx->setVisible(false);
    connect(CheckBoxUnLha32Sfx, &QCheckBox::toggled, this, [this] { GroupBoxUnLha32Sfx->setVisible(CheckBoxUnLha32Sfx->isChecked()); });

    // 7zip
    TabSheetSevenZip32 = Named(new QWidget, "TabSheetSevenZip32");
    CheckBoxSevenZip327z = Check(TabSheetSevenZip32, "CheckBoxSevenZip327z", QStringLiteral("7zで圧縮(&T)"));
    CheckBoxSevenZip327z->setChecked(true);
    GroupBoxSevenZip327z = Named(new QGroupBox(QStringLiteral("7z"), TabSheetSevenZip32), "GroupBoxSevenZip327z");
    ComboBoxSevenZip327zLv = PickList(GroupBoxSevenZip327z, "ComboBoxSevenZip327zLv", levels, 3);
    CheckBoxSevenZip327zCrypt = Check(GroupBoxSevenZip327z, "CheckBoxSevenZip327zCrypt", QStringLiteral("暗号化する(&P)"));
    {
        auto* form = new QFormLayout(GroupBoxSevenZip327z);
        form->addRow(QStringLiteral("圧縮レベル(&C)"), ComboBoxSevenZip327zLv);
        form->addRow(CheckBoxSevenZip327zCrypt);
    }
    GroupBoxSevenZip32Zip = Named(new QGroupBox(QStringLiteral("zip"), TabSheetSevenZip32), "GroupBoxSevenZip32Zip");
    ComboBoxSevenZip32ZipLv = PickList(GroupBoxSevenZip32Zip, "ComboBoxSevenZip32ZipLv", levels, 3);
    CheckBoxSevenZip32ZipCrypt = Check(GroupBoxSevenZip32Zip, "CheckBoxSevenZip32ZipCrypt", QStringLiteral("暗号化する(&P)"));
    ComboBoxSevenZip32ZipCryptType = PickList(GroupBoxSevenZip32Zip, "ComboBoxSevenZip32ZipCryptType",
                                              {QStringLiteral("ZipCrypto(標準)"), QStringLiteral("AES128"),
                                               QStringLiteral("AES192"), QStringLiteral("AES256")},
                                              0);
    {
        auto* form = new QFormLayout(GroupBoxSevenZip32Zip);
        form->addRow(QStringLiteral("圧縮レベル(&C)"), ComboBoxSevenZip32ZipLv);
        form->addRow(CheckBoxSevenZip32ZipCrypt);
        form->addRow(ComboBoxSevenZip32ZipCryptType);
    }
    // The zip group starts hidden because the 7z box starts checked, and CheckBoxSevenZip327zClick
    // swaps the two groups. The encryption method list shows only while zip encryption is checked.
    GroupBoxSevenZip32Zip->setVisible(false);
    ComboBoxSevenZip32ZipCryptType->setVisible(false);
    CheckBoxSevenZip32Sfx = Check(TabSheetSevenZip32, "CheckBoxSevenZip32Sfx", QStringLiteral("自己解凍形式(&S)"));
    GroupBoxSevenZip32Sfx = Named(new QGroupBox(TabSheetSevenZip32), "GroupBoxSevenZip32Sfx");
    EditSevenZip32SfxModule = Named(new QLineEdit(GroupBoxSevenZip32Sfx), "EditSevenZip32SfxModule");
    {
        auto* box = new QVBoxLayout(GroupBoxSevenZip32Sfx);
        auto* label = new QLabel(QStringLiteral("SFXモジュール(&F) (空白=内蔵版)"), GroupBoxSevenZip32Sfx);
        label->setBuddy(EditSevenZip32SfxModule);
        box->addWidget(label);
        auto* row = new QHBoxLayout;
        row->addWidget(new QLabel(QStringLiteral("-sfx"), GroupBoxSevenZip32Sfx));
        row->addWidget(EditSevenZip32SfxModule);
        box->addLayout(row);
        auto* page = new QVBoxLayout(TabSheetSevenZip32);
        page->addWidget(CheckBoxSevenZip327z);
        page->addWidget(GroupBoxSevenZip327z);
        page->addWidget(GroupBoxSevenZip32Zip);
        page->addWidget(CheckBoxSevenZip32Sfx);
        page->addWidget(GroupBoxSevenZip32Sfx);
        page->addStretch();
    }
    GroupBoxSevenZip32Sfx->setVisible(false);
    // Switching between 7z and zip also changes the archive's extension, through
    // SetExtensionOfChoice.
    connect(CheckBoxSevenZip327z, &QCheckBox::toggled, this, [this] { CheckBoxSevenZip327zClick(); });
    connect(CheckBoxSevenZip32ZipCrypt, &QCheckBox::toggled, this,
            [this] { ComboBoxSevenZip32ZipCryptType->setVisible(CheckBoxSevenZip32ZipCrypt->isChecked()); });
    connect(CheckBoxSevenZip32Sfx, &QCheckBox::toggled, this,
            [this] { GroupBoxSevenZip32Sfx->setVisible(CheckBoxSevenZip32Sfx->isChecked()); });

    // zip
    TabSheetZip32J = Named(new QWidget, "TabSheetZip32J");
    ComboBoxZip32jLv = PickList(TabSheetZip32J, "ComboBoxZip32jLv",
                                {QStringLiteral("0 (圧縮しない)"), QStringLiteral("1 (圧縮率最小)"), QStringLiteral("2"),
                                 QStringLiteral("3"), QStringLiteral("4"), QStringLiteral("5"), QStringLiteral("6 (標準)"),
                                 QStringLiteral("7"), QStringLiteral("8"), QStringLiteral("9 (圧縮率最大)")},
                                6);
    CheckBoxZip32jCrypt = Check(TabSheetZip32J, "CheckBoxZip32jCrypt", QStringLiteral("暗号化する(&P)"));
    CheckBoxZip32jSfx = Check(TabSheetZip32J, "CheckBoxZip32jSfx", QStringLiteral("自己解凍形式(&S)"));
    GroupBoxZip32jSfx = Named(new QGroupBox(TabSheetZip32J), "GroupBoxZip32jSfx");
    EditZip32jSfxData = Named(new QLineEdit(GroupBoxZip32jSfx), "EditZip32jSfxData");
    {
        auto* box = new QVBoxLayout(GroupBoxZip32jSfx);
        auto* label = new QLabel(QStringLiteral("ZIPの自己解凍部ファイル指定(&F) (空白=default)"), GroupBoxZip32jSfx);
        label->setBuddy(EditZip32jSfxData);
        box->addWidget(label);
        auto* row = new QHBoxLayout;
        row->addWidget(new QLabel(QStringLiteral("--sfx="), GroupBoxZip32jSfx));
        row->addWidget(EditZip32jSfxData);
        box->addLayout(row);
        auto* page = new QFormLayout(TabSheetZip32J);
        page->addRow(QStringLiteral("圧縮率(&C)"), ComboBoxZip32jLv);
        page->addRow(CheckBoxZip32jCrypt);
        page->addRow(CheckBoxZip32jSfx);
        page->addRow(GroupBoxZip32jSfx);
    }
    GroupBoxZip32jSfx->setVisible(false);
    connect(CheckBoxZip32jSfx, &QCheckBox::toggled, this, [this] { GroupBoxZip32jSfx->setVisible(CheckBoxZip32jSfx->isChecked()); });

    // cab: a pick list, so that only methods of the table can be chosen.
    TabSheetCab32 = Named(new QWidget, "TabSheetCab32");
    // Sixteen methods, sent by index: 0 none, 1 MSZIP, 2 LZX-15, 3 to 7 LZX-16 to LZX-20, 8
    // LZX-21, 9 to 15 QUANTUM-1 to 7. For example, "LZX-18" is index 5.
    QStringList cabMethods{QStringLiteral("無圧縮"), QStringLiteral("MSZIP (標準)"), QStringLiteral("LZX-15 (圧縮率低)")};
    for (int i = 16; i <= 20; ++i)
        cabMethods.append(QStringLiteral("LZX-%1").arg(i));
    cabMethods.append(QStringLiteral("LZX-21 (圧縮率高)"));
    for (int i = 1; i <= 7; ++i)
        cabMethods.append(QStringLiteral("QUANTUM-%1 (たぶん使えません)").arg(i));
    // Defaults to MSZIP, index 1.
    ComboBoxCab32Lv = PickList(TabSheetCab32, "ComboBoxCab32Lv", cabMethods, 1);
    CheckBoxCab32Sfx = Check(TabSheetCab32, "CheckBoxCab32Sfx", QStringLiteral("自己解凍形式(&S)"));
    {
        auto* page = new QFormLayout(TabSheetCab32);
        page->addRow(QStringLiteral("圧縮方式(&C)"), ComboBoxCab32Lv);
        page->addRow(CheckBoxCab32Sfx);
    }

    // tar
    TabSheetTar32 = Named(new QWidget, "TabSheetTar32");
    // Item 0 is tar and item 1 is tgz; only tgz enables the gzip level, which
    // RadioGroupTar32TypeClick applies.
    RadioGroupTar32Type = Named(new RadioGroup(QStringLiteral("type"), {QStringLiteral("&tar"), QStringLiteral("t&gz")},
                                               TabSheetTar32),
                                "RadioGroupTar32Type");
    RadioGroupTar32Type->SetItemIndex(0);
    LabelTar32GzipLv = Named(new QLabel(QStringLiteral("gzip圧縮レベル(&C)"), TabSheetTar32), "LabelTar32GzipLv");
    // Level is the index, so the default "6 (標準)" goes out as 5.
    ComboBoxTar32GzipLv = PickList(TabSheetTar32, "ComboBoxTar32GzipLv",
                                   {QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3"), QStringLiteral("4"),
                                    QStringLiteral("5"), QStringLiteral("6 (標準)"), QStringLiteral("7"),
                                    QStringLiteral("8"), QStringLiteral("9")},
                                   5);
    LabelTar32GzipLv->setBuddy(ComboBoxTar32GzipLv);
    // Disabled to match the tar item chosen above.
    LabelTar32GzipLv->setEnabled(false);
    ComboBoxTar32GzipLv->setEnabled(false);
    {
        auto* page = new QFormLayout(TabSheetTar32);
        page->addRow(RadioGroupTar32Type);
        page->addRow(LabelTar32GzipLv, ComboBoxTar32GzipLv);
    }
    connect(RadioGroupTar32Type, &RadioGroup::Clicked, this, [this] { RadioGroupTar32TypeClick(); });

    // yz1
    TabSheetYz1 = Named(new QWidget, "TabSheetYz1");
    RadioGroupYz1Type = Named(new RadioGroup(QStringLiteral("圧縮タイプ"),
                                             {QStringLiteral("通常圧縮(&N)"), QStringLiteral("パスワード圧縮(&P)"),
                                              QStringLiteral("公開鍵方式パスワード圧縮(&K)")},
                                             TabSheetYz1),
                              "RadioGroupYz1Type");
    RadioGroupYz1Type->SetItemIndex(0);
    CheckBoxYz1Sfx = Check(TabSheetYz1, "CheckBoxYz1Sfx", QStringLiteral("自己解凍形式(&S)"));
    {
        auto* page = new QVBoxLayout(TabSheetYz1);
        page->addWidget(RadioGroupYz1Type);
        page->addWidget(CheckBoxYz1Sfx);
        page->addStretch();
    }

    // mp3
    TabSheetGogo = Named(new QWidget, "TabSheetGogo");
    // The index picks the name from GogoOptions' kMode, so the default 2 gives MC_MODE_JOINT.
    ComboBoxEncodeMode = PickList(TabSheetGogo, "ComboBoxEncodeMode",
                                  {QStringLiteral("ﾓﾉﾗﾙ/強制ﾓﾉﾗﾙ"), QStringLiteral("ｽﾃﾚｵ"), QStringLiteral("ｼﾞｮｲﾝﾄｽﾃﾚｵ"),
                                   QStringLiteral("ﾐｯﾄﾞｻｲﾄﾞｽﾃﾚｵ")},
                                  2);
    QStringList rates;
    // Eighteen rates; index 11 is 128, and the item's text becomes the value, as in
    // MC_BITRATE=128.
    for (const int r : {8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160, 192, 224, 256, 320})
        rates.append(QString::number(r));
    ComboBoxBitRate = PickList(TabSheetGogo, "ComboBoxBitRate", rates, 11);
    // Free text, sent as typed. ApplyGogoOptions reads it with a strict integer parse, so a value
    // like "44.1k" throws only when the encoding dialog is set up.
    EditInpFReq = Named(new QLineEdit(TabSheetGogo), "EditInpFReq");
    EditOutFReq = Named(new QLineEdit(TabSheetGogo), "EditOutFReq");
    CheckBoxUsePsy = TriState(TabSheetGogo, "CheckBoxUsePsy", QStringLiteral("音響心理解析(&P)"));
    CheckBoxUseLpf16 = TriState(TabSheetGogo, "CheckBoxUseLpf16", QStringLiteral("ﾛｰﾊﾟｽﾌｨﾙﾀ(&L)(16kHz)"));
    // Indexes 0 to 2 become MC_EMP_NONE, MC_EMP_5015MS and MC_EMP_CCITT in GogoOptions;
    // ApplyGogoOptions turns these back into 0, 1 and 3.
    ComboBoxEmphasis = PickList(TabSheetGogo, "ComboBoxEmphasis",
                                {QStringLiteral("なし"), QStringLiteral("50/15ms"), QStringLiteral("CCITT")}, 0);
    // Ten levels, 0 to 9. The index, not the item's text, is sent, so "9(高圧縮)" gives MC_VBR=9, and
    // the list starts with none chosen.
    QStringList vbr{QStringLiteral("0(高音質)")};
    for (int i = 1; i <= 8; ++i)
        vbr.append(QString::number(i));
    vbr.append(QStringLiteral("9(高圧縮)"));
    ComboBoxVbr = PickList(TabSheetGogo, "ComboBoxVbr", vbr, -1);
    // Free text, sent as typed and read as a strict integer by ApplyGogoOptions.
    EditCpu = Named(new QLineEdit(TabSheetGogo), "EditCpu");
    // The item's text is sent, and ApplyGogoOptions maps it to a number. The default NORMAL maps
    // to 0, which the encoding leaves unsent.
    ComboBoxThreadPriority = PickList(TabSheetGogo, "ComboBoxThreadPriority",
                                      {QStringLiteral("IDLE"), QStringLiteral("LOWEST"), QStringLiteral("BELOW_NORMAL"),
                                       QStringLiteral("NORMAL"), QStringLiteral("ABOVE_NORMAL"), QStringLiteral("HIGHEST"),
                                       QStringLiteral("TIME_CRITICAL")},
                                      3);
    // The four processor-feature boxes share one group in a single row, each partly checked at
    // first.
    auto* simd = new QGroupBox(TabSheetGogo);
    CheckBoxUseMMX = TriState(simd, "CheckBoxUseMMX", QStringLiteral("MM&X"));
    CheckBoxUse3DNow = TriState(simd, "CheckBoxUse3DNow", QStringLiteral("&3D&Now!"));
    CheckBoxUseKni = TriState(simd, "CheckBoxUseKni", QStringLiteral("S&IMD(SSE)"));
    CheckBoxUseE3DNow = TriState(simd, "CheckBoxUseE3DNow", QStringLiteral("拡張3&DNow!"));
    {
        auto* simdLayout = new QHBoxLayout(simd);
        for (QCheckBox* b : {CheckBoxUseMMX, CheckBoxUse3DNow, CheckBoxUseKni, CheckBoxUseE3DNow})
            simdLayout->addWidget(b);
        auto* page = new QFormLayout(TabSheetGogo);
        page->addRow(QStringLiteral("出力ﾓｰﾄﾞ(&M)"), ComboBoxEncodeMode);
        page->addRow(QStringLiteral("出力ﾋﾞｯﾄﾚｰﾄ(&B)((kbps)"), ComboBoxBitRate);
        auto* freq = new QHBoxLayout;
        freq->addWidget(EditInpFReq);
        freq->addWidget(EditOutFReq);
        // A row of two edits gets no buddy from the form: the label names the first.
        auto* freqLabel = new QLabel(QStringLiteral("ｻﾝﾌﾟﾙ周波数強制指定(&S) (Hz) In/Out"), TabSheetGogo);
        freqLabel->setBuddy(EditInpFReq);
        page->addRow(freqLabel, freq);
        page->addRow(CheckBoxUsePsy);
        page->addRow(CheckBoxUseLpf16);
        page->addRow(QStringLiteral("ﾌﾟﾘｴﾝﾌｧｼｽ(&E)"), ComboBoxEmphasis);
        page->addRow(QStringLiteral("可変ﾋﾞｯﾄﾚｰﾄ(&V)"), ComboBoxVbr);
        page->addRow(QStringLiteral("CP&U数"), EditCpu);
        page->addRow(QStringLiteral("ｽﾚｯﾄﾞ優先度(&T)"), ComboBoxThreadPriority);
        page->addRow(simd);
    }

    // What each archiver page's controls say, in the registry's terms.
    choices_ = {
        [this] {
            PackChoice c;
            // Level carries the list position, not the item text.
            c.Level = ComboBoxUnLha32Lv->currentIndex();
            c.Sfx = CheckBoxUnLha32Sfx->isChecked();
            c.SfxType = ComboBoxUnLha32SfxType->currentIndex();
            c.SfxLocale = RadioGroupUnLha32SfxLocale->ItemIndex();
            c.SfxForce = CheckBoxUnLha32SfxForce->isChecked();
            return c;
        },
        [this] {
            PackChoice c;
            const bool sevenZip = CheckBoxSevenZip327z->isChecked();
            c.Type = sevenZip ? 1 : 0;
            // Type 1 means 7z and 0 means zip, and Level and Encrypt come from whichever group
            // that selects; the zip encryption method is read either way.
            c.Level = (sevenZip ? ComboBoxSevenZip327zLv : ComboBoxSevenZip32ZipLv)->currentIndex();
            c.Encrypt = (sevenZip ? CheckBoxSevenZip327zCrypt : CheckBoxSevenZip32ZipCrypt)->isChecked();
            c.EncryptMethod = ComboBoxSevenZip32ZipCryptType->currentIndex();
            c.Sfx = CheckBoxSevenZip32Sfx->isChecked();
            c.SfxModule = EditSevenZip32SfxModule->text();
            return c;
        },
        [this] {
            PackChoice c;
            c.Level = ComboBoxZip32jLv->currentIndex();
            c.Encrypt = CheckBoxZip32jCrypt->isChecked();
            c.Sfx = CheckBoxZip32jSfx->isChecked();
            c.SfxModule = EditZip32jSfxData->text();
            return c;
        },
        [this] {
            PackChoice c;
            c.Level = ComboBoxCab32Lv->currentIndex();
            c.Sfx = CheckBoxCab32Sfx->isChecked();
            return c;
        },
        [this] {
            PackChoice c;
            c.Type = RadioGroupTar32Type->ItemIndex();
            c.Level = ComboBoxTar32GzipLv->currentIndex();
            return c;
        },
        [this] {
            PackChoice c;
            c.Type = RadioGroupYz1Type->ItemIndex();
            c.Sfx = CheckBoxYz1Sfx->isChecked();
            return c;
        },
    };
    pages_ = {TabSheetUnLha32, TabSheetSevenZip32, TabSheetZip32J, TabSheetCab32,
              TabSheetTar32,   TabSheetYz1,        TabSheetGogo};
    for (size_t i = 0; i < pages_.size(); ++i) {
        // Makes captions like "7zip(7-ZIP32.DLL)". GetPageDllName reads the library back from
        // between the parentheses, so a caption must have no "(" before that name.
        const QString caption = QStringLiteral("%1(%2)").arg(QString::fromLatin1(kPages[i].caption),
                                                             QString::fromLatin1(kPages[i].dll));
        PageControlPack->addTab(pages_[i], caption);
        // Tabs are hidden, not left out, so a tab's index still matches kPages, pages_ and
        // choices_.
        PageControlPack->setTabVisible(static_cast<int>(i), available.contains(GetPageDllName(static_cast<int>(i)),
                                                                                Qt::CaseInsensitive));
    }
    // Selects the first shown tab; the constructor's check ensures one exists.
    for (int i = 0; i < PageControlPack->count(); ++i) {
        if (PageControlPack->isTabVisible(i)) {
            PageControlPack->setCurrentIndex(i);
            break;
        }
    }
    // Connected after the first page is chosen, so that choice runs no handler; SetFileName
    // applies the page to the name instead.
    connect(PageControlPack, &QTabWidget::currentChanged, this, [this] { PageControlPackChange(); });

    ButtonOk = NewOkButton(this);
    ButtonCancel = NewCancelButton(this);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(LabeledEditFileName);
    layout->addWidget(PageControlPack, 1);
    layout->addLayout(OkCancelRow(ButtonOk, ButtonCancel));
}

// Returns the text between the caption's first "(" and first ")". For "7zip(7-ZIP32.DLL)", p is 4
// and q is 16, giving mid(5, 11), which is "7-ZIP32.DLL". A caption without them, or an index with
// no tab, gives an empty name.
QString TFormPack::GetPageDllName(int page) const
{
    const QString caption = PageControlPack->tabText(page);
    const qsizetype p = caption.indexOf(u'(');
    const qsizetype q = caption.indexOf(u')');
    if (p < 0 || q <= p)
        return QString();
    return caption.mid(p + 1, q - p - 1);
}

void TFormPack::SetFileName(const QString& name)
{
    LabeledEditFileName->setText(name);
    // The current page's extension replaces the one in the name given.
    PageControlPackChange();
}

QString TFormPack::GetFileName() const { return LabeledEditFileName->text(); }

void TFormPack::SetExtension(const QString& extension)
{
    LabeledEditFileName->setText(ChangeFileExt(LabeledEditFileName->text(), extension));
}

// The registry row and the page's choice of the current page; false for the
// mp3 page and for a page of a library that does not pack.
bool TFormPack::CurrentSwitches(PackSwitches& out) const
{
    const int page = PageControlPack->currentIndex();
    const ArchiverEntry* entry = FindArchiverEntry(GetPageDllName(page));
    // False when the registry has no entry or no packSwitches for the library, or when the page
    // has no reader in choices_, as with the mp3 page at index 6.
    if (entry == nullptr || entry->packSwitches == nullptr || page < 0 || static_cast<size_t>(page) >= choices_.size())
        return false;
    // The page's reader runs now, so the switches reflect the controls at this moment.
    out = entry->packSwitches(choices_[static_cast<size_t>(page)]());
    return true;
}

void TFormPack::PageControlPackChange()
{
    const QString dll = GetPageDllName(PageControlPack->currentIndex());
    // The name is disabled on the mp3 page and enabled on every other page.
    LabeledEditFileName->setEnabled(dll != QStringLiteral("GOGO.DLL"));
    // 7-zip and tar go through their click handlers, which also set their pages' controls before
    // the extension; the other pages only take the extension.
    if (dll == QStringLiteral("7-ZIP32.DLL"))
        CheckBoxSevenZip327zClick();
    else if (dll == QStringLiteral("TAR32.DLL"))
        RadioGroupTar32TypeClick();
    else
        SetExtensionOfChoice();
}

void TFormPack::SetExtensionOfChoice()
{
    PackSwitches s;
    // No switches, or an empty extension, leaves the name as typed.
    if (CurrentSwitches(s) && !s.Extension.isEmpty())
        SetExtension(s.Extension);
}

void TFormPack::CheckBoxSevenZip327zClick()
{
    const bool sevenZip = CheckBoxSevenZip327z->isChecked();
    // Shows only the group of the chosen format, then refits the extension.
    GroupBoxSevenZip327z->setVisible(sevenZip);
    GroupBoxSevenZip32Zip->setVisible(!sevenZip);
    SetExtensionOfChoice();
}

void TFormPack::RadioGroupTar32TypeClick()
{
    const int item = RadioGroupTar32Type->ItemIndex();
    // Any other index leaves the level controls and the name as they are.
    if (item != 0 && item != 1)
        return;
    LabelTar32GzipLv->setEnabled(item == 1);
    ComboBoxTar32GzipLv->setEnabled(item == 1);
    SetExtensionOfChoice();
}

// OK, Cancel and the close box all end here, so the outputs are filled whatever the result;
// AskPack reads them and then returns the result.
void TFormPack::done(int result)
{
    FormCloseQuery();
    DialogForm::done(result);
}

void TFormPack::FormCloseQuery()
{
    // Cleared first, so a page with no registry switches that is not the mp3 page ends with empty
    // options.
    PackOption.clear();
    SfxOption.clear();
    DllName = GetPageDllName(PageControlPack->currentIndex());
    PackSwitches s;
    if (CurrentSwitches(s)) {
        PackOption = s.Pack;
        SfxOption = s.Sfx;
    } else if (DllName == QStringLiteral("GOGO.DLL")) {
        // The mp3 page has no registry switches, so its options come from GogoOptions and
        // SfxOption stays empty.
        PackOption = GogoOptions();
    }
}

// The mp3 page as the encoder's "NAME=VALUE" comma text; a value left open
// is not named.
QString TFormPack::GogoOptions() const
{
    // With the page's defaults, the text is
    // "MC_ENCODEMODE=MC_MODE_JOINT,MC_BITRATE=128,MC_EMPHASIS=MC_EMP_NONE,MC_THREAD_PRIORITY=NORMAL":
    // empty edits, partly checked boxes and the unchosen VBR list are left out.
    QString options;
    static const char* const kMode[] = {"MC_MODE_MONO", "MC_MODE_STEREO", "MC_MODE_JOINT", "MC_MODE_MSSTEREO",
                                        "MC_MODE_DUALCHANNEL"};
    static const char* const kEmphasis[] = {"MC_EMP_NONE", "MC_EMP_5015MS", "MC_EMP_CCITT"};
    // Each item is appended with a leading comma; the first item's comma is removed at the end.
    auto add = [&options](const char* name, const QString& value) {
        options += u',' + QString::fromLatin1(name) + u'=' + value;
    };
    auto tri = [&](const char* name, QCheckBox* box) {
        // Partly checked sends nothing; checked sends 1 and unchecked sends 0.
        if (box->checkState() != Qt::PartiallyChecked)
            add(name, box->isChecked() ? QStringLiteral("1") : QStringLiteral("0"));
    };
    // Each list is named only when an item is chosen, which also keeps the table lookups to chosen
    // indexes.
    if (ComboBoxEncodeMode->currentIndex() >= 0)
        add("MC_ENCODEMODE", QString::fromLatin1(kMode[ComboBoxEncodeMode->currentIndex()]));
    if (ComboBoxBitRate->currentIndex() >= 0)
        add("MC_BITRATE", ComboBoxBitRate->currentText());
    if (!EditInpFReq->text().isEmpty())
        add("MC_INPFREQ", EditInpFReq->text());
    if (!EditOutFReq->text().isEmpty())
        add("MC_OUTFREQ", EditOutFReq->text());
    tri("MC_USEPSY", CheckBoxUsePsy);
    tri("MC_USELPF16", CheckBoxUseLpf16);
    tri("MC_USEMMX", CheckBoxUseMMX);
    tri("MC_USE3DNOW", CheckBoxUse3DNow);
    tri("MC_USEKNI", CheckBoxUseKni);
    tri("MC_USEE3DNOW", CheckBoxUseE3DNow);
    if (ComboBoxEmphasis->currentIndex() >= 0)
        add("MC_EMPHASIS", QString::fromLatin1(kEmphasis[ComboBoxEmphasis->currentIndex()]));
    // The index is sent because the items' text carries notes, as in "0(高音質)".
    if (ComboBoxVbr->currentIndex() >= 0)
        add("MC_VBR", QString::number(ComboBoxVbr->currentIndex()));
    if (!EditCpu->text().isEmpty())
        add("MC_CPU", EditCpu->text());
    // Sent by name, such as MC_THREAD_PRIORITY=IDLE, which are the names ApplyGogoOptions looks
    // up.
    if (ComboBoxThreadPriority->currentIndex() >= 0)
        add("MC_THREAD_PRIORITY", ComboBoxThreadPriority->currentText());
    // An empty text has no comma and stays empty.
    if (options.startsWith(u','))
        options.remove(0, 1);
    return options;
}
