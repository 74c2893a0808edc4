// The download and upload workers and the FTP backend against pyftpdlib
// (and a scripted server for hostile listings), each with temporary roots.
#include "FtpWorkerFixture.h"
#include "tests/commands/UnlistableFolder.h"
#include "tests/platform/AclFixture.h"
#include "tests/platform/TempFolderActs.h"

#include "foundation/Messages.h"
#include "foundation/OperationOptions.h"
#include "ftp/CmdFtp.h"
#include "ftp/FtpDownload.h"
#include "ftp/FtpDownloadMove.h"
#include "ftp/FtpMove.h"
#include "ftp/FtpRemoteLookup.h"
#include "ftp/FtpUpload.h"
#include "ftp/FtpUploadMove.h"
#include "platform/Exception.h"
#include "platform/FileOps.h"
#include "platform/ProgramTempFolder.h"

#include <QRegularExpression>
#include <atomic>
#include <QThread>
#include <QTimer>
#include <deque>
#include <memory>
#include <optional>
#include <sys/stat.h>

namespace {

constexpr FILETIME64 kMinute = 10000000ULL * 60;
constexpr FILETIME64 kOld = platform::kUnixEpochFileTime + 10000000ULL * 1600000000; // 2020-09
constexpr FILETIME64 kNew = kOld + 60 * kMinute;

// Conflict and progress questions answered by the test.
class Answers : public ProgressAnswers {
public:
    struct Conflict {
        int Result;
        int Mode;
        QString Name;
    };
    std::deque<Conflict> Conflicts;
    QStringList Asked; // the names shown, one per question
    QStringList Info;  // the information of every question, a line each
    std::function<void()> WhileAsked; // another program acting meanwhile

    int AskCopyConflict(CopyConflictQuestion& q) override
    {
        Asked << q.NewName;
        Info << CopyConflictInfo(q.Source, q.Dest);
        if (WhileAsked) WhileAsked();
        if (Conflicts.empty()) return mr::Cancel;
        const Conflict c = Conflicts.front();
        Conflicts.pop_front();
        q.ConfrictMode = c.Mode;
        if (!c.Name.isEmpty()) q.NewName = c.Name;
        return c.Result;
    }
};

QByteArray ReadFile(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

class Transfer : public FtpWorkerTest {
protected:
    bool Download(const QStringList& sources, const QStringList& dests, const CopyOptions* options = nullptr,
                  int answer = mr::YesToAll, const FindCriteria* criteria = nullptr)
    {
        TFtpDownload w(&pane, sources, dests, criteria, options, answer, CurrentOperationContext());
        RunWorker(w);
        return w.Succeeded;
    }
    bool Upload(const QStringList& sources, const QStringList& dests, const CopyOptions* options = nullptr,
                int answer = mr::YesToAll)
    {
        TFtpUpload w(&pane, sources, dests, nullptr, options, answer, CurrentOperationContext());
        RunWorker(w);
        return w.Succeeded;
    }

    Answers answers;
};

// --- Trees in both directions ----------------------------------------------------------

void MakeSampleTree(const std::function<void(const QString&, const QByteArray&)>& file,
                    const std::function<void(const QString&)>& folder)
{
    file(QStringLiteral("top/a.txt"), "alpha\r\n");
    file(QStringLiteral("top/日本語の名前.txt"), "にほんご");
    file(QStringLiteral("top/zero.bin"), QByteArray());
    QByteArray binary;
    for (int i = 0; i < 3000; ++i) binary.append(char(i * 7 % 256));
    file(QStringLiteral("top/sub/deep/b.bin"), binary);
    folder(QStringLiteral("top/空のフォルダ"));
}

TEST_F(Transfer, DownloadAndUploadReproduceTheTree)
{
    MakeSampleTree([this](const QString& rel, const QByteArray& d) { server.MakeFile(rel, d); },
                   [this](const QString& rel) { server.MakeDir(rel); });
    ASSERT_TRUE(Download({QStringLiteral("/top")}, {local + QStringLiteral("/top")})) << LogText().toStdString();
    const auto remote = TreeOf(server.Local(QStringLiteral("top")));
    EXPECT_EQ(TreeOf(local + QStringLiteral("/top")), remote);
    EXPECT_EQ(remote.size(), 7u);

    ASSERT_TRUE(Upload({local + QStringLiteral("/top")}, {QStringLiteral("/copy")})) << LogText().toStdString();
    EXPECT_EQ(TreeOf(server.Local(QStringLiteral("copy"))), remote);
    // Nothing else appeared on the server (no temporary names left).
    EXPECT_EQ(QDir(server.Root()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              (QStringList{QStringLiteral("copy"), QStringLiteral("top")}));
    EXPECT_TRUE(LogText().contains(QStringLiteral("FtpDownload")));
    EXPECT_TRUE(LogText().contains(QStringLiteral("FtpUpload")));
}

TEST_F(Transfer, WalkErrorsEndTheOperation)
{
    server.MakeFile(QStringLiteral("one/a.txt"), "a");
    server.MakeFile(QStringLiteral("two/b.txt"), "b");
    struct Case {
        const char* Name;
        QStringList Sources;
        QStringList Dests;
        QString Message;
    };
    // The message is the program's own over two lines: the log writes a line
    // each, never the line break itself.
    const Case cases[] = {
        {"unequal lists", {QStringLiteral("/one/a.txt")}, {}, QStringLiteral("対象のファイル数が合っていない")},
        {"second folder", {QStringLiteral("/one/a.txt"), QStringLiteral("/two/b.txt")},
         {local + QStringLiteral("/a.txt"), local + QStringLiteral("/b.txt")},
         QStringLiteral("失敗: ファイルが存在しません\n/two/b.txt\n")},
        {"letter case", {QStringLiteral("/one/A.txt")}, {local + QStringLiteral("/A.txt")},
         QStringLiteral("失敗: ファイルが存在しません\n/one/A.txt\n")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        EXPECT_FALSE(Download(c.Sources, c.Dests));
        EXPECT_TRUE(LogText().contains(c.Message)) << LogText().toStdString();
    }
    EXPECT_FALSE(QFile::exists(local + QStringLiteral("/b.txt")));
}

// --- Conflicts ---------------------------------------------------------------------------

struct ConflictCase {
    const char* Name;
    int Mode;
    FILETIME64 SourceTime;
    std::vector<Answers::Conflict> Script; // empty: yes to all, no question
    QByteArray Expected;                   // the destination's contents afterwards
    QString RenamedTo;                     // where the new contents went instead
};

const ConflictCase kConflictCases[] = {
    {"nothing", ConfrictNothing, kNew, {}, "old", {}},
    {"overwrite", ConfrictOverwrite, kOld, {}, "new", {}},
    {"newer, source newer", ConfrictOverwriteNewer, kNew, {}, "new", {}},
    {"newer, source older", ConfrictOverwriteNewer, kOld - kMinute * 5, {}, "old", {}},
    // The first new name is taken as well: it is asked about again.
    {"rename twice",
     ConfrictRename,
     kNew,
     {{mr::Yes, ConfrictRename, QStringLiteral("taken.txt")}, {mr::Yes, ConfrictRename, QStringLiteral("free.txt")}},
     "old",
     QStringLiteral("free.txt")},
};

class Conflicts : public Transfer {};

TEST_F(Conflicts, DownloadOntoAnExistingFile)
{
    for (const ConflictCase& c : kConflictCases) {
        SCOPED_TRACE(c.Name);
        server.MakeFile(QStringLiteral("f.txt"), "new");
        platform::SetLastWriteTime(server.Local(QStringLiteral("f.txt")), c.SourceTime);
        WriteFile(local + QStringLiteral("/f.txt"), "old");
        WriteFile(local + QStringLiteral("/taken.txt"), "taken");
        QFile::remove(local + QStringLiteral("/free.txt"));
        platform::SetLastWriteTime(local + QStringLiteral("/f.txt"), kOld);
        answers.Asked.clear();
        answers.Conflicts.assign(c.Script.begin(), c.Script.end());
        CopyOptions o;
        o.ConfrictMode = c.Mode;
        EXPECT_TRUE(Download({QStringLiteral("/f.txt")}, {local + QStringLiteral("/f.txt")}, &o,
                             c.Script.empty() ? mr::YesToAll : mr::Yes))
            << LogText().toStdString();
        EXPECT_EQ(ReadFile(local + QStringLiteral("/f.txt")), c.Expected);
        EXPECT_EQ(ReadFile(local + QStringLiteral("/taken.txt")), QByteArray("taken"));
        if (!c.RenamedTo.isEmpty()) {
            EXPECT_EQ(ReadFile(local + u'/' + c.RenamedTo), QByteArray("new"));
        }
        EXPECT_EQ(answers.Asked.size(), static_cast<qsizetype>(c.Script.size()));
    }
}

// A read-only local file is not replaced, as a local copy does not replace
// one, even with "overwrite" for all and with the rights to do it (root):
// the download fails there, and a move keeps its source on the server.
TEST_F(Conflicts, DownloadLeavesAReadOnlyFileAsALocalCopyDoes)
{
    for (const bool move : {false, true}) {
        SCOPED_TRACE(move ? "move" : "copy");
        server.MakeFile(QStringLiteral("rw.txt"), "new");
        server.MakeFile(QStringLiteral("ro.txt"), "new");
        WriteFile(local + QStringLiteral("/rw.txt"), "old");
        WriteFile(local + QStringLiteral("/ro.txt"), "old");
        QFile::setPermissions(local + QStringLiteral("/ro.txt"), QFile::ReadOwner | QFile::ReadGroup);
        const QStringList sources{QStringLiteral("/rw.txt"), QStringLiteral("/ro.txt")};
        const QStringList dests{local + QStringLiteral("/rw.txt"), local + QStringLiteral("/ro.txt")};
        bool succeeded = true;
        if (move) {
            MoveOptions o;
            o.ConfrictMode = ConfrictOverwrite;
            TFtpDownloadMove w(&pane, sources, dests, nullptr, &o, mr::YesToAll, CurrentOperationContext());
            RunWorker(w);
            succeeded = w.Succeeded;
        } else {
            CopyOptions o;
            o.ConfrictMode = ConfrictOverwrite;
            succeeded = Download(sources, dests, &o);
        }
        EXPECT_FALSE(succeeded);
        EXPECT_EQ(ReadFile(local + QStringLiteral("/rw.txt")), QByteArray("new"));
        EXPECT_EQ(ReadFile(local + QStringLiteral("/ro.txt")), QByteArray("old"));
        EXPECT_FALSE(QFileInfo(local + QStringLiteral("/ro.txt")).permissions() & QFile::WriteOwner);
        EXPECT_EQ(server.Read(QStringLiteral("ro.txt")), QByteArray("new"));
        EXPECT_EQ(TreeOf(local).size(), 2u) << "no temporary file stays";
        EXPECT_TRUE(LogText().contains(local + QStringLiteral("/ro.txt"))) << LogText().toStdString();
        QFile::setPermissions(local + QStringLiteral("/ro.txt"), QFile::ReadOwner | QFile::WriteOwner);
    }
}

// A download over a local file gives the new contents that file's mode
// less setuid and setgid, which belonged to the old contents (a write by
// the owner drops them too), and its line names the bits not kept.
TEST_F(Conflicts, ADownloadOverASetuidFileDropsTheBitAndSaysSo)
{
    struct Case {
        const char* Name;
        mode_t Before;
        mode_t After;
        QString Says; // on its line; empty: nothing about bits
    };
    const Case cases[] = {
        {"run.cgi", 04755, 0755, QStringLiteral("置き換えたファイルの setuid は新しい内容には付けていません")},
        {"both.cgi", 06750, 0750, QStringLiteral("置き換えたファイルの setuid, setgid は新しい内容には付けていません")},
        {"plain.sh", 0750, 0750, {}},
    };
    QStringList sources, dests;
    for (const Case& c : cases) {
        const QString name = QString::fromLatin1(c.Name);
        server.MakeFile(name, "new");
        WriteFile(local + u'/' + name, "old");
        ASSERT_EQ(::chmod((local + u'/' + name).toLocal8Bit().constData(), c.Before), 0);
        sources << u'/' + name;
        dests << local + u'/' + name;
    }
    CopyOptions o;
    o.ConfrictMode = ConfrictOverwrite;
    EXPECT_TRUE(Download(sources, dests, &o)) << LogText().toStdString();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        const QString path = local + u'/' + QString::fromLatin1(c.Name);
        EXPECT_EQ(ReadFile(path), QByteArray("new"));
        struct stat st {};
        ASSERT_EQ(::stat(path.toLocal8Bit().constData(), &st), 0);
        EXPECT_EQ(st.st_mode & 07777, c.After);
        const QString line = LogText().split(u'\n').filter(QStringLiteral("FtpDownload: ") + QLatin1String(c.Name)).join(u'\n');
        if (c.Says.isEmpty())
            EXPECT_FALSE(line.contains(QStringLiteral("set"))) << line.toStdString();
        else
            EXPECT_TRUE(line.contains(c.Says)) << line.toStdString();
    }
}

// A download over a local file with an ACL gives the new contents that
// ACL: with the mode alone, its group bits (the ACL's mask) would give the
// owning group read and write.
TEST_F(Conflicts, ADownloadOverAFileWithAnAclKeepsTheAcl)
{
    const QString path = local + QStringLiteral("/shared.txt");
    server.MakeFile(QStringLiteral("shared.txt"), "new");
    WriteFile(path, "old");
    const std::string native = path.toLocal8Bit().toStdString();
    ASSERT_EQ(::chmod(native.c_str(), 0660), 0);
    if (const std::string why = aclfixture::Give(native); !why.empty())
        GTEST_SKIP() << why;
    CopyOptions o;
    o.ConfrictMode = ConfrictOverwrite;
    EXPECT_TRUE(Download({QStringLiteral("/shared.txt")}, {path}, &o)) << LogText().toStdString();
    EXPECT_EQ(ReadFile(path), QByteArray("new"));
    EXPECT_EQ(aclfixture::Of(native), aclfixture::Value());
    EXPECT_EQ(aclfixture::ModeOf(native), mode_t(0660));
    EXPECT_FALSE(LogText().contains(QStringLiteral("ACL"))) << LogText().toStdString();
}

// Downloads /f.txt to target with a worker of kind Worker while another
// program saves "saved meanwhile" there.
template <typename Worker, typename Options>
bool DownloadWhileSaved(TFtpEx& pane, const QString& target, const Options& options, int answer)
{
    MeanwhileInTransfer<Worker> w(&pane, {QStringLiteral("/f.txt")}, {target}, nullptr, &options, answer,
                                  CurrentOperationContext());
    w.Meanwhile = [&] { WriteFile(target, "saved meanwhile"); };
    RunWorker(w);
    return w.Succeeded;
}

// A local file that another program saves at the name while the download
// is on its way is never replaced unasked: where none was there at the
// look, or the one the user agreed to replace changed meanwhile, it goes
// back to the conflict rules (here "do nothing"), and a move keeps the
// server's file too.
TEST_F(Conflicts, FileSavedDuringTheDownloadGoesBackToTheRules)
{
    struct Case {
        const char* Name;
        bool Move;
        const char* Before; // the local file at the look; null: none
        std::vector<Answers::Conflict> Script; // empty: "do nothing" for all
        qsizetype Asked;
    };
    const std::vector<Answers::Conflict> overwriteThenKeep{{mr::Yes, ConfrictOverwrite, {}},
                                                           {mr::Yes, ConfrictNothing, {}}};
    const Case cases[] = {
        {"new name", false, nullptr, {}, 0},
        {"new name, move", true, nullptr, {}, 0},
        {"replaced file changed", false, "old", overwriteThenKeep, 2},
        {"replaced file changed, move", true, "old", overwriteThenKeep, 2},
    };
    const QString target = local + QStringLiteral("/f.txt");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        server.MakeFile(QStringLiteral("f.txt"), "the server's");
        QFile::remove(target);
        if (c.Before) WriteFile(target, c.Before);
        answers.Asked.clear();
        answers.Conflicts.assign(c.Script.begin(), c.Script.end());
        const int answer = c.Script.empty() ? mr::YesToAll : mr::Yes;
        MoveOptions move;
        move.ConfrictMode = ConfrictNothing;
        CopyOptions copy;
        copy.ConfrictMode = ConfrictNothing;
        const bool succeeded = c.Move ? DownloadWhileSaved<TFtpDownloadMove>(pane, target, move, answer)
                                      : DownloadWhileSaved<TFtpDownload>(pane, target, copy, answer);
        EXPECT_TRUE(succeeded) << LogText().toStdString();
        EXPECT_EQ(ReadFile(target), QByteArray("saved meanwhile")) << LogText().toStdString();
        EXPECT_EQ(server.Read(QStringLiteral("f.txt")), QByteArray("the server's"));
        EXPECT_EQ(answers.Asked.size(), c.Asked);
        EXPECT_TRUE(LogText().contains(QStringLiteral("転送中に転送先のファイルが置かれたか変わりました")))
            << LogText().toStdString();
        EXPECT_TRUE(LogText().contains(QStringLiteral("中止:なにもしない"))) << LogText().toStdString();
        EXPECT_EQ(TreeOf(local).size(), 1u) << "no temporary file stays";
    }
}

// A local file another program keeps saving over while each answer to
// replace it is given: after a few looks the download gives up, says so in
// the program's words, and leaves that file as the other program saved it.
TEST_F(Conflicts, FileThatKeepsChangingIsLeftWithTheReason)
{
    const QString target = local + QStringLiteral("/f.txt");
    server.MakeFile(QStringLiteral("f.txt"), "the server's");
    WriteFile(target, "old");
    int saves = 0;
    answers.WhileAsked = [&] { WriteFile(target, QByteArray("saved meanwhile ") + QByteArray::number(++saves)); };
    answers.Conflicts.assign(3, Answers::Conflict{mr::Yes, ConfrictOverwrite, {}});
    CopyOptions o;
    o.ConfrictMode = ConfrictNothing;
    const bool succeeded = Download({QStringLiteral("/f.txt")}, {target}, &o, mr::Yes);
    answers.WhileAsked = nullptr;
    EXPECT_FALSE(succeeded);
    EXPECT_EQ(answers.Asked.size(), 3);
    EXPECT_EQ(ReadFile(target), QByteArray("saved meanwhile 3"));
    const QString text = LogText();
    EXPECT_TRUE(text.contains(QStringLiteral("転送先のファイルが転送中に置かれたり変わったりし続けるため、置きませんでした")))
        << text.toStdString();
    EXPECT_FALSE(text.contains(QStringLiteral("File exists"))) << text.toStdString();
    EXPECT_EQ(TreeOf(local).size(), 1u) << "no temporary file stays";
}

// Two panes download one name into one folder at once, under "do nothing":
// both look before either is done, and only the first to finish puts its
// file there; the other is kept out by the conflict rules.
TEST_F(Conflicts, TwoDownloadsOfOneNameNeverBothSucceed)
{
    server.MakeFile(QStringLiteral("a/f.txt"), "from a");
    server.MakeFile(QStringLiteral("b/f.txt"), "from b");
    TFtpEx other;
    server.Configure(other);
    CopyOptions o;
    o.ConfrictMode = ConfrictNothing;
    const QString target = local + QStringLiteral("/f.txt");
    MeanwhileInTransfer<TFtpDownload> a(&pane, {QStringLiteral("/a/f.txt")}, {target}, nullptr, &o, mr::YesToAll,
                                        CurrentOperationContext());
    MeanwhileInTransfer<TFtpDownload> b(&other, {QStringLiteral("/b/f.txt")}, {target}, nullptr, &o, mr::YesToAll,
                                        CurrentOperationContext());
    // Each transfer waits (at most 10 s) until the other one is under way.
    std::atomic<int> underWay{0};
    const auto meet = [&] {
        ++underWay;
        QElapsedTimer t;
        t.start();
        while (underWay < 2 && t.elapsed() < 10000) QThread::msleep(5);
    };
    a.Meanwhile = meet;
    b.Meanwhile = meet;
    RunWorkersTogether({&a, &b});
    const QString text = LogText();
    EXPECT_EQ(underWay, 2);
    EXPECT_EQ(text.count(QStringLiteral("成功")), 1) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("中止:なにもしない"))) << text.toStdString();
    const QByteArray there = ReadFile(target);
    EXPECT_TRUE(there == "from a" || there == "from b") << there.toStdString();
    EXPECT_EQ(TreeOf(local).size(), 1u) << "no temporary file stays";
}

