// The MP3 encoding dialog: the settings it sends, the closing calls on every
// way out, progress, cancel and errors against a recording stand-in library;
// two real files against the real one.
#include "archive/forms/UnitGogoProg.h"
#include "foundation/AppEvents.h"
#include "foundation/ColorText.h"
#include "foundation/Log.h"

#include "../shims/gogo/Mp3Scan.h"
#include "../shims/gogo/WavFixture.h"

#include <QLabel>
#include <QProgressBar>
#include <QShowEvent>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>
#include <dlfcn.h>

namespace {

struct FakeLib {
    void* handle = dlopen(FAKE_GOGO_DIR "/libgogo.so", RTLD_NOW | RTLD_LOCAL);
    ~FakeLib() { if (handle) dlclose(handle); }
    void Setup(const char* text) { reinterpret_cast<void (*)(const char*)>(dlsym(handle, "FakeGogoSetup"))(text); }
    QStringList Calls() const
    {
        const char* c = reinterpret_cast<const char* (*)()>(dlsym(handle, "FakeGogoCalls"))();
        return QString::fromUtf8(c).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }
};

// A log with a buffer that the test reads back.
struct LogScope {
    QObject window;
    TLog log{QString(), 0, &window, appevent::OpLogLines, nullptr, 3};
    TLog1 scope{QStringLiteral("Pack"), &log};
    QStringList Lines()
    {
        QStringList lines;
        log.TakeBuffer(lines);
        return lines;
    }
};

QStringList Sets(const QStringList& calls)
{
    QStringList out;
    for (const QString& c : calls)
        if (c.startsWith(QLatin1String("set ")) && !c.startsWith(QLatin1String("set 1 ")) && !c.startsWith(QLatin1String("set 2 ")))
            out << c.mid(4);
    return out;
}

} // namespace

class GogoProgTest : public QObject {
    Q_OBJECT
private slots:
    void optionTextSendsItsSettings_data();
    void optionTextSendsItsSettings();
    void badNumberEndsBeforeTheEncoder();
    void twoFilesSucceedWithListProgress();
    void inputErrorOnFirstOfThreeCallsOnlyEndCoder();
    void frameErrorCallsBothClosingExports();
    void cancelDuringSecondFileLeavesItWithoutOutcome();
    void zeroFramesAndEmptyListEnd();
    void shownAgainDuringTheRunEncodesTheListOnce();
    void realEncoderEncodesTwoFilesAndStopsBetweenThem();
};

void GogoProgTest::optionTextSendsItsSettings_data()
{
    QTest::addColumn<QString>("options");
    QTest::addColumn<QStringList>("sent");
    QTest::newRow("page default") << QStringLiteral("MC_ENCODEMODE=MC_MODE_JOINT,MC_BITRATE=128,MC_EMPHASIS=MC_EMP_NONE,MC_THREAD_PRIORITY=NORMAL")
                                  << QStringList{QStringLiteral("3 2"), QStringLiteral("4 128"), QStringLiteral("17 0")};
    QTest::newRow("flag 5 sends 1") << QStringLiteral("MC_USEMMX=5") << QStringList{QStringLiteral("10 1")};
    QTest::newRow("flag 0 sends 0") << QStringLiteral("MC_USEMMX=0") << QStringList{QStringLiteral("10 0")};
    QTest::newRow("emphasis CCITT") << QStringLiteral("MC_EMPHASIS=MC_EMP_CCITT") << QStringList{QStringLiteral("17 3")};
    QTest::newRow("unknown emphasis left unset") << QStringLiteral("MC_EMPHASIS=CCITT") << QStringList{};
    QTest::newRow("idle priority") << QStringLiteral("MC_THREAD_PRIORITY=IDLE") << QStringList{QStringLiteral("24 -15")};
    QTest::newRow("later item wins, unknown names ignored")
        << QStringLiteral("MC_BITRATE=64 MC_FOO=1 novalue MC_BITRATE=96 mc_bitrate=32")
        << QStringList{QStringLiteral("4 96")};
}

