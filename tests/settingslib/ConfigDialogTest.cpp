// The settings dialog's pages: what OK writes, what Cancel leaves, which
// changes ask for a restart.
#include "SettingsLibTestUtil.h"

#include "controls/FrameSelectDirMacro.h"
#include "controls/LabeledEdit.h"
#include "controls/RadioGroup.h"
#include "settingslib/ColorBox.h"
#include "settingslib/UnitConfig.h"
#include "settingslib/UnitFtpConfig.h"
#include "settingslib/UnitGlassPreview.h"
#include "foundation/widgets/SelectDirDlg.h"

#include <QAbstractItemView>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QTemporaryDir>
#include <QtTest>

#include <functional>

namespace {

// Answers the folder picker: the folder, or cancel when empty.
class FakePicker : public IFolderPicker {
public:
    // Installs itself as the folder picker for as long as it lives and keeps whatever
    // SetFolderPicker returned, so the destructor can put that back. A picker made inside a row's
    // lambda therefore answers only the clicks made in that lambda.
    explicit FakePicker(QString answer) : Answer(std::move(answer)), Previous(SetFolderPicker(this)) {}
    ~FakePicker() override { SetFolderPicker(Previous); }
    // Records the request so a test can check its Comment and Use afterwards. An empty Answer
    // returns false, which the dialog takes as a cancel; chosen is set to the empty Answer either
    // way.
    bool PickFolder(const FolderPickRequest& request, QString& chosen) override
    {
        Asked = request;
        chosen = Answer;
        return !Answer.isEmpty();
    }
    QString Answer;
    // Left default-constructed until PickFolder runs, so a test that reads it learns what the
    // dialog asked for on its last request.
    FolderPickRequest Asked;
    // Restored by the destructor. Pickers made inside one another therefore unwind in the reverse
    // order of their making.
    IFolderPicker* Previous;
};

// Answers the font and colour pickers: the set answer, or cancel when none.
class PickerQuestions : public FakeQuestions {
public:
    // Keeps what the dialog offered in FontOffered before answering. An empty Font.Name cancels
    // and leaves q as offered; otherwise the whole question is replaced by Font.
    bool AskFont(FontQuestion& q) override
    {
        FontOffered = q;
        if (Font.Name.isEmpty())
            return false;
        q = Font;
        return true;
    }
    // Keeps the colour offered before answering. A Color below zero cancels and leaves color
    // untouched, so the box keeps its earlier choice.
    bool AskColor(TColor& color) override
    {
        ColorOffered = color;
        if (Color < 0)
            return false;
        color = Color;
        return true;
    }
    FontQuestion Font;   // empty name: cancel
    // Starts negative, so a PickerQuestions that no row sets cancels every colour question.
    TColor Color = -1;   // negative: cancel
    FontQuestion FontOffered;
    // Stays -1 until AskColor runs, so a test can tell whether the dialog asked at all.
    TColor ColorOffered = -1;
};

// Looks up a folder-and-macro frame of the dialog by its object name through the dialog's Control
// lookup.
TFrameSelectDirMacro* Frame(TFormConfig& f, const char* name)
{
    return f.Control<TFrameSelectDirMacro>(name);
}

} // namespace

// Lets a std::function be a QTest data column, so each data row can carry the change to make to
// the dialog and QFETCH can read it back.
Q_DECLARE_METATYPE(std::function<void(TFormConfig&)>)

class ConfigDialogTest : public QObject {
    Q_OBJECT

private:
    // One folder for the whole test object, shared by every slot. init removes the settings file
    // in it before each slot, but any other file written there stays.
    QTemporaryDir dir;
    QString Ini() const { return dir.filePath(QStringLiteral("vesk2.ini")); }
    // Each call builds a fresh dialog that loads the file as it stands at that moment. Destroying
    // the returned pointer without OK is how these tests check what leaving the dialog writes.
    std::unique_ptr<TFormConfig> Open() { return std::make_unique<TFormConfig>(nullptr, Ini(), 7, nullptr, nullptr); }

    // Uses click rather than setChecked, so the dialog's click handlers run as they would for a
    // user, and each call flips the box once.
    static void Tick(TFormConfig& f, const char* name) { f.Control<QCheckBox>(name)->click(); }
    // Replaces the whole text through key events: select all, one Backspace, then the new keys. An
    // empty text therefore leaves the edit empty, and the edit's key handling sees every
    // character.
    static void Type(TFormConfig& f, const char* name, const QString& text)
    {
        QLineEdit* edit = f.Control<LabeledEdit>(name)->Edit;
        edit->selectAll();
        QTest::keyClick(edit, Qt::Key_Backspace);
        QTest::keyClicks(edit, text);
    }

private slots:
    // QtTest calls init before each test function, so every slot starts without a settings file
    // unless it writes one itself.
    void init() { QFile::remove(Ini()); }

    void okWithoutChangesNormalisesTheFile()
    {
        // Max=1024 and ColorBack=no colour are expected to vanish from the output: the first is
        // the default, and the second does not parse, so it is shown as the default.
        WriteAll(Ini(), "[Log]\r\nMax=1024\r\nFontColor=clRed\r\nDebug=1\r\n[App]\r\nGlassMode=0\r\nVersion=1.2\r\n"
                        "[List]\r\nCountLeft=3\r\nColorBack=no colour\r\nGlassColorLine=0x00123456\r\n"
                        "[Custom]\r\nx=1\r\n");
        FakeQuestions questions;
        auto f = Open();
        // Loading alone must not ask for a restart.
        QVERIFY(!f->RequireReboot);
        // The unparsable list background is shown as white.
        QCOMPARE(f->Control<ColorBox>("ColorBoxBack")->Selected(), clWhite);
        QVERIFY(f->ButtonOkClick());
        // Defaults removed, what the dialog does not edit kept in place; the
        // footer's default black has a name, so it is always written.
        QCOMPARE(QString::fromUtf8(ReadAll(Ini())),
                 QStringLiteral("[Log]\r\nFontColor=clRed\r\nDebug=1\r\n\r\n[App]\r\nGlassMode=0\r\nVersion=1.2\r\n"
                                "GlassColorFooter=clBlack\r\n\r\n[List]\r\nCountLeft=3\r\nGlassColorLine=0x00123456\r\n\r\n"
                                "[Custom]\r\nx=1\r\n\r\n[User]\r\nCount=0\r\n"));
        // The saved file is left readable and writable by its owner only.
        QCOMPARE(FileMode(Ini()), 0600u);
        // Neither loading nor OK may ask any question for this file.
        QVERIFY(questions.Asked.isEmpty());
    }