TEST_F(Conflicts, UploadOntoAnExistingFile)
{
    for (const ConflictCase& c : kConflictCases) {
        SCOPED_TRACE(c.Name);
        WriteFile(local + QStringLiteral("/f.txt"), "new");
        platform::SetLastWriteTime(local + QStringLiteral("/f.txt"), c.SourceTime);
        server.MakeFile(QStringLiteral("f.txt"), "old");
        server.MakeFile(QStringLiteral("taken.txt"), "taken");
        QFile::remove(server.Local(QStringLiteral("free.txt")));
        platform::SetLastWriteTime(server.Local(QStringLiteral("f.txt")), kOld);
        answers.Asked.clear();
        answers.Conflicts.assign(c.Script.begin(), c.Script.end());
        CopyOptions o;
        o.ConfrictMode = c.Mode;
        EXPECT_TRUE(Upload({local + QStringLiteral("/f.txt")}, {QStringLiteral("/f.txt")}, &o,
                           c.Script.empty() ? mr::YesToAll : mr::Yes))
            << LogText().toStdString();
        EXPECT_EQ(server.Read(QStringLiteral("f.txt")), c.Expected);
        EXPECT_EQ(server.Read(QStringLiteral("taken.txt")), QByteArray("taken"));
        if (!c.RenamedTo.isEmpty()) {
            EXPECT_EQ(server.Read(c.RenamedTo), QByteArray("new"));
        }
        EXPECT_EQ(answers.Asked.size(), static_cast<qsizetype>(c.Script.size()));
    }
}

