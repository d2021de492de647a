// Test hook of the control-message chain: stands in for the built-in control hook at its head,
// so a test can make it answer. Per thread; for tests only.
#pragma once

#include "ui64/engine/ui_engine.h"

using UiControlHookFn = int (*)(DriverContext* ctx, PageDesc* page, ControlDesc* control,
                                uint32_t message, WPARAM wparam, LPARAM lparam);

// The chain calls hook instead of UiBuiltInControlHook; null restores the real one.
void UiTestReplaceBuiltInControlHook(UiControlHookFn hook);