    void cancelLeavesTheFileByteForByte()
    {
        // The comment line and the key order must survive a cancel untouched.
        const QByteArray before = "[Log]\r\nMax=1024\r\n;comment\r\n[List]\r\nCountLeft=3\r\n";
        WriteAll(Ini(), before);
        {
            auto f = Open();
            Tick(*f, "CheckBoxToolBar");
            Type(*f, "LabeledEditLogMaxLine", QStringLiteral("5"));
            // exec blocks in its own event loop, so the Cancel click is queued to run inside that
            // loop. With f.get() as the context, the queued call is dropped if the dialog is
            // already gone.
            QTimer::singleShot(0, f.get(), [&f] { f->ButtonCancel->click(); });
            // 2 is the value exec returns after this Cancel click.
            QCOMPARE(f->exec(), 2);
        }
        QCOMPARE(ReadAll(Ini()), before);
        QFile::remove(Ini());
        // A dialog opened on a missing file and destroyed without OK or Cancel must not create the
        // file.
        Open().reset();
        QVERIFY(!QFile::exists(Ini()));
    }

    void eachPageStoresUnderItsKey_data()
    {
        // A change to make, then where it should land. The stored value is read back with "-" as
        // the default, so "-" means no key was written. An empty stored value means the key exists
        // with nothing after it. The restart column is compared with RequireReboot before OK.
        QTest::addColumn<std::function<void(TFormConfig&)>>("change");
        QTest::addColumn<QString>("section");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("stored"); // "-" for no key
        QTest::addColumn<bool>("restart");
        using F = std::function<void(TFormConfig&)>;
        QTest::newRow("temp folder") << F([](TFormConfig& f) { Type(f, "LabeledEditTempDir", "/tmp/v"); })
                                     << "App" << "TempDir" << "/tmp/v" << true;
        // The picker exists only inside this lambda, so it answers this one click, after which the
        // previous picker is restored.
        QTest::newRow("temp folder picked") << F([](TFormConfig& f) {
            FakePicker picker(QStringLiteral("/var/tmp"));
            f.Control<QPushButton>("ButtonTempDirRef")->click();
            QCOMPARE(picker.Asked.Comment, QStringLiteral("テンポラリディレクトリを指定してください。"));
            // The settings file keeps it on one line: a folder whose path
            // breaks the line is refused there.
            QCOMPARE(picker.Asked.Use, FolderUse::OneLineSetting);
        }) << "App" << "TempDir" << "/var/tmp" << true;
        // A cancelled pick writes nothing and asks for no restart.
        QTest::newRow("temp folder picker cancelled") << F([](TFormConfig& f) {
            FakePicker picker{QString()};
            f.Control<QPushButton>("ButtonTempDirRef")->click();
        }) << "App" << "TempDir" << "-" << false;
        // A single click stores 0, so on a file without the key this box starts ticked. The same
        // holds for the glass mode and Gogo rows below.
        QTest::newRow("tool bar") << F([](TFormConfig& f) { Tick(f, "CheckBoxToolBar"); }) << "App" << "ToolBar" << "0"
                                  << false;
        QTest::newRow("glass mode") << F([](TFormConfig& f) { Tick(f, "CheckBoxGlassMode"); }) << "App"
                                    << "GlassMode" << "0" << true;
        QTest::newRow("glass alpha") << F([](TFormConfig& f) {
            f.Control<QSlider>("TrackBarGlassAlphaBlend")->setValue(100);
        }) << "App" << "GlassAlphaBlendVal" << "100" << true;
        QTest::newRow("glass boost colour") << F([](TFormConfig& f) {
            f.Control<ColorBox>("ColorBoxGlassColorLog")->SetSelected(clNavy);
        }) << "App" << "GlassColorLog" << "clNavy" << true;
        // The Set all button copies the header row's value to the other rows; the footer's key is
        // checked as one of those rows.
        QTest::newRow("set all like header") << F([](TFormConfig& f) {
            Tick(f, "CheckBoxGlassBoost"); // the rows are disabled without it
            f.Control<QSlider>("TrackBarGlassAlphaBlendHeader")->setValue(30);
            f.Control<QPushButton>("ButtonGlassAlphaBlendSetAll")->click();
        }) << "App" << "GlassAlphaBlendFooter" << "30" << true;
        QTest::newRow("thread sync") << F([](TFormConfig& f) { Tick(f, "CheckBoxThreadSync"); }) << "Thread"
                                     << "ThreadSync" << "1" << false;
        QTest::newRow("force make dir") << F([](TFormConfig& f) { Tick(f, "CheckBoxForceMakeDir"); })
                                        << "FileOperation" << "ForceMakeDir" << "1" << false;
        QTest::newRow("log lines") << F([](TFormConfig& f) { Type(f, "LabeledEditLogMaxLine", "99"); }) << "Log"
                                   << "Max" << "99" << false;
        // Text that is not a number is not refused here: OK still succeeds (the driver checks it),
        // and no Max key is written.
        QTest::newRow("log lines not a number") << F([](TFormConfig& f) { Type(f, "LabeledEditLogMaxLine", "abc"); })
                                                << "Log" << "Max" << "-" << false;
        QTest::newRow("log colour") << F([](TFormConfig& f) {
            f.Control<ColorBox>("ColorBoxLogBack")->SetSelected(clYellow);
        }) << "Log" << "Color" << "clYellow" << false;
        QTest::newRow("pane count") << F([](TFormConfig& f) { Type(f, "LabeledEditListCountLeft", "7"); }) << "List"
                                    << "CountLeft" << "7" << true;
        // Emptying the count writes no key, yet the edit alone already asks for a restart.
        QTest::newRow("pane count empty") << F([](TFormConfig& f) { Type(f, "LabeledEditListCountRight", ""); })
                                          << "List" << "CountRight" << "-" << true;
        // -1 is stored as typed, not refused.
        QTest::newRow("history -1") << F([](TFormConfig& f) { Type(f, "LabeledEditMaxHistory", "-1"); }) << "List"
                                    << "HistoryMax" << "-1" << false;
        QTest::newRow("icon draft") << F([](TFormConfig& f) { Tick(f, "CheckBoxIconDraft"); }) << "List"
                                    << "IconDraft" << "1" << true;
        // Two clicks bring the box back to its loaded state, so no key is written. RequireReboot
        // stays true because a change sets it and nothing clears it.
        QTest::newRow("icon overlay twice") << F([](TFormConfig& f) {
            Tick(f, "CheckBoxIconOverlay");
            Tick(f, "CheckBoxIconOverlay");
        }) << "List" << "IconOverlay" << "-" << true;
        QTest::newRow("group column") << F([](TFormConfig& f) { Tick(f, "CheckBoxVFGroup"); }) << "List"
                                      << "FieldFGroupName" << "1" << false;
        // Unlike the rows that expect "-", the key is written here with an empty value.
        QTest::newRow("no PE extensions") << F([](TFormConfig& f) { Type(f, "LabeledEditMetaPEFmtExt", ""); })
                                          << "List" << "MetaPEFmtExt" << "" << false;
        // The Default button puts back the default list, which is not written, so the key
        // vanishes.
        QTest::newRow("PE extensions default") << F([](TFormConfig& f) {
            Type(f, "LabeledEditMetaPEFmtExt", ".x");
            f.Control<QPushButton>("ButtonMetaPEFmtExtDefault")->click();
        }) << "List" << "MetaPEFmtExt" << "-" << false;
        QTest::newRow("remote back") << F([](TFormConfig& f) {
            // A colour without a name is stored as eight hex digits after 0x.
            f.Control<ColorBox>("ColorBoxRemoteBack")->SetSelected(0x00010203);
        }) << "List" << "ColorRemoteBack" << "0x00010203" << false;
        QTest::newRow("glass selected font") << F([](TFormConfig& f) {
            f.Control<ColorBox>("ColorBoxGlassSelectedFont")->SetSelected(clBtnFace);
        }) << "List" << "GlassColorSelectedFont" << "clBtnFace" << false;
        QTest::newRow("editor") << F([](TFormConfig& f) { Type(f, "LabeledEditEditor", "/usr/bin/gedit"); })
                                << "Editor" << "Path" << "/usr/bin/gedit" << false;
        QTest::newRow("editor picked") << F([](TFormConfig& f) {
            // FakeSaveQuestions answers the editor's file dialog with SaveAs for as long as it
            // lives, like FakePicker does for folders.
            FakeSaveQuestions picker;
            picker.SaveAs = QStringLiteral("/usr/bin/vi");
            f.Control<QPushButton>("ButtonEditorRef")->click();
        }) << "Editor" << "Path" << "/usr/bin/vi" << false;
        QTest::newRow("viewer param") << F([](TFormConfig& f) { Type(f, "LabeledEditFileViewerParam", "$(CUR_FNAME)"); })
                                      << "FileViewer" << "Param" << "$(CUR_FNAME)" << false;
        QTest::newRow("association") << F([](TFormConfig& f) { Type(f, "LabeledEditExtRunExt", ".sh"); }) << "ExtRun"
                                     << "Ext" << ".sh" << false;
        QTest::newRow("resize method while GDI+ off") << F([](TFormConfig& f) {
            // The combo is disabled while the option it depends on is off, yet a value set on it
            // is still stored.
            QVERIFY(!f.Control<QComboBox>("ComboBoxGraphicViewerGdiPlusIPMode")->isEnabled());
            f.Control<QComboBox>("ComboBoxGraphicViewerGdiPlusIPMode")->setCurrentIndex(3);
        }) << "GraphicViewer" << "GdiPlusIPMode" << "3" << false;
        QTest::newRow("slide show") << F([](TFormConfig& f) {
            f.Control<RadioGroup>("RadioGroupGraphicViewerSlideShowType")->Button(2)->click();
        }) << "GraphicViewer" << "SlideShowType" << "2" << false;
        QTest::newRow("picture background") << F([](TFormConfig& f) {
            f.Control<ColorBox>("ColorBoxGraphicViewerBack")->SetSelected(clGray);
        }) << "GraphicViewer" << "ColorBack" << "clGray" << false;
        QTest::newRow("unticked archiver") << F([](TFormConfig& f) {
            // Row 0 is 7-ZIP32.DLL. The list written back is every other DLL in the order shown,
            // so on a file without Priority every row starts ticked.
            f.Control<QListWidget>("CheckListBoxArchiverPriority")->item(0)->setCheckState(Qt::Unchecked);
        }) << "Archiver" << "Priority"
           << "UNZIP32.DLL,ZIP32J.DLL,TAR32.DLL,UNGCA32.DLL,CAB32.DLL,UNARJ32J.DLL,UNRAR32.DLL,UNLHA32.DLL,YZ1.DLL" << false;
        QTest::newRow("archiver moved up") << F([](TFormConfig& f) {
            f.Control<QListWidget>("CheckListBoxArchiverPriority")->setCurrentRow(1);
            // Row 1 moves to the top; the second call finds it already first and changes nothing.
            f.UpDownArchiverPriorityClick(true);
            f.UpDownArchiverPriorityClick(true); // already first: nothing
        }) << "Archiver" << "Priority"
           << "UNZIP32.DLL,7-ZIP32.DLL,ZIP32J.DLL,TAR32.DLL,UNGCA32.DLL,CAB32.DLL,UNARJ32J.DLL,UNRAR32.DLL,UNLHA32.DLL,YZ1.DLL"
           << false;
        QTest::newRow("archiver option") << F([](TFormConfig& f) {
            // The option boxes write into a section named after the selected DLL, here row 3.
            f.Control<QListWidget>("CheckListBoxArchiverPriority")->setCurrentRow(3); // TAR32.DLL
            Tick(f, "CheckBoxArchiverTypeAnsi");
        }) << "TAR32.DLL" << "TypeAnsi" << "1" << false;
        QTest::newRow("gogo") << F([](TFormConfig& f) { Tick(f, "CheckBoxGogoEnabled"); }) << "Gogo" << "Enabled" << "0"
                              << false;
        QTest::newRow("gogo folder macro chosen") << F([](TFormConfig& f) {
            // Choosing a macro stores the macro's text itself, while the label beside it shows a
            // path with the macro already replaced.
            QComboBox* combo = Frame(f, "FrameSelectDirMacroGogo")->ComboBoxDir;
            combo->setCurrentIndex(combo->findText(QStringLiteral("$(TEMP)")));
            QVERIFY(!Frame(f, "FrameSelectDirMacroGogo")->LabelDir->text().contains(u"$("));
        }) << "Gogo" << "Path" << "$(TEMP)" << false;
        QTest::newRow("plug-in folder while Susie's is used") << F([](TFormConfig& f) {
            // The folder combo is disabled while Susie's folder is in use, but SetDir still sets
            // the folder that is stored.
            QVERIFY(!Frame(f, "FrameSelectDirMacroSPI")->ComboBoxDir->isEnabledTo(&f));
            Frame(f, "FrameSelectDirMacroSPI")->SetDir(QStringLiteral("$(VESK)/spi"));
        }) << "GraphicViewer" << "SPIPath" << "$(VESK)/spi" << false;
        QTest::newRow("plug-in folder picked") << F([](TFormConfig& f) {
            // Ticking Susie's box enables the folder frame's browse button.
            Tick(f, "CheckBoxSPIPathSusie");
            QVERIFY(Frame(f, "FrameSelectDirMacroSPI")->ButtonRef->isEnabledTo(&f));
            FakePicker picker(QStringLiteral("/opt/spi"));
            Frame(f, "FrameSelectDirMacroSPI")->ButtonRef->click();
            QCOMPARE(picker.Asked.Use, FolderUse::OneLineSetting);
        }) << "GraphicViewer" << "SPIPath" << "/opt/spi" << false;
        QTest::newRow("archiver folder") << F([](TFormConfig& f) {
            f.Control<QListWidget>("CheckListBoxArchiverPriority")->setCurrentRow(3); // TAR32.DLL
            // Keys typed into the combo are added after what it already holds, which is $(VESK)
            // for a DLL without its own folder; hence $(VESK)/arc.
            QTest::keyClicks(Frame(f, "FrameSelectDirMacroArchiver")->ComboBoxDir, QStringLiteral("/arc"));
        }) << "TAR32.DLL" << "Path" << "$(VESK)/arc" << false;
        QTest::newRow("all archivers' folder") << F([](TFormConfig& f) {
            // An empty all-DLLs folder is copied too: the shown DLL's frame is cleared, and
            // YZ1.DLL, last in the list, gets an empty Path.
            Frame(f, "FrameSelectDirMacroAllArchiver")->SetDir(QString());
            f.Control<QPushButton>("ButtonArchiveAllSet")->click();
            QCOMPARE(Frame(f, "FrameSelectDirMacroArchiver")->GetDir(), QString());
        }) << "YZ1.DLL" << "Path" << "" << false;
        QTest::newRow("list font picked") << F([](TFormConfig& f) {
            // Relies on Questions() returning the PickerQuestions that eachPageStoresUnderItsKey
            // creates before it runs the change.
            auto* questions = static_cast<PickerQuestions*>(&Questions());
            questions->Font = {QStringLiteral("DejaVu Sans"), 14};
            f.Control<QPushButton>("ButtonSizeNameFont")->click();
            // The picker is first offered the list font the dialog loaded for a file without one.
            QCOMPARE(questions->FontOffered.Name, QStringLiteral("ＭＳ Ｐゴシック"));
            QCOMPARE(questions->FontOffered.Size, 11);
        }) << "List" << "FontName" << "DejaVu Sans" << false;
        QTest::newRow("log font picker cancelled") << F([](TFormConfig& f) {
            // The PickerQuestions has no font name set here, so the picker cancels and no key is
            // written.
            f.Control<QPushButton>("ButtonLogSizeNameFont")->click();
        }) << "Log" << "FontName" << "-" << false;
        QTest::newRow("custom colour picked") << F([](TFormConfig& f) {
            auto* questions = static_cast<PickerQuestions*>(&Questions());
            questions->Color = 0x00123456;
            auto* box = f.Control<ColorBox>("ColorBoxLogFont");
            box->setFocus();
            // Home selects the custom entry at the top, which asks for a colour and offers the
            // box's current one.
            QTest::keyClick(box, Qt::Key_Home); // the custom entry heads the list
            QCOMPARE(questions->ColorOffered, clWindowText);
        }) << "Log" << "FontColor" << "0x00123456" << false;
        QTest::newRow("custom colour cancelled") << F([](TFormConfig& f) {
            auto* box = f.Control<ColorBox>("ColorBoxGlassColor");
            box->SetSelected(clNavy);
            // Cleared after SetSelected, so only the cancelled pick is measured: it must keep
            // clNavy and set no flag, and clNavy itself is what gets stored.
            f.RequireReboot = false;
            box->setFocus();
            QTest::keyClick(box, Qt::Key_Home);
            QCOMPARE(box->Selected(), clNavy);
        }) << "App" << "GlassColor" << "clNavy" << false; // nothing changed, no restart
        QTest::newRow("proxy custom") << F([](TFormConfig& f) {
            // Button 2 of the proxy group is the one that enables the server edit.
            f.Control<RadioGroup>("RadioGroupSoftHttpProxy")->Button(2)->click();
            Type(f, "LabeledEditSoftHttpProxyServer", "proxy.local");
        }) << "SoftUpdate" << "HttpProxyServer" << "proxy.local" << false;
        QTest::newRow("beta address") << F([](TFormConfig& f) {
            f.Control<QPushButton>("ButtonVesk2UpdateUrlBeta")->click();
        }) << "SoftUpdate" << "VeskUrl" << "https://vesk2.example.org/vesk2/beta/index.html" << false;
    }
    // Shows the dialog so enabled-state checks apply, runs the row's change, and compares the
    // restart flag before OK. A fresh TConfig1 then reads the file back, and "-" marks a missing
    // key.
    void eachPageStoresUnderItsKey()
    {
        QFETCH(std::function<void(TFormConfig&)>, change);
        QFETCH(QString, section);
        QFETCH(QString, key);
        QFETCH(QString, stored);
        QFETCH(bool, restart);
        PickerQuestions questions;
        auto f = Open();
        f->show();
        change(*f);
        QCOMPARE(f->RequireReboot, restart);
        QVERIFY(f->ButtonOkClick());
        const TConfig1 back(Ini());
        QCOMPARE(back.ReadString(section, key, QStringLiteral("-")), stored);
    }

