// The context menu: which applications it offers for the entries and what
// it starts, from a fake set of XDG folders.
#include "dialogs/ShellContextMenu.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// One recorded launcher call: the program, its argument list and its working folder. The defaulted
// == lets QCOMPARE compare whole lists of them.
struct Started {
    QString Program;
    QStringList Args;
    QString Folder;
    bool operator==(const Started&) const = default;
};

} // namespace

class ShellContextMenuTest : public QObject {
    Q_OBJECT
private slots:
    void init();
    void OffersTheApplicationsOfTheType();
    void SeveralEntriesGetOnlyTheApplicationsCommonToAll();
    void OpenWithStartsTheExpandedExecLine();
    void OpenStartsEachFileWithItsDefaultOrXdgOpen();
    void TerminalApplicationRunsInTheTerminal();
    void CallersActionsFollowTheOpenEntries();

private:
    void Write(const QString& relative, const QByteArray& text);
    QString File(const QString& name);
    // The test's temporary tree is remade by init() before each slot, so every case gets fresh
    // desktop files and data.
    std::unique_ptr<QTemporaryDir> root_;
    // XDG search folders handed to the menu. Only DataDirs is filled, and it points into the
    // temporary tree.
    platform::XdgPaths xdg_;
    QList<Started> started_;
    // Records each start in started_ instead of running the program, so the tests can check the
    // exact program, arguments and folder.
    ProgramLauncher Launcher()
    {
        return [this](const QString& p, const QStringList& a, const QString& f) { started_ << Started{p, a, f}; };
    }
};

void ShellContextMenuTest::Write(const QString& relative, const QByteArray& text)
{
    const QString path = root_->filePath(relative);
    // mkpath creates any missing parent folders, so any relative path can be written, such as
    // "share/applications/..." or "files/...".
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(text);
}

QString ShellContextMenuTest::File(const QString& name)
{
    // Every test file goes into one "files" folder. The expected working folder in the tests below
    // is that folder.
    Write(QStringLiteral("files/") + name, "x");
    return root_->filePath(QStringLiteral("files/") + name);
}

// Qt Test calls init() before each test slot. Four applications are written; the cache lists
// textview, allfiles and tui for text/plain in that order, and painter then allfiles for
// image/png.
void ShellContextMenuTest::init()
{
    root_ = std::make_unique<QTemporaryDir>();
    started_.clear();
    xdg_ = {};
    xdg_.DataDirs = {root_->filePath(QStringLiteral("share"))};
    Write(QStringLiteral("share/applications/textview.desktop"),
          "[Desktop Entry]\nType=Application\nName=Text View\nExec=textview --open %f\n");
    Write(QStringLiteral("share/applications/allfiles.desktop"),
          "[Desktop Entry]\nType=Application\nName=All Files\nExec=allfiles %F\n");
    Write(QStringLiteral("share/applications/painter.desktop"),
          "[Desktop Entry]\nType=Application\nName=Painter\nExec=painter %U\n");
    Write(QStringLiteral("share/applications/tui.desktop"),
          "[Desktop Entry]\nType=Application\nName=Tui\nExec=tui %f\nTerminal=true\n");
    Write(QStringLiteral("share/applications/mimeinfo.cache"),
          "[MIME Cache]\ntext/plain=textview.desktop;allfiles.desktop;tui.desktop\n"
          "image/png=painter.desktop;allfiles.desktop\n");
}

void ShellContextMenuTest::OffersTheApplicationsOfTheType()
{
    TShellContextMenu menu(nullptr, {File(QStringLiteral("a.txt"))}, {}, xdg_, Launcher());
    QStringList names;
    for (QAction* a : menu.MenuOpenWith->actions())
        names << a->text();
    // The submenu lists the type's applications in the order the cache gives them.
    QCOMPARE(names, (QStringList{"Text View", "All Files", "Tui"}));
    QVERIFY(menu.MenuOpenWith->isEnabled());
}

void ShellContextMenuTest::SeveralEntriesGetOnlyTheApplicationsCommonToAll()
{
    TShellContextMenu menu(nullptr, {File(QStringLiteral("a.txt")), File(QStringLiteral("p.png"))}, {}, xdg_,
                           Launcher());
    // A .txt and a .png file share only allfiles, so it is the only application offered for both.
    QCOMPARE(menu.Applications().size(), 1);
    QCOMPARE(menu.Applications()[0].Id, QStringLiteral("allfiles.desktop"));
}

