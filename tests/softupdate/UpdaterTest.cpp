// The hand-over file and the updater: what it takes into the program
// folder, what it refuses, and the whole run as a separate process.
#include "platform/Exception.h"
#include "platform/NativeName.h"
#include "platform/SingleInstance.h"
#include "softupdate/updater/Update2Ini.h"
#include "softupdate/updater/Updater.h"
#include "tests/platform/AclFixture.h"
#include "tests/platform/PipeFeed.h"
#include "tests/platform/ReusedInode.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <archive.h>
#include <archive_entry.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

using namespace updater;

namespace {

// chmod after close sets the exact mode given, whatever the umask. ASSERT_TRUE can return only
// from this helper.
void Write(const QString& path, const QByteArray& bytes, int mode = 0644)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path.toStdString();
    f.write(bytes);
    f.close();
    ::chmod(path.toUtf8().constData(), mode_t(mode));
}

QByteArray Read(const QString& path)
{
    QFile f(path);
    // "<missing>" makes a comparison against an absent file fail with a readable value instead of
    // an empty one.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

// The defaults are a regular 0644 file. data is written only for regular files. AE_IFLNK makes a
// link to /etc/passwd.
struct Entry {
    const char* name;
    QByteArray data;
    unsigned type = AE_IFREG;
    int perm = 0644;
};

// A zip package made the way the maker would (format: libarchive's name).
void MakePackage(const QString& path, const std::vector<Entry>& entries, const char* format = "zip")
{
    archive* a = archive_write_new();
    // The format is a libarchive format name; "paxr" is used for the tar package in the pipe case.
    archive_write_set_format_by_name(a, format);
    ASSERT_EQ(archive_write_open_filename(a, path.toUtf8().constData()), ARCHIVE_OK);
    for (const Entry& e : entries) {
        archive_entry* entry = archive_entry_new();
        archive_entry_set_pathname(entry, e.name);
        archive_entry_set_filetype(entry, e.type);
        archive_entry_set_perm(entry, mode_t(e.perm));
        if (e.type == AE_IFLNK) archive_entry_set_symlink(entry, "/etc/passwd");
        // Links get size 0 and no data, so the header and the data written agree.
        archive_entry_set_size(entry, e.type == AE_IFREG ? e.data.size() : 0);
        archive_write_header(a, entry);
        if (e.type == AE_IFREG) archive_write_data(a, e.data.constData(), size_t(e.data.size()));
        archive_entry_free(entry);
    }
    archive_write_close(a);
    archive_write_free(a);
}

TEST(Update2Ini, ExecParamQuotingAndRoundTrip)
{
    struct Case {
        const char* param;
        const char* written;
    };
    // A param that both starts and ends with a quote gets one more pair around it. A lone quote, a
    // quote on one side only, an empty param and a leading space are written as given.
    const Case cases[] = {
        {"\"/basedir=x\" \"/tempdir=/tmp/a b\"", "\"\"/basedir=x\" \"/tempdir=/tmp/a b\"\""},
        {"\"", "\""},
        {"\"abc", "\"abc"},
        {"abc\"", "abc\""},
        {"", ""},
        {" \"/tempdir=/t\"", " \"/tempdir=/t\""},
    };
    QTemporaryDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.param);
        EXPECT_EQ(QuoteExecParamForIni(c.param), QString(c.written));
        // The same file is rewritten for each case. Reading it back must give the param exactly as
        // it was given.
        Update2Job job{"vesk2", "/opt/vesk2/vesk2", "/opt/vesk2/vesk2", c.param, kFileTypeCabExtract,
                       "/tmp/t/pkg.zip", "/opt/vesk2/"};
        const QString path = dir.filePath("update2.ini");
        WriteUpdate2Ini(path, job);
        EXPECT_TRUE(Read(path).contains("ExecParam=" + QByteArray(c.written) + "\n"));
        const Update2Job back = ReadUpdate2Ini(path);
        // Whatever the quoting, the reader gives back what the writer was given.
        EXPECT_EQ(back.ExecParam, QString(c.param));
        EXPECT_EQ(back.Title, "vesk2");
        EXPECT_EQ(back.SrcFname, "/tmp/t/pkg.zip");
        EXPECT_EQ(back.DestDir, "/opt/vesk2/");
        EXPECT_EQ(back.FileType, kFileTypeCabExtract);
    }
}

