#include "archive/forms/UnitGogoProg.h"

#include "commands/CopyConflict.h"
#include "foundation/AppEvents.h"
#include "foundation/ColorText.h"
#include "foundation/DelimitedText.h"
#include "foundation/Log.h"
#include "foundation/Messages.h"
#include "foundation/ModalResult.h"
#include "platform/Exception.h"
#include "platform/LookedEntry.h"
#include "platform/MadeFile.h"
#include "platform/NativeName.h"
#include "platform/OpenFolder.h"
#include "platform/PathParts.h"
#include "platform/OpenForReading.h"
#include "platform/PendingTarget.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QEvent>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>
#include <cerrno>
#include <algorithm>
#include <string>
#include <sys/stat.h>

namespace {

// The encoder's mode numbers for the settings, in the order they are sent.
enum : std::uint32_t {
    kModeInput = 1,
    kModeOutput = 2,
    kModeCountFrame = 15,
    kModeOutputFd = 0x1002, // the output as a descriptor (libgogo.so)
};

constexpr int kParamError = 11; // a mode the library does not know

constexpr int kAbort = 3; // the modal result of an encoder error

// Calls an export without arguments when leaving a scope, whatever way.
class CloseCall {
public:
    explicit CloseCall(void* proc) : proc_(reinterpret_cast<int (*)()>(proc)) {}
    ~CloseCall() { proc_(); }
    CloseCall(const CloseCall&) = delete;
    CloseCall& operator=(const CloseCall&) = delete;

private:
    int (*proc_)();
};

int StrictInt(const QString& text)
{
    bool ok = false;
    const int value = text.toInt(&ok, 10);
    if (!ok)
        throw EConvertError(QStringLiteral("'%1' is not a valid integer value").arg(text));
    return value;
}

} // namespace

TFormGogoProg::TFormGogoProg(QWidget* owner, TLog1& log, const QString& gogoFolder)
    : DialogForm(owner), Log(log)
{
    setObjectName(QStringLiteral("FormGogoProg"));
    setWindowTitle(QStringLiteral("MP3エンコード"));
    LabelFname = new QLabel(this);
    LabelFname->setObjectName(QStringLiteral("LabelFname"));
    LabelFname->setMinimumWidth(380);
    ProgressBarFile = new QProgressBar(this);
    ProgressBarFile->setObjectName(QStringLiteral("ProgressBarFile"));
    ProgressBarFile->setRange(0, 100);
    ProgressBarFile->setMaximumHeight(8);
    ProgressBarFile->setTextVisible(false);
    ProgressBarAll = new QProgressBar(this);
    ProgressBarAll->setObjectName(QStringLiteral("ProgressBarAll"));
    ProgressBarAll->setRange(0, 100);
    ButtonCancel = new QPushButton(QStringLiteral("&Cancel"), this);
    ButtonCancel->setObjectName(QStringLiteral("ButtonCancel"));
    connect(ButtonCancel, &QPushButton::clicked, this, &TFormGogoProg::reject);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(LabelFname);
    layout->addWidget(ProgressBarFile);
    layout->addWidget(ProgressBarAll);
    layout->addWidget(ButtonCancel, 0, Qt::AlignHCenter);
    resize(403, 107);

    Gogo = std::make_unique<TGogo>(gogoFolder);
    if (!Gogo->GetHandle())
        throw OsError(OsError::WholeMessage{}, ENOENT, Gogo->LoadError());
}

TFormGogoProg::~TFormGogoProg() = default;

void TFormGogoProg::showEvent(QShowEvent* event)
{
    DialogForm::showEvent(event);
    // The run starts once the window is on screen, and only the first time:
    // a window restored from its icon is shown again.
    if (started_)
        return;
    started_ = true;
    QCoreApplication::postEvent(this, new QEvent(appevent::FromWmApp(1)));
}

