#include "commands/FileHash.h"

#include "commands/FileCalcDir.h"
#include "commands/OperationEnd.h"
#include "commands/OperationQueue.h"
#include "foundation/AppLogs.h"
#include "foundation/AutoDll.h"
#include "foundation/Log.h"
#include "foundation/Messages.h"
#include "platform/Exception.h"
#include "platform/NativeName.h"
#include "platform/OpenForReading.h"
#include "platform/PathParts.h"
#include "platform/ProgramFolder.h"

#include <cerrno>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

TFileHash::TFileHash(const QString& hashType, const QStringList& sources, const QStringList& verifyValues)
    : TLocalFileOperationThread(QStringLiteral("Hash"), CurrentOperationContext()), HashType(hashType), Sources(sources),
      VerifyValues(verifyValues), DllFolder(platform::ProgramFolder())
{
}

TFileHash::~TFileHash()
{
    TerminateAndWait();
}

namespace {

// Blanks and control characters at the ends of a pasted value (a tab, the
// CR of a Windows line, an escape) are not part of the digest.
bool TrimmedFromValue(QChar c)
{
    return c.isSpace() || c.category() == QChar::Other_Control;
}

QString TrimValue(const QString& value)
{
    qsizetype begin = 0;
    qsizetype end = value.size();
    while (begin < end && TrimmedFromValue(value.at(begin)))
        ++begin;
    while (end > begin && TrimmedFromValue(value.at(end - 1)))
        --end;
    return value.mid(begin, end - begin);
}

} // namespace

QString TFileHash::VerifySuffix(const QString& digest, const QString& expected)
{
    const QString value = TrimValue(expected);
    if (value.isEmpty())
        return QString();
    return value.compare(digest, Qt::CaseInsensitive) == 0 ? QStringLiteral(" Verify : OK")
                                                           : QStringLiteral(" Verify : NG");
}

int DefaultHashTypeIndex(int count)
{
    return count > 2 ? 2 : (count > 0 ? 0 : -1);
}

namespace {

// A file another program wrote, cut or saved over while it was read gives a
// digest of no state it ever had: the item fails, naming it. The open
// followed a link, and so does the look.
void ThrowIfChangedWhileHashed(const QString& path, const platform::LookedEntry& looked)
{
    struct stat now {};
    if (::stat(platform::ToNativeName(path).c_str(), &now) == 0 && platform::IsLookedEntry(now, looked))
        return;
    throw OsError(OsError::WholeMessage{}, EAGAIN, QStringLiteral("%1: ハッシュの計算中にファイルが変更されました").arg(path));
}

// The descriptor of the file being hashed, closed on every way out.
struct OpenFile {
    const int Fd;
    ~OpenFile() { ::close(Fd); }
};

// Asked by the library before each read of a file.
int StopAsked(void* worker)
{
    return static_cast<const TFileOperationThread*>(worker)->IsCancelled() ? 1 : 0;
}

} // namespace

void TFileHash::Execute()
{
    try {
        BeginOperation();
        TAutoDllEx dll(QStringLiteral("hash.dll"), DllFolder, true);
        // All seven must be there, although two are not called here, and
        // the one that hashes a descriptor the worker opened itself: only
        // that one can be stopped inside a file.
        TDllStdProcR<int> getHashCount(dll, "GetHashCount");
        TDllStdProc3R<int, const int, char*, const int> getHashName(dll, "GetHashName");
        TDllStdProc1R<void*, const char*> createHash(dll, "CreateHash");
        auto closeHash = reinterpret_cast<void (*)(void*)>(dll.GetProc("CloseHash"));
        TDllStdProc2R<int, void*, const char16_t*> hashFile(dll, "HashFileW");
        TDllStdProc1R<unsigned char*, void*> getValue(dll, "GetValue");
        TDllStdProc1R<unsigned long, void*> getSize(dll, "GetSize");
        TDllStdProc4R<int, void*, int, int (*)(void*), void*> hashDescriptor(dll, "HashDescriptor");

        const QByteArray type = HashType.toUtf8();
        errno = 0;
        void* handle = createHash(type.constData());
        if (!handle)
            ThrowLastOsError(HashType);
        const std::unique_ptr<void, void (*)(void*)> closer(handle, closeHash);

        SetTotalSize(static_cast<std::uint64_t>(Sources.size()));
        SetDoneSize(0);
        for (qsizetype i = 0; i < Sources.size(); ++i) {
            CheckStop(msg::Abort);
            const QString& path = Sources[i];
            try {
                SetStatusText(path, true);
                // Opened here, a FIFO or device refused unopened with the
                // message every reader gives; the library reads the
                // descriptor and asks about a stop between its reads.
                const OpenFile file{platform::OpenForReading(path)};
                struct stat opened {};
                if (::fstat(file.Fd, &opened) != 0)
                    ThrowLastOsError(path);
                errno = 0;
                if (hashDescriptor(handle, file.Fd, &StopAsked, this) != 1) {
                    if (errno == ECANCELED && IsCancelled())
                        throw Exception(msg::Abort);
                    ThrowLastOsError(path);
                }
                ThrowIfChangedWhileHashed(path, platform::LookedAt(opened));
                const unsigned char* value = getValue(handle);
                const unsigned long size = getSize(handle);
                const QString digest =
                    size && value ? QString::fromLatin1(QByteArray(reinterpret_cast<const char*>(value), int(size)).toHex())
                         : QString();
                QString line =
                    HashType + QStringLiteral(" (") + platform::LastPart(path) + QStringLiteral(") = ") + digest;
                if (i < VerifyValues.size())
                    line += VerifySuffix(digest, VerifyValues[i]);
                if (TLog* log = Context().ResultLog)
                    log->Info(line);
            } catch (const Exception& e) {
                Log->Line = QStringLiteral("Error:") + path;
                // A stop ends the operation here, as before the next file:
                // this file is logged 中止, and no digest of it.
                if (IsCancelled())
                    throw;
                FailItem(*this, e);
            }
            AddDoneSize(1);
        }
    } catch (...) {
        FailOperation(*this, std::current_exception());
    }
    EndOperation();
}