TEST(Update2Ini, SingleFileHandOverHasEmptyHostKeys)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("update2.ini");
    WriteUpdate2Ini(path, Update2Job{"caldix.exe", "", "", "", kFileTypeFileCopy, "/t/caldix.exe", "/opt/v/"});
    // A file-copy hand-over has empty host keys, and the file is written in exactly this layout.
    EXPECT_EQ(Read(path), "[HostApp]\nTitle=caldix.exe\nMutexName=\nExecPath=\nExecParam=\n"
                          "[Update]\nFileType=file copy\nSrcFname=/t/caldix.exe\nDestDir=/opt/v/\n");
    // A line break in a value cannot add keys.
    WriteUpdate2Ini(path, Update2Job{"x\nDestDir=/etc", "", "", "", kFileTypeFileCopy, "/t/a", "/opt/v/"});
    EXPECT_EQ(ReadUpdate2Ini(path).DestDir, "/opt/v/");
    // A hand-over without the [Update] section is refused with an Exception.
    Write(path, "[HostApp]\nTitle=x\n");
    EXPECT_THROW(ReadUpdate2Ini(path), Exception);
}

class UpdaterFolders : public ::testing::Test {
protected:
    // Each test starts with an executable old program, an old library, and keep.txt, a file that
    // no package names.
    void SetUp() override
    {
        ASSERT_TRUE(temp_.isValid() && program_.isValid());
        Write(program_.filePath("vesk2"), "old program", 0755);
        Write(program_.filePath("libupdate.so"), "old library");
        Write(program_.filePath("keep.txt"), "untouched");
    }
    // The job has no host. DestDir ends with a slash.
    Update2Job Job(const QString& type, const QString& src)
    {
        return Update2Job{"vesk2", "", "", "", type, src, program_.path() + "/"};
    }
    // Hidden ".vesk2-update-*" files left in the program folder. After a finished or refused
    // update there must be none.
    QStringList Leftovers()
    {
        return QDir(program_.path()).entryList({".vesk2-update-*"}, QDir::Files | QDir::Hidden);
    }
    QTemporaryDir temp_, program_;
};

TEST_F(UpdaterFolders, PackageReplacesFilesWholeAndKeepsTheRest)
{
    const QString pkg = temp_.filePath("pkg.zip");
    MakePackage(pkg, {{"vesk2", "new program", AE_IFREG, 0755}, {"libupdate.so", "new library"},
                      {"history.txt", "2.0\n"}});
    const QStringList names = ApplyUpdate(Job(kFileTypeCabExtract, pkg));
    // The names come back in package order. keep.txt is left alone, and vesk2 keeps the executable
    // bit from its 0755 entry.
    EXPECT_EQ(names, (QStringList{"vesk2", "libupdate.so", "history.txt"}));
    EXPECT_EQ(Read(program_.filePath("vesk2")), "new program");
    EXPECT_EQ(Read(program_.filePath("libupdate.so")), "new library");
    EXPECT_EQ(Read(program_.filePath("history.txt")), "2.0\n");
    EXPECT_EQ(Read(program_.filePath("keep.txt")), "untouched");
    EXPECT_TRUE(QFileInfo(program_.filePath("vesk2")).isExecutable());
    EXPECT_TRUE(Leftovers().isEmpty());
}

