// Another program that may write the destination folder puts a link to one
// of the user's files under the hidden name a writer made there, at the
// exact call before the writer hands that name on or commits it
// (tests/platform/ExactSwap.h): the encoder, the packer (a new archive and
// one added to) and the commits of a file made under a hidden name (the
// copy's, the download's where the file system makes no file without a name,
// and the path form of the update's downloads). The user's file keeps its
// bytes and its mode, the target's name never becomes the link, and the item
// fails naming the hidden name.
#include "archive/ArchiverFactory.h"
#include "archive/forms/UnitGogoProg.h"
#include "foundation/AppEvents.h"
#include "foundation/Log.h"
#include "foundation/ModalResult.h"
#include "foundation/OperationOptions.h"
#include "foundation/UserQuestions.h"
#include "platform/Exception.h"
#include "platform/FileOps.h"
#include "platform/LookedEntry.h"
#include "platform/NativeName.h"
#include "platform/PendingTarget.h"

#include "../shims/archiver/ArchiveFixtures.h"
#include "EncoderFixture.h"
#include "../shims/gogo/WavFixture.h"
#include "tests/platform/ExactSwap.h"
#include "tests/platform/FileSystemRoutes.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>
#include <fcntl.h>
#include <functional>
#include <linux/fs.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace {

QString BinDir() { return QStringLiteral(VESK2_DEFAULT_BIN_DIR); }

// The writers, each at the call its hidden name is handed on or committed.
enum class Writer {
    EncoderNew,      // the mp3 of a new output
    EncoderReplace,  // the mp3 over an output the answer replaces
    PackNew,         // a new archive (archiver, its name)
    PackAdd,         // an archive added to
    CopyNew,         // a copy to a new name
    CopyReplace,     // a copy over a file
    CopyReplaceLook, // the same, over the entry the conflict rules looked at
    BesideByPath,    // a file made beside its target by path, replacing it
};

const QByteArray kOutside = "the user's key, not to be written";
constexpr mode_t kOutsideMode = 0600;

QByteArray Read(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

struct Folder {
    QTemporaryDir dir;
    QString root = dir.path() + u'/';
    QString out = root + QStringLiteral("out/");
    QString outside = root + QStringLiteral("outside/key");
    Folder()
    {
        QDir().mkpath(out);
        QDir().mkpath(root + QStringLiteral("src"));
        QDir().mkpath(root + QStringLiteral("outside"));
        fixture::WriteBytes(outside, kOutside);
        ::chmod(QFile::encodeName(outside).constData(), kOutsideMode);
    }
    // Puts a link to the outside file under every entry of out/ whose name
    // begins with prefix, in one step each (a rename of a link made aside):
    // the paths planted at.
    QStringList Plant(const QString& prefix) const
    {
        QStringList planted;
        const QStringList names = QDir(out).entryList({prefix + u'*'}, QDir::Files | QDir::Hidden | QDir::System);
        for (const QString& name : names) {
            const std::string aside = QFile::encodeName(root + QStringLiteral("link-aside")).toStdString();
            const std::string at = QFile::encodeName(out + name).toStdString();
            if (::symlink(QFile::encodeName(outside).constData(), aside.c_str()) != 0
                || ::syscall(SYS_renameat2, AT_FDCWD, aside.c_str(), AT_FDCWD, at.c_str(), 0) != 0)
                continue;
            planted << out + name;
        }
        return planted;
    }
};

QString FailureOf(const std::function<void()>& f)
{
    try {
        f();
    } catch (const Exception& e) {
        return e.Message();
    }
    return QString();
}

} // namespace

class PlantedLinkTest : public QObject {
    Q_OBJECT
private slots:
    void aLinkPlantedAtAHiddenNameChangesNothingOutside_data();
    void aLinkPlantedAtAHiddenNameChangesNothingOutside();
};

void PlantedLinkTest::aLinkPlantedAtAHiddenNameChangesNothingOutside_data()
{
    QTest::addColumn<int>("writer");
    QTest::addColumn<QString>("library"); // the archiver, for a pack
    QTest::addColumn<QString>("target");  // the name written in out/
    QTest::addColumn<int>("route");       // routes::kRoutes
    QTest::newRow("encoder, a new output") << int(Writer::EncoderNew) << QString() << QStringLiteral("song.mp3") << 1;
    QTest::newRow("encoder, over an output") << int(Writer::EncoderReplace) << QString() << QStringLiteral("song.mp3")
                                             << 1;
    QTest::newRow("packer, a new tar") << int(Writer::PackNew) << QStringLiteral("TAR32.DLL")
                                       << QStringLiteral("x.tar") << 1;
    QTest::newRow("packer, a new 7z") << int(Writer::PackNew) << QStringLiteral("7-ZIP32.DLL")
                                      << QStringLiteral("x.7z") << 1;
    QTest::newRow("packer, a new zip") << int(Writer::PackNew) << QStringLiteral("ZIP32J.DLL")
                                       << QStringLiteral("x.zip") << 1;
    QTest::newRow("packer, adding to a tar") << int(Writer::PackAdd) << QStringLiteral("TAR32.DLL")
                                             << QStringLiteral("x.tar") << 1;
    QTest::newRow("copy, a new name") << int(Writer::CopyNew) << QString() << QStringLiteral("copy.txt") << 1;
    QTest::newRow("copy, a new name, linked and unlinked")
        << int(Writer::CopyNew) << QString() << QStringLiteral("copy.txt") << 2;
    QTest::newRow("copy, over a file") << int(Writer::CopyReplace) << QString() << QStringLiteral("copy.txt") << 1;
    QTest::newRow("copy, over the file looked at") << int(Writer::CopyReplaceLook) << QString()
                                                   << QStringLiteral("copy.txt") << 1;
    QTest::newRow("made beside by path, over a file") << int(Writer::BesideByPath) << QString()
                                                      << QStringLiteral("update.bin") << 1;
}

