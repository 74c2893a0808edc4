// The archive-creation dialog: which pages it offers and the option texts
// each page's controls turn into.
#include "archive/forms/UnitPack.h"
#include "controls/LabeledEdit.h"
#include "controls/RadioGroup.h"
#include "foundation/Config1.h"
#include "platform/Exception.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QtTest>

#include <functional>

namespace {

// Every library the dialog has a page for, so a form built from this list offers all pages. The
// pages keep the form's own order, not this list's: in that order 7-ZIP32 comes before TAR32, and
// UNLHA32's page is the first current one.
const QStringList kAll{QStringLiteral("UNLHA32.DLL"), QStringLiteral("7-ZIP32.DLL"), QStringLiteral("ZIP32J.DLL"),
                       QStringLiteral("CAB32.DLL"),   QStringLiteral("TAR32.DLL"),   QStringLiteral("YZ1.DLL"),
                       QStringLiteral("GOGO.DLL")};

// Scans every tab, hidden ones included, because pages for libraries not offered still exist. It
// compares each page's library name with dll and returns -1 when no page matches.
int PageOf(TFormPack& f, const QString& dll)
{
    for (int i = 0; i < f.PageControlPack->count(); ++i)
        if (f.GetPageDllName(i) == dll)
            return i;
    return -1;
}

using Setup = std::function<void(TFormPack&)>;

} // namespace

// QTest data columns need a registered metatype, so without this addColumn<Setup> cannot hold the
// per-row lambdas.
Q_DECLARE_METATYPE(Setup)

class PackDialogTest : public QObject {
    Q_OBJECT
private slots:
    void OptionTextsPerPage_data();
    void OptionTextsPerPage();
    void PagesFollowWhatCanPack();
    void NothingToOfferRefuses();
    void FileNameTakesThePageExtension();
    void OnlyOurWritingLibrariesGetPages();
    void Mp3PageFollowsTheEncoderBesideTheProgram();
    void LabelsWithAMnemonicJumpToTheirControl();
};

