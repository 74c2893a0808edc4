// The settings, key-binding and key-list actions: against a fake library
// (what is stored, re-applied or restarted for each result), and once
// through the real window and the built settings library.
#include "foundation/Config2.h"
#include "foundation/ConfigKey.h"
#include "foundation/ModalResult.h"
#include "foundation/UserQuestions.h"
#include "mainwindow/AppServices.h"
#include "mainwindow/SettingsLibActions.h"
#include "mainwindow/UnitMain.h"
#include "mainwindow/VeskAction.h"
#include "platform/Exception.h"
#include "tests/dialogs/DialogTestUtil.h"
#include "tests/mainwindow/TestActionHost.h"
#include "tests/platform/OwnRuntimeFolder.h"

#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <QtTest>

#include <algorithm>
#include <map>
#include <memory>

namespace {

// Replaces the process-wide question handler for its lifetime. The constructor installs this
// object through SetQuestions and keeps what that returned; the destructor puts it back, so nested
// instances must end in reverse order. Every message box text is recorded and answered with
// Answer, which is No unless a test sets it.
class AnsweringQuestions : public UserQuestions {
public:
    AnsweringQuestions() : previous_(SetQuestions(this)) {}
    ~AnsweringQuestions() override { SetQuestions(previous_); }
    // Only the text is recorded. Buttons and icon are ignored, so every box gets the same Answer
    // whatever it offers.
    int MessageBox(const QString& text, const QString&, MsgButtons, MsgIcon) override
    {
        Asked << text;
        return Answer;
    }
    QStringList Asked;
    int Answer = mr::No;

private:
    UserQuestions* previous_;
};

// Only what the settings actions use of a window.
class SmallHost : public TestActionHost {
public:
    // These throw so that a settings action reaching for a pane, a pane command or the dialogs
    // fails the test loudly instead of working on nothing.
    TFrameFileList* GetActiveFrame() override { throw Exception(QStringLiteral("no panes")); }
    void GetActiveAndOtherFrame(TFrameFileList*&, TFrameFileList*&) override { throw Exception(QStringLiteral("no panes")); }
    std::shared_ptr<TCommand> GetPaneCommand(TFrameFileList*) override { throw Exception(QStringLiteral("no panes")); }
    std::shared_ptr<TCommand> GetTwoPaneCommand(TFrameFileList*, TFrameFileList*) override
    {
        throw Exception(QStringLiteral("no panes"));
    }
    ActionDialogs& Dialogs() override { throw Exception(QStringLiteral("no dialogs")); }
    // Counts state-file writes. The settings test expects one write for any nonzero library result
    // and none for zero.
    void UpdateStateFile() override { ++StateWrites; }

    int StateWrites = 0;
};

// Stands in for the window's settings target. Each re-apply, key reload or restart is appended to
// Calls in order, so a test can compare the whole sequence. ActionEntries hands back Entries
// exactly as the test set them.
class RecordingTarget : public ISettingsTarget {
public:
    void ReapplySettings() override { Calls << QStringLiteral("reapply"); }
    void ReloadKeyBindings() override { Calls << QStringLiteral("keys"); }
    void Restart() override { Calls << QStringLiteral("restart"); }
    QList<ActionEntry> ActionEntries() const override { return Entries; }
    QStringList Calls;
    QList<ActionEntry> Entries;
};

class FakeLibrary : public IConfLibrary {
public:
    // Records the ini path and the page index as they arrive, then acts like the library. When bit
    // 0 of Result is set, the page index is overwritten with PageOut; a result of 0 leaves the
    // caller's page as it was. Example: Result 0x81 has bit 0 set, so a starting page of 2 comes
    // back as 5.
    int Config(QWidget* host, const QString& iniPath, int& pageIndex) override
    {
        Calls << QStringLiteral("Config %1 %2").arg(iniPath).arg(pageIndex);
        Host = host;
        if (Result & 1)
            pageIndex = PageOut;
        return Result;
    }
    // Reads the command list at commandListPath back into Listed, so the test sees exactly what
    // was on disk when the library was called.
    int KeyConfig(QWidget* host, const QString& keyFilePath, const QString& commandListPath) override
    {
        Calls << QStringLiteral("KeyConfig %1 %2").arg(keyFilePath, commandListPath);
        Host = host;
        Listed = ReadKeyBindList(commandListPath);
        return Result;
    }
    // Keeps the records it is given and answers Cancel. The key list is only shown, so there is no
    // result for the action to act on.
    int ShowKeyBind(QWidget* host, const std::vector<TKeyBind>& records) override
    {
        Calls << QStringLiteral("ShowKeyBind");
        Host = host;
        Listed = records;
        return mr::Cancel;
    }
    QStringList Calls;
    QWidget* Host = nullptr;
    // The value that Config and KeyConfig return; the tests use 0, 1 and 0x81.
    int Result = 0;
    int PageOut = 5;
    std::vector<TKeyBind> Listed;
};

// Builds one action entry whose caption is the name plus an accelerator suffix. key is the
// shortcut code, with 0 for no key.
ActionEntry Entry(const char* name, const char* category, TShortCut key)
{
    ActionEntry e;
    e.Name = QString::fromLatin1(name);
    e.Caption = e.Name + QStringLiteral("(&X)");
    e.Category = QString::fromLatin1(category);
    e.ShortCut = key;
    return e;
}

} // namespace

