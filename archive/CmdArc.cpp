#include "archive/CmdArc.h"

#include "foundation/FileNameRules.h"

#include "archive/ArchiverFactory.h"
#include "archive/ArchiverOpe.h"
#include "commands/CmdFile.h"
#include "commands/CopyConflict.h"
#include "commands/DirSearch.h"
#include "commands/FilePrimitives.h"
#include "commands/LocalCopies.h"
#include "foundation/OperationOptions.h"
#include "commands/OperationQueue.h"
#include "foundation/AppEvents.h"
#include "foundation/AppLogs.h"
#include "foundation/Config1.h"
#include "foundation/FileNameRules.h"
#include "foundation/Log.h"
#include "foundation/Messages.h"
#include "foundation/ModalResult.h"
#include "foundation/PathUtil.h"
#include "foundation/UserQuestions.h"
#include "platform/ArgumentList.h"
#include "platform/Exception.h"
#include "platform/FileOps.h"
#include "platform/FindFile.h"
#include "platform/NativeName.h"
#include "platform/OpenFolder.h"
#include "platform/OpenForReading.h"
#include "platform/PathParts.h"
#include "platform/ProgramTempFolder.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QThread>

#include <optional>
#include <string>
#include <string_view>
#include <unistd.h>

namespace {

// The name a path gives, a folder's trailing "/" left out.
QString EntryName(const QString& path)
{
    return platform::LastPart(platform::WithoutTrailingSlashes(path));
}

QString WithSlash(const QString& folder) { return folder.endsWith(u'/') ? folder : folder + u'/'; }

// Whether the extraction left an entry at path: a link counts as what it is,
// wherever it leads (the copy takes it as a link).
bool Extracted(const QString& path)
{
    platform::FindData look;
    return platform::GetFindData(path, look);
}

// What the link at path holds, as its bytes say; empty when it cannot be read.
QString LinkTarget(const QString& path)
{
    std::string buf(4096, '\0');
    const ssize_t n = ::readlink(platform::ToNativeName(path).c_str(), buf.data(), buf.size());
    return n < 0 ? QString() : platform::FromNativeName(std::string_view(buf.data(), static_cast<size_t>(n)));
}

// A name inside the archive may become a path below target only when every
// part is a plain name.
bool StaysInside(const QString& entry)
{
    const QString e = platform::WithoutTrailingSlashes(entry);
    if (e.isEmpty())
        return false;
    for (const QString& part : e.split(u'/'))
        if (!IsPlainName(part))
            return false;
    return true;
}

// The extraction folder of a copy out: removed on every way out until the
// copy worker takes it over.
class ExtractionFolder {
public:
    ExtractionFolder() = default;
    ExtractionFolder(const ExtractionFolder&) = delete;
    ExtractionFolder& operator=(const ExtractionFolder&) = delete;
    ~ExtractionFolder()
    {
        if (path_.isEmpty())
            return;
        try {
            DeleteTreeSilently(path_);
        } catch (...) {
            // Nothing more can be done for a folder that cannot be looked up.
        }
    }
    void Set(const QString& path) { path_ = path; }
    const QString& Path() const { return path_; }
    void HandedOver() { path_.clear(); }

private:
    QString path_;
};

// Names for the log: the first ten, and how many more there are.
QString NamesText(int count, const QStringList& names)
{
    const QStringList shown = names.mid(0, 10);
    QString text = shown.join(QStringLiteral(", "));
    if (count > shown.size())
        text += QStringLiteral(" ほか%1件").arg(count - shown.size());
    return text;
}

// The log's word on files an unpack did not write because they existed.
QString KeptFilesText(int count, const QStringList& names)
{
    return QStringLiteral("既存のファイル%1件を上書きせずに残しました: ").arg(count) + NamesText(count, names);
}

bool MetDamage(const TArchiverOpe& ope) { return !ope.LastDamage.isEmpty() || ope.LastDamagedCount > 0; }

// The log's words for a line of our archiver libraries' output (and for the
// few the operation object writes itself): a reason they give in English
// opens it, in Japanese here; what follows it (a name, the system's or the
// decoder's words) stays as it was. A line that is none of these stays too.
QString ReasonText(const QString& line)
{
    struct Row {
        const char* head; // a head that ends with "(" takes any rest
        const char* text;
    };
    static const Row rows[] = {
        {"cannot write (a folder is there)", "フォルダがあるため書き込めません"},
        {"cannot write (a file is there)", "ファイルがあるため書き込めません"},
        {"cannot write the new archive", "新しいアーカイブを書き込めません"},
        {"cannot write (", "書き込めません ("},
        {"cannot write", "書き込めません"},
        {"refused (through a link)", "リンクを通る場所には書き込みません"},
        {"refused (not a relative name)", "展開先の外を指す名前は書き込みません"},
        {"refused (link target)", "展開先の外を指すリンクは作りません"},
        {"skipped (not a file)", "ファイルではないため飛ばしました"},
        {"skipped (a FIFO)", "特殊ファイル(FIFO)は展開しません"},
        {"skipped (a socket)", "特殊ファイル(ソケット)は展開しません"},
        {"skipped (a device)", "特殊ファイル(デバイス)は展開しません"},
        {"left out (a FIFO)", "特殊ファイル(FIFO)は圧縮しません"},
        {"left out (a socket)", "特殊ファイル(ソケット)は圧縮しません"},
        {"left out (a device)", "特殊ファイル(デバイス)は圧縮しません"},
        {"password missing or wrong", "パスワードがないか違います"},
        {"cannot link (", "リンクを作れません ("},
        {"cannot link", "リンクを作れません"},
        {"the destination is full", "記憶媒体の容量不足です"},
        {"the temporary folder is full", "一時フォルダの記憶媒体の容量不足です"},
        {"not found", "見つかりません"},
        {"folder changed while packed", "圧縮中にフォルダが変更されました"},
        {"file changed while packed", "圧縮中にファイルが変更されました"},
        {"not extracted (memory limit)", "メモリの上限のため展開していません"},
        {"cannot open the archive", "アーカイブを開けません"},
        {"cannot open the destination", "展開先を開けません"},
        {"cannot create the archive", "アーカイブを作れません"},
        {"cannot put the new archive in place (another program replaced it meanwhile)",
         "ほかのプログラムが書きかけのアーカイブを置き換えたため、新しいアーカイブを置けません"},
        {"cannot put the new archive in place (another program changed what stands under its name meanwhile)",
         "ほかのプログラムがその名前のファイルを変更したため、新しいアーカイブを置けません"},
        {"cannot put the new archive in place", "新しいアーカイブを置けません"},
        {"cannot remove (", "削除できません ("},
        {"not removed (changed by another program)", "ほかのプログラムが変更したため削除していません"},
        {"the existing archive is damaged", "既存のアーカイブが壊れています"},
        {"the existing archive cannot be read", "既存のアーカイブを読み込めません"},
        {"the existing archive is not of this library's kinds", "既存のアーカイブはこのライブラリの形式ではありません"},
        {"this library cannot write its format", "このライブラリはこの形式を書き込めません"},
        {"this library makes no archives", "このライブラリはアーカイブを作りません"},
        {"self-extracting archives are not made on this platform", "この環境では自己解凍形式を作りません"},
        {"the self-extracting file was not made", "自己解凍ファイルができませんでした"},
        {"only zip archives can be encrypted here", "暗号化できるのはzip形式だけです"},
        {"an empty password encrypts nothing", "空のパスワードでは暗号化できません"},
        {"encryption method not available here", "この暗号化方式は使えません"},
        {"an entry's name cannot be read", "エントリの名前を読み込めません"},
        {"the data does not match the size in the header", "データの大きさがヘッダと合いません"},
        {"the library is busy with another command", "ライブラリは別のコマンドを実行中です"},
        {"command line not understood", "コマンドラインを解釈できません"},
        {"busy", "実行中です"},
    };
    for (const Row& row : rows) {
        const QLatin1String head(row.head);
        if (!line.startsWith(head))
            continue;
        const QString rest = line.mid(head.size());
        if (head.endsWith(u'(') || rest.isEmpty() || rest.startsWith(QStringLiteral(": ")))
            return QString::fromUtf8(row.text) + rest;
    }
    return line;
}

QStringList ReasonTexts(const QStringList& lines)
{
    QStringList out;
    for (const QString& l : lines)
        out << ReasonText(l);
    return out;
}

// The log's word on damaged data: the library's reason and the entries involved.
QString DamageText(const TArchiverOpe& ope)
{
    QString text = QStringLiteral("アーカイブが壊れています");
    if (!ope.LastDamage.isEmpty())
        text += QStringLiteral(" (") + ReasonText(ope.LastDamage) + u')';
    if (ope.LastDamagedCount > 0)
        text += QStringLiteral(": ") + NamesText(ope.LastDamagedCount, ope.LastDamaged);
    return text;
}

// The log's word on an archive whose stream asks for more memory than the
// library's decoder may take; empty when it did not.
QString MemoryLimitText(const TArchiverOpe& ope)
{
    if (ope.LastMemoryLimit.isEmpty())
        return QString();
    return QStringLiteral("展開に必要なメモリが許される上限を超えています (") + ope.LastMemoryLimit + u')';
}

// The log's word on what the library noted about a compressed stream beyond
// the archive's end: a closing check it gave up (more followed than it
// reads), a damaged member it left unread; empty when neither.
QString UncheckedText(const TArchiverOpe& ope)
{
    QStringList notes;
    if (!ope.LastUnchecked.isEmpty())
        notes << QStringLiteral("圧縮データの最後の検査を省略しました (") + ope.LastUnchecked + u')';
    if (!ope.LastTrailingDamage.isEmpty())
        notes << QStringLiteral("アーカイブの後ろの壊れたデータは読み込みませんでした (") + ope.LastTrailingDamage + u')';
    return notes.join(QStringLiteral(" / "));
}

// What the log says about a failed extraction; empty when the library told
// nothing more than its result.
QString FailureText(const TArchiverOpe& ope)
{
    QStringList parts;
    if (!ope.LastMemoryLimit.isEmpty())
        parts << MemoryLimitText(ope);
    if (MetDamage(ope))
        parts << DamageText(ope);
    if (ope.LastKeptCount > 0)
        parts << KeptFilesText(ope.LastKeptCount, ope.LastKept);
    // What else did not come out, each with its reason.
    if (!ope.LastOther.isEmpty())
        parts << NamesText(int(ope.LastOther.size()), ReasonTexts(ope.LastOther));
    const QString notes = UncheckedText(ope);
    if (!notes.isEmpty())
        parts << notes;
    return parts.join(QStringLiteral(" / "));
}

// What the log says about a failed pack: the damage of the archive added to,
// else the library's own reasons, else its result.
QString PackFailureText(const TArchiverOpe& ope)
{
    if (!ope.LastMemoryLimit.isEmpty())
        return MemoryLimitText(ope);
    if (MetDamage(ope))
        return DamageText(ope);
    if (!ope.LastOther.isEmpty())
        return ReasonTexts(ope.LastOther).join(QStringLiteral(" / "));
    if (!ope.LastMessage.isEmpty())
        return ReasonText(ope.LastMessage);
    return QStringLiteral("エラーコード 0x%1").arg(ope.LastResult, 0, 16);
}

// Which command left entries out: the item each is logged as, and the
// reason of those the library's output had no room to name.
struct LeftOutBy {
    const char* operation;
    const char* unnamed;
};
constexpr const char* kNotExtracted = "特殊ファイル(FIFO・ソケット・デバイス)は展開しません";
constexpr LeftOutBy kPackLeftOut{"Pack", "特殊ファイル(FIFO・ソケット・デバイス)は圧縮しません"};
constexpr LeftOutBy kUnPackLeftOut{"UnPack", kNotExtracted};
constexpr LeftOutBy kUnPackCopyLeftOut{"UnPackCopy", kNotExtracted};

// A line the library wrote for an entry it left out, "left out (<kind>):
// <name>" or "skipped (<kind>): <name>": its name, and its reason in the
// log's words.
struct LeftOutEntry {
    QString name;
    QString reason;
};
LeftOutEntry LeftOutLine(const QString& line)
{
    const qsizetype end = line.indexOf(QStringLiteral("): "));
    return {line.mid(end + 3), ReasonText(line.left(end + 1))};
}

// Each entry a command left out (a pack's special files, an extraction's
// entries that are no file, folder or link) but the one named except: an
// item of its own that failed with the reason, so that the end line counts
// it; those the library's output had no room to name, one item with their
// count.
void LogLeftOut(TLog1& log, const TArchiverOpe& ope, const LeftOutBy& by, const QString& except = QString())
{
    const QString operation = QString::fromUtf8(by.operation);
    int unnamed = ope.LastLeftOutCount;
    for (const QString& line : ope.LastLeftOut) {
        const LeftOutEntry e = LeftOutLine(line);
        --unnamed;
        if (!except.isEmpty() && e.name == except)
            continue;
        log.BeginItem(operation, e.name);
        log.Fail(e.reason);
    }
    if (unnamed <= 0)
        return;
    log.BeginItem(operation, QStringLiteral("ほか%1件").arg(unnamed));
    log.Fail(QString::fromUtf8(by.unnamed));
    log.FailCount += unnamed - 1;
}

// The entry itself, when an extraction of one file entry left it out (a
// FIFO, socket or device entry), as the library named it.
std::optional<LeftOutEntry> LeftOutItself(const TArchiverOpe& ope, bool folder)
{
    if (folder || ope.LastLeftOut.isEmpty())
        return std::nullopt;
    return LeftOutLine(ope.LastLeftOut.first());
}

bool Stopped(const TArchiverOpe& ope) { return ope.LastResult == kArcErrStopped; }

// The user stopped the library's work: the item and the operation say 中止,
// not 失敗; nothing more is begun.
void LogStopped(TLog1& log)
{
    log.Append(QStringLiteral("中止"));
    log.Abort();
}

void LogFailure(TLog1& log, const TArchiverOpe& ope)
{
    const QString why = FailureText(ope);
    if (why.isEmpty())
        log.Fail();
    else
        log.Fail(why);
}

} // namespace

