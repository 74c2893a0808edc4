#pragma once
// A binding that loads nothing: it records the command lines it is sent and
// walks a list of entries given by the test.
#include "archive/Archiver.h"

#include <QFile>
#include <QStringList>
#include <QTemporaryDir>

#include <cstring>
#include <functional>
#include <map>

class FakeArchiver : public TArchiver {
public:
    FakeArchiver() : TArchiver(QStringLiteral("VESK2-NO-SUCH-ARCHIVER.DLL"), QString()) {}

    QString GetDllName() const override { return dllName; }
    int GetVersion() override { return 100; }
    int GetRunning() override
    {
        ++runningAsked;
        return running;
    }
    int Command(void*, const QString& line, char16_t*, int) override
    {
        lines.append(line);
        if (onCommand)
            onCommand(line);
        return results.isEmpty() ? 0 : results.takeFirst();
    }
    int CheckArchive(const QString&) override { return 1; }
    int QueryFunctionList(int) override { return 1; }
    int FindFirst(const QString& wildcard) override
    {
        wildcards.append(wildcard);
        if (onFindFirst)
            onFindFirst(wildcard);
        cursor = 0;
        return cursor < entries.size() ? 0 : -1;
    }
    int FindNext() override { return ++cursor < entries.size() ? 0 : -1; }
    int GetArcFileSize(std::uint64_t& size) override
    {
        if (arcFileSize < 0)
            return 0;
        size = static_cast<std::uint64_t>(arcFileSize);
        return 1;
    }
    int GetArcOriginalSize(std::uint64_t&) override { return 0; }
    int GetArcCompressedSize(std::uint64_t&) override { return 0; }
    int GetFileName(char16_t* buffer, int size) override
    {
        const QString& name = entries.at(cursor);
        const int n = std::min<int>(static_cast<int>(name.size()), size - 1);
        std::memcpy(buffer, name.utf16(), static_cast<size_t>(n) * 2);
        buffer[n] = 0;
        return 0;
    }
    int GetMethod(char16_t* buffer, int size) override
    {
        // Like the libraries: the method of the current entry.
        if (method.isEmpty() || cursor >= entries.size())
            return -1;
        const int n = std::min<int>(static_cast<int>(method.size()), size - 1);
        std::memcpy(buffer, method.utf16(), static_cast<size_t>(n) * 2);
        buffer[n] = 0;
        return 0;
    }
    int GetOriginalSize(std::uint64_t& size) override
    {
        const auto it = sizes.find(entries.at(cursor));
        if (it == sizes.end())
            return 0;
        size = it->second;
        return 1;
    }
    int GetCompressedSize(std::uint64_t&) override { return 0; }
    int GetWriteTime(FILETIME64& t) override
    {
        t = 1000 + static_cast<FILETIME64>(cursor);
        return 1;
    }
    int GetCreateTime(FILETIME64&) override { return 0; }
    int GetAccessTime(FILETIME64&) override { return 0; }
    int GetAttribute() override
    {
        const auto it = attributes.find(entries.at(cursor));
        return it == attributes.end() ? 0 : it->second;
    }
    bool OpenArchive(void*, const QString&) override { return opens; }
    int CloseArchive() override
    {
        ++closed;
        return 0;
    }

    // Walks every entry through FindFirstMasks/FindNextMasks.
    QStringList ListMasks(const QString& masks)
    {
        QStringList out;
        std::vector<char16_t> buffer(1024);
        for (int rc = FindFirstMasks(masks); rc == 0; rc = FindNextMasks()) {
            GetFileName(buffer.data(), 1024);
            out.append(QString::fromUtf16(buffer.data()));
        }
        return out;
    }

    // A name whose settings list through masks ("TAR32.DLL") makes the
    // pane's listing walk with FindFirstMasks.
    QString dllName = QStringLiteral("FAKE.DLL");
    QStringList lines;
    QList<int> results;
    std::function<void(const QString&)> onCommand;
    std::function<void(const QString&)> onFindFirst; // outlives a fake that the listing deletes
    int running = 0;
    int runningAsked = 0;
    QStringList entries;
    QStringList wildcards;
    std::map<QString, int> attributes;
    std::map<QString, std::uint64_t> sizes;
    bool opens = true;
    int closed = 0;
    std::int64_t arcFileSize = -1; // -1: the library gives none
    QString method;                // empty: the library gives none
    qsizetype cursor = 0;
};

// A file for a pane's listing to run through ("<it>/sub/*"); a fake
// archiver reads none of its bytes. Made once per process.
inline const QString& FakeArchiveFile()
{
    static QTemporaryDir dir;
    static const QString path = [] {
        const QString p = dir.path() + QStringLiteral("/a.zip");
        QFile f(p);
        if (f.open(QIODevice::WriteOnly))
            f.write("PK");
        return p;
    }();
    return path;
}
