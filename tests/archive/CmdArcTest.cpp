// The archive backend against our archiver libraries and archives made by
// the test: local copies, copying out with the conflict modes, unpacking
// several archives, packing round trips and encrypted zips.
#include "../commands/FakeWorker.h"
#include "../foundation/TestApp.h"
#include "../shims/archiver/ArchiveFixtures.h"
#include "../platform/TempFolderActs.h"
#include "../platform/FifoTrap.h"
#include "../platform/TmpfsMount.h"
#include "archive/ArchiveListing.h"
#include "archive/ArchiverFactory.h"
#include "filelist/core/FormatFileSize.h"
#include "archive/CmdArc.h"
#include "commands/OperationQueue.h"
#include "foundation/AppEvents.h"
#include "foundation/Config1.h"
#include "foundation/ModalResult.h"
#include "foundation/OperationOptions.h"
#include "platform/Exception.h"
#include "platform/ProgramTempFolder.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <atomic>
#include <cstring>
#include <iostream>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

QString BinDir()
{
    const QByteArray env = qgetenv("VESK2_BIN_DIR");
    return env.isEmpty() ? QString::fromUtf8(VESK2_DEFAULT_BIN_DIR) : QString::fromLocal8Bit(env);
}

QByteArray ReadFile(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

class Questions : public ScriptedQuestions {
public:
    std::function<int(PasswordQuestion&)> Password;
    std::function<int(PackQuestion&)> PackDialog;
    int PasswordCount = 0;
    int AskPassword(PasswordQuestion& q) override
    {
        ++PasswordCount;
        return Password ? Password(q) : mr::Cancel;
    }
    int AskPack(PackQuestion& q) override { return PackDialog ? PackDialog(q) : mr::Cancel; }
    std::function<int(EncodeMp3Question&)> Mp3;
    int AskEncodeMp3(EncodeMp3Question& q) override { return Mp3 ? Mp3(q) : mr::Cancel; }
    // The progress window over each call into a library; without an
    // answer, the wait of the base.
    std::function<int(const ThreadProgressWatch&)> ArchiverProgress;
    int ShowWorkProgress(const ThreadProgressWatch& w) override
    {
        return ArchiverProgress ? ArchiverProgress(w) : UserQuestions::ShowWorkProgress(w);
    }
};

class RefreshCounter : public QObject {
public:
    int Count = 0;

protected:
    bool event(QEvent* e) override
    {
        if (e->type() != appevent::RefreshPanes)
            return QObject::event(e);
        ++Count;
        return true;
    }
};

class CmdArcTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Posted refreshes need an application to be delivered.
        EnsureTestApp();
        ASSERT_TRUE(dir.isValid());
        root = dir.path() + u'/';
        QByteArray ini;
        for (const QString& dll : KnownArchiverDlls())
            ini += "[" + dll.toUtf8() + "]\nPath=" + BinDir().toUtf8() + "\n";
        ASSERT_TRUE(fixture::WriteBytes(root + QStringLiteral("v.ini"), ini));
        SetConfig1(std::make_unique<TConfig1>(root + QStringLiteral("v.ini")));
        arc = std::make_unique<TCmdArc>(&window, appevent::RefreshPanes);
        // The program's own temporary folder, as a restart hands it on.
        arc->TempFolder = root + QStringLiteral("tmp");
        ASSERT_TRUE(QDir().mkdir(arc->TempFolder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner));
        ASSERT_TRUE(fixture::WriteBytes(arc->TempFolder + u'/' + QString::fromLatin1(platform::kProgramTempMarker), "arc\n"));
        ASSERT_TRUE(platform::AdoptProgramTempFolder(arc->TempFolder, QStringLiteral("arc")));
        // Synchronous copies wait behind the progress window: here, for the thread's end.
        questions.Progress = [](const ThreadProgressWatch& w) {
            WaitUntil([&] { return w.State() == ThreadEnded; }, 60000);
            return mr::Ok;
        };
    }
    void TearDown() override
    {
        arc.reset();
        ResetCommandState();
        SetConfig1(nullptr);
    }
    QString Fresh(const QString& name)
    {
        const QString path = root + name + u'/';
        QDir().mkpath(path);
        return path;
    }
    // Posted events of this thread, delivered without an event loop.
    void Pump() { QCoreApplication::sendPostedEvents(); }
    // Packs s.txt ("secret") into folder/locked.zip, encrypted with password.
    QString PackLockedZip(const QString& folder, const QString& password)
    {
        const QString src = Fresh(QStringLiteral("locked-src"));
        EXPECT_TRUE(fixture::WriteBytes(src + QStringLiteral("s.txt"), "secret"));
        questions.PackDialog = [](PackQuestion& q) {
            q.FileName = QStringLiteral("locked.zip");
            q.DllName = QStringLiteral("7-ZIP32.DLL");
            q.PackOption = QStringLiteral("-tzip -mx=5 -p -mem=AES256");
            return mr::Ok;
        };
        questions.Password = [password](PasswordQuestion& q) {
            EXPECT_TRUE(q.NewArchive);
            q.Password = password;
            return mr::Ok;
        };
        EXPECT_TRUE(arc->Pack(src, {QStringLiteral("s.txt")}, folder + QStringLiteral("p")));
        return folder + QStringLiteral("locked.zip");
    }

    QTemporaryDir dir;
    QString root;
    RefreshCounter window;
    CapturedLog log;
    Questions questions;
    std::unique_ptr<TCmdArc> arc;
};

const std::vector<fixture::Item> kTree = {{"a.txt", "alpha"}, {"docs/b.txt", "beta"}, {"docs/deep/c.txt", "gamma"}};

TEST_F(CmdArcTest, LocalCopyLandsInTheTemporaryFolder)
{
    const QString archive = root + QStringLiteral("x.zip");
    ASSERT_TRUE(fixture::WriteArchive(archive, "zip", kTree));
    arc->DllName = QStringLiteral("7-ZIP32.DLL");
    arc->ArchiveFile = archive;
    const QString local = arc->GetLocalCopy(true, QStringLiteral("docs/b.txt"));
    EXPECT_EQ(local, root + QStringLiteral("tmp/docs/b.txt"));
    EXPECT_EQ(ReadFile(local), "beta");
    // Again: the same path, overwritten.
    QFile::remove(local);
    EXPECT_EQ(arc->GetLocalCopy(true, QStringLiteral("docs/b.txt")), local);
    EXPECT_EQ(ReadFile(local), "beta");
    for (const char* bad : {"missing.txt", "../x", "/etc/passwd", "docs/../../x"}) {
        SCOPED_TRACE(bad);
        try {
            arc->GetLocalCopy(true, QString::fromUtf8(bad));
            ADD_FAILURE() << "no error";
        } catch (const Exception& e) {
            EXPECT_EQ(e.Message(), QStringLiteral("解凍に失敗または中止しました。"));
        }
    }
    EXPECT_FALSE(QFile::exists(root + QStringLiteral("x")));
}

void SetWriteTime(const QString& path, std::int64_t seconds)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    ASSERT_TRUE(f.setFileTime(QDateTime::fromSecsSinceEpoch(seconds), QFileDevice::FileModificationTime));
}

