#pragma once
// Sorting a display order on keys made once per entry: the folded name (or
// extension and stem) and the number an order compares first. Gives the
// order the comparators of FileData.h give, at a fraction of the cost for
// large folders, where every comparison would fold both names again.
#include "filelist/core/FileData.h"

#include <vector>

namespace kelnor {

// Sorts order by one of the eight keyed sort types (name, extension, size,
// date, each ascending and descending); false, order untouched, for any other.
bool SortByKeys(std::vector<FileData*>& order, int sortType);

} // namespace kelnor