void PlantedLinkTest::aLinkPlantedAtAHiddenNameChangesNothingOutside()
{
    QFETCH(int, writer);
    QFETCH(QString, library);
    QFETCH(QString, target);
    QFETCH(int, route);
    const Writer w = Writer(writer);
    Folder f;
    const QString output = f.out + target;
    const bool replacing = w == Writer::EncoderReplace || w == Writer::CopyReplace || w == Writer::CopyReplaceLook
                           || w == Writer::BesideByPath || w == Writer::PackAdd;
    const QByteArray old = "the old file";
    if (replacing && w != Writer::PackAdd)
        QVERIFY(fixture::WriteBytes(output, old));
    QStringList planted;
    const auto plantAt = [&](const QString& prefix) { return [&f, &planted, prefix] { planted = f.Plant(prefix); }; };
    const routes::OnRoute on(routes::kRoutes[route]);
    QString failure; // what the writer said of its item

    if (w == Writer::EncoderNew || w == Writer::EncoderReplace) {
        const QString wav = f.root + QStringLiteral("src/in.wav");
        WriteSineWav(QFile::encodeName(wav).toStdString(), 2, 44100, 16, 0.5);
        encoderfixture::ConflictAnswers answers;
        answers.Mode = ConfrictOverwrite;
        encoderfixture::LogScope log;
        TFormGogoProg form(nullptr, log.scope, BinDir());
        form.InputFiles << wav;
        form.OutputFiles << output;
        // The encoder's first open of its input comes after the output's
        // file is made and before the encoder writes it.
        exactswap::BeforeOpening("in.wav", plantAt(QStringLiteral(".vesk2-mp3-")));
        QCOMPARE(form.exec(), 3);
        failure = log.Lines().join(u'\n');
        QVERIFY2(failure.section(u'\n', -1).contains(QStringLiteral(" 失敗: ")), qPrintable(failure));
    } else if (w == Writer::PackNew || w == Writer::PackAdd) {
        const QString base = f.root + QStringLiteral("src/");
        QVERIFY(fixture::WriteBytes(base + QStringLiteral("one.txt"), "one"));
        QVERIFY(fixture::WriteBytes(base + QStringLiteral("two.txt"), "two"));
        auto ope = CreateArchiverOpe(nullptr, library, BinDir());
        QVERIFY(ope);
        if (w == Writer::PackAdd)
            QVERIFY(ope->Pack(output, base, {QStringLiteral("one.txt")}, QString(), QString()));
        const QByteArray before = Read(output);
        // The packer's open of its source comes after the new archive is
        // made and before it is put in place.
        exactswap::BeforeOpening("two.txt", plantAt(target + u'.'));
        QVERIFY(!ope->Pack(output, base, {QStringLiteral("two.txt")}, QString(), QString()));
        failure = ope->LastMessage;
        QCOMPARE(Read(output), before);
    } else if (w == Writer::BesideByPath) {
        const std::string native = platform::ToNativeName(output);
        int fd = -1;
        platform::PendingTarget pending(platform::PendingTarget::MakeBeside(native, "update", output, fd), fd);
        QCOMPARE(::write(fd, "new", 3), 3);
        QCOMPARE(pending.CloseFd(), 0);
        // Right before the commit.
        planted = f.Plant(QStringLiteral(".vesk2-update-"));
        failure = FailureOf([&] { pending.CommitTo(native, output); });
    } else {
        const QString source = f.root + QStringLiteral("src/data.txt");
        QVERIFY(fixture::WriteBytes(source, QByteArray(200000, 's')));
        platform::FindData looked;
        QVERIFY(platform::GetFindData(output, looked) == replacing);
        // The copy's first read comes after its file is made.
        QVERIFY(exactswap::BeforeReading(QFile::encodeName(source).toStdString(),
                                         plantAt(QStringLiteral(".vesk2-copy-"))));
        failure = FailureOf([&] {
            platform::CopyFileWithProgress(source, output, nullptr, nullptr, nullptr,
                                           replacing ? platform::ExistingTarget::Replace
                                                     : platform::ExistingTarget::Keep,
                                           nullptr, w == Writer::CopyReplaceLook ? &looked.Looked : nullptr);
        });
    }
    exactswap::Disarm();

    QVERIFY2(!planted.isEmpty(), "nothing was planted");
    // The user's file as it was, and the target's name no link to it.
    QCOMPARE(Read(f.outside), kOutside);
    struct stat st {};
    QCOMPARE(::stat(QFile::encodeName(f.outside).constData(), &st), 0);
    QCOMPARE(st.st_mode & 07777, kOutsideMode);
    if (::lstat(QFile::encodeName(output).constData(), &st) == 0)
        QVERIFY2(!S_ISLNK(st.st_mode), "the target became the link");
    if (replacing && w != Writer::PackAdd)
        QCOMPARE(Read(output), old);
    else if (w != Writer::PackAdd)
        QVERIFY(!QFile::exists(output));
    // The item failed, naming the name planted at.
    QVERIFY2(failure.contains(planted.first()), qPrintable(failure));
}

QTEST_MAIN(PlantedLinkTest)
#include "PlantedLinkTest.moc"
