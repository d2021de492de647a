// What the property-sheet engine of the user-interface build alone offers: the lookups by
// window (ui_page_windows.cpp), the control-message chain (ui_control_dispatch.cpp) and the
// built-in control hook at its head (ui_builtin_hook.cpp). The renderer and the interface
// library have no windows: their module tables hold an empty control handler instead.
#pragma once

#include <cstdint>

#include "ui64/engine/common/ui_services.h"
#include "vxp/types.h"

// The page whose run-time window is window; null if none (or for a null window).
PageDesc* UiFindPageByHwnd(DriverContext* ctx, HWND window);
// The control whose run-time window is window, on the page or, for a null page, on the pages
// of the context in table order; null if none.
ControlDesc* UiFindControlByHwnd(DriverContext* ctx, PageDesc* page, HWND window);

// Offers a message of a page (null control) or of a control to the built-in control hook,
// then to the feature modules' control handlers in table order. Returns the first non-zero
// answer, or 0: only then do the control kind and the previous window procedure see it.
int UiDispatchControlMessage(DriverContext* ctx, PageDesc* page, ControlDesc* control,
                             uint32_t message, WPARAM wparam, LPARAM lparam);
// The engine's own handler at the head of the chain: list refreshers, tray labels and the
// other built-in control behaviour. Non-zero when it handled the message.
int UiBuiltInControlHook(DriverContext* ctx, PageDesc* page, ControlDesc* control,
                         uint32_t message, WPARAM wparam, LPARAM lparam);
