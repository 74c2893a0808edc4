#pragma once
// The listing of one folder inside an archive for a pane: the view's
// virtual find-first/next/close, served through the archiver that accepts
// the archive. Each entry of the folder comes once: files and folders that
// lie directly in it, and one folder for every first path element below it.
//
// Paths inside archives use "/"; names compare case-sensitively (two folders
// whose names differ only in case are two folders here). A name that is not
// a plain name (empty, ".", "..", holding a NUL) is never delivered, and an
// entry outside the listed folder is skipped even when the library's
// wildcard let it through. GUI thread; one listing at a time per object.
#include "archive/Archiver.h"
#include "platform/FindFile.h"

#include <QSet>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>

class TArchiveListing {
public:
    // How to find the archiver that accepts a file; the default uses the
    // configured priority (FindArchiverForFile).
    using Finder = std::function<std::unique_ptr<TArchiver>(const QString& archive)>;
    explicit TArchiveListing(Finder finder = {});
    ~TArchiveListing();
    TArchiveListing(const TArchiveListing&) = delete;
    TArchiveListing& operator=(const TArchiveListing&) = delete;

    // innerPattern: the folder inside the archive and the mask ("docs/img/*",
    // "*" at the root). On success: true, handle set (the open archiver, owned
    // by the listing until FindClose), record filled, dllName the archiver's.
    // On failure false and nothing changed. Exceptions from the archiver pass
    // on after it was closed.
    bool FindFirst(void* window, const QString& archive, const QString& innerPattern, std::intptr_t* handle,
                   platform::FindData* record, QString& dllName);
    bool FindNext(std::intptr_t handle, platform::FindData* record);
    void FindClose(std::intptr_t handle);

    int ArchivePrefixLength = 0;

    // The status detail of the archive the last listing opened (see
    // ArchiveStatusDetail), read while it was open; false when the last
    // listing was of another archive or failed.
    bool LastDetail(const QString& archive, QString& detail) const;

private:
    // Reads the current entry into record; false when it is not delivered.
    bool Take(TArchiver& a, platform::FindData* record, bool first);
    bool UseMasks(const TArchiver& a) const;

    Finder finder_;
    QString prefix_;
    QSet<QString> folderNames_;
    std::vector<char16_t> name_;
    std::unique_ptr<TArchiver> open_;
    bool masks_ = false;
    QString detailArchive_;
    QString detail_;
};

// The archive part of a pane's status bar: the archive file's size
// ("1.500MB ", when the library gives it) followed by the compression method
// of the first entry listed (when the library gives one). Empty when the
// library is busy or cannot open the archive. Opens and closes the archive.
QString ArchiveStatusDetail(TArchiver& archiver, void* window, const QString& archive);
