// The MP3 encoding dialog: the settings it sends, the closing calls on every
// way out, progress, cancel and errors against a recording stand-in library;
// two real files against the real one.
#include "archive/forms/UnitGogoProg.h"
#include "foundation/AppEvents.h"
#include "foundation/ColorText.h"
#include "foundation/Log.h"
#include "foundation/ModalResult.h"
#include "foundation/OperationOptions.h"
#include "foundation/UserQuestions.h"
#include "platform/PendingTarget.h"

#include "EncoderFixture.h"
#include "../shims/gogo/Mp3Scan.h"
#include "../shims/gogo/WavFixture.h"
#include "tests/platform/FifoTrap.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QProgressBar>
#include <QShowEvent>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>
#include <dlfcn.h>
#include <sys/stat.h>

using encoderfixture::ConflictAnswers;
using encoderfixture::LogScope;

namespace {

struct FakeLib {
    void* handle = dlopen(FAKE_GOGO_DIR "/libgogo.so", RTLD_NOW | RTLD_LOCAL);
    // Only a library that actually opened is closed, so a failed dlopen is not followed by a
    // dlclose of null.
    ~FakeLib() { if (handle) dlclose(handle); }
    void Setup(const char* text) { reinterpret_cast<void (*)(const char*)>(dlsym(handle, "FakeGogoSetup"))(text); }
    QStringList Calls() const
    {
        const char* c = reinterpret_cast<const char* (*)()>(dlsym(handle, "FakeGogoCalls"))();
        // Each recorded call is one line, for example "init", "set 1 /a.wav", "close" or "end";
        // empty lines from a trailing newline are dropped.
        return QString::fromUtf8(c).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }
};

// An output path in the test's own folder.
QString Out(const QTemporaryDir& dir, const char* name) { return dir.filePath(QString::fromLatin1(name)); }

// Keeps only the settings the option text produced, with the "set " prefix cut off, so "set 4 128"
// becomes "4 128".
QStringList Sets(const QStringList& calls)
{
    QStringList out;
    // Settings 1 and 2 carry the input and output names ("set 1 /a.wav", and the descriptor path
    // checked in the last test), and 4098 is dropped with them. None of these depend on the option
    // text.
    for (const QString& c : calls)
        if (c.startsWith(QLatin1String("set ")) && !c.startsWith(QLatin1String("set 1 ")) && !c.startsWith(QLatin1String("set 2 "))
            && !c.startsWith(QLatin1String("set 4098 ")))
            out << c.mid(4);
    // The order of the kept settings is the order the form sent them, which the data rows compare
    // exactly.
    return out;
}

} // namespace

// Each private slot is one test; a slot ending in _data supplies the rows of the slot with the
// same name without it.
class GogoProgTest : public QObject {
    Q_OBJECT
private slots:
    void optionTextSendsItsSettings_data();
    void optionTextSendsItsSettings();
    void badNumberEndsBeforeTheEncoder();
    void twoFilesSucceedWithListProgress();
    void inputErrorOnFirstOfThreeCallsOnlyEndCoder();
    void frameErrorCallsBothClosingExports();
    void cancelDuringSecondFileClosesItsLine();
    void aFailedFileLetsTheNextBeEncoded_data();
    void aFailedFileLetsTheNextBeEncoded();
    void zeroFramesAndEmptyListEnd();
    void shownAgainDuringTheRunEncodesTheListOnce();
    void realEncoderEncodesTwoFilesAndStopsBetweenThem();
    void existingOutputIsNeverReplacedUnasked_data();
    void existingOutputIsNeverReplacedUnasked();
    void fifoInputIsRefusedAtOnceWithTheSpecialFileMessage();
    void aLibraryThatTakesOnlyNamesWritesTheFileMadeThroughItsDescriptorsName();
};