TEST_F(CmdArcTest, CopyOutWithEachConflictMode)
{
    const QString archive = root + QStringLiteral("x.tar.gz");
    ASSERT_TRUE(fixture::WriteArchive(archive, "tar.gz", kTree)); // entries dated 1700000000
    arc->DllName = QStringLiteral("TAR32.DLL");
    arc->ArchiveFile = archive;
    struct Case {
        const char* what;
        int mode;
        int answer;             // the first answer: mr::YesToAll applies the mode without asking
        int questions;          // conflict questions that come
        std::int64_t destTime;  // the existing a.txt's and docs/b.txt's last write
        const char* a;          // a.txt afterwards
        const char* b;          // docs/b.txt afterwards
        const char* renamedTo;  // the name the rename answer gives, and where the entry lands
    };
    const Case cases[] = {
        {"keep", ConfrictNothing, mr::YesToAll, 0, 1600000000, "old", "old", nullptr},
        {"overwrite", ConfrictOverwrite, mr::YesToAll, 0, 1800000000, "alpha", "beta", nullptr},
        {"overwrite newer, destination older", ConfrictOverwriteNewer, mr::YesToAll, 0, 1600000000, "alpha", "beta",
         nullptr},
        {"overwrite newer, destination newer", ConfrictOverwriteNewer, mr::YesToAll, 0, 1800000000, "old", "old",
         nullptr},
        // A new name can only be typed: renaming asks at every conflict, also
        // when the options say to apply the mode without asking.
        {"rename", ConfrictRename, mr::YesToAll, 2, 1600000000, "old", "old", "renamed.txt"},
        {"rename, asked", ConfrictRename, mr::Cancel, 2, 1600000000, "old", "old", "renamed.txt"},
        {"keep, asked", ConfrictNothing, mr::Cancel, 2, 1600000000, "old", "old", nullptr},
        {"overwrite, asked", ConfrictOverwrite, mr::Cancel, 2, 1600000000, "alpha", "beta", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QString dest = Fresh(QStringLiteral("dest-") + QString::fromUtf8(c.what).replace(u' ', u'-'));
        QDir().mkpath(dest + QStringLiteral("docs"));
        for (const char* existing : {"a.txt", "docs/b.txt"}) {
            ASSERT_TRUE(fixture::WriteBytes(dest + QString::fromUtf8(existing), "old"));
            SetWriteTime(dest + QString::fromUtf8(existing), c.destTime);
        }
        questions.ConflictCount = 0;
        questions.Conflict = [&](CopyConflictQuestion& q) {
            q.ConfrictMode = c.mode;
            if (c.renamedTo != nullptr)
                q.NewName = QString::fromUtf8(c.renamedTo);
            return mr::Yes;
        };
        CopyOptions options;
        options.ConfrictMode = c.mode;
        options.ConfrictAuto = c.answer == mr::YesToAll;
        EXPECT_TRUE(arc->Copy(true, {QStringLiteral("a.txt"), QStringLiteral("docs/")},
                              {dest + QStringLiteral("a.txt"), dest + QStringLiteral("docs")}, nullptr, &options,
                              c.answer));
        EXPECT_EQ(questions.ConflictCount, c.questions);
        EXPECT_EQ(ReadFile(dest + QStringLiteral("a.txt")), c.a);
        EXPECT_EQ(ReadFile(dest + QStringLiteral("docs/b.txt")), c.b);
        EXPECT_EQ(ReadFile(dest + QStringLiteral("docs/deep/c.txt")), "gamma");
        if (c.renamedTo != nullptr) {
            EXPECT_EQ(ReadFile(dest + QString::fromUtf8(c.renamedTo)), "alpha");
            EXPECT_EQ(ReadFile(dest + QStringLiteral("docs/") + QString::fromUtf8(c.renamedTo)), "beta");
        }
        EXPECT_EQ(QDir(dest).entryList(QDir::Files).size(), c.renamedTo != nullptr ? 2 : 1);
    }
    // The extraction folders are gone once the workers ended.
    EXPECT_TRUE(WaitUntil([&] { return QDir(root + QStringLiteral("tmp")).entryList(QDir::Dirs | QDir::NoDotAndDotDot).isEmpty(); }, 30000));
    // Nothing that can be extracted: the copy reports it.
    EXPECT_FALSE(arc->Copy(true, {QStringLiteral("missing")}, {Fresh(QStringLiteral("none")) + QStringLiteral("missing")},
                           nullptr, nullptr, mr::Cancel));
    EXPECT_FALSE(arc->Copy(true, {QStringLiteral("../../x")}, {Fresh(QStringLiteral("none")) + QStringLiteral("x")},
                           nullptr, nullptr, mr::Cancel));
}

// An entry whose data does not bear out the size its header claims is not
// copied out, and the log says so.
TEST_F(CmdArcTest, CopyOutFailsForAnEntryWhoseDataBeliesItsSize)
{
    const QString archive = root + QStringLiteral("claims.zip");
    ASSERT_TRUE(fixture::WriteBytes(archive, fixture::ZipStoredRawNames({{"huge.bin", QByteArray(1000, 'd'), 4294967040LL}})));
    arc->DllName = QStringLiteral("7-ZIP32.DLL");
    arc->ArchiveFile = archive;
    const QString dest = Fresh(QStringLiteral("dest"));
    EXPECT_FALSE(arc->Copy(true, {QStringLiteral("huge.bin")}, {dest + QStringLiteral("huge.bin")}, nullptr, nullptr,
                           mr::Cancel));
    EXPECT_FALSE(QFile::exists(dest + QStringLiteral("huge.bin")));
    const QString lines = log.Lines().join(u'\n');
    EXPECT_TRUE(lines.contains(QStringLiteral("huge.bin")) && lines.contains(QStringLiteral("失敗"))) << lines.toStdString();
    EXPECT_FALSE(lines.contains(QStringLiteral("成功"))) << lines.toStdString();
    EXPECT_TRUE(WaitUntil([&] { return QDir(root + QStringLiteral("tmp")).entryList(QDir::Dirs | QDir::NoDotAndDotDot).isEmpty(); }, 30000));
}

// A damaged archive is never unpacked or copied out as 成功: the log gives
// the library's reason and names every entry that did not come out, and
// nothing damaged reaches the destination. A compressed tar is checked only
// as a whole stream, so none of its entries comes out.
TEST_F(CmdArcTest, DamagedArchivesFailWithTheLibrarysReason)
{
    const std::string noise = fixture::Noise(300000, 3);
    const std::vector<fixture::Item> tree = {{"a.bin", noise}, {"b.txt", "beta"}};
    struct Case {
        const char* file;
        const char* format;
        const char* options;
        const char* dll;    // the pane's library
        const char* reason; // part of the library's reason
        bool soundOut;      // b.txt, whose own data is sound, comes out
        const char* named;  // the unpack's list of entries not extracted
    };
    const Case cases[] = {
        {"x.tar.gz", "tar.gz", nullptr, "TAR32.DLL", "gzip: incorrect data check", false, "a.bin, b.txt"},
        {"x.zip", "zip", "zip:compression=store", "7-ZIP32.DLL", "ZIP bad CRC", true, "a.bin"},
        {"x.7z", "7z", "7zip:compression=store", "7-ZIP32.DLL", "7-Zip bad CRC", true, "a.bin"},
        // Compressed, the damage breaks the decoder, and the entries after
        // it in the same solid block cannot be read.
        {"c.7z", "7z", nullptr, "7-ZIP32.DLL", "Decompression failed", false, "a.bin, b.txt"},
        // The whole tar in one bzip2 block: nothing of it can be decoded,
        // and no entry can be named, but it is a damaged archive.
        {"x.tar.bz2", "tar.bz2", nullptr, "7-ZIP32.DLL", "bzip", false, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const QString archive = root + QString::fromUtf8(c.file);
        ASSERT_TRUE(fixture::WriteArchive(archive, c.format, tree, c.options));
        QByteArray bytes = ReadFile(archive);
        // In the noise where it is stored as it is, else in the middle.
        qsizetype at = bytes.indexOf(QByteArray::fromStdString(noise.substr(noise.size() / 2, 32)));
        at = at >= 0 ? at + 16 : bytes.size() / 2;
        bytes[at] = static_cast<char>(bytes[at] ^ 0x55);
        ASSERT_TRUE(fixture::WriteBytes(archive, bytes));
        const QStringList sound = c.soundOut ? QStringList{QStringLiteral("b.txt")} : QStringList();
        // The log's texts since the last look.
        qsizetype seen = log.Lines().size();
        auto logged = [&] {
            const QStringList all = log.Lines();
            const QString lines = all.mid(seen).join(u'\n');
            seen = all.size();
            return lines;
        };

        const QString unpacked = Fresh(QStringLiteral("un-") + QString::fromUtf8(c.file));
        EXPECT_EQ(arc->UnPack({archive}, {unpacked}), QStringList{archive});
        EXPECT_EQ(QDir(unpacked).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), sound);
        QString lines = logged();
        const QString failed = QStringLiteral("UnPack: ") + QString::fromUtf8(c.file)
                               + QStringLiteral(" .... 失敗: アーカイブが壊れています (");
        EXPECT_TRUE(lines.contains(failed) && lines.contains(QString::fromUtf8(c.reason))) << lines.toStdString();
        if (c.named != nullptr) {
            EXPECT_TRUE(lines.contains(QStringLiteral("): ") + QString::fromUtf8(c.named) + u'\n')) << lines.toStdString();
        }
        EXPECT_FALSE(lines.contains(QStringLiteral("成功"))) << lines.toStdString();

        arc->DllName = QString::fromUtf8(c.dll);
        arc->ArchiveFile = archive;
        const QString dest = Fresh(QStringLiteral("copy-") + QString::fromUtf8(c.file));
        arc->Copy(true, {QStringLiteral("a.bin"), QStringLiteral("b.txt")},
                  {dest + QStringLiteral("a.bin"), dest + QStringLiteral("b.txt")}, nullptr, nullptr, mr::Cancel);
        EXPECT_EQ(QDir(dest).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), sound);
        if (c.soundOut) {
            EXPECT_EQ(ReadFile(dest + QStringLiteral("b.txt")), "beta");
        }
        lines = logged();
        EXPECT_TRUE(lines.contains(QStringLiteral("UnPackCopy: a.bin .... 失敗: アーカイブが壊れています (")
                                   + QString::fromUtf8(c.reason)))
            << lines.toStdString();
        EXPECT_EQ(lines.contains(QStringLiteral("UnPackCopy: b.txt .... 成功")), c.soundOut) << lines.toStdString();

        try {
            arc->GetLocalCopy(true, QStringLiteral("a.bin"));
            ADD_FAILURE() << "a damaged entry was handed out";
        } catch (const Exception& e) {
            EXPECT_TRUE(e.Message().startsWith(QStringLiteral("解凍に失敗または中止しました。\nアーカイブが壊れています (")
                                               + QString::fromUtf8(c.reason)))
                << e.Message().toStdString();
        }
    }
    EXPECT_TRUE(WaitUntil([&] { return QDir(root + QStringLiteral("tmp")).entryList(QDir::Dirs | QDir::NoDotAndDotDot).isEmpty(); }, 30000));
}

TEST_F(CmdArcTest, UnpackingGoesOnPastADeclinedArchive)
{
    ASSERT_TRUE(fixture::WriteArchive(root + QStringLiteral("one.zip"), "zip", {{"one.txt", "1"}}));
    ASSERT_TRUE(fixture::WriteBytes(root + QStringLiteral("two.zip"), "no archive at all"));
    ASSERT_TRUE(fixture::WriteArchive(root + QStringLiteral("three.tar.xz"), "tar.xz", {{"three.txt", "3"}}));
    const QString dest = Fresh(QStringLiteral("dest"));
    const QStringList archives{root + QStringLiteral("one.zip"), root + QStringLiteral("two.zip"),
                               root + QStringLiteral("three.tar.xz")};
    // A backend made later for another window does not take the refresh away.
    RefreshCounter elsewhere;
    const TCommand later(&elsewhere, appevent::RefreshPanes);
    const QStringList failed = arc->UnPack(archives, {dest, dest, dest});
    EXPECT_EQ(failed, QStringList{root + QStringLiteral("two.zip")});
    EXPECT_EQ(ReadFile(dest + QStringLiteral("one.txt")), "1");
    EXPECT_EQ(ReadFile(dest + QStringLiteral("three.txt")), "3");
    const QString lines = log.Lines().join(u'\n');
    EXPECT_TRUE(lines.contains(QStringLiteral("two.zip"))) << lines.toStdString();
    EXPECT_TRUE(lines.contains(QStringLiteral("対応アーカイバが存在しません。"))) << lines.toStdString();
    Pump();
    EXPECT_EQ(window.Count, 1);
    EXPECT_EQ(elsewhere.Count, 0);

    // Every archive failing: no refresh.
    window.Count = 0;
    EXPECT_EQ(arc->UnPack({root + QStringLiteral("two.zip")}, {dest}).size(), 1);
    Pump();
    EXPECT_EQ(window.Count, 0);
}

TEST_F(CmdArcTest, UnpackingOverExistingFilesNamesWhatItKept)
{
    ASSERT_TRUE(fixture::WriteArchive(root + QStringLiteral("r.zip"), "zip",
                                      {{"readme.txt", "new"}, {"docs/b.txt", "beta"}, {"c.txt", "gamma"}}));
    const QString dest = Fresh(QStringLiteral("dest"));
    QDir().mkpath(dest + QStringLiteral("docs"));
    ASSERT_TRUE(fixture::WriteBytes(dest + QStringLiteral("readme.txt"), "old"));
    ASSERT_TRUE(fixture::WriteBytes(dest + QStringLiteral("docs/b.txt"), "old b"));
    Pump();
    window.Count = 0;
    EXPECT_EQ(arc->UnPack({root + QStringLiteral("r.zip")}, {dest}), QStringList{root + QStringLiteral("r.zip")});
    EXPECT_EQ(ReadFile(dest + QStringLiteral("readme.txt")), "old");
    EXPECT_EQ(ReadFile(dest + QStringLiteral("docs/b.txt")), "old b");
    EXPECT_EQ(ReadFile(dest + QStringLiteral("c.txt")), "gamma");
    const QStringList lines = log.Lines();
    EXPECT_TRUE(lines.contains(QStringLiteral(
        "UnPack: r.zip .... 失敗: 既存のファイル2件を上書きせずに残しました: readme.txt, docs/b.txt")))
        << lines.join(u'\n').toStdString();
    EXPECT_FALSE(lines.join(u'\n').contains(QStringLiteral("成功")));
    // What was written shows in the other pane.
    Pump();
    EXPECT_EQ(window.Count, 1);
}

