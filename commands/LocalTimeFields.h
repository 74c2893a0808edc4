#pragma once
// The six date and time edits of the modify dialogs (year, month, day, hour,
// minute, second) as one UTC file time.
#include "platform/FileTime.h"

#include <QString>
#include <array>

// Reads the texts as a local time with msec milliseconds. Throws Exception
// for a text that is no integer and for a date or time that does not exist
// (30 February, hour 24).
FILETIME64 LocalTimeFieldsToFileTime(const std::array<QString, 6>& texts, int msec = 0);