class SettingsLibActionsTest : public QObject {
    Q_OBJECT

private:
    // runtime_ and dir_ live as long as the test object, so every test shares one temporary
    // folder. Base is the settings base path inside it, to which the actions append ".ini" or
    // ".key".
    OwnRuntimeFolder runtime_;
    QTemporaryDir dir_;
    QString Base() const { return dir_.filePath(QStringLiteral("vesk2")); }

    // The program's main window over the settings folder cfg, with the real
    // settings library, shown.
    static std::unique_ptr<TFormMain> StartMainWindow(TAppServices& services, const QString& cfg)
    {
        // The window takes its settings folder and config name from the two command-line style
        // arguments. show and one processEvents let it finish starting before any action is
        // triggered.
        auto w = std::make_unique<TFormMain>(services, QStringList{QStringLiteral("/basedir=") + cfg, QStringLiteral("/cfg=t")},
                                             QCoreApplication::applicationFilePath());
        w->show();
        QCoreApplication::processEvents();
        return w;
    }

    // Wires the settings actions to fakes: the host supplies actions and window, the target
    // records effects, and the library getter returns the fake, so no real library is loaded.
    // Members are declared in dependency order, so the group, declared last, is destroyed first.
    // Connect runs before any test triggers an action.
    struct Fixture {
        SmallHost host;
        RecordingTarget target;
        FakeLibrary library;
        TAppServices services;
        std::unique_ptr<TSettingsLibActions> group;
        explicit Fixture(const QString& base)
        {
            services.Attach(&host.window, nullptr, base);
            group = std::make_unique<TSettingsLibActions>(host, services, target,
                                                          [this]() -> IConfLibrary& { return library; });
            group->Connect();
        }
    };

private slots:
    void configResultDecidesWhatHappens_data()
    {
        QTest::addColumn<int>("result");
        QTest::addColumn<int>("answer");
        QTest::addColumn<int>("pageAfter");
        QTest::addColumn<QStringList>("calls");
        QTest::addColumn<bool>("asked");
        // With result 0 nothing happens. With 1 the page is stored and settings re-applied. With
        // 0x81 a restart question is added, and its answer picks restart or re-apply. pageAfter
        // stays 2 when bit 0 is clear and becomes the fake's PageOut, 5, when it is set.
        QTest::newRow("cancelled") << 0 << int(mr::Yes) << 2 << QStringList{} << false;
        QTest::newRow("saved") << 1 << int(mr::Yes) << 5 << QStringList{"reapply"} << false;
        QTest::newRow("restart accepted") << 0x81 << int(mr::Yes) << 5 << QStringList{"restart"} << true;
        QTest::newRow("restart declined") << 0x81 << int(mr::No) << 5 << QStringList{"reapply"} << true;
    }
    void configResultDecidesWhatHappens()
    {
        QFETCH(int, result);
        QFETCH(int, answer);
        QFETCH(int, pageAfter);
        QFETCH(QStringList, calls);
        QFETCH(bool, asked);
        AnsweringQuestions questions;
        questions.Answer = answer;
        Fixture f(Base());
        // The stored page 2 is what the library must receive, as the expected "Config <base>.ini
        // 2" call shows.
        Config2()->SetConfigTabNum(2);
        f.library.Result = result;
        f.host.Action("ActionConfig")->trigger();
        QCOMPARE(f.library.Calls, QStringList{QStringLiteral("Config %1.ini 2").arg(Base())});
        QCOMPARE(f.library.Host, &f.host.window);
        QCOMPARE(Config2()->GetConfigTabNum(), pageAfter);
        // Any nonzero result writes the state file once, whether or not a restart follows.
        QCOMPARE(f.host.StateWrites, result ? 1 : 0);
        QCOMPARE(f.target.Calls, calls);
        // The restart question is asked only for 0x81, so its text is compared only then.
        QCOMPARE(questions.Asked.size(), asked ? 1 : 0);
        if (asked)
            QCOMPARE(questions.Asked.first(),
                     QStringLiteral("いくつかの設定を反映させるには、再起動が必要です\r\n再起動しますか？"));
    }