// Another client acts on the name while the upload's file is on its way,
// or while the conflict question waits for its answer: it stores its own
// newer file there, tightens the old one's mode, or deletes it. Right
// before the rename the rules judge what stands there then, as the local
// copy does ("コピー先が変更されました..."), asking again where they asked
// before; a replaced file hands on the mode it has then; the server's word
// that a listed name is gone holds over the job's listing. The look costs
// one question of the name where the mode alone is to be known, two where
// the time decides too; a change costs the rules' own look again.
TEST_F(Conflicts, WhatStandsAtTheNameIsJudgedRightBeforeTheRename)
{
    enum class Act { Store, Tighten, Delete };
    enum class When { InTransfer, InQuestion };
    struct Case {
        const char* Name;
        Act What;
        When At;
        int Mode;
        int Answer; // mr::YesToAll: without asking
        std::vector<Answers::Conflict> Script;
        QByteArray Holds; // up/f.bin afterwards
        int ModeAfter;    // -1: not looked at
        QString Says;     // on f.bin's line
        int Probes;       // questions of up/f.bin between its STOR and its rename
        QStringList ServerArgs = {};
        bool Move = false;
        bool Crowded = false; // up holds 1,001 other files
    };
    const QString changed = QStringLiteral("コピー先が変更されました... ");
    const QString newerKept = QStringLiteral("新しければ上書き...  ") + changed
                              + QStringLiteral("新しければ上書き... 中止:日付が古いまたは同じ");
    const QStringList modeFacts{QStringLiteral("--unix-mode-facts")};
    const QStringList noMlst{QStringLiteral("--no-mlst")};
    const Case cases[] = {
        {"newer stored in the transfer, overwrite when newer", Act::Store, When::InTransfer, ConfrictOverwriteNewer,
         mr::YesToAll, {}, "theirs", -1, newerKept, 3},
        {"newer stored in the transfer, upload-move", Act::Store, When::InTransfer, ConfrictOverwriteNewer,
         mr::YesToAll, {}, "theirs", -1, newerKept, 3, {}, true},
        // The name's own questions refused (a rule of the host's on it): the
        // rules judged the listing's time, and a listing anew tells.
        {"newer stored in the transfer, SIZE and MDTM refused for the name", Act::Store, When::InTransfer,
         ConfrictOverwriteNewer, mr::YesToAll, {}, "theirs", -1, newerKept, 4,
         {QStringLiteral("--deny-probe"), QStringLiteral("SIZE"), QStringLiteral("--deny-probe"), QStringLiteral("MDTM"),
          QStringLiteral("--deny-names"), QStringLiteral("f.bin")}},
        {"newer stored in the question, overwrite when newer asked", Act::Store, When::InQuestion, ConfrictNothing,
         mr::Yes, {{mr::Yes, ConfrictOverwriteNewer, {}}, {mr::Yes, ConfrictOverwriteNewer, {}}}, "theirs", -1,
         newerKept, 3},
        {"stored in the question, overwrite asked again", Act::Store, When::InQuestion, ConfrictNothing, mr::Yes,
         {{mr::Yes, ConfrictOverwrite, {}}, {mr::Yes, ConfrictOverwrite, {}}}, "mine", 0640,
         QStringLiteral("上書き...  ") + changed + QStringLiteral("上書き... "), 5, modeFacts},
        {"stored in the transfer, overwrite for all: its mode goes on", Act::Store, When::InTransfer,
         ConfrictOverwrite, mr::YesToAll, {}, "mine", 0640, QStringLiteral("上書き...  成功"), 1, modeFacts},
        {"mode tightened in the transfer, MLST tells", Act::Tighten, When::InTransfer, ConfrictOverwrite,
         mr::YesToAll, {}, "mine", 0600, QStringLiteral("上書き...  成功"), 1, modeFacts},
        {"mode tightened in the transfer, STAT tells", Act::Tighten, When::InTransfer, ConfrictOverwrite,
         mr::YesToAll, {}, "mine", 0600, QStringLiteral("上書き...  成功"), 1, noMlst},
        {"mode tightened in the question", Act::Tighten, When::InQuestion, ConfrictNothing, mr::Yes,
         {{mr::Yes, ConfrictOverwrite, {}}}, "mine", 0600, QStringLiteral("上書き...  成功"), 2, modeFacts},
        // Where STAT of one name may cost a listing (vsftpd reads the whole
        // folder for it), a large folder's listing gives the mode, said so.
        {"mode tightened in the transfer, a large folder, no MLST", Act::Tighten, When::InTransfer, ConfrictOverwrite,
         mr::YesToAll, {}, "mine", 0644, QStringLiteral("一覧で見たパーミッション(0644)を引き継ぎました"), 0, noMlst,
         false, true},
        {"mode tightened, nothing tells it now", Act::Tighten, When::InTransfer, ConfrictOverwrite, mr::YesToAll, {},
         "mine", -1, QStringLiteral("置き換えたファイルのパーミッションが分からないため引き継いでいません"), 1,
         noMlst + QStringList{QStringLiteral("--deny-probe"), QStringLiteral("STAT")}},
        {"deleted in the transfer of the file before, do nothing", Act::Delete, When::InTransfer, ConfrictNothing,
         mr::YesToAll, {}, "mine", -1, QStringLiteral("f.bin .... 成功"), 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        const QString commandLog = local + QStringLiteral("/commands.log");
        QFile::remove(commandLog);
        FtpServer server(c.ServerArgs + QStringList{QStringLiteral("--command-log"), commandLog});
        ASSERT_GT(server.Port(), 0);
        TFtpEx connection;
        server.Configure(connection);
        // Recent times: a listing shows them to the minute (older ones by day).
        const FILETIME64 now = platform::FileTimeFromDateTime(QDateTime::currentDateTimeUtc());
        const QString theirs = server.Local(QStringLiteral("up/f.bin"));
        for (int i = 0; c.Crowded && i <= 1000; ++i) server.MakeFile(QStringLiteral("up/other%1").arg(i), "other");
        server.MakeFile(QStringLiteral("up/f.bin"), "old");
        platform::SetLastWriteTime(theirs, now - 180 * kMinute);
        ASSERT_EQ(::chmod(theirs.toLocal8Bit().constData(), 0644), 0);
        const QString mine = local + QStringLiteral("/f.bin");
        WriteFile(mine, QByteArray(96 * 1024, 'm'));
        platform::SetLastWriteTime(mine, now - 60 * kMinute);
        // The file before, whose transfer another client's deletion meets.
        const bool before = c.What == Act::Delete;
        if (before) WriteFile(local + QStringLiteral("/a.bin"), QByteArray(96 * 1024, 'a'));
        const auto act = [&] {
            switch (c.What) {
            case Act::Store:
                server.MakeFile(QStringLiteral("up/f.bin"), "theirs");
                platform::SetLastWriteTime(theirs, now - 5 * kMinute);
                ::chmod(theirs.toLocal8Bit().constData(), 0640);
                break;
            case Act::Tighten:
                ::chmod(theirs.toLocal8Bit().constData(), 0600);
                break;
            case Act::Delete:
                QFile::remove(theirs);
                break;
            }
        };
        int asked = 0;
        answers.Asked.clear();
        answers.Conflicts.assign(c.Script.begin(), c.Script.end());
        answers.WhileAsked = [&] {
            if (c.At == When::InQuestion && asked++ == 0) act();
        };
        const QStringList sources = before ? QStringList{local + QStringLiteral("/a.bin"), mine} : QStringList{mine};
        const QStringList dests = before ? QStringList{QStringLiteral("/up/a.bin"), QStringLiteral("/up/f.bin")}
                                         : QStringList{QStringLiteral("/up/f.bin")};
        std::unique_ptr<TFileOperationThread> w;
        std::function<void()>* meanwhile = nullptr;
        if (c.Move) {
            MoveOptions o;
            o.ConfrictMode = c.Mode;
            auto m = std::make_unique<MeanwhileInTransfer<TFtpUploadMove>>(&connection, sources, dests, nullptr, &o,
                                                                          c.Answer, CurrentOperationContext());
            meanwhile = &m->Meanwhile;
            w = std::move(m);
        } else {
            CopyOptions o;
            o.ConfrictMode = c.Mode;
            auto u = std::make_unique<MeanwhileInTransfer<TFtpUpload>>(&connection, sources, dests, nullptr, &o,
                                                                      c.Answer, CurrentOperationContext());
            meanwhile = &u->Meanwhile;
            w = std::move(u);
        }
        if (c.At == When::InTransfer) *meanwhile = act;
        const qsizetype logged = log.Lines().size();
        RunWorker(*w);
        const QString text = log.Lines().mid(logged).join(u'\n');
        EXPECT_EQ(server.Read(QStringLiteral("up/f.bin")), c.Holds == "mine" ? QByteArray(96 * 1024, 'm') : c.Holds)
            << text.toStdString();
        EXPECT_EQ(answers.Asked.size(), qsizetype(c.Script.size())) << text.toStdString();
        EXPECT_TRUE(text.contains(c.Says)) << text.toStdString();
        if (c.ModeAfter >= 0) {
            struct stat st {};
            ASSERT_EQ(::stat(theirs.toLocal8Bit().constData(), &st), 0);
            EXPECT_EQ(int(st.st_mode & 07777), c.ModeAfter) << text.toStdString();
        }
        // What stays on the server stays here too.
        EXPECT_EQ(QFileInfo::exists(mine), !c.Move || c.Holds != "mine");
        for (const QString& name : NamesIn(server, QStringLiteral("up")))
            EXPECT_FALSE(name.startsWith(QStringLiteral(".vesk2-"))) << text.toStdString();
        // The questions of the name from its store up to its rename.
        const QStringList taken = CommandsTaken(commandLog);
        // (indexOf takes whole lines.)
        const QRegularExpression stored(QStringLiteral("STOR /up/\\.vesk2-up-.*"));
        const qsizetype from = before ? taken.lastIndexOf(stored) : taken.indexOf(stored);
        qsizetype to = taken.indexOf(QRegularExpression(QStringLiteral("RNFR .*")), from);
        if (to < 0) to = taken.size();
        const QStringList probes = taken.mid(from, to - from)
                                       .filter(QRegularExpression(QStringLiteral("^(SIZE|MDTM|MLST|STAT) /up/f\\.bin$")));
        EXPECT_EQ(probes.size(), c.Probes) << taken.join(u'\n').toStdString();
    }
}

TEST_F(Conflicts, CancelInTheQuestionStopsTheOperation)
{
    server.MakeFile(QStringLiteral("f.txt"), "new");
    WriteFile(local + QStringLiteral("/f.txt"), "old");
    answers.Conflicts = {{mr::Cancel, ConfrictOverwrite, {}}};
    EXPECT_FALSE(Download({QStringLiteral("/f.txt")}, {local + QStringLiteral("/f.txt")}, nullptr, mr::Yes));
    EXPECT_EQ(ReadFile(local + QStringLiteral("/f.txt")), QByteArray("old"));
    EXPECT_TRUE(LogText().contains(QStringLiteral("以降全て中止")));
}

// A server without MDTM: the remote time is unknown, so "overwrite when
// newer" keeps the server's file rather than guess, an answer given for all
// or "apply without asking" included, and asks nothing more; a server
// without SIZE still has its existing files found.
TEST(FtpTransferRefusals, UnknownTimeAsksAndRefusedSizeStillFindsTheFile)
{
    EnsureTestApp();
    ResetCommandState();
    struct Case {
        const char* Name;
        QStringList ServerArgs;
        bool Upload;
        int Mode;
        std::vector<Answers::Conflict> Script;
        QByteArray Expected;
        int Questions;
        QString File = QStringLiteral("f.txt");
        int Answer = mr::YesToAll; // mr::YesToAll: without asking
        bool Succeeds = true;      // false: kept where nothing told whether a file is there
    };
    const QStringList noMdtm{QStringLiteral("--refuse"), QStringLiteral("MDTM")};
    const QStringList noSize{QStringLiteral("--refuse"), QStringLiteral("SIZE")};
    const QStringList hiddenDots{QStringLiteral("--hide-dot-names")};
    const QString htaccess = QStringLiteral(".htaccess");
    const Case cases[] = {
        {"upload, no MDTM, overwrite chosen", noMdtm, true, ConfrictOverwriteNewer, {{mr::YesToAll, ConfrictOverwrite, {}}}, "new", 1,
         QStringLiteral("f.txt"), mr::Yes},
        {"upload, no MDTM, newer answered for all", noMdtm, true, ConfrictNothing,
         {{mr::YesToAll, ConfrictOverwriteNewer, {}}}, "old", 1, QStringLiteral("f.txt"), mr::Yes},
        {"upload, no MDTM, newer without asking", noMdtm, true, ConfrictOverwriteNewer, {}, "old", 0},
        // The listing's time stands in for MDTM on a download: no question.
        {"download, no MDTM", noMdtm, false, ConfrictOverwriteNewer, {}, "new", 0},
        // Without SIZE the listing shows the file exists: kept.
        {"upload, no SIZE", noSize, true, ConfrictNothing, {}, "old", 0},
        // A dot-name the listing leaves out: MDTM finds it; where nothing
        // tells (nor MLST), it is taken as there, of unknown time.
        {"upload, no SIZE, dot-names not listed", hiddenDots + noSize, true, ConfrictNothing, {}, "old", 0, htaccess},
        {"upload, no SIZE, MDTM nor MLST, dot-names not listed",
         hiddenDots + noSize + noMdtm + QStringList{QStringLiteral("--no-mlst")},
         true,
         ConfrictOverwriteNewer,
         {},
         "old",
         0,
         htaccess,
         mr::YesToAll,
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        CapturedLog log;
        FtpServer server(c.ServerArgs);
        ASSERT_GT(server.Port(), 0);
        TFtpEx pane;
        server.Configure(pane);
        Answers answers;
        answers.Conflicts.assign(c.Script.begin(), c.Script.end());
        QTemporaryDir dir;
        const QString mine = dir.path() + u'/' + c.File;
        WriteFile(mine, c.Upload ? "new" : "old");
        server.MakeFile(c.File, c.Upload ? "old" : "new");
        // Recent times: a listing shows them to the minute (older ones by day).
        const FILETIME64 now = platform::FileTimeFromDateTime(QDateTime::currentDateTimeUtc());
        const FILETIME64 newer = now - 60 * kMinute;
        const FILETIME64 older = now - 180 * kMinute;
        platform::SetLastWriteTime(mine, c.Upload ? newer : older);
        platform::SetLastWriteTime(server.Local(c.File), c.Upload ? older : newer);
        CopyOptions o;
        o.ConfrictMode = c.Mode;
        std::unique_ptr<TFileOperationThread> w;
        if (c.Upload)
            w = std::make_unique<TFtpUpload>(&pane, QStringList{mine}, QStringList{u'/' + c.File}, nullptr, &o,
                                             c.Answer, CurrentOperationContext());
        else
            w = std::make_unique<TFtpDownload>(&pane, QStringList{u'/' + c.File}, QStringList{mine}, nullptr, &o,
                                               c.Answer, CurrentOperationContext());
        RunWorker(*w);
        EXPECT_EQ(w->Succeeded, c.Succeeds) << log.Lines().join(u'\n').toStdString();
        // Kept for an unknown time, the line says why.
        if (c.Expected == "old" && c.Mode == ConfrictOverwriteNewer) {
            EXPECT_TRUE(log.Lines().join(u'\n').contains(QStringLiteral("中止:日付が不明")));
        }
        EXPECT_EQ(c.Upload ? server.Read(c.File) : ReadFile(mine), c.Expected);
        EXPECT_EQ(answers.Asked.size(), c.Questions);
    }
    ResetCommandState();
}

// A server that sends less of a file than it said the file holds and
// answers 226, as when another client cuts the file during the download (a
// log rotated): the download, the download-move and the local copy the
// viewer opens each fail that file, named, and no file takes its name; the
// move keeps the server's file. The size said is SIZE's, else the opening
// reply's. A text transfer whose line ends changed on the way is whole
// however its sizes differ; one with no line end is measured as binary.
TEST(FtpShortDownload, AFileShorterThanTheServerSaidIsNeverNamed)
{
    EnsureTestApp();
    ResetCommandState();
    enum class Road { Download, Move, LocalCopy };
    struct Case {
        const char* Name;
        QStringList ServerArgs;
        Road Kind;
        int Mode; // TransferMode: 0 binary, 1 ASCII
        QByteArray Bytes;
        bool Whole;
    };
    const QStringList half{QStringLiteral("--half-transfer")};
    const QStringList noSize{QStringLiteral("--refuse"), QStringLiteral("SIZE")};
    const QStringList announced{QStringLiteral("--announce-size")};
    const QByteArray binary(200000, '\x7f');
    const QByteArray text = "one\ntwo\nthree\n";
    const Case cases[] = {
        {"download, SIZE", half, Road::Download, 0, binary, false},
        {"download-move, SIZE", half, Road::Move, 0, binary, false},
        {"local copy, SIZE", half, Road::LocalCopy, 0, binary, false},
        {"download, no SIZE, the opening reply's", half + noSize + announced, Road::Download, 0, binary, false},
        {"download, ASCII without line ends", half, Road::Download, 1, binary, false},
        {"download, ASCII, line ends changed", {}, Road::Download, 1, text, true},
        {"download-move, the opening reply's", announced, Road::Move, 0, binary, true},
    };
    PaneWindow window; // the backend's, which the workers tell of their end
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        CapturedLog log;
        FtpServer server(c.ServerArgs);
        ASSERT_GT(server.Port(), 0);
        server.MakeFile(QStringLiteral("d/f.bin"), c.Bytes);
        TFtpEx pane;
        server.Configure(pane);
        pane.TransferMode = c.Mode;
        QTemporaryDir dir;
        const QString target = dir.path() + QStringLiteral("/f.bin");
        bool succeeded = false;
        QStringList left; // what stays in the local folder
        if (c.Kind == Road::LocalCopy) {
            ProgressAnswers answers;
            TCmdFtp cmd(&window, appevent::RefreshPanes, &pane);
            cmd.TempFolder = platform::MakeProgramTempFolder(dir.path(), QStringLiteral("vesk2"));
            pane.Connect();
            try {
                succeeded = ReadFile(cmd.GetLocalCopy(true, QStringLiteral("/d/f.bin"))) == c.Bytes;
            } catch (const Exception&) {
            }
            left = QDir(cmd.TempFolder).entryList(QDir::Files | QDir::Hidden);
            left.removeAll(QLatin1String(platform::kProgramTempMarker));
        } else {
            std::unique_ptr<TFileOperationThread> w;
            if (c.Kind == Road::Move)
                w = std::make_unique<TFtpDownloadMove>(&pane, QStringList{QStringLiteral("/d/f.bin")},
                                                       QStringList{target}, nullptr, nullptr, mr::YesToAll,
                                                       CurrentOperationContext());
            else
                w = std::make_unique<TFtpDownload>(&pane, QStringList{QStringLiteral("/d/f.bin")}, QStringList{target},
                                                   nullptr, nullptr, mr::YesToAll, CurrentOperationContext());
            RunWorker(*w);
            succeeded = w->Succeeded;
            left = QDir(dir.path()).entryList(QDir::Files | QDir::Hidden);
        }
        const QString logText = log.Lines().join(u'\n');
        EXPECT_EQ(succeeded, c.Whole) << logText.toStdString();
        EXPECT_EQ(left, c.Whole ? QStringList{QStringLiteral("f.bin")} : QStringList{})
            << logText.toStdString();
        EXPECT_EQ(logText.contains(QStringLiteral("/d/f.bin: ダウンロード中にサーバーのファイルが変わりました")), !c.Whole)
            << logText.toStdString();
        EXPECT_EQ(QFileInfo::exists(server.Local(QStringLiteral("d/f.bin"))), !c.Whole || c.Kind != Road::Move);
    }
    ResetCommandState();
}

// A dot-file published again with "overwrite when newer": where it is not
// there it goes up without a question. The server's "no such file" to SIZE
// or MLST vouches for that in a folder it lists (vsftpd's LIST -alL), also
// one that holds no other dot-name, and one that holds nothing at all
// (LIST -a shows "." and ".." alone, no MLST: only the name's own SIZE
// tells); a folder the upload made itself holds only what it stored there,
// also where no listing shows dot-names and nothing answers for the name.
// Where a listing hides them and nothing else tells, a dot-file that is
// there stays, with the reason.
TEST(FtpTransferDotNames, ADotFileNotThereGoesUpWithOverwriteWhenNewer)
{
    EnsureTestApp();
    ResetCommandState();
    const QStringList vsftpd{QStringLiteral("--vsftpd-list")};
    const QStringList hidden{QStringLiteral("--hide-dot-names")};
    const QStringList noSizeNorMdtm{QStringLiteral("--refuse"), QStringLiteral("SIZE"), QStringLiteral("--refuse"),
                                    QStringLiteral("MDTM")};
    // Nor MLST: nothing answers for the name.
    const QStringList noLook = noSizeNorMdtm + QStringList{QStringLiteral("--no-mlst")};
    const QString alL = QStringLiteral("-alL");
    enum Blog { New, Empty, HoldsAFile };
    struct Case {
        const char* what;
        QStringList serverArgs;
        QString listOptions;
        Blog folder;      // made by the upload, there and empty, or holding a.txt (and .env, when there)
        bool envThere;    // an older .env, "old", is in /blog already
        QByteArray env;   // /blog/.env afterwards
    };
    const Case cases[] = {
        {"vsftpd, a new folder", vsftpd, alL, New, false, "new"},
        {"vsftpd, a folder with no other dot-name", vsftpd, alL, HoldsAFile, false, "new"},
        {"vsftpd, no SIZE nor MDTM, a folder with no other dot-name", vsftpd + noSizeNorMdtm, alL, HoldsAFile, false, "new"},
        {"vsftpd as shipped, LIST -a, an empty folder", vsftpd + QStringList{QStringLiteral("--no-mlst")},
         QStringLiteral("-a"), Empty, false, "new"},
        {"dot-names never listed, no SIZE, MDTM nor MLST, a new folder", hidden + noLook, {}, New, false, "new"},
        {"dot-names never listed, no SIZE, MDTM nor MLST, .env there", hidden + noLook, {}, HoldsAFile, true, "old"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CapturedLog log;
        FtpServer server(c.serverArgs);
        ASSERT_GT(server.Port(), 0);
        if (c.folder == Empty) server.MakeDir(QStringLiteral("blog"));
        if (c.folder == HoldsAFile) server.MakeFile(QStringLiteral("blog/a.txt"), "a");
        if (c.envThere) server.MakeFile(QStringLiteral("blog/.env"), "old");
        TFtpEx pane;
        server.Configure(pane);
        pane.ListOpt = c.listOptions;
        Answers answers;
        QTemporaryDir dir;
        WriteFile(dir.path() + QStringLiteral("/blog/.env"), "new");
        WriteFile(dir.path() + QStringLiteral("/blog/index.html"), "index");
        CopyOptions o;
        o.ConfrictMode = ConfrictOverwriteNewer;
        TFtpUpload w(&pane, {dir.path() + QStringLiteral("/blog")}, {QStringLiteral("/blog")}, nullptr, &o,
                     mr::YesToAll, CurrentOperationContext());
        RunWorker(w);
        const QString text = log.Lines().join(u'\n');
        EXPECT_EQ(server.Read(QStringLiteral("blog/.env")), c.env) << text.toStdString();
        EXPECT_EQ(server.Read(QStringLiteral("blog/index.html")), QByteArray("index")) << text.toStdString();
        // Without asking, also where the time is unknown.
        EXPECT_TRUE(answers.Asked.isEmpty()) << text.toStdString();
        // Kept where nothing told whether it is there, the job does not read as done.
        EXPECT_EQ(w.Succeeded, !c.envThere) << text.toStdString();
        EXPECT_EQ(text.contains(QStringLiteral("日付が不明")), c.envThere) << text.toStdString();
    }
    ResetCommandState();
}

// A server whose listing holds "." and ".." but leaves out every other
// dot-name, and which answers neither SIZE nor MDTM (nor offers MLST):
// nothing tells whether /site/.htaccess is there, so the upload (under "do
// nothing", and under "overwrite when newer", which asks nothing after yes to
// all), the upload-move and a rename onto that name keep the server's file.
// index.html, which the listing would show, goes up without a question.
TEST(FtpTransferDotNames, ADotFileNothingVouchesForIsNeverReplaced)
{
    EnsureTestApp();
    ResetCommandState();
    enum Via { Upload, UploadMove, Rename };
    struct Case {
        const char* What;
        Via How;
        int Mode;
        std::vector<Answers::Conflict> Script;
        int Questions;
    };
    const Case cases[] = {
        {"upload, do nothing", Upload, ConfrictNothing, {}, 0},
        {"upload, overwrite when newer", Upload, ConfrictOverwriteNewer, {}, 0},
        {"upload-move, do nothing", UploadMove, ConfrictNothing, {}, 0},
        {"rename onto it", Rename, ConfrictNothing, {}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        CapturedLog log;
        FtpServer server({QStringLiteral("--dots-without-dot-names"), QStringLiteral("--no-mlst"),
                          QStringLiteral("--refuse"), QStringLiteral("SIZE"), QStringLiteral("--refuse"),
                          QStringLiteral("MDTM")});
        ASSERT_GT(server.Port(), 0);
        server.MakeFile(QStringLiteral("site/.htaccess"), "theirs");
        server.MakeFile(QStringLiteral("site/a.txt"), "a");
        server.MakeFile(QStringLiteral("site/draft.txt"), "draft");
        TFtpEx pane;
        server.Configure(pane);
        pane.ListOpt = QStringLiteral("-alL");
        Answers answers;
        answers.Conflicts.assign(c.Script.begin(), c.Script.end());
        QTemporaryDir dir;
        const QString local = dir.path() + QStringLiteral("/site");
        WriteFile(local + QStringLiteral("/.htaccess"), "mine");
        WriteFile(local + QStringLiteral("/index.html"), "index");
        bool succeeded = false;
        if (c.How == Rename) {
            PaneWindow window;
            NotifyWindow(window);
            pane.Connect();
            succeeded = RenameOneEntry(pane, window, QStringLiteral("/site"), QStringLiteral("draft.txt"),
                                       QStringLiteral(".htaccess"));
            EXPECT_EQ(server.Read(QStringLiteral("site/draft.txt")), QByteArray("draft"));
        } else {
            std::unique_ptr<TFileOperationThread> w;
            if (c.How == Upload) {
                CopyOptions o;
                o.ConfrictMode = c.Mode;
                w = std::make_unique<TFtpUpload>(&pane, QStringList{local}, QStringList{QStringLiteral("/site")}, nullptr,
                                                 &o, mr::YesToAll, CurrentOperationContext());
            } else {
                MoveOptions o;
                o.ConfrictMode = c.Mode;
                w = std::make_unique<TFtpUploadMove>(&pane, QStringList{local}, QStringList{QStringLiteral("/site")},
                                                     nullptr, &o, mr::YesToAll, CurrentOperationContext());
            }
            RunWorker(*w);
            succeeded = w->Succeeded;
            EXPECT_EQ(server.Read(QStringLiteral("site/index.html")), QByteArray("index")) << Joined(log).toStdString();
            // What is kept on the server stays here too.
            EXPECT_EQ(ReadFile(local + QStringLiteral("/.htaccess")), QByteArray("mine"));
        }
        const QString text = Joined(log);
        EXPECT_EQ(server.Read(QStringLiteral("site/.htaccess")), QByteArray("theirs")) << text.toStdString();
        EXPECT_EQ(answers.Asked.size(), c.Questions) << text.toStdString();
        if (c.How == Rename) {
            EXPECT_FALSE(succeeded);
            EXPECT_TRUE(text.contains(QStringLiteral("既に存在するかどうか確かめられないためRenameできません")))
                << text.toStdString();
        }
        ResetCommandState();
    }
}

// What an upload costs on the server does not grow with the destination
// folder: each folder is looked at once, then each file costs a few
// commands and one data connection, whether the folder held 10 entries or
// 5,000; the same for the upload-move, for a site of folders, where each
// folder costs one look more, and for a server whose SIZE is denied (its
// 550 tells nothing there: MDTM's, once it answered for a file of the
// upload's own, does). The move within the server costs what the upload
// does less the transfer: a probe and the rename, into an empty folder as
// into a full one. No file asks for a folder of its name (CWD), which some
// servers refuse slower each time, save where nothing else tells of it: a
// file the host withholds (ProFTPD's <Limit READ DIRS> on *.php), replaced
// as chosen, which costs no listing of its folder anew either.
TEST(FtpTransferCost, EachFileCostsAFewCommandsWhateverTheFolderHolds)
{
    EnsureTestApp();
    ResetCommandState();
    enum Kind { Upload, UploadMove, Site, Within };
    struct Case {
        const char* What;
        Kind How;
        int Existing;        // entries in /up before
        int CommandsPerFile; // at most
        QStringList ServerArgs = {};
        bool OverPhpWithheld = false; // the files are f<n>.php, in /up before, withheld, replaced
        int CwdsPerFile = 0;          // a name nothing else tells of takes a CWD
    };
    const Case cases[] = {
        {"upload into a folder of 10", Upload, 10, 8},
        {"upload into a folder of 5,000", Upload, 5000, 8},
        {"upload-move into a folder of 5,000", UploadMove, 5000, 11},
        {"a site of four folders", Site, 0, 8},
        {"upload into a folder of 5,000, SIZE denied", Upload, 5000, 8,
         {QStringLiteral("--deny-probe"), QStringLiteral("SIZE")}},
        {"move within into an empty folder", Within, 0, 4},
        {"move within into a folder of 5,000", Within, 5000, 4},
        {"upload over names withheld in a folder of 5,000", Upload, 5000, 13,
         {QStringLiteral("--withhold"), QStringLiteral("up/*.php")}, true, 1},
    };
    constexpr int kFiles = 20;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        CapturedLog log;
        QTemporaryDir dir;
        const QString commandLog = dir.path() + QStringLiteral("/commands.log");
        FtpServer server(c.ServerArgs + QStringList{QStringLiteral("--command-log"), commandLog});
        ASSERT_GT(server.Port(), 0);
        server.MakeDir(QStringLiteral("up"));
        for (int i = 0; i < c.Existing; ++i) server.MakeFile(QStringLiteral("up/old%1.txt").arg(i), "old");
        TFtpEx pane;
        server.Configure(pane);
        QStringList sources, dests, expected;
        const int folders = c.How == Site ? 5 : 0;
        for (int i = 0; i < kFiles; ++i) {
            const QString rel = c.How == Site          ? QStringLiteral("site/d%1/f%2.txt").arg(i % 4).arg(i)
                                : c.OverPhpWithheld ? QStringLiteral("f%1.php").arg(i)
                                                    : QStringLiteral("f%1.txt").arg(i);
            const QByteArray data = "file " + QByteArray::number(i);
            if (c.OverPhpWithheld) server.MakeFile(QStringLiteral("up/") + rel, "old");
            if (c.How == Within) server.MakeFile(QStringLiteral("src/") + rel, data);
            else WriteFile(dir.path() + QStringLiteral("/src/") + rel, data);
            expected << rel;
            if (c.How != Site) {
                sources << (c.How == Within ? QStringLiteral("/src/") : dir.path() + QStringLiteral("/src/")) + rel;
                dests << QStringLiteral("/up/") + rel;
            }
        }
        if (c.How == Site) {
            sources << dir.path() + QStringLiteral("/src/site");
            dests << QStringLiteral("/up/site");
        }
        const std::unique_ptr<TFileOperationThread> w =
            c.How == Within ? std::make_unique<TFtpMove>(&pane, sources, dests, nullptr, nullptr, mr::YesToAll,
                                                         CurrentOperationContext())
                            : UploadWorker(c.How == UploadMove, pane, sources, dests,
                                           c.OverPhpWithheld ? std::optional<int>(ConfrictOverwrite) : std::nullopt);
        RunWorker(*w);
        EXPECT_TRUE(w->Succeeded) << Joined(log).toStdString();
        for (int i = 0; i < kFiles; ++i)
            EXPECT_EQ(server.Read(QStringLiteral("up/") + expected[i]), "file " + QByteArray::number(i));
        const QStringList taken = CommandsTaken(commandLog);
        const auto dataConnections = std::count_if(taken.begin(), taken.end(), [](const QString& line) {
            const QString verb = line.section(u' ', 0, 0).toUpper();
            return verb == QLatin1String("PASV") || verb == QLatin1String("EPSV") || verb == QLatin1String("PORT")
                   || verb == QLatin1String("EPRT");
        });
        // The log-in, and a look at each folder, besides the files.
        EXPECT_LE(taken.size(), 12 + c.CommandsPerFile * kFiles + 8 * folders) << taken.join(u'\n').toStdString();
        EXPECT_LE(dataConnections, kFiles + folders + 1) << taken.join(u'\n').toStdString();
        // Into the folders listed, and a few for the first file of a folder.
        EXPECT_LE(taken.filter(QRegularExpression(QStringLiteral("^CWD "))).size(), 6 + folders + c.CwdsPerFile * kFiles)
            << taken.join(u'\n').toStdString();
    }
    ResetCommandState();
}

// On a server that answers neither SIZE nor MDTM and offers no MLST, only
// a folder's listing proves a file moved: the upload-move of 30 files into
// a folder of 2,000, flat and in a folder of their own, lists each folder
// once for all its files' proofs, beyond what the upload itself lists.
TEST(FtpTransferCost, TheMovesProofListsEachFolderOnceWhereNothingElseTells)
{
    EnsureTestApp();
    ResetCommandState();
    constexpr int kFiles = 30;
    const auto listingsOf = [&](bool move, bool inAFolder) {
        CapturedLog log;
        QTemporaryDir dir;
        const QString commandLog = dir.path() + QStringLiteral("/commands.log");
        FtpServer server({QStringLiteral("--deny-probe"), QStringLiteral("SIZE"), QStringLiteral("--deny-probe"),
                          QStringLiteral("MDTM"), QStringLiteral("--no-mlst"), QStringLiteral("--command-log"), commandLog});
        EXPECT_GT(server.Port(), 0);
        for (int i = 0; i < 2000; ++i) server.MakeFile(QStringLiteral("up/old%1.txt").arg(i), "old");
        TFtpEx pane;
        server.Configure(pane);
        QStringList sources, dests;
        for (int i = 0; i < kFiles; ++i)
            WriteFile(dir.path() + QStringLiteral("/src/f%1.txt").arg(i), "file " + QByteArray::number(i));
        if (inAFolder) {
            sources << dir.path() + QStringLiteral("/src");
            dests << QStringLiteral("/up/src");
        } else {
            for (int i = 0; i < kFiles; ++i) {
                sources << dir.path() + QStringLiteral("/src/f%1.txt").arg(i);
                dests << QStringLiteral("/up/f%1.txt").arg(i);
            }
        }
        const std::unique_ptr<TFileOperationThread> w = UploadWorker(move, pane, sources, dests);
        RunWorker(*w);
        EXPECT_TRUE(w->Succeeded) << Joined(log).toStdString();
        const QString folder = inAFolder ? QStringLiteral("up/src/") : QStringLiteral("up/");
        for (int i = 0; i < kFiles; ++i)
            EXPECT_EQ(server.Read(folder + QStringLiteral("f%1.txt").arg(i)), "file " + QByteArray::number(i));
        // Moved: nothing of the source is left.
        EXPECT_EQ(QFileInfo::exists(dir.path() + QStringLiteral("/src/f0.txt")), !move);
        const QStringList taken = CommandsTaken(commandLog);
        return std::count_if(taken.begin(), taken.end(), [](const QString& line) {
            const QString verb = line.section(u' ', 0, 0).toUpper();
            return verb == QLatin1String("LIST") || verb == QLatin1String("MLSD") || verb == QLatin1String("NLST");
        });
    };
    for (const bool inAFolder : {false, true}) {
        SCOPED_TRACE(inAFolder ? "in a folder of their own" : "flat");
        EXPECT_LE(listingsOf(true, inAFolder), listingsOf(false, inAFolder) + 1);
    }
    ResetCommandState();
}

// A drop box: a folder the user may enter, store and rename in, but not
// list, SIZE or MDTM in, which the server may also leave out of the root's
// listing. Another client's incoming/report.txt is there: whether the
// folder is shown or hidden, nothing can tell of the file, so the upload of
// the local folder incoming asks (and says it cannot compare), keeps it
// with "keep existing", and a rename onto its name is refused. Kept without
// a question, its line says that nothing could tell whether a file stood
// there, and the upload does not end as done; replaced as the user chose,
// its line never says the mode of a file replaced was not kept, since
// nothing shows one was. The folder MKD finds there is used, and its item
// line says so. A 550 to SIZE in words that say nothing ("Requested action
// not taken.", of a file that is not there and of one the user may not
// read alike) vouches for nothing in a folder whose listing is refused:
// the upload storing straight (the hidden name refused), the move within
// and the rename keep the file; the move within asks each question of the
// name once.
TEST(FtpTransferHiddenFolders, NothingIsStoredOverAFileInAFolderTheListingLeavesOut)
{
    EnsureTestApp();
    ResetCommandState();
    enum Via { UploadAsking, UploadKeepingExisting, UploadOverwriting, RenameRefusingExisting, MoveWithinKeeping };
    const QStringList dropBox{QStringLiteral("--no-list"), QStringLiteral("incoming"), QStringLiteral("--no-list-perm"),
                              QStringLiteral("ewf")};
    const QStringList hidden{QStringLiteral("--hide"), QStringLiteral("incoming")};
    const QStringList sizeSaysNothing{QStringLiteral("--generic-550"), QStringLiteral("SIZE")};
    const QStringList hiddenNameRefused{QStringLiteral("--no-dot-names")};
    struct Case {
        const char* Name;
        QStringList ServerArgs;
        Via How;
    };
    const Case cases[] = {
        {"shown, upload asking", dropBox, UploadAsking},
        {"hidden, upload asking", dropBox + hidden, UploadAsking},
        {"shown, upload keeping existing", dropBox, UploadKeepingExisting},
        {"hidden, upload keeping existing", dropBox + hidden, UploadKeepingExisting},
        {"hidden, upload overwriting", dropBox + hidden, UploadOverwriting},
        {"shown, rename refusing an existing name", dropBox, RenameRefusingExisting},
        {"hidden, rename refusing an existing name", dropBox + hidden, RenameRefusingExisting},
        {"hidden, SIZE says nothing, hidden name refused, upload keeping existing",
         dropBox + hidden + sizeSaysNothing + hiddenNameRefused, UploadKeepingExisting},
        {"shown, SIZE says nothing, rename refusing an existing name", dropBox + sizeSaysNothing,
         RenameRefusingExisting},
        {"shown, SIZE says nothing, move within keeping existing", dropBox + sizeSaysNothing, MoveWithinKeeping},
    };
    const QByteArray theirs = "another client's report\r\n"; // 25 bytes against 10
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        CapturedLog log;
        QTemporaryDir dir;
        const QString commandLog = dir.path() + QStringLiteral("/commands.log");
        FtpServer server(c.ServerArgs + QStringList{QStringLiteral("--command-log"), commandLog});
        ASSERT_GT(server.Port(), 0);
        server.MakeFile(QStringLiteral("incoming/report.txt"), theirs);
        server.MakeFile(QStringLiteral("draft.txt"), "my draft");
        TFtpEx pane;
        server.Configure(pane);
        Answers answers;
        WriteFile(dir.path() + QStringLiteral("/incoming/report.txt"), "my report!");
        QString error;
        if (c.How == RenameRefusingExisting) {
            pane.Connect();
            FtpRemoteLookup probe(&pane);
            try {
                pane.RenameEx(QStringLiteral("/draft.txt"), QStringLiteral("/incoming/report.txt"), &probe);
            } catch (const Exception& e) {
                error = e.Message();
            }
            EXPECT_EQ(error, QStringLiteral("既に存在するかどうか確かめられないためRenameできません"));
            EXPECT_EQ(server.Read(QStringLiteral("draft.txt")), QByteArray("my draft"));
        } else if (c.How == MoveWithinKeeping) {
            MoveOptions o;
            o.ConfrictMode = ConfrictNothing;
            TFtpMove w(&pane, {QStringLiteral("/draft.txt")}, {QStringLiteral("/incoming/report.txt")}, nullptr, &o,
                       mr::YesToAll, CurrentOperationContext());
            RunWorker(w);
            EXPECT_EQ(server.Read(QStringLiteral("draft.txt")), QByteArray("my draft"));
            const QStringList asked = CommandsTaken(commandLog).filter(QStringLiteral(" /incoming/report.txt"));
            for (const char* verb : {"SIZE", "MDTM", "MLST", "CWD"})
                EXPECT_LE(asked.filter(QRegularExpression(QStringLiteral("^") + QLatin1String(verb) + u' ')).size(), 1)
                    << asked.join(u'\n').toStdString();
        } else {
            CopyOptions o;
            o.ConfrictMode = c.How == UploadOverwriting ? ConfrictOverwrite : ConfrictNothing;
            const bool asking = c.How == UploadAsking;
            if (asking) answers.Conflicts.push_back({mr::Yes, ConfrictNothing, {}});
            TFtpUpload w(&pane, {dir.path() + QStringLiteral("/incoming")}, {QStringLiteral("/incoming")}, nullptr, &o,
                         asking ? mr::Cancel : mr::YesToAll, CurrentOperationContext());
            RunWorker(w);
            const QString text = log.Lines().join(u'\n');
            EXPECT_EQ(answers.Asked.size(), asking ? 1 : 0) << text.toStdString();
            if (asking) {
                EXPECT_EQ(answers.Info, (QStringList{QStringLiteral("コピー元:\treport.txt"),
                                                     QStringLiteral("コピー先:\treport.txt"),
                                                     QStringLiteral("サイズ:\tコピー先が不明"),
                                                     QStringLiteral("日時:\tコピー先が不明")}));
            }
            const QString line = text.split(u'\n').filter(QStringLiteral("FtpUpload: report.txt")).join(u'\n');
            if (c.How == UploadOverwriting) {
                EXPECT_TRUE(line.contains(QStringLiteral("成功: 226"))) << text.toStdString();
                EXPECT_FALSE(line.contains(QStringLiteral("置き換えたファイルのパーミッション"))) << text.toStdString();
                EXPECT_TRUE(line.contains(QStringLiteral("確かめられない"))) << text.toStdString();
            } else {
                EXPECT_TRUE(line.contains(QStringLiteral("中止:なにもしない"))) << text.toStdString();
                EXPECT_FALSE(text.contains(QStringLiteral("成功: 226"))) << text.toStdString();
            }
            if (c.How == UploadKeepingExisting) {
                EXPECT_TRUE(line.contains(QStringLiteral("確かめられない"))) << text.toStdString();
                EXPECT_FALSE(w.Succeeded) << text.toStdString();
            }
            EXPECT_TRUE(text.contains(QStringLiteral("FtpMakeDir: /incoming .... 既存のフォルダを使います: 550 ")))
                << text.toStdString();
        }
        EXPECT_EQ(server.Read(QStringLiteral("incoming/report.txt")),
                  c.How == UploadOverwriting ? QByteArray("my report!") : theirs)
            << log.Lines().join(u'\n').toStdString();
        EXPECT_EQ(QDir(server.Local(QStringLiteral("incoming"))).entryList(QDir::Files | QDir::Hidden),
                  QStringList{QStringLiteral("report.txt")});
    }
    ResetCommandState();
}

// --- Cancel ------------------------------------------------------------------------------

void MakeBigFile(const QString& path)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    ASSERT_TRUE(f.resize(std::int64_t(256) << 20)); // sparse: quick to make and to read
}