    void loadingClampsAndEnables()
    {
        // GlassAlphaBlendVal=300 lies above the slider's range. HttpProxy=1 is a proxy choice that
        // keeps the proxy group disabled.
        WriteAll(Ini(), "[App]\r\nGlassAlphaBlendVal=300\r\nGlassBoost=1\r\n[SoftUpdate]\r\nHttpProxy=1\r\n");
        auto f = Open();
        // 300 is clamped to 255 when loaded, and OK writes 255 back, as the end of this test
        // checks.
        QCOMPARE(f->Control<QSlider>("TrackBarGlassAlphaBlend")->value(), 255);
        QVERIFY(f->Control<QWidget>("GroupBoxGlassBoost")->isEnabledTo(f.get()));
        QVERIFY(!f->Control<QWidget>("GroupBoxSoftHttpProxy")->isEnabledTo(f.get()));
        f->Control<RadioGroup>("RadioGroupSoftHttpProxy")->Button(2)->click();
        QVERIFY(f->Control<QWidget>("LabeledEditSoftHttpProxyPort")->isEnabledTo(f.get()));
        // Glass mode starts on, so this click turns it off and disables its group and the rows
        // below it.
        Tick(*f, "CheckBoxGlassMode");
        QVERIFY(!f->Control<QWidget>("GroupBoxGlassMode")->isEnabledTo(f.get()));
        QVERIFY(!f->Control<QWidget>("TrackBarGlassAlphaBlendLog")->isEnabledTo(f.get()));
        // Plug-ins on with Susie's folder: only the folder frame is off; plug-ins
        // off: the Susie box too.
        auto* spiFolder = Frame(*f, "FrameSelectDirMacroSPI");
        QVERIFY(f->Control<QCheckBox>("CheckBoxSPIPathSusie")->isEnabledTo(f.get()));
        // With plug-ins on and Susie's folder chosen, the own folder frame and its button are both
        // off.
        QVERIFY(!spiFolder->isEnabledTo(f.get()) && !spiFolder->ButtonRef->isEnabledTo(f.get()));
        // Unticking plug-ins disables Susie's box too; the second Tick turns plug-ins back on
        // before Susie's box is unticked.
        Tick(*f, "CheckBoxSPI");
        QVERIFY(!f->Control<QCheckBox>("CheckBoxSPIPathSusie")->isEnabledTo(f.get()));
        Tick(*f, "CheckBoxSPI");
        Tick(*f, "CheckBoxSPIPathSusie");
        QVERIFY(spiFolder->ComboBoxDir->isEnabledTo(f.get()));
        QCOMPARE(f->Control<QCheckBox>("CheckBoxVMetaMachine")->text(), QStringLiteral("M(Machine)*"));
        QCOMPARE(f->Control<QCheckBox>("CheckBoxVFOwner")->text(), QStringLiteral("ｵｰﾅｰ**"));
        QVERIFY(f->ButtonOkClick());
        QCOMPARE(TConfig1(Ini()).ReadString(QStringLiteral("App"), QStringLiteral("GlassAlphaBlendVal"), QString()),
                 QStringLiteral("255"));
    }

