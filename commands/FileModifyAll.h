#pragma once
// TFileModifyAll: applies up to three changes to every selected local entry,
// and with SubDir to everything below the selected folders, on a worker
// thread ("ModifyAll"): a last-write time, attribute bits to set and to clear
// (only read-only exists here) and a new name by one rename rule
// (foundation/FileNameRules.h). Times and attributes change when an entry is
// visited, a folder's own once everything inside it is done (renames
// included); renames are queued and carried out at the end of each folder
// and of the walk, a folder's contents before the folder itself.
//
// A rename never replaces an existing entry: a new name that exists fails
// that entry alone, and the other renames go on. A rule that gives the
// entry its own name again changes nothing and is no error. A new name that
// is not a plain name fails the same way as an existing one. A time or
// attribute that cannot be set fails its entry alone too; every failure
// marks the operation failed (Succeeded false). A stop, or a failure of
// the system, ends the operation ("ModifyAll 中止").
//
// At its end the worker posts the refresh notification for the active pane
// (wParam 1), after a success and after a failure alike.
#include "commands/DirSearch.h"
#include "commands/LocalFileSteps.h"
#include "commands/OperationEnd.h"
#include "foundation/ModifyAllParams.h"
#include "platform/FileTime.h"

#include <QString>
#include <QStringList>
#include <cstdint>
#include <memory>
#include <vector>

// The settings of a bulk modification besides the rename rule.
struct ModifyAllSettings {
    bool SubDir = false;
    bool ExecFile = false;
    bool ExecDir = false;
    bool ChangeAttrib = false;
    std::uint32_t AttribSet = 0;
    std::uint32_t AttribClear = 0;
    bool ChangeDateTime = false;
    FILETIME64 LastWriteTime = 0; // UTC
    bool ChgFName = false;
};

class TFileModifyAll : public TLocalFileOperationThread {
public:
    TFileModifyAll(const QStringList& sources, const ModifyAllSettings& settings, const ModifyAllParams& rule);
    ~TFileModifyAll() override;

    const QStringList Sources;
    const ModifyAllSettings Settings;
    const ModifyAllParams Rule;

protected:
    void Execute() override;

private:
    const EndNotification notify_;
};

class TDirModifyAll : public TDirSearchWin {
public:
    TDirModifyAll(TFileModifyAll* thread, const ModifyAllSettings& settings, const ModifyAllParams& rule);

    // The new name of an entry by the rule; false when the rule does not
    // apply (or renaming is off). Throws the rule's errors.
    bool NewName(const QString& name, QString& result) const;

    QStringList RenameFrom;
    QStringList RenameTo;
    // The folder holding each, kept open until its rename (null: by path).
    std::vector<std::shared_ptr<const platform::OpenFolder>> RenameIn;

protected:
    void OnFile(const platform::FindData& find, const QString& path) override;
    bool OnEnterDir(const platform::FindData& find, const QString& path) override;
    void OnLeaveDir(const platform::FindData& find, const QString& path) override;
    bool OnUnlisted(const QString& path, const std::exception& e) override;
    void OnFinish() override;

private:
    void RunRenames();

    TFileModifyAll* const Thread; // not owned
    const ModifyAllSettings Settings;
    const ModifyAllParams Rule;
    std::shared_ptr<const platform::OpenFolder> Kept; // the folder copied last
};
