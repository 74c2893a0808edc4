// The "open with" list from a fake set of XDG folders, and Exec lines
// expanded into argument lists.
#include "platform/DesktopApplications.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using platform::DesktopApplication;

namespace {

// Points all four XDG locations into one temporary directory, so each test sees only the files it
// writes; etc is never written here.
class XdgFixture : public ::testing::Test {
protected:
    QTemporaryDir root;
    platform::XdgPaths paths;

    void SetUp() override
    {
        paths.ConfigHome = root.filePath(QStringLiteral("config"));
        paths.ConfigDirs = {root.filePath(QStringLiteral("etc"))};
        paths.DataHome = root.filePath(QStringLiteral("home"));
        paths.DataDirs = {root.filePath(QStringLiteral("usr"))};
    }
    // Creates parent folders first; the ASSERT leaves only this helper on failure, not the test.
    void Write(const QString& relative, const QByteArray& text)
    {
        const QString path = root.filePath(relative);
        QDir().mkpath(QFileInfo(path).path());
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text);
    }
    // A minimal Application entry whose Exec is the lowercased name followed by %F; extra is
    // appended as it stands.
    void App(const QString& relative, const QByteArray& name, const QByteArray& extra = {})
    {
        Write(relative, "[Desktop Entry]\nType=Application\nName=" + name + "\nExec=" + name.toLower() + " %F\n" + extra);
    }
    // Ids keep the order ApplicationsForMimeTypes returns them in.
    QStringList Ids(const QStringList& types)
    {
        QStringList ids;
        for (const DesktopApplication& a : platform::ApplicationsForMimeTypes(types, paths))
            ids << a.Id;
        return ids;
    }
};

} // namespace

TEST_F(XdgFixture, DefaultsComeFirstThenAddedThenTheCaches)
{
    App(QStringLiteral("usr/applications/viewer.desktop"), "Viewer");
    App(QStringLiteral("usr/applications/editor.desktop"), "Editor");
    App(QStringLiteral("home/applications/mine.desktop"), "Mine");
    App(QStringLiteral("usr/applications/kde/paint.desktop"), "Paint");
    Write(QStringLiteral("usr/applications/mimeinfo.cache"),
          "[MIME Cache]\ntext/plain=viewer.desktop;editor.desktop;kde-paint.desktop;gone.desktop;\n");
    Write(QStringLiteral("config/mimeapps.list"),
          "[Default Applications]\ntext/plain=editor.desktop\n[Added Associations]\ntext/plain=mine.desktop;\n");
    // editor comes from Default Applications, then mine from Added Associations, then the cache in
    // its order without editor again. kde/paint.desktop gets the id kde-paint.desktop, and
    // gone.desktop, having no file, is dropped.
    EXPECT_EQ(Ids({QStringLiteral("text/plain")}),
              (QStringList{"editor.desktop", "mine.desktop", "viewer.desktop", "kde-paint.desktop"}));
}

TEST_F(XdgFixture, RemovedAssociationsHideLowerEntriesOnly)
{
    App(QStringLiteral("usr/applications/viewer.desktop"), "Viewer");
    App(QStringLiteral("usr/applications/editor.desktop"), "Editor");
    Write(QStringLiteral("usr/applications/mimeinfo.cache"),
          "[MIME Cache]\ntext/plain=viewer.desktop;editor.desktop\n");
    Write(QStringLiteral("config/mimeapps.list"), "[Removed Associations]\ntext/plain=viewer.desktop\n");
    // The Removed Associations in config drop viewer even though the data folder's cache lists it.
    EXPECT_EQ(Ids({QStringLiteral("text/plain")}), QStringList{"editor.desktop"});
}

TEST_F(XdgFixture, AncestorTypeServesWhenTheTypeHasNone)
{
    App(QStringLiteral("usr/applications/viewer.desktop"), "Viewer");
    Write(QStringLiteral("usr/applications/mimeinfo.cache"), "[MIME Cache]\ntext/plain=viewer.desktop\n");
    // text/x-csrc has no entries, so text/plain after it serves; image/png has none at all, so the
    // list is empty.
    EXPECT_EQ(Ids({QStringLiteral("text/x-csrc"), QStringLiteral("text/plain")}), QStringList{"viewer.desktop"});
    EXPECT_TRUE(Ids({QStringLiteral("image/png")}).isEmpty());
}