void GogoProgTest::optionTextSendsItsSettings()
{
    QFETCH(QString, options);
    QFETCH(QStringList, sent);
    FakeLib fake;
    QVERIFY(fake.handle);
    fake.Setup("frames=2");
    LogScope log;
    TFormGogoProg form(nullptr, log.scope, QStringLiteral(FAKE_GOGO_DIR));
    ApplyGogoOptions(form, options);
    form.InputFiles << QStringLiteral("/in/a.wav");
    form.OutputFiles << QStringLiteral("/out/a.mp3");
    QCOMPARE(form.exec(), 1);
    QCOMPARE(Sets(fake.Calls()), sent);
}

void GogoProgTest::badNumberEndsBeforeTheEncoder()
{
    FakeLib fake;
    fake.Setup("");
    LogScope log;
    TFormGogoProg form(nullptr, log.scope, QStringLiteral(FAKE_GOGO_DIR));
    QVERIFY_THROWS_EXCEPTION(EConvertError, ApplyGogoOptions(form, QStringLiteral("MC_BITRATE=abc")));
    QVERIFY(fake.Calls().isEmpty());
}

void GogoProgTest::twoFilesSucceedWithListProgress()
{
    FakeLib fake;
    fake.Setup("frames=3");
    LogScope log;
    TFormGogoProg form(nullptr, log.scope, QStringLiteral(FAKE_GOGO_DIR));
    form.InputFiles << QStringLiteral("/in/a.wav") << QStringLiteral("/in/b.wav");
    form.OutputFiles << QStringLiteral("/out/a.mp3") << QStringLiteral("/out/b.mp3");
    QList<int> listBar;
    connect(form.ProgressBarAll, &QProgressBar::valueChanged, this, [&](int v) { listBar << v; });
    QCOMPARE(form.exec(), 1);
    QCOMPARE(listBar, (QList<int>{0, 50, 100}));
    const QStringList lines = log.Lines();
    QVERIFY(lines.contains(QStringLiteral("1Pack(mp3): /out/a.mp3 .... 成功")));
    QVERIFY(lines.contains(QStringLiteral("1Pack(mp3): /out/b.mp3 .... 成功")));
    QCOMPARE(fake.Calls().count(QStringLiteral("close")), 2);
    QCOMPARE(fake.Calls().count(QStringLiteral("end")), 2);
}

void GogoProgTest::inputErrorOnFirstOfThreeCallsOnlyEndCoder()
{
    FakeLib fake;
    fake.Setup("input=13@1");
    LogScope log;
    TFormGogoProg form(nullptr, log.scope, QStringLiteral(FAKE_GOGO_DIR));
    form.InputFiles << QStringLiteral("/a.wav") << QStringLiteral("/b.wav") << QStringLiteral("/c.wav");
    form.OutputFiles << QStringLiteral("/a.mp3") << QStringLiteral("/b.mp3") << QStringLiteral("/c.mp3");
    QCOMPARE(form.exec(), 3);
    const QStringList calls = fake.Calls();
    QCOMPARE(calls, (QStringList{QStringLiteral("init"), QStringLiteral("set 1 /a.wav"), QStringLiteral("end")}));
    const QString lines = log.Lines().join(QLatin1Char('\n'));
    QVERIFY2(lines.contains(QStringLiteral("入力ファイルを正しく開けません MPGE_setConfigure input file code:13")), qPrintable(lines));
}

void GogoProgTest::frameErrorCallsBothClosingExports()
{
    FakeLib fake;
    fake.Setup("frames=10 frame=10@5");
    LogScope log;
    TFormGogoProg form(nullptr, log.scope, QStringLiteral(FAKE_GOGO_DIR));
    form.InputFiles << QStringLiteral("/a.wav");
    form.OutputFiles << QStringLiteral("/a.mp3");
    QCOMPARE(form.exec(), 3);
    const QStringList calls = fake.Calls();
    QCOMPARE(calls.mid(calls.size() - 2), (QStringList{QStringLiteral("close"), QStringLiteral("end")}));
    QVERIFY(log.Lines().join(QLatin1Char('\n')).contains(QStringLiteral("内部エラーが発生しました MPGE_processFrame code:10")));
}