    void okThatCannotStoreStaysOpenAndWritesNothing()
    {
        // HttpProxy=2 is the custom proxy choice, under which the port edit is read.
        WriteAll(Ini(), "[SoftUpdate]\r\nHttpProxy=2\r\n");
        const QByteArray before = ReadAll(Ini());
        FakeQuestions questions;
        auto f = Open();
        f->show();
        Type(*f, "LabeledEditSoftHttpProxyPort", QStringLiteral("80a"));
        // Clicks the real OK button rather than calling ButtonOkClick, so the check on visibility
        // below shows the dialog refused to close.
        f->ButtonOk->click();
        QVERIFY(f->isVisible());
        // Exactly one question is asked, and it quotes the rejected text.
        QCOMPARE(questions.Asked.size(), 1);
        QVERIFY(questions.Asked.first().Text.contains(QStringLiteral("80a")));
        QCOMPARE(ReadAll(Ini()), before);
    }

    // A folder typed or pasted with a line break would come back from the
    // settings file as another path (the break a blank): the OK refuses it,
    // saying why, and writes nothing.
    void okRefusesAFolderThatBreaksTheLine_data()
    {
        // Each row sets the broken folder with setText or SetDir, because typed keys would not put
        // a line break into the field.
        QTest::addColumn<std::function<void(TFormConfig&)>>("change");
        using F = std::function<void(TFormConfig&)>;
        const QString broken = QStringLiteral("/tmp/line\nbreak");
        QTest::newRow("temporary folder") << F([broken](TFormConfig& f) {
            f.Control<LabeledEdit>("LabeledEditTempDir")->Edit->setText(broken);
        });
        QTest::newRow("encoder folder") << F([broken](TFormConfig& f) {
            Frame(f, "FrameSelectDirMacroGogo")->SetDir(broken);
        });
        QTest::newRow("an archiver's folder") << F([broken](TFormConfig& f) {
            f.Control<QListWidget>("CheckListBoxArchiverPriority")->setCurrentRow(3);
            Frame(f, "FrameSelectDirMacroArchiver")->SetDir(broken);
        });
    }
    void okRefusesAFolderThatBreaksTheLine()
    {
        QFETCH(std::function<void(TFormConfig&)>, change);
        // The file is whatever init left, normally absent; it must stay exactly that way.
        const QByteArray before = ReadAll(Ini());
        FakeQuestions questions;
        auto f = Open();
        f->show();
        change(*f);
        f->ButtonOk->click();
        QVERIFY(f->isVisible());
        QCOMPARE(questions.Asked.size(), 1);
        // The message shows the line break escaped as a backslash and n. QVERIFY2 prints the real
        // text if it differs.
        QVERIFY2(questions.Asked.first().Text.contains(QStringLiteral("改行を含むフォルダは設定に保存できません: /tmp/line\\nbreak")),
                 qPrintable(questions.Asked.first().Text));
        QCOMPARE(ReadAll(Ini()), before);
    }

