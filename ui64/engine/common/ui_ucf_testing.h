// Test hooks of the feature-module framework: make its allocations fail and count the blocks
// it holds. Process-wide counter, per-thread failure budget; for tests and the fuzzer only.
#pragma once

#include <cstdint>

// The next `count` allocations of the framework (list, table copy, private buffers) succeed,
// every later one fails; -1 turns it off. Per thread.
void UiTestFailUcfAllocAfter(int32_t count);
// Blocks the framework has allocated and not yet freed, over every context of the process.
int64_t UiTestUcfLiveBlocks();