TEST_F(UpdaterFolders, RefusedPackagesLeaveTheProgramAsItWas)
{
    struct Case {
        const char* what;
        std::vector<Entry> entries;
    };
    // Each package starts with a valid vesk2 entry. The later bad entry must still leave the old
    // vesk2 in place and no hidden files behind.
    const Case cases[] = {
        {"parent folder", {{"vesk2", "new"}, {"../x", "evil"}}},
        {"sub folder", {{"vesk2", "new"}, {"sub/x", "evil"}}},
        {"absolute", {{"vesk2", "new"}, {"/tmp/x", "evil"}}},
        {"symbolic link", {{"vesk2", "new"}, {"link", "", AE_IFLNK}}},
        {"duplicate", {{"vesk2", "new"}, {"vesk2", "newer"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QString pkg = temp_.filePath("bad.zip");
        MakePackage(pkg, c.entries);
        EXPECT_THROW(ApplyUpdate(Job(kFileTypeCabExtract, pkg)), Exception);
        EXPECT_EQ(Read(program_.filePath("vesk2")), "old program");
        EXPECT_TRUE(Leftovers().isEmpty());
        // Checks that the "../x" entry did not land beside the program folder, in temp_.
        EXPECT_FALSE(QFile::exists(temp_.filePath("x")));
    }
    Write(temp_.filePath("notapackage.zip"), "garbage");
    EXPECT_THROW(ApplyUpdate(Job(kFileTypeCabExtract, temp_.filePath("notapackage.zip"))), Exception);
    // A file type the updater does not know is refused too.
    EXPECT_THROW(ApplyUpdate(Job("run this", temp_.filePath("notapackage.zip"))), Exception);
    EXPECT_EQ(Read(program_.filePath("vesk2")), "old program");
}

// The package comes through a pipe: the test holds it after the first file,
// saves a file of its own over that file's hidden name, then cuts the
// package short. The update fails; the file saved meanwhile stays and is
// named.
TEST_F(UpdaterFolders, FailedUpdateKeepsAFileSavedOverItsHiddenNameMeanwhile)
{
    // 8 KiB for the first file. The second file is 512 KiB, so the first 256 KiB of the tar hold
    // the first file whole and only part of the second.
    const QByteArray first(8 * 1024, 'n');
    const QString made = temp_.filePath("made.tar");
    MakePackage(made, {{"vesk2", first, AE_IFREG, 0755}, {"libupdate.so", QByteArray(512 * 1024, 'l')}}, "paxr");
    const QByteArray bytes = Read(made);
    const QString pipe = temp_.filePath("pkg.tar");
    ASSERT_EQ(::mkfifo(pipe.toUtf8().constData(), 0600), 0);
    QString error = QStringLiteral("<no error>");
    // The update runs on its own thread because it blocks reading the pipe. Its error message is
    // kept for the checks below.
    std::thread apply([&] {
        try {
            ApplyUpdate(Job(kFileTypeCabExtract, pipe));
        } catch (const Exception& e) {
            error = e.Message();
        }
    });
    const int feed = pipefeed::Open(pipe.toUtf8().constData(), 30000);
    // The first file whole, and a part of the second.
    const bool fed = feed >= 0 && pipefeed::Write(feed, bytes.left(256 * 1024).toStdString(), 30000);
    // The second file's hidden name comes once the first is written whole.
    QElapsedTimer t;
    t.start();
    while (fed && Leftovers().size() < 2 && t.elapsed() < 30000) QThread::msleep(10);
    QString saved;
    for (const QString& name : Leftovers())
        if (Read(program_.filePath(name)) == first) saved = name;
    const int folder = ::open(program_.path().toUtf8().constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (!saved.isEmpty()) reused::SaveOverDeleted(folder, saved.toUtf8().constData(), "another program's file");
    ::close(folder);
    // Ending the pipe here cuts the package short, so the update fails.
    pipefeed::End(pipe.toUtf8().constData(), feed);
    // join comes before any ASSERT. Returning early with the thread still joinable would call
    // std::terminate.
    apply.join();
    ASSERT_TRUE(fed);
    ASSERT_FALSE(saved.isEmpty()) << Leftovers().join(u' ').toStdString();
    // The error names the file saved meanwhile. That file keeps its contents and is the only
    // hidden file left, and both old files are still in place.
    EXPECT_TRUE(error.startsWith(QStringLiteral("パッケージが壊れています"))) << error.toStdString();
    EXPECT_TRUE(error.contains(program_.filePath(saved))) << error.toStdString();
    EXPECT_EQ(Read(program_.filePath(saved)), "another program's file");
    EXPECT_EQ(Leftovers(), QStringList{saved});
    EXPECT_EQ(Read(program_.filePath("vesk2")), "old program");
    EXPECT_EQ(Read(program_.filePath("libupdate.so")), "old library");
}

TEST_F(UpdaterFolders, SingleFileCopy)
{
    Write(temp_.filePath("caldix.exe"), "installer");
    EXPECT_EQ(ApplyUpdate(Job(kFileTypeFileCopy, temp_.filePath("caldix.exe"))), QStringList{"caldix.exe"});
    EXPECT_EQ(Read(program_.filePath("caldix.exe")), "installer");
}

// A program file replaced keeps its ACL, as every replaced file does.
TEST_F(UpdaterFolders, AReplacedFileKeepsItsAcl)
{
    Write(program_.filePath("caldix.exe"), "old");
    const std::string native = program_.filePath("caldix.exe").toStdString();
    // Mode 0660 is set before the ACL is added, and after the replacement both the ACL and the
    // mode must be the same again.
    ASSERT_EQ(::chmod(native.c_str(), 0660), 0);
    // Give returns why an ACL could not be set, for example on a file system without ACLs. The
    // test is then skipped.
    if (const std::string why = aclfixture::Give(native); !why.empty())
        GTEST_SKIP() << why;
    Write(temp_.filePath("caldix.exe"), "installer");
    EXPECT_EQ(ApplyUpdate(Job(kFileTypeFileCopy, temp_.filePath("caldix.exe"))), QStringList{"caldix.exe"});
    EXPECT_EQ(Read(program_.filePath("caldix.exe")), "installer");
    EXPECT_EQ(aclfixture::Of(native), aclfixture::Value());
    EXPECT_EQ(aclfixture::ModeOf(native), mode_t(0660));
}

TEST_F(UpdaterFolders, ReadOnlyProgramFolderIsRefusedWithTheReason)
{
    const QString ro = temp_.filePath("ro");
    QDir().mkpath(ro);
    bool mounted = false;
    if (::geteuid() == 0) {
        // Root writes into any folder whose bits say no: a read-only file
        // system stands for the system-wide install.
        if (::mount("tmpfs", ro.toUtf8().constData(), "tmpfs", MS_RDONLY, "size=1m") != 0)
            GTEST_SKIP() << "cannot mount a read-only tmpfs: " << std::strerror(errno);
        mounted = true;
    } else {
        ::chmod(ro.toUtf8().constData(), 0555);
    }
    Write(temp_.filePath("caldix.exe"), "installer");
    Update2Job job = Job(kFileTypeFileCopy, temp_.filePath("caldix.exe"));
    job.DestDir = ro;
    try {
        ApplyUpdate(job);
        ADD_FAILURE() << "no exception";
    } catch (const Exception& e) {
        // The message must give both the reason and the folder.
        EXPECT_TRUE(e.Message().contains("書き込めません")) << e.Message().toStdString();
        EXPECT_TRUE(e.Message().contains(ro)) << e.Message().toStdString();
    }
    // MNT_DETACH unmounts even if something still uses the mount.
    if (mounted) ::umount2(ro.toUtf8().constData(), MNT_DETACH);
}

TEST_F(UpdaterFolders, WholeRunWaitsForTheHostThenRestartsIt)
{
    // A runtime folder of the test's own, so the lock is nobody else's.
    QTemporaryDir runtime;
    ::setenv("XDG_RUNTIME_DIR", runtime.path().toUtf8().constData(), 1);
    const QString host = program_.filePath("vesk2");
    const QString marker = temp_.filePath("restarted.txt");
    // The host stand-in records its arguments (after the update it is the
    // new "vesk2" from the package).
    const QByteArray script = "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > \"" + marker.toUtf8()
                              + ".part\" && mv \"" + marker.toUtf8() + ".part\" \"" + marker.toUtf8() + "\"\n";
    const QString pkg = temp_.filePath("pkg.zip");
    MakePackage(pkg, {{"vesk2", script, AE_IFREG, 0755}, {"libupdate.so", "new library"}});
    const QString instance = platform::InstanceNameFromProgramPath(host);
    platform::SingleInstanceLock hostLock(instance);
    // The test holds the host's lock, as a running host would.
    ASSERT_TRUE(hostLock.TryAcquire());

    const QString ini = temp_.filePath("update2.ini");
    WriteUpdate2Ini(ini, Update2Job{"vesk2", instance, host, "\"/basedir=/tmp/a b\" \"/tempdir=" + temp_.path() + "\"",
                                    kFileTypeCabExtract, pkg, program_.path() + "/"});
    QProcess updaterProcess;
    updaterProcess.start(QString(VESK2_BIN_DIR) + "/vesk2-update", {ini});
    ASSERT_TRUE(updaterProcess.waitForStarted(30000));
    // While the host holds its lock nothing changes.
    EXPECT_FALSE(updaterProcess.waitForFinished(1500));
    EXPECT_EQ(Read(program_.filePath("libupdate.so")), "old library");
    // Releasing the lock lets the updater apply the package and restart the host.
    hostLock.Release();
    ASSERT_TRUE(updaterProcess.waitForFinished(60000));
    EXPECT_EQ(updaterProcess.exitCode(), 0) << updaterProcess.readAllStandardError().toStdString();
    EXPECT_EQ(Read(program_.filePath("libupdate.so")), "new library");
    QElapsedTimer t;
    t.start();
    while (!QFile::exists(marker) && t.elapsed() < 30000) QThread::msleep(50);
    // The quoted ExecParam reaches the restarted program as two arguments, and the space in
    // "/tmp/a b" stays inside the first one.
    EXPECT_EQ(Read(marker), "/basedir=/tmp/a b\n/tempdir=" + temp_.path().toUtf8() + "\n");
}

} // namespace