TEST_F(CmdArcTest, LocalCopyNeverReplacesAFileInAFolderTheProgramDidNotMake)
{
    // A folder of the user's handed in as the temporary folder: not the
    // program's own, so the copy goes into a fresh one beside it.
    const QString mine = Fresh(QStringLiteral("mine"));
    QDir().mkpath(mine + QStringLiteral("docs"));
    ASSERT_TRUE(fixture::WriteBytes(mine + QStringLiteral("docs/b.txt"), "the user's"));
    const QString archive = root + QStringLiteral("x.tar.gz");
    ASSERT_TRUE(fixture::WriteArchive(archive, "tar.gz", kTree));
    arc->DllName = QStringLiteral("TAR32.DLL");
    arc->ArchiveFile = archive;
    arc->TempFolder = mine;
    const QString local = arc->GetLocalCopy(true, QStringLiteral("docs/b.txt"));
    EXPECT_EQ(ReadFile(local), "beta");
    EXPECT_FALSE(local.startsWith(mine)) << local.toStdString();
    EXPECT_TRUE(platform::IsProgramTempFolder(QFileInfo(local).path().chopped(5))) << local.toStdString();
    EXPECT_EQ(ReadFile(mine + QStringLiteral("docs/b.txt")), "the user's");
    EXPECT_EQ(QDir(mine).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), QStringList{"docs"});
}

// The program's temporary folder, once gone, gives way to a fresh one of its
// own beside it: never made again at its name (under /tmp that would be
// open to everyone), never another user's folder put there meanwhile. Both
// roads: a copy to view, and a copy out.
TEST_F(CmdArcTest, AGoneOrTakenTemporaryFolderGivesWayToAFreshOne)
{
    using tempfolderacts::Act;
    const QString archive = root + QStringLiteral("x.zip");
    ASSERT_TRUE(fixture::WriteArchive(archive, "zip", kTree));
    arc->DllName = QStringLiteral("7-ZIP32.DLL");
    arc->ArchiveFile = archive;
    int n = 0;
    bool passedOver = false;
    for (const Act act : {Act::Untouched, Act::Removed, Act::TakenByAnother}) {
        SCOPED_TRACE(tempfolderacts::Name(act));
        for (const bool copyOut : {false, true}) {
            SCOPED_TRACE(copyOut ? "copy out" : "copy to view");
            const QString parent = Fresh(QStringLiteral("acts%1").arg(n++));
            const QString temp = platform::MakeProgramTempFolder(parent, QStringLiteral("vesk2"));
            arc->TempFolder = temp;
            ASSERT_EQ(ReadFile(arc->GetLocalCopy(true, QStringLiteral("a.txt"))), "alpha");
            if (!tempfolderacts::CanDo(act)) {
                passedOver = true;
                continue;
            }
            ASSERT_EQ(tempfolderacts::Do(act, temp), QString());
            if (copyOut) {
                const QString dest = Fresh(QStringLiteral("out%1").arg(n));
                EXPECT_TRUE(arc->Copy(true, {QStringLiteral("docs/")}, {dest + QStringLiteral("docs")}, nullptr,
                                      nullptr, mr::Cancel));
                EXPECT_EQ(ReadFile(dest + QStringLiteral("docs/b.txt")), "beta");
                EXPECT_EQ(tempfolderacts::LeftAsActLeftIt(act, temp), QString());
            } else {
                const QString local = arc->GetLocalCopy(true, QStringLiteral("docs/b.txt"));
                EXPECT_EQ(ReadFile(local), "beta");
                EXPECT_EQ(tempfolderacts::Landed(act, temp, local), QString());
                // The next copy goes into the same folder: the fresh one stands
                // for the old from now on.
                const QString again = arc->GetLocalCopy(true, QStringLiteral("a.txt"));
                EXPECT_TRUE(local.startsWith(QFileInfo(again).path() + u'/')) << again.toStdString();
            }
            tempfolderacts::Reclaim(act, temp);
        }
    }
    if (passedOver)
        GTEST_SKIP() << "only root can give a folder to another user";
}

// An entry the unpack could not write is named in the log with the reason,
// beside the files it kept.
TEST_F(CmdArcTest, UnpackingNamesWhatItCouldNotWriteAndWhy)
{
    ASSERT_TRUE(fixture::WriteArchive(root + QStringLiteral("r.zip"), "zip",
                                      {{"readme.txt", "new"}, {"docs/b.txt", "beta"}, {"c.txt", "gamma"}}));
    struct Case {
        const char* what;
        const char* folder; // made in the destination
        const char* file;   // written there
        const char* logged; // after "UnPack: r.zip .... 失敗: "
    };
    const Case cases[] = {
        {"a folder at a file's name", "c.txt/inner", nullptr, "フォルダがあるため書き込めません: c.txt"},
        {"a file at a folder's name", nullptr, "docs", "書き込めません (Not a directory): docs/b.txt"},
        {"a kept file besides", "c.txt", "readme.txt",
         "既存のファイル1件を上書きせずに残しました: readme.txt / フォルダがあるため書き込めません: c.txt"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QString dest = Fresh(QString::fromUtf8(c.what).replace(u' ', u'-'));
        if (c.folder != nullptr)
            QDir().mkpath(dest + QString::fromUtf8(c.folder));
        if (c.file != nullptr) {
            ASSERT_TRUE(fixture::WriteBytes(dest + QString::fromUtf8(c.file), "old"));
        }
        const qsizetype seen = log.Lines().size();
        EXPECT_EQ(arc->UnPack({root + QStringLiteral("r.zip")}, {dest}), QStringList{root + QStringLiteral("r.zip")});
        const QStringList lines = log.Lines().mid(seen);
        EXPECT_TRUE(lines.contains(QStringLiteral("UnPack: r.zip .... 失敗: ") + QString::fromUtf8(c.logged)))
            << lines.join(u'\n').toStdString();
        EXPECT_TRUE(QFileInfo(dest + QStringLiteral("c.txt")).isDir() || ReadFile(dest + QStringLiteral("c.txt")) == "gamma");
    }
}

// A destination with no room left is said as such, as the encoder says it:
// the pack's item names the archive it could not write, the unpack's the
// entry, never a source entry with libarchive's "Write error" nor a bare
// "書き込めません". Nothing written in part stays. A 7z pack keeps what it
// compressed in the temporary folder until its close: that folder full is
// said to be the temporary folder's, with its path, not the destination's.
TEST_F(CmdArcTest, AFullDestinationIsSaidToBeFull)
{
    const QString full = root + QStringLiteral("full");
    TmpfsMount mount(full); // 8 MiB
    TMPFS_OR_SKIP(mount);
    {
        QFile filler(full + QStringLiteral("/filler"));
        ASSERT_TRUE(filler.open(QIODevice::WriteOnly));
        const QByteArray block(1 << 16, 'f');
        while (filler.write(block) == block.size() && filler.flush()) {
        }
    }
    const QString src = Fresh(QStringLiteral("src"));
    const std::string noise = fixture::Noise(1 << 20, 5);
    ASSERT_TRUE(fixture::WriteBytes(src + QStringLiteral("big.bin"), QByteArray::fromStdString(noise)));
    struct Pack {
        const char* name;
        const char* dll;
        const char* options;
        bool temporaryFull; // into a folder with room, the temporary folder full
    };
    const Pack packs[] = {{"x.zip", "7-ZIP32.DLL", "-tzip", false},
                          {"x.7z", "7-ZIP32.DLL", "-t7z", false},
                          {"x.tgz", "TAR32.DLL", "-z6", false},
                          {"x.7z", "7-ZIP32.DLL", "-t7z", true}};
    const QString roomy = Fresh(QStringLiteral("roomy"));
    const QByteArray tmpdir = qgetenv("TMPDIR");
    for (const Pack& p : packs) {
        SCOPED_TRACE(std::string(p.name) + (p.temporaryFull ? ", the temporary folder full" : ""));
        questions.PackDialog = [&](PackQuestion& q) {
            q.FileName = QString::fromUtf8(p.name);
            q.DllName = QString::fromUtf8(p.dll);
            q.PackOption = QString::fromUtf8(p.options);
            return mr::Ok;
        };
        if (p.temporaryFull)
            qputenv("TMPDIR", QFile::encodeName(full));
        const qsizetype seen = log.Lines().size();
        EXPECT_FALSE(arc->Pack(src, {QStringLiteral("big.bin")}, (p.temporaryFull ? roomy : full + u'/') + u'p'));
        if (tmpdir.isNull())
            qunsetenv("TMPDIR");
        else
            qputenv("TMPDIR", tmpdir);
        const QStringList lines = log.Lines().mid(seen);
        const QString why = p.temporaryFull ? QStringLiteral("一時フォルダの記憶媒体の容量不足です: ") + full
                                            : QStringLiteral("記憶媒体の容量不足です");
        EXPECT_TRUE(lines.contains(QStringLiteral("Pack: ") + QString::fromUtf8(p.name) + QStringLiteral(" .... 失敗: ") + why))
            << lines.join(u'\n').toStdString();
    }
    EXPECT_EQ(QDir(roomy).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), QStringList{});
    ASSERT_TRUE(fixture::WriteArchive(root + QStringLiteral("r.zip"), "zip", {{"big.bin", noise}}));
    const qsizetype seen = log.Lines().size();
    arc->UnPack({root + QStringLiteral("r.zip")}, {full + u'/'});
    const QStringList lines = log.Lines().mid(seen);
    EXPECT_TRUE(lines.contains(QStringLiteral("UnPack: r.zip .... 失敗: 記憶媒体の容量不足です: big.bin")))
        << lines.join(u'\n').toStdString();
    EXPECT_EQ(QDir(full).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
              QStringList{QStringLiteral("filler")});
}

