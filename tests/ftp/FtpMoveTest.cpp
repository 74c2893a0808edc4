// The FTP move workers (download-and-delete, upload-and-delete, within the
// server), the delete worker and the backend's Move and Delete, against
// pyftpdlib over temporary roots.
#include "FtpWorkerFixture.h"

#include "foundation/OperationOptions.h"
#include "ftp/CmdFtp.h"
#include "ftp/FtpCalcDir.h"
#include "ftp/FtpDelete.h"
#include "ftp/FtpDownloadMove.h"
#include "ftp/FtpMove.h"
#include "ftp/FtpMoveProof.h"
#include "ftp/FtpUpload.h"
#include "ftp/FtpUploadMove.h"
#include "platform/Exception.h"
#include "platform/FileOps.h"
#include "platform/PathParts.h"
#include "tests/commands/UnlistableFolder.h"

#include <QElapsedTimer>
#include <deque>
#include <functional>
#include <memory>
#include <utility>

namespace {

// Conflict, read-only and progress questions answered by the test.
class Answers : public ProgressAnswers {
public:
    struct Conflict {
        int Result;
        int Mode;
    };
    std::deque<Conflict> Conflicts;
    std::deque<int> ReadOnly;
    int ConflictsAsked = 0;
    int ReadOnlyAsked = 0;
    std::function<void()> WhileAsked; // another client acting while the question waits

    int AskCopyConflict(CopyConflictQuestion& q) override
    {
        ++ConflictsAsked;
        if (WhileAsked) std::exchange(WhileAsked, nullptr)();
        if (Conflicts.empty()) return mr::Cancel;
        const Conflict c = Conflicts.front();
        Conflicts.pop_front();
        q.ConfrictMode = c.Mode;
        return c.Result;
    }
    int AskDeleteReadOnly(const QString&, const platform::Event*) override
    {
        ++ReadOnlyAsked;
        if (ReadOnly.empty()) return mr::Cancel;
        const int r = ReadOnly.front();
        ReadOnly.pop_front();
        return r;
    }
};

void MakeTree(const QString& root, const Tree& tree)
{
    for (const auto& [rel, data] : tree) {
        if (data == "<dir>") QDir().mkpath(root + u'/' + rel);
        else WriteFile(root + u'/' + rel, data);
    }
}

// What a tree holds at rel ("<missing>" for nothing).
QByteArray At(const Tree& tree, const QString& rel)
{
    const auto found = tree.find(rel);
    return found == tree.end() ? QByteArray("<missing>") : found->second;
}

// Moves f.txt holding bytes from here (a local path) to the server's root
// (up) or from there to here, in the pane's transfer mode; returns the
// ended worker.
std::unique_ptr<TFileOperationThread> MoveOneFile(const FtpServer& server, TFtpEx& pane, const QString& here, bool up,
                                                  const QByteArray& bytes)
{
    std::unique_ptr<TFileOperationThread> w;
    if (up) {
        WriteFile(here, bytes);
        w = std::make_unique<TFtpUploadMove>(&pane, QStringList{here}, QStringList{QStringLiteral("/f.txt")}, nullptr,
                                             nullptr, mr::YesToAll, CurrentOperationContext());
    } else {
        server.MakeFile(QStringLiteral("f.txt"), bytes);
        w = std::make_unique<TFtpDownloadMove>(&pane, QStringList{QStringLiteral("/f.txt")}, QStringList{here}, nullptr,
                                               nullptr, mr::YesToAll, CurrentOperationContext());
    }
    RunWorker(*w);
    return w;
}

// The sample tree: two files and a folder with a file, an empty folder and
// a folder of two levels.
const Tree kSample = {
    {QStringLiteral("top"), "<dir>"},
    {QStringLiteral("top/a.txt"), "alpha"},
    {QStringLiteral("top/日本語.bin"), QByteArray(5000, 'x')},
    {QStringLiteral("top/empty"), "<dir>"},
    {QStringLiteral("top/sub"), "<dir>"},
    {QStringLiteral("top/sub/b.txt"), "beta"},
    {QStringLiteral("top/sub/deep"), "<dir>"},
    {QStringLiteral("top/sub/deep/c.bin"), "gamma"},
};

// The targets of an operation's item lines for action, in the order they
// were first written.
QStringList Targets(const QString& logText, const QString& action)
{
    QStringList out;
    const QString head = action + QStringLiteral(": ");
    for (const QString& line : logText.split(u'\n')) {
        const qsizetype at = line.indexOf(head);
        if (at < 0) continue;
        const QString target = line.mid(at + head.size()).section(u' ', 0, 0);
        if (!out.contains(target)) out << target;
    }
    return out;
}

// The three moves, run on one server and one local folder: each moves the
// sources to the destinations of its own side.
enum class Way { Down, Up, Within };

class Moves : public FtpWorkerTest {
protected:
    // Where the sources of a way are made, and where its destinations go.
    QString SourceRoot(Way w) const { return w == Way::Up ? local + QStringLiteral("/src") : server.Local(QStringLiteral("src")); }
    QString DestRoot(Way w) const
    {
        return w == Way::Down ? local + QStringLiteral("/dst") : server.Local(QStringLiteral("dst"));
    }
    QString SourcePath(Way w, const QString& rel) const
    {
        return (w == Way::Up ? local + QStringLiteral("/src/") : QStringLiteral("/src/")) + rel;
    }
    QString DestPath(Way w, const QString& rel) const
    {
        return (w == Way::Down ? local + QStringLiteral("/dst/") : QStringLiteral("/dst/")) + rel;
    }

    std::unique_ptr<TFileOperationThread> MakeMove(Way w, const QStringList& sources, const QStringList& dests,
                                                   const FindCriteria* criteria, const MoveOptions* options,
                                                   int answer)
    {
        switch (w) {
        case Way::Down:
            return std::make_unique<TFtpDownloadMove>(&pane, sources, dests, criteria, options, answer,
                                                      CurrentOperationContext());
        case Way::Up:
            return std::make_unique<TFtpUploadMove>(&pane, sources, dests, criteria, options, answer,
                                                    CurrentOperationContext());
        case Way::Within:
            break;
        }
        return std::make_unique<TFtpMove>(&pane, sources, dests, criteria, options, answer, CurrentOperationContext());
    }
    bool Move(Way w, const QStringList& rels, const FindCriteria* criteria = nullptr,
              const MoveOptions* options = nullptr, int answer = mr::YesToAll)
    {
        QStringList sources, dests;
        for (const QString& rel : rels) {
            sources << SourcePath(w, rel);
            dests << DestPath(w, rel);
        }
        QDir().mkpath(DestRoot(w));
        auto worker = MakeMove(w, sources, dests, criteria, options, answer);
        RunWorker(*worker);
        return worker->Succeeded;
    }