TEST_F(Transfer, CancelMidFileLeavesNoPartialFile)
{
    MakeBigFile(server.Local(QStringLiteral("big.bin")));
    {
        StopInTransfer<TFtpDownload> w(&pane, QStringList{QStringLiteral("/big.bin")},
                                       QStringList{local + QStringLiteral("/down/big.bin")}, nullptr, nullptr,
                                       mr::YesToAll, CurrentOperationContext());
        QDir().mkpath(local + QStringLiteral("/down"));
        RunWorker(w);
        EXPECT_FALSE(w.Succeeded);
    }
    EXPECT_TRUE(TreeOf(local + QStringLiteral("/down")).empty());
    EXPECT_TRUE(LogText().contains(QStringLiteral("以降全て中止")));

    // An upload over an existing file: the old file stays whole.
    server.MakeFile(QStringLiteral("up/big.bin"), "old");
    MakeBigFile(local + QStringLiteral("/big.bin"));
    CopyOptions overwrite;
    overwrite.ConfrictMode = ConfrictOverwrite;
    {
        StopInTransfer<TFtpUpload> w(&pane, QStringList{local + QStringLiteral("/big.bin")},
                                     QStringList{QStringLiteral("/up/big.bin")}, nullptr, &overwrite, mr::YesToAll,
                                     CurrentOperationContext());
        RunWorker(w);
        EXPECT_FALSE(w.Succeeded);
    }
    QElapsedTimer t;
    t.start();
    // The server may still be closing the aborted file when the worker ends.
    while (TreeOf(server.Local(QStringLiteral("up"))).size() != 1 && t.elapsed() < 10000) QThread::msleep(20);
    // A server slower than the stop's grace time loses the session before
    // the hidden file can go: then the log names what stays.
    Tree left = TreeOf(server.Local(QStringLiteral("up")));
    EXPECT_EQ(left.at(QStringLiteral("big.bin")), "old");
    for (const auto& [name, bytes] : left) {
        if (name == QStringLiteral("big.bin")) continue;
        EXPECT_TRUE(name.startsWith(QStringLiteral(".vesk2-up-")));
        EXPECT_TRUE(LogText().contains(QStringLiteral("サーバーに一時ファイルが残っています: /up/") + name))
            << name.toStdString() << "\n" << LogText().toStdString();
    }
}