TCmdArc::TCmdArc(QObject* ownerWindow, QEvent::Type notifyMessage)
    : TCommand(ownerWindow, notifyMessage), ownerWindow_(ownerWindow), notifyMessage_(notifyMessage)
{
}

TCmdArc::~TCmdArc() = default;

std::unique_ptr<TArchiverOpe> TCmdArc::MakeOpe(const QString& dllName) const
{
    const TConfig1* config = Config1();
    const ArchiverSetting s = config != nullptr ? config->GetArchiverSetting(dllName) : GetDefaultArchiverSetting(dllName);
    return CreateArchiverOpe(ownerWindow_, dllName, s.Path);
}

void TCmdArc::PostRefreshOtherPane() const
{
    if (ownerWindow_ != nullptr)
        QCoreApplication::postEvent(ownerWindow_, new appevent::AppEvent(notifyMessage_, 2, 0));
}

bool TCmdArc::ExtractWithPassword(TArchiverOpe& ope, bool folder, const QString& archive, const QString& target,
                                  const QString& entry, QString& password, bool& declined)
{
    ope.Password = password;
    auto run = [&] {
        return folder ? ope.ExtractFolder(archive, target, entry, true) : ope.ExtractFile(archive, target, entry, true);
    };
    if (run())
        return true;
    if (ope.LastResult != kArcErrPassword || declined)
        return false;
    // Asked once per operation: a wrong password fails the entry.
    PasswordQuestion q;
    q.Archive = EntryName(archive);
    if (!password.isEmpty() || QuestionsAsker().AskPassword(q) != mr::Ok || q.Password.isEmpty()) {
        declined = true;
        return false;
    }
    password = q.Password;
    ope.Password = password;
    return run();
}

