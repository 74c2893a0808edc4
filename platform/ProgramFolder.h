#pragma once
// The folder of the running program file (no trailing "/"): where the
// program finds its own libraries and plug-ins.
#include <QString>

namespace platform {

QString ProgramFolder();

} // namespace platform