// A stop while the server answers a command (not a transfer) a byte a
// second: the upload ends as 中止 within a few seconds of it, never as a
// lost connection; also where it comes while the upload removes its hidden
// file (a user who may not rename), with no other way of storing begun.
TEST(FtpTransferStop, StopEndsAnUploadWhoseCommandReplyDribbles)
{
    EnsureTestApp();
    ResetCommandState();
    struct Case {
        const char* Verb;
        const char* User;
        const char* Source; // in the local folder
        const char* Destination;
        const char* Arrived; // on the server, if the upload had gone on
    };
    for (const Case c : {Case{"MKD", "user", "top", "/top", "top/a.txt"},
                         Case{"DELE", "norename", "top/a.txt", "/a.txt", "a.txt"}}) {
        SCOPED_TRACE(c.Verb);
        CapturedLog log;
        FtpServer server({QStringLiteral("--dribble-reply"), QString::fromLatin1(c.Verb)});
        ASSERT_GT(server.Port(), 0);
        TFtpEx pane;
        server.Configure(pane);
        pane.Username = QString::fromLatin1(c.User);
        Answers answers;
        QTemporaryDir dir;
        WriteFile(dir.path() + QStringLiteral("/top/a.txt"), "a");
        {
            TFtpUpload w(&pane, {dir.path() + u'/' + QString::fromLatin1(c.Source)},
                         {QString::fromLatin1(c.Destination)}, nullptr, nullptr, mr::YesToAll,
                         CurrentOperationContext());
            QElapsedTimer stopped;
            QTimer::singleShot(1500, [&] {
                stopped.start();
                w.Stop();
            });
            RunWorker(w);
            ASSERT_TRUE(stopped.isValid());
            EXPECT_LT(stopped.elapsed(), 4000);
            EXPECT_FALSE(w.Succeeded);
        }
        const QString text = log.Lines().join(u'\n');
        EXPECT_TRUE(text.contains(QStringLiteral("中止"))) << text.toStdString();
        EXPECT_FALSE(text.contains(QStringLiteral("接続されていません"))) << text.toStdString();
        EXPECT_FALSE(QFileInfo::exists(server.Local(QString::fromLatin1(c.Arrived))));
    }
    ResetCommandState();
}

