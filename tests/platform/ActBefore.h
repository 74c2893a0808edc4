#pragma once
// An act of the test run right before a given call of this test program (in
// the program's code or in a library it loads): another program's race,
// made exact. ActBefore.cpp defines open, openat, opendir and read in place
// of the C library's for the whole test program (a definition of the
// program's own comes first, for the libraries it loads too), and passes
// every call on unchanged; link it into a test binary of its own.
#include <functional>
#include <string>

namespace actbefore {

// act runs once, right before the next open (open, openat, opendir) of a
// path whose last part is name.
void BeforeOpening(const std::string& name, std::function<void()> act);
// act runs once, right before the next read from the file that is at path
// now (its device and inode).
void BeforeReading(const std::string& path, std::function<void()> act);
// Whether the act has run.
bool Done();
// Forgets an act that has not run.
void Clear();

} // namespace actbefore
