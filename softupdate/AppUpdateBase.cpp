/*
 * Holds the machinery both clients share: naming and making the run's temporary folder, and
 * checking that the program folder can be written. It also starts a library instance whose
 * progress calls come back through ProgressRoutineThunk to OnProgress, and provides the default
 * questions, logging and proxy arguments. A run goes NameTempDir (from Setup), then StartRun
 * (PrepareTempDir and CreateInstance), then the work, then CheckWrittenInTempDir before the
 * updater starts. The destructor removes TempDir unless KeepTempDir was set.
 */
#include "softupdate/AppUpdateBase.h"

#include "commands/DirSearch.h"
#include "foundation/Log.h"
#include "foundation/ModalResult.h"
#include "foundation/UserQuestions.h"
#include "platform/Exception.h"
#include "platform/FileOps.h"
#include "platform/NativeName.h"
#include "platform/OpenFolder.h"
#include "platform/PathParts.h"
#include "platform/ProgramTempFolder.h"
#include "platform/TickCount.h"
#include "softupdate/UpdateLibraryBinding.h"

#include <QCoreApplication>
#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

TAppUpdateBase::~TAppUpdateBase()
{
    // Nothing is removed when the updater was started, or when Setup never named a folder.
    if (KeepTempDir || TempDir.isEmpty()) return;
    // The trailing slash is dropped so that QFileInfo checks the folder itself.
    const QString dir = TempDir.endsWith(u'/') ? TempDir.chopped(1) : TempDir;
    if (QFileInfo(dir).isDir()) {
        // A destructor must not throw, so a failed removal is dropped and the folder stays.
        try {
            DeleteTreeSilently(dir); // the base removal: a subclass is already gone here
        } catch (...) {
        }
    }
}

void TAppUpdateBase::CheckAbort()
{
    // Events are processed first, so a Stop click waiting in the queue sets Cancel before it is
    // read.
    QCoreApplication::processEvents();
    if (Cancel) throw EAbort();
}

bool TAppUpdateBase::DeleteDirectory(const QString& path)
{
    // True only when the removal reports success and the path no longer exists.
    return DeleteTreeSilently(path) && !QFileInfo::exists(path);
}

QString TAppUpdateBase::ProgressTraceLine(std::uint64_t total, std::uint64_t transferred)
{
    // For example, total 200 and transferred 50 give "[25%]50 / 200". A zero total takes the other
    // branch, which divides by nothing.
    if (total != 0)
        return QStringLiteral("OnPgoress:[%1%]%2 / %3\r\n").arg(transferred * 100 / total).arg(transferred).arg(total);
    return QStringLiteral("OnPgoress:[---%]%1 / ???\r\n").arg(transferred);
}

bool TAppUpdateBase::OnProgress(std::uint64_t total, std::uint64_t transferred)
{
    // Returning false makes the thunk return 1 to the library, which stops the transfer.
    if (Cancel) return false;
    (void)ProgressTraceLine(total, transferred);
    return true;
}

bool TAppUpdateBase::ConfirmUpdate(const QString&, int isNew, const QString&, const QString&, const QString&)
{
    // The base accepts only a new version and asks nothing.
    return isNew == 1;
}

bool TAppUpdateBase::ConfirmRestart()
{
    return true;
}

void TAppUpdateBase::NameTempDir(const QString& base, const QString& prefix)
{
    QString folder = base;
    if (folder.isEmpty()) {
        folder = platform::TempPath();
    } else if (!QFileInfo(folder).isDir()) {
        throw Exception(QStringLiteral("基準テンポラリディレクトリが存在しません。"));
    }
    if (!folder.endsWith(u'/')) folder += u'/';
    const std::uint32_t tick = platform::GetTickCount();
    // For example, prefix "vupdate" and tick 0x12ABCDEF keep the low bits CDEF, giving
    // "vupCDEF.TMP/". There is no zero padding, so tick 0xA gives "vupA.TMP/".
    TempDir = folder + prefix.left(3) + QString::number(tick & 0xFFFFu, 16).toUpper() + QStringLiteral(".TMP/");
}

void TAppUpdateBase::CheckProgramFolderWritable(const QString& folder)
{
    const std::string native = platform::ToNativeName(folder);
    // access() checks write permission for the real user; errno is saved before other calls can
    // change it.
    if (::access(native.c_str(), W_OK) == 0) return;
    const int err = errno;
    throw Exception(QStringList{QStringLiteral("プログラムのディレクトリに書き込めないため更新できません"), folder,
                                QString::fromLocal8Bit(std::strerror(err))},
                    QStringLiteral("\r\n"));
}

