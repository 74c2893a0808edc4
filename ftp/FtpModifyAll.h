#pragma once
// TFtpModifyAll: the FTP bulk-modify worker ("FtpModifyAll"). Changes the
// permissions (SITE CHMOD), the names (a rename rule of
// foundation/FileNameRules.h), or both, of the selected remote entries and,
// with SubDir, of everything below the selected folders. At its end it
// posts the refresh of the active pane (wParam 1), after a failure too.
//
// Permissions: each bit of SetMask is switched on, each of ClearMask off,
// and every other bit keeps the value the listing shows, the special bits
// (set-user-ID, set-group-ID, sticky) included; the mode goes out as three
// octal digits, four where a special bit is set (FtpChmodCommand); on an
// MLSD site the modes come from the LIST the walk reads beside it
// (FtpFolderLinks::Checked). Where no listing shows a Unix mode the
// untouched bits are unknown: unless the masks name all nine, that entry's
// CHMOD is not sent and its item fails. A link a listing marks is never
// given a mode, since the server's CHMOD follows it: its item fails. A
// refused CHMOD fails its item; the walk goes on.
//
// An entry whose listed name is not its own alone (ftpsearch::CheckListedName)
// gets no mode and no new name, nor does anything inside it: its item
// fails and the walk goes on.
//
// Renames are queued and carried out when the walk leaves a folder and at
// its end, so a folder is renamed after everything inside it; a folder's
// own mode is set once everything inside it is renamed, so a mode that
// takes away its write bit comes last. A rule that gives the same name does
// nothing; a new name that is not one plain entry name, or that exists
// already (file or folder), or that the server's answers cannot tell of, is
// the program's own refusal: that entry fails alone and the other renames
// go on. A rename the server refuses ends the operation (the renames still
// queued are dropped), and so does a refused listing of the selection's
// folder; neither reads as a stop ("中止"), which only a stop or a lost
// session writes. Each rename holds its new
// name (FtpNameLock.h) from its look through the rename.
#include "foundation/FtpModifyQuestions.h"
#include "foundation/ModifyAllParams.h"
#include "ftp/DirSearchFtp.h"
#include "ftp/FtpThread.h"

#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>

// Permission bits: owner read 0x100 (0400) down to others execute 0x001.
inline constexpr unsigned FtpPermissionBits = 0777;

// The CHMOD digits for an entry whose listing shows mode (its mode text,
// "drwxr-x---", or none), with the bits of setMask on and those of
// clearMask off, the others and the special bits as listed: four octal
// digits. False when the listing shows no mode and the masks leave a bit
// untouched: that bit would be guessed.
bool FtpChmodDigits(const QString& mode, unsigned setMask, unsigned clearMask, QString& digits);

// The SITE command text that gives path the mode of digits (four octal
// digits, special bits first, as FtpChmodDigits and the modify dialog give
// them): "CHMOD 644 <path>", with the fourth digit only where a special bit
// is set, since some servers take no more than three.
QString FtpChmodCommand(const QString& digits, const QString& path);

// The mode text of a listing entry, "" when it shows none.
QString FtpListItemModeText(const FtpListItem& item);

class TFtpModifyAll : public TFtpThread {
public:
    TFtpModifyAll(TFtpEx* connection, const QStringList& sources, const FtpModifyAllSettings& settings,
                  const ModifyAllParams& rule, const OperationContext& context);
    ~TFtpModifyAll() override;

    const QStringList Sources;
    const FtpModifyAllSettings Settings;
    const ModifyAllParams Rule;

protected:
    void Execute() override;
};

class TDirFtpModifyAll : public TDirSearchFtp {
public:
    // Lists folder at once; throws the connection's errors.
    TDirFtpModifyAll(TFtpModifyAll& thread, TFtpEx* connection, const QString& folder);

    // The new name by the rule; false when renaming is off, the rule does
    // not apply or gives the same name. Throws the rule's errors.
    bool NewName(const QString& name, QString& result) const;

    QStringList RenameFrom;
    QStringList RenameTo;

protected:
    void OnFile(const FtpWalkEntry& find, const QString& path) override;
    bool OnEnterDir(const FtpWalkEntry& find, const QString& path) override;
    void OnLeaveDir(const FtpWalkEntry& find, const QString& path) override;
    void OnFinish() override;

private:
    // The entry's CHMOD on its own item: a refusal fails the item; a link,
    // or a mode the listing does not show, is declined (DeclinedError).
    void ChangePermission(const FtpWalkEntry& find, const QString& path);
    void RunRenames();

    TFtpModifyAll& Thread; // not owned
    const FtpModifyAllSettings& Settings;
    const ModifyAllParams& Rule;
};

class FtpRemoteLookup;

namespace ftpmodify {
// Renames one remote entry, refusing a target that exists as a file or a
// folder ("既に存在するためRenameできません", DeclinedError, as is a new
// name the server's answers cannot tell of), as lookup finds it
// (FtpRemoteLookup::Find: SIZE, the listing of its folder, MDTM, MLST, and
// CWD only where none of those tells; the lookup learns of the rename). A
// new name that differs from the old in letter case alone is looked for in
// the listing, and refused where its own questions withhold it or answer
// for another file than the old name's (FtpRemoteLookup::PresenceBesides),
// so a case-only rename goes ahead where no other entry has the name in
// any case. The new name is held (FtpNameLock.h) from the look through the
// rename; while another job holds it, checkStop is called about every
// 100 ms and what it throws ends the wait. Throws the server's errors.
void RenameNoReplace(TFtpEx& connection, FtpRemoteLookup& lookup, const QString& from, const QString& to,
                     const std::function<void()>& checkStop);
} // namespace ftpmodify