// Each row names a page, a setup that sets that page's controls, and the expected pack and
// self-extractor texts. For example, "lha dos japanese" sets level index 0, which gives -jm0, and
// sfx type 1 with locale 1, which gives -jwj1.
void PackDialogTest::OptionTextsPerPage_data()
{
    QTest::addColumn<QString>("dll");
    QTest::addColumn<Setup>("setup");
    QTest::addColumn<QString>("pack");
    QTest::addColumn<QString>("sfx");
    // Leaves every control at its default, so the default rows show the baseline text the other
    // rows of that page extend.
    const Setup none = [](TFormPack&) {};
    QTest::newRow("lha default") << "UNLHA32.DLL" << none << "-jm2" << "";
    QTest::newRow("lha sfx") << "UNLHA32.DLL" << Setup([](TFormPack& f) { f.CheckBoxUnLha32Sfx->setChecked(true); })
                             << "-jm2" << "-gw3";
    QTest::newRow("lha sfx english forced") << "UNLHA32.DLL" << Setup([](TFormPack& f) {
        f.CheckBoxUnLha32Sfx->setChecked(true);
        f.RadioGroupUnLha32SfxLocale->SetItemIndex(2);
        f.CheckBoxUnLha32SfxForce->setChecked(true);
    }) << "-jm2" << "-gwe3 -gu1";
    QTest::newRow("lha dos japanese") << "UNLHA32.DLL" << Setup([](TFormPack& f) {
        f.CheckBoxUnLha32Sfx->setChecked(true);
        f.ComboBoxUnLha32SfxType->setCurrentIndex(1);
        f.RadioGroupUnLha32SfxLocale->SetItemIndex(1);
        f.ComboBoxUnLha32Lv->setCurrentIndex(0);
    }) << "-jm0" << "-jwj1";
    QTest::newRow("7zip default") << "7-ZIP32.DLL" << none << "-t7z -mx=5" << "";
    QTest::newRow("7zip crypt sfx") << "7-ZIP32.DLL" << Setup([](TFormPack& f) {
        f.CheckBoxSevenZip327zCrypt->setChecked(true);
        f.CheckBoxSevenZip32Sfx->setChecked(true);
        f.EditSevenZip32SfxModule->setText(QStringLiteral("x.sfx"));
    }) << "-t7z -mx=5 -p" << "-sfxx.sfx";
    QTest::newRow("7zip zip crypto") << "7-ZIP32.DLL" << Setup([](TFormPack& f) {
        // Unchecking 7z switches the format: -t7z becomes -tzip, while the -mx level stays.
        f.CheckBoxSevenZip327z->setChecked(false);
        f.CheckBoxSevenZip32ZipCrypt->setChecked(true);
    }) << "-tzip -mx=5 -p -mem=ZipCrypto" << "";
    QTest::newRow("7zip zip aes256 level 9") << "7-ZIP32.DLL" << Setup([](TFormPack& f) {
        f.CheckBoxSevenZip327z->setChecked(false);
        // Zip level index 5 maps to -mx=9, and crypt type index 3 to -mem=AES256.
        f.ComboBoxSevenZip32ZipLv->setCurrentIndex(5);
        f.CheckBoxSevenZip32ZipCrypt->setChecked(true);
        f.ComboBoxSevenZip32ZipCryptType->setCurrentIndex(3);
    }) << "-tzip -mx=9 -p -mem=AES256" << "";
    QTest::newRow("zip default") << "ZIP32J.DLL" << none << "-6 -S" << "";
    QTest::newRow("zip crypt sfx") << "ZIP32J.DLL" << Setup([](TFormPack& f) {
        f.CheckBoxZip32jCrypt->setChecked(true);
        f.CheckBoxZip32jSfx->setChecked(true);
    }) << "-6 -S -P \"\"" << "--sfx";
    QTest::newRow("zip sfx data") << "ZIP32J.DLL" << Setup([](TFormPack& f) {
        f.CheckBoxZip32jSfx->setChecked(true);
        f.EditZip32jSfxData->setText(QStringLiteral("a.bin"));
    }) << "-6 -S" << "--sfx=a.bin";
    QTest::newRow("cab default") << "CAB32.DLL" << none << "-mz" << "";
    QTest::newRow("cab lzx21 sfx") << "CAB32.DLL" << Setup([](TFormPack& f) {
        // Method index 8 yields -ml:21 and index 15 yields -mq:7, so the list mixes LZX and
        // Quantum widths.
        f.ComboBoxCab32Lv->setCurrentIndex(8);
        f.CheckBoxCab32Sfx->setChecked(true);
    }) << "-ml:21" << "-f";
    QTest::newRow("cab quantum7") << "CAB32.DLL" << Setup([](TFormPack& f) { f.ComboBoxCab32Lv->setCurrentIndex(15); })
                                  << "-mq:7" << "";
    QTest::newRow("tar default") << "TAR32.DLL" << none << "" << "";
    // Clicks the button rather than setting an index, so the change goes through the button's
    // signals as a user's would.
    QTest::newRow("tgz") << "TAR32.DLL" << Setup([](TFormPack& f) { f.RadioGroupTar32Type->Button(1)->click(); })
                         << "-z6" << "";
    QTest::newRow("yz1 password sfx") << "YZ1.DLL" << Setup([](TFormPack& f) {
        f.RadioGroupYz1Type->SetItemIndex(1);
        f.CheckBoxYz1Sfx->setChecked(true);
    }) << "-p" << "-s";
    QTest::newRow("mp3 default") << "GOGO.DLL" << none
                                 << "MC_ENCODEMODE=MC_MODE_JOINT,MC_BITRATE=128,MC_EMPHASIS=MC_EMP_NONE,MC_THREAD_PRIORITY=NORMAL"
                                 << "";
    QTest::newRow("mp3 mmx vbr cpu") << "GOGO.DLL" << Setup([](TFormPack& f) {
        // Only the settings that were changed appear. MC_USEMMX=1 follows the bitrate, MC_VBR
        // takes the combo index 4, and MC_CPU takes the edit's text.
        f.CheckBoxUseMMX->setCheckState(Qt::Checked);
        f.ComboBoxVbr->setCurrentIndex(4);
        f.EditCpu->setText(QStringLiteral("2"));
    }) << "MC_ENCODEMODE=MC_MODE_JOINT,MC_BITRATE=128,MC_USEMMX=1,MC_EMPHASIS=MC_EMP_NONE,MC_VBR=4,MC_CPU=2,MC_THREAD_PRIORITY=NORMAL"
       << "";
}