// Damaged headers read as entries without a name: nothing to write or to
// name, so no reason line with an empty name, and the others still unpack.
TEST_F(CmdArcTest, AnEntryWithoutANameIsPassedOver)
{
    ASSERT_TRUE(fixture::WriteBytes(root + QStringLiteral("nameless.tar"),
                                    fixture::UstarStored({{"ok.txt", "ok"}, {"", "x"}, {"after.txt", "after"}})));
    const QString un = Fresh(QStringLiteral("un"));
    const qsizetype seen = log.Lines().size();
    arc->UnPack({root + QStringLiteral("nameless.tar")}, {un});
    EXPECT_EQ(ReadFile(un + QStringLiteral("ok.txt")), "ok");
    EXPECT_EQ(ReadFile(un + QStringLiteral("after.txt")), "after");
    const QStringList lines = log.Lines().mid(seen);
    for (const QString& line : lines)
        EXPECT_FALSE(line.trimmed().endsWith(u':')) << line.toStdString();
    EXPECT_FALSE(lines.join(u'\n').contains(QStringLiteral("書き込みません"))) << lines.join(u'\n').toStdString();
}

TEST_F(CmdArcTest, LocalCopyReplacesAnEarlierOneOfTheSameName)
{
    // The tar library has no overwrite switch: an earlier local copy of
    // another archive's entry must not be handed out again.
    arc->DllName = QStringLiteral("TAR32.DLL");
    for (const char* contents : {"first", "second"}) {
        SCOPED_TRACE(contents);
        const QString archive = root + QString::fromUtf8(contents) + QStringLiteral(".tar.gz");
        ASSERT_TRUE(fixture::WriteArchive(archive, "tar.gz", {{"docs/b.txt", contents}}));
        arc->ArchiveFile = archive;
        EXPECT_EQ(ReadFile(arc->GetLocalCopy(true, QStringLiteral("docs/b.txt"))), contents);
    }
}