QString TCmdArc::GetLocalCopy(bool, const QString& path)
{
    std::unique_ptr<TArchiverOpe> ope = MakeOpe(DllName);
    if (!ope)
        throw Exception(QStringList{QStringLiteral("解凍に失敗または中止しました。"),
                                    QStringLiteral("アーカイバが不明です: %1").arg(DllName)});
    if (!StaysInside(path))
        throw Exception(QStringLiteral("解凍に失敗または中止しました。"));
    // The archive may have been replaced since it was listed: a FIFO is
    // declined before the library would wait on it.
    platform::RefuseSpecialFile(ArchiveFile);
    const std::unique_ptr<platform::OpenFolder> held = platform::HoldProgramTempFolder(TempFolder);
    const QString target = WithSlash(held->Path());
    const QString canonicalTemp = QFileInfo(target).canonicalFilePath();
    // A file already at the copy's path is judged only when its folder lies
    // inside the program's own temporary folder: a file anywhere else may be
    // the user's, and no copy goes near it.
    const QFileInfo stale(target + path);
    if (stale.isSymLink() || stale.isFile()) {
        const QString staleFolder = QFileInfo(stale.path()).canonicalFilePath();
        if (staleFolder.isEmpty() || !WithSlash(staleFolder).startsWith(WithSlash(canonicalTemp)))
            throw Exception(QStringList{QStringLiteral("解凍に失敗または中止しました。"),
                                        QStringLiteral("プログラムが作っていないファイルを置き換えません: ") + stale.filePath()});
    }
    // An earlier copy goes only while it is as extracted (a library without
    // an overwrite switch would keep it); one the user saved into stays, and
    // the fresh copy goes beside it.
    LocalCopyPlace place(target, path, OperationLog());
    QString password;
    bool declined = false;
    if (!ExtractWithPassword(*ope, false, ArchiveFile, place.Folder(), path, password, declined)) {
        QStringList message{QStringLiteral("解凍に失敗または中止しました。")};
        if (!ope->LastMemoryLimit.isEmpty())
            message << MemoryLimitText(*ope);
        if (MetDamage(*ope))
            message << DamageText(*ope);
        throw Exception(message);
    }
    // A FIFO, socket or device entry has nothing to open.
    if (const std::optional<LeftOutEntry> itself = LeftOutItself(*ope, false); itself && !Extracted(place.Path()))
        throw Exception(QStringList{QStringLiteral("解凍に失敗または中止しました。"),
                                    itself->reason + QStringLiteral(": ") + path});
    const QString local = place.Path();
    // The copy must be there, in the folder held: not in one another program
    // put under its path meanwhile.
    if (!platform::IsInFolder(*held, local))
        throw Exception(QStringList{QStringLiteral("解凍に失敗または中止しました。"),
                                    QStringLiteral("一時フォルダの外に書かれました: ") + local});
    // A link is no copy to open: what it leads to was not extracted with it
    // (or is another copy, or lies outside), and an editor would write
    // through it. It goes again, and the refusal names it.
    platform::FindData look;
    if (platform::GetFindData(local, look) && look.IsSymLink()) {
        const QString leadsTo = LinkTarget(local);
        try {
            platform::DeleteFile(local);
        } catch (const OsError&) {
            // Left in the program's folder, which goes at the end.
        }
        throw Exception(QStringList{QStringLiteral("解凍に失敗または中止しました。"),
                                    QStringLiteral("シンボリックリンクは開けません: %1 -> %2").arg(path, leadsTo)});
    }
    place.Done();
    return local;
}

