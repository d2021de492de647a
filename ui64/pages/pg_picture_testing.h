// What the tests replace in the picture composer: the theme library and the common controls
// version, which the stand-in machine does not have. Per process; null or -1 restores the
// library look-ups by name.
#pragma once

#include "vxp/gdi.h"
#include "vxp/gdi_user.h"
#include "vxp/types.h"

// The entry points of the theme library the composer uses.
struct PgThemeApi {
  HANDLE (*openThemeData)(HWND window, const WCHAR* class_list);
  LONG (*closeThemeData)(HANDLE theme);
  LONG (*drawThemeBackground)(HANDLE theme, HDC dc, int part, int state, const RECT* rect,
                              const RECT* clip);
  BOOL (*isThemeActive)();
};
void PgTestReplaceThemeApi(const PgThemeApi* api);
void PgTestReplaceComctlVersion(int version);
