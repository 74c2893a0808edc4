#pragma once
// TFileCalcDir: counts the files, folders and bytes below the selected paths
// on a worker thread ("CalcDir") and writes a table to the result log: one
// row per selected folder, "[Current]" for the selected entries themselves
// and "Total". A row whose count misses something (a folder inside that
// could not be listed, or the rest of a walk that failed) ends with a mark,
// and lines under the table say what is missing. TDirCalc is its walk and
// builds the table. Nothing on disk changes and nothing is posted to the
// main window.
#include "commands/DirSearch.h"
#include "commands/FolderPrefetch.h"
#include "commands/LocalFileSteps.h"

#include <QString>
#include <QStringList>
#include <cstdint>
#include <memory>

struct SizeCount {
    std::uint64_t Bytes = 0;
    std::uint64_t Dirs = 0;
    std::uint64_t Files = 0;
};

// Whether a walk saw everything it was to count.
enum class SizeCounted { All, Partly };

// The counts of a folder-size walk and the rows they make, filled the same
// way by the local walk and the server's: a row per selected folder as the
// walk leaves it, then "[Current]" for the selected entries themselves and
// "Total". A row whose count misses a folder that could not be listed, or
// the rest of a walk that failed, ends with the mark, and a line under the
// table names what is missing.
struct SizeTable {
    SizeCount Total;
    QString TopDir; // the selected folder being walked; empty between them
    SizeCount TopDirCount;
    SizeCount CurrentCount;
    QStringList Rows;     // a row per selected folder left
    QStringList Unlisted; // a note for each folder inside that was not counted
    bool TopDirPartly = false;

    void AddFile(std::uint64_t bytes);
    // A folder entered; the first one outside a selected folder is one.
    void EnterDir(const QString& path);
    void LeaveDir(const QString& path);
    // A folder inside that could not be listed, or that the walk did not
    // go into for why: its counts are missing.
    void MissFolder(const QString& path, const QString& why = QString());
    // Rows, "[Current]", the rule, "Total" and the notes under them. walk:
    // Partly after a walk that failed.
    QStringList Closing(SizeCounted walk) const;
};

class TFileCalcDir : public TLocalFileOperationThread {
public:
    explicit TFileCalcDir(const QStringList& sources);
    ~TFileCalcDir() override;

    const QStringList Sources;

protected:
    void Execute() override;
};

class TDirCalc : public TDirSearchWin {
public:
    explicit TDirCalc(TFileOperationThread* thread);

    using Counted = SizeCounted;

    // Closes the table and writes it to the result log, one line a row,
    // unless the worker was stopped. walk: Partly after a walk that failed.
    void WriteReport(Counted walk);

    // One table row: name left-aligned in 20 characters, the counts, the
    // size text and the exact bytes; a row counted partly ends with
    // kPartlyCountedMark. The header and the rule between the parts. The
    // folder sizes of a server are written with the same rows.
    static QString Row(const QString& name, const SizeCount& count, Counted counted = Counted::All);
    static QString HeaderRow();
    static QString RuleRow();
    static constexpr char16_t kPartlyCountedMark = u'*';

    SizeTable Table;

protected:
    void OnFile(const platform::FindData& find, const QString& path) override;
    bool OnEnterDir(const platform::FindData& find, const QString& path) override;
    void OnLeaveDir(const platform::FindData& find, const QString& path) override;
    bool OnUnlisted(const QString& path, const std::exception& e) override;

private:
    TFileOperationThread* const Thread; // not owned
    std::unique_ptr<TFolderPrefetch> OwnPrefetch;
};