    void ftpSitesAddEditDeleteMove()
    {
        // Site 0 has UseMLST=1, which the edit step below relies on to find the LIST options
        // disabled.
        WriteAll(Ini(), "[FTP]\r\nCount=2\r\n0Name=one\r\n0Server=a.example\r\n0User=u\r\n0UseMLST=1\r\n"
                        "1Name=two\r\n1Server=b.example\r\n1User=v\r\n");
        FakeQuestions questions;
        auto f = Open();
        auto* list = f->Control<QListWidget>("ListBoxFtp");
        QCOMPARE(list->count(), 2);

        // Incomplete, then a duplicate of "one", then a new pair: added last.
        int shown = 0;
        // Runs for each site dialog shown. The first run walks through every refusal, then re-arms
        // itself with OnNextModal before the click that hits the duplicate, so the site dialog
        // shown again after that question is handled by the second branch.
        std::function<void(QDialog*)> fill = [&](QDialog* d) {
            auto* site = qobject_cast<TFormFtpConfig*>(d);
            ++shown;
            if (shown == 1) {
                // With no name and no server, OK asks a question and keeps the dialog open.
                site->ButtonOk->click(); // no name, no server
                QVERIFY(site->isVisible());
                site->LabeledEditName->setText(QStringLiteral("three"));
                site->LabeledEditServer->setText(QStringLiteral("a.example"));
                site->LabeledEditUser->setText(QStringLiteral("u"));
                site->LabeledEditPort->setText(QStringLiteral("21x"));
                site->ButtonOk->click(); // port no number
                QVERIFY(site->isVisible());
                // 65557 is a number but lies above the highest port, 65535, so it is refused with
                // the port message.
                site->LabeledEditPort->setText(QStringLiteral("65557"));
                site->ButtonOk->click(); // no port
                QVERIFY(site->isVisible());
                site->LabeledEditPort->setText(QStringLiteral("2121"));
                site->LabeledEditReadTimeOut->setText(QStringLiteral("30s"));
                site->ButtonOk->click(); // time-out no number
                QVERIFY(site->isVisible());
                // A time-out of 0 would end every wait at once; one past
                // 2147483 s does not fit in milliseconds.
                for (const char* timeOut : {"0", "-1", "2147484"}) {
                    // 2147484 seconds is 2147484000 milliseconds, above the 2147483647 an int
                    // holds; 2147483 seconds, 2147483000 ms, would still fit. Each value is
                    // refused with one question.
                    site->LabeledEditReadTimeOut->setText(QString::fromLatin1(timeOut));
                    site->ButtonOk->click();
                    QVERIFY(site->isVisible());
                }
                site->LabeledEditReadTimeOut->setText(QStringLiteral("45"));
                site->LabeledEditPass->setText(QStringLiteral("ひみつ"));
                OnNextModal(fill, f.get());
                // Server a.example with user u matches site "one", so this OK asks the duplicate
                // question and shows the site dialog again.
                site->ButtonOk->click(); // duplicate: asked again
            } else {
                QCOMPARE(site->LabeledEditName->text(), QStringLiteral("three"));
                // Server and user are compared with letter case, so "U" no longer matches "u".
                site->LabeledEditUser->setText(QStringLiteral("U")); // case differs: accepted
                site->ButtonOk->click();
            }
        };
        OnNextModal(fill, f.get());
        f->ButtonFtpAddClick();
        QCOMPARE(shown, 2);
        QCOMPARE(list->count(), 3);
        QCOMPARE(list->item(2)->text(), QStringLiteral("three"));
        // One question per refused OK: the empty fields, 21x, 65557, 30s, 0, -1 and 2147484 make
        // seven, and the duplicate makes eight, so index 2 is the port and index 4 is the zero
        // time-out.
        QCOMPARE(questions.Asked.size(), 8);
        QCOMPARE(questions.Asked.at(2).Text, FtpPortRefusal(QStringLiteral("65557")));
        QCOMPARE(questions.Asked.at(4).Text, FtpReadTimeOutRefusal(QStringLiteral("0")));
        QCOMPARE(questions.Asked.last().Text, QStringLiteral("同じ設定(サーバ名とユーザ名が同じ)が存在します"));

        // Editing keeps its own server and user; MLST disables LIST options.
        list->setCurrentRow(0);
        // Editing site 0 may keep its own server and user without being called a duplicate of
        // itself.
        OnNextModal([](QDialog* d) {
            auto* site = qobject_cast<TFormFtpConfig*>(d);
            QVERIFY(!site->LabeledEditListOpt->isEnabled());
            site->LabeledEditName->setText(QStringLiteral("first"));
            site->ButtonOk->click();
        }, f.get());
        f->ListBoxFtpDblClick();
        QCOMPARE(list->item(0)->text(), QStringLiteral("first"));

        // Moves at the ends change nothing.
        f->UpDownFtpClick(true);
        QCOMPARE(list->item(0)->text(), QStringLiteral("first"));
        list->setCurrentRow(2);
        // Row 2 moves to row 1, and the selection follows it.
        f->UpDownFtpClick(true);
        QCOMPARE(list->item(1)->text(), QStringLiteral("three"));
        QCOMPARE(list->currentRow(), 1);

        // Delete "two" after the question.
        list->setCurrentRow(2);
        // The deletion asks first: No keeps the site, Yes removes it.
        questions.Answer = mr::No;
        f->ButtonFtpDeleteClick();
        QCOMPARE(list->count(), 3);
        questions.Answer = mr::Yes;
        f->ButtonFtpDeleteClick();
        QCOMPARE(list->count(), 2);

        QVERIFY(f->ButtonOkClick());
        // FTP changes never ask for a restart.
        QVERIFY(!f->RequireReboot);
        const TConfig1 back(Ini());
        QCOMPARE(back.GetFtpCount(), 2);
        QCOMPARE(back.GetFtpSite(0).Name, QStringLiteral("first"));
        QVERIFY(back.GetFtpSite(0).UseMLST);
        QCOMPARE(back.GetFtpSite(1).Pass, QStringLiteral("ひみつ"));
        QCOMPARE(back.GetFtpSite(1).Port, 2121);
        QCOMPARE(back.GetFtpSite(1).ReadTimeOut, 45);
        // Only two sites are written, and no key is left from the third that the file briefly
        // held.
        QVERIFY(!back.ValueExists(QStringLiteral("FTP"), QStringLiteral("2Name")));
        // The password must not appear in the file as plain text.
        QVERIFY(!QString::fromUtf8(ReadAll(Ini())).contains(QStringLiteral("ひみつ")));
    }

