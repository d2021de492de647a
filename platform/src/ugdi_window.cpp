// Device contexts of windows: each top-level window draws into a surface of its own size.
#include "platform/src/internal.h"
#include "platform/src/win_internal.h"

namespace vxp {

// Placeholder until user-mode GDI is built.
HDC UgdiCreateWindowDC(HWND, bool) { return nullptr; }
void UgdiResizeWindowSurface(HWND, int, int) {}
BOOL UgdiSaveWindowPng(HWND, const RECT&, LPCWSTR) { return FALSE; }

}  // namespace vxp
