#pragma once
// The main window's designed actions: name, category, caption and default
// keys as 16-bit shortcut codes (virtual key in the low byte, Shift 0x2000,
// Ctrl 0x4000, Alt 0x8000), in the action list's order. The order decides
// ties on the function-key bar.
#include "foundation/ShortCut.h"

#include <QString>

#include <cstdint>
#include <vector>

struct ActionDef {
    const char* Name;
    const char* Category;
    QString Caption;
    std::vector<std::uint16_t> Keys; // primary first
    QString Hint = {};               // tool tip and status text
};

const std::vector<ActionDef>& DesignedActions();