// An upload broken off by the server: its hidden temporary file is removed
// while the session lasts, and over a new session when the server closed
// the old one; where neither can delete it (a user who may not), the
// failure's log line names the file left on the server. A session the
// server ended goes on: the file goes once more under a fresh hidden name
// (broken off again here), which is removed or named the same way.
TEST(FtpTransferBroken, UploadBrokenOffRemovesOrNamesItsTemporaryFile)
{
    EnsureTestApp();
    ResetCommandState();
    struct Case {
        const char* Break;
        const char* User;
        bool Left;
    };
    for (const Case c : {Case{"data", "user", false}, Case{"control", "user", false},
                         Case{"control", "nodelete", true}}) {
        SCOPED_TRACE(c.Break);
        SCOPED_TRACE(c.User);
        CapturedLog log;
        FtpServer server({QStringLiteral("--break-upload"), QString::fromLatin1(c.Break)});
        ASSERT_GT(server.Port(), 0);
        server.MakeDir(QStringLiteral("up"));
        TFtpEx pane;
        server.Configure(pane);
        pane.Username = QString::fromLatin1(c.User);
        ProgressAnswers answers;
        QTemporaryDir dir;
        MakeBigFile(dir.path() + QStringLiteral("/big.bin"));
        TFtpUpload w(&pane, {dir.path() + QStringLiteral("/big.bin")}, {QStringLiteral("/up/big.bin")}, nullptr,
                     nullptr, mr::YesToAll, CurrentOperationContext());
        RunWorker(w);
        EXPECT_FALSE(w.Succeeded);
        const QDir up(server.Local(QStringLiteral("up")));
        QStringList temps = up.entryList({QStringLiteral(".vesk2-up-*")}, QDir::Files | QDir::Hidden);
        // The server may still be closing the broken file.
        QElapsedTimer t;
        t.start();
        while (!c.Left && !temps.isEmpty() && t.elapsed() < 10000) {
            QThread::msleep(20);
            temps = up.entryList({QStringLiteral(".vesk2-up-*")}, QDir::Files | QDir::Hidden);
        }
        EXPECT_FALSE(up.exists(QStringLiteral("big.bin")));
        const QString text = log.Lines().join(u'\n');
        if (c.Left) {
            ASSERT_EQ(temps.size(), QByteArray(c.Break) == "control" ? 2 : 1);
            for (const QString& temp : temps)
                EXPECT_TRUE(text.contains(QStringLiteral("/up/") + temp)) << text.toStdString();
        } else {
            EXPECT_TRUE(temps.isEmpty()) << temps.join(u' ').toStdString();
            EXPECT_FALSE(text.contains(QStringLiteral(".vesk2-up-"))) << text.toStdString();
        }
    }
    ResetCommandState();
}

// Upload folders whose users may not rename (nor delete), servers that
// rename onto no existing file, refuse one rename, rename and answer 550,
// refuse hidden names, cut uploads at a quota or refuse SIZE, a user who may
// not store: the server's files afterwards are the check. A file is never
// lost, a replacement goes straight onto the old file only when the user
// agrees, a refused rename does not end the batch, every hidden or cut file
// the server keeps is named in the log, and a failure gives the server's own
// reply.
TEST(FtpTransferPermissions, UploadNeverLosesTheServersFile)
{
    EnsureTestApp();
    ResetCommandState();
    const QString stored = QStringLiteral("226 Transfer complete.");
    const QString refused = QStringLiteral("550 Not enough privileges.");
    const QString kept = QStringLiteral("中止:一時ファイルからの置き換えができません");
    const QString hiddenRefused = QStringLiteral("一時ファイル名での保存が拒否されました: 550 Prohibited file name.");
    const QStringList refuseReplace{QStringLiteral("--no-replace-rename")};
    const QStringList lyingRename{QStringLiteral("--no-replace-rename"), QStringLiteral("--rename-answers-550")};
    const QStringList hiddenDots{QStringLiteral("--hide-dot-names")};
    const QStringList noSize{QStringLiteral("--refuse"), QStringLiteral("SIZE")};
    const QStringList noMdtm{QStringLiteral("--refuse"), QStringLiteral("MDTM")};
    const QStringList cwdAndStoreOnly{QStringLiteral("--no-list"), QStringLiteral("up"), QStringLiteral("--no-list-perm"),
                                      QStringLiteral("ew")};
    const QString norename = QStringLiteral("norename");
    const QString storeonly = QStringLiteral("storeonly");
    const QByteArray missing = "<missing>";
    const QByteArray cut = "<cut>"; // a first part of the big file
    struct Case {
        const char* Name = "";
        QStringList ServerArgs = {};
        QString User = QStringLiteral("user");
        QByteArray Before = {};     // "old" on the server before: "f" f.txt, "g" g.txt
        QByteArray Big = {};        // the local files of 300,000 bytes ("new" otherwise)
        int InPlace = mr::Cancel;   // the answer to storing straight onto an old file
        int Asked = 0;              // how often that was asked
        bool Succeeds = true;
        QByteArray F = "new";       // f.txt and g.txt afterwards
        QByteArray G = "new";
        int HiddenLeft = 0;         // hidden files the server keeps
        QString Reply = {};         // in the log (the STOR reply when empty)
    };
    const Case cases[] = {
        {.Name = "renames, new"},
        {.Name = "renames, overwrite", .Before = "fg"},
        {.Name = "no rename, new", .User = norename},
        {.Name = "no rename, overwrite", .User = norename, .Before = "fg", .InPlace = mr::YesToAll, .Asked = 1},
        {.Name = "no rename nor delete, new", .User = storeonly, .HiddenLeft = 1},
        {.Name = "no rename nor delete, overwrite",
         .User = storeonly, .Before = "fg", .InPlace = mr::YesToAll, .Asked = 1, .HiddenLeft = 1},
        {.Name = "renames onto no file, overwrite", .ServerArgs = refuseReplace, .Before = "fg"},
        // The old files stepped aside and cannot be deleted.
        {.Name = "renames onto no file, no delete",
         .ServerArgs = refuseReplace, .User = QStringLiteral("nodelete"), .Before = "fg", .HiddenLeft = 2},
        {.Name = "store refused, new",
         .User = QStringLiteral("reader"), .Succeeds = false, .F = missing, .G = missing, .Reply = refused},
        {.Name = "store refused, overwrite",
         .User = QStringLiteral("reader"), .Before = "fg", .InPlace = mr::YesToAll, .Asked = 1, .Succeeds = false,
         .F = "old", .G = "old", .Reply = refused},
        // f.txt's rename is refused once; g.txt still goes through a hidden
        // name, and the quota that cuts it leaves the old g.txt.
        {.Name = "one rename refused, then a replacement cut",
         .ServerArgs = {QStringLiteral("--refuse-rename"), QStringLiteral("1"), QStringLiteral("--quota"),
                        QStringLiteral("100000")},
         .Before = "g", .Big = "g", .Succeeds = false, .G = "old"},
        {.Name = "hidden names refused, new", .ServerArgs = {QStringLiteral("--no-dot-names")}, .Reply = hiddenRefused},
        {.Name = "hidden names refused, overwrite",
         .ServerArgs = {QStringLiteral("--no-dot-names")}, .Before = "fg", .InPlace = mr::YesToAll, .Asked = 1,
         .Reply = hiddenRefused},
        // Declined, the files are not stored: the operation failed.
        {.Name = "hidden names refused, overwrite declined",
         .ServerArgs = {QStringLiteral("--no-dot-names")}, .Before = "fg", .InPlace = mr::No, .Asked = 2,
         .Succeeds = false, .F = "old", .G = "old", .Reply = kept},
        // The server's listing shows what SIZE does not.
        {.Name = "no SIZE, no rename nor delete, new",
         .ServerArgs = {QStringLiteral("--refuse"), QStringLiteral("SIZE")}, .User = storeonly, .HiddenLeft = 1},
        {.Name = "no SIZE, a new file cut",
         .ServerArgs = {QStringLiteral("--refuse"), QStringLiteral("SIZE"), QStringLiteral("--quota"),
                        QStringLiteral("100000")},
         .User = storeonly, .Big = "g", .Succeeds = false, .G = cut, .HiddenLeft = 1,
         .Reply = QStringLiteral("途中までのファイルがサーバーに残っています: /up/g.txt")},
        // The hidden copy stays whole, then the straight store is cut.
        {.Name = "no rename nor delete, then the store cut",
         .ServerArgs = {QStringLiteral("--quota"), QStringLiteral("450000")}, .User = storeonly, .Big = "f",
         .Succeeds = false, .F = cut, .G = missing, .HiddenLeft = 1,
         .Reply = QStringLiteral("途中までのファイルがサーバーに残っています: /up/f.txt")},
        {.Name = "renames done but answered 550", .ServerArgs = lyingRename, .Before = "fg"},
        // The old f.txt stepped aside, the new one could not follow: the old
        // one goes back.
        {.Name = "renames done but answered 550, one refused",
         .ServerArgs = lyingRename + QStringList{QStringLiteral("--refuse-rename"), QStringLiteral("3")},
         .Before = "fg", .InPlace = mr::No, .Asked = 1, .Succeeds = false, .F = "old", .Reply = kept},
        // The hidden file is not listed and the old name is: the refused
        // rename is not taken as done, the old file steps aside instead.
        {.Name = "no SIZE, dot-names not listed, renames onto no file",
         .ServerArgs = hiddenDots + noSize + refuseReplace, .Before = "fg"},
        {.Name = "no SIZE nor MDTM, dot-names not listed, renames onto no file",
         .ServerArgs = hiddenDots + noSize + noMdtm + refuseReplace, .Before = "fg"},
        // A folder that only takes CWD and STOR tells of no name: each may
        // be an old file, so nothing is stored straight unasked, and what
        // may stay is named.
        {.Name = "CWD and STOR only, overwrite",
         .ServerArgs = cwdAndStoreOnly, .Before = "fg", .InPlace = mr::YesToAll, .Asked = 1, .HiddenLeft = 1},
        {.Name = "CWD and STOR only, the replacement cut",
         .ServerArgs = cwdAndStoreOnly + QStringList{QStringLiteral("--quota"), QStringLiteral("100000")},
         .Before = "g", .Big = "g", .InPlace = mr::YesToAll, .Asked = 1, .Succeeds = false, .G = cut,
         .HiddenLeft = 1, .Reply = QStringLiteral("途中までのファイルがサーバーに残っています: /up/g.txt")},
        // The rename was done and answered 550, then the server hung up on
        // the question that followed: the question goes again after the
        // log-in again, and finds the rename done; the temporary name is not
        // claimed to stay.
        {.Name = "rename done, answered 550, then the connection closed",
         .ServerArgs = {QStringLiteral("--rename-answers-550"),
                        QStringLiteral("--hang-up-at-the-command-after-rename")},
         .Before = "fg"},
        // A rename that copies and answers 550: the old files cannot step
        // aside, the replacements go straight onto them, and the copies
        // the refused renames left are named.
        {.Name = "renames copy and answer 550",
         .ServerArgs = refuseReplace + QStringList{QStringLiteral("--rename-copies")}, .Before = "fg",
         .InPlace = mr::YesToAll, .Asked = 1, .HiddenLeft = 2,
         .Reply = QStringLiteral("元のファイルのコピーがサーバーに残っています: /up/.vesk2-old-")},
        // Another client stores f.txt while the old one stands aside: the
        // old one stays aside, named, and theirs is kept.
        {.Name = "a file stored at the name before the old one goes back",
         .ServerArgs = {QStringLiteral("--refuse-rename"), QStringLiteral("1"), QStringLiteral("--refuse-rename"),
                        QStringLiteral("3"), QStringLiteral("--squat-before-rename"), QStringLiteral("3")},
         .Before = "fg", .Succeeds = false, .F = "theirs", .G = "old", .HiddenLeft = 1,
         .Reply = QStringLiteral("元のファイルはサーバーに次の名前で残っています: /up/.vesk2-old-")},
    };
    QByteArray big(300000, '\0');
    for (qsizetype i = 0; i < big.size(); ++i) big[i] = char(i * 7 % 251);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        CapturedLog log;
        FtpServer server(c.ServerArgs);
        ASSERT_GT(server.Port(), 0);
        server.MakeDir(QStringLiteral("up"));
        TFtpEx pane;
        server.Configure(pane);
        pane.Username = c.User;
        ProgressAnswers answers;
        answers.StoreInPlace = c.InPlace;
        QTemporaryDir dir;
        for (const char* name : {"f", "g"}) {
            const QString file = QLatin1String(name) + QStringLiteral(".txt");
            if (c.Before.contains(name)) server.MakeFile(QStringLiteral("up/") + file, "old");
            WriteFile(dir.path() + u'/' + file, c.Big.contains(name) ? big : QByteArray("new"));
        }
        CopyOptions overwrite;
        overwrite.ConfrictMode = ConfrictOverwrite;
        TFtpUpload w(&pane, {dir.path() + QStringLiteral("/f.txt"), dir.path() + QStringLiteral("/g.txt")},
                     {QStringLiteral("/up/f.txt"), QStringLiteral("/up/g.txt")}, nullptr, &overwrite, mr::YesToAll,
                     CurrentOperationContext());
        RunWorker(w);
        const QString text = log.Lines().join(u'\n');
        EXPECT_EQ(w.Succeeded, c.Succeeds) << text.toStdString();
        EXPECT_EQ(answers.StoreInPlaceAsked.size(), c.Asked) << text.toStdString();
        for (const auto& [name, expected] : {std::pair{"f", c.F}, std::pair{"g", c.G}}) {
            SCOPED_TRACE(name);
            const QByteArray after = ReadFile(server.Local(QStringLiteral("up/") + QLatin1String(name) + QStringLiteral(".txt")));
            if (expected == cut)
                EXPECT_TRUE(!after.isEmpty() && after.size() < big.size() && big.startsWith(after)) << after.size();
            else
                EXPECT_EQ(after, expected);
        }
        EXPECT_TRUE(text.contains(c.Reply.isEmpty() ? stored : c.Reply)) << text.toStdString();
        EXPECT_FALSE(text.contains(QStringLiteral("No such file"))) << text.toStdString();
        const QStringList hidden = QDir(server.Local(QStringLiteral("up")))
                                       .entryList({QStringLiteral(".vesk2-*")}, QDir::Files | QDir::Hidden);
        EXPECT_EQ(hidden.size(), c.HiddenLeft) << hidden.join(u' ').toStdString();
        for (const QString& name : hidden) EXPECT_TRUE(text.contains(QStringLiteral("/up/") + name)) << text.toStdString();
        // And every file the log says the server keeps is there.
        static const QRegularExpression keeps(QStringLiteral("残っています: ([^)]*)\\)"));
        for (auto m = keeps.globalMatch(text); m.hasNext();) {
            for (const QString& path : m.next().captured(1).split(QStringLiteral(", ")))
                EXPECT_TRUE(QFileInfo::exists(server.Local(path.mid(1)))) << path.toStdString() << '\n' << text.toStdString();
        }
        // A note follows the reply on its line, without the reply's line end.
        EXPECT_FALSE(text.contains(QStringLiteral("\\r\\n"))) << text.toStdString();
    }
    ResetCommandState();
}