    void userCommandsKeepTheirShortcutsWhenRenumbered()
    {
        // Entry 1 has an empty ActionName, so it is skipped when the list is loaded, leaving three
        // rows.
        WriteAll(Ini(), "[User]\r\nCount=4\r\n0ActionName=ActionUser7\r\n0Name=seven\r\n0About=a7\r\n"
                        "1ActionName=\r\n1Name=skipped\r\n2ActionName=ActionUser9\r\n2Name=nine\r\n2About=a9\r\n"
                        "3ActionName=ActionUser3\r\n3Name=three\r\n3About=a3\r\n");
        const QString keyFile = dir.filePath(QStringLiteral("vesk2.key"));
        // Bindings keyed by the users' action names, plus one unrelated binding that must be left
        // as it is.
        WriteAll(keyFile, "[KeyBind]\r\nActionUser7=0x0077\r\nActionUser9=0x0079\r\nActionUser3=0x0033\r\n"
                          "ActionCopy=0x0043\r\n");
        FakeQuestions questions;
        auto f = Open();
        auto* list = f->Control<QTreeWidget>("ListViewUser");
        QCOMPARE(RowTexts(list), QStringList({"seven|a7", "nine|a9", "three|a3"}));

        // Delete "nine", edit "three", add one at the end.
        list->setCurrentItem(list->topLevelItem(1));
        // Deleting a command asks for a restart.
        f->ButtonUserDelClick();
        QVERIFY(f->RequireReboot);
        list->setCurrentItem(list->topLevelItem(1));
        OnNextModal([](QDialog* d) {
            auto* u = qobject_cast<TFormUserConfig*>(d);
            u->LabeledEditTitle->setText(QStringLiteral("drei"));
            u->ButtonOk->click();
        }, f.get());
        f->ListViewUserDblClick();
        QString preset;
        // A new command starts with the title and parameter the dialog fills in, which this
        // captures before OK.
        OnNextModal([&preset](QDialog* d) {
            auto* u = qobject_cast<TFormUserConfig*>(d);
            preset = u->LabeledEditTitle->text() + u8"|" + u->LabeledEditParam->text();
            u->ButtonOk->click();
        }, f.get());
        f->ButtonUserAddClick();
        QCOMPARE(preset, QStringLiteral("新しい定義|MsgBox \"メッセージ\""));
        QCOMPARE(RowTexts(list), QStringList({"seven|a7", "drei|a3", "新しい定義|MsgBox \"メッセージ\""}));

        QVERIFY(f->ButtonOkClick());
        const TConfig1 back(Ini());
        QCOMPARE(back.GetUserCount(), 3);
        // Commands are renumbered by position on OK: "drei", once ActionUser3, is now ActionUser1.
        QCOMPARE(back.GetUserCommand(1).ActionName, QStringLiteral("ActionUser1"));
        QCOMPARE(back.GetUserCommand(1).Name, QStringLiteral("drei"));
        QStringList lines;
        TConfigKey(keyFile).ReadSectionValues(QStringLiteral("KeyBind"), lines);
        lines.sort();
        // Each binding follows its command to the new name: 7 to 0 and 3 to 1. The deleted
        // command's binding is gone, the new command has none, and ActionCopy is untouched.
        QCOMPARE(lines, QStringList({"ActionCopy=0x0043", "ActionUser0=0x0077", "ActionUser1=0x0033"}));
        // A second OK in the same dialog moves nothing again.
        QVERIFY(f->ButtonOkClick());
        // Had the second OK renumbered again, the bindings now under ActionUser0 and ActionUser1
        // would have moved a second time.
        TConfigKey(keyFile).ReadSectionValues(QStringLiteral("KeyBind"), lines);
        lines.sort();
        QCOMPARE(lines, QStringList({"ActionCopy=0x0043", "ActionUser0=0x0077", "ActionUser1=0x0033"}));
    }
    void archiverListOffersEveryDllAndWritesOptionsAtOnce_data()
    {
        // Each row's text ends in "+" when ticked and "-" when not.
        QTest::addColumn<QByteArray>("priority");
        QTest::addColumn<QStringList>("rows");
        // The stored ones ticked in their order, then the missing ones in the
        // default trial order; a stored name in other letter case is not added again.
        QTest::newRow("stored, other case") << QByteArray("unlha32.dll,7-ZIP32.DLL")
                                            << QStringList({"unlha32.dll+", "7-ZIP32.DLL+", "UNZIP32.DLL-",
                                                            "ZIP32J.DLL-", "TAR32.DLL-", "UNGCA32.DLL-", "CAB32.DLL-",
                                                            "UNARJ32J.DLL-", "UNRAR32.DLL-", "YZ1.DLL-"});
        QTest::newRow("empty") << QByteArray("")
                               << QStringList({"7-ZIP32.DLL-", "UNZIP32.DLL-", "ZIP32J.DLL-", "TAR32.DLL-",
                                               "UNGCA32.DLL-", "CAB32.DLL-", "UNARJ32J.DLL-", "UNRAR32.DLL-",
                                               "UNLHA32.DLL-", "YZ1.DLL-"});
        QTest::newRow("partial") << QByteArray("TAR32.DLL,CAB32.DLL")
                                 << QStringList({"TAR32.DLL+", "CAB32.DLL+", "7-ZIP32.DLL-", "UNZIP32.DLL-",
                                                 "ZIP32J.DLL-", "UNGCA32.DLL-", "UNARJ32J.DLL-", "UNRAR32.DLL-",
                                                 "UNLHA32.DLL-", "YZ1.DLL-"});
    }
    void archiverListOffersEveryDllAndWritesOptionsAtOnce()
    {
        QFETCH(QByteArray, priority);
        QFETCH(QStringList, rows);
        // Every data row also stores TypeAnsi=1 for 7-ZIP32.DLL, which the first row's checks read
        // back.
        WriteAll(Ini(), "[Archiver]\r\nPriority=" + priority + "\r\n[7-ZIP32.DLL]\r\nTypeAnsi=1\r\n");
        const QByteArray before = ReadAll(Ini());
        auto f = Open();
        auto* list = f->Control<QListWidget>("CheckListBoxArchiverPriority");
        QStringList shown;
        for (int i = 0; i < list->count(); ++i)
            shown << list->item(i)->text() + (list->item(i)->checkState() == Qt::Checked ? "+" : "-");
        QCOMPARE(shown, rows);
        // Only the first row goes on to check how the options are written.
        if (!priority.startsWith("unlha32.dll,7-ZIP32.DLL"))
            return;
        // Showing another DLL writes nothing; a click writes that DLL's options.
        list->setCurrentRow(1);
        QCOMPARE(f->Control<QGroupBox>("GroupBoxArchiverOption")->title(), QStringLiteral("7-ZIP32.DLL"));
        QVERIFY(f->Control<QCheckBox>("CheckBoxArchiverTypeAnsi")->isChecked());
        // Showing a DLL's options must not write a TypeAnsi key for the DLL shown before it.
        QVERIFY(!f->DlgConfig1->ValueExists(QStringLiteral("unlha32.dll"), QStringLiteral("TypeAnsi")));
        Tick(*f, "CheckBoxArchiverFindFirstType2");
        // A click writes the option into the dialog's settings at once, yet the file stays as it
        // was, because destroying the dialog without OK saves nothing.
        QCOMPARE(f->DlgConfig1->ReadString(QStringLiteral("7-ZIP32.DLL"), QStringLiteral("FindFirstType2"), QString()),
                 QStringLiteral("1"));
        // Cancel: the file is as it was.
        f.reset();
        QCOMPARE(ReadAll(Ini()), before);
    }