// Each row pairs an option text given to ApplyGogoOptions with the exact list of settings it must
// send, after Sets has filtered the calls.
void GogoProgTest::optionTextSendsItsSettings_data()
{
    QTest::addColumn<QString>("options");
    QTest::addColumn<QStringList>("sent");
    // Four items send three settings: NORMAL thread priority sends nothing at all.
    QTest::newRow("page default") << QStringLiteral("MC_ENCODEMODE=MC_MODE_JOINT,MC_BITRATE=128,MC_EMPHASIS=MC_EMP_NONE,MC_THREAD_PRIORITY=NORMAL")
                                  << QStringList{QStringLiteral("3 2"), QStringLiteral("4 128"), QStringLiteral("17 0")};
    // A flag sends 1 for any non-zero value, so 5 is sent as 1.
    QTest::newRow("flag 5 sends 1") << QStringLiteral("MC_USEMMX=5") << QStringList{QStringLiteral("10 1")};
    QTest::newRow("flag 0 sends 0") << QStringLiteral("MC_USEMMX=0") << QStringList{QStringLiteral("10 0")};
    QTest::newRow("emphasis CCITT") << QStringLiteral("MC_EMPHASIS=MC_EMP_CCITT") << QStringList{QStringLiteral("17 3")};
    // An emphasis value without its MC_EMP_ prefix is not recognised, and the setting is left
    // unsent rather than sent with a default.
    QTest::newRow("unknown emphasis left unset") << QStringLiteral("MC_EMPHASIS=CCITT") << QStringList{};
    QTest::newRow("idle priority") << QStringLiteral("MC_THREAD_PRIORITY=IDLE") << QStringList{QStringLiteral("24 -15")};
    // Items may be separated by spaces as well as commas. MC_BITRATE=64 is overridden by
    // MC_BITRATE=96, so one "4 96" is sent. MC_FOO, the bare word novalue and the lowercase
    // mc_bitrate are all ignored, which shows names are matched by case.
    QTest::newRow("later item wins, unknown names ignored")
        << QStringLiteral("MC_BITRATE=64 MC_FOO=1 novalue MC_BITRATE=96 mc_bitrate=32")
        << QStringList{QStringLiteral("4 96")};
}

void GogoProgTest::optionTextSendsItsSettings()
{
    QFETCH(QString, options);
    QFETCH(QStringList, sent);
    QTemporaryDir out;
    FakeLib fake;
    QVERIFY(fake.handle);
    // frames=2 lets the single file finish, so the run succeeds and every setting has been sent.
    fake.Setup("frames=2");
    LogScope log;
    TFormGogoProg form(nullptr, log.scope, QStringLiteral(FAKE_GOGO_DIR));
    // The options are applied to the form before exec, since exec runs the whole list.
    ApplyGogoOptions(form, options);
    form.InputFiles << QStringLiteral("/in/a.wav");
    form.OutputFiles << Out(out, "a.mp3");
    // exec gives 1 for a run where every file succeeded; the tests below see 2 after a cancel and
    // 3 after any failure.
    QCOMPARE(form.exec(), 1);
    QCOMPARE(Sets(fake.Calls()), sent);
}

// A bitrate that is not a number throws EConvertError from ApplyGogoOptions itself. The empty call
// list shows the library is never initialised.
void GogoProgTest::badNumberEndsBeforeTheEncoder()
{
    FakeLib fake;
    fake.Setup("");
    LogScope log;
    TFormGogoProg form(nullptr, log.scope, QStringLiteral(FAKE_GOGO_DIR));
    QVERIFY_THROWS_EXCEPTION(EConvertError, ApplyGogoOptions(form, QStringLiteral("MC_BITRATE=abc")));
    QVERIFY(fake.Calls().isEmpty());
}