void PackDialogTest::OptionTextsPerPage()
{
    QFETCH(QString, dll);
    QFETCH(Setup, setup);
    QFETCH(QString, pack);
    QFETCH(QString, sfx);
    // The page is selected before the setup runs and before done(), because done() reads the
    // current page to fill DllName and both option texts.
    TFormPack form(kAll, nullptr);
    form.PageControlPack->setCurrentIndex(PageOf(form, dll));
    setup(form);
    form.done(1);
    QCOMPARE(form.DllName, dll);
    QCOMPARE(form.PackOption, pack);
    QCOMPARE(form.SfxOption, sfx);
}

void PackDialogTest::PagesFollowWhatCanPack()
{
    // UNRAR32.DLL has no page and is dropped. The visible pages follow the form's order, and the
    // first visible one becomes current.
    TFormPack form({QStringLiteral("TAR32.DLL"), QStringLiteral("UNRAR32.DLL"), QStringLiteral("7-ZIP32.DLL")}, nullptr);
    QStringList shown;
    for (int i = 0; i < form.PageControlPack->count(); ++i)
        if (form.PageControlPack->isTabVisible(i))
            shown.append(form.GetPageDllName(i));
    QCOMPARE(shown, (QStringList{QStringLiteral("7-ZIP32.DLL"), QStringLiteral("TAR32.DLL")}));
    QCOMPARE(form.GetPageDllName(form.PageControlPack->currentIndex()), QStringLiteral("7-ZIP32.DLL"));
    // A page that is not offered keeps its tab and its "name(DLL)" title, only hidden.
    QCOMPARE(form.PageControlPack->tabText(PageOf(form, QStringLiteral("UNLHA32.DLL"))), QStringLiteral("lha(UNLHA32.DLL)"));
    // Cancel still fills the texts.
    form.done(2);
    QCOMPARE(form.DllName, QStringLiteral("7-ZIP32.DLL"));
    QCOMPARE(form.PackOption, QStringLiteral("-t7z -mx=5"));

    TFormPack gogo({QStringLiteral("GOGO.DLL")}, nullptr);
    QVERIFY(!gogo.LabeledEditFileName->isEnabled() || gogo.GetPageDllName(gogo.PageControlPack->currentIndex()) == "GOGO.DLL");
    // While the file name edit is disabled, as on the mp3-only form, the name is kept as given
    // with no extension put in its place.
    gogo.SetFileName(QStringLiteral("keep.txt"));
    QVERIFY(!gogo.LabeledEditFileName->isEnabled());
    QCOMPARE(gogo.GetFileName(), QStringLiteral("keep.txt"));
}

// The constructor throws when no given library has a page, so QFAIL is reached only if it returns.
void PackDialogTest::NothingToOfferRefuses()
{
    try {
        TFormPack form({QStringLiteral("UNRAR32.DLL"), QStringLiteral("UNZIP32.DLL")}, nullptr);
        QFAIL("no error");
    } catch (const Exception& e) {
        QCOMPARE(e.Message(), QStringLiteral("Support Packer is Nothing _|￣|○"));
    }
}

