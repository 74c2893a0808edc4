#pragma once
// The folders a filtered walk passed over without making them, found again
// when a file below them is to be written after all.
#include <QString>
#include <functional>

// Makes the folders that destination's parent still lacks, top down.
// source and destination climb in step, so make is also given the source
// folder that stands for each. exists tells whether a destination folder is
// there; make returns false to end the passes (trying the same folder again
// would only fail again). Throws what exists and make throw.
void MakeMissingFolders(const QString& source, const QString& destination,
                        const std::function<bool(const QString& folder)>& exists,
                        const std::function<bool(const QString& sourceFolder, const QString& folder)>& make);

// The same for the folder a listed entry goes into, chosen, when it is not
// there: the entry's source and destination first climb in step until the
// destination lies in chosen.
void MakeMissingChosenFolder(const QString& chosen, const QString& source, const QString& destination,
                             const std::function<bool(const QString& folder)>& exists,
                             const std::function<bool(const QString& sourceFolder, const QString& folder)>& make);