// The list bar starts at 0 and moves by 100 divided by the file count after each file: two files
// give 0, 50, 100.
void GogoProgTest::twoFilesSucceedWithListProgress()
{
    QTemporaryDir out;
    FakeLib fake;
    fake.Setup("frames=3");
    LogScope log;
    TFormGogoProg form(nullptr, log.scope, QStringLiteral(FAKE_GOGO_DIR));
    form.InputFiles << QStringLiteral("/in/a.wav") << QStringLiteral("/in/b.wav");
    form.OutputFiles << Out(out, "a.mp3") << Out(out, "b.mp3");
    QList<int> listBar;
    connect(form.ProgressBarAll, &QProgressBar::valueChanged, this, [&](int v) { listBar << v; });
    QCOMPARE(form.exec(), 1);
    QCOMPARE(listBar, (QList<int>{0, 50, 100}));
    const QStringList lines = log.Lines();
    // "Pack" in the line comes from the fixture's TLog1 scope; the output path follows, then the
    // outcome.
    QVERIFY(lines.contains(QStringLiteral("1Pack(mp3): ") + Out(out, "a.mp3") + QStringLiteral(" .... 成功")));
    QVERIFY(lines.contains(QStringLiteral("1Pack(mp3): ") + Out(out, "b.mp3") + QStringLiteral(" .... 成功")));
    // Each successful file gets exactly one close and one end.
    QCOMPARE(fake.Calls().count(QStringLiteral("close")), 2);
    QCOMPARE(fake.Calls().count(QStringLiteral("end")), 2);
}

// input=13@1 makes the first set call fail with code 13. The traced calls show that only end
// follows, with no close, and the next file starts again with init.
void GogoProgTest::inputErrorOnFirstOfThreeCallsOnlyEndCoder()
{
    QTemporaryDir out;
    FakeLib fake;
    fake.Setup("input=13@1");
    LogScope log;
    TFormGogoProg form(nullptr, log.scope, QStringLiteral(FAKE_GOGO_DIR));
    form.InputFiles << QStringLiteral("/a.wav") << QStringLiteral("/b.wav") << QStringLiteral("/c.wav");
    form.OutputFiles << Out(out, "a.mp3") << Out(out, "b.mp3") << Out(out, "c.mp3");
    // One failed file out of three makes the whole result 3, even though the other two succeed.
    QCOMPARE(form.exec(), 3);
    const QStringList calls = fake.Calls();
    QCOMPARE(calls.mid(0, 4), (QStringList{QStringLiteral("init"), QStringLiteral("set 1 /a.wav"), QStringLiteral("end"),
                                           QStringLiteral("init")}));
    const QString lines = log.Lines().join(QLatin1Char('\n'));
    // The message names the failing export and its code.
    QVERIFY2(lines.contains(QStringLiteral("入力ファイルを正しく開けません MPGE_setConfigure input file code:13")), qPrintable(lines));
}

// frame=10@5 fails frame 5 of 10 with code 10. Once frames have started, both close and end must
// be the last two calls.
void GogoProgTest::frameErrorCallsBothClosingExports()
{
    QTemporaryDir out;
    FakeLib fake;
    fake.Setup("frames=10 frame=10@5");
    LogScope log;
    TFormGogoProg form(nullptr, log.scope, QStringLiteral(FAKE_GOGO_DIR));
    form.InputFiles << QStringLiteral("/a.wav");
    form.OutputFiles << Out(out, "a.mp3");
    QCOMPARE(form.exec(), 3);
    const QStringList calls = fake.Calls();
    QCOMPARE(calls.mid(calls.size() - 2), (QStringList{QStringLiteral("close"), QStringLiteral("end")}));
    QVERIFY(log.Lines().join(QLatin1Char('\n')).contains(QStringLiteral("内部エラーが発生しました MPGE_processFrame code:10")));
}

