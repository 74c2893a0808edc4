#pragma once
// Version texts of our binaries and the small display texts shared by
// several windows.
#include "platform/FileTime.h"

#include <QString>
#include <cstdint>

// The twelve version keys, in the order GetFileVersionStrings takes them.
inline constexpr const char* kVersionKeys[12] = {
    "ProductName",  "ProductVersion", "OriginalFilename", "FileDescription", "FileVersion",  "CompanyName",
    "LegalCopyright", "LegalTrademarks", "InternalName", "PrivateBuild",    "SpecialBuild", "Comments"};

// Reads the version strings that the build wrote into the file's
// ".note.vesk2.version" section (vesk2_version_note in CMake), without
// loading the file. A null output is not wanted. A binary without the note
// gives empty strings; a file that cannot be read or is not a program or
// library throws OsError.
void GetFileVersionStrings(const QString& fileName, QString* productName, QString* productVersion,
                           QString* originalFilename, QString* fileDescription, QString* fileVersion,
                           QString* companyName, QString* legalCopyright, QString* legalTrademarks,
                           QString* internalName, QString* privateBuild, QString* specialBuild, QString* comments);

// ProductVersion + "." + Comments; stripBitness removes ".32bit" and
// ".64bit" from the comments. Throws as GetFileVersionStrings.
QString GetProgramVersionText(const QString& fileName, bool stripBitness);

// 1 when first is greater, -1 when smaller, 0 when equal. Pieces between
// dots compare right-aligned ('9' < '10', '1' < '1.0', 'beta' < 'release').
int CompareVersion(const QString& first, const QString& second);

// "hh:mm:ss" (hours not reduced; milliseconds dropped).
QString FormatElapsedTime(std::uint32_t ms);

// time - minutes (a negative count moves forward), wrapping in 64 bits.
FILETIME64 FileTimeMinusMinutes(FILETIME64 time, std::int64_t minutes);
