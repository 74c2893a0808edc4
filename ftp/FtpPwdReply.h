#pragma once
// What the first line of a PWD reply (257) may name. Servers write the
// folder in more than one way: between quotes with a quote in it doubled,
// between quotes with a quote in it as it is (so the line alone cannot
// tell `"/q"x" is here` from a folder /q and a remark), or with no quotes
// at all ("257 /sub"). A session that knows where it should stand takes
// the reading that names that folder; one that does not, takes a reading
// only where there is one.
#include <QString>
#include <QStringList>
#include <optional>

// The folders the line may name, distinct, the likeliest first: the path
// from the first quote up to the next one not doubled (a doubled quote
// standing for one); the text up to the last quote that ends a word, with
// doubled quotes read as one and as it stands; for a line that begins
// with "/" or holds no quote, its first word where that is an absolute
// path. A quote ends a word where a blank or
// the end of the line follows it; the first reading counts only where its
// quote does, unless no other quote does. Empty readings are left out.
// The work is linear in the line's length.
QStringList PwdReadings(const QString& line);

// The reading that names folder (an absolute path): folder itself, or the
// same path written otherwise (a trailing "/", "//", "." or ".." steps).
// None where no reading does.
std::optional<QString> PwdReadingOf(const QStringList& readings, const QString& folder);