bool TCmdArc::Copy(bool sync, const QStringList& sources, const QStringList& destinations, const FindCriteria*,
                   const CopyOptions* options, int initialAnswer)
{
    const int mode = options != nullptr ? options->ConfrictMode : CopyOptions().ConfrictMode;
    // The panes give full inner paths; the archive's own path is not part of them.
    return UnPackCopy(sync, DllName, ArchiveFile, sources, destinations, mode, initialAnswer);
}

bool TCmdArc::UnPackCopy(bool sync, const QString& dllName, const QString& archiveFile, const QStringList& sources,
                         const QStringList& destinations, int confrictMode, int initialAnswer)
{
    OperationName = QStringLiteral("UnPackCopy");
    TLog1 log(OperationName, OperationLog());
    log.Start();
    std::unique_ptr<TArchiverOpe> ope = MakeOpe(dllName);
    if (!ope)
        return false;
    ExtractionFolder folder;
    try {
        platform::RefuseSpecialFile(archiveFile);
        const std::unique_ptr<platform::OpenFolder> held = platform::HoldProgramTempFolder(TempFolder);
        for (int attempt = 0; attempt < 5 && folder.Path().isEmpty(); ++attempt) {
            try {
                folder.Set(MakeTempFileName(QStringLiteral("arc"), held->Path()));
            } catch (const Exception&) {
                if (attempt == 4)
                    throw;
                QThread::msleep(100);
            }
        }
        // What goes by the extraction folder's path lands in the folder held,
        // or nothing goes there, and nothing found there is removed.
        const auto checkPlace = [&] {
            if (platform::IsInFolder(*held, folder.Path()))
                return;
            const QString made = folder.Path();
            folder.HandedOver();
            throw Exception(QStringLiteral("一時フォルダが入れ替わりました: ") + made);
        };
        checkPlace();
        const QString target = WithSlash(folder.Path());
        QStringList copySources, copyDestinations;
        QString password;
        bool declined = false;
        for (qsizetype i = 0; i < sources.size(); ++i) {
            const QString& source = sources[i];
            const bool isFolder = source.endsWith(u'/');
            const QString entry = isFolder ? source.left(source.size() - 1) : source;
            log.BeginItem(QStringLiteral("UnPackCopy"), EntryName(entry));
            // A name that would leave the extraction folder is never copied.
            if (!StaysInside(entry)) {
                log.Fail();
                continue;
            }
            // Only what was extracted goes on to the copy, each with its own
            // destination: a failed entry never shifts the pairs.
            // An entry the extraction left out (a FIFO, socket or device)
            // fails with its kind: the entry itself as this item, one
            // inside a folder as an item of its own.
            const bool ok = ExtractWithPassword(*ope, isFolder, archiveFile, target, entry, password, declined);
            const std::optional<LeftOutEntry> itself = LeftOutItself(*ope, isFolder);
            if (ok && Extracted(target + entry)) {
                copySources << target + entry;
                copyDestinations << destinations.value(i);
                log.Success(UncheckedText(*ope));
            } else if (Stopped(*ope)) {
                // Nothing is copied; the extraction folder goes with what it holds.
                LogStopped(log);
                return false;
            } else if (itself) {
                log.Fail(itself->reason);
            } else {
                LogFailure(log, *ope);
            }
            LogLeftOut(log, *ope, kUnPackCopyLeftOut, itself ? itself->name : QString());
        }
        ope.reset();
        checkPlace();
        // The worker copies what was extracted and then removes the folder,
        // also when nothing was.
        const bool started = TCmdFile::CopyFiles(sync, copySources, copyDestinations, confrictMode, initialAnswer,
                                                 QStringLiteral("DelDirSilent"), folder.Path());
        folder.HandedOver();
        return started && !copySources.isEmpty();
    } catch (const Exception& e) {
        if (TLog* l = OperationLog())
            l->Error(e);
        log.Abort();
        return false;
    }
}

