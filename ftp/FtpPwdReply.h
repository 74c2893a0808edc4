#pragma once
// What the first line of a PWD reply (257) may name. Servers write the
// folder in more than one way: between quotes with a quote in it doubled,
// between quotes with a quote in it as it is (so the line alone cannot
// tell `"/q"x" is here` from a folder /q and a remark), or with no quotes
// at all ("257 /sub", "257 /my files is the current directory.", where
// only the folder tells where its path ends). A session that knows where
// it should stand takes the reading that names that folder; one that does
// not, takes a reading only where there is one.
#include <QString>
#include <QStringList>
#include <optional>

// The most readings of an unquoted line PwdReadings gives, and the most
// characters they hold in all: a path with more blanks than that is read
// only where the session knows it.
inline constexpr qsizetype kMaxPwdReadings = 32;
inline constexpr qsizetype kMaxPwdReadingChars = qsizetype(1) << 20;

// The folders the line may name, distinct, the likeliest first: the path
// as the standard writes it (a 257 to PWD or MKD), from the first quote up
// to the next one not doubled, a doubled quote read as one; the
// text up to the last quote that ends a word, with doubled quotes read as
// one and as it stands; for a line that begins with "/" or holds no quote,
// where it begins with "/": the line where it has no blank, else each part
// of it that ends where a word does, the shortest first, up to the whole
// line (at most kMaxPwdReadings of them). A quote ends a word where a
// blank or the end of the line follows it; the first reading counts only
// where its quote does, unless no other quote does. Empty readings are
// left out. The work is linear in the line's length.
QStringList PwdReadings(const QString& line);

// The reading that names folder (an absolute path): folder itself, or the
// same path written otherwise (a trailing "/", "//", "." or ".." steps).
// None where no reading does.
std::optional<QString> PwdReadingOf(const QStringList& readings, const QString& folder);