bool TFormGogoProg::event(QEvent* event)
{
    if (event->type() != appevent::FromWmApp(1))
        return DialogForm::event(event);
    try {
        Run();
    } catch (const std::exception& e) {
        // A missing export: the item fails and the dialog reports an error.
        running_ = false;
        Log.FailException(e);
        modalResult_ = kAbort;
    }
    done(modalResult_);
    return true;
}

void TFormGogoProg::reject()
{
    // While a file is encoded, Cancel, Esc and the close box only mark the
    // run; it stops after the current frame and then closes the dialog.
    if (running_) {
        modalResult_ = mr::Cancel;
        return;
    }
    modalResult_ = mr::Cancel;
    DialogForm::reject();
}

void TFormGogoProg::closeEvent(QCloseEvent* event)
{
    if (running_) {
        modalResult_ = mr::Cancel;
        event->ignore();
        return;
    }
    DialogForm::closeEvent(event);
}

void TFormGogoProg::Run()
{
    running_ = true;
    bool failed = false;
    const int n = int(InputFiles.size());
    for (int i = 0; i < n && modalResult_ != mr::Cancel; ++i) {
        ProgressBarAll->setValue(100 * i / n);
        Log.BeginItem(QStringLiteral("Pack(mp3)"), OutputFiles.value(i));
        modalResult_ = 0;
        bool encoded = false;
        try {
            encoded = EncodeInPlace(InputFiles.at(i), OutputFiles.value(i));
        } catch (const std::exception& e) {
            // As a copy does: this file fails, the next one is still encoded.
            Log.FailException(e);
            modalResult_ = kAbort;
        }
        // Every item line ends with its outcome, a cancelled one too.
        if (modalResult_ == mr::Cancel)
            Log.Fail(msg::AbortAll);
        else if (modalResult_ == kAbort)
            failed = true;
        else if (encoded)
            Log.Success(QString());
    }
    ProgressBarAll->setValue(100);
    running_ = false;
    // An empty list has nothing left to do: it ends as done, not waiting for
    // a Cancel that nobody expects to give.
    if (modalResult_ != mr::Cancel)
        modalResult_ = failed ? kAbort : mr::Ok;
}

bool TFormGogoProg::EncodeInPlace(const QString& input, const QString& output)
{
    // The encoder runs on this thread: a FIFO it opened would wait for a
    // writer with the window frozen, so the input is looked at first.
    platform::RefuseSpecialFile(input);
    // A file at the output's name is asked about, as a copy asks; a rename
    // may lead to another one. The one asked about is the only one replaced.
    bool existing = false;
    platform::LookedEntry asked;
    const DestinationLookup lookup = [&](const QString& path, platform::FindData& out) {
        existing = platform::GetFindData(path, out);
        asked = out.Looked;
        return existing;
    };
    platform::FindData source;
    platform::GetFindData(input, source);
    QuestionsAsker asker;
    const ConflictDecision d =
        CheckDestinationConflict(source, output, RememberedChoice{confrictMode_, lastAnswer_}, asker, u'/', lookup);
    if (d.Action == ConflictAction::AbortAll) {
        modalResult_ = mr::Cancel;
        return true;
    }
    QString target;
    if (!ApplyConflictDecision(d, &Log, confrictMode_, lastAnswer_, &target)) {
        // Kept as it is: this file is done, the next one follows.
        modalResult_ = mr::Ok;
        return false;
    }
    const std::string native = platform::ToNativeName(target);
    struct stat in {}, out {};
    if (existing && ::stat(native.c_str(), &out) == 0) {
        if (::stat(platform::ToNativeName(input).c_str(), &in) == 0
            && platform::IsSameEntry(in, platform::LookedAt(out)))
            throw OsError(OsError::WholeMessage{}, EINVAL, QStringLiteral("入力と出力が同じファイルです(%1)").arg(target));
        // A read-only file is not overwritten, as a copy does not.
        if (!(out.st_mode & S_IWUSR))
            throw OsError(EACCES, target);
    }
    // The encoder writes a file of its own in the output's folder, which
    // takes the output's name only once it is complete: a cancel or an
    // encoder error leaves the file that was there as it was, and the new
    // one goes.
    const platform::OpenFolder folder(platform::FolderPart(target), true);
    const std::string name = platform::ToNativeName(platform::LastPart(target));
    platform::PendingTarget pending(folder.Fd(), "mp3", target);
    EncodeFile(input, pending.Fd());
    if (modalResult_ != mr::Ok)
        return true;
    if (::fchmod(pending.Fd(), platform::NewFileMode()) != 0)
        throw OsError(errno, target);
    // Saved over meanwhile (the encoding takes its time), the file stays.
    if (existing)
        pending.CommitOver(name, asked, target);
    else
        pending.CommitNew(name, target);
    return true;
}

