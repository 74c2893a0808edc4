/*
 * Runs the program update. Execute binds the library's exports, checks the info URL against the
 * current version, and shows the library's result log as the details of the question. It then
 * tries the "download" entries in order and keeps the first one that downloads. Next it copies the
 * updater into TempDir, writes a cab-extract job carrying the mutex name, program path and restart
 * parameters, and starts the updater from TempDir. Setup must run first, and every library call
 * goes through the instance that StartRun creates.
 */
#include "softupdate/AppUpdate2.h"

#include "foundation/Log.h"
#include "foundation/PathUtil.h"
#include "foundation/VersionInfo.h"
#include "platform/ArgumentList.h"
#include "platform/Exception.h"
#include "platform/FileOps.h"
#include "platform/PathParts.h"
#include "softupdate/UpdateLibraryBinding.h"
#include "softupdate/updater/Update2Ini.h"
#include "updatelib/UpdateLib.h"

#include <QFile>
#include <vector>

namespace {

// The text buffer holds the result log and each info value; the two path buffers receive the
// release-note and history paths from the check.
constexpr int kTextBufferSize = 4096;
constexpr int kPathBufferSize = 32768;
const QString kRule = QStringLiteral("--------------------------------------------\r\n");

} // namespace

void TAppUpdate2::Setup(const TAppUpdate2Option& option)
{
    Option = option;
    NameTempDir(Option.TempBaseDir, Option.TempPrefix);
}

QString TAppUpdate2::CurrentVersion()
{
    return GetProgramVersionText(Option.ExePath, false);
}