// A local copy is writable, and an editor may save into it: opened again,
// the entry never takes the place of a copy that changed since it was
// extracted. The fresh copy goes into a folder of its own beside it; one as
// extracted gives way.
TEST_F(CmdArcTest, OpeningAnEntryAgainKeepsTheCopyTheUserChanged)
{
    const QString archive = root + QStringLiteral("x.tar.gz");
    ASSERT_TRUE(fixture::WriteArchive(archive, "tar.gz", kTree));
    arc->DllName = QStringLiteral("TAR32.DLL");
    arc->ArchiveFile = archive;
    const QString first = root + QStringLiteral("tmp/docs/b.txt");
    struct Case {
        const char* what;
        std::function<void(const QString&)> change; // done to the first copy
        bool kept;
    };
    const Case cases[] = {
        {"untouched", [](const QString&) {}, false},
        {"only read", [](const QString& p) { ReadFile(p); }, false},
        {"saved into", [](const QString& p) { ASSERT_TRUE(fixture::WriteBytes(p, "my edits")); }, true},
        {"saved as a new file under its name",
         [](const QString& p) {
             ASSERT_TRUE(fixture::WriteBytes(p + QStringLiteral(".new"), "my edits"));
             ASSERT_TRUE(QFile::remove(p));
             ASSERT_TRUE(QFile::rename(p + QStringLiteral(".new"), p));
         },
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QFile::remove(first);
        ASSERT_EQ(arc->GetLocalCopy(true, QStringLiteral("docs/b.txt")), first);
        // The copy is the user's to edit.
        EXPECT_TRUE(QFileInfo(first).isWritable());
        c.change(first);
        const QByteArray before = ReadFile(first);
        const qsizetype seen = log.Lines().size();
        const QString again = arc->GetLocalCopy(true, QStringLiteral("docs/b.txt"));
        EXPECT_EQ(ReadFile(again), "beta");
        EXPECT_EQ(ReadFile(first), c.kept ? before : QByteArray("beta"));
        const QString lines = log.Lines().mid(seen).join(u'\n');
        if (c.kept) {
            EXPECT_NE(again, first);
            EXPECT_TRUE(again.startsWith(root + QStringLiteral("tmp/")) && again.endsWith(QStringLiteral("/docs/b.txt")))
                << again.toStdString();
            EXPECT_TRUE(lines.contains(first)) << lines.toStdString();
        } else {
            EXPECT_EQ(again, first);
            EXPECT_TRUE(lines.isEmpty()) << lines.toStdString();
        }
    }
}

// Without an archiver of the pane's name no copy is made, and none is
// handed out as if it had been.
TEST_F(CmdArcTest, LocalCopyFailsWithoutAnArchiver)
{
    const QString archive = root + QStringLiteral("x.zip");
    ASSERT_TRUE(fixture::WriteArchive(archive, "zip", kTree));
    arc->DllName = QStringLiteral("NOSUCH32.DLL");
    arc->ArchiveFile = archive;
    try {
        arc->GetLocalCopy(true, QStringLiteral("a.txt"));
        ADD_FAILURE() << "no error";
    } catch (const Exception& e) {
        EXPECT_TRUE(e.Message().startsWith(QStringLiteral("解凍に失敗または中止しました。"))) << e.Message().toStdString();
    }
    EXPECT_FALSE(QFile::exists(root + QStringLiteral("tmp/a.txt")));
}

TEST_F(CmdArcTest, PackRoundTripsReadBackByBsdtar)
{
    const QString src = Fresh(QStringLiteral("src"));
    QDir().mkpath(src + QStringLiteral("folder"));
    ASSERT_TRUE(fixture::WriteBytes(src + QStringLiteral("f.txt"), "file"));
    ASSERT_TRUE(fixture::WriteBytes(src + QStringLiteral("folder/g.txt"), "inner"));
    const QString out = Fresh(QStringLiteral("out"));
    struct Case {
        const char* dll;
        const char* options;
        const char* name;
    };
    Pump();
    window.Count = 0;
    const Case cases[] = {{"7-ZIP32.DLL", "-tzip -mx=5", "p.zip"},
                          {"7-ZIP32.DLL", "-t7z -mx=5", "p.7z"},
                          {"TAR32.DLL", "-z6", "p.tgz"},
                          {"TAR32.DLL", "", "p.tar.xz"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        questions.PackDialog = [&](PackQuestion& q) {
            EXPECT_EQ(q.FileName, QStringLiteral("proposed"));
            q.FileName = QString::fromUtf8(c.name);
            q.DllName = QString::fromUtf8(c.dll);
            q.PackOption = QString::fromUtf8(c.options);
            return mr::Ok;
        };
        EXPECT_TRUE(arc->Pack(src, {QStringLiteral("f.txt"), QStringLiteral("folder")}, out + QStringLiteral("proposed")));
        QStringList names = fixture::BsdtarList(out + QString::fromUtf8(c.name));
        names.sort();
        EXPECT_EQ(names, (QStringList{QStringLiteral("f.txt"), QStringLiteral("folder"), QStringLiteral("folder/g.txt")}));
    }
    // Each pack refreshed the other pane.
    Pump();
    EXPECT_EQ(window.Count, 4);
    // Cancel packs nothing and posts no refresh.
    window.Count = 0;
    questions.PackDialog = [](PackQuestion&) { return mr::Cancel; };
    EXPECT_FALSE(arc->Pack(src, {QStringLiteral("f.txt")}, out + QStringLiteral("x")));
    Pump();
    EXPECT_EQ(window.Count, 0);
}

// A FIFO or a socket among what is packed has no content to pack: each is
// left out, whatever the format, and named in the log with its kind as an
// item that failed, so that the log's end counts it; the rest goes in. An
// entry of that name in the archive added to stays as it was.
TEST_F(CmdArcTest, FifosAndSocketsAreLeftOutOfAPackAndNamedInItsLog)
{
    const QString src = Fresh(QStringLiteral("src"));
    ASSERT_TRUE(QDir().mkpath(src + QStringLiteral("d")));
    ASSERT_TRUE(fixture::WriteBytes(src + QStringLiteral("d/a.txt"), "alpha"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(src + QStringLiteral("d/p")).constData(), 0644), 0);
    // A line break in a name, and a backslash and "n" that must not read as one.
    ASSERT_EQ(::mkfifo(QFile::encodeName(src + QStringLiteral("d/line\nbreak")).constData(), 0644), 0);
    ASSERT_EQ(::mkfifo(QFile::encodeName(src + QStringLiteral("d/back\\nslash")).constData(), 0644), 0);
    const int sock = ::socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(sock, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const QByteArray sockPath = QFile::encodeName(src + QStringLiteral("d/s"));
    ASSERT_LT(size_t(sockPath.size()), sizeof address.sun_path);
    std::memcpy(address.sun_path, sockPath.constData(), size_t(sockPath.size()));
    ASSERT_EQ(::bind(sock, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ::close(sock);
    const QString out = Fresh(QStringLiteral("out"));
    struct Case {
        const char* dll;
        const char* options;
        const char* name;
        const char* format; // of the archive added to
    };
    const Case cases[] = {{"7-ZIP32.DLL", "-tzip", "x.zip", "zip"},
                          {"7-ZIP32.DLL", "-t7z", "x.7z", "7z"},
                          {"TAR32.DLL", "", "x.tar", "tar"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString archive = out + QString::fromUtf8(c.name);
        ASSERT_TRUE(fixture::WriteArchive(archive, c.format, {{"d/p", "an earlier pack's file"}}));
        questions.PackDialog = [&](PackQuestion& q) {
            q.FileName = QString::fromUtf8(c.name);
            q.DllName = QString::fromUtf8(c.dll);
            q.PackOption = QString::fromUtf8(c.options);
            return mr::Ok;
        };
        const qsizetype seen = log.Lines().size();
        EXPECT_TRUE(arc->Pack(src, {QStringLiteral("d")}, out + QStringLiteral("proposed")));
        const QString item = QStringLiteral("Pack: ") + QString::fromUtf8(c.name) + QStringLiteral(" ....");
        EXPECT_EQ(log.Lines().mid(seen),
                  (QStringList{QStringLiteral("Pack 開始"), item, item + QStringLiteral(" 成功"),
                               // Each name whole, as the log shows a backslash and a break.
                               QStringLiteral("Pack: d/back\\\\nslash ...."),
                               QStringLiteral("Pack: d/back\\\\nslash .... 失敗: 特殊ファイル(FIFO)は圧縮しません"),
                               QStringLiteral("Pack: d/line\\nbreak ...."),
                               QStringLiteral("Pack: d/line\\nbreak .... 失敗: 特殊ファイル(FIFO)は圧縮しません"),
                               QStringLiteral("Pack: d/p ...."),
                               QStringLiteral("Pack: d/p .... 失敗: 特殊ファイル(FIFO)は圧縮しません"),
                               QStringLiteral("Pack: d/s ...."),
                               QStringLiteral("Pack: d/s .... 失敗: 特殊ファイル(ソケット)は圧縮しません"),
                               QStringLiteral("Pack 終了 fail:4")}));
        QStringList names = fixture::BsdtarList(archive);
        names.sort();
        EXPECT_EQ(names, (QStringList{QStringLiteral("d"), QStringLiteral("d/a.txt"), QStringLiteral("d/p")}));
        EXPECT_EQ(fixture::BsdtarRead(archive, QStringLiteral("d/p")), "an earlier pack's file");
    }
}

// An extraction makes files, folders and links only: each FIFO, socket or
// device entry is an item that failed with its kind, on every road (the
// unpack, the copy out of a folder and of the entry itself, the opening of
// the entry), in each format that holds them; the end line counts them and
// the rest comes out.
TEST_F(CmdArcTest, EntriesThatAreNoFileAreNamedAsFailedByEveryExtraction)
{
    using fixture::Item;
    struct Format {
        const char* name;
        const char* dll;
        std::vector<Item> special; // after d/a.txt, in the archive's order
        QStringList failed;        // their item lines' ends, in that order
    };
    const QString fifo = QStringLiteral("失敗: 特殊ファイル(FIFO)は展開しません");
    const Format formats[] = {
        {"x.tar", "TAR32.DLL",
         {Item("d/p", {}, Item::Fifo), Item("d/c", {}, Item::Device), Item("d/line\nbreak", {}, Item::Fifo)},
         {"d/p .... " + fifo, QStringLiteral("d/c .... 失敗: 特殊ファイル(デバイス)は展開しません"),
          "d/line\\nbreak .... " + fifo}},
        {"x.7z", "7-ZIP32.DLL",
         {Item("d/p", {}, Item::Fifo), Item("d/s", {}, Item::Socket), Item("d/c", {}, Item::Device)},
         {"d/p .... " + fifo, QStringLiteral("d/s .... 失敗: 特殊ファイル(ソケット)は展開しません"),
          QStringLiteral("d/c .... 失敗: 特殊ファイル(デバイス)は展開しません")}},
    };
    for (const Format& f : formats) {
        SCOPED_TRACE(f.name);
        const QString name = QString::fromUtf8(f.name);
        const QString archive = root + name;
        std::vector<Item> items{Item("d/", {}, Item::Folder), Item("d/a.txt", "alpha")};
        items.insert(items.end(), f.special.begin(), f.special.end());
        ASSERT_TRUE(fixture::WriteArchive(archive, name.endsWith(QStringLiteral(".7z")) ? "7z" : "tar", items));
        // The entries left out, as items of an operation.
        const auto leftOut = [&](const QString& operation) {
            QStringList lines;
            for (const QString& end : f.failed)
                lines << operation + QStringLiteral(": ") + end.left(end.indexOf(QStringLiteral(" .... ")) + 5)
                      << operation + QStringLiteral(": ") + end;
            return lines;
        };

        qsizetype seen = log.Lines().size();
        const QString un = Fresh(QStringLiteral("un-") + name);
        EXPECT_TRUE(arc->UnPack({archive}, {un}).isEmpty());
        EXPECT_EQ(ReadFile(un + QStringLiteral("d/a.txt")), "alpha");
        EXPECT_EQ(QDir(un + QStringLiteral("d")).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System),
                  QStringList{QStringLiteral("a.txt")});
        const QString item = QStringLiteral("UnPack: ") + name + QStringLiteral(" ....");
        EXPECT_EQ(log.Lines().mid(seen), QStringList({QStringLiteral("UnPack 開始"), item, item + QStringLiteral(" 成功")})
                                             + leftOut(QStringLiteral("UnPack"))
                                             + QStringList{QStringLiteral("UnPack 終了 fail:3")});

        // Copied out: the folder, then the FIFO entry itself.
        arc->DllName = QString::fromUtf8(f.dll);
        arc->ArchiveFile = archive;
        seen = log.Lines().size();
        const QString dest = Fresh(QStringLiteral("dest-") + name);
        EXPECT_TRUE(arc->Copy(true, {QStringLiteral("d/"), QStringLiteral("d/p")},
                              {dest + QStringLiteral("d"), dest + QStringLiteral("p")}, nullptr, nullptr, mr::Cancel));
        EXPECT_EQ(ReadFile(dest + QStringLiteral("d/a.txt")), "alpha");
        EXPECT_EQ(QDir(dest).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System),
                  QStringList{QStringLiteral("d")});
        const QStringList copyOut = log.Lines().mid(seen);
        // The copy's own lines come after these.
        const QStringList expected =
            QStringList({QStringLiteral("UnPackCopy 開始"), QStringLiteral("UnPackCopy: d ...."),
                         QStringLiteral("UnPackCopy: d .... 成功")})
            + leftOut(QStringLiteral("UnPackCopy"))
            + QStringList({QStringLiteral("UnPackCopy: p ...."), QStringLiteral("UnPackCopy: p .... ") + fifo});
        EXPECT_EQ(copyOut.mid(0, expected.size()), expected) << copyOut.join(u'\n').toStdString();
        EXPECT_TRUE(copyOut.contains(QStringLiteral("UnPackCopy 終了 fail:4"))) << copyOut.join(u'\n').toStdString();

        // Opened: the refusal says why.
        try {
            arc->GetLocalCopy(true, QStringLiteral("d/p"));
            ADD_FAILURE() << "a FIFO entry was opened";
        } catch (const Exception& e) {
            EXPECT_EQ(e.Lines(), QStringList({QStringLiteral("解凍に失敗または中止しました。"),
                                              QStringLiteral("特殊ファイル(FIFO)は展開しません: d/p")}));
        }
    }
}

// A pack that fails says why in its log line: the damage of the archive it
// adds to, a name typed that is no plain name, the library's own reason.
TEST_F(CmdArcTest, FailedPacksSayWhy)
{
    const QString src = Fresh(QStringLiteral("src"));
    ASSERT_TRUE(fixture::WriteBytes(src + QStringLiteral("f.txt"), "file"));
    const QString out = Fresh(QStringLiteral("out"));
    const QString elsewhere = Fresh(QStringLiteral("elsewhere"));
    const std::string noise = fixture::Noise(100000, 9);
    ASSERT_TRUE(fixture::WriteArchive(out + QStringLiteral("bad.zip"), "zip", {{"a.bin", noise}}, "zip:compression=store"));
    QByteArray bytes = ReadFile(out + QStringLiteral("bad.zip"));
    const qsizetype at = bytes.indexOf(QByteArray::fromStdString(noise.substr(50000, 32))) + 16;
    ASSERT_GE(at, 16);
    bytes[at] = static_cast<char>(bytes[at] ^ 0x55);
    ASSERT_TRUE(fixture::WriteBytes(out + QStringLiteral("bad.zip"), bytes));
    struct Case {
        const char* what;
        QString fileName;  // typed in the dialog's name box
        QString proposed;  // where the pane proposes the archive
        QStringList names; // what is packed
        QString logged;    // the item's line
    };
    const Case cases[] = {
        {"adding to a damaged archive", QStringLiteral("bad.zip"), out + QStringLiteral("p"), {QStringLiteral("f.txt")},
         QStringLiteral("Pack: bad.zip .... 失敗: アーカイブが壊れています (ZIP bad CRC")},
        {"a full path in the name box", elsewhere + QStringLiteral("x.zip"), out + QStringLiteral("p"),
         {QStringLiteral("f.txt")},
         QStringLiteral("Pack: x.zip .... 失敗: ファイル名として使えない名前です: ") + elsewhere + QStringLiteral("x.zip")},
        {"a folder that is gone", QStringLiteral("x.zip"), root + QStringLiteral("gone/p"), {QStringLiteral("f.txt")},
         QStringLiteral("Pack: x.zip .... 失敗: アーカイブを作れません: No such file or directory")},
        {"a file that is gone", QStringLiteral("y.zip"), out + QStringLiteral("p"), {QStringLiteral("missing.txt")},
         QStringLiteral("Pack: y.zip .... 失敗: 見つかりません: missing.txt")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        questions.PackDialog = [&](PackQuestion& q) {
            q.FileName = c.fileName;
            q.DllName = QStringLiteral("7-ZIP32.DLL");
            q.PackOption = QStringLiteral("-tzip");
            return mr::Ok;
        };
        const qsizetype seen = log.Lines().size();
        EXPECT_FALSE(arc->Pack(src, c.names, c.proposed));
        const QString lines = log.Lines().mid(seen).join(u'\n');
        EXPECT_TRUE(lines.contains(c.logged)) << lines.toStdString();
    }
    EXPECT_EQ(ReadFile(out + QStringLiteral("bad.zip")), bytes);
    EXPECT_EQ(QDir(elsewhere).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), QStringList());
    EXPECT_EQ(QDir(out).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
              QStringList{QStringLiteral("bad.zip")});
}

// A few kilobytes of compressed tar can hold gigabytes of zeros after the
// tar's end. What follows that end is read only so far: unpacking it, taking
// an entry out of its pane and adding to it give its entries, and the log
// says in one line that the stream's closing check was given up.
TEST_F(CmdArcTest, ZerosFarPastACompressedTarsEndAreNotReadToTheirEnd)
{
    ASSERT_TRUE(fixture::WriteArchive(root + QStringLiteral("plain.tar"), "tar", {{"a.txt", "alpha"}}));
    const QByteArray bomb = fixture::Compressed(ReadFile(root + QStringLiteral("plain.tar")) + QByteArray(32 << 20, '\0'),
                                                "bzip2");
    ASSERT_LT(bomb.size(), 16 * 1024);
    const QString archive = root + QStringLiteral("bomb.tar.bz2");
    ASSERT_TRUE(fixture::WriteBytes(archive, bomb));
    const QString noted = QStringLiteral(" .... 成功: 圧縮データの最後の検査を省略しました (");

    const QString un = Fresh(QStringLiteral("un"));
    EXPECT_TRUE(arc->UnPack({archive}, {un}).isEmpty());
    EXPECT_EQ(ReadFile(un + QStringLiteral("a.txt")), "alpha");
    QString lines = log.Lines().join(u'\n');
    EXPECT_TRUE(lines.contains(QStringLiteral("UnPack: bomb.tar.bz2") + noted)) << lines.toStdString();

    arc->DllName = QStringLiteral("7-ZIP32.DLL");
    arc->ArchiveFile = archive;
    EXPECT_EQ(ReadFile(arc->GetLocalCopy(true, QStringLiteral("a.txt"))), "alpha");

    const QString src = Fresh(QStringLiteral("src"));
    ASSERT_TRUE(fixture::WriteBytes(src + QStringLiteral("new.txt"), "new"));
    questions.PackDialog = [](PackQuestion& q) {
        q.FileName = QStringLiteral("bomb.tar.bz2");
        q.DllName = QStringLiteral("TAR32.DLL");
        q.PackOption = QString();
        return mr::Ok;
    };
    EXPECT_TRUE(arc->Pack(src, {QStringLiteral("new.txt")}, root + QStringLiteral("p")));
    lines = log.Lines().join(u'\n');
    EXPECT_TRUE(lines.contains(QStringLiteral("Pack: bomb.tar.bz2") + noted)) << lines.toStdString();
    QStringList names = fixture::BsdtarList(archive);
    names.sort();
    EXPECT_EQ(names, (QStringList{QStringLiteral("a.txt"), QStringLiteral("new.txt")}));
}

// One zstd frame of raw blocks whose header asks for a window of
// 2^windowLog bytes.
QByteArray ZstdFrame(const QByteArray& data, int windowLog)
{
    QByteArray frame("\x28\xb5\x2f\xfd", 4);
    frame.append('\0'); // no content size, no checksum, no dictionary
    frame.append(char((windowLog - 10) << 3));
    for (qsizetype at = 0; at < data.size(); at += 65536) {
        const QByteArray block = data.mid(at, 65536);
        const std::uint32_t head = (at + 65536 >= data.size() ? 1u : 0u) | (std::uint32_t(block.size()) << 3);
        frame.append(char(head & 0xFF)).append(char((head >> 8) & 0xFF)).append(char((head >> 16) & 0xFF));
        frame.append(block);
    }
    return frame;
}

// A zstd archive made with a window wider than the decoder may take is no
// damaged archive: the log says it needs more memory than allowed. A damaged
// member after a tar's end leaves the entries, and the 成功 line names it.
TEST_F(CmdArcTest, StreamsBeyondTheArchiveAndThePermittedMemoryAreNamedForWhatTheyAre)
{
    ASSERT_TRUE(fixture::WriteArchive(root + QStringLiteral("plain.tar"), "tar", {{"a.txt", "alpha"}}));
    const QByteArray tar = ReadFile(root + QStringLiteral("plain.tar"));
    struct Case {
        const char* file;
        QByteArray bytes;
        bool unpacked;
        const char* logged; // after "UnPack: <file> .... "
        const char* never;
    };
    const Case cases[] = {
        {"fits.tar.zst", ZstdFrame(tar, 20), true, "成功", "壊れています"},
        {"wide.tar.zst", ZstdFrame(tar, 28), false, "失敗: 展開に必要なメモリが許される上限を超えています (zstd: ",
         "壊れています"},
        {"tail.tar.gz", fixture::Compressed(tar, "gzip") + fixture::DamagedMember("gzip", 3),
         true, "成功: アーカイブの後ろの壊れたデータは読み込みませんでした (gzip: ", "失敗"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const QString archive = root + QString::fromUtf8(c.file);
        ASSERT_TRUE(fixture::WriteBytes(archive, c.bytes));
        const QString un = Fresh(QStringLiteral("un-") + QString::fromUtf8(c.file));
        const qsizetype seen = log.Lines().size();
        EXPECT_EQ(arc->UnPack({archive}, {un}).isEmpty(), c.unpacked);
        EXPECT_EQ(ReadFile(un + QStringLiteral("a.txt")), c.unpacked ? QByteArray("alpha") : QByteArray("<missing>"));
        const QString lines = log.Lines().mid(seen).join(u'\n');
        EXPECT_TRUE(lines.contains(QStringLiteral("UnPack: ") + QString::fromUtf8(c.file) + QStringLiteral(" .... ")
                                   + QString::fromUtf8(c.logged)))
            << lines.toStdString();
        EXPECT_FALSE(lines.contains(QString::fromUtf8(c.never))) << lines.toStdString();
    }
}

TEST_F(CmdArcTest, Mp3PageHandsTheFilesToTheEncoderAndReportsItsOutcome)
{
    const QString src = Fresh(QStringLiteral("src"));
    const QString out = Fresh(QStringLiteral("out"));
    questions.PackDialog = [](PackQuestion& q) {
        q.FileName = QStringLiteral("ignored.mp3");
        q.DllName = QStringLiteral("GOGO.DLL");
        q.PackOption = QStringLiteral("MC_BITRATE=128");
        return mr::Ok;
    };
    struct Case {
        int result;       // what the encoding dialog answers
        bool logsSuccess; // the dialog logged one file as done
        bool packed;
    };
    const Case cases[] = {{mr::Ok, true, true}, {3, false, false}, {mr::Cancel, true, false}, {mr::Cancel, false, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.result << " " << c.logsSuccess);
        EncodeMp3Question seen;
        questions.Mp3 = [&](EncodeMp3Question& q) {
            seen = q;
            if (c.logsSuccess) {
                q.Log->BeginItem(QStringLiteral("Pack(mp3)"), q.OutputFiles.value(0));
                q.Log->Success();
            }
            return c.result;
        };
        EXPECT_EQ(arc->Pack(src, {QStringLiteral("a.wav"), QStringLiteral(".hidden"), QStringLiteral("b.x.wav")},
                            out + QStringLiteral("proposed")),
                  c.packed);
        EXPECT_EQ(seen.Options, QStringLiteral("MC_BITRATE=128"));
        EXPECT_EQ(seen.InputFiles, (QStringList{src + QStringLiteral("a.wav"), src + QStringLiteral(".hidden"),
                                                src + QStringLiteral("b.x.wav")}));
        EXPECT_EQ(seen.OutputFiles, (QStringList{out + QStringLiteral("a.mp3"), out + QStringLiteral(".hidden.mp3"),
                                                 out + QStringLiteral("b.x.mp3")}));
    }
}

// The cursor entry only proposes the archive's name. On the parent entry
// ("..") or on nothing, the source folder's name is proposed, and the
// archive and the mp3 files go into the other pane's folder, never above it.
TEST_F(CmdArcTest, PackProposalNeverLeadsOutOfTheOtherPanesFolder)
{
    const QString src = Fresh(QStringLiteral("pic"));
    ASSERT_TRUE(fixture::WriteBytes(src + QStringLiteral("f.txt"), "file"));
    const QString out = Fresh(QStringLiteral("other/out"));
    struct Case {
        const char* cursor; // the name joined to the other pane's folder
        const char* proposed;
    };
    const Case cases[] = {{"docs", "docs"}, {"..", "pic"}, {"", "pic"}, {".", "pic"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.cursor);
        const QString proposal = out + QString::fromUtf8(c.cursor);
        for (const char* dll : {"7-ZIP32.DLL", "GOGO.DLL"}) {
            SCOPED_TRACE(dll);
            QString asked;
            questions.PackDialog = [&](PackQuestion& q) {
                asked = q.FileName;
                q.FileName = q.FileName + QStringLiteral(".zip");
                q.DllName = QString::fromUtf8(dll);
                q.PackOption = QStringLiteral("-tzip");
                return mr::Ok;
            };
            EncodeMp3Question encoded;
            questions.Mp3 = [&](EncodeMp3Question& q) {
                encoded = q;
                return mr::Ok;
            };
            arc->Pack(src, {QStringLiteral("f.txt")}, proposal);
            EXPECT_EQ(asked, QString::fromUtf8(c.proposed));
            if (QByteArray(dll) == "GOGO.DLL") {
                EXPECT_EQ(encoded.OutputFiles, QStringList{out + QStringLiteral("f.mp3")});
            } else {
                EXPECT_EQ(fixture::BsdtarList(out + QString::fromUtf8(c.proposed) + QStringLiteral(".zip")),
                          QStringList{QStringLiteral("f.txt")});
                QFile::remove(out + QString::fromUtf8(c.proposed) + QStringLiteral(".zip"));
            }
        }
    }
    EXPECT_EQ(QDir(root + QStringLiteral("other")).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
              QStringList{QStringLiteral("out")});
    EXPECT_EQ(QDir(out).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), QStringList());
}

TEST_F(CmdArcTest, EncryptedZipAsksForThePassword)
{
    const QString out = Fresh(QStringLiteral("out"));
    const QString archive = PackLockedZip(out, QStringLiteral("open \"sesame\""));
    ASSERT_TRUE(QFile::exists(archive));
    EXPECT_FALSE(log.Lines().join(u'\n').contains(QStringLiteral("sesame")));

    arc->DllName = QStringLiteral("7-ZIP32.DLL");
    arc->ArchiveFile = archive;
    questions.PasswordCount = 0;
    questions.Password = [](PasswordQuestion& q) {
        EXPECT_FALSE(q.NewArchive);
        EXPECT_EQ(q.Archive, QStringLiteral("locked.zip"));
        q.Password = QStringLiteral("open \"sesame\"");
        return mr::Ok;
    };
    EXPECT_EQ(ReadFile(arc->GetLocalCopy(true, QStringLiteral("s.txt"))), "secret");
    EXPECT_EQ(questions.PasswordCount, 1);
    QFile::remove(root + QStringLiteral("tmp/s.txt"));
    questions.Password = [](PasswordQuestion& q) {
        q.Password = QStringLiteral("wrong");
        return mr::Ok;
    };
    EXPECT_THROW(arc->GetLocalCopy(true, QStringLiteral("s.txt")), Exception);
    EXPECT_FALSE(QFile::exists(root + QStringLiteral("tmp/s.txt")));
    questions.Password = [](PasswordQuestion&) { return mr::Cancel; };
    EXPECT_THROW(arc->GetLocalCopy(true, QStringLiteral("s.txt")), Exception);

    // Unpacking: a declined password fails that archive only.
    const QString plain = out + QStringLiteral("plain.zip");
    ASSERT_TRUE(fixture::WriteArchive(plain, "zip", {{"p.txt", "plain"}}));
    const QString un = Fresh(QStringLiteral("un"));
    EXPECT_EQ(arc->UnPack({archive, plain}, {un, un}), QStringList{archive});
    EXPECT_EQ(ReadFile(un + QStringLiteral("p.txt")), "plain");
    EXPECT_FALSE(QFile::exists(un + QStringLiteral("s.txt")));
    questions.Password = [](PasswordQuestion& q) {
        q.Password = QStringLiteral("open \"sesame\"");
        return mr::Ok;
    };
    EXPECT_TRUE(arc->UnPack({archive}, {un}).isEmpty());
    EXPECT_EQ(ReadFile(un + QStringLiteral("s.txt")), "secret");
    EXPECT_FALSE(log.Lines().join(u'\n').contains(QStringLiteral("sesame")));
}

// A worker's conflict question that comes while an archive's password is
// asked waits until the password is answered, on each road that asks it.
TEST_F(CmdArcTest, AWorkersQuestionWaitsWhileThePasswordIsAsked)
{
    const QString out = Fresh(QStringLiteral("out"));
    const QString locked = PackLockedZip(out, QStringLiteral("pw"));
    const QString src = Fresh(QStringLiteral("src"));
    ASSERT_TRUE(fixture::WriteBytes(src + QStringLiteral("a.txt"), "a"));
    arc->DllName = QStringLiteral("7-ZIP32.DLL");
    arc->ArchiveFile = locked;
    struct Case {
        const char* what;
        std::function<void()> run;
    };
    const Case cases[] = {
        {"opening an entry", [&] { arc->GetLocalCopy(true, QStringLiteral("s.txt")); }},
        {"unpacking", [&] { arc->UnPack({locked}, {Fresh(QStringLiteral("un"))}); }},
        {"packing", [&] {
             questions.PackDialog = [](PackQuestion& q) {
                 q.FileName = QStringLiteral("new.zip");
                 q.DllName = QStringLiteral("7-ZIP32.DLL");
                 q.PackOption = QStringLiteral("-tzip -p");
                 return mr::Ok;
             };
             arc->Pack(src, {QStringLiteral("a.txt")}, out + QStringLiteral("p"));
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FakeWorker worker(QStringLiteral("Copy"));
        std::atomic<bool> asking{false};
        std::atomic<int> answer{-1};
        worker.Body = [&](FakeWorker& self) {
            asking = true;
            answer = self.AskCopyConflict({{}, {}, QStringLiteral("w.txt"), 0}).Result;
            self.Release.Set();
        };
        QStringList shown;
        questions.Conflict = [&](CopyConflictQuestion&) {
            shown << QStringLiteral("conflict");
            return mr::Yes;
        };
        questions.Password = [&](PasswordQuestion& q) {
            shown << QStringLiteral("password");
            worker.StartNow();
            EXPECT_TRUE(WaitUntil([&] { return asking.load(); }));
            // Time for the worker's question to come in, as it would under
            // a dialog's loop.
            WaitUntil([] { return false; }, 200);
            shown << QStringLiteral("password answered");
            q.Password = QStringLiteral("pw");
            return mr::Ok;
        };
        c.run();
        ASSERT_TRUE(WaitUntil([&] { return worker.IsFinished(); }));
        EXPECT_EQ(shown, QStringList({"password", "password answered", "conflict"}));
        EXPECT_EQ(answer, mr::Yes);
    }
}

TEST_F(CmdArcTest, CopyOutThatBreaksOffLeavesNoExtractionFolder)
{
    // The password question comes in the middle of the extraction; whatever
    // it throws, the half-filled folder goes.
    arc->DllName = QStringLiteral("7-ZIP32.DLL");
    arc->ArchiveFile = PackLockedZip(Fresh(QStringLiteral("src")), QStringLiteral("pw"));
    const QString dest = Fresh(QStringLiteral("dest"));
    const QString tmp = root + QStringLiteral("tmp");
    const std::function<void()> throwers[] = {
        [] { throw Exception(QStringLiteral("stop")); },
        [] { throw std::bad_alloc(); },
        [] { throw std::runtime_error("other"); },
    };
    for (size_t i = 0; i < std::size(throwers); ++i) {
        SCOPED_TRACE(i);
        questions.Password = [&](PasswordQuestion&) -> int {
            EXPECT_EQ(QDir(tmp).entryList(QDir::Dirs | QDir::NoDotAndDotDot).size(), 1);
            throwers[i]();
            return mr::Cancel;
        };
        try {
            arc->Copy(true, {QStringLiteral("s.txt")}, {dest + QStringLiteral("s.txt")}, nullptr, nullptr, mr::Cancel);
        } catch (const std::exception&) {
            // Only the system's own exceptions end as a failed copy.
            EXPECT_NE(i, 0u);
        }
        EXPECT_EQ(QDir(tmp).entryList(QDir::Dirs | QDir::NoDotAndDotDot), QStringList());
        EXPECT_FALSE(QFile::exists(dest + QStringLiteral("s.txt")));
    }
}

// 中止 or Esc in the progress window of the library's work: the window of
// the n-th call (from 1) asks for the stop at once, the others wait for
// their work. A stopped pack leaves nothing and the old archive as it was, a
// stopped unpack what came before it, a stopped copy out or local copy
// nothing at all; the log says 中止, never 失敗, and nothing more is begun.
TEST_F(CmdArcTest, StoppingInTheProgressWindowLeavesNothingHalfDone)
{
    int windows = 0;
    const auto stopWindow = [&](int n) {
        windows = 0;
        questions.ArchiverProgress = [&windows, n](const ThreadProgressWatch& w) {
            const bool stop = ++windows == n;
            if (stop)
                w.Stop();
            EXPECT_TRUE(WaitUntil([&] { return w.State() == ThreadEnded; }, 60000));
            return stop ? mr::Cancel : mr::Ok;
        };
    };
    const auto tree = [](const QString& folder) {
        return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    };
    const auto linesSince = [&](qsizetype seen) { return log.Lines().mid(seen); };
    const QString src = Fresh(QStringLiteral("src"));
    ASSERT_TRUE(fixture::WriteBytes(src + QStringLiteral("big.bin"), QByteArray::fromStdString(fixture::Noise(1 << 20, 1))));
    ASSERT_TRUE(fixture::WriteBytes(src + QStringLiteral("f.txt"), "file"));
    const QString out = Fresh(QStringLiteral("out"));
    ASSERT_TRUE(fixture::WriteArchive(out + QStringLiteral("old.zip"), "zip", {{"old.txt", "old"}}));
    const QByteArray old = ReadFile(out + QStringLiteral("old.zip"));
    Pump();
    window.Count = 0;

    {
        SCOPED_TRACE("pack");
        struct Case {
            const char* dll;
            const char* options;
            const char* name;
        };
        for (const Case& c : {Case{"7-ZIP32.DLL", "-t7z", "new.7z"}, Case{"7-ZIP32.DLL", "-tzip", "old.zip"},
                              Case{"TAR32.DLL", "", "new.tar.gz"}, Case{"ZIP32J.DLL", "", "new.zip"}}) {
            SCOPED_TRACE(c.name);
            questions.PackDialog = [&](PackQuestion& q) {
                q.FileName = QString::fromUtf8(c.name);
                q.DllName = QString::fromUtf8(c.dll);
                q.PackOption = QString::fromUtf8(c.options);
                return mr::Ok;
            };
            stopWindow(1);
            const qsizetype seen = log.Lines().size();
            EXPECT_FALSE(arc->Pack(src, {QStringLiteral("big.bin"), QStringLiteral("f.txt")}, out + QStringLiteral("p")));
            EXPECT_EQ(windows, 1);
            EXPECT_EQ(tree(out), QStringList{QStringLiteral("old.zip")});
            EXPECT_EQ(ReadFile(out + QStringLiteral("old.zip")), old);
            const QStringList lines = linesSince(seen);
            EXPECT_TRUE(lines.contains(QStringLiteral("Pack: %1 .... 中止").arg(QString::fromUtf8(c.name))))
                << lines.join(u'\n').toStdString();
            EXPECT_TRUE(lines.contains(QStringLiteral("Pack 中止"))) << lines.join(u'\n').toStdString();
            EXPECT_FALSE(lines.join(u'\n').contains(QStringLiteral("失敗"))) << lines.join(u'\n').toStdString();
        }
        Pump();
        EXPECT_EQ(window.Count, 0);
    }
    {
        SCOPED_TRACE("unpack");
        ASSERT_TRUE(fixture::WriteArchive(root + QStringLiteral("one.zip"), "zip", {{"one.txt", "1"}}));
        ASSERT_TRUE(fixture::WriteArchive(root + QStringLiteral("two.7z"), "7z", {{"two.txt", "2"}}));
        ASSERT_TRUE(fixture::WriteArchive(root + QStringLiteral("three.tar.gz"), "tar.gz", {{"three.txt", "3"}}));
        const QString dest = Fresh(QStringLiteral("dest"));
        const QStringList archives{root + QStringLiteral("one.zip"), root + QStringLiteral("two.7z"),
                                   root + QStringLiteral("three.tar.gz")};
        stopWindow(2);
        const qsizetype seen = log.Lines().size();
        EXPECT_EQ(arc->UnPack(archives, {dest, dest, dest}), archives.mid(1));
        EXPECT_EQ(windows, 2);
        EXPECT_EQ(tree(dest), QStringList{QStringLiteral("one.txt")});
        const QStringList lines = linesSince(seen);
        const QString all = lines.join(u'\n');
        EXPECT_TRUE(lines.contains(QStringLiteral("UnPack: one.zip .... 成功"))) << all.toStdString();
        EXPECT_TRUE(lines.contains(QStringLiteral("UnPack: two.7z .... 中止"))) << all.toStdString();
        EXPECT_TRUE(lines.contains(QStringLiteral("UnPack 中止"))) << all.toStdString();
        EXPECT_FALSE(all.contains(QStringLiteral("three"))) << all.toStdString();
        EXPECT_FALSE(all.contains(QStringLiteral("失敗"))) << all.toStdString();
        Pump();
        EXPECT_EQ(window.Count, 1);
    }
    arc->DllName = QStringLiteral("7-ZIP32.DLL");
    arc->ArchiveFile = root + QStringLiteral("x.zip");
    ASSERT_TRUE(fixture::WriteArchive(arc->ArchiveFile, "zip", kTree));
    const QString tmp = root + QStringLiteral("tmp");
    const QStringList tmpBefore = tree(tmp);
    {
        SCOPED_TRACE("copy out");
        const QString dest = Fresh(QStringLiteral("copied"));
        stopWindow(2);
        const qsizetype seen = log.Lines().size();
        EXPECT_FALSE(arc->Copy(true, {QStringLiteral("a.txt"), QStringLiteral("docs/")},
                               {dest + QStringLiteral("a.txt"), dest + QStringLiteral("docs")}, nullptr, nullptr,
                               mr::Cancel));
        EXPECT_EQ(windows, 2);
        EXPECT_EQ(tree(dest), QStringList());
        EXPECT_EQ(tree(tmp), tmpBefore);
        const QStringList lines = linesSince(seen);
        const QString all = lines.join(u'\n');
        EXPECT_TRUE(lines.contains(QStringLiteral("UnPackCopy: docs .... 中止"))) << all.toStdString();
        EXPECT_TRUE(lines.contains(QStringLiteral("UnPackCopy 中止"))) << all.toStdString();
        EXPECT_FALSE(all.contains(QStringLiteral("失敗"))) << all.toStdString();
    }
    {
        SCOPED_TRACE("local copy");
        stopWindow(1);
        try {
            arc->GetLocalCopy(true, QStringLiteral("docs/b.txt"));
            ADD_FAILURE() << "no error";
        } catch (const Exception& e) {
            EXPECT_EQ(e.Message(), QStringLiteral("解凍に失敗または中止しました。"));
        }
        EXPECT_EQ(windows, 1);
        EXPECT_EQ(tree(tmp), tmpBefore);
    }
}

TEST_F(CmdArcTest, StatusDetailOfRealArchives)
{
    struct Case {
        const char* format;
        const char* method;
    };
    const Case cases[] = {{"zip", "ZIP"}, {"7z", "7-Zip"}, {"tar.gz", "gzip"}};
    QStringList names, folders;
    Config1()->GetArchiverPriority(names, &folders);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.format);
        const QString archive = root + QStringLiteral("s.") + QString::fromUtf8(c.format);
        ASSERT_TRUE(fixture::WriteArchive(archive, c.format, kTree));
        const std::unique_ptr<TArchiver> a = FindArchiverForFile(archive, names, folders);
        ASSERT_TRUE(a);
        const QString detail = ArchiveStatusDetail(*a, nullptr, archive);
        const QString size = kelnor::FormatFileSize(static_cast<std::uint64_t>(QFileInfo(archive).size())) + QStringLiteral("B ");
        EXPECT_TRUE(detail.startsWith(size)) << detail.toStdString();
        EXPECT_TRUE(detail.mid(size.size()).contains(QString::fromUtf8(c.method))) << detail.toStdString();
        // The pane's listing reads the same.
        TArchiveListing listing;
        kelnor::ListingPlace place;
        QString listed;
        listing.Open(archive + QStringLiteral("/*"), place);
        listing.Close();
        ASSERT_TRUE(listing.LastDetail(archive, listed));
        EXPECT_EQ(listed, detail);
    }
}

// A FIFO where an archive is expected (named like one, or put in the place
// of the archive a pane lists) is declined before any library opens it:
// named, at once, and the rest goes on. The trap lets a reader that waits
// go after three seconds, so that the old wait fails the test rather than
// hanging it.
TEST_F(CmdArcTest, AFifoWhereAnArchiveIsExpectedIsDeclinedAndNamed)
{
    ASSERT_TRUE(fixture::WriteArchive(root + QStringLiteral("r.zip"), "zip", kTree));
    const QString src = Fresh(QStringLiteral("src"));
    ASSERT_TRUE(fixture::WriteBytes(src + QStringLiteral("n.txt"), "n"));
    const QString fifo = Fresh(QStringLiteral("fifo")) + QStringLiteral("f.zip");
    const QString declined = fifo + QStringLiteral(": 特殊ファイル(FIFO・ソケット・デバイス)は読み込みません");
    const FifoTrap trap(fifo.toStdString());
    ASSERT_TRUE(trap.Made());

    // The unpack: the FIFO failed and named, the archive after it unpacked.
    const QString dest = Fresh(QStringLiteral("dest"));
    qsizetype seen = log.Lines().size();
    EXPECT_EQ(arc->UnPack({fifo, root + QStringLiteral("r.zip")}, {dest, dest}), QStringList{fifo});
    QStringList lines = log.Lines().mid(seen);
    EXPECT_TRUE(lines.contains(QStringLiteral("UnPack: f.zip .... 失敗: ") + declined)) << lines.join(u'\n').toStdString();
    EXPECT_EQ(ReadFile(dest + QStringLiteral("docs/deep/c.txt")), "gamma");

    // An entry opened, and copied out, of the archive a pane lists.
    arc->DllName = QStringLiteral("7-ZIP32.DLL");
    arc->ArchiveFile = fifo;
    try {
        arc->GetLocalCopy(true, QStringLiteral("a.txt"));
        ADD_FAILURE() << "no error";
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), declined);
    }
    seen = log.Lines().size();
    EXPECT_FALSE(arc->Copy(true, {QStringLiteral("a.txt")}, {Fresh(QStringLiteral("out")) + QStringLiteral("a.txt")},
                           nullptr, nullptr, mr::YesToAll));
    lines = log.Lines().mid(seen);
    EXPECT_TRUE(lines.contains(declined)) << lines.join(u'\n').toStdString();
    EXPECT_EQ(QDir(root + QStringLiteral("out")).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
              QStringList());

    // A pack adding to it.
    questions.PackDialog = [](PackQuestion& q) {
        q.FileName = QStringLiteral("f.zip");
        q.DllName = QStringLiteral("7-ZIP32.DLL");
        q.PackOption = QStringLiteral("-tzip");
        return mr::Ok;
    };
    seen = log.Lines().size();
    EXPECT_FALSE(arc->Pack(src, {QStringLiteral("n.txt")}, root + QStringLiteral("fifo/p")));
    lines = log.Lines().mid(seen);
    EXPECT_TRUE(lines.contains(QStringLiteral("Pack: f.zip .... 失敗: ") + declined)) << lines.join(u'\n').toStdString();
    EXPECT_EQ(QDir(root + QStringLiteral("fifo")).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System),
              QStringList{QStringLiteral("f.zip")});
    EXPECT_FALSE(trap.Waited()) << "the FIFO was waited on";
}

} // namespace