void GogoProgTest::cancelDuringSecondFileClosesItsLine()
{
    QTemporaryDir out;
    FakeLib fake;
    LogScope log;
    TFormGogoProg form(nullptr, log.scope, QStringLiteral(FAKE_GOGO_DIR));
    form.InputFiles << QStringLiteral("/a.wav") << QStringLiteral("/b.wav") << QStringLiteral("/c.wav");
    form.OutputFiles << Out(out, "a.mp3") << Out(out, "b.mp3") << Out(out, "c.mp3");
    // sleep=1 slows each frame enough for the zero-interval timer to see the second file in
    // progress. Setting it after the form is built is fine, because nothing calls the library
    // before exec.
    fake.Setup("frames=200 sleep=1");
    // Clicks Cancel once the second file is under way.
    QTimer poll;
    // A zero-interval timer fires on every pass of the dialog's event loop. Cancel is clicked only
    // once the label shows the second input and its bar has moved.
    connect(&poll, &QTimer::timeout, this, [&] {
        if (form.LabelFname->text() == QLatin1String("/b.wav") && form.ProgressBarFile->value() > 0)
            form.ButtonCancel->click();
    });
    poll.start(0);
    QCOMPARE(form.exec(), 2);
    const QStringList lines = log.Lines();
    const QString all = lines.join(QLatin1Char('\n'));
    // The item begun for the second file ends with the cancel; the third is
    // never begun.
    QVERIFY(lines.contains(QStringLiteral("1Pack(mp3): ") + Out(out, "a.mp3") + QStringLiteral(" .... 成功")));
    // The second file's item line is closed with a failure that stops all later files, and it is
    // the very last line logged.
    QCOMPARE(lines.last(), QStringLiteral("1Pack(mp3): ") + Out(out, "b.mp3") + QStringLiteral(" .... 失敗: 以降全て中止"));
    QVERIFY(!all.contains(QStringLiteral("/c.mp3")));
    // Two closes, for a and b; c never reaches the library.
    QCOMPARE(fake.Calls().count(QStringLiteral("close")), 2);
}

void GogoProgTest::aFailedFileLetsTheNextBeEncoded_data()
{
    QTest::addColumn<QString>("encoder");
    QTest::addColumn<bool>("readOnly"); // the first output stands read-only, answered with overwrite
    QTest::addColumn<QString>("why");
    QTest::newRow("read-only output") << QStringLiteral("frames=3 writes") << true << QStringLiteral("Permission denied");
    // input=13@1 fails only the first file's first call; the next file still encodes.
    QTest::newRow("encoder error") << QStringLiteral("frames=3 writes input=13@1") << false
                                   << QStringLiteral("入力ファイルを正しく開けません");
}

// One file that fails does not end the list: the next one is encoded and
// named, and every item line ends with its outcome.
void GogoProgTest::aFailedFileLetsTheNextBeEncoded()
{
    QFETCH(QString, encoder);
    QFETCH(bool, readOnly);
    QFETCH(QString, why);
    QTemporaryDir out;
    const QString song = Out(out, "song.mp3");
    if (readOnly) {
        QFile f(song);
        QVERIFY(f.open(QIODevice::WriteOnly));
        QCOMPARE(f.write("old"), 3);
        f.close();
        // Owner read permission alone is what makes the overwrite fail while the old bytes stay.
        QVERIFY(QFile::setPermissions(song, QFile::ReadOwner));
    }
    // ConflictAnswers installs itself as the question handler until it is destroyed, then puts the
    // previous one back. The overwrite answer therefore covers this test only.
    ConflictAnswers answers;
    answers.Mode = ConfrictOverwrite;
    FakeLib fake;
    fake.Setup(encoder.toUtf8().constData());
    LogScope log;
    TFormGogoProg form(nullptr, log.scope, QStringLiteral(FAKE_GOGO_DIR));
    form.InputFiles << QStringLiteral("/in/song.wav") << QStringLiteral("/in/next.wav");
    form.OutputFiles << song << Out(out, "next.mp3");
    // A single failure makes the result 3, even though the second file succeeds.
    QCOMPARE(form.exec(), 3);
    const QStringList lines = log.Lines();
    const QString all = lines.join(QLatin1Char('\n'));
    // The first file's last line is its failure with why, the next file's its success.
    const QStringList first = lines.filter(QStringLiteral("1Pack(mp3): ") + song + QStringLiteral(" ...."));
    QVERIFY2(!first.isEmpty() && first.last().contains(QStringLiteral("失敗: ")) && first.last().contains(why),
             qPrintable(all));
    QCOMPARE(lines.last(), QStringLiteral("1Pack(mp3): ") + Out(out, "next.mp3") + QStringLiteral(" .... 成功"));
    QFile next(Out(out, "next.mp3"));
    QVERIFY(next.open(QIODevice::ReadOnly));
    QCOMPARE(next.readAll(), QByteArray(400, 'm'));
    QFile kept(song);
    if (readOnly) {
        QVERIFY(kept.open(QIODevice::ReadOnly));
        QCOMPARE(kept.readAll(), QByteArray("old"));
    } else {
        // After an encoder error with no earlier file, nothing is left at the output name.
        QVERIFY(!kept.exists());
    }
}