TEST_F(XdgFixture, UnusableEntriesAreSkipped)
{
    Write(QStringLiteral("usr/applications/hidden.desktop"),
          "[Desktop Entry]\nType=Application\nName=H\nExec=h %f\nHidden=true\n");
    Write(QStringLiteral("usr/applications/link.desktop"), "[Desktop Entry]\nType=Link\nName=L\nURL=x\n");
    Write(QStringLiteral("usr/applications/noexec.desktop"), "[Desktop Entry]\nType=Application\nName=N\n");
    Write(QStringLiteral("usr/applications/garbage.desktop"), "\x01\x02 no groups at all");
    App(QStringLiteral("usr/applications/good.desktop"), "Good", "Name[ja]=良い\n");
    Write(QStringLiteral("usr/applications/mimeinfo.cache"),
          "[MIME Cache]\ntext/plain=hidden.desktop;link.desktop;noexec.desktop;garbage.desktop;../x.desktop;"
          "good.desktop\n");
    // A hidden entry, a Link type, one without Exec, an unparseable file and a path leaving the
    // folder are each skipped, leaving only good.
    const auto apps = platform::ApplicationsForMimeTypes({QStringLiteral("text/plain")}, paths);
    ASSERT_EQ(apps.size(), 1);
    // The expected name is the Name[ja] value rather than plain Name.
    EXPECT_EQ(apps[0].Name, QStringLiteral("良い"));
}

TEST(DesktopExecTest, FieldCodesExpandIntoArgumentsWithoutAShell)
{
    struct Case {
        const char* name;
        const char* exec;
        QStringList files;
        QList<QStringList> commands;
    } cases[] = {
        {"file list", "app %F", {"/a b", "/c"}, {{"app", "/a b", "/c"}}},
        {"single file per start", "app --open %f", {"/a", "/b"}, {{"app", "--open", "/a"}, {"app", "--open", "/b"}}},
        {"url code", "app %u", {"/x"}, {{"app", "/x"}}},
        {"inside an argument", "app --file=%f", {"/x"}, {{"app", "--file=/x"}}},
        {"quoted program and escapes", R"("/opt/my app/run" "a \"q\" \$ \\" %U)", {"/x"},
         {{"/opt/my app/run", "a \"q\" $ \\", "/x"}}},
        {"percent and removed codes", "app 100%% %d %m %F", {"/x"}, {{"app", "100%", "/x"}}},
        {"name, icon and file", "app %c %i %k", {}, {{"app", "Viewer", "--icon", "view", "/usr/v.desktop"}}},
        {"no file for %f", "app %f", {}, {{"app"}}},
        {"shell characters stay text", "app ';rm' %F", {"/$(x)"}, {{"app", "';rm'", "/$(x)"}}},
        {"unterminated quote", "app \"%F", {"/x"}, {}},
        {"empty", "   ", {"/x"}, {}},
    };
    // %f starts the program once per file while %F and %U take all files in one start; %d and %m
    // vanish and %% gives %; an unterminated quote or a blank Exec gives no command at all.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DesktopApplication app;
        app.Name = QStringLiteral("Viewer");
        app.Icon = QStringLiteral("view");
        app.FilePath = QStringLiteral("/usr/v.desktop");
        app.Exec = QString::fromUtf8(c.exec);
        // %c, %i and %k expand from the fields set just above: the name, "--icon" followed by the
        // icon, and the desktop file's path.
        EXPECT_EQ(platform::ExpandDesktopExec(app, c.files), c.commands);
    }
}

TEST(DesktopExecTest, ValueEscapesResolveBeforeTheExecRules)
{
    // The file holds a\\\\b: value unescaping turns \s into a space and halves the backslashes to
    // a\\b, and Exec quoting then halves them again, giving a\b.
    const auto app = platform::ParseDesktopApplication(
        "[Desktop Entry]\nType=Application\nName=T\nExec=\"my\\sapp\" \"a\\\\\\\\b\" %f\n", "/t.desktop",
        "t.desktop");
    ASSERT_TRUE(app.has_value());
    EXPECT_EQ(platform::ExpandDesktopExec(*app, {QStringLiteral("/f")}),
              (QList<QStringList>{{"my app", "a\\b", "/f"}}));
}
