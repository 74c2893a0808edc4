/*
 * Runs the single-file update. It asks the update library whether the file at one URL is missing
 * from the program's folder or differs from it there, asks the user, downloads it into the run's
 * temporary folder, and starts the updater from the program's folder with a file-copy job. Setup
 * must run before Execute, because Execute writes into the TempDir that Setup names. Execute
 * throws on each failure and returns false when the user declines.
 */
#include "softupdate/AppUpdate1.h"

#include "foundation/PathUtil.h"
#include "platform/ArgumentList.h"
#include "platform/Exception.h"
#include "platform/FileTime.h"
#include "platform/PathParts.h"
#include "softupdate/UpdateLibraryBinding.h"
#include "softupdate/updater/Update2Ini.h"

#include <QDateTime>

namespace {

// The rule line that frames the details block above and below in the update question.
const QString kRule = QStringLiteral("--------------------------------------------\r\n");

} // namespace

// Starts with a heading line, then adds a Time line and a Size line only for nonzero values; zero
// means the library reported nothing for it. For example, newerTime 0 and newSize 1024 give the
// heading plus "Size=1024\r\n".
QString NewFileDetails(std::uint64_t newerTime, std::uint64_t newSize)
{
    QString details = QStringLiteral("新しいファイルが存在\r\n");
    if (newerTime != 0) {
        const QDateTime t = platform::DateTimeFromFileTime(newerTime); // UTC, not converted
        details += QStringLiteral("Time=") + t.toString(QStringLiteral("yyyy/MM/dd HH:mm:ss")) + QStringLiteral("\r\n");
    }
    if (newSize != 0) details += QStringLiteral("Size=%1\r\n").arg(newSize);
    return details;
}

void TAppUpdate1::Setup(const TAppUpdate1Option& option)
{
    Option = option;
    // Throws when TempBaseDir is set but is not an existing folder; an empty TempBaseDir uses the
    // system's temporary folder.
    NameTempDir(Option.TempBaseDir, Option.TempPrefix);
}

bool TAppUpdate1::Execute()
{
    const QString programFolder = ProgramFolderOf(Option.ExePath);
    const QString localName = platform::LastPart(Option.Url);
    // The local name is the URL's last part. It is used both under the program folder and under
    // TempDir, so only a plain name is accepted.
    if (!IsPlainName(localName)) throw Exception(QStringLiteral("不正なファイル名です: ") + Option.Url);
    // Checked before the library is loaded, so nothing is fetched that could not be installed.
    CheckProgramFolderWritable(programFolder);
    UpdateLibraryBinding lib(programFolder);
    const auto getFile = lib.Bind<updateGetFile_t>("updateGetFile");
    const auto checkFile = lib.Bind<updateCheckNewFile_t>("updateCheckNewFile");
    UpdateInstanceHolder instance = StartRun(lib, Option);

    WriteInfo(QStringLiteral("チェック中... ") + Option.Url);
    int statusOk = 0, installed = 0;
    std::uint64_t newerTime = 0, newSize = 0;
    // The time and size pointers are passed only when the options ask for them, so newerTime and
    // newSize otherwise stay 0 and cannot mark the file as new.
    if (checkFile(instance.get(), Utf16(Option.Url), Utf16(programFolder + localName), &statusOk, &installed,
                  Option.CheckTime ? &newerTime : nullptr, Option.CheckSize ? &newSize : nullptr)
        != 1) {
        // CheckAbort runs first, so a transfer the Stop button broke off ends as EAbort and not as
        // a connection error.
        CheckAbort();
        throw Exception(QStringLiteral("サイトに接続できません ") + Option.Url);
    }
    QString details;
    int isNew = 0;
    // The order decides the case: not installed means new whatever the server said; installed but
    // missing on the server throws; a reported time or size means new; otherwise isNew stays 0 and
    // the user is still asked.
    if (installed != 1) {
        details = QStringLiteral("未インストール");
        WriteInfo(details);
        isNew = 1;
    } else if (statusOk != 1) {
        throw Exception(QStringLiteral("サイトにファイルがありません ") + Option.Url);
    } else if (newerTime != 0 || newSize != 0) {
        details = NewFileDetails(newerTime, newSize);
        WriteInfo(details);
        isNew = 1;
    }
    CheckAbort();
    if (!ConfirmUpdate(QString(), isNew, details, QString(), QString())) return false;

    CheckAbort();
    const QString localPath = TempDir + localName;
    WriteInfo(QStringLiteral("ダウンロード中... ") + Option.Url + QStringLiteral(" -> ") + localPath);
    int status = 0;
    if (getFile(instance.get(), Utf16(Option.Url), Utf16(localPath), &status) != 1) {
        CheckAbort();
        throw Exception(QStringLiteral("Result=%1").arg(status));
    }
    WriteInfo(QStringLiteral("ダウンロード終了"));
    instance.Release();

    CheckAbort();
    WriteInfo(QStringLiteral("更新開始..."));
    const QString ini = TempDir + QLatin1String(kHandOverFileName);
    // A file-copy job with no mutex, program or restart parameters: the updater copies localPath
    // into programFolder.
    updater::WriteUpdate2Ini(ini, updater::Update2Job{Option.Title, QString(), QString(), QString(),
                                                      QLatin1String(updater::kFileTypeFileCopy), localPath,
                                                      programFolder});
    if (!ConfirmRestart()) return false;
    CheckWrittenInTempDir({localPath, ini});
    // The updater runs from the program's folder, which is also its working folder.
    platform::StartDetached(programFolder + QLatin1String(kUpdaterFileName), {ini}, programFolder);
    // Stops the destructor from removing the folder the updater is about to read.
    KeepTempDir = true;
    return true;
}

bool TAppUpdate1::ConfirmUpdate(const QString&, int isNew, const QString& details, const QString&, const QString&)
{
    const QString text = isNew == 1 ? kRule + details + QStringLiteral("\r\n") + kRule
                                          + QStringLiteral("\r\n更新ファイルがありました\r\n更新しますか？\r\n\r\n")
                                    : QStringLiteral("更新されたファイルはありませんでした")
                                          + QStringLiteral("\r\n念のために更新しますか？\r\n");
    return AskYesNo(text);
}
