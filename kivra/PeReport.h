#pragma once
// Texts made from the two raw headers (ASCII only).
#include <cstdint>
#include <string>

namespace kivra {

// "x64", "IA64", "x86", else the number as "%04x".
std::string PeMachineText(std::uint16_t machine);
// "DLL ", "EXE ", "32B ", "SYS " for the flags that are set, in that order.
std::string PeKindText(std::uint16_t characteristics);
// The field-by-field report with CR LF line ends.
std::string PeReport(const unsigned char* dos, const unsigned char* nt);

} // namespace kivra
