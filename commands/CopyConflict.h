#pragma once
// What a worker does when a copy or move meets an existing destination, or a
// deletion meets a read-only entry: apply the remembered choice or ask the
// user on the GUI thread (through the worker's question calls), and write
// the decision to the worker's log item.
//
// lastAnswer and confrictMode are the operation's pair, passed to every
// check: lastAnswer 14 (yes to all) applies confrictMode without asking;
// any other value asks. confrictMode for conflicts: 0 skip, 1 overwrite,
// 2 overwrite when the source is newer, 3 rename; for read-only entries:
// 0 keep, 1 delete anyway.
#include "platform/FindFile.h"

#include <QChar>
#include <QString>

class TFileOperationThread;

// 0 skip, 1 go ahead, 2 look again at the (changed) destination. Throws
// Exception "以降全て中止" when the user cancels.
int ResolveCopyConflict(TFileOperationThread* worker, const platform::FindData& sourceFind,
                        const platform::FindData& destFind, QString& destination, int& confrictMode,
                        int& lastAnswer, QChar delimiter);

// True to go ahead (no destination, or overwrite), false to skip. The
// destination may come back renamed; a new name is looked at again until it
// is free or settled. Throws Exception "以降全て中止" when the user cancels.
bool CheckDestinationConflict(TFileOperationThread* worker, const platform::FindData& sourceFind,
                              QString& destination, int& confrictMode, int& lastAnswer, QChar delimiter);

// The read-only rule for deleting an entry whose find data carry the
// read-only attribute: true to delete it anyway (the caller clears the
// attribute first), false to keep it. Throws Exception "以降全て中止" when
// the user cancels or the remembered choice is neither 0 nor 1.
bool CheckDeleteReadOnly(TFileOperationThread* worker, const platform::FindData& find, int& confrictMode,
                         int& lastAnswer);
