#pragma once
// What vesk2-update does with a hand-over file: wait until the host program
// has ended, put the new files into the program folder, start the host again.
//
// Files reach the folder all or nothing as far as the file system allows:
// each new file is first written in full under a hidden temporary name in
// the program folder, and only when every one is there are they renamed
// over the old files, so a crash never leaves a half-written program file.
// An update that fails takes its hidden files back only while each is still
// as written: one another program saved over or wrote into meanwhile stays.
// Only plain names (no "/", not "." or "..") and regular files are taken.
#include "softupdate/updater/Update2Ini.h"

#include <QString>
#include <QStringList>

namespace updater {

// Waits up to waitMs for the host's single-instance lock (no wait when the
// job names none). Returns false when the host did not end in time.
bool WaitForHost(const Update2Job& job, int waitMs);

// Puts the job's files into DestDir, each taking the ACL of the file it
// replaces (platform/AccessAcl.h). Returns the names written, each followed
// by " (<what it lacks>)" where that ACL could not be given. Throws
// Exception with the reason (a folder that cannot be written, a name that
// is not plain, an unreadable package, an unknown FileType); DestDir is
// then as it was, but for a hidden file that stays (see above), which the
// message names.
QStringList ApplyUpdate(const Update2Job& job);

// ExecPath with ExecParam split into arguments (no shell), started in
// ExecPath's folder without waiting. Nothing when ExecPath is empty.
// Throws OsError when it cannot be started.
void RestartHost(const Update2Job& job);

// The whole run of the program: argument = path of update2.ini. Messages go
// to standard error and to "update2.log" beside the file. Returns the exit
// code: 0 done, 1 bad arguments or file, 2 the host did not end, 3 the
// update failed (the host is started again all the same).
int RunUpdater(const QStringList& arguments, int waitMs);

} // namespace updater
