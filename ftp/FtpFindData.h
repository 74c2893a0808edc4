#pragma once
// Remote entries as the conflict rules see them: find data filled from a
// name, a size and a time text ("yyyymmddhhnnss", as MDTM gives it), or from
// a listing entry. A time that cannot be read is left unknown
// (UnknownFileTime), never taken for some fixed date, and so is a size
// nobody gave (UnknownFileSize), never taken for 0.
#include "commands/CopyConflict.h"
#include "ftp/FtpListing.h"
#include "platform/FindFile.h"

#include <QString>
#include <cstdint>

class TFtpEx;

// name (cut to 259 characters), size (negative: UnknownFileSize), and the
// time text read as UTC and moved back by minutes, in all three times. An
// unreadable time text gives UnknownFileTime.
void MakeFtpFindData(platform::FindData& out, const QString& name, const QString& timeText, std::int64_t size,
                     std::int64_t minutes);

// The time of a listing entry: UTC for MLSD, else the server's clock moved
// back by the site's time zone; UnknownFileTime when the entry has none.
FILETIME64 ListItemFileTime(const FtpListItem& item, std::int64_t timeZoneMinutes);

// The fourteen digits of an MDTM reply, or empty when the server refused
// the command or its reply holds no time. Everything else passes on: a
// stop (FtpStopped, 中止), a lost session (a reply that ends it, 421,
// included: FtpTransportError in the server's words), a name that cannot
// be sent.
QString MdtmTimeText(TFtpEx& connection, const QString& path);

// The minutes MDTM times are moved back by: the site's time zone when its
// server answers MDTM in local time, else 0.
std::int64_t MdtmZoneShift(const TFtpEx& connection);