// Zero frames still count as success. An empty list also succeeds at once and shows the list bar
// full at 100.
void GogoProgTest::zeroFramesAndEmptyListEnd()
{
    FakeLib fake;
    fake.Setup("frames=0");
    {
        QTemporaryDir out;
        LogScope log;
        TFormGogoProg form(nullptr, log.scope, QStringLiteral(FAKE_GOGO_DIR));
        form.InputFiles << QStringLiteral("/a.wav");
        form.OutputFiles << Out(out, "a.mp3");
        QCOMPARE(form.exec(), 1);
    }
    LogScope log;
    TFormGogoProg empty(nullptr, log.scope, QStringLiteral(FAKE_GOGO_DIR));
    QCOMPARE(empty.exec(), 1);
    QCOMPARE(empty.ProgressBarAll->value(), 100);
}

// A second show event sent in the middle of the run must not start the list again.
void GogoProgTest::shownAgainDuringTheRunEncodesTheListOnce()
{
    QTemporaryDir out;
    FakeLib fake;
    fake.Setup("frames=20 sleep=1");
    LogScope log;
    TFormGogoProg form(nullptr, log.scope, QStringLiteral(FAKE_GOGO_DIR));
    form.InputFiles << QStringLiteral("/a.wav") << QStringLiteral("/b.wav");
    form.OutputFiles << Out(out, "a.mp3") << Out(out, "b.mp3");
    // Restored from its icon while the first file is encoded, the window is
    // shown again.
    bool shownAgain = false;
    QTimer poll;
    connect(&poll, &QTimer::timeout, this, [&] {
        if (!shownAgain && form.ProgressBarFile->value() > 0) {
            shownAgain = true;
            QShowEvent show;
            // sendEvent delivers the show event synchronously, inside the running encode.
            QCoreApplication::sendEvent(&form, &show);
        }
    });
    poll.start(0);
    QCOMPARE(form.exec(), 1);
    QVERIFY(shownAgain);
    // Two inits means one per file, so the second show started no new pass over the list.
    QCOMPARE(fake.Calls().count(QStringLiteral("init")), 2);
    const QStringList lines = log.Lines();
    // Each file begun once and done once.
    const QString a = QStringLiteral("1Pack(mp3): ") + Out(out, "a.mp3");
    const QString b = QStringLiteral("1Pack(mp3): ") + Out(out, "b.mp3");
    // Each file logs exactly a begin line ending in " ...." and one outcome line, in list order,
    // with no duplicates from the second show.
    QCOMPARE(lines, (QStringList{a + QStringLiteral(" ...."), a + QStringLiteral(" .... 成功"),
                                 b + QStringLiteral(" ...."), b + QStringLiteral(" .... 成功")}));
}

