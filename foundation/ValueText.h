#pragma once
// Text forms of the values kept in the settings files: integers in decimal or
// hexadecimal after "0x" or "$", floats, dates and times. The INI stores,
// the colour texts and the settings library all parse and print through here
// so the three settings files read back what they wrote.
#include "platform/FileTime.h" // TDateTime

#include <QString>

// Decimal with an optional sign, or hexadecimal after "$", "0x" or "0X"
// (up to 32 bits; 0x80000000 and above wrap to negative, as colour values
// need). Leading blanks are skipped; anything else makes it fail.
bool TryStrToInt(const QString& text, int& value);
int StrToIntDef(const QString& text, int def);
QString IntToStr(int value);

// Shortest text that reads back to the same double; "nan", "inf", "-inf".
QString FloatToStr(double value);
bool TryStrToFloat(const QString& text, double& value);

// TDateTime texts: "yyyy/MM/dd", "hh:mm:ss" and "yyyy/MM/dd hh:mm:ss"
// (local wall-clock time, to the second).
QString DateToStr(TDateTime value);
QString TimeToStr(TDateTime value);
QString DateTimeToStr(TDateTime value);
bool TryStrToDate(const QString& text, TDateTime& value);
bool TryStrToTime(const QString& text, TDateTime& value);
// Accepts a date, a date and a time, or a time alone.
bool TryStrToDateTime(const QString& text, TDateTime& value);