bool TAppUpdate2::Execute()
{
    const QString programFolder = ProgramFolderOf(Option.ExePath);
    CheckProgramFolderWritable(programFolder);
    UpdateLibraryBinding lib(programFolder);
    const auto logClear = lib.Bind<updateSetResultLogClear_t>("updateSetResultLogClear");
    lib.Bind<updateGetResultLogSize_t>("updateGetResultLogSize"); // required, not called
    const auto getLog = lib.Bind<updateGetResultLog_t>("updateGetResultLog");
    const auto check = lib.Bind<update2CheckNewFile_t>("update2CheckNewFile");
    const auto getFile = lib.Bind<update2GetFile_t>("update2GetFile");
    const auto keyCount = lib.Bind<update2GetInfoKeyCount_t>("update2GetInfoKeyCount");
    const auto infoValue = lib.Bind<update2GetInfoValue_t>("update2GetInfoValue");
    UpdateInstanceHolder instance = StartRun(lib, Option);

    std::vector<char16_t> text(kTextBufferSize, u'\0');
    std::vector<char16_t> releasePath(kPathBufferSize, u'\0');
    std::vector<char16_t> historyPath(kPathBufferSize, u'\0');
    // Zero-fills the shared text buffer before each read, so a shorter log leaves no tail of the
    // previous one. QString::fromUtf16 copies the text, so the buffer can be reused at once.
    const auto resultLog = [&] {
        std::fill(text.begin(), text.end(), u'\0');
        getLog(instance.get(), text.data(), kTextBufferSize);
        return QString::fromUtf16(text.data());
    };
    int isNew = 0;
    const QString currentVersion = CurrentVersion();

    WriteInfo(QStringLiteral("チェック中... ") + Option.InfoUrl);
    logClear(instance.get());
    // The path buffers are passed with one element less than their size, so their last element
    // stays zero and each path stays terminated even when it is full.
    if (check(instance.get(), Utf16(Option.AppId), Utf16(Option.InfoUrl), Utf16(currentVersion), Utf16(TempDir), &isNew,
              releasePath.data(), historyPath.data(), kPathBufferSize - 1)
        != 1) {
        CheckAbort();
        // The library's log lines come first and the final message last, joined by CRLF.
        throw Exception(ReportLines(resultLog()) << QStringLiteral("情報が取得できませんでした"), QStringLiteral("\r\n"));
    }
    // Read right after the check and before anything else clears the log, so the details show what
    // the check reported.
    const QString details = resultLog();
    CheckAbort();
    if (!ConfirmUpdate(currentVersion, isNew, details, QString::fromUtf16(releasePath.data()),
                       QString::fromUtf16(historyPath.data())))
        return false;

    CheckAbort();
    // With no "download" entries the loop does not run, DownloadedFile stays empty and the run
    // throws below.
    const int count = keyCount(instance.get(), u"download");
    for (int index = 0; index < count; ++index) {
        CheckAbort();
        std::fill(text.begin(), text.end(), u'\0');
        // An entry that cannot be read is skipped, and the next one is tried.
        if (infoValue(instance.get(), u"download", index, text.data(), kTextBufferSize, 1) != 1) continue;
        const QString url = QString::fromUtf16(text.data());
        const QString name = platform::LastPart(url);
        // The updater and its hand-over file are written beside the package.
        if (!IsPlainName(name) || name == QLatin1String(kUpdaterFileName) || name == QLatin1String(kHandOverFileName)) {
            // Entries are numbered from 1 in the log, so index 0 shows as "[1]".
            WriteInfo(QStringLiteral("[%1]不正なファイル名です: ").arg(index + 1) + url);
            continue;
        }
        const QString localPath = TempDir + name;
        WriteInfo(QStringLiteral("[%1]ダウンロード中...").arg(index + 1) + url);
        // Cleared before each attempt, so the log written afterwards holds only this attempt's
        // lines.
        logClear(instance.get());
        if (getFile(instance.get(), Utf16(url), Utf16(localPath)) == 1) {
            WriteInfoLines(resultLog());
            WriteInfo(QStringLiteral("ダウンロード終了"));
            // The first package that downloads wins; later entries are not tried.
            DownloadedFile = localPath;
            break;
        }
        WriteInfoLines(resultLog());
    }
    instance.Release();
    if (DownloadedFile.isEmpty()) {
        CheckAbort();
        throw Exception(QStringLiteral("ファイルが取得できませんでした"));
    }

    CheckAbort();
    const QString updater = TempDir + QLatin1String(kUpdaterFileName);
    // The updater runs from this copy beside the package and the hand-over file. The permissions
    // give the copy owner-only read, write and execute.
    platform::CopyFileWithProgress(programFolder + QLatin1String(kUpdaterFileName), updater, nullptr, nullptr);
    QFile::setPermissions(updater, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);

    CheckAbort();
    WriteDebug(QStringLiteral("WinCmdLine=") + Option.ExecParam);
    const QString ini = TempDir + QLatin1String(kHandOverFileName);
    // The cab-extract job carries the mutex name, the program path and ExecParam, which the
    // updater gets for restarting the program.
    updater::WriteUpdate2Ini(ini, updater::Update2Job{Option.Title, Option.MutexName, Option.ExePath, Option.ExecParam,
                                                      QLatin1String(updater::kFileTypeCabExtract), DownloadedFile,
                                                      programFolder});
    if (!ConfirmRestart()) return false;
    // Written by their paths: run only from the folder made for them.
    CheckWrittenInTempDir({DownloadedFile, updater, ini});
    // TempDir is the updater's working folder; KeepTempDir then keeps the destructor from removing
    // it.
    platform::StartDetached(updater, {ini}, TempDir);
    KeepTempDir = true;
    return true;
}

// The release-note and history paths are ignored here; the details appear between rule lines only
// when isNew is 1.
bool TAppUpdate2::ConfirmUpdate(const QString& currentVersion, int isNew, const QString& details, const QString&,
                                const QString&)
{
    QString text = QStringLiteral("現在のバージョン : ") + currentVersion + QStringLiteral("\r\n\r\n");
    if (isNew == 1)
        text += QStringLiteral("新しいバージョンが存在します\r\n") + QStringLiteral("\r\n新しいバージョン :\r\n") + kRule
                + details + kRule + QStringLiteral("\r\nバージョンUPしますか？\r\n");
    else
        text += QStringLiteral("最新バージョンです\r\n") + QStringLiteral("\r\n念のために更新しますか？\r\n");
    return AskYesNo(text);
}

bool TAppUpdate2::ConfirmRestart()
{
    // Names the program by Option.Title, because answering Yes leads to its restart.
    const QString text = QStringLiteral("更新の準備ができました\r\n\r\n更新を行う為に「") + Option.Title
                         + QStringLiteral("」を再起動します\r\n\r\n更新しますか？\r\n");
    return AskYesNo(text);
}