void TAppUpdateBase::PrepareTempDir(const platform::OpenFolder* base)
{
    const QString dir = TempDir.chopped(1);
    // A leftover of an earlier run goes; with a folder held, only one in it.
    if ((QFileInfo(dir).exists() || QFileInfo(dir).isSymLink()) && (!base || platform::IsInFolder(*base, dir)))
        DeleteDirectory(dir);
    // Made fresh and owner-only; a name someone else made in between is refused.
    const int made = base ? ::mkdirat(base->Fd(), platform::ToNativeName(platform::LastPart(dir)).c_str(), 0700)
                          : ::mkdir(platform::ToNativeName(dir).c_str(), 0700);
    // mkdir fails when the name exists, so a folder made by someone else in between is never taken
    // over.
    if (made != 0) throw OsError(errno, dir);
}

void TAppUpdateBase::CheckWrittenInTempDir(const QStringList& paths) const
{
    // Without a held folder, the paths are trusted as written.
    if (!tempBase_) return;
    for (const QString& path : paths)
        if (!platform::IsInFolder(*tempBase_, path))
            throw Exception(QStringLiteral("一時フォルダが入れ替わりました: ") + path);
}

UpdateInstanceHolder TAppUpdateBase::StartRun(UpdateLibraryBinding& lib, const TAppUpdateOptionBase& option)
{
    // The flags are reset for every run, so a stop or a kept folder from an earlier run has no
    // effect.
    KeepTempDir = false;
    Cancel = false;
    // Kept for CheckWrittenInTempDir, which runs just before the updater starts.
    tempBase_ = option.TempBase;
    PrepareTempDir(tempBase_);
    const ProxyArguments proxy =
        ProxyArgumentsFor(option.ProxyType, option.ProxyServer, option.ProxyPort, option.ProxyLocalDirect);
    // The proxy text goes to the library only when the proxy type asks for one; otherwise it gets
    // null.
    return lib.CreateInstance(option.UserAgent, proxy.useProxyText ? &proxy.proxy : nullptr, proxy.bypass,
                              &ProgressRoutineThunk, this);
}

bool TAppUpdateBase::AskYesNo(const QString& text)
{
    return Questions().MessageBox(text, QString(), MsgButtons::YesNo, MsgIcon::Information) == mr::Yes;
}

void TAppUpdateBase::WriteInfo(const QString& text)
{
    if (Log) Log->Write(::LogInfo, text);
}

void TAppUpdateBase::WriteInfoLines(const QString& libraryLog)
{
    if (Log) Log->WriteLines(::LogInfo, ReportLines(libraryLog));
}

void TAppUpdateBase::WriteDebug(const QString& text)
{
    if (Log) Log->Write(::LogDebug, text);
}

ProxyArguments ProxyArgumentsFor(int proxyType, const QString& server, int port, bool localDirect)
{
    ProxyArguments a;
    // Type 0 gives "default". Type 2 gives server and port, for example "gw" and 8080 give
    // "gw:8080", with bypass 1 when local addresses go direct. Any other type leaves no proxy text
    // and bypass 0.
    if (proxyType == kProxySystem) {
        a.useProxyText = true;
        a.proxy = QStringLiteral("default");
    } else if (proxyType == kProxyNamed) {
        a.useProxyText = true;
        a.proxy = server + u':' + QString::number(port);
        a.bypass = localDirect ? 1 : 0;
    }
    return a;
}

UpdateInstanceHolder UpdateLibraryBinding::CreateInstance(const QString& userAgent, const QString* proxy, int bypass,
                                                          platform::CopyProgressRoutine progress, void* data)
{
    // The holder owns the new instance and frees it with the library's release export.
    UpdateInstanceHolder instance(create_(Utf16(userAgent), proxy ? Utf16(*proxy) : nullptr, bypass), release_);
    // A null instance is reported as an out-of-memory OsError named after the export.
    if (!instance.get()) throw OsError(ENOMEM, QStringLiteral("updateCreateInstance"));
    setProgress_(instance.get(), progress, data);
    return instance;
}

std::uint32_t ProgressRoutineThunk(std::int64_t total, std::int64_t transferred, std::int64_t, std::int64_t,
                                   std::uint32_t, std::uint32_t, int, int, void* data)
{
    auto* client = static_cast<TAppUpdateBase*>(data);
    // Maps OnProgress to the library's convention: 0 continues and 1 stops.
    return client->OnProgress(std::uint64_t(total), std::uint64_t(transferred)) ? 0u : 1u;
}

QString ProgramFolderOf(const QString& exePath)
{
    const qsizetype slash = exePath.lastIndexOf(u'/');
    // "/a/b/prog" gives "/a/b/"; a path with no slash gives an empty folder.
    return slash < 0 ? QString() : exePath.left(slash + 1);
}