void GogoProgTest::cancelDuringSecondFileLeavesItWithoutOutcome()
{
    FakeLib fake;
    LogScope log;
    TFormGogoProg form(nullptr, log.scope, QStringLiteral(FAKE_GOGO_DIR));
    form.InputFiles << QStringLiteral("/a.wav") << QStringLiteral("/b.wav") << QStringLiteral("/c.wav");
    form.OutputFiles << QStringLiteral("/a.mp3") << QStringLiteral("/b.mp3") << QStringLiteral("/c.mp3");
    fake.Setup("frames=200 sleep=1");
    // Clicks Cancel once the second file is under way.
    QTimer poll;
    connect(&poll, &QTimer::timeout, this, [&] {
        if (form.LabelFname->text() == QLatin1String("/b.wav") && form.ProgressBarFile->value() > 0)
            form.ButtonCancel->click();
    });
    poll.start(0);
    QCOMPARE(form.exec(), 2);
    const QStringList lines = log.Lines();
    const QString all = lines.join(QLatin1Char('\n'));
    // The item begun for the second file has no outcome line.
    QVERIFY(lines.contains(QStringLiteral("1Pack(mp3): /a.mp3 .... 成功")));
    QVERIFY(lines.contains(QStringLiteral("1Pack(mp3): /b.mp3 ....")));
    QCOMPARE(all.count(QStringLiteral("/b.mp3")), 1);
    QVERIFY(!all.contains(QStringLiteral("/c.mp3")));
    QCOMPARE(fake.Calls().count(QStringLiteral("close")), 2);
}

void GogoProgTest::zeroFramesAndEmptyListEnd()
{
    FakeLib fake;
    fake.Setup("frames=0");
    {
        LogScope log;
        TFormGogoProg form(nullptr, log.scope, QStringLiteral(FAKE_GOGO_DIR));
        form.InputFiles << QStringLiteral("/a.wav");
        form.OutputFiles << QStringLiteral("/a.mp3");
        QCOMPARE(form.exec(), 1);
    }
    LogScope log;
    TFormGogoProg empty(nullptr, log.scope, QStringLiteral(FAKE_GOGO_DIR));
    QCOMPARE(empty.exec(), 1);
    QCOMPARE(empty.ProgressBarAll->value(), 100);
}

void GogoProgTest::shownAgainDuringTheRunEncodesTheListOnce()
{
    FakeLib fake;
    fake.Setup("frames=20 sleep=1");
    LogScope log;
    TFormGogoProg form(nullptr, log.scope, QStringLiteral(FAKE_GOGO_DIR));
    form.InputFiles << QStringLiteral("/a.wav") << QStringLiteral("/b.wav");
    form.OutputFiles << QStringLiteral("/a.mp3") << QStringLiteral("/b.mp3");
    // Restored from its icon while the first file is encoded, the window is
    // shown again.
    bool shownAgain = false;
    QTimer poll;
    connect(&poll, &QTimer::timeout, this, [&] {
        if (!shownAgain && form.ProgressBarFile->value() > 0) {
            shownAgain = true;
            QShowEvent show;
            QCoreApplication::sendEvent(&form, &show);
        }
    });
    poll.start(0);
    QCOMPARE(form.exec(), 1);
    QVERIFY(shownAgain);
    QCOMPARE(fake.Calls().count(QStringLiteral("init")), 2);
    const QStringList lines = log.Lines();
    // Each file begun once and done once.
    QCOMPARE(lines, (QStringList{QStringLiteral("1Pack(mp3): /a.mp3 ...."), QStringLiteral("1Pack(mp3): /a.mp3 .... 成功"),
                                 QStringLiteral("1Pack(mp3): /b.mp3 ...."), QStringLiteral("1Pack(mp3): /b.mp3 .... 成功")}));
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
    QCOMPARE(form.exec(), 2);
    QVERIFY(ScanMp3(base + "/a2.mp3").ok);
    QVERIFY(form.ProgressBarFile->value() < 100);
}

QTEST_MAIN(GogoProgTest)
#include "GogoProgTest.moc"
