#include "ftp/DirSearchFtpPair.h"

#include "foundation/PathUtil.h"
#include "ftp/FtpEx.h"
#include "platform/Exception.h"
#include "platform/NativeName.h"

// --- Names -------------------------------------------------------------------------------

QString ftpnames::LocalName(const TFtpEx& connection, const QString& remoteName)
{
    if (!connection.GetServerEncoding().isEmpty()) return remoteName;
    const QByteArray bytes = connection.NameEncode(remoteName);
    return platform::FromNativeName(std::string_view(bytes.constData(), static_cast<size_t>(bytes.size())));
}

QString ftpnames::RemoteName(const TFtpEx& connection, const QString& localName)
{
    if (!connection.GetServerEncoding().isEmpty()) return localName;
    const std::string bytes = platform::ToNativeName(localName);
    return connection.NameDecode(QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size())));
}

QStringList ftpnames::Respelled(const QStringList& sources, const QStringList& destinations,
                                QString (*spell)(const TFtpEx&, const QString&), const TFtpEx& connection)
{
    QStringList out = destinations;
    for (qsizetype i = 0; i < out.size() && i < sources.size(); ++i) {
        const QString name = sources[i].mid(sources[i].lastIndexOf(u'/') + 1);
        const qsizetype slash = out[i].lastIndexOf(u'/');
        if (out[i].mid(slash + 1) == name) out[i] = out[i].left(slash + 1) + spell(connection, name);
    }
    return out;
}

// --- Remote to local -----------------------------------------------------------------

TDirSearchFtpToWin::TDirSearchFtpToWin(TLog1* log, TFtpEx* connection, const QString& folder)
    : TDirSearchPair(u'/', u'/'), Folder(folder), Log(log), Connection(connection)
{
    // A folder below the selection that cannot be listed is logged as a
    // failed item (FindFirstInDir) and the walk goes on.
    PassOverUnlisted = true;
    ftpsearch::ListFolder(Connection, Folder, Listing);
}

void TDirSearchFtpToWin::FindFirst(const QString& path, TSearchRecFtp& rec)
{
    const FtpListItems& items = *Listing.Items;
    for (size_t i = 0; i < items.size(); ++i) {
        if (dirsearch::IsDots(items[i].FileName)) continue;
        if (CombinePath(Folder, items[i].FileName, u'/') == path) {
            rec.Items = Listing.Items;
            rec.Index = static_cast<int>(i);
            rec.Load();
            top_ = path;
            return;
        }
    }
    throw Exception(QStringLiteral("ファイルが存在しません\r\n") + path);
}

void TDirSearchFtpToWin::FindFirstInDir(const QString& folder, TSearchRecFtp& rec)
{
    try {
        ftpsearch::ListFolder(Connection, folder, rec);
    } catch (const std::exception& e) {
        if (folder != top_) {
            ++listFailures_;
            ftpsearch::LogListFailure(Log, folder, e);
        }
        throw;
    }
}

bool TDirSearchFtpToWin::FindNext(TSearchRecFtp& rec)
{
    return rec.Next();
}

void TDirSearchFtpToWin::FindClose(TSearchRecFtp& rec)
{
    rec.Close();
}

// --- Local to remote ------------------------------------------------------------------

void TDirSearchWinToUnix::FindFirst(const QString& path, TSearchRecWin& rec)
{
    localsearch::FindFirst(path, rec);
    top_ = path;
}

void TDirSearchWinToUnix::FindFirstInDir(const QString& folder, TSearchRecWin& rec)
{
    try {
        localsearch::FindFirstInDir(folder, rec);
    } catch (const std::exception& e) {
        if (folder != top_) {
            ++listFailures_;
            ftpsearch::LogListFailure(ListLog, folder, e);
        }
        throw;
    }
}