void TFormGogoProg::Fail(int code, const char* what)
{
    Log.Fail(GogoErrorText(code) + QString::fromUtf8(what) + QString::number(code));
    modalResult_ = kAbort;
}

void TFormGogoProg::EncodeFile(const QString& input, int output)
{
    ProgressBarFile->setValue(0);
    LabelFname->setText(input);
    int r = Gogo->InitializeWork();
    if (r != 0)
        return Fail(r, " MPGE_initializeWork code:");
    CloseCall endCoder(Gogo->GetProc("MPGE_endCoder"));

    const std::string in = platform::ToNativeName(input);
    r = Gogo->SetConfigure(kModeInput, 0, reinterpret_cast<std::uintptr_t>(in.c_str()));
    if (r != 0)
        return Fail(r, " MPGE_setConfigure input file code:");
    r = Gogo->SetConfigure(kModeOutputFd, std::uint32_t(output), 0);
    if (r == kParamError) {
        // A library that takes only names gets the one that leads to the
        // file made whatever happens to its names meanwhile.
        const std::string out = platform::ProcPathOf(output);
        r = Gogo->SetConfigure(kModeOutput, 0, reinterpret_cast<std::uintptr_t>(out.c_str()));
    }
    if (r != 0)
        return Fail(r, " MPGE_setConfigure output file code:");

    struct Setting {
        int value;
        std::uint32_t mode;
        bool flag;
        const char* failure;
    };
    const Setting settings[] = {
        {EncodeMode, 3, false, " MPGE_setConfigure EncodeMode code:"},
        {BitRate, 4, false, " MPGE_setConfigure BitRate code:"},
        {InpFReq, 5, false, " MPGE_setConfigure InpFReq code:"},
        {OutFReq, 6, false, " MPGE_setConfigure OutFReq code:"},
        {UsePsy, 8, true, " MPGE_setConfigure UsePsy code:"},
        {UseLpf16, 9, true, " MPGE_setConfigure UseLpf16 code:"},
        {UseMMX, 10, true, " MPGE_setConfigure UseMMX code:"},
        {Use3DNow, 11, true, " MPGE_setConfigure Use3DNow code:"},
        {UseKni, 12, true, " MPGE_setConfigure UseKni code:"},
        {UseE3DNow, 13, true, " MPGE_setConfigure UseE3DNow code:"},
        {Emphasis, 17, false, " MPGE_setConfigure Emphasis code:"},
        {Vbr, 18, false, " MPGE_setConfigure Vbr code:"},
        {Cpu, 19, false, " MPGE_setConfigure Cpu code:"},
    };
    for (const Setting& s : settings) {
        if (s.value < 0)
            continue;
        const int value = s.flag ? (s.value != 0 ? 1 : 0) : s.value;
        r = Gogo->SetConfigure(s.mode, std::uint32_t(value), 0);
        if (r != 0)
            return Fail(r, s.failure);
    }
    if (ThreadPriority != 0) {
        r = Gogo->SetConfigure(24, std::uint32_t(ThreadPriority), 0);
        if (r != 0)
            return Fail(r, " MPGE_setConfigure ThreadPriority code:");
    }
    r = Gogo->DetectConfigure();
    if (r != 0)
        return Fail(r, " MPGE_detectConfigure code:");

    CloseCall closeCoder(Gogo->GetProc("MPGE_closeCoder"));
    std::uint32_t frames = 0;
    r = Gogo->GetConfigure(kModeCountFrame, &frames);
    if (r != 0)
        return Fail(r, " MPGE_getConfigure code:");
    // An input of no frames still ends; the bar never divides by zero.
    const std::uint32_t divisor = frames ? frames : 1;
    std::uint32_t done = 0;
    for (;;) {
        r = Gogo->ProcessFrame();
        if (r == 0) {
            ProgressBarFile->setValue(int(std::min<std::uint32_t>(100, (done + 100) / divisor)));
            QCoreApplication::processEvents();
            done += 100;
            if (modalResult_ == mr::Cancel)
                break;
            continue;
        }
        ProgressBarFile->setValue(int(std::min<std::uint32_t>(100, done / divisor)));
        if (r == 1)
            modalResult_ = mr::Ok;
        else
            Fail(r, " MPGE_processFrame code:");
        break;
    }
}