// A slow line: the server takes the upload at 100 kB/s, so its last bytes
// are still on their way long after they were written, and the reply comes
// only once they are in. The time-out (lowered here) counts silence, not
// the time since the last write: the upload arrives whole and is logged
// done.
TEST(FtpTransferSlowLine, UploadOutlastsTheTimeOutWhileTheLineDrains)
{
    EnsureTestApp();
    ResetCommandState();
    CapturedLog log;
    FtpServer server({QStringLiteral("--upload-rate"), QStringLiteral("100000")});
    ASSERT_GT(server.Port(), 0);
    server.MakeDir(QStringLiteral("up"));
    TFtpEx pane;
    server.Configure(pane);
    pane.ReadTimeout = 2000;
    ProgressAnswers answers;
    QTemporaryDir dir;
    QByteArray data(400000, '\0');
    for (int i = 0; i < data.size(); ++i) data[i] = char(i * 13 % 251);
    WriteFile(dir.path() + QStringLiteral("/slow.bin"), data);
    TFtpUpload w(&pane, {dir.path() + QStringLiteral("/slow.bin")}, {QStringLiteral("/up/slow.bin")}, nullptr, nullptr,
                 mr::YesToAll, CurrentOperationContext());
    QElapsedTimer t;
    t.start();
    RunWorker(w);
    const QString text = log.Lines().join(u'\n');
    EXPECT_TRUE(w.Succeeded) << text.toStdString();
    EXPECT_GT(t.elapsed(), 3000) << "the line was not slow";
    EXPECT_EQ(TreeOf(server.Local(QStringLiteral("up"))), (Tree{{QStringLiteral("slow.bin"), data}}));
    EXPECT_FALSE(text.contains(QStringLiteral("タイムアウト"))) << text.toStdString();
    ResetCommandState();
}

// Stop while the upload waits for the server's reply (this one checks what
// it got for 20 s): the wait ends at once, and the hidden file, complete on
// the server, is deleted over a new session, since the stopped one is out
// of step.
TEST(FtpTransferSlowLine, StopEndsTheWaitForTheReply)
{
    EnsureTestApp();
    ResetCommandState();
    CapturedLog log;
    FtpServer server({QStringLiteral("--upload-reply-delay"), QStringLiteral("20")});
    ASSERT_GT(server.Port(), 0);
    TFtpEx pane;
    server.Configure(pane);
    StoppedUpload stopped;
    ASSERT_NO_FATAL_FAILURE(StopUploadAwaitingItsReply(server, pane, stopped));
    const QDir up(server.Local(QStringLiteral("up")));
    EXPECT_LT(stopped.Waited, 5000);
    EXPECT_FALSE(stopped.Worker->Succeeded);
    const QString text = log.Lines().join(u'\n');
    EXPECT_TRUE(text.contains(msg::AbortAll)) << text.toStdString();
    EXPECT_FALSE(up.exists(QStringLiteral("f.bin")));
    // The session the stop gave up is not needed to take the hidden file
    // away: the user may delete there.
    EXPECT_EQ(up.entryList({QStringLiteral(".vesk2-*")}, QDir::Files | QDir::Hidden), QStringList{});
    EXPECT_FALSE(text.contains(QStringLiteral("一時ファイルが残っています"))) << text.toStdString();
    ResetCommandState();
}

// Stored straight onto its name (the user may not rename), a new file that
// the server broke off is deleted again.
TEST(FtpTransferPermissions, NewFileBrokenOffWithoutRenameIsDeletedAgain)
{
    EnsureTestApp();
    ResetCommandState();
    CapturedLog log;
    FtpServer server({QStringLiteral("--break-upload"), QStringLiteral("data")});
    ASSERT_GT(server.Port(), 0);
    server.MakeDir(QStringLiteral("up"));
    TFtpEx pane;
    server.Configure(pane);
    pane.Username = QStringLiteral("norename");
    ProgressAnswers answers;
    QTemporaryDir dir;
    WriteFile(dir.path() + QStringLiteral("/small.txt"), "small");
    MakeBigFile(dir.path() + QStringLiteral("/big.bin"));
    TFtpUpload w(&pane, {dir.path() + QStringLiteral("/small.txt"), dir.path() + QStringLiteral("/big.bin")},
                 {QStringLiteral("/up/small.txt"), QStringLiteral("/up/big.bin")}, nullptr, nullptr, mr::YesToAll,
                 CurrentOperationContext());
    RunWorker(w);
    EXPECT_FALSE(w.Succeeded);
    // The server may still be closing the broken file.
    QElapsedTimer t;
    t.start();
    while (TreeOf(server.Local(QStringLiteral("up"))).size() != 1 && t.elapsed() < 10000) QThread::msleep(20);
    EXPECT_EQ(TreeOf(server.Local(QStringLiteral("up"))), (Tree{{QStringLiteral("small.txt"), "small"}}))
        << log.Lines().join(u'\n').toStdString();
    ResetCommandState();
}

// --- Names from the server ---------------------------------------------------------------

TEST(FtpTransferNames, HostileListingWritesNothingOutsideTheTarget)
{
    EnsureTestApp();
    ResetCommandState();
    CapturedLog log;
    HostileServer server;
    ASSERT_GT(server.Port(), 0);
    TFtpEx pane;
    server.Configure(pane);
    QTemporaryDir dir;
    const QString target = dir.path() + QStringLiteral("/target");
    QDir().mkpath(target);
    ASSERT_FALSE(QFile::exists(QStringLiteral("/etc/x")));
    TFtpDownload w(&pane, {QStringLiteral("/evil")}, {target + QStringLiteral("/evil")}, nullptr, nullptr,
                   mr::YesToAll, CurrentOperationContext());
    RunWorker(w);
    EXPECT_EQ(TreeOf(dir.path()), (Tree{{QStringLiteral("target"), "<dir>"},
                                                                {QStringLiteral("target/evil"), "<dir>"},
                                                                {QStringLiteral("target/evil/ok.txt"), "evil\n"}}))
        << log.Lines().join(u'\n').toStdString();
    EXPECT_FALSE(QFile::exists(QStringLiteral("/etc/x")));
    ResetCommandState();
}

// --- Transfer types -----------------------------------------------------------------------

