#pragma once
// The simple replace takes its replacement as written: "$0", "\U" and the
// like are characters of the new name. One table for the bulk-rename
// dialog's test and the names the workers leave on disk; the rows that hold
// nothing special, or nothing the rename format reads, are controls.
struct SimpleReplaceCase {
    const char* what;
    const char* name;
    const char* text;
    const char* replacement;
    const char* renamed;
};

inline constexpr SimpleReplaceCase kSimpleReplaceCases[] = {
    {"plain", "a_b.txt", "_", "x", "axb.txt"},
    {"whole match", "a_b.txt", "_", "$0", "a$0b.txt"},
    {"first group", "a_b.txt", "_", "$1", "a$1b.txt"},
    {"two dollars", "a_b.txt", "_", "$$", "a$$b.txt"},
    {"upper case", "abc.txt", "b", "\\U", "a\\Uc.txt"},
    {"lower case", "ABC.TXT", "B", "\\L", "A\\LC.TXT"},
    {"upper case of a group", "abc.txt", "b", "\\U$2", "a\\U$2c.txt"},
    {"backslashes", "a_b.txt", "_", "\\\\", "a\\\\b.txt"},
    {"ampersand", "a_b.txt", "_", "&", "a&b.txt"},
    {"recursion", "a_b.txt", "_", "(?1)", "a(?1)b.txt"},
};
