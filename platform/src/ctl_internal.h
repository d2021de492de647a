// What the system control classes share: their state kept behind the window's first extra
// bytes, notifications to the parent, the colours the parent chooses, and the classic 3-D
// drawing. Controls reach the window manager and the drawing layer only through public calls.
#pragma once

#ifndef VXP_BUILDING
#error "platform/src headers are private to the platform library"
#endif

#include <algorithm>
#include <string>
#include <vector>

#include "vxp/commctrl.h"
#include "vxp/gdi_user.h"
#include "vxp/user.h"

namespace vxp {

// Signed client coordinates of a mouse message.
inline int CtlX(LPARAM l) { return static_cast<SHORT>(LOWORD(l)); }
inline int CtlY(LPARAM l) { return static_cast<SHORT>(HIWORD(l)); }
// Extra window bytes every control class asks for: its state pointer at offset 0.
constexpr int kCtlExtra = 8;

// What every control keeps: its font (WM_SETFONT) and whether it has the focus.
struct CtlBase {
  HFONT font = nullptr;
  bool focused = false;
  virtual ~CtlBase() = default;
};

template <class T>
T* CtlState(HWND window) {
  return static_cast<T*>(reinterpret_cast<CtlBase*>(GetWindowLongPtrW(window, 0)));
}

// Runs a control's handler with its state: made at WM_NCCREATE, freed after WM_NCDESTROY.
// T has LRESULT Handle(HWND, UINT, WPARAM, LPARAM). No exception leaves a window procedure.
template <class T>
LRESULT CtlProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  try {
    T* s = CtlState<T>(window);
    if (!s) {
      if (message != WM_NCCREATE) return DefWindowProcW(window, message, wparam, lparam);
      s = new T();
      LONG_PTR value = reinterpret_cast<LONG_PTR>(static_cast<CtlBase*>(s));
      SetWindowLongPtrW(window, 0, value);
      if (GetWindowLongPtrW(window, 0) != value) {
        // A class made with too few extra bytes has no room for the state: no window.
        delete s;
        return FALSE;
      }
    }
    if (message == WM_NCDESTROY) {
      LRESULT r = s->Handle(window, message, wparam, lparam);
      SetWindowLongPtrW(window, 0, 0);
      delete s;
      return r;
    }
    return s->Handle(window, message, wparam, lparam);
  } catch (...) {
    return 0;
  }
}

// The messages every control answers the same way (font, focus flag); true when handled.
bool CtlCommon(CtlBase& s, HWND window, UINT message, WPARAM wparam, LPARAM lparam,
               LRESULT* result);

DWORD CtlStyle(HWND window);
std::u16string CtlText(HWND window);
HFONT CtlFont(const CtlBase& s);
// WM_COMMAND (id, code) to the parent.
void CtlCommand(HWND window, UINT code);
// WM_NOTIFY to the parent with hdr filled in; returns the parent's answer.
LRESULT CtlNotify(HWND window, NMHDR* hdr, UINT code);
// Asks the parent for the control's colours (WM_CTLCOLOR*); selects the font into dc.
HBRUSH CtlColors(HWND window, HDC dc, UINT ctlcolor, const CtlBase& s);

// A paint pass: BeginPaint for WM_PAINT, or the given DC for WM_PRINTCLIENT / WM_PAINT with a
// DC in wParam.
class CtlPainter {
 public:
  CtlPainter(HWND window, WPARAM wparam);
  ~CtlPainter();
  CtlPainter(const CtlPainter&) = delete;
  CtlPainter& operator=(const CtlPainter&) = delete;
  HDC dc() const { return dc_; }
  const RECT& client() const { return client_; }

 private:
  HWND window_;
  HDC dc_ = nullptr;
  bool own_ = false;
  PAINTSTRUCT ps_{};
  RECT client_{};
};

// Drawing helpers in the classic look.
void CtlFill(HDC dc, const RECT& r, int sys_color);
void CtlFillColor(HDC dc, const RECT& r, COLORREF color);
void CtlRaised(HDC dc, RECT r, bool pressed = false);
void CtlSunken(HDC dc, RECT r);
void CtlLine(HDC dc, int x1, int y1, int x2, int y2, COLORREF color);
// A filled triangle arrow pointing in direction 0 up, 1 down, 2 left, 3 right.
void CtlArrow(HDC dc, const RECT& r, int direction, COLORREF color);
// Text in r with DrawTextW flags, transparent, in color.
void CtlDrawText(HDC dc, const std::u16string& text, RECT r, UINT format, COLORREF color);
int CtlTextWidth(HDC dc, const std::u16string& text);
// The height of a line of the control's font.
int CtlLineHeight(HWND window, const CtlBase& s);

// The list model shared by LISTBOX and COMBOBOX: strings or owner data, item data, heights
// and selection.
struct CtlListItem {
  std::u16string text;
  ULONG_PTR data = 0;
  bool selected = false;
  int height = 0;
};

// Case-blind comparison as the list boxes sort and search.
int CtlCompareNoCase(const std::u16string& a, const std::u16string& b);
bool CtlStartsNoCase(const std::u16string& text, const std::u16string& prefix);

// The window procedures of the classes (ctl_register.cpp registers them).
LRESULT CtlButtonProc(HWND, UINT, WPARAM, LPARAM);
LRESULT CtlStaticProc(HWND, UINT, WPARAM, LPARAM);
LRESULT CtlEditProc(HWND, UINT, WPARAM, LPARAM);
LRESULT CtlListBoxProc(HWND, UINT, WPARAM, LPARAM);
LRESULT CtlComboProc(HWND, UINT, WPARAM, LPARAM);
LRESULT CtlComboListProc(HWND, UINT, WPARAM, LPARAM);
LRESULT CtlScrollBarProc(HWND, UINT, WPARAM, LPARAM);
LRESULT CtlTrackbarProc(HWND, UINT, WPARAM, LPARAM);
LRESULT CtlUpDownProc(HWND, UINT, WPARAM, LPARAM);
LRESULT CtlTabProc(HWND, UINT, WPARAM, LPARAM);
LRESULT CtlTreeProc(HWND, UINT, WPARAM, LPARAM);
LRESULT CtlListViewProc(HWND, UINT, WPARAM, LPARAM);

}  // namespace vxp
