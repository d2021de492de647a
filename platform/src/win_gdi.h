// The user-mode GDI calls the window manager draws with (frames, dialog backgrounds, the
// colours of WM_CTLCOLOR*, the dialog font's base units). Weak until user-mode GDI is in the
// same library: a missing one is null and the manager draws nothing.
#pragma once

#include "vxp/user.h"

#define VXP_WEAK extern "C" __attribute__((weak))
VXP_WEAK int FillRect(HDC dc, const RECT* rect, HBRUSH brush);
VXP_WEAK HBRUSH GetSysColorBrush(int index);
VXP_WEAK DWORD GetSysColor(int index);
VXP_WEAK COLORREF SetTextColor(HDC dc, COLORREF color);
VXP_WEAK COLORREF SetBkColor(HDC dc, COLORREF color);
VXP_WEAK int SetBkMode(HDC dc, int mode);
VXP_WEAK HFONT CreateFontW(int height, int width, int escapement, int orientation, int weight,
                           DWORD italic, DWORD underline, DWORD strike_out, DWORD charset,
                           DWORD out_precision, DWORD clip_precision, DWORD quality,
                           DWORD pitch_and_family, LPCWSTR face);
VXP_WEAK HGDIOBJ SelectObject(HDC dc, HGDIOBJ object);
VXP_WEAK BOOL DeleteObject(HGDIOBJ object);
VXP_WEAK HGDIOBJ GetStockObject(int index);
VXP_WEAK BOOL GetTextExtentPoint32W(HDC dc, LPCWSTR text, int count, SIZE* size);
VXP_WEAK BOOL TextOutW(HDC dc, int x, int y, LPCWSTR text, int count);
VXP_WEAK HDC CreateCompatibleDC(HDC dc);
VXP_WEAK BOOL DeleteDC(HDC dc);
VXP_WEAK int GetDeviceCaps(HDC dc, int index);
VXP_WEAK int GetSystemMetrics(int index);
#undef VXP_WEAK

namespace vxp {
// Classic values the manager uses when user-mode GDI answers nothing.
constexpr int kColorWindow = 5;       // COLOR_WINDOW
constexpr int kColorWindowText = 8;   // COLOR_WINDOWTEXT
constexpr int kColorActiveCaption = 2;
constexpr int kColorCaptionText = 9;
constexpr int kColorBtnFace = 15;
constexpr int kColorBtnText = 18;
constexpr int kColorWindowFrame = 6;
constexpr int kTransparent = 1;       // SetBkMode
constexpr int kDefaultGuiFont = 17;   // DEFAULT_GUI_FONT
constexpr int kLogPixelsY = 90;       // GetDeviceCaps LOGPIXELSY
constexpr int kScreenWidth = 1024;
constexpr int kScreenHeight = 768;
constexpr int kCaptionHeight = 18;    // the caption bar inside the frame
constexpr int kDlgFrame = 3;
constexpr int kThickFrame = 4;
constexpr int kEdge = 2;
}  // namespace vxp