    void keyConfigWritesTheCommandListFirst_data()
    {
        QTest::addColumn<int>("result");
        QTest::addColumn<int>("answer");
        QTest::addColumn<QStringList>("calls");
        // The same result table as for the settings dialog, except that a save reloads key
        // bindings instead of re-applying settings.
        QTest::newRow("cancelled") << 0 << int(mr::Yes) << QStringList{};
        QTest::newRow("saved") << 1 << int(mr::Yes) << QStringList{"keys"};
        QTest::newRow("restart accepted") << 0x81 << int(mr::Yes) << QStringList{"restart"};
        QTest::newRow("restart declined") << 0x81 << int(mr::No) << QStringList{"keys"};
    }
    void keyConfigWritesTheCommandListFirst()
    {
        QFETCH(int, result);
        QFETCH(int, answer);
        QFETCH(QStringList, calls);
        AnsweringQuestions questions;
        questions.Answer = answer;
        Fixture f(Base());
        // A folder without a trailing separator still gets the file inside.
        f.host.Temp = dir_.filePath(QStringLiteral("tmp/run"));
        // Three entries go in and two come out. The Internal-category entry is left out of the
        // written command list, while an entry with no key (0) stays in. ShortCuts is written as
        // hex text such as "0x0043".
        f.target.Entries = {Entry("ActionCopy", "File", 0x0043), Entry("ActionHidden", "Internal", 0x0070),
                            Entry("ActionNone", "Edit", 0)};
        f.library.Result = result;
        f.host.Action("ActionKeyConfig")->trigger();
        // The file name is joined with "/" even though Temp has no trailing separator.
        const QString list = f.host.Temp + QStringLiteral("/KeyConfig.ini");
        QCOMPARE(f.library.Calls, QStringList{QStringLiteral("KeyConfig %1.key %2").arg(Base(), list)});
        QCOMPARE(int(f.library.Listed.size()), 2);
        QCOMPARE(f.library.Listed[0].ShortCuts, QStringLiteral("0x0043"));
        QCOMPARE(f.library.Listed[1].ActionName, QStringLiteral("ActionNone"));
        // The list file exists for every result, cancel included, because the fake reads it during
        // KeyConfig and so it was written before the call.
        QVERIFY(QFile::exists(list));
        QCOMPARE(f.target.Calls, calls);
    }

    void keyListGetsEveryActionWithDisplayTexts()
    {
        Fixture f(Base());
        // Unlike the command list, the key list keeps the Internal entry: two entries give two
        // records. Shortcuts appear as display text, so 0x4043 is expected as "Ctrl+C". Showing
        // the list causes no target call.
        f.target.Entries = {Entry("ActionCopy", "File", 0x4043), Entry("ActionHidden", "Internal", 0x0070)};
        f.host.Action("ActionKeyBindList")->trigger();
        QCOMPARE(f.library.Calls, QStringList{QStringLiteral("ShowKeyBind")});
        QCOMPARE(int(f.library.Listed.size()), 2);
        QCOMPARE(f.library.Listed[0].ShortCuts, QStringLiteral("Ctrl+C"));
        QCOMPARE(f.target.Calls, QStringList{});
    }