void PackDialogTest::FileNameTakesThePageExtension()
{
    TFormPack form(kAll, nullptr);
    // The current page's extension is appended to a bare name or replaces an existing one.
    // Switching pages or formats re-derives it, for example abc.lzh, then abc.cab, abc.tar,
    // abc.tgz, abc.7z and abc.zip.
    form.SetFileName(QStringLiteral("abc"));
    QCOMPARE(form.GetFileName(), QStringLiteral("abc.lzh"));
    form.SetFileName(QStringLiteral("abc.txt"));
    QCOMPARE(form.GetFileName(), QStringLiteral("abc.lzh"));
    form.PageControlPack->setCurrentIndex(PageOf(form, QStringLiteral("CAB32.DLL")));
    QCOMPARE(form.GetFileName(), QStringLiteral("abc.cab"));
    form.PageControlPack->setCurrentIndex(PageOf(form, QStringLiteral("TAR32.DLL")));
    QCOMPARE(form.GetFileName(), QStringLiteral("abc.tar"));
    form.RadioGroupTar32Type->Button(1)->click();
    QCOMPARE(form.GetFileName(), QStringLiteral("abc.tgz"));
    QVERIFY(form.ComboBoxTar32GzipLv->isEnabled());
    form.PageControlPack->setCurrentIndex(PageOf(form, QStringLiteral("7-ZIP32.DLL")));
    QCOMPARE(form.GetFileName(), QStringLiteral("abc.7z"));
    form.CheckBoxSevenZip327z->setChecked(false);
    QCOMPARE(form.GetFileName(), QStringLiteral("abc.zip"));
    // A dot in a folder name is not an extension.
    form.SetFileName(QStringLiteral("v1.2/docs"));
    QCOMPARE(form.GetFileName(), QStringLiteral("v1.2/docs.zip"));
    // A hidden name's leading dot starts no extension.
    const struct {
        const char* name;
        const char* proposed;
    } hidden[] = {{".bashrc", ".bashrc.zip"}, {"d/.bashrc", "d/.bashrc.zip"}, {".config.bak", ".config.zip"}};
    for (const auto& h : hidden) {
        form.SetFileName(QString::fromUtf8(h.name));
        QCOMPARE(form.GetFileName(), QString::fromUtf8(h.proposed));
    }
    form.PageControlPack->setCurrentIndex(PageOf(form, QStringLiteral("CAB32.DLL")));
    form.SetFileName(QStringLiteral(".bashrc"));
    QCOMPARE(form.GetFileName(), QStringLiteral(".bashrc.cab"));
    // The CAB method is picked, never typed.
    QVERIFY(!form.ComboBoxCab32Lv->isEditable());
}

// Every listed library is pointed at the build's binary folder and the encoder is turned off. The
// result keeps only the three libraries this program writes with, in the form's order.
void PackDialogTest::OnlyOurWritingLibrariesGetPages()
{
    QTemporaryDir dir;
    QFile ini(dir.path() + QStringLiteral("/v.ini"));
    QVERIFY(ini.open(QIODevice::WriteOnly));
    const QByteArray bin = qgetenv("VESK2_BIN_DIR");
    for (const char* dll : {"UNLHA32.DLL", "7-ZIP32.DLL", "UNZIP32.DLL", "ZIP32J.DLL", "TAR32.DLL", "CAB32.DLL",
                            "UNRAR32.DLL", "UNARJ32J.DLL", "UNGCA32.DLL", "YZ1.DLL"})
        ini.write("[" + QByteArray(dll) + "]\nPath=" + bin + "\n");
    ini.write("[Gogo]\nEnabled=0\n");
    ini.close();
    SetConfig1(std::make_unique<TConfig1>(ini.fileName()));
    QCOMPARE(TFormPack::AvailablePackers(),
             (QStringList{QStringLiteral("7-ZIP32.DLL"), QStringLiteral("ZIP32J.DLL"), QStringLiteral("TAR32.DLL")}));
    // Clears the global configuration, since QTemporaryDir deletes its ini when this slot ends.
    SetConfig1(nullptr);
}

void PackDialogTest::Mp3PageFollowsTheEncoderBesideTheProgram()
{
    // Gogo/Path names a folder the library has left: the encoding loads the
    // copy beside the program, and so the page is offered.
    QTemporaryDir dir;
    QFile ini(dir.path() + QStringLiteral("/v.ini"));
    QVERIFY(ini.open(QIODevice::WriteOnly));
    // The Path names a subfolder that was never made.
    ini.write("[Gogo]\nEnabled=1\nPath=" + dir.path().toUtf8() + "/gone\n");
    ini.close();
    SetConfig1(std::make_unique<TConfig1>(ini.fileName()));
    // The page is still offered because the encoder beside the program is found.
    QVERIFY(TFormPack::AvailablePackers().contains(QStringLiteral("GOGO.DLL")));
    SetConfig1(nullptr);
}

void PackDialogTest::LabelsWithAMnemonicJumpToTheirControl()
{
    // Without a buddy a label shows its "&" as it is: "(&S)" in place of "(S)".
    TFormPack form(kAll, nullptr);
    QStringList bare;
    for (const QLabel* label : form.findChildren<QLabel*>()) {
        // Removing "&&" first keeps a literal ampersand from counting as a mnemonic.
        if (QString(label->text()).remove(QStringLiteral("&&")).contains(u'&') && !label->buddy())
            bare << label->text();
    }
    QCOMPARE(bare, QStringList());
}

// The test class is declared in this .cpp, so its moc output must be included here for Q_OBJECT to
// link.
QTEST_MAIN(PackDialogTest)
#include "PackDialogTest.moc"