void GogoProgTest::realEncoderEncodesTwoFilesAndStopsBetweenThem()
{
    QTemporaryDir dir;
    const std::string base = dir.path().toStdString();
    const std::uint64_t samples = WriteSineWav(base + "/a.wav", 2, 44100, 16, 1.0);
    WriteSineWav(base + "/b.wav", 2, 44100, 16, 1.0);
    WriteSineWav(base + "/c.wav", 2, 44100, 16, 30.0);
    {
        LogScope log;
        TFormGogoProg form(nullptr, log.scope, QStringLiteral(GOGO_DIR));
        ApplyGogoOptions(form, QStringLiteral("MC_ENCODEMODE=MC_MODE_JOINT,MC_BITRATE=128"));
        for (const char* n : {"a", "b"}) {
            form.InputFiles << dir.filePath(QStringLiteral("%1.wav").arg(QLatin1String(n)));
            form.OutputFiles << dir.filePath(QStringLiteral("%1.mp3").arg(QLatin1String(n)));
        }
        QCOMPARE(form.exec(), 1);
        for (const char* n : {"/a.mp3", "/b.mp3"}) {
            const Mp3Scan s = ScanMp3(base + n);
            QVERIFY(s.ok);
            // An MPEG-1 Layer III frame holds 1152 samples, so the frames must cover every sample
            // with less than three frames of padding. If samples were 44100, this allows 39 to 41
            // frames.
            QVERIFY(std::uint64_t(s.audioFrames) * 1152 >= samples);
            QVERIFY(std::uint64_t(s.audioFrames) * 1152 < samples + 3 * 1152);
        }
    }
    // Stopped while the long second file is encoded: the first is whole.
    LogScope log;
    TFormGogoProg form(nullptr, log.scope, QStringLiteral(GOGO_DIR));
    form.InputFiles << dir.filePath(QStringLiteral("a.wav")) << dir.filePath(QStringLiteral("c.wav"));
    form.OutputFiles << dir.filePath(QStringLiteral("a2.mp3")) << dir.filePath(QStringLiteral("c.mp3"));
    QTimer poll;
    connect(&poll, &QTimer::timeout, this, [&] {
        if (form.LabelFname->text().endsWith(QLatin1String("c.wav")) && form.ProgressBarFile->value() > 0)
            form.ButtonCancel->click();
    });
    poll.start(0);
    // A cancel during c.wav gives 2, yet a2.mp3 before it is a complete stream, and c's bar never
    // reached 100.
    QCOMPARE(form.exec(), 2);
    QVERIFY(ScanMp3(base + "/a2.mp3").ok);
    QVERIFY(form.ProgressBarFile->value() < 100);
}

void GogoProgTest::existingOutputIsNeverReplacedUnasked_data()
{
    QTest::addColumn<bool>("existing");
    QTest::addColumn<int>("answer"); // -1: the conflict question is cancelled
    QTest::addColumn<QString>("encoder");
    QTest::addColumn<bool>("cancelAfterFirstFrame");
    QTest::addColumn<bool>("readOnly");
    QTest::addColumn<int>("result");
    QTest::addColumn<bool>("replaced"); // the output holds the new encode
    // Another program saves a file of its own over the output while the
    // encoder runs: it is not the one the answer replaces.
    QTest::addColumn<bool>("savedOverMeanwhile");
    const QString three = QStringLiteral("frames=3 writes");
    const QString slow = QStringLiteral("frames=200 sleep=1 writes");
    // Without an existing file, nothing is asked and the encode is put in place with result 1.
    QTest::newRow("no existing output") << false << int(ConfrictNothing) << three << false << false << 1 << true
                                        << false;
    // Keeping the existing file (ConfrictNothing) is a success that leaves the old bytes and never
    // initialises the encoder.
    QTest::newRow("keep") << true << int(ConfrictNothing) << three << false << false << 1 << false << false;
    QTest::newRow("overwrite") << true << int(ConfrictOverwrite) << three << false << false << 1 << true << false;
    // A cancel after the first frame gives 2 and leaves the old file untouched.
    QTest::newRow("cancel after the first frame")
        << true << int(ConfrictOverwrite) << slow << true << false << 2 << false << false;
    // frame=10@2 fails mid-encode, giving 3 with the old file intact.
    QTest::newRow("encoder error") << true << int(ConfrictOverwrite) << QStringLiteral("frames=10 frame=10@2 writes")
                                   << false << false << 3 << false << false;
    // Cancelling the question itself gives 2.
    QTest::newRow("question cancelled") << true << -1 << three << false << false << 2 << false << false;
    // A read-only output with the overwrite answer fails with 3 before the encoder is initialised,
    // as the init check below requires.
    QTest::newRow("read-only, overwrite") << true << int(ConfrictOverwrite) << three << false << true << 3 << false
                                          << false;
    // Another program renames its own file over the name while the encode runs; the form must fail
    // with 3 rather than replace that newer file.
    QTest::newRow("overwrite, saved over meanwhile")
        << true << int(ConfrictOverwrite) << slow << false << false << 3 << false << true;
}