    // Runs end to end with the real window and library. The copy action's key is edited in the key
    // editor and confirmed, and both the action's shortcut and the key file must carry the new
    // code at once.
    void keyBindingSavedInTheLibraryTakesEffectAtOnce()
    {
        AnsweringQuestions questions;
        TAppServices services;
        const QString cfg = dir_.filePath(QStringLiteral("cfg"));
        auto w = StartMainWindow(services, cfg);
        TVeskAction* copy = w->Action("ActionCopy");
        QVERIFY(copy);
        // The starting shortcut must differ from 0x4042, so the later compare proves a change.
        QVERIFY(copy->ShortCut() != 0x4042);

        // OnNextModal queues a handler for the next modal dialog. The editor's handler queues a
        // second one for the key-entry dialog before the double click that opens it, since that
        // dialog runs modally inside the click.
        OnNextModal([](QDialog* editor) {
            auto* list = editor->findChild<QTreeWidget*>(QStringLiteral("ListViewKeyBind"));
            QVERIFY(list);
            // Column 1 holds the action name, and an exact match must give a single row.
            const auto rows = list->findItems(QStringLiteral("ActionCopy"), Qt::MatchExactly, 1);
            QCOMPARE(rows.size(), 1);
            // The row is scrolled into view and made current, so its visual rect lies in the
            // viewport for the clicks.
            list->scrollToItem(rows.first());
            list->setCurrentItem(rows.first());
            OnNextModal(
                [](QDialog* setKey) {
                    auto* field = setKey->findChild<QLineEdit*>(QStringLiteral("HotKey1"));
                    field->setFocus();
                    // Ctrl+B in the first key field must give the code 0x4042, which is checked
                    // after the editor closes.
                    QTest::keyClick(field, Qt::Key_B, Qt::ControlModifier);
                    setKey->findChild<QPushButton*>(QStringLiteral("ButtonOk"))->click();
                },
                editor);
            const QRect cell = list->visualItemRect(rows.first());
            QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, cell.center());
            QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, cell.center());
            editor->findChild<QPushButton*>(QStringLiteral("ButtonOk"))->click();
        });
        w->Action("ActionKeyConfig")->trigger();
        QCOMPARE(int(copy->ShortCut()), 0x4042);
        // The saved key file is named from the settings folder and the "t" config name passed at
        // start-up.
        QCOMPARE(TConfigKey(cfg + QStringLiteral("/vesk2_t.key")).ReadKey(QStringLiteral("ActionCopy")),
                 QStringLiteral("0x4042"));
        QVERIFY(QFile::exists(w->TempFolder + QStringLiteral("/KeyConfig.ini")));
        w->close();
    }

    // The key list and the key editor's command list both carry a caption
    // as the command has it, accelerator mark and all; the key list once
    // showed and saved "コピー".
    void keyListAndCommandListCarryCaptionsAsGiven()
    {
        // Stays installed so that any box the window raises is answered No instead of blocking.
        AnsweringQuestions questions;
        TAppServices services;
        auto w = StartMainWindow(services, dir_.filePath(QStringLiteral("cfg")));
        QCOMPARE(w->Action("ActionCopy")->text(), QStringLiteral("コピー(&C)"));

        QStringList shown;
        // Collects column 0 (the caption) of every row in the dialog's key list, then closes the
        // dialog by rejecting it.
        const auto captions = [&shown](QDialog* dialog) {
            auto* list = dialog->findChild<QTreeWidget*>(QStringLiteral("ListViewKeyBind"));
            QVERIFY(list);
            for (QTreeWidgetItemIterator it(list); *it; ++it)
                shown << (*it)->text(0);
            dialog->reject();
        };
        OnNextModal(captions);
        w->Action("ActionKeyBindList")->trigger();
        // The caption is listed with its accelerator mark, not stripped.
        QVERIFY(shown.contains(QStringLiteral("コピー(&C)")));
        QVERIFY(!shown.contains(QStringLiteral("コピー")));

        shown.clear();
        OnNextModal(captions);
        w->Action("ActionKeyConfig")->trigger();
        QVERIFY(shown.contains(QStringLiteral("コピー(&C)")));
        // The command list written for the editor carries the same caption, read back with the
        // library's own reader.
        const std::vector<TKeyBind> listed = ReadKeyBindList(w->TempFolder + QStringLiteral("/KeyConfig.ini"));
        const auto copy = std::find_if(listed.begin(), listed.end(),
                                       [](const TKeyBind& r) { return r.ActionName == QStringLiteral("ActionCopy"); });
        QVERIFY(copy != listed.end());
        QCOMPARE(copy->Caption, QStringLiteral("コピー(&C)"));
        w->close();
    }
};

QTEST_MAIN(SettingsLibActionsTest)
#include "SettingsLibActionsTest.moc"