QStringList TCmdArc::UnPack(const QStringList& archives, const QStringList& folders)
{
    OperationName = QStringLiteral("UnPack");
    TLog1 log(OperationName, OperationLog());
    log.Start();
    QStringList names, dllFolders, failed;
    bool refresh = false;
    if (const TConfig1* config = Config1())
        config->GetArchiverPriority(names, &dllFolders);
    for (qsizetype i = 0; i < archives.size(); ++i) {
        const QString& archive = archives[i];
        log.BeginItem(QStringLiteral("UnPack"), EntryName(archive));
        try {
            std::unique_ptr<TArchiverOpe> ope =
                CreateArchiverOpeForFile(ownerWindow_, archive, names, dllFolders);
            if (!ope) {
                log.Fail(QStringLiteral("対応アーカイバが存在しません。"));
                failed << archive;
                continue;
            }
            bool ok = ope->ExtractAll(archive, folders.value(i));
            if (!ok && ope->LastResult == kArcErrPassword) {
                PasswordQuestion q;
                q.Archive = EntryName(archive);
                if (QuestionsAsker().AskPassword(q) == mr::Ok && !q.Password.isEmpty()) {
                    ope->Password = q.Password;
                    ok = ope->ExtractAll(archive, folders.value(i));
                }
            }
            if (ok) {
                log.Success(UncheckedText(*ope));
                LogLeftOut(log, *ope, kUnPackLeftOut);
            } else if (Stopped(*ope)) {
                // The archives after it are not begun; what it had named
                // whole stays, and shows.
                LogStopped(log);
                failed << archives.mid(i);
                refresh = true;
                break;
            } else {
                LogFailure(log, *ope);
                LogLeftOut(log, *ope, kUnPackLeftOut);
                failed << archive;
                // Kept files, or damaged entries of an archive whose other
                // entries were written: what was written shows.
                refresh = refresh || ope->LastResult == kArcErrKept || MetDamage(*ope);
            }
        } catch (const std::exception& e) {
            // One archive's failure does not stop the others.
            log.FailException(e);
            failed << archive;
        }
    }
    if (log.SuccessCount > 0 || refresh)
        PostRefreshOtherPane();
    return failed;
}

