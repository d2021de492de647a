// What the window system, the controls and the user-mode drawing calls of the platform ask of
// each other. Three parts: the window manager (windows, classes, messages, dialogs, input:
// win_*.cpp), the system control classes (ctl_*.cpp) and user-mode GDI over the engine's
// surfaces (ugdi_*.cpp). Each part reaches the others only through these calls.
#pragma once

#ifndef VXP_BUILDING
#error "platform/src headers are private to the platform library"
#endif

#include "vxp/types.h"
#include "vxp/user.h"

namespace vxp {

// ---- Window manager (win_*.cpp) ----

// A system class as the controls describe it; registered for every thread, never unregistered.
struct WinSystemClass {
  const char16_t* name;  // "BUTTON", "msctls_trackbar32", ...
  WNDPROC proc;
  UINT style;            // CS_*
  int windowExtra;       // cbWndExtra bytes
};
void WinRegisterSystemClass(const WinSystemClass& cls);

// Where a window draws: its top-level window, the offset of its client area (or, with
// client false, of the whole window) in the top-level window's surface, and the part of that
// area no parent clips, in the same coordinates. false for a bad handle.
bool WinGetPaintTarget(HWND window, bool client, HWND* top, POINT* origin, RECT* clip);

// ---- System control classes (ctl_*.cpp) ----

// Registers every system control class with WinRegisterSystemClass; the window manager calls
// it once, before the first class lookup.
void CtlRegisterSystemClasses();

// ---- User-mode GDI (ugdi_*.cpp) ----

// The stand-in screen: ScreenWidth / ScreenHeight of machine.ini (1024 x 768 unset), the one
// size that GetSystemMetrics, the desktop window and centred dialogs all use.
int UgdiScreenWidth();
int UgdiScreenHeight();

// A device context on the window's area of its top-level window's surface (GetDC,
// GetWindowDC, BeginPaint), clipped to what WinGetPaintTarget answers. Released with
// ReleaseDC / EndPaint (they call DeleteDC on it).
HDC UgdiCreateWindowDC(HWND window, bool client);
// The window manager resized or destroyed a top-level window: its surface follows (a 0 size
// frees it).
void UgdiResizeWindowSurface(HWND top, int width, int height);
// Writes the rectangle of a top-level window's surface as a PNG file (a Windows path).
BOOL UgdiSaveWindowPng(HWND top, const RECT& rect, LPCWSTR path);

}  // namespace vxp