// The scripted server keeps bytes as they travel (no conversion of its own):
// its /text files hold CR LF, and what is stored lands in a folder of the test.
TEST(FtpTransferTypes, AsciiConvertsLineEndsAndBinaryDoesNot)
{
    EnsureTestApp();
    ResetCommandState();
    CapturedLog log;
    QTemporaryDir stored;
    HostileServer server({QStringLiteral("--store"), stored.path()});
    ASSERT_GT(server.Port(), 0);
    struct Case {
        const char* Name;
        int TransferMode; // 0 binary, 1 ASCII, 2 by extension
        QByteArray TxtDown, BinDown; // what a download writes of CR LF text
        QByteArray TxtUp, BinUp;     // what an upload of LF text sends
    };
    const Case cases[] = {
        {"binary", 0, "l1\r\nl2\r\n", "l1\r\nl2\r\n", "l1\nl2\n", "l1\nl2\n"},
        {"ascii", 1, "l1\nl2\n", "l1\nl2\n", "l1\r\nl2\r\n", "l1\r\nl2\r\n"},
        {"by extension", 2, "l1\nl2\n", "l1\r\nl2\r\n", "l1\r\nl2\r\n", "l1\nl2\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        TFtpEx pane;
        server.Configure(pane);
        pane.TransferMode = c.TransferMode;
        pane.SetAsciiExtensions(QStringLiteral(".txt"));
        QTemporaryDir dir;
        const QString t = dir.path() + QStringLiteral("/text");
        TFtpDownload down(&pane, {QStringLiteral("/text")}, {t}, nullptr, nullptr, mr::YesToAll,
                          CurrentOperationContext());
        RunWorker(down);
        ASSERT_TRUE(down.Succeeded) << log.Lines().join(u'\n').toStdString();
        EXPECT_EQ(ReadFile(t + QStringLiteral("/a.txt")), c.TxtDown);
        EXPECT_EQ(ReadFile(t + QStringLiteral("/b.bin")), c.BinDown);

        QFile::remove(stored.path() + QStringLiteral("/a.txt"));
        QFile::remove(stored.path() + QStringLiteral("/b.bin"));
        WriteFile(t + QStringLiteral("/a.txt"), "l1\nl2\n");
        WriteFile(t + QStringLiteral("/b.bin"), "l1\nl2\n");
        TFtpUpload up(&pane, {t + QStringLiteral("/a.txt"), t + QStringLiteral("/b.bin")},
                      {QStringLiteral("/up/a.txt"), QStringLiteral("/up/b.bin")}, nullptr, nullptr, mr::YesToAll,
                      CurrentOperationContext());
        RunWorker(up);
        ASSERT_TRUE(up.Succeeded) << log.Lines().join(u'\n').toStdString();
        EXPECT_EQ(ReadFile(stored.path() + QStringLiteral("/a.txt")), c.TxtUp);
        EXPECT_EQ(ReadFile(stored.path() + QStringLiteral("/b.bin")), c.BinUp);
    }
    ResetCommandState();
}

// --- Folders that cannot be listed --------------------------------------------------------

// A folder below the selection that cannot be listed, on the server for a
// download and on the local disk for an upload (unlistable for root too):
// it is passed over, the rest of the selection is copied, and the operation
// fails naming it; the download takes back the empty local folder it made
// for it, the upload and the upload-move the empty remote one (RMD), and
// the log says so. A remote folder of that name that was there before
// stays, and so does one whose RMD the server refuses, with nothing said
// of it. A move keeps it and the folder that holds it. A
// connection that breaks on such a folder is no unlisted folder: the walk
// ends there with the connection's error, and nothing after it is taken.
TEST(FtpTransferListing, UnlistableFolderFailsTheOperationAfterTheRest)
{
    EnsureTestApp();
    ResetCommandState();
    // The local folder has no write permission either: the upload-move asks
    // before it goes in, and yes lets it try.
    struct : ProgressAnswers {
        int AskDeleteReadOnly(const QString&, const platform::Event*) override { return mr::Yes; }
    } answers;
    enum Kind { Download, Upload, UploadMove, DownloadMove };
    struct Case {
        const char* Name;
        Kind How;
        bool Dropped = false; // the server hangs up on the CWD into the folder
        bool There = false;   // an empty folder of that name is on the target side before
        QStringList ServerArgs = {};
    };
    const Case cases[] = {
        {"download", Download},
        {"upload", Upload},
        {"upload-move", UploadMove},
        {"download-move", DownloadMove},
        {"download, connection dropped", Download, true},
        {"download-move, connection dropped", DownloadMove, true},
        {"upload, the folder there before", Upload, false, true},
        {"upload, its RMD refused", Upload, false, false, {QStringLiteral("--refuse"), QStringLiteral("RMD")}},
        {"upload-move, its RMD refused", UploadMove, false, false, {QStringLiteral("--refuse"), QStringLiteral("RMD")}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        const bool up = c.How == Upload || c.How == UploadMove;
        const bool move = c.How == UploadMove || c.How == DownloadMove;
        CapturedLog log;
        QStringList serverArgs = c.ServerArgs;
        if (c.Dropped)
            serverArgs = QStringList{QStringLiteral("--hang-up-on"), QStringLiteral("CWD /top/locked")};
        else if (!up)
            serverArgs = QStringList{QStringLiteral("--no-list"), QStringLiteral("top/locked")};
        FtpServer server(serverArgs);
        ASSERT_GT(server.Port(), 0);
        TFtpEx pane;
        server.Configure(pane);
        QTemporaryDir dir;
        // The sources on their side, the targets on the other.
        const QString local = dir.path() + QStringLiteral("/here");
        const QString sourceRoot = up ? local : server.Root();
        const QString targetRoot = up ? server.Root() : local;
        WriteFile(sourceRoot + QStringLiteral("/top/a.txt"), "a");
        WriteFile(sourceRoot + QStringLiteral("/top/locked/secret.txt"), "s");
        WriteFile(sourceRoot + QStringLiteral("/top/z/after.txt"), "z");
        WriteFile(sourceRoot + QStringLiteral("/last.txt"), "l");
        QDir().mkpath(targetRoot);
        if (c.There) QDir().mkpath(targetRoot + QStringLiteral("/top/locked"));
        const QStringList remote{QStringLiteral("/top"), QStringLiteral("/last.txt")};
        const QStringList here{local + QStringLiteral("/top"), local + QStringLiteral("/last.txt")};
        {
            std::optional<UnlistableFolder> locked;
            if (up) {
                locked.emplace(local + QStringLiteral("/top/locked"));
                UNLISTABLE_OR_SKIP(*locked);
            }
            std::unique_ptr<TFtpThread> w;
            const OperationContext context = CurrentOperationContext();
            switch (c.How) {
            case Download:
                w = std::make_unique<TFtpDownload>(&pane, remote, here, nullptr, nullptr, mr::YesToAll, context);
                break;
            case Upload:
                w = std::make_unique<TFtpUpload>(&pane, here, remote, nullptr, nullptr, mr::YesToAll, context);
                break;
            case UploadMove:
                w = std::make_unique<TFtpUploadMove>(&pane, here, remote, nullptr, nullptr, mr::YesToAll, context);
                break;
            case DownloadMove:
                w = std::make_unique<TFtpDownloadMove>(&pane, remote, here, nullptr, nullptr, mr::YesToAll, context);
                break;
            }
            RunWorker(*w);
            EXPECT_FALSE(w->Succeeded);
        }
        const QString text = log.Lines().join(u'\n');
        if (c.Dropped) {
            EXPECT_FALSE(text.contains(QStringLiteral("List: "))) << text.toStdString();
            EXPECT_TRUE(text.contains(QStringLiteral("接続が切断されました"))) << text.toStdString();
            const Tree target = TreeOf(targetRoot);
            EXPECT_FALSE(target.count(QStringLiteral("last.txt"))) << text.toStdString();
            EXPECT_FALSE(target.count(QStringLiteral("top/locked/secret.txt"))) << text.toStdString();
            EXPECT_EQ(TreeOf(sourceRoot).count(QStringLiteral("last.txt")), 1u);
            continue;
        }
        Tree copied{{QStringLiteral("last.txt"), "l"},
                    {QStringLiteral("top"), "<dir>"},
                    {QStringLiteral("top/a.txt"), "a"},
                    {QStringLiteral("top/z"), "<dir>"},
                    {QStringLiteral("top/z/after.txt"), "z"}};
        // A folder made for it goes again, empty, where it can.
        const bool stays = c.There || !c.ServerArgs.isEmpty();
        if (stays) copied.insert({QStringLiteral("top/locked"), "<dir>"});
        EXPECT_EQ(TreeOf(targetRoot), copied) << text.toStdString();
        if (up) {
            EXPECT_EQ(text.contains(QStringLiteral("DelDir: /top/locked .... 成功")), !stays) << text.toStdString();
            EXPECT_EQ(text.count(QStringLiteral("DelDir: /top/locked")), stays ? 0 : 2) << text.toStdString();
        }
        if (move) {
            EXPECT_EQ(TreeOf(sourceRoot), (Tree{{QStringLiteral("top"), "<dir>"},
                                                {QStringLiteral("top/locked"), "<dir>"},
                                                {QStringLiteral("top/locked/secret.txt"), "s"}}))
                << text.toStdString();
        }
        EXPECT_TRUE(text.contains(QStringLiteral("List: ") + (up ? local : QString()) + QStringLiteral("/top/locked")))
            << text.toStdString();
    }
    ResetCommandState();
}

// --- The backend ---------------------------------------------------------------------------

class Backend : public Transfer {
protected:
    void SetUp() override
    {
        Transfer::SetUp();
        NotifyWindow(window);
        // The program's own temporary folder, as the main window makes it.
        cmd.TempFolder = platform::MakeProgramTempFolder(local, QStringLiteral("vesk2"));
    }

    PaneWindow window;
    TCmdFtp cmd{&window, appevent::RefreshPanes};
};

TEST_F(Backend, CopyGoesByDirectionAndNeedsAConnection)
{
    using D = TCmdFtp::TDirection;
    const QStringList one{QStringLiteral("/a")};
    cmd.Connection = &pane;
    for (const D d : {D::None, D::SrcRemote_DstRemote}) {
        cmd.Direction = d;
        try {
            cmd.Copy(false, one, one, nullptr, nullptr, 2);
            ADD_FAILURE() << "copy ran";
        } catch (const Exception& e) {
            EXPECT_EQ(e.Message(), QStringLiteral("未サポートです"));
        }
    }
    cmd.Connection = nullptr;
    cmd.Direction = D::SrcRemote_DstNormal;
    try {
        cmd.Copy(false, one, one, nullptr, nullptr, 2);
        ADD_FAILURE() << "copy ran";
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("接続情報がありません。"));
    }

    // A cancelled question: nothing queued, the mode as it was.
    cmd.Connection = &pane;
    pane.TransferMode = 1;
    answers.TransferMode = [](int& mode) {
        mode = 0;
        return false;
    };
    EXPECT_TRUE(cmd.Copy(false, one, one, nullptr, nullptr, 2));
    EXPECT_EQ(GetOperationThreadCount(), 0);
    EXPECT_EQ(pane.TransferMode, 1);
}

TEST_F(Backend, SharedSessionRunsBehindTheProgressWindow)
{
    server.MakeFile(QStringLiteral("d/a.txt"), "a");
    pane.ShareSession = true;
    pane.Connect();
    cmd.Connection = &pane;
    cmd.Direction = TCmdFtp::TDirection::SrcRemote_DstNormal;
    EXPECT_TRUE(cmd.Copy(false, {QStringLiteral("/d/a.txt")}, {local + QStringLiteral("/a.txt")}, nullptr, nullptr,
                         mr::YesToAll));
    EXPECT_EQ(answers.ProgressShown, 1);
    EXPECT_EQ(ReadFile(local + QStringLiteral("/a.txt")), QByteArray("a"));
    EXPECT_TRUE(pane.Connected());
}

TEST_F(Backend, LocalCopyOverwritesTheOldCopyOnThePaneConnection)
{
    server.MakeFile(QStringLiteral("d/a.txt"), "first");
    pane.Connect();
    cmd.Connection = &pane;
    const QString path = cmd.GetLocalCopy(true, QStringLiteral("/d/a.txt"));
    EXPECT_EQ(path, cmd.TempFolder + QStringLiteral("/a.txt"));
    EXPECT_EQ(ReadFile(path), QByteArray("first"));
    // The copy as downloaded gives way to the fresh one.
    server.MakeFile(QStringLiteral("d/a.txt"), "fresh");
    EXPECT_EQ(cmd.GetLocalCopy(true, QStringLiteral("/d/a.txt")), path);
    EXPECT_EQ(ReadFile(path), QByteArray("fresh"));
    EXPECT_FALSE(pane.ShareSession);
    EXPECT_EQ(answers.Asked.size(), 0);

    // One the user saved into, or a file the program did not download,
    // stays: the fresh copy goes into a folder of its own beside it.
    WriteFile(path, "edited");
    WriteFile(cmd.TempFolder + QStringLiteral("/b.txt"), "the user's");
    server.MakeFile(QStringLiteral("d/b.txt"), "b");
    for (const char* name : {"a.txt", "b.txt"}) {
        SCOPED_TRACE(name);
        const QString fresh = cmd.GetLocalCopy(true, QStringLiteral("/d/") + QString::fromLatin1(name));
        EXPECT_NE(fresh, cmd.TempFolder + QStringLiteral("/") + QString::fromLatin1(name));
        EXPECT_TRUE(fresh.startsWith(cmd.TempFolder + QStringLiteral("/")));
        EXPECT_TRUE(fresh.endsWith(QStringLiteral("/") + QString::fromLatin1(name)));
        EXPECT_EQ(ReadFile(fresh), QByteArray(name[0] == 'a' ? "fresh" : "b"));
    }
    EXPECT_EQ(ReadFile(path), QByteArray("edited"));
    EXPECT_EQ(ReadFile(cmd.TempFolder + QStringLiteral("/b.txt")), QByteArray("the user's"));

    // A failed download is no local copy.
    EXPECT_THROW(cmd.GetLocalCopy(true, QStringLiteral("/d/missing.txt")), Exception);
    EXPECT_FALSE(pane.ShareSession);
}

// The program's temporary folder, once gone, gives way to a fresh one of its
// own beside it: never made again at its name, never another user's folder
// put there meanwhile.
TEST_F(Backend, AGoneOrTakenTemporaryFolderGivesWayToAFreshOne)
{
    using tempfolderacts::Act;
    server.MakeFile(QStringLiteral("d/a.txt"), "a");
    server.MakeFile(QStringLiteral("d/b.txt"), "b");
    pane.Connect();
    cmd.Connection = &pane;
    int n = 0;
    bool passedOver = false;
    for (const Act act : {Act::Untouched, Act::Removed, Act::TakenByAnother}) {
        SCOPED_TRACE(tempfolderacts::Name(act));
        const QString parent = local + QStringLiteral("/acts%1").arg(n++);
        ASSERT_TRUE(QDir().mkpath(parent));
        const QString temp = platform::MakeProgramTempFolder(parent, QStringLiteral("vesk2"));
        cmd.TempFolder = temp;
        ASSERT_EQ(ReadFile(cmd.GetLocalCopy(true, QStringLiteral("/d/a.txt"))), QByteArray("a"));
        if (!tempfolderacts::CanDo(act)) {
            passedOver = true;
            continue;
        }
        ASSERT_EQ(tempfolderacts::Do(act, temp), QString());
        const QString copy = cmd.GetLocalCopy(true, QStringLiteral("/d/b.txt"));
        EXPECT_EQ(ReadFile(copy), QByteArray("b"));
        EXPECT_EQ(tempfolderacts::Landed(act, temp, copy), QString());
        tempfolderacts::Reclaim(act, temp);
    }
    if (passedOver)
        GTEST_SKIP() << "only root can give a folder to another user";
}

TEST_F(Backend, MakeDirLogsAndRefreshesTheActivePane)
{
    cmd.Connection = &pane;
    try {
        cmd.MakeDir(QStringLiteral("/new"), false);
        ADD_FAILURE() << "made a folder without a connection";
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("接続していません。更新等で接続してください"));
    }
    EXPECT_TRUE(log.Lines().isEmpty());

    pane.Connect();
    EXPECT_TRUE(cmd.MakeDir(QStringLiteral("/new"), false));
    EXPECT_TRUE(QFileInfo(server.Local(QStringLiteral("new"))).isDir());
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(window.Panes, std::vector<quintptr>{1});
    // Refused: logged, no refresh.
    EXPECT_FALSE(cmd.MakeDir(QStringLiteral("/new"), false));
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(window.Panes.size(), 1u);
    const QString text = LogText();
    EXPECT_TRUE(text.contains(QStringLiteral("MakeDirFtp: /new")));
    EXPECT_TRUE(text.contains(QStringLiteral("失敗"))) << text.toStdString();

    // A name with ".." in it makes nothing outside the pane's folder.
    server.MakeDir(QStringLiteral("pane"));
    for (const char* path : {"/pane/../x", "/pane/./x", "/pane/.."}) {
        SCOPED_TRACE(path);
        EXPECT_FALSE(cmd.MakeDir(QString::fromLatin1(path), false));
    }
    EXPECT_FALSE(QFileInfo::exists(server.Local(QStringLiteral("x"))));
    EXPECT_FALSE(QFileInfo::exists(server.Local(QStringLiteral("pane/x"))));
    EXPECT_TRUE(LogText().contains(QStringLiteral("ファイル名が不正です(/pane/../x)")));
}

TEST_F(Backend, SameSiteNeedsHostPortAndUser)
{
    TFtpEx other;
    server.Configure(other);
    EXPECT_TRUE(TCmdFtp::SameSite(&pane, &other));
    other.Username = QStringLiteral("someone");
    EXPECT_FALSE(TCmdFtp::SameSite(&pane, &other));
    EXPECT_FALSE(TCmdFtp::SameSite(&pane, nullptr));
}

} // namespace