    void okThatCannotWriteTheFileStaysOpen()
    {
        // The folder in this path does not exist, so the file cannot be written.
        const QString unwritable = dir.filePath(QStringLiteral("missing/vesk2.ini"));
        FakeQuestions questions;
        TFormConfig f(nullptr, unwritable, 7, nullptr, nullptr);
        f.show();
        Tick(f, "CheckBoxToolBar");
        f.ButtonOk->click();
        QVERIFY(f.isVisible());
        // Nothing closed the dialog, so result() stays 0 after the failed save.
        QCOMPARE(f.result(), 0);
        QCOMPARE(questions.Asked.size(), 1);
        // The failure is reported as one question with the error icon.
        QCOMPARE(questions.Asked.first().Icon, MsgIcon::Error);
        QVERIFY(!QFile::exists(unwritable));
    }

    void colourTextThatDoesNotParseShowsTheDefault()
    {
        WriteAll(Ini(), "[App]\r\nGlassColorHeader=reddish\r\n[Log]\r\nColor=0xZZ\r\n");
        FakeQuestions questions;
        auto f = Open();
        // An unparsable colour shows the default: 0x00000040 for the glass header and clWindow for
        // the log background, with no question asked.
        QCOMPARE(f->Control<ColorBox>("ColorBoxGlassColorHeader")->Selected(), TColor(0x00000040));
        QCOMPARE(f->Control<ColorBox>("ColorBoxLogBack")->Selected(), clWindow);
        QVERIFY(questions.Asked.isEmpty());
        // OK stores the defaults, which removes the damaged keys.
        QVERIFY(f->ButtonOkClick());
        const TConfig1 back(Ini());
        // The defaults are not written, so OK removes both damaged keys.
        QVERIFY(!back.ValueExists(QStringLiteral("App"), QStringLiteral("GlassColorHeader")));
        QVERIFY(!back.ValueExists(QStringLiteral("Log"), QStringLiteral("Color")));
    }

