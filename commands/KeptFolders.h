#pragma once
// The source folders that still hold entries the name filters left behind,
// used by the move and delete walks as a stack (only its top is compared).
// Paths are compared in one form, so a top-level folder written with a
// trailing "/" is still recognised and never removed under a kept entry.
#include <QString>
#include <QStringList>
#include <functional>

class TFileOperationThread;

class KeptFolders {
public:
    // The folder holding path stays.
    void MarkParentOf(const QString& path);
    // The folder itself stays (one whose contents could not be seen).
    void Mark(const QString& folder);
    // The filter's verdict on the entry at path, passed on; an entry the
    // filter leaves behind keeps its folder (MarkParentOf).
    bool Passes(bool passes, const QString& path)
    {
        if (!passes)
            MarkParentOf(path);
        return passes;
    }
    // When folder is the one marked last: unmarks it, marks its own parent
    // (a folder that stays keeps every ancestor up to the top-level source)
    // and returns true. Otherwise false: the folder may go.
    bool TakeIfKept(const QString& folder);
    // Runs a step on the entry at path (RunStep, OperationEnd.h); true when
    // it was done. An entry the step left where it is (false), or one the
    // program declined (its item fails alone), keeps its folder.
    bool Done(TFileOperationThread& worker, const QString& path, const std::function<bool()>& step);

    QStringList KeepDirs;
};