void ShellContextMenuTest::OpenWithStartsTheExpandedExecLine()
{
    const QString a = File(QStringLiteral("one two.txt"));
    const QString b = File(QStringLiteral("$(x);rm.txt"));
    TShellContextMenu menu(nullptr, {a, b}, {}, xdg_, Launcher());
    // textview's Exec has %f, so it is started once per file, with "--open" kept before each path.
    QVERIFY(menu.Run(menu.MenuOpenWith->actions().at(0))); // textview: one start per file
    QVERIFY(menu.Run(menu.MenuOpenWith->actions().at(1))); // allfiles: one start for all
    const QString folder = root_->filePath(QStringLiteral("files"));
    // The names hold a space and shell characters, yet each reaches the program as one whole
    // argument. All three starts run in the files' folder.
    QCOMPARE(started_, (QList<Started>{{"textview", {"--open", a}, folder},
                                       {"textview", {"--open", b}, folder},
                                       {"allfiles", {a, b}, folder}}));
    // Run answers false for a null action and starts nothing.
    QVERIFY(!menu.Run(nullptr));
}

void ShellContextMenuTest::OpenStartsEachFileWithItsDefaultOrXdgOpen()
{
    const QString txt = File(QStringLiteral("a.txt"));
    const QString png = File(QStringLiteral("p.png"));
    // A made-up extension with binary content matches no application in the cache, so the default
    // open falls back to xdg-open.
    Write(QStringLiteral("files/c.vesk2testonly"), QByteArray("\x00\x01\x02\xff", 4));
    const QString other = root_->filePath(QStringLiteral("files/c.vesk2testonly"));
    TShellContextMenu menu(nullptr, {txt, png, other}, {}, xdg_, Launcher());
    QVERIFY(menu.Run(menu.ActionOpenDefault));
    QCOMPARE(started_.size(), 3);
    QCOMPARE(started_[0].Program, QStringLiteral("textview"));
    // Each file gets the first application listed for its type. painter's %U still receives the
    // plain path.
    QCOMPARE(started_[1], (Started{"painter", {png}, root_->filePath(QStringLiteral("files"))}));
    QCOMPARE(started_[2], (Started{"xdg-open", {other}, root_->filePath(QStringLiteral("files"))}));
}

void ShellContextMenuTest::TerminalApplicationRunsInTheTerminal()
{
    // TERMINAL is split into the program and its arguments; "-e", the Exec command and the file
    // follow those arguments.
    qputenv("TERMINAL", "myterm --single");
    const QString txt = File(QStringLiteral("a.txt"));
    TShellContextMenu menu(nullptr, {txt}, {}, xdg_, Launcher());
    // Action 2 is Tui, the third entry in the text/plain cache line, and its desktop file sets
    // Terminal=true.
    QVERIFY(menu.Run(menu.MenuOpenWith->actions().at(2)));
    QCOMPARE(started_.size(), 1);
    QCOMPARE(started_[0].Program, QStringLiteral("myterm"));
    QCOMPARE(started_[0].Args, (QStringList{"--single", "-e", "tui", txt}));
    qunsetenv("TERMINAL");
    // With TERMINAL unset, the terminal command falls back to x-terminal-emulator alone.
    QCOMPARE(TerminalCommand(), QStringList{QStringLiteral("x-terminal-emulator")});
}

void ShellContextMenuTest::CallersActionsFollowTheOpenEntries()
{
    QAction copy(QStringLiteral("コピー"));
    QAction del(QStringLiteral("削除"));
    // A null entry in the caller's list becomes a separator. A separator is also placed between
    // the menu's own entries and the caller's ones.
    TShellContextMenu menu(nullptr, {File(QStringLiteral("a.txt"))}, {&copy, nullptr, &del}, xdg_, Launcher());
    const QList<QAction*> items = menu.actions();
    // That gives six items: default open, Open With, separator, copy, separator, delete.
    QCOMPARE(items.size(), 6);
    QCOMPARE(items[0], menu.ActionOpenDefault);
    QCOMPARE(items[1], menu.MenuOpenWith->menuAction());
    QVERIFY(items[2]->isSeparator());
    QCOMPARE(items[3], &copy);
    QVERIFY(items[4]->isSeparator());
    QCOMPARE(items[5], &del);
    // Run on a caller's action answers true but starts nothing through the launcher.
    QVERIFY(menu.Run(&copy));
    QVERIFY(started_.isEmpty());

    // Beside the pane's own open action no entry reads the same.
    QAction open(QStringLiteral("開く(&O)..."));
    TShellContextMenu withOpen(nullptr, {File(QStringLiteral("a.txt"))}, {&open, &copy}, xdg_, Launcher());
    // Read as the user reads them: without the accelerator group or the dots.
    const QRegularExpression marks(QStringLiteral(R"(\(&.\)|\.\.\.)"));
    QStringList texts;
    for (QAction* a : withOpen.actions())
        if (!a->isSeparator())
            texts << a->text().remove(marks);
    // removeDuplicates returns the number of entries it removed, so 0 means that no two entries
    // read alike once the mnemonic and the dots are removed.
    QCOMPARE(texts.removeDuplicates(), 0);
}

QTEST_MAIN(ShellContextMenuTest)
#include "ShellContextMenuTest.moc"