namespace {

// The target a link at path holds; empty for anything that is no link.
QString LinkTarget(const QString& path)
{
    char buf[4096];
    const ssize_t n = ::readlink(QFile::encodeName(path).constData(), buf, sizeof buf);
    return n < 0 ? QString() : QString::fromUtf8(buf, n);
}

} // namespace

// A link in the archive is an entry like any other: copied out it arrives
// as the link it is, whether what it leads to came along, exists nowhere,
// or lies outside the archive; nothing is written through it.
TEST_F(CmdArcTest, CopyOutTakesALinkAsTheLinkItIs)
{
    const QString outside = Fresh(QStringLiteral("outside"));
    ASSERT_TRUE(fixture::WriteBytes(outside + QStringLiteral("keep.txt"), "outside"));
    const std::string outsideFile = (outside + QStringLiteral("keep.txt")).toStdString();
    const QString archive = root + QStringLiteral("links.tar.gz");
    ASSERT_TRUE(fixture::WriteArchive(archive, "tar.gz",
                                      {{"t/target.txt", "T"},
                                       {"t/rel", "", fixture::Item::Symlink, "target.txt"},
                                       {"t/dangling", "", fixture::Item::Symlink, "nothere"},
                                       {"t/out", "", fixture::Item::Symlink, outsideFile},
                                       {"t/outdir", "", fixture::Item::Symlink, outside.toStdString()}}));
    arc->DllName = QStringLiteral("TAR32.DLL");
    arc->ArchiveFile = archive;
    struct Case {
        const char* what;
        const char* selected;
        const char* name; // at the destination
        std::vector<std::pair<const char*, std::string>> links; // below the destination folder
    };
    const Case cases[] = {
        {"a relative link without its target", "t/rel", "rel", {{"rel", "target.txt"}}},
        {"a dangling link", "t/dangling", "dangling", {{"dangling", "nothere"}}},
        {"a link out of the archive", "t/out", "out", {{"out", outsideFile}}},
        {"a link to a folder out of the archive", "t/outdir", "outdir", {{"outdir", outside.toStdString()}}},
        {"the folder holding them",
         "t/",
         "t",
         {{"t/rel", "target.txt"},
          {"t/dangling", "nothere"},
          {"t/out", outsideFile},
          {"t/outdir", outside.toStdString()}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QString dest = Fresh(QStringLiteral("dest-") + QString::fromUtf8(c.what).replace(u' ', u'-'));
        const qsizetype seen = log.Lines().size();
        EXPECT_TRUE(arc->Copy(true, {QString::fromUtf8(c.selected)}, {dest + QString::fromUtf8(c.name)}, nullptr,
                              nullptr, mr::Cancel));
        const QString lines = log.Lines().mid(seen).join(u'\n');
        EXPECT_FALSE(lines.contains(QStringLiteral("失敗"))) << lines.toStdString();
        for (const auto& [path, target] : c.links)
            EXPECT_EQ(LinkTarget(dest + QString::fromUtf8(path)), QString::fromStdString(target)) << path;
        if (QString::fromUtf8(c.name) == QStringLiteral("t")) {
            EXPECT_EQ(ReadFile(dest + QStringLiteral("t/target.txt")), "T");
        }
        EXPECT_EQ(ReadFile(outside + QStringLiteral("keep.txt")), "outside");
        EXPECT_EQ(QDir(outside).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList{"keep.txt"});
    }
}

// An entry that is a link cannot be opened for viewing or editing: what it
// leads to was not extracted with it, and an editor would write through it.
// The refusal says why, and no link is left in the temporary folder.
TEST_F(CmdArcTest, ALinkEntryIsNotOpenedAndTheRefusalSaysWhy)
{
    const QString outside = Fresh(QStringLiteral("outside"));
    ASSERT_TRUE(fixture::WriteBytes(outside + QStringLiteral("keep.txt"), "outside"));
    const QString archive = root + QStringLiteral("links.tar.gz");
    ASSERT_TRUE(fixture::WriteArchive(
        archive, "tar.gz",
        {{"t/target.txt", "T"},
         {"t/rel", "", fixture::Item::Symlink, "target.txt"},
         {"t/dangling", "", fixture::Item::Symlink, "nothere"},
         {"t/out", "", fixture::Item::Symlink, (outside + QStringLiteral("keep.txt")).toStdString()}}));
    arc->DllName = QStringLiteral("TAR32.DLL");
    arc->ArchiveFile = archive;
    // Its target extracted before does not make the link any safer to open.
    ASSERT_EQ(ReadFile(arc->GetLocalCopy(true, QStringLiteral("t/target.txt"))), "T");
    for (const char* entry : {"t/rel", "t/dangling", "t/out"}) {
        SCOPED_TRACE(entry);
        try {
            arc->GetLocalCopy(true, QString::fromUtf8(entry));
            ADD_FAILURE() << "no error";
        } catch (const Exception& e) {
            EXPECT_TRUE(e.Message().startsWith(QStringLiteral("解凍に失敗または中止しました。")));
            EXPECT_TRUE(e.Message().contains(QStringLiteral("シンボリックリンク"))) << e.Message().toStdString();
        }
        EXPECT_FALSE(QFileInfo(root + QStringLiteral("tmp/") + QString::fromUtf8(entry)).isSymLink());
    }
    EXPECT_EQ(ReadFile(outside + QStringLiteral("keep.txt")), "outside");
    EXPECT_EQ(ReadFile(root + QStringLiteral("tmp/t/target.txt")), "T");
}