    void glassPreviewFollowsThePage()
    {
        PickerQuestions questions;
        auto f = Open();
        f->show();
        auto* preview = f->Control<QPushButton>("ButtonPreview");

        // One overlay over the whole preview in the page's colour.
        preview->click();
        // A QPointer becomes null once the preview is deleted, which is how the check after the
        // boost click below sees it was freed.
        QPointer<TFormGlassPreview> one = f->FormGlassPreview;
        QVERIFY(one && one->isVisible());
        // Without boost there is one overlay, in slot 0, and slot 1 is empty.
        QVERIFY(one->GlassForms[0] && !one->GlassForms[1]);
        QCOMPARE(one->GlassForms[0]->Color(), QColor(Qt::black));
        QCOMPARE(one->GlassForms[0]->AlphaBlendValue(), 150);
        QCOMPARE(one->GlassForms[0]->geometry(), one->rect());
        QVERIFY(!f->RequireReboot);
        f->Control<QSlider>("TrackBarGlassAlphaBlend")->setValue(60);
        f->Control<ColorBox>("ColorBoxGlassColor")->SetSelected(clRed);
        QCOMPARE(one->GlassForms[0]->AlphaBlendValue(), 60);
        QCOMPARE(one->GlassForms[0]->Color(), QColor(Qt::red));
        // A colour change asks for a restart.
        QVERIFY(f->RequireReboot);

        // A picked colour reaches it too, also a second one while the custom
        // entry is already shown (the index stays).
        auto* box = f->Control<ColorBox>("ColorBoxGlassColor");
        f->RequireReboot = false;
        questions.Color = 0x00123456;
        box->setFocus();
        QTest::keyClick(box, Qt::Key_Home); // the custom entry heads the list
        // The box reports the custom entry's index after the pick.
        QCOMPARE(box->currentIndex(), ColorBox::kCustomIndex);
        // A TColor holds red in its lowest byte: 0x00123456 gives red 0x56, green 0x34 and blue
        // 0x12.
        QCOMPARE(one->GlassForms[0]->Color(), QColor(0x56, 0x34, 0x12));
        QVERIFY(f->RequireReboot);
        f->RequireReboot = false;
        questions.Color = 0x00654321;
        box->showPopup();
        // Choosing the custom entry again while it is current must still ask, offering the colour
        // picked before.
        QTest::keyClick(box->view(), Qt::Key_Return); // the custom entry again
        QCOMPARE(questions.ColorOffered, TColor(0x00123456));
        // 0x00654321 gives red 0x21, green 0x43 and blue 0x65.
        QCOMPARE(one->GlassForms[0]->Color(), QColor(0x21, 0x43, 0x65));
        QVERIFY(f->RequireReboot);

        // Boost closes it; the next one has six overlays over the panels.
        Tick(*f, "CheckBoxGlassBoost");
        // Toggling boost deleted the open preview, so the QPointer is null.
        QVERIFY(!one);
        preview->click();
        TFormGlassPreview* six = f->FormGlassPreview;
        QVERIFY(six);
        // The new preview may become visible only through the event loop, so QTRY waits for it.
        QTRY_VERIFY(six->isVisible());
        QCOMPARE(six->GlassForms[2]->Color(), QColor(Qt::black)); // the "List" row serves both lists
        // 0x00000040 gives red 0x40 and nothing else.
        QCOMPARE(six->GlassForms[0]->Color(), QColor(0x40, 0, 0)); // 0x00000040: dark red
        for (int i = 0; i < 6; ++i) {
            QCOMPARE(six->GlassForms[i]->objectName(), QStringLiteral("Glass%1").arg(i));
            QCOMPARE(six->GlassForms[i]->geometry(), six->Panel[i]->geometry());
        }
        f->Control<QSlider>("TrackBarGlassAlphaBlendHeader")->setValue(20);
        f->Control<QPushButton>("ButtonGlassAlphaBlendSetAll")->click();
        for (int i = 0; i < 6; ++i)
            QCOMPARE(six->GlassForms[i]->AlphaBlendValue(), 20);

        // The close box frees it; Preview opens a new one.
        QPointer<TFormGlassPreview> closed = six;
        six->close();
        // Closing deletes the preview through the event loop, so QTRY waits for the pointer to
        // clear.
        QTRY_VERIFY(!closed);
        QVERIFY(!f->FormGlassPreview);
        preview->click();
        QVERIFY(f->FormGlassPreview);

        // Glass mode off: closed, and Preview opens none.
        Tick(*f, "CheckBoxGlassMode");
        // Turning glass mode off closes any open preview.
        QVERIFY(!f->FormGlassPreview);
        preview->click();
        QVERIFY(!f->FormGlassPreview);
        // Not even a hidden preview child may be left behind.
        QVERIFY(f->findChildren<TFormGlassPreview*>().isEmpty());
    }

    void everyMnemonicLabelHasAControl()
    {
        auto f = Open();
        // In a label, && is a literal ampersand. A label with one & must therefore have a buddy
        // for the mnemonic to reach, while labels containing && are skipped altogether.
        for (const QLabel* label : f->findChildren<QLabel*>())
            if (label->text().contains(u'&') && !label->text().contains(QStringLiteral("&&")))
                QVERIFY2(label->buddy(), qPrintable(label->objectName() + u' ' + label->text()));
    }

    void settingAllTranslucencyToEqualValuesSetsNoFlag()
    {
        auto f = Open();
        // Boost enables the rows; the flag is cleared afterwards, so only the Set all click is
        // measured.
        Tick(*f, "CheckBoxGlassBoost");
        f->RequireReboot = false;
        f->Control<QPushButton>("ButtonGlassAlphaBlendSetAll")->click();
        // Set all copies the header's value to rows that already hold an equal one, so nothing
        // changes and no restart is asked for.
        QVERIFY(!f->RequireReboot);
    }

    void archiverFolderIsWrittenOnlyByAChange()
    {
        // Only UNLHA32 and TAR32 are in the stored list. CAB32 has a folder but is not listed.
        WriteAll(Ini(), "[Archiver]\r\nPriority=UNLHA32.DLL,TAR32.DLL\r\n[UNLHA32.DLL]\r\nPath=/a\r\n"
                        "[TAR32.DLL]\r\nPath=$(TEMP)\r\n[CAB32.DLL]\r\nPath=/cab\r\n");
        const QByteArray before = ReadAll(Ini());
        auto f = Open();
        auto* list = f->Control<QListWidget>("CheckListBoxArchiverPriority");
        QCOMPARE(Frame(*f, "FrameSelectDirMacroArchiver")->GetDir(), QStringLiteral("/a"));
        // The all-DLLs frame shows $(VESK) when the file stores no folder for it.
        QCOMPARE(Frame(*f, "FrameSelectDirMacroAllArchiver")->GetDir(), QStringLiteral("$(VESK)"));
        list->setCurrentRow(1);
        QCOMPARE(Frame(*f, "FrameSelectDirMacroArchiver")->GetDir(), QStringLiteral("$(TEMP)"));
        // Showing DLLs wrote nothing.
        QCOMPARE(f->DlgConfig1->ReadString(QStringLiteral("UNLHA32.DLL"), QStringLiteral("Path"), QString()),
                 QStringLiteral("/a"));
        // The all-DLLs folder goes to the stored list only: CAB32 was not in it.
        Frame(*f, "FrameSelectDirMacroAllArchiver")->SetDir(QStringLiteral("/all"));
        // Set all copies the folder only to the DLLs in the stored list, so CAB32 keeps /cab.
        f->Control<QPushButton>("ButtonArchiveAllSet")->click();
        QCOMPARE(Frame(*f, "FrameSelectDirMacroArchiver")->GetDir(), QStringLiteral("/all"));
        QCOMPARE(f->DlgConfig1->GetArchiverSetting(QStringLiteral("UNLHA32.DLL")).Path, QStringLiteral("/all"));
        QCOMPARE(f->DlgConfig1->GetArchiverSetting(QStringLiteral("CAB32.DLL")).Path, QStringLiteral("/cab"));
        f.reset();
        // All of this lived only in the dialog's settings; destroying the dialog without OK leaves
        // the file byte for byte.
        QCOMPARE(ReadAll(Ini()), before);
    }
};

// QTEST_MAIN creates the application and runs every private slot. The .moc include is needed
// because the Q_OBJECT class is declared in this .cpp file.
QTEST_MAIN(ConfigDialogTest)
#include "ConfigDialogTest.moc"
