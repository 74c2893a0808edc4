/*
 * One atomic flag: EndSession sets it, ResetSessionEnd clears it, SessionEnding reads it relaxed.
 */
#include "foundation/SessionEnd.h"

#include <atomic>

namespace {
std::atomic<bool> g_ending{false};
} // namespace

void EndSession() { g_ending = true; }

bool SessionEnding() { return g_ending.load(std::memory_order_relaxed); }

void ResetSessionEnd() { g_ending = false; }