// An mp3 file is written beside its output and put in place only when it is
// complete; a file at the output's name is asked about and never replaced
// unasked (nor is one saved over it meanwhile), and a cancel or an encoder
// error leaves it as it was, with no file of the encoder's left behind.
void GogoProgTest::existingOutputIsNeverReplacedUnasked()
{
    QFETCH(bool, existing);
    QFETCH(int, answer);
    QFETCH(QString, encoder);
    QFETCH(bool, cancelAfterFirstFrame);
    QFETCH(bool, readOnly);
    QFETCH(int, result);
    QFETCH(bool, replaced);
    QFETCH(bool, savedOverMeanwhile);
    QTemporaryDir out;
    const QString song = Out(out, "song.mp3");
    // 100000 patterned bytes, i*7 wrapped to a char, make any truncation or partial overwrite show
    // up in the comparison.
    QByteArray old(100000, '\0');
    for (qsizetype i = 0; i < old.size(); ++i)
        old[i] = char(i * 7);
    if (existing) {
        QFile f(song);
        QVERIFY(f.open(QIODevice::WriteOnly));
        QCOMPARE(f.write(old), old.size());
        f.close();
        if (readOnly)
            QVERIFY(QFile::setPermissions(song, QFile::ReadOwner | QFile::ReadGroup));
    }
    ConflictAnswers answers;
    answers.Mode = answer;
    FakeLib fake;
    fake.Setup(encoder.toUtf8().constData());
    LogScope log;
    TFormGogoProg form(nullptr, log.scope, QStringLiteral(FAKE_GOGO_DIR));
    form.InputFiles << QStringLiteral("/in/song.wav");
    form.OutputFiles << song;
    // Both lambdas share this timer, and each row connects at most one of them.
    QTimer poll;
    if (cancelAfterFirstFrame) {
        connect(&poll, &QTimer::timeout, this, [&] {
            if (form.ProgressBarFile->value() > 0)
                form.ButtonCancel->click();
        });
        poll.start(0);
    }
    const QByteArray theirs("saved by another program");
    if (savedOverMeanwhile) {
        connect(&poll, &QTimer::timeout, this, [&] {
            // Waits for the first frame, then stops the timer so the save happens exactly once.
            if (form.ProgressBarFile->value() == 0 || !poll.isActive())
                return;
            poll.stop();
            // As editors save: a new file renamed over the name.
            QFile f(song + QStringLiteral(".saved"));
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(theirs);
            f.close();
            // rename puts a new inode at the name, as editors save, so the file there is no longer
            // the one the question was about.
            QVERIFY(::rename(QFile::encodeName(f.fileName()).constData(), QFile::encodeName(song).constData()) == 0);
        });
        poll.start(0);
    }
    QCOMPARE(form.exec(), result);
    // Exactly one question when an output existed, none otherwise.
    QCOMPARE(answers.Asked, existing ? 1 : 0);
    QFile f(song);
    if (replaced) {
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), QByteArray(400, 'm'));
        struct stat st {};
        QCOMPARE(::stat(QFile::encodeName(song).constData(), &st), 0);
        // The replaced file carries platform::NewFileMode permissions, not those of the hidden
        // file it was written to.
        QCOMPARE(st.st_mode & 0777, platform::NewFileMode());
    } else if (existing) {
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), savedOverMeanwhile ? theirs : old);
    } else {
        QVERIFY(!f.exists());
    }
    // The encoder's hidden file never stays.
    QCOMPARE(QDir(out.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
             existing || replaced ? QStringList{QStringLiteral("song.mp3")} : QStringList());
    // A kept file is never handed to the encoder.
    QCOMPARE(fake.Calls().contains(QStringLiteral("init")), !existing || (answer == ConfrictOverwrite && !readOnly));
    const QString lines = log.Lines().join(QLatin1Char('\n'));
    if (existing && answer == ConfrictNothing)
        QVERIFY2(lines.contains(QStringLiteral("中止:なにもしない")), qPrintable(lines));
    // Success is logged exactly when the output was replaced.
    QCOMPARE(lines.contains(QStringLiteral("成功")), replaced);
}

