// An upload or upload-move whose local source another program removes while
// it runs: removed after the walk listed it, before the walk could look it
// up, just before its folder is listed, or a chosen entry before the walk
// reached it. That item fails alone, named; the rest goes up, the later
// selected items too, and the operation fails at its end instead of
// stopping there or passing it over unsaid. An upload-move keeps the folder
// that held what failed.
#include "FtpWorkerFixture.h"

#include "platform/NativeName.h"
#include "tests/platform/ExactSwap.h"

#include <dirent.h>
#include <functional>
#include <memory>
#include <string>
#include <unistd.h>

namespace {

std::string N(const QString& path) { return platform::ToNativeName(path); }

// The names of folder in the order the system lists them.
QStringList ListingOrder(const QString& folder)
{
    QStringList names;
    DIR* d = ::opendir(N(folder).c_str());
    if (!d) return names;
    while (const dirent* e = ::readdir(d)) {
        const QString name = platform::FromNativeName(e->d_name);
        if (name != QLatin1String(".") && name != QLatin1String("..")) names << name;
    }
    ::closedir(d);
    return names;
}

class FtpGoneSource : public FtpWorkerTest {
protected:
    QString P(const QString& rel) const { return local + u'/' + rel; }
};

TEST_F(FtpGoneSource, TheItemFailsAloneNamedAndTheLaterItemsGoUp)
{
    const QString gone = QStringLiteral(": 一覧の後になくなりました");
    struct Case {
        const char* what;
        // Arms the other program's act on S = {a, b, sub/x} and T; gives the
        // one item line that fails.
        std::function<QString()> arrange;
        bool chosenFile; // the selection is S/a and T, else S and T
        QStringList uploaded; // below S on the server, besides T
        bool keepsS;          // an upload-move leaves S where it is
    };
    const auto removeSub = [this] {
        ::unlink(N(P("S/sub/x")).c_str());
        ::rmdir(N(P("S/sub")).c_str());
    };
    const Case cases[] = {
        {"a file removed after the listing",
         [&] {
             exactswap::BeforeOpening("a", [this] { ::unlink(N(P("S/a")).c_str()); });
             return QStringLiteral("FtpUpload: a .... 失敗: ") + P("S/a") + gone;
         },
         false, {"S/b", "S/sub/x"}, true},
        {"a file removed before the walk looked it up",
         [&] {
             // While the first file listed goes up, the other one goes: the
             // listing holds its name, its look-up finds nothing.
             removeSub();
             const QStringList order = ListingOrder(P("S"));
             const QString other = order.value(1);
             const std::string otherPath = N(P("S/" + other));
             exactswap::BeforeOpening(N(order.value(0)), [otherPath] { ::unlink(otherPath.c_str()); });
             return QStringLiteral("FtpUpload: ") + other + QStringLiteral(" .... 失敗: ") + P("S/" + other) + gone;
         },
         false, {}, true},
        {"a folder removed just before it is listed",
         [&] {
             exactswap::BeforeOpening("sub", removeSub);
             return QStringLiteral("List: ") + P("S/sub") + QStringLiteral(" .... 失敗");
         },
         false, {"S/a", "S/b"}, true},
        {"a chosen folder removed just before it is listed",
         [this] {
             exactswap::BeforeOpening("S", [this] { QDir(P("S")).removeRecursively(); });
             return QStringLiteral("List: ") + P("S") + QStringLiteral(" .... 失敗");
         },
         false, {}, false},
        {"a chosen file removed before the upload began",
         [this] {
             ::unlink(N(P("S/a")).c_str());
             return QStringLiteral("List: ") + P("S/a") + QStringLiteral(" .... 失敗");
         },
         true, {}, true},
    };
    for (const bool move : {false, true}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(move ? "upload-move: " : "upload: ") + c.what);
            WriteFile(P("S/a"), "a");
            WriteFile(P("S/b"), "b");
            WriteFile(P("S/sub/x"), "x");
            WriteFile(P("T"), "t");
            const QString declined = c.arrange();
            const QStringList sources = c.chosenFile ? QStringList{P("S/a"), P("T")} : QStringList{P("S"), P("T")};
            const QStringList dests = c.chosenFile ? QStringList{"/a", "/T"} : QStringList{"/S", "/T"};
            const qsizetype logged = log.Lines().size();
            bool succeeded = true;
            {
                const std::unique_ptr<TFileOperationThread> w = UploadWorker(move, pane, sources, dests);
                RunWorker(*w);
                succeeded = w->Succeeded;
            }
            EXPECT_TRUE(exactswap::Fired() || c.chosenFile);
            exactswap::Disarm();

            const QStringList lines = log.Lines().mid(logged);
            const std::string text = lines.join(u'\n').toStdString();
            EXPECT_FALSE(succeeded) << text;
            EXPECT_EQ(lines.filter(declined).size(), 1) << text;
            EXPECT_EQ(lines.filter(QStringLiteral(" 失敗")).size(), 1) << text;
            EXPECT_EQ(lines.last(), QStringLiteral("FtpUpload 終了 fail:1")) << text;
            EXPECT_FALSE(lines.join(u'\n').contains(QStringLiteral(" 中止"))) << text;
            EXPECT_EQ(server.Read(QStringLiteral("T")), QByteArray("t")) << text;
            for (const QString& rel : c.uploaded)
                EXPECT_FALSE(server.Read(rel).isEmpty()) << rel.toStdString() << "\n" << text;
            if (move) {
                EXPECT_FALSE(QFileInfo::exists(P("T"))) << text;
                if (c.keepsS) {
                    EXPECT_TRUE(QFileInfo::exists(P("S"))) << text;
                    EXPECT_TRUE(lines.filter(QStringLiteral("DelDir: S ")).isEmpty()) << text;
                }
            }
            QDir(P("S")).removeRecursively();
            QFile::remove(P("T"));
            QDir(server.Local(QStringLiteral("S"))).removeRecursively();
            QFile::remove(server.Local(QStringLiteral("a")));
            QFile::remove(server.Local(QStringLiteral("T")));
        }
    }
}

} // namespace
