// Test hooks of the sub-dialog runner: make its allocations (the file-dialog block, the page
// array of a nested sheet) fail. Per thread; for tests only.
#pragma once

#include <cstdint>

// The next `count` allocations of the runner succeed, every later one fails; -1 turns it off.
void UiTestFailSubDialogAllocAfter(int32_t count);