// The encoder runs on the GUI thread: a FIFO as its input would freeze the
// window while it waits for a writer.
void GogoProgTest::fifoInputIsRefusedAtOnceWithTheSpecialFileMessage()
{
    QTemporaryDir dir;
    const QString song = dir.filePath(QStringLiteral("song.wav"));
    // FifoTrap puts a FIFO at the input name; Made reports that it exists.
    FifoTrap trap(song.toStdString());
    QVERIFY(trap.Made());
    LogScope log;
    TFormGogoProg form(nullptr, log.scope, QStringLiteral(GOGO_DIR));
    form.InputFiles << song;
    form.OutputFiles << dir.filePath(QStringLiteral("song.mp3"));
    QElapsedTimer timer;
    timer.start();
    // The FIFO is refused with result 3 in under two seconds, and trap.Waited() must stay false.
    QCOMPARE(form.exec(), 3);
    QVERIFY(timer.elapsed() < 2000);
    QVERIFY(!trap.Waited());
    const QString lines = log.Lines().join(QLatin1Char('\n'));
    QVERIFY2(lines.contains(song + QStringLiteral(": 特殊ファイル(FIFO・ソケット・デバイス)は読み込みません")),
             qPrintable(lines));
    // No output is created for the refused input.
    QVERIFY(!QFile::exists(dir.filePath(QStringLiteral("song.mp3"))));
}

// An encoder library that knows no output descriptor is given the name that
// leads to the file made whatever happens to its names meanwhile, never a
// name another program could put something else under.
void GogoProgTest::aLibraryThatTakesOnlyNamesWritesTheFileMadeThroughItsDescriptorsName()
{
    QTemporaryDir out;
    FakeLib fake;
    fake.Setup("frames=3 writes names-only");
    LogScope log;
    TFormGogoProg form(nullptr, log.scope, QStringLiteral(FAKE_GOGO_DIR));
    form.InputFiles << QStringLiteral("/in/a.wav");
    form.OutputFiles << Out(out, "a.mp3");
    QCOMPARE(form.exec(), 1);
    const QStringList named = fake.Calls().filter(QStringLiteral("set 2 "));
    QCOMPARE(named.size(), 1);
    // The one name sent is a /proc/self/fd/ path to the descriptor of the file already made, so
    // renames around it cannot redirect the output.
    QVERIFY2(named.first().startsWith(QStringLiteral("set 2 /proc/self/fd/")), qPrintable(named.first()));
    QFile f(Out(out, "a.mp3"));
    QVERIFY(f.open(QIODevice::ReadOnly));
    QCOMPARE(f.readAll(), QByteArray(400, 'm'));
    // The bytes land at the final name, and no hidden file remains beside it.
    QCOMPARE(QDir(out.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
             QStringList{QStringLiteral("a.mp3")});
}

QTEST_MAIN(GogoProgTest)
#include "GogoProgTest.moc"