namespace {

// The pack dialog's encryption switches carry no password; the one asked for
// goes in their place, quoted, and only to the library.
QString WithPassword(const QString& dllName, const QString& options, const QString& password)
{
    QStringList parts = options.split(u' ');
    const QString quoted = platform::QuoteArgument(password);
    if (dllName == QStringLiteral("7-ZIP32.DLL")) {
        for (QString& p : parts)
            if (p == QStringLiteral("-p"))
                p = QStringLiteral("-p") + quoted;
    } else if (dllName == QStringLiteral("ZIP32J.DLL")) {
        for (qsizetype i = 0; i + 1 < parts.size(); ++i)
            if (parts[i] == QStringLiteral("-P") && parts[i + 1] == QStringLiteral("\"\""))
                parts[i + 1] = quoted;
    }
    return parts.join(u' ');
}

// The archive's proposed name: the cursor entry's, unless that is no name
// of a file in the folder (".." on the parent entry, nothing under the
// cursor): then the source folder's own.
QString ProposedArchiveName(const QString& cursorName, const QString& sourceFolder)
{
    if (IsPlainName(cursorName))
        return cursorName;
    const QString own = EntryName(sourceFolder);
    return IsPlainName(own) ? own : QStringLiteral("archive");
}

bool WantsPassword(const QString& dllName, const QString& options)
{
    const QStringList parts = options.split(u' ');
    if (dllName == QStringLiteral("7-ZIP32.DLL"))
        return parts.contains(QStringLiteral("-p"));
    if (dllName == QStringLiteral("ZIP32J.DLL"))
        return parts.contains(QStringLiteral("-P"));
    return false;
}

} // namespace