    Answers answers;
};

const struct {
    const char* Name;
    Way W;
    QStringList LogHas;
} kWays[] = {
    {"download", Way::Down,
     {QStringLiteral("FtpDownload: a.txt"), QStringLiteral("FtpDelete: a.txt"),
      QStringLiteral("FtpDeleteDir: /src/top")}},
    {"upload", Way::Up, {QStringLiteral("FtpUpload: a.txt"), QStringLiteral("DelFile: a.txt"), QStringLiteral("DelDir: top")}},
    // One rename for the whole folder: nothing inside is listed or moved.
    {"within", Way::Within, {QStringLiteral("FtpMoveDir: top")}},
};

TEST_F(Moves, TreeArrivesWholeAndLeavesNothingBehind)
{
    for (const auto& c : kWays) {
        SCOPED_TRACE(c.Name);
        MakeTree(SourceRoot(c.W), kSample);
        ASSERT_TRUE(Move(c.W, {QStringLiteral("top")})) << LogText().toStdString();
        EXPECT_EQ(TreeOf(DestRoot(c.W)), kSample);
        EXPECT_EQ(TreeOf(SourceRoot(c.W)), Tree{});
        const QString text = LogText();
        for (const QString& line : c.LogHas) {
            EXPECT_TRUE(text.contains(line)) << line.toStdString();
        }
        if (c.W == Way::Within) {
            EXPECT_FALSE(text.contains(QStringLiteral("FtpMoveFile")));
        }
        QDir(SourceRoot(c.W)).removeRecursively();
        QDir(DestRoot(c.W)).removeRecursively();
    }
}

// A file pattern that takes the .txt files: the others stay, and so does
// every folder that holds one; folders emptied by the move go; nothing is
// made at the destination for a folder without a moved file.
TEST_F(Moves, FiltersKeepTheFoldersOfWhatTheyLeave)
{
    const Tree source = {
        {QStringLiteral("top"), "<dir>"},
        {QStringLiteral("top/a.txt"), "a"},
        {QStringLiteral("top/b.bin"), "b"},
        {QStringLiteral("top/sub"), "<dir>"},
        {QStringLiteral("top/sub/c.txt"), "c"},
        {QStringLiteral("top/keep"), "<dir>"},
        {QStringLiteral("top/keep/d.txt"), "d"},
        {QStringLiteral("top/keep/inner"), "<dir>"},
        {QStringLiteral("top/keep/inner/e.bin"), "e"},
        {QStringLiteral("top/none"), "<dir>"},
        {QStringLiteral("top/none/f.bin"), "f"},
        {QStringLiteral("top/skipdir"), "<dir>"},
        {QStringLiteral("top/skipdir/g.txt"), "g"},
    };
    FindCriteria txt;
    txt.FilePattern = QStringLiteral("*.txt");
    txt.ExcDirPattern = QStringLiteral("skip*");
    const Tree left = {
        {QStringLiteral("top"), "<dir>"},
        {QStringLiteral("top/b.bin"), "b"},
        {QStringLiteral("top/keep"), "<dir>"},
        {QStringLiteral("top/keep/inner"), "<dir>"},
        {QStringLiteral("top/keep/inner/e.bin"), "e"},
        {QStringLiteral("top/none"), "<dir>"},
        {QStringLiteral("top/none/f.bin"), "f"},
        {QStringLiteral("top/skipdir"), "<dir>"},
        {QStringLiteral("top/skipdir/g.txt"), "g"},
    };
    const Tree arrived = {
        {QStringLiteral("top"), "<dir>"},
        {QStringLiteral("top/a.txt"), "a"},
        {QStringLiteral("top/sub"), "<dir>"},
        {QStringLiteral("top/sub/c.txt"), "c"},
        {QStringLiteral("top/keep"), "<dir>"},
        {QStringLiteral("top/keep/d.txt"), "d"},
    };
    MoveOptions keepFolders;
    keepFolders.NoMoveEmptyDir = true;
    for (const auto& c : kWays) {
        for (const bool keep : {false, true}) {
            SCOPED_TRACE(std::string(c.Name) + (keep ? ", folders kept" : ""));
            MakeTree(SourceRoot(c.W), source);
            ASSERT_TRUE(Move(c.W, {QStringLiteral("top")}, &txt, keep ? &keepFolders : nullptr))
                << LogText().toStdString();
            EXPECT_EQ(TreeOf(DestRoot(c.W)), arrived);
            Tree expected = left;
            if (keep) expected[QStringLiteral("top/sub")] = "<dir>";
            EXPECT_EQ(TreeOf(SourceRoot(c.W)), expected);
            QDir(SourceRoot(c.W)).removeRecursively();
            QDir(DestRoot(c.W)).removeRecursively();
        }
    }
}

// Without filters but with the source folders kept, even the move within the
// server goes entry by entry and leaves the folders.
TEST_F(Moves, KeptSourceFoldersWithoutFilters)
{
    MoveOptions keepFolders;
    keepFolders.NoMoveEmptyDir = true;
    Tree emptied;
    for (const auto& [rel, data] : kSample)
        if (data == "<dir>") emptied[rel] = data;
    for (const auto& c : kWays) {
        SCOPED_TRACE(c.Name);
        MakeTree(SourceRoot(c.W), kSample);
        ASSERT_TRUE(Move(c.W, {QStringLiteral("top")}, nullptr, &keepFolders)) << LogText().toStdString();
        EXPECT_EQ(TreeOf(DestRoot(c.W)), kSample);
        EXPECT_EQ(TreeOf(SourceRoot(c.W)), emptied);
        QDir(SourceRoot(c.W)).removeRecursively();
        QDir(DestRoot(c.W)).removeRecursively();
    }
}

// Same-named files at the destination: "do nothing" keeps both sides' file,
// and so the source folders that hold it, while the walk goes on and moves
// the entries after it (a later folder included); overwrite replaces the
// destination's and empties the source.
TEST_F(Moves, ConflictsDecideWhatMoves)
{
    for (const auto& c : kWays) {
        for (const int mode : {ConfrictNothing, ConfrictOverwrite}) {
            SCOPED_TRACE(std::string(c.Name) + (mode == ConfrictNothing ? ", nothing" : ", overwrite"));
            MakeTree(SourceRoot(c.W), {{QStringLiteral("top/in/a.txt"), "new"},
                                       {QStringLiteral("top/in/b.txt"), "b"},
                                       {QStringLiteral("later/c.txt"), "c"}});
            MakeTree(DestRoot(c.W), {{QStringLiteral("top/in/a.txt"), "old"}});
            MoveOptions o;
            o.ConfrictMode = mode;
            const bool ok = Move(c.W, {QStringLiteral("top"), QStringLiteral("later")}, nullptr, &o);
            EXPECT_TRUE(ok) << LogText().toStdString();
            const Tree dest = TreeOf(DestRoot(c.W));
            EXPECT_EQ(dest.at(QStringLiteral("top/in/a.txt")), mode == ConfrictOverwrite ? "new" : "old");
            EXPECT_EQ(dest.at(QStringLiteral("top/in/b.txt")), "b");
            EXPECT_EQ(dest.count(QStringLiteral("later/c.txt")), 1u);
            const Tree source = TreeOf(SourceRoot(c.W));
            const Tree left = mode == ConfrictNothing ? Tree{{QStringLiteral("top"), "<dir>"},
                                                             {QStringLiteral("top/in"), "<dir>"},
                                                             {QStringLiteral("top/in/a.txt"), "new"}}
                                                      : Tree{};
            EXPECT_EQ(source, left);
            QDir(SourceRoot(c.W)).removeRecursively();
            QDir(DestRoot(c.W)).removeRecursively();
        }
    }
}

// The move within the server asks about /dst/f.txt, and while the
// question waits another client stores its own newer f.txt there: once
// answered, the name is looked at again, and the changed file goes back to
// the question, as the local copy does. Kept by "overwrite when newer" the
// second time, the source stays; chosen to be overwritten again, it moves.
TEST_F(Moves, WithinServerJudgesAgainWhatChangedWhileTheQuestionWaited)
{
    constexpr FILETIME64 kOld = platform::kUnixEpochFileTime + 10000000ULL * 1600000000;
    constexpr FILETIME64 kHour = 10000000ULL * 3600;
    struct Case {
        const char* Name;
        int Mode; // answered each time
        QByteArray Holds;
    };
    const Case cases[] = {
        {"overwrite when newer", ConfrictOverwriteNewer, "theirs"},
        {"overwrite", ConfrictOverwrite, "mine"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        server.MakeFile(QStringLiteral("src/f.txt"), "mine");
        platform::SetLastWriteTime(server.Local(QStringLiteral("src/f.txt")), kOld + kHour);
        server.MakeFile(QStringLiteral("dst/f.txt"), "old");
        platform::SetLastWriteTime(server.Local(QStringLiteral("dst/f.txt")), kOld);
        answers.ConflictsAsked = 0;
        answers.Conflicts = {{mr::Yes, c.Mode}, {mr::Yes, c.Mode}};
        answers.WhileAsked = [&] {
            server.MakeFile(QStringLiteral("dst/f.txt"), "theirs");
            platform::SetLastWriteTime(server.Local(QStringLiteral("dst/f.txt")), kOld + 2 * kHour);
        };
        const qsizetype logged = log.Lines().size();
        EXPECT_TRUE(Move(Way::Within, {QStringLiteral("f.txt")}, nullptr, nullptr, mr::Yes)) << LogText().toStdString();
        const QString text = log.Lines().mid(logged).join(u'\n');
        EXPECT_EQ(answers.ConflictsAsked, 2) << text.toStdString();
        EXPECT_TRUE(text.contains(QStringLiteral("コピー先が変更されました..."))) << text.toStdString();
        EXPECT_EQ(server.Read(QStringLiteral("dst/f.txt")), c.Holds) << text.toStdString();
        EXPECT_EQ(QFileInfo::exists(server.Local(QStringLiteral("src/f.txt"))), c.Holds == "theirs");
        QDir(server.Local(QStringLiteral("src"))).removeRecursively();
        QDir(server.Local(QStringLiteral("dst"))).removeRecursively();
    }
}

// A source stays where it is unless its transfer succeeded and the sizes
// match: a refused transfer, a server whose sizes do not match what went,
// and a stop in the middle of a transfer.
TEST_F(Moves, FailedTransferLeavesTheSource)
{
    // Download into a folder that is a file; upload into a folder the
    // server does not have.
    server.MakeFile(QStringLiteral("src/a.txt"), "a");
    WriteFile(local + QStringLiteral("/blocker"), "file");
    TFtpDownloadMove down(&pane, {QStringLiteral("/src/a.txt")}, {local + QStringLiteral("/blocker/a.txt")}, nullptr,
                          nullptr, mr::YesToAll, CurrentOperationContext());
    RunWorker(down);
    EXPECT_FALSE(down.Succeeded);
    EXPECT_EQ(server.Read(QStringLiteral("src/a.txt")), QByteArray("a"));

    WriteFile(local + QStringLiteral("/b.txt"), "b");
    TFtpUploadMove up(&pane, {local + QStringLiteral("/b.txt")}, {QStringLiteral("/missing/b.txt")}, nullptr, nullptr,
                      mr::YesToAll, CurrentOperationContext());
    RunWorker(up);
    EXPECT_FALSE(up.Succeeded);
    EXPECT_TRUE(QFile::exists(local + QStringLiteral("/b.txt")));
    EXPECT_TRUE(LogText().contains(QStringLiteral("中止"))) << LogText().toStdString();
}

TEST_F(Moves, StopInTheMiddleOfATransferLeavesTheSource)
{
    const QByteArray big(8 << 20, 'z');
    server.MakeFile(QStringLiteral("src/big.bin"), big);
    {
        StopInTransfer<TFtpDownloadMove> w(&pane, QStringList{QStringLiteral("/src/big.bin")},
                                           QStringList{local + QStringLiteral("/big.bin")}, nullptr, nullptr,
                                           mr::YesToAll, CurrentOperationContext());
        RunWorker(w);
        EXPECT_FALSE(w.Succeeded);
    }
    EXPECT_EQ(server.Read(QStringLiteral("src/big.bin")).size(), big.size());
    EXPECT_FALSE(QFile::exists(local + QStringLiteral("/big.bin")));

    WriteFile(local + QStringLiteral("/up.bin"), big);
    {
        StopInTransfer<TFtpUploadMove> w(&pane, QStringList{local + QStringLiteral("/up.bin")},
                                         QStringList{QStringLiteral("/up.bin")}, nullptr, nullptr, mr::YesToAll,
                                         CurrentOperationContext());
        RunWorker(w);
        EXPECT_FALSE(w.Succeeded) << LogText().toStdString();
    }
    EXPECT_EQ(QFileInfo(local + QStringLiteral("/up.bin")).size(), big.size());
    EXPECT_TRUE(LogText().contains(QStringLiteral("以降全て中止")));
}

TEST(FtpMoveSizes, SizesThatDoNotMatchKeepTheSource)
{
    EnsureTestApp();
    ResetCommandState();
    CapturedLog log;
    FtpServer server({QStringLiteral("--size-offset"), QStringLiteral("1")});
    ASSERT_GT(server.Port(), 0);
    TFtpEx pane;
    server.Configure(pane);
    QTemporaryDir dir;
    server.MakeFile(QStringLiteral("a.bin"), "remote");
    WriteFile(dir.path() + QStringLiteral("/b.bin"), "local");
    TFtpDownloadMove down(&pane, {QStringLiteral("/a.bin")}, {dir.path() + QStringLiteral("/a.bin")}, nullptr,
                          nullptr, mr::YesToAll, CurrentOperationContext());
    RunWorker(down);
    TFtpUploadMove up(&pane, {dir.path() + QStringLiteral("/b.bin")}, {QStringLiteral("/b.bin")}, nullptr, nullptr,
                      mr::YesToAll, CurrentOperationContext());
    RunWorker(up);
    EXPECT_FALSE(down.Succeeded);
    EXPECT_FALSE(up.Succeeded);
    EXPECT_EQ(server.Read(QStringLiteral("a.bin")), QByteArray("remote"));
    EXPECT_TRUE(QFile::exists(dir.path() + QStringLiteral("/b.bin")));
    // The download brought fewer bytes than SIZE said: no copy is named.
    EXPECT_FALSE(QFile::exists(dir.path() + QStringLiteral("/a.bin")));
    const QString text = log.Lines().join(u'\n');
    EXPECT_TRUE(text.contains(QStringLiteral("/a.bin: ダウンロード中にサーバーのファイルが変わりました"))) << text.toStdString();
    EXPECT_EQ(text.count(QStringLiteral("サイズが一致しないため削除しません")), 1) << text.toStdString();
    ResetCommandState();
}

// What a move takes as proof before its source goes, binary and ASCII, in
// both directions: a server that sends or keeps half a file and answers
// 226 (a binary download of half of what SIZE said is no copy at all, and
// is not named); one where another client saves an equal-size new version between
// the transfer and the delete (MDTM tells it); whole transfers, also ASCII
// ones whose line ends change on the way; a server without MDTM (the size
// alone, and the log says so), and one that refuses it for the name alone
// (nothing known of the time, nothing changed). The delete's line says what
// was compared.
TEST(FtpMoveProof, SourceGoesOnlyOnceTheCopyIsProven)
{
    EnsureTestApp();
    ResetCommandState();
    struct Case {
        const char* Name;
        QStringList ServerOptions;
        bool Up;
        int TransferMode; // 0 binary, 1 ASCII
        QByteArray Bytes; // the source's
        bool Moved;
        const char* LogHas;
    };
    const QStringList half{QStringLiteral("--half-transfer")};
    const QStringList newVersion{QStringLiteral("--new-version-after-transfer")};
    const QStringList noMdtm{QStringLiteral("--refuse"), QStringLiteral("MDTM")};
    const QStringList lostAtMdtm{QStringLiteral("--mdtm-421-after-transfer")};
    const QStringList lostAtSize{QStringLiteral("--size-421-after-transfer")};
    const QStringList refusedForTheName{QStringLiteral("--deny-probe"), QStringLiteral("SIZE"), QStringLiteral("--deny-probe"),
                                        QStringLiteral("MDTM"), QStringLiteral("--deny-names"), QStringLiteral("f.txt")};
    const QByteArray text = "line one\nline two\nline three\n";
    const Case cases[] = {
        {"half, download, binary", half, false, 0, text, false, "ダウンロード中にサーバーのファイルが変わりました"},
        {"half, download, ASCII", half, false, 1, text, false, "サイズが一致しないため削除しません"},
        {"half, upload, binary", half, true, 0, text, false, "サイズが一致しないため削除しません"},
        {"half, upload, ASCII", half, true, 1, text, false, "サイズが一致しないため削除しません"},
        {"new version, download", newVersion, false, 0, text, false, "更新日時が変わったため削除しません"},
        {"new version, upload", newVersion, true, 0, text, false, "更新日時が変わったため削除しません"},
        {"whole, download, binary", {}, false, 0, text, true, "(照合: サイズと更新日時)"},
        {"whole, download, ASCII", {}, false, 1, text, true, "(照合: サイズ(改行の変換分を含む)と更新日時)"},
        // A Unix server keeps LF: a file of CR LF there cannot be told from
        // a transfer cut short by its size.
        {"whole, download, ASCII, CR LF kept", {}, false, 1, "one\r\ntwo\r\n", false,
         "改行 2 個をLFで保存する形のサイズ"},
        {"whole, upload, ASCII", {}, true, 1, text, true, "(照合: サイズ(改行の変換分を含む)と更新日時)"},
        {"whole, upload, no MDTM", noMdtm, true, 0, text, true, "(照合: サイズのみ、更新日時はサーバーが答えません)"},
        // SIZE and MDTM refused for the name alone (a rule of the host's on
        // it), where they answered for the hidden name the file was stored
        // under: the time is not known, which is no change.
        {"whole, upload, SIZE and MDTM refused for the name", refusedForTheName, true, 0, text, false,
         "更新日時が確かめられないため削除しません"},
        // The session ends (421) as the proof asks MDTM: no changed file,
        // and no answer; the question goes again on a new session, whose
        // answer is the proof. The server's words are in the log.
        {"session lost at the proof's MDTM, download", lostAtMdtm, false, 0, text, true,
         "421 Session ended by the test server."},
        {"session lost at the proof's MDTM, upload", lostAtMdtm, true, 0, text, true,
         "421 Session ended by the test server."},
        // And as it asks SIZE: the listing's size from before is no proof.
        {"session lost at the proof's SIZE, download", lostAtSize, false, 0, text, true,
         "421 Session ended by the test server."},
        {"session lost at the proof's SIZE, download, no MDTM", lostAtSize + noMdtm, false, 0, text, true,
         "421 Session ended by the test server."},
        {"session lost at the proof's SIZE, upload", lostAtSize, true, 0, text, true,
         "421 Session ended by the test server."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        CapturedLog log;
        FtpServer server(c.ServerOptions);
        ASSERT_GT(server.Port(), 0);
        TFtpEx pane;
        server.Configure(pane);
        pane.TransferMode = c.TransferMode;
        QTemporaryDir dir;
        const QString here = dir.path() + QStringLiteral("/f.txt");
        const auto w = MoveOneFile(server, pane, here, c.Up, c.Bytes);
        const QString logText = log.Lines().join(u'\n');
        EXPECT_EQ(w->Succeeded, c.Moved) << logText.toStdString();
        EXPECT_TRUE(logText.contains(QString::fromUtf8(c.LogHas))) << logText.toStdString();
        const QString changed = QStringLiteral("更新日時が変わった");
        if (!QString::fromUtf8(c.LogHas).contains(changed)) {
            EXPECT_FALSE(logText.contains(changed)) << logText.toStdString();
        }
        if (c.Up) {
            EXPECT_EQ(QFileInfo::exists(here), !c.Moved);
            EXPECT_TRUE(QFileInfo::exists(server.Local(QStringLiteral("f.txt"))));
        } else {
            EXPECT_EQ(QFileInfo::exists(server.Local(QStringLiteral("f.txt"))), !c.Moved);
            // A download shorter than the server said is not named.
            EXPECT_EQ(QFileInfo::exists(here), !QString::fromUtf8(c.LogHas).contains(QStringLiteral("ダウンロード中に")));
        }
        // A source that stays is as it was.
        if (!c.Moved && c.Up) {
            EXPECT_EQ(TreeOf(dir.path())[QStringLiteral("f.txt")], c.Bytes);
        }
        if (!c.Moved && !c.Up && c.ServerOptions == half) {
            EXPECT_EQ(server.Read(QStringLiteral("f.txt")), c.Bytes);
        }
    }
    ResetCommandState();
}

// An ASCII move takes as proof only the form the server keeps text in: the
// line ends on the wire give the size of each form, and the server's SYST
// (or SIZE in TYPE A, where it counts what it converts) says which one it
// keeps. Files of LF, of CR LF and of both, to and from a Unix server
// (LF), a Windows one (CR LF as on the wire) and one of neither kind; and
// a server that cuts a transfer at the file's size on disk, answering 226.
TEST(FtpMoveProof, TextMovesAreProvenInTheFormTheServerKeeps)
{
    EnsureTestApp();
    ResetCommandState();
    struct Case {
        const char* Name;
        QStringList ServerOptions;
        bool Up;
        QByteArray Source; // the source's bytes
        QByteArray Copy;   // what arrives at the far end
        bool Moved;
        const char* LogHas;
    };
    const QStringList windows{QStringLiteral("--syst"), QStringLiteral("Windows_NT"),
                              QStringLiteral("--ascii-keeps-crlf")};
    const QStringList neither{QStringLiteral("--syst"), QStringLiteral("MACOS Peter's Server")};
    const QStringList cut{QStringLiteral("--ascii-cut")};
    const QStringList counts{QStringLiteral("--size-in-ascii")};
    const QByteArray lf = "one\ntwo\nthree\n";
    const QByteArray crlf = "one\r\ntwo\r\nthree\r\n";
    const QByteArray mixed = "a\r\nb\nc\r\n";
    const char* const byForm = "(照合: サイズ(改行の変換分を含む)と更新日時)";
    const char* const unknownForm = "サーバーが改行をどの形で保存するか分からないため削除しません";
    const Case cases[] = {
        {"upload, LF, Unix", {}, true, lf, lf, true, byForm},
        {"upload, CR LF, Unix", {}, true, crlf, lf, true, byForm},
        {"upload, mixed, Unix", {}, true, mixed, "a\nb\nc\n", true, byForm},
        {"upload, LF, Windows", windows, true, lf, crlf, true, byForm},
        {"upload, LF, Windows, cut at the disk size", windows + cut, true, lf, "one\r\ntwo\r\nthre", false,
         "改行 3 個をCR LFで保存する形のサイズ"},
        {"upload, LF, neither", neither, true, lf, lf, false, unknownForm},
        {"download, LF, Unix", {}, false, lf, lf, true, byForm},
        {"download, CR LF, Unix", {}, false, crlf, lf, false, "改行 3 個をLFで保存する形のサイズ"},
        {"download, mixed, Unix", {}, false, mixed, "a\nb\nc\n", false, "改行 3 個をLFで保存する形のサイズ"},
        {"download, mixed, Unix counting in TYPE A", counts, false, mixed, "a\nb\nc\n", true,
         "(照合: テキストとしてのサイズと更新日時)"},
        {"download, LF, Unix, cut at the disk size", cut, false, lf, "one\ntwo\nthre", false,
         "改行 2 個をLFで保存する形のサイズ"},
        {"download, CR LF, Windows", windows, false, crlf, lf, true, byForm},
        {"download, LF, neither", neither, false, lf, lf, false, unknownForm},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        CapturedLog log;
        FtpServer server(c.ServerOptions);
        ASSERT_GT(server.Port(), 0);
        TFtpEx pane;
        server.Configure(pane);
        pane.TransferMode = 1;
        QTemporaryDir dir;
        const QString here = dir.path() + QStringLiteral("/f.txt");
        const auto w = MoveOneFile(server, pane, here, c.Up, c.Source);
        const QString text = log.Lines().join(u'\n');
        EXPECT_EQ(w->Succeeded, c.Moved) << text.toStdString();
        EXPECT_TRUE(text.contains(QString::fromUtf8(c.LogHas))) << text.toStdString();
        const QString name = QStringLiteral("f.txt");
        const QByteArray there = c.Up ? server.Read(name) : At(TreeOf(dir.path()), name);
        EXPECT_EQ(there, c.Copy);
        // The source goes only with the proof, and stays as it was.
        const bool sourceThere = c.Up ? QFileInfo::exists(here) : QFileInfo::exists(server.Local(name));
        EXPECT_EQ(sourceThere, !c.Moved);
        if (!c.Moved) {
            EXPECT_EQ(c.Up ? At(TreeOf(dir.path()), name) : server.Read(name), c.Source);
        }
    }
    ResetCommandState();
}

// The proof on its own: a count that differs from what the wire carried
// keeps the source, whichever way the server counts; the reason names the
// server's path as it is, "%" and all.
TEST(FtpMoveProof, ACountOtherThanTheWiresKeepsTheSourceAndNamesThePathAsItIs)
{
    const QString path = QStringLiteral("/r/100%2 %1.txt");
    struct Case {
        const char* Name;
        std::int64_t LineEnds, RemoteSize, TextSize;
        const char* System;
        const char* Declined; // nullptr: proven
    };
    // 14 bytes on the wire, 3 of them CR LF line ends.
    const Case cases[] = {
        {"binary, short", 0, 12, -1, "UNIX Type: L8", "(/r/100%2 %1.txt: 12 / 14)"},
        {"text counted in TYPE A, short", 3, 11, 12, "UNIX Type: L8", "(/r/100%2 %1.txt: テキストとして 12 / 14)"},
        {"text counted in TYPE A, whole", 3, 11, 14, "UNIX Type: L8", nullptr},
        {"LF form, short", 3, 10, -1, "UNIX Type: L8", "(/r/100%2 %1.txt: 10 / 11、改行 3 個をLFで"},
        {"LF form, whole", 3, 11, -1, "UNIX Type: L8", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        FtpMoveProof proof;
        proof.LocalSize = 14;
        proof.Sent = FtpTransferBytes{14, 14, c.LineEnds};
        proof.System = QString::fromLatin1(c.System);
        proof.RemotePath = path;
        proof.RemoteSize = c.RemoteSize;
        proof.TextSize = c.TextSize;
        if (!c.Declined) {
            EXPECT_NO_THROW(CheckMoveProof(proof));
            continue;
        }
        try {
            CheckMoveProof(proof);
            ADD_FAILURE() << "proven";
        } catch (const DeclinedError& e) {
            EXPECT_TRUE(e.Message().contains(QString::fromUtf8(c.Declined))) << e.Message().toStdString();
        }
    }
}

// A server that answers neither SIZE nor MDTM, and offers no MLST: the
// listing of each folder proves its files, taken once they are all there.
// A file another client changed after its store (a byte more) stays here,
// and so does its folder, while the rest goes; a listing the server cut
// short proves nothing of the names it leaves out: they stay, and say so,
// while the files of a folder listed whole go.
TEST(FtpMoveProof, FilesSizeDoesNotAnswerForAreProvenByTheirFoldersListing)
{
    EnsureTestApp();
    ResetCommandState();
    const QStringList noProbes{QStringLiteral("--deny-probe"), QStringLiteral("SIZE"), QStringLiteral("--deny-probe"),
                               QStringLiteral("MDTM"), QStringLiteral("--no-mlst")};
    struct Case {
        const char* Name;
        QStringList ServerArgs;
        int Listed;              // old files in /up/src, listed before ours ("0old…")
        QStringList Stay;        // the sources that stay
        const char* StayingSays; // on the line of each
    };
    const Case cases[] = {
        {"all proven", noProbes, 0, {}, nullptr},
        {"one changed after its store", noProbes + QStringList{QStringLiteral("--grow-after-rename"), QStringLiteral("b.txt")},
         0, {QStringLiteral("b.txt")}, "サイズが一致しないため削除しません"},
        // MLST tells the upload each name is free; the proof's listing, of
        // more than three names, is cut.
        {"listing cut short",
         QStringList{QStringLiteral("--deny-probe"), QStringLiteral("SIZE"), QStringLiteral("--deny-probe"),
                     QStringLiteral("MDTM"), QStringLiteral("--list-cap"), QStringLiteral("3")},
         3,
         {QStringLiteral("a.txt"), QStringLiteral("b.txt")}, "サーバーが一覧を途中で切ったため確かめられず削除しません"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        CapturedLog log;
        FtpServer server(c.ServerArgs);
        ASSERT_GT(server.Port(), 0);
        for (int i = 0; i < c.Listed; ++i) server.MakeFile(QStringLiteral("up/src/0old%1").arg(i), "old");
        server.MakeDir(QStringLiteral("up"));
        TFtpEx pane;
        server.Configure(pane);
        QTemporaryDir dir;
        const Tree tree = {
            {QStringLiteral("src"), "<dir>"},
            {QStringLiteral("src/a.txt"), "alpha"},
            {QStringLiteral("src/b.txt"), "beta"},
            {QStringLiteral("src/sub"), "<dir>"},
            {QStringLiteral("src/sub/c.txt"), "gamma"},
        };
        MakeTree(dir.path(), tree);
        TFtpUploadMove w(&pane, {dir.path() + QStringLiteral("/src")}, {QStringLiteral("/up/src")}, nullptr, nullptr,
                         mr::YesToAll, CurrentOperationContext());
        RunWorker(w);
        const QString text = Joined(log);
        EXPECT_EQ(w.Succeeded, c.Stay.isEmpty()) << text.toStdString();
        const Tree here = TreeOf(dir.path());
        for (const QString& rel : {QStringLiteral("a.txt"), QStringLiteral("b.txt"), QStringLiteral("sub/c.txt")}) {
            const QByteArray bytes = At(tree, QStringLiteral("src/") + rel);
            const bool stays = c.Stay.contains(rel);
            EXPECT_EQ(At(here, QStringLiteral("src/") + rel), stays ? bytes : QByteArray("<missing>"))
                << rel.toStdString() << "\n" << text.toStdString();
            if (stays)
                EXPECT_TRUE(text.contains(QStringLiteral("DelFile: ") + rel + QStringLiteral(" .... 失敗"))) << text.toStdString();
            else
                EXPECT_EQ(server.Read(QStringLiteral("up/src/") + rel), bytes) << rel.toStdString();
        }
        if (c.StayingSays) {
            EXPECT_TRUE(text.contains(QString::fromUtf8(c.StayingSays))) << text.toStdString();
        }
        // A folder goes once emptied, and only then.
        EXPECT_EQ(QFileInfo::exists(dir.path() + QStringLiteral("/src")), !c.Stay.isEmpty());
        EXPECT_FALSE(QFileInfo::exists(dir.path() + QStringLiteral("/src/sub")));
    }
    ResetCommandState();
}

// A user who may not rename still moves files onto existing ones once he
// agrees to storing straight onto them; declined, or for one who may not
// store, both sides stay as they were.
TEST(FtpMovePermissions, UploadMoveWithoutRenameReplacesAndWithoutStoreKeeps)
{
    EnsureTestApp();
    ResetCommandState();
    struct Case {
        const char* User;
        int InPlace; // the answer to storing straight onto an old file
        bool Succeeds;
        bool Moved;
    };
    // Declined, the files are not stored: the operation failed.
    for (const Case c : {Case{"norename", mr::YesToAll, true, true}, Case{"norename", mr::No, false, false},
                         Case{"reader", mr::YesToAll, false, false}}) {
        SCOPED_TRACE(c.User);
        SCOPED_TRACE(c.InPlace);
        CapturedLog log;
        FtpServer server;
        ASSERT_GT(server.Port(), 0);
        TFtpEx pane;
        server.Configure(pane);
        pane.Username = QString::fromLatin1(c.User);
        Answers answers;
        answers.StoreInPlace = c.InPlace;
        QTemporaryDir dir;
        server.MakeFile(QStringLiteral("a.txt"), "old");
        server.MakeFile(QStringLiteral("b.txt"), "old");
        WriteFile(dir.path() + QStringLiteral("/a.txt"), "new");
        WriteFile(dir.path() + QStringLiteral("/b.txt"), "new");
        MoveOptions overwrite;
        overwrite.ConfrictMode = ConfrictOverwrite;
        TFtpUploadMove w(&pane, {dir.path() + QStringLiteral("/a.txt"), dir.path() + QStringLiteral("/b.txt")},
                         {QStringLiteral("/a.txt"), QStringLiteral("/b.txt")}, nullptr, &overwrite, mr::YesToAll,
                         CurrentOperationContext());
        RunWorker(w);
        EXPECT_EQ(w.Succeeded, c.Succeeds) << log.Lines().join(u'\n').toStdString();
        const Tree remote = c.Moved ? Tree{{QStringLiteral("a.txt"), "new"}, {QStringLiteral("b.txt"), "new"}}
                                    : Tree{{QStringLiteral("a.txt"), "old"}, {QStringLiteral("b.txt"), "old"}};
        EXPECT_EQ(TreeOf(server.Root()), remote);
        const Tree here = c.Moved ? Tree{} : Tree{{QStringLiteral("a.txt"), "new"}, {QStringLiteral("b.txt"), "new"}};
        EXPECT_EQ(TreeOf(dir.path()), here);
    }
    ResetCommandState();
}

// A stop while the server is slow to answer a rename (its reply comes a byte
// a second, after the rename was done): the step ends within a few seconds
// as a stop, never as a lost connection, in every walk that renames: the
// upload's and the upload-move's final rename, the move's whole-folder one.
TEST(FtpMoveStop, AStopWhileTheServerAnswersARenameReadsAsAStop)
{
    EnsureTestApp();
    struct Case {
        const char* Name;
        const char* Renamed; // what the rename makes on the server
        std::function<std::unique_ptr<TFtpThread>(TFtpEx&, const QString&)> Make;
    };
    const Case cases[] = {
        {"upload", "up/a.txt",
         [](TFtpEx& pane, const QString& local) {
             return std::make_unique<TFtpUpload>(&pane, QStringList{local + QStringLiteral("/a.txt")},
                                                 QStringList{QStringLiteral("/up/a.txt")}, nullptr, nullptr, mr::YesToAll,
                                                 CurrentOperationContext());
         }},
        {"upload-move", "up/a.txt",
         [](TFtpEx& pane, const QString& local) {
             return std::make_unique<TFtpUploadMove>(&pane, QStringList{local + QStringLiteral("/a.txt")},
                                                     QStringList{QStringLiteral("/up/a.txt")}, nullptr, nullptr,
                                                     mr::YesToAll, CurrentOperationContext());
         }},
        {"move of a folder within the server", "up/top",
         [](TFtpEx& pane, const QString&) {
             return std::make_unique<TFtpMove>(&pane, QStringList{QStringLiteral("/src/top")},
                                               QStringList{QStringLiteral("/up/top")}, nullptr, nullptr, mr::YesToAll,
                                               CurrentOperationContext());
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        ResetCommandState();
        CapturedLog log;
        FtpServer server({QStringLiteral("--dribble-reply"), QStringLiteral("RNTO")});
        ASSERT_GT(server.Port(), 0);
        server.MakeDir(QStringLiteral("up"));
        server.MakeFile(QStringLiteral("src/top/b.txt"), "beta");
        TFtpEx pane;
        server.Configure(pane);
        ProgressAnswers answers;
        QTemporaryDir dir;
        WriteFile(dir.path() + QStringLiteral("/a.txt"), "alpha");
        const auto w = c.Make(pane, dir.path());
        w->StartNow();
        const QString renamed = server.Local(QString::fromLatin1(c.Renamed));
        QElapsedTimer t;
        t.start();
        while (!QFileInfo::exists(renamed) && !w->IsFinished() && t.elapsed() < 20000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        ASSERT_TRUE(QFileInfo::exists(renamed));
        ASSERT_FALSE(w->IsFinished());
        w->Stop();
        t.restart();
        while (!w->IsFinished() && t.elapsed() < 30000) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        ASSERT_TRUE(w->IsFinished());
        w->WaitIfStarted();
        EXPECT_LT(t.elapsed(), 5000);
        EXPECT_FALSE(w->Succeeded);
        const QString text = log.Lines().join(u'\n');
        EXPECT_TRUE(text.contains(QStringLiteral("失敗: 中止"))) << text.toStdString();
        EXPECT_FALSE(text.contains(QStringLiteral("接続されていません"))) << text.toStdString();
    }
    ResetCommandState();
}

// Conflicts and read-only files each have their own remembered answer: yes
// to all in one never answers the other.
TEST_F(Moves, UploadRemembersConflictAndReadOnlyAnswersApart)
{
    struct Case {
        const char* Name;
        std::vector<Answers::Conflict> Conflicts;
        std::vector<int> ReadOnly;
        int ConflictsAsked, ReadOnlyAsked;
    };
    const Case cases[] = {
        {"yes to all for conflicts", {{mr::YesToAll, ConfrictOverwrite}}, {mr::Yes, mr::Yes}, 1, 2},
        {"yes to all for read-only", {{mr::Yes, ConfrictOverwrite}, {mr::Yes, ConfrictOverwrite}}, {mr::YesToAll}, 2, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        answers.Conflicts.assign(c.Conflicts.begin(), c.Conflicts.end());
        answers.ReadOnly.assign(c.ReadOnly.begin(), c.ReadOnly.end());
        answers.ConflictsAsked = answers.ReadOnlyAsked = 0;
        QStringList sources, dests;
        for (const QString& name : {QStringLiteral("1.txt"), QStringLiteral("2.txt")}) {
            WriteFile(local + u'/' + name, "new");
            QFile::setPermissions(local + u'/' + name, QFile::ReadOwner | QFile::ReadGroup);
            server.MakeFile(name, "old");
            sources << local + u'/' + name;
            dests << u'/' + name;
        }
        TFtpUploadMove w(&pane, sources, dests, nullptr, nullptr, mr::Yes, CurrentOperationContext());
        RunWorker(w);
        EXPECT_TRUE(w.Succeeded) << LogText().toStdString();
        EXPECT_EQ(answers.ConflictsAsked, c.ConflictsAsked);
        EXPECT_EQ(answers.ReadOnlyAsked, c.ReadOnlyAsked);
        EXPECT_EQ(server.Read(QStringLiteral("1.txt")), QByteArray("new"));
        EXPECT_EQ(server.Read(QStringLiteral("2.txt")), QByteArray("new"));
        EXPECT_FALSE(QFile::exists(sources[0]));
        EXPECT_FALSE(QFile::exists(sources[1]));
    }

    // A read-only file the user keeps: up on the server and still here.
    WriteFile(local + QStringLiteral("/ro.txt"), "ro");
    QFile::setPermissions(local + QStringLiteral("/ro.txt"), QFile::ReadOwner);
    answers.ReadOnly = {mr::No};
    TFtpUploadMove w(&pane, {local + QStringLiteral("/ro.txt")}, {QStringLiteral("/ro.txt")}, nullptr, nullptr,
                     mr::YesToAll, CurrentOperationContext());
    RunWorker(w);
    EXPECT_TRUE(QFile::exists(local + QStringLiteral("/ro.txt")));
    EXPECT_EQ(server.Read(QStringLiteral("ro.txt")), QByteArray("ro"));
    EXPECT_TRUE(LogText().contains(QStringLiteral("中止:なにもしない")));
}

// What the program itself declines fails that item alone: a copy the move
// cannot prove (a download-move of a text file with both kinds of line
// end), a file saved over while it went up (an upload-move). The entries
// selected after it are moved, and the operation ends failed, not stopped.
TEST_F(Moves, ADeclinedItemFailsAloneAndTheLaterSelectedOnesMove)
{
    struct Case {
        const char* Name;
        Way W;
        int TransferMode;
        const char* Declined;
        const char* LogHas;
        const char* End;
    };
    const Case cases[] = {
        {"download-move, a copy that cannot be proven", Way::Down, 1, "mixed.txt",
         "FtpDelete: mixed.txt .... 失敗: サイズが一致しないため削除しません", "FtpDownloadMove 終了 fail:1"},
        {"upload-move, a file saved over while it went up", Way::Up, 0, "big.bin",
         "DelFile: big.bin .... 失敗: 転送中に変更されたため削除しません", "FtpUpload 終了 fail:1"},
    };
    const QByteArray big(1 << 20, 'b');
    const Tree sources{{QStringLiteral("mixed.txt"), "a\r\nb\nc\r\n"},
                       {QStringLiteral("big.bin"), big},
                       {QStringLiteral("later.txt"), "later\n"},
                       {QStringLiteral("dir"), "<dir>"},
                       {QStringLiteral("dir/in.txt"), "in\n"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        const QString declined = QString::fromLatin1(c.Declined);
        Tree tree = sources;
        tree.erase(declined == QLatin1String("big.bin") ? QStringLiteral("mixed.txt") : QStringLiteral("big.bin"));
        MakeTree(SourceRoot(c.W), tree);
        QDir().mkpath(DestRoot(c.W));
        pane.TransferMode = c.TransferMode;
        QStringList from, to;
        for (const QString& rel : {declined, QStringLiteral("later.txt"), QStringLiteral("dir")}) {
            from << SourcePath(c.W, rel);
            to << DestPath(c.W, rel);
        }
        const qsizetype before = log.Lines().size();
        std::unique_ptr<TFileOperationThread> w;
        if (c.W == Way::Up) {
            auto up = std::make_unique<MeanwhileInTransfer<TFtpUploadMove>>(&pane, from, to, nullptr, nullptr,
                                                                          mr::YesToAll, CurrentOperationContext());
            // Saved over in place: as many bytes, other ones.
            up->Meanwhile = [&] {
                QFile f(SourceRoot(c.W) + u'/' + declined);
                if (f.open(QIODevice::ReadWrite)) f.write(QByteArray(big.size(), 'B'));
            };
            w = std::move(up);
        } else {
            w = std::make_unique<TFtpDownloadMove>(&pane, from, to, nullptr, nullptr, mr::YesToAll,
                                                   CurrentOperationContext());
        }
        RunWorker(*w);
        const bool succeeded = w->Succeeded;
        w.reset(); // its log scope ends with it
        const QStringList lines = log.Lines().mid(before);
        const QString text = lines.join(u'\n');
        EXPECT_FALSE(succeeded);
        EXPECT_TRUE(text.contains(QString::fromUtf8(c.LogHas))) << text.toStdString();
        EXPECT_EQ(lines.last(), QString::fromUtf8(c.End)) << text.toStdString();
        EXPECT_FALSE(text.contains(QStringLiteral(" 中止\n"))) << text.toStdString();
        // The declined source stays; everything after it moved.
        const Tree left = TreeOf(SourceRoot(c.W));
        EXPECT_EQ(left.size(), 1u) << text.toStdString();
        EXPECT_EQ(left.count(declined), 1u);
        const Tree arrived = TreeOf(DestRoot(c.W));
        EXPECT_EQ(At(arrived, QStringLiteral("later.txt")), QByteArray("later\n"));
        EXPECT_EQ(At(arrived, QStringLiteral("dir/in.txt")), QByteArray("in\n"));
        QDir(SourceRoot(c.W)).removeRecursively();
        QDir(DestRoot(c.W)).removeRecursively();
    }
}

// An upload-move meets read-only entries as the local move does: a folder
// without write permission is asked about once, before anything of it
// goes (yes: it goes, or gets its mode back where something in it stays;
// no: it stays whole and nothing of it is taken), and a read-only file the
// answer keeps keeps its folder. The rest goes on and nothing fails. Run
// without the DAC capabilities, which would let root remove the entries
// anyway.
TEST_F(Moves, UploadMoveAsksOnceAboutReadOnlyEntriesAndKeepsWhatTheAnswerKeeps)
{
    struct Case {
        const char* Name;
        Tree Source;                                   // below the source root; S is selected
        std::vector<std::pair<const char*, mode_t>> Modes; // read-only entries
        std::vector<int> Answers;                      // to the read-only questions, in turn
        Tree Left;                                     // in the source root afterwards
        Tree Arrived;                                  // in the destination afterwards
    };
    const QString S = QStringLiteral("S"), Sro = QStringLiteral("S/ro"), Ssub = QStringLiteral("S/ro/sub");
    const QString z = QStringLiteral("S/z.txt"), a = QStringLiteral("S/ro/a.txt"), b = QStringLiteral("S/ro/sub/b.txt");
    const QString keep = QStringLiteral("S/ro/keep.txt"), roFile = QStringLiteral("S/ro.txt");
    const Case cases[] = {
        {"folder, yes", {{z, "z"}, {a, "a"}, {b, "b"}}, {{"S/ro", 0555}}, {mr::Yes}, {},
         {{S, "<dir>"}, {z, "z"}, {Sro, "<dir>"}, {a, "a"}, {Ssub, "<dir>"}, {b, "b"}}},
        {"folder, no", {{z, "z"}, {a, "a"}, {b, "b"}}, {{"S/ro", 0555}}, {mr::No},
         {{S, "<dir>"}, {Sro, "<dir>"}, {a, "a"}, {Ssub, "<dir>"}, {b, "b"}}, {{S, "<dir>"}, {z, "z"}}},
        {"folder, yes; a read-only file in it, no", {{z, "z"}, {a, "a"}, {keep, "k"}},
         {{"S/ro", 0555}, {"S/ro/keep.txt", 0444}}, {mr::Yes, mr::No}, {{S, "<dir>"}, {Sro, "<dir>"}, {keep, "k"}},
         {{S, "<dir>"}, {z, "z"}, {Sro, "<dir>"}, {a, "a"}, {keep, "k"}}},
        {"file, no", {{z, "z"}, {roFile, "r"}}, {{"S/ro.txt", 0444}}, {mr::No}, {{S, "<dir>"}, {roFile, "r"}},
         {{S, "<dir>"}, {z, "z"}, {roFile, "r"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        const QString src = SourceRoot(Way::Up);
        MakeTree(src, c.Source);
        // Innermost first, so that a file gets its mode before its folder.
        for (auto m = c.Modes.rbegin(); m != c.Modes.rend(); ++m)
            ::chmod(tree::N(src + u'/' + QString::fromLatin1(m->first)).c_str(), m->second);
        answers.ReadOnly.assign(c.Answers.begin(), c.Answers.end());
        answers.ReadOnlyAsked = 0;
        const qsizetype before = log.Lines().size();
        bool moved = false;
        {
            LoweredDac dac;
            const std::string probe = tree::N(src + QStringLiteral("/S/ro/.probe"));
            const int fd = ::open(probe.c_str(), O_CREAT | O_WRONLY | O_CLOEXEC, 0600);
            if (fd >= 0) {
                ::close(fd);
                ::unlink(probe.c_str());
                if (QFileInfo(src + QStringLiteral("/S/ro")).isDir()) GTEST_SKIP() << "the folder can still be written";
            }
            moved = Move(Way::Up, {S});
        }
        const QString text = log.Lines().mid(before).join(u'\n');
        // Each mode as the user left it, where the entry stays.
        for (const auto& [rel, mode] : c.Modes) {
            struct stat st {};
            const std::string path = tree::N(src + u'/' + QString::fromLatin1(rel));
            if (::lstat(path.c_str(), &st) == 0) {
                EXPECT_EQ(st.st_mode & 07777, mode) << rel;
            }
            ::chmod(path.c_str(), S_ISDIR(st.st_mode) ? 0755 : 0644);
        }
        EXPECT_TRUE(moved) << text.toStdString();
        EXPECT_FALSE(text.contains(QStringLiteral("失敗"))) << text.toStdString();
        EXPECT_EQ(answers.ReadOnlyAsked, int(c.Answers.size()));
        EXPECT_EQ(TreeOf(src), c.Left) << text.toStdString();
        EXPECT_EQ(TreeOf(DestRoot(Way::Up)), c.Arrived) << text.toStdString();
        QDir(src).removeRecursively();
        QDir(DestRoot(Way::Up)).removeRecursively();
    }
}

// A folder moved onto itself or into its own subtree: refused before
// anything moves.
TEST_F(Moves, FolderIsNeverMovedIntoItself)
{
    MakeTree(server.Local(QStringLiteral("src")), kSample);
    const struct {
        const char* Name;
        QString Dest;
    } cases[] = {
        {"itself", QStringLiteral("/src/top")},
        {"itself, trailing slash", QStringLiteral("/src/top/")},
        {"below", QStringLiteral("/src/top/sub/top")},
        {"deep below", QStringLiteral("/src/top/sub/deep/top")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        TFtpMove w(&pane, {QStringLiteral("/src/top")}, {c.Dest}, nullptr, nullptr, mr::YesToAll,
                   CurrentOperationContext());
        RunWorker(w);
        EXPECT_FALSE(w.Succeeded);
        EXPECT_TRUE(LogText().contains(QStringLiteral("再帰処理の依存関係です。")));
        EXPECT_EQ(TreeOf(server.Local(QStringLiteral("src"))), kSample);
    }
    // A sibling whose name merely begins the same is no subtree.
    EXPECT_FALSE(TDirSearchFtpToFtp::Inside(QStringLiteral("/src/top"), QStringLiteral("/src/topper")));
    EXPECT_TRUE(TDirSearchFtpToFtp::Inside(QStringLiteral("/"), QStringLiteral("/x")));
}

// A folder whose name is taken at the destination is merged entry by entry.
TEST_F(Moves, WithinServerMergesIntoAnExistingFolder)
{
    MakeTree(server.Local(QStringLiteral("src")), kSample);
    MakeTree(server.Local(QStringLiteral("dst")), {{QStringLiteral("top/other.txt"), "other"}});
    ASSERT_TRUE(Move(Way::Within, {QStringLiteral("top")})) << LogText().toStdString();
    Tree expected = kSample;
    expected[QStringLiteral("top/other.txt")] = "other";
    EXPECT_EQ(TreeOf(server.Local(QStringLiteral("dst"))), expected);
    EXPECT_EQ(TreeOf(server.Local(QStringLiteral("src"))), Tree{});
    const QString text = LogText();
    EXPECT_TRUE(text.contains(QStringLiteral("FtpMakeDir: /dst/top")));
    EXPECT_TRUE(text.contains(QStringLiteral("FtpMoveFile: a.txt")));
    EXPECT_TRUE(text.contains(QStringLiteral("FtpRemoveDir: top")));
}

// --- Delete ------------------------------------------------------------------------------

// A delete's filter and options, and what it leaves of its tree.
struct DeleteCase {
    const char* Name;
    const FindCriteria* Criteria;
    const DeleteOptions* Options;
    Tree Left;
};

class Deletes : public Moves {
protected:
    bool Delete(const QStringList& paths, const FindCriteria* criteria = nullptr,
                const DeleteOptions* options = nullptr)
    {
        TFtpDelete w(&pane, paths, criteria, options, CurrentOperationContext());
        RunWorker(w);
        return w.Succeeded;
    }
};

TEST_F(Deletes, TreeGoesDepthFirst)
{
    MakeTree(server.Root(), kSample);
    server.MakeFile(QStringLiteral("stay.txt"), "s");
    ASSERT_TRUE(Delete({QStringLiteral("/top")})) << LogText().toStdString();
    EXPECT_EQ(TreeOf(server.Root()), (Tree{{QStringLiteral("stay.txt"), "s"}}));
    // Every folder after its contents, the selected one last.
    const QStringList folders = Targets(LogText(), QStringLiteral("DeleteDirFtp"));
    ASSERT_EQ(folders.size(), 4) << folders.join(u' ').toStdString();
    EXPECT_EQ(folders.last(), QStringLiteral("/top"));
    EXPECT_LT(folders.indexOf(QStringLiteral("/top/sub/deep")), folders.indexOf(QStringLiteral("/top/sub")));
    EXPECT_EQ(Targets(LogText(), QStringLiteral("FtpDelete")).size(), 4);
}

TEST_F(Deletes, FiltersAndKeptFolders)
{
    const Tree source = {
        {QStringLiteral("top"), "<dir>"},
        {QStringLiteral("top/a.txt"), "a"},
        {QStringLiteral("top/b.bin"), "b"},
        {QStringLiteral("top/sub"), "<dir>"},
        {QStringLiteral("top/sub/c.txt"), "c"},
        {QStringLiteral("top/keep"), "<dir>"},
        {QStringLiteral("top/keep/inner"), "<dir>"},
        {QStringLiteral("top/keep/inner/e.bin"), "e"},
        {QStringLiteral("top/skipdir"), "<dir>"},
        {QStringLiteral("top/skipdir/g.txt"), "g"},
    };
    FindCriteria txt;
    txt.FilePattern = QStringLiteral("*.txt");
    txt.ExcDirPattern = QStringLiteral("skip*");
    DeleteOptions keepFolders;
    keepFolders.NoDelEmptyDir = true;
    const DeleteCase cases[] = {
        {"txt files",
         &txt,
         nullptr,
         {{QStringLiteral("top"), "<dir>"},
          {QStringLiteral("top/b.bin"), "b"},
          {QStringLiteral("top/keep"), "<dir>"},
          {QStringLiteral("top/keep/inner"), "<dir>"},
          {QStringLiteral("top/keep/inner/e.bin"), "e"},
          {QStringLiteral("top/skipdir"), "<dir>"},
          {QStringLiteral("top/skipdir/g.txt"), "g"}}},
        {"folders kept",
         nullptr,
         &keepFolders,
         {{QStringLiteral("top"), "<dir>"},
          {QStringLiteral("top/sub"), "<dir>"},
          {QStringLiteral("top/keep"), "<dir>"},
          {QStringLiteral("top/keep/inner"), "<dir>"},
          {QStringLiteral("top/skipdir"), "<dir>"}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        MakeTree(server.Root(), source);
        ASSERT_TRUE(Delete({QStringLiteral("/top")}, c.Criteria, c.Options)) << LogText().toStdString();
        EXPECT_EQ(TreeOf(server.Root()), c.Left);
        QDir(server.Local(QStringLiteral("top"))).removeRecursively();
    }
}

// A folder no ls-style line vouches for (a DOS listing) is sent DELE first,
// which takes a link away, only where the walk would remove the folder
// itself: never under "remove no folder" or a filter that may leave
// something in it, on a server whose DELE takes a folder whole.
TEST(FtpDeleteFirst, DeleGoesOnlyToAFolderTheWalkWouldRemove)
{
    EnsureTestApp();
    ResetCommandState();
    const Tree source = {
        {QStringLiteral("top"), "<dir>"},
        {QStringLiteral("top/a.txt"), "a"},
        {QStringLiteral("top/b.bin"), "b"},
        {QStringLiteral("top/notes.txt"), "<dir>"},
        {QStringLiteral("top/notes.txt/keep.bin"), "k"},
        {QStringLiteral("top/sub"), "<dir>"},
        {QStringLiteral("top/sub/c.txt"), "c"},
    };
    FindCriteria txt;
    txt.FilePattern = QStringLiteral("*.txt");
    DeleteOptions keepFolders;
    keepFolders.NoDelEmptyDir = true;
    const DeleteCase cases[] = {
        {"everything", nullptr, nullptr, {}},
        {"remove no folder",
         nullptr,
         &keepFolders,
         {{QStringLiteral("top"), "<dir>"},
          {QStringLiteral("top/notes.txt"), "<dir>"},
          {QStringLiteral("top/sub"), "<dir>"}}},
        {"txt files, a folder named like one",
         &txt,
         nullptr,
         {{QStringLiteral("top"), "<dir>"},
          {QStringLiteral("top/b.bin"), "b"},
          {QStringLiteral("top/notes.txt"), "<dir>"},
          {QStringLiteral("top/notes.txt/keep.bin"), "k"}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        CapturedLog log;
        FtpServer server({QStringLiteral("--dos-list"), QStringLiteral("--dele-takes-folders")});
        ASSERT_GT(server.Port(), 0);
        TFtpEx pane;
        server.Configure(pane);
        MakeTree(server.Root(), source);
        TFtpDelete w(&pane, {QStringLiteral("/top")}, c.Criteria, c.Options, CurrentOperationContext());
        RunWorker(w);
        EXPECT_TRUE(w.Succeeded) << log.Lines().join(u'\n').toStdString();
        EXPECT_EQ(TreeOf(server.Root()), c.Left) << log.Lines().join(u'\n').toStdString();
    }
    ResetCommandState();
}

// A server that answers each refused CWD later than the last (Pure-FTPd
// adds 0.1 s each time, then drops the session): 40 files moved into an
// empty folder take a few times what their plain renames (RNFR, RNTO) take
// on the same server in the same run, not a wait that grows per file.
TEST(FtpMoveCost, ASlowerRefusalOfEachCwdDoesNotSlowTheMove)
{
    EnsureTestApp();
    ResetCommandState();
    constexpr int kFiles = 40;
    CapturedLog log;
    FtpServer server({QStringLiteral("--slow-refused-cwd"), QStringLiteral("0.02")});
    ASSERT_GT(server.Port(), 0);
    QStringList sources, dests;
    for (int i = 0; i < kFiles; ++i) {
        const QString name = QStringLiteral("f%1.txt").arg(i);
        server.MakeFile(QStringLiteral("src/") + name, "file " + QByteArray::number(i));
        sources << QStringLiteral("/src/") + name;
        dests << QStringLiteral("/dst/") + name;
    }
    server.MakeDir(QStringLiteral("dst"));
    server.MakeDir(QStringLiteral("aside"));
    // The same files renamed by a plain client, out and back.
    const qint64 plainMs = PlainRenameMs(server, sources);
    QElapsedTimer t;

    TFtpEx pane;
    server.Configure(pane);
    TFtpMove w(&pane, sources, dests, nullptr, nullptr, mr::YesToAll, CurrentOperationContext());
    t.start();
    RunWorker(w);
    const qint64 moveMs = t.elapsed();
    EXPECT_TRUE(w.Succeeded) << Joined(log).toStdString();
    for (int i = 0; i < kFiles; ++i)
        EXPECT_EQ(server.Read(QStringLiteral("dst/f%1.txt").arg(i)), "file " + QByteArray::number(i));
    // Before, each file waited on a refused CWD: 0.02 s × (1 + … + 40),
    // 16 s in all.
    EXPECT_LE(moveMs, 5 * plainMs + 2000) << "plain renames " << plainMs << " ms";
    ResetCommandState();
}

// A selection at the end of a large folder costs what the same operation
// costs where the folder holds little more: each selected entry is found in
// its folder's one listing by its path, not by a pass over the listing.
// The size of 3,000 files selected at the end of a folder of 40,000 takes
// about what the size of that folder as one item takes (which walks every
// entry), and their move within about what the move of 3,000 files out of
// a folder of their own takes, beside the larger listing: figures of the
// same run. Before, each selected file joined and compared a path for
// every entry listed before it: 111 million of them.
TEST(FtpMoveCost, ASelectionAtTheEndOfALargeFolderCostsAsInASmallOne)
{
    EnsureTestApp();
    ResetCommandState();
    constexpr int kEntries = 40000;
    constexpr int kSelected = 3000;
    CapturedLog log;
    FtpServer server;
    ASSERT_GT(server.Port(), 0);
    const auto name = [](int i) { return QStringLiteral("e%1.dat").arg(i, 5, 10, QLatin1Char('0')); };
    QStringList fromBig, toBig, fromSmall, toSmall;
    server.MakeDir(QStringLiteral("big"));
    server.MakeDir(QStringLiteral("small"));
    const auto plant = [&](const QString& rel) {
        QFile f(server.Local(rel));
        if (f.open(QIODevice::WriteOnly)) f.write("x");
    };
    for (int i = 0; i < kEntries; ++i) plant(QStringLiteral("big/") + name(i));
    for (int i = kEntries - kSelected; i < kEntries; ++i) {
        plant(QStringLiteral("small/") + name(i));
        fromBig << QStringLiteral("/big/") + name(i);
        toBig << QStringLiteral("/dst/") + name(i);
        fromSmall << QStringLiteral("/small/") + name(i);
        toSmall << QStringLiteral("/dst2/") + name(i);
    }
    server.MakeDir(QStringLiteral("dst"));
    server.MakeDir(QStringLiteral("dst2"));
    const auto timed = [&](TFileOperationThread& w) {
        QElapsedTimer t;
        t.start();
        RunWorker(w);
        EXPECT_TRUE(w.Succeeded) << Joined(log).toStdString();
        return t.elapsed();
    };
    TFtpEx pane;
    server.Configure(pane);
    const OperationContext context = CurrentOperationContext();
    TFtpCalcDir whole(&pane, {QStringLiteral("/big")}, context);
    const qint64 wholeMs = timed(whole);
    TFtpCalcDir selected(&pane, fromBig, context);
    const qint64 selectedMs = timed(selected);
    EXPECT_LE(selectedMs, 2 * wholeMs + 1000) << "the folder as one item " << wholeMs << " ms";

    TFtpMove small(&pane, fromSmall, toSmall, nullptr, nullptr, mr::YesToAll, context);
    const qint64 smallMs = timed(small);
    TFtpMove big(&pane, fromBig, toBig, nullptr, nullptr, mr::YesToAll, context);
    const qint64 bigMs = timed(big);
    EXPECT_LE(bigMs, smallMs * 3 / 2 + 2 * wholeMs + 1000)
        << "from a folder of their own " << smallMs << " ms, the size of the large one " << wholeMs << " ms";
    EXPECT_EQ(server.Read(QStringLiteral("dst/") + name(kEntries - 1)), QByteArray("x"));
    EXPECT_EQ(QDir(server.Local(QStringLiteral("big"))).count(), uint(kEntries - kSelected + 2));
    ResetCommandState();
}

// A folder the server will not list is passed over by a delete and a move
// within the server: it stays with the folders above it, the rest of the
// selection goes, and the operation fails naming it. A move that made the
// folder's destination (its rename refused) takes it back, empty, and says
// so; with a name filter, folders are made only for the files that arrive.
TEST(FtpMoveListing, UnlistableFolderStaysWithTheFoldersAboveIt)
{
    EnsureTestApp();
    ResetCommandState();
    const Tree kept{{QStringLiteral("src"), "<dir>"},
                    {QStringLiteral("src/top"), "<dir>"},
                    {QStringLiteral("src/top/locked"), "<dir>"},
                    {QStringLiteral("src/top/locked/secret.txt"), "s"}};
    const Tree moved{{QStringLiteral("dst"), "<dir>"},
                     {QStringLiteral("dst/last.txt"), "l"},
                     {QStringLiteral("dst/top"), "<dir>"},
                     {QStringLiteral("dst/top/a.txt"), "a"},
                     {QStringLiteral("dst/top/z"), "<dir>"},
                     {QStringLiteral("dst/top/z/after.txt"), "z"}};
    enum Kind { Delete, MoveFiltered, MoveWhole };
    struct Case {
        const char* Name;
        Kind How;
    };
    const Case cases[] = {
        {"delete", Delete},
        {"move within the server, filtered", MoveFiltered},
        {"move within the server, the folders' renames refused", MoveWhole},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        CapturedLog log;
        QStringList args{QStringLiteral("--no-list"), QStringLiteral("src/top/locked")};
        // The first and third renames: /src/top and /src/top/locked, the
        // rename of a.txt between them.
        if (c.How == MoveWhole)
            args << QStringLiteral("--refuse-rename") << QStringLiteral("1") << QStringLiteral("--refuse-rename")
                 << QStringLiteral("3");
        FtpServer server(args);
        ASSERT_GT(server.Port(), 0);
        MakeTree(server.Root(), {{QStringLiteral("src/top/a.txt"), "a"},
                                 {QStringLiteral("src/top/locked/secret.txt"), "s"},
                                 {QStringLiteral("src/top/z/after.txt"), "z"},
                                 {QStringLiteral("src/last.txt"), "l"}});
        TFtpEx pane;
        server.Configure(pane);
        ProgressAnswers answers;
        const QStringList sources{QStringLiteral("/src/top"), QStringLiteral("/src/last.txt")};
        std::unique_ptr<TFtpThread> w;
        // With a name filter the move walks the folder rather than renaming it whole.
        FindCriteria txt;
        txt.FilePattern = QStringLiteral("*.txt");
        if (c.How == Delete) {
            w = std::make_unique<TFtpDelete>(&pane, sources, nullptr, nullptr, CurrentOperationContext());
        } else {
            server.MakeDir(QStringLiteral("dst"));
            w = std::make_unique<TFtpMove>(&pane, sources, QStringList{QStringLiteral("/dst/top"), QStringLiteral("/dst/last.txt")},
                                           c.How == MoveFiltered ? &txt : nullptr, nullptr, mr::YesToAll,
                                           CurrentOperationContext());
        }
        RunWorker(*w);
        const QString text = log.Lines().join(u'\n');
        EXPECT_FALSE(w->Succeeded);
        Tree expected = kept;
        if (c.How != Delete) expected.insert(moved.begin(), moved.end());
        EXPECT_EQ(TreeOf(server.Root()), expected) << text.toStdString();
        EXPECT_TRUE(text.contains(QStringLiteral("List: /src/top/locked"))) << text.toStdString();
        EXPECT_FALSE(text.contains(QStringLiteral("not empty"))) << text.toStdString();
        EXPECT_EQ(text.contains(QStringLiteral("DelDir: /dst/top/locked .... 成功")), c.How == MoveWhole)
            << text.toStdString();
    }
    ResetCommandState();
}

// A delete, a download-move and a move within the server of two folders,
// the first holding a dot-file. Where no listing shows the dot-file, the
// first folder's RMD is refused: that folder fails alone, with the
// dot-file in it, and the second goes all the same. With "use MLST" on a
// server without MLSD (vsftpd), the LIST goes with the site's options,
// which show the dot-file: everything goes.
TEST(FtpRefusedRmd, AFolderWhoseRmdIsRefusedStaysAloneAndTheRestGoes)
{
    EnsureTestApp();
    ResetCommandState();
    enum Job { Delete, DownloadMove, MoveWithin };
    struct Case {
        const char* what;
        Job job;
        QStringList serverArgs;
        bool useMlsd;
        bool all; // everything went, the dot-file too
    };
    const QStringList hidden{QStringLiteral("--hide-dot-names")};
    const QStringList vsftpd{QStringLiteral("--vsftpd-list"), QStringLiteral("--no-mlst")};
    const Case cases[] = {
        {"delete, dot-names never listed", Delete, hidden, false, false},
        {"download-move, dot-names never listed", DownloadMove, hidden, false, false},
        {"move within, into a folder there, dot-names never listed", MoveWithin, hidden, false, false},
        {"delete, MLST on, a server without MLSD", Delete, vsftpd, true, true},
        {"download-move, MLST on, a server without MLSD", DownloadMove, vsftpd, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CapturedLog log;
        FtpServer server(c.serverArgs);
        ASSERT_GT(server.Port(), 0);
        MakeTree(server.Root(), {{QStringLiteral("src/a/.env"), "secret"},
                                 {QStringLiteral("src/a/x.txt"), "x"},
                                 {QStringLiteral("src/b/y.txt"), "y"}});
        // Into a folder that is there, the move goes entry by entry.
        if (c.job == MoveWithin) server.MakeDir(QStringLiteral("dst/a"));
        TFtpEx pane;
        server.Configure(pane);
        pane.UseMLIS = c.useMlsd;
        pane.ListOpt = QStringLiteral("-alL");
        ProgressAnswers answers;
        QTemporaryDir local;
        const QStringList sources{QStringLiteral("/src/a"), QStringLiteral("/src/b")};
        std::unique_ptr<TFtpThread> w;
        switch (c.job) {
        case Delete:
            w = std::make_unique<TFtpDelete>(&pane, sources, nullptr, nullptr, CurrentOperationContext());
            break;
        case DownloadMove:
            w = std::make_unique<TFtpDownloadMove>(&pane, sources,
                                                   QStringList{local.path() + QStringLiteral("/a"),
                                                               local.path() + QStringLiteral("/b")},
                                                   nullptr, nullptr, mr::YesToAll, CurrentOperationContext());
            break;
        case MoveWithin:
            w = std::make_unique<TFtpMove>(&pane, sources, QStringList{QStringLiteral("/dst/a"), QStringLiteral("/dst/b")},
                                           nullptr, nullptr, mr::YesToAll, CurrentOperationContext());
            break;
        }
        RunWorker(*w);
        const QString text = log.Lines().join(u'\n');
        EXPECT_EQ(w->Succeeded, c.all) << text.toStdString();
        const Tree left = TreeOf(server.Local(QStringLiteral("src")));
        const Tree kept{{QStringLiteral("a"), "<dir>"}, {QStringLiteral("a/.env"), "secret"}};
        EXPECT_EQ(left, c.all ? Tree() : kept) << text.toStdString();
        Tree arrived{{QStringLiteral("a"), "<dir>"},
                     {QStringLiteral("a/x.txt"), "x"},
                     {QStringLiteral("b"), "<dir>"},
                     {QStringLiteral("b/y.txt"), "y"}};
        if (c.all) arrived[QStringLiteral("a/.env")] = "secret";
        if (c.job == DownloadMove) {
            EXPECT_EQ(TreeOf(local.path()), arrived) << text.toStdString();
        } else if (c.job == MoveWithin) {
            EXPECT_EQ(TreeOf(server.Local(QStringLiteral("dst"))), arrived) << text.toStdString();
        }
    }
    ResetCommandState();
}

// A folder moved into a folder of its own, spelled as the server does not
// tell apart ("/SEL/sub/sel" for "/sel/sub/sel" on a server that ignores
// case; "/Sel./sub" where it also drops trailing dots): refused at once,
// nothing made or moved. Where the server keeps the spelling apart (its
// own folder SEL beside sel), the move goes.
TEST(FtpMoveIntoItself, ASpellingTheServerTakesForTheSourceIsRefused)
{
    EnsureTestApp();
    ResetCommandState();
    struct Case {
        const char* what;
        QStringList serverArgs;
        QString source;
        QString dest;
        bool ownFolder; // the server has SEL/sub beside sel: the move goes
    };
    const QStringList blind{QStringLiteral("--case-blind")};
    const QStringList folding{QStringLiteral("--fold-names")};
    const Case cases[] = {
        {"case-blind", blind, QStringLiteral("/sel"), QStringLiteral("/SEL/sub/sel"), false},
        {"case-blind, deeper", blind, QStringLiteral("/top/sel"), QStringLiteral("/TOP/Sel/sub/sel"), false},
        {"trailing dot and case", folding, QStringLiteral("/sel"), QStringLiteral("/Sel./sub/sel"), false},
        {"case-sensitive, a folder SEL of its own", {}, QStringLiteral("/sel"), QStringLiteral("/SEL/sub/sel"), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CapturedLog log;
        FtpServer server(c.serverArgs);
        ASSERT_GT(server.Port(), 0);
        const QString rel = c.source.mid(1);
        MakeTree(server.Root(), {{rel + QStringLiteral("/f.txt"), "f"}, {rel + QStringLiteral("/sub/g.txt"), "g"}});
        if (c.ownFolder) server.MakeDir(QStringLiteral("SEL/sub"));
        const Tree before = TreeOf(server.Root());
        TFtpEx pane;
        server.Configure(pane);
        ProgressAnswers answers;
        TFtpMove w(&pane, {c.source}, {c.dest}, nullptr, nullptr, mr::YesToAll, CurrentOperationContext());
        QElapsedTimer t;
        t.start();
        RunWorker(w);
        const QString text = log.Lines().join(u'\n');
        EXPECT_EQ(w.Succeeded, c.ownFolder) << text.toStdString();
        if (c.ownFolder) {
            EXPECT_EQ(server.Read(QStringLiteral("SEL/sub/sel/sub/g.txt")), QByteArray("g")) << text.toStdString();
            continue;
        }
        EXPECT_TRUE(text.contains(QStringLiteral("再帰処理の依存関係です。"))) << text.toStdString();
        EXPECT_EQ(TreeOf(server.Root()), before) << text.toStdString();
        EXPECT_LT(t.elapsed(), 10000);
    }
    ResetCommandState();
}

// --- The backend ---------------------------------------------------------------------------

class Backend : public Moves {
protected:
    void SetUp() override
    {
        Moves::SetUp();
        NotifyWindow(window);
    }

    PaneWindow window;
    TCmdFtp cmd{&window, appevent::RefreshPanes};
};

TEST_F(Backend, MoveGoesByDirectionAndRefreshesItsPanes)
{
    using D = TCmdFtp::TDirection;
    cmd.Connection = &pane;
    int asked = 0;
    answers.TransferMode = [&asked](int&) {
        ++asked;
        return true;
    };
    server.MakeFile(QStringLiteral("r/down.txt"), "d");
    server.MakeFile(QStringLiteral("r/within.txt"), "w");
    server.MakeDir(QStringLiteral("other"));
    WriteFile(local + QStringLiteral("/up.txt"), "u");
    const struct {
        const char* Name;
        D Direction;
        QString Source, Dest;
        int Asked;
        quintptr Panes;
    } cases[] = {
        {"download", D::SrcRemote_DstNormal, QStringLiteral("/r/down.txt"), local + QStringLiteral("/down.txt"), 1, 3},
        {"upload", D::SrcNormal_DstRemote, local + QStringLiteral("/up.txt"), QStringLiteral("/r/up.txt"), 1, 2},
        {"within", D::SrcRemote_DstRemote, QStringLiteral("/r/within.txt"), QStringLiteral("/other/within.txt"), 0, 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        asked = 0;
        window.Panes.clear();
        cmd.Direction = c.Direction;
        EXPECT_TRUE(cmd.Move(true, {c.Source}, {c.Dest}, nullptr, nullptr, mr::YesToAll)) << LogText().toStdString();
        QCoreApplication::sendPostedEvents();
        EXPECT_EQ(asked, c.Asked);
        EXPECT_EQ(window.Panes, std::vector<quintptr>{c.Panes});
    }
    EXPECT_EQ(TreeOf(server.Root()), (Tree{{QStringLiteral("r"), "<dir>"},
                                          {QStringLiteral("r/up.txt"), "u"},
                                          {QStringLiteral("other"), "<dir>"},
                                          {QStringLiteral("other/within.txt"), "w"}}));
    EXPECT_EQ(TreeOf(local), (Tree{{QStringLiteral("down.txt"), "d"}}));

    cmd.Direction = D::None;
    try {
        cmd.Move(true, {QStringLiteral("/a")}, {QStringLiteral("/b")}, nullptr, nullptr, 2);
        ADD_FAILURE() << "move ran";
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("未サポートです"));
    }
}

TEST_F(Backend, DeleteNeedsAConnectionAndRefreshesTheActivePane)
{
    try {
        cmd.Delete(true, {QStringLiteral("/a")}, nullptr, nullptr, 2);
        ADD_FAILURE() << "delete ran";
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("接続情報がありません。"));
    }
    MakeTree(server.Root(), kSample);
    cmd.Connection = &pane;
    cmd.Direction = TCmdFtp::TDirection::SrcRemote_DstRemote;
    EXPECT_TRUE(cmd.Delete(true, {QStringLiteral("/top")}, nullptr, nullptr, 2));
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(window.Panes, std::vector<quintptr>{1});
    EXPECT_EQ(TreeOf(server.Root()), Tree{});
}

} // namespace