void ApplyGogoOptions(TFormGogoProg& form, const QString& optionText)
{
    struct Named {
        const char* name;
        int value;
    };
    auto lookup = [](const QString& text, std::initializer_list<Named> table, int& target) {
        for (const Named& n : table)
            if (text == QLatin1String(n.name)) {
                target = n.value;
                return;
            }
    };
    struct Number {
        const char* name;
        int TFormGogoProg::*field;
    };
    static const Number numbers[] = {
        {"MC_BITRATE", &TFormGogoProg::BitRate},   {"MC_INPFREQ", &TFormGogoProg::InpFReq},
        {"MC_OUTFREQ", &TFormGogoProg::OutFReq},   {"MC_USEPSY", &TFormGogoProg::UsePsy},
        {"MC_USELPF16", &TFormGogoProg::UseLpf16}, {"MC_USEMMX", &TFormGogoProg::UseMMX},
        {"MC_USE3DNOW", &TFormGogoProg::Use3DNow}, {"MC_USEKNI", &TFormGogoProg::UseKni},
        {"MC_USEE3DNOW", &TFormGogoProg::UseE3DNow}, {"MC_VBR", &TFormGogoProg::Vbr},
        {"MC_CPU", &TFormGogoProg::Cpu},
    };
    for (const QString& item : SplitCommaText(optionText)) {
        const int eq = int(item.indexOf(QLatin1Char('=')));
        if (eq < 0)
            continue;
        const QString name = item.left(eq);
        const QString value = item.mid(eq + 1);
        if (name == QLatin1String("MC_ENCODEMODE")) {
            lookup(value,
                   {{"MC_MODE_MONO", 0}, {"MC_MODE_STEREO", 1}, {"MC_MODE_JOINT", 2}, {"MC_MODE_MSSTEREO", 3},
                    {"MC_MODE_DUALCHANNEL", 4}},
                   form.EncodeMode);
        } else if (name == QLatin1String("MC_EMPHASIS")) {
            lookup(value, {{"MC_EMP_NONE", 0}, {"MC_EMP_5015MS", 1}, {"MC_EMP_CCITT", 3}}, form.Emphasis);
        } else if (name == QLatin1String("MC_THREAD_PRIORITY")) {
            lookup(value,
                   {{"IDLE", -15}, {"LOWEST", -2}, {"BELOW_NORMAL", -1}, {"NORMAL", 0}, {"ABOVE_NORMAL", 1},
                    {"HIGHEST", 2}, {"TIME_CRITICAL", 15}},
                   form.ThreadPriority);
        } else {
            for (const Number& n : numbers)
                if (name == QLatin1String(n.name)) {
                    form.*(n.field) = StrictInt(value);
                    break;
                }
        }
    }
}