bool TCmdArc::EncodeMp3(const QString& sourceFolder, const QStringList& names, const QString& outputFolder,
                        const QString& options, TLog1& log)
{
    EncodeMp3Question e;
    e.Options = options;
    e.Log = &log;
    for (const QString& name : names) {
        QString stem, ext;
        SplitFileNameExt(name, stem, ext);
        e.InputFiles << sourceFolder + name;
        e.OutputFiles << outputFolder + stem + QStringLiteral(".mp3");
    }
    const int result = Questions().AskEncodeMp3(e);
    if (result == mr::Cancel)
        throw Exception(QStringLiteral("Cancel"));
    if (log.SuccessCount > 0)
        PostRefreshOtherPane();
    return result == mr::Ok;
}

bool TCmdArc::Pack(const QString& sourceFolder, const QStringList& names, const QString& archivePath)
{
    OperationName = QStringLiteral("Pack");
    TLog1 log(OperationName, OperationLog());
    log.Start();
    try {
        const qsizetype slash = archivePath.lastIndexOf(u'/');
        const QString folder = archivePath.left(slash + 1);
        PackQuestion q;
        q.FileName = ProposedArchiveName(archivePath.mid(slash + 1), sourceFolder);
        if (Questions().AskPack(q) != mr::Ok)
            return false;
        const QString archive = folder + q.FileName;
        if (q.DllName == QStringLiteral("GOGO.DLL"))
            return EncodeMp3(sourceFolder, names, folder, q.PackOption, log);
        if (q.SfxOption.isEmpty())
            log.BeginItem(QStringLiteral("Pack"), EntryName(archive));
        else
            log.BeginItem(QStringLiteral("Pack(SFX)"), EntryName(archive) + QStringLiteral(" + SFX"));
        // The name box names a file in the other pane's folder, nothing else.
        if (!IsPlainName(q.FileName)) {
            log.Fail(QStringLiteral("ファイル名として使えない名前です: %1").arg(q.FileName));
            return false;
        }
        // An archive at the name is added to, read first: a FIFO, socket
        // or device there is declined before anything is asked or packed.
        platform::RefuseSpecialFile(archive);
        QString options = q.PackOption;
        if (WantsPassword(q.DllName, options)) {
            PasswordQuestion p;
            p.Archive = EntryName(archive);
            p.NewArchive = true;
            if (QuestionsAsker().AskPassword(p) != mr::Ok || p.Password.isEmpty()) {
                log.Fail();
                return false;
            }
            options = WithPassword(q.DllName, options, p.Password);
        }
        std::unique_ptr<TArchiverOpe> ope = MakeOpe(q.DllName);
        const bool ok = ope && ope->Pack(archive, sourceFolder, names, options, q.SfxOption);
        if (ok) {
            log.Success(UncheckedText(*ope));
            LogLeftOut(log, *ope, kPackLeftOut);
        } else if (ope && Stopped(*ope))
            LogStopped(log);
        else if (ope)
            log.Fail(PackFailureText(*ope));
        else
            log.Fail(QStringLiteral("アーカイバが不明です: %1").arg(q.DllName));
        if (log.SuccessCount > 0)
            PostRefreshOtherPane();
        return ok;
    } catch (const DeclinedError& e) {
        log.FailException(e);
        return false;
    } catch (const Exception&) {
        log.Abort();
        if (log.SuccessCount > 0)
            PostRefreshOtherPane();
        return false;
    }
}
