// Scroll bars, track bars and spins: ranges, positions, scrolling and the drawn scroll bar.
#include <algorithm>
#include <cstdint>

#include "common/base/context.h"
#include "common/items/itm_store.h"
#include "common/items/itm_units.h"
#include "ui64/engine/ui_control_procs.h"
#include "ui64/engine/ui_kind_common.h"
#include "ui64/engine/ui_page_engine.h"
#include "ui64/pages/pg_pictures.h"
#include "vxp/commctrl.h"
#include "vxp/gdi.h"
#include "vxp/gdi_user.h"
#include "vxp/module.h"
#include "vxp/prsht.h"
#include "vxp/user.h"

namespace {

// A bar bound to an item without a Numeric record runs over 0..200; a spin over -100..100.
constexpr int32_t kBarMinimum = 0;
constexpr int32_t kBarMaximum = 200;
constexpr int32_t kSpinMinimum = -100;
constexpr int32_t kSpinMaximum = 100;
// The page step of scroll bars without a track bitmap. Spins pass 0 instead, so page requests do
// not move them.
constexpr int kBarPageStep = 10;

// Kind data of tag 3, as u16 words: tag, line step, page step, track bitmap id (0: none).
struct BarData {
  int line = 1;
  int page = 0;
  uint16_t bitmap = 0;
};

// The steps of the control: the record's own only when it names a track bitmap.
BarData BarSteps(const ControlDesc* control, int default_page) {
  BarData data;
  data.page = default_page;
  const uint16_t* words = UiGetKindExtra(control, kUiKindDataScrollBar);
  // A record without a bitmap is ignored as a whole: the words 3, 5, 20, 0 still give a line step
  // of 1 and the caller's page step.
  if (words && words[3] != 0) {
    // The steps are stored as unsigned words but read as signed 16-bit numbers.
    data.line = static_cast<int16_t>(words[1]);
    data.page = static_cast<int16_t>(words[2]);
    data.bitmap = words[3];
  }
  return data;
}

uint16_t TrackBitmap(const ControlDesc* control) {
  const uint16_t* words = UiGetKindExtra(control, kUiKindDataScrollBar);
  // 0 stands both for no record and for a record that names no bitmap.
  return words ? words[3] : 0;
}

// A module answering event 58 turns the bar round: its left end stands for the larger values.
bool Mirrored(DriverContext* ctx, ControlDesc* control) {
  // The value starts at 0, so a bar no module answers for is not mirrored. The modules are asked
  // anew on each call; nothing is remembered between drawing and scrolling.
  UcfControlValueRecord record{control, 0};
  UiRaiseUcfEvent(ctx, kUcfEvMirroredBar, &record);
  return record.value != 0;
}

int32_t ShownValue(const DriverContext* ctx, const SettingItem* row) {
  // The low 32 bits are read as a signed number, so 0xFFFFFFFF is -1.
  return static_cast<int32_t>(ItmGetItemShownValue(ctx, row) & 0xFFFFFFFFu);
}

void BarRange(HWND window, int32_t* minimum, int32_t* maximum) {
  // The ends start at 0, so a window that does not answer gives the range 0 to 0, which
  // UiDrawScrollBar then leaves undrawn.
  int low = 0, high = 0;
  SendMessageW(window, SBM_GETRANGE, reinterpret_cast<WPARAM>(&low),
               reinterpret_cast<LPARAM>(&high));
  *minimum = low;
  *maximum = high;
}

int32_t Clamp(int64_t value, int32_t minimum, int32_t maximum) {
  // std::clamp needs ordered ends, so a reversed range collapses to its minimum. The 64-bit input
  // lets callers add a step to any 32-bit position without overflow.
  if (maximum < minimum) maximum = minimum;
  return static_cast<int32_t>(std::clamp<int64_t>(value, minimum, maximum));
}

// The value a scroll or spin request asks for, from the current position. Codes that move by
// nothing (or are unknown) leave it as it is.
int64_t Requested(int64_t position, WPARAM wparam, int64_t back_line, int64_t back_page,
                  int64_t fore_line, int64_t fore_page, bool horizontal) {
  // The steps carry their own sign: the scroll bar passes a negative back step, the spin a
  // positive one, because its up arrow raises the value.
  switch (LOWORD(wparam)) {
    case SB_LINELEFT: return position + back_line;   // SB_LINEUP
    case SB_LINERIGHT: return position + fore_line;  // SB_LINEDOWN
    case SB_PAGELEFT: return position + back_page;   // SB_PAGEUP
    case SB_PAGERIGHT: return position + fore_page;  // SB_PAGEDOWN
    case SB_THUMBPOSITION:
    case SB_THUMBTRACK:
      // The message carries the thumb position in 16 bits, read as signed so that 0xFFFB is -5.
      return static_cast<int16_t>(HIWORD(wparam));
    case SB_LEFT:  // SB_TOP: a press on the far end moves one step, not to the end
      return horizontal ? position - 1 : position;
    case SB_RIGHT:  // SB_BOTTOM
      return horizontal ? position + 1 : position;
    default:
      return position;
  }
}

// A greyed control's window is disabled; it is never enabled again here.
void DisableWhenGreyed(const ControlDesc* control, HWND window) {
  if (UiGreyState(control) != 0 && IsWindowEnabled(window)) EnableWindow(window, FALSE);
}

// Kind 84 draws its own face: the visual styles are turned off for it.
void DropTheme(HWND window) {
  using SetThemeFn = HRESULT (*)(HWND, const WCHAR*, const WCHAR*);
  // The library and its function are looked up at run time; where either is absent the bar just
  // keeps its theme.
  HMODULE library = LoadLibraryW(u"UxTheme.DLL");
  if (!library) return;
  auto set_theme = reinterpret_cast<SetThemeFn>(GetProcAddress(library, "SetWindowTheme"));
  if (set_theme) set_theme(window, u" ", u" ");
  FreeLibrary(library);
}

// A minus mark in the rectangle (2 pixels high at its vertical centre) and, for plus, a bar
// 2 pixels wide at its horizontal centre inset by inset from top and bottom.
void DrawSign(HDC dc, const RECT& r, int top, int bottom, bool plus, int inset, COLORREF color) {
  // A mark is 2 pixels thick around the centre: between 0 and 16 it starts at 7 and covers rows 7
  // and 8.
  const int middle = (top + bottom) / 2 - 1;
  RECT minus{r.left, middle, r.right, middle + 2};
  UiFillRectangle(dc, &minus, color);
  if (plus) {
    const int centre = (r.left + r.right) / 2 - 1;
    RECT bar{centre, top + inset, centre + 2, bottom - inset};
    UiFillRectangle(dc, &bar, color);
  }
}

// The track picture, copied over the track in one step.
void DrawTrack(DriverContext* ctx, PageDesc* page, ControlDesc* control, HWND window, HDC dc,
               const RECT& track, uint16_t bitmap_id) {
  // The bitmap is loaded here just to learn its size. The drawing call takes the id, so this
  // handle can go before it.
  HBITMAP bitmap = PgLoadBitmapById(ctx, bitmap_id);
  if (!bitmap) return;
  BITMAP info{};
  const bool sized = GetObjectW(bitmap, sizeof info, &info) != 0;
  DeleteObject(bitmap);
  if (!sized) return;
  // The batch opens only once the size is known, so no early return can leave it without its end.
  PgBeginPictureBatch(ctx);
  // The picture keeps its own size from the track's top left corner; it is not stretched to the
  // track.
  const RECT at{track.left, track.top, track.left + info.bmWidth, track.top + info.bmHeight};
  PgDrawBitmapElement(ctx, page, control, dc, &at, 0, 0, bitmap_id, kPgDrawCanvas, 1);
  PgEndPictureBatch(ctx, window, &track);
}

// The value popup over a pressed arrow of a drawn bar: a pressed button with the arrow's sign.
HWND ShowArrowPopup(DriverContext* ctx, PageDesc* page, ControlDesc* control, HWND bar,
                    bool left_arrow, int arrow) {
  RECT bar_rect{};
  GetWindowRect(bar, &bar_rect);
  const int height = bar_rect.bottom - bar_rect.top;
  // The popup covers the pressed arrow exactly, in screen coordinates, since a WS_POPUP window is
  // placed on the screen.
  const int x = left_arrow ? bar_rect.left : bar_rect.right - arrow;
  HWND owner = nullptr;
  if (PageDesc* current = UiFindPage(ctx, static_cast<uint16_t>(ctx->pageId))) {
    owner = current->window;
  }
  HWND popup = CreateWindowExW(0, u"STATIC", u"", WS_POPUP, x, bar_rect.top, arrow, height,
                               owner, nullptr, UiGetResourceModule(ctx), nullptr);
  if (!popup) return nullptr;
  // Showing it without activation leaves the focus and the active window where they were.
  ShowWindow(popup, SW_SHOWNOACTIVATE);
  if (HDC dc = GetDC(popup)) {
    const RECT face{0, 0, arrow, height};
    UiDraw3DButton(ctx, page, control, nullptr, dc, &face, 2, 1, 1);
    // The right arrow of a plain bar and the left arrow of a mirrored one get the plus; the other
    // two cases get the minus.
    const bool increases = left_arrow == Mirrored(ctx, control);
    const RECT inner{4, 0, arrow - 4, height};
    DrawSign(dc, inner, 0, height, increases, 4, RGB(0, 0, 0));
    ReleaseDC(popup, dc);
  }
  // The face was drawn straight into the window. Marking it valid keeps the static control's own
  // first paint from wiping it.
  ValidateRect(popup, nullptr);
  return popup;
}

// WM_LBUTTONDOWN of a drawn bar, with the scratch page whose window receives the popup.
int PressDrawnBar(DriverContext* ctx, PageDesc* page, ControlDesc* control, HWND window,
                  LPARAM lparam) {
  // The page's window field is the output here: null means no popup. The old value is lost, so the
  // caller must pass a scratch page, and it owns the popup it gets back.
  if (page) page->window = nullptr;
  RECT r{};
  GetWindowRect(window, &r);
  const int width = r.right - r.left;
  const int arrow = UiGetScrollArrowWidth();
  // The coordinate is signed: a point left of the window is negative and must not turn into a
  // large positive number.
  const int x = static_cast<int16_t>(LOWORD(lparam));
  // With arrows 17 wide on a bar of 200, x from 18 to 182 is the track; 17 and below is the left
  // arrow, 183 and above the right one.
  if (x > arrow && x < width - arrow) return 0;  // on the track: the bar's own tracking
  HWND popup = ShowArrowPopup(ctx, page, control, window, x <= arrow, arrow);
  if (page) {
    page->window = popup;
  } else if (popup) {
    DestroyWindow(popup);  // nobody to hand it to
  }
  // The answer is 0 with and without a popup, the same as for a message this kind leaves alone.
  return 0;
}

int ScrollBarScroll(DriverContext* ctx, PageDesc* page, ControlDesc* control, HWND window,
                    WPARAM wparam) {
  if (UiGreyState(control) != 0) return 0;
  const BarData steps = BarSteps(control, kBarPageStep);
  const auto position = static_cast<int64_t>(SendMessageW(window, SBM_GETPOS, 0, 0));
  int32_t minimum = 0, maximum = 0;
  BarRange(window, &minimum, &maximum);
  // The new position is worked out in the bar's own direction and held inside the window's current
  // range before any mirroring.
  const int32_t next = Clamp(Requested(position, wparam, -steps.line, -steps.page, steps.line,
                                       steps.page, true),
                             minimum, maximum);
  // A mirrored bar stores the distance from the right end: on 0 to 200, position 150 stores 50.
  // UiScrollBarShowDrawn turns 50 back into 150.
  const int64_t value = Mirrored(ctx, control) ? int64_t{maximum} - next : next;
  // The store must come before the refresh, because the show functions take the bar's position
  // from the bound item.
  UiStoreControlChange(ctx, page, control, static_cast<uint32_t>(value));
  UiRefreshPage(ctx, page, 0);
  return 1;
}

}  // namespace

int UiScrollBarSetup(DriverContext* ctx, PageDesc* page, ControlDesc* control) {
  if (!ctx || !control || !UiKindBoundRow(ctx, control)) return 0;
  HWND window = UiKindWindow(page, control);
  // These limits stand unless the item's Numeric record supplies its own.
  int32_t minimum = kBarMinimum, maximum = kBarMaximum;
  UiControlNumericRange(control, &minimum, &maximum);
  SCROLLINFO info{};
  info.cbSize = sizeof info;
  // Only the range is set here; the position follows from the show functions.
  info.fMask = SIF_RANGE;
  info.nMin = minimum;
  info.nMax = maximum;
  SendMessageW(window, SBM_SETSCROLLINFO, TRUE, reinterpret_cast<LPARAM>(&info));
  SendMessageW(window, SBM_ENABLE_ARROWS, ESB_ENABLE_BOTH, 0);
  // Kind 84 paints its own buttons and thumb, so the system's themed face is switched off once at
  // setup.
  if (control->kind == kUiKindDrawnScrollBar && window) DropTheme(window);
  return 1;
}

int UiScrollBarShow(DriverContext* ctx, PageDesc* page, ControlDesc* control) {
  const SettingItem* row = UiKindBoundRow(ctx, control);
  HWND window = UiKindWindow(page, control);
  if (!row || !window) return 0;
  // The plain kind shows the value as it is and does not ask the modules about mirroring.
  SendMessageW(window, SBM_SETPOS, static_cast<WPARAM>(ShownValue(ctx, row)), TRUE);
  DisableWhenGreyed(control, window);
  return 0;
}

int UiScrollBarShowDrawn(DriverContext* ctx, PageDesc* page, ControlDesc* control) {
  const SettingItem* row = UiKindBoundRow(ctx, control);
  HWND window = UiKindWindow(page, control);
  if (!row || !window) return 0;
  const bool mirrored = Mirrored(ctx, control);
  // The value is held in 64 bits so that subtracting it from the maximum cannot overflow.
  int64_t position = ShownValue(ctx, row);
  if (mirrored) {
    int32_t minimum = kBarMinimum, maximum = kBarMaximum;
    UiControlNumericRange(control, &minimum, &maximum);
    int32_t low = 0, high = 0;
    BarRange(window, &low, &high);
    // The result is held inside the range the window has now, which is read separately from the
    // control's own.
    position = Clamp(int64_t{maximum} - position, low, high);
  }
  // The position must be set before the drawing calls below, because UiDrawScrollBar reads it back
  // from the window to place the thumb.
  SendMessageW(window, SBM_SETPOS, static_cast<WPARAM>(position), TRUE);
  DisableWhenGreyed(control, window);
  if (mirrored) {
    UiDrawScrollBarMarked(ctx, page, control);
  } else {
    UiDrawScrollBarPlain(ctx, page, control);
  }
  return 0;
}

int UiScrollBarOnMessage(DriverContext* ctx, PageDesc* page, ControlDesc* control,
                         uint32_t message, WPARAM wparam, LPARAM lparam) {
  if (!ctx || !control || !UiKindBoundRow(ctx, control)) return 0;
  HWND window = UiKindWindow(page, control);
  if (!window) return 0;
  switch (message) {
    case WM_HSCROLL:
      // The parent gets this message for every bar on it; lparam names the sender, so another
      // bar's request is refused here.
      if (reinterpret_cast<HWND>(lparam) != window) return 0;
      return ScrollBarScroll(ctx, page, control, window, wparam);
    case WM_CTLCOLORSCROLLBAR:
      // A bar with a track picture keeps its track transparent.
      if (control->kind != kUiKindDrawnScrollBar || TrackBitmap(control) == 0) return 0;
      if (page && page->window) {
        SetWindowLongPtrW(page->window, DWLP_MSGRESULT,
                          reinterpret_cast<LONG_PTR>(GetStockObject(NULL_BRUSH)));
      }
      return 1;
    case WM_LBUTTONDOWN:
      // A plain bar leaves the press to the system's own handling; only the drawn kind puts a
      // popup over its arrows.
      if (control->kind != kUiKindDrawnScrollBar) return 0;
      return PressDrawnBar(ctx, page, control, window, lparam);
    default:
      return 0;
  }
}

void UiDrawScrollBar(DriverContext* ctx, PageDesc* page, ControlDesc* control, int mode) {
  if (!ctx || !control) return;
  HWND window = UiKindWindow(page, control);
  if (!window) return;
  // The focus is shown on the thumb alone, through the last two arguments of its button.
  const bool focused = GetFocus() == window;
  HDC dc = UiGetClipDC(ctx, window);
  if (!dc) return;
  int32_t minimum = 0, maximum = 0;
  BarRange(window, &minimum, &maximum);
  const int64_t position = SendMessageW(window, SBM_GETPOS, 0, 0) - int64_t{minimum};
  const int64_t span = int64_t{maximum} - minimum;
  // An empty or reversed range draws nothing, which also keeps the division below from dividing by
  // zero. The DC is still released at the end.
  if (span > 0) {
    RECT c{};
    GetClientRect(window, &c);
    const int arrow = UiGetScrollArrowWidth();
    const RECT track{c.left + arrow, c.top, c.right - arrow, c.bottom};
    // The thumb is as wide as an arrow, so its left edge can travel only the track's width less
    // one arrow.
    const int64_t travel = int64_t{track.right} - track.left - arrow;
    // With a client width of 234 and arrows of 17, the track is 17 to 217 and the travel 183.
    // Position 100 of 200 gives 17 + 91 = 108; the maximum gives 200, where the thumb touches the
    // right arrow.
    const auto thumb_left = static_cast<int>(track.left + travel * position / span);

    const uint16_t bitmap = TrackBitmap(control);
    // The track picture goes first because the thumb is drawn over it; when PgUseDisplayPalette
    // answers non-zero the picture is left out.
    if (bitmap != 0 && PgUseDisplayPalette(nullptr, 0, 0) == 0) {
      DrawTrack(ctx, page, control, window, dc, track, bitmap);
    }

    const COLORREF mark = GetSysColor(COLOR_MENUTEXT);
    const RECT buttons[2] = {{c.left, c.top, c.left + arrow, c.bottom},
                             {c.right - arrow, c.top, c.right, c.bottom}};
    for (int i = 0; i < 2; ++i) {
      UiDraw3DButton(ctx, page, control, nullptr, dc, &buttons[i], 2, 0, 0);
      // With a 17-pixel arrow the sign spans 3 to 13 within the button, clear of its raised edges.
      const RECT inner{buttons[i].left + 3, buttons[i].top, buttons[i].right - 4,
                       buttons[i].bottom};
      // Plain: minus left, plus right; mirrored the other way round.
      const bool plus = (i == 1) == (mode == 0);
      DrawSign(dc, inner, c.top, c.bottom, plus, 4, mark);
    }

    const RECT thumb{thumb_left, c.top, thumb_left + arrow, c.bottom};
    UiDraw3DButton(ctx, page, control, nullptr, dc, &thumb, 2, focused ? 1 : 0, focused ? 1 : 0);
  }
  UiReleaseClipDC(ctx, window, dc);
}

void UiDrawScrollBarPlain(DriverContext* ctx, PageDesc* page, ControlDesc* control) {
  // Mode 0 puts the plus on the right; it changes the signs only, since the position in the window
  // is already in the bar's direction.
  UiDrawScrollBar(ctx, page, control, 0);
}

void UiDrawScrollBarMarked(DriverContext* ctx, PageDesc* page, ControlDesc* control) {
  // Mode 1 goes with a mirrored bar and puts the plus on the left arrow.
  UiDrawScrollBar(ctx, page, control, 1);
}

// Arrow buttons, thumb, popup and the press test all use this one width in pixels; a different
// width in one of them would put clicks and drawing out of step.
int UiGetScrollArrowWidth() { return GetSystemMetrics(SM_CXHSCROLL); }

int UiTrackBarSetup(DriverContext* ctx, PageDesc* page, ControlDesc* control) {
  const SettingItem* row = UiKindBoundRow(ctx, control);
  if (!row) return 0;
  HWND window = UiKindWindow(page, control);
  int32_t minimum = kBarMinimum, maximum = kBarMaximum;
  UiControlNumericRange(control, &minimum, &maximum);
  // The track bar's range message carries 16-bit ends: the low one unsigned, the high signed.
  SendMessageW(window, TBM_SETRANGE, FALSE,
               MAKELPARAM(static_cast<uint16_t>(minimum), static_cast<int16_t>(maximum)));
  // The position follows the range because a track bar forces it into the range it has. The range
  // is set without a redraw, as this message redraws the bar.
  SendMessageW(window, TBM_SETPOS, TRUE, ShownValue(ctx, row));
  return 1;
}

int UiTrackBarShow(DriverContext* ctx, PageDesc* page, ControlDesc* control) {
  const SettingItem* row = UiKindBoundRow(ctx, control);
  HWND window = UiKindWindow(page, control);
  if (!row || !window) return 0;
  SendMessageW(window, TBM_SETPOS, TRUE, ShownValue(ctx, row));
  return 0;
}

int UiTrackBarOnMessage(DriverContext* ctx, PageDesc* page, ControlDesc* control,
                        uint32_t message, WPARAM, LPARAM lparam) {
  const SettingItem* row = UiKindBoundRow(ctx, control);
  HWND window = UiKindWindow(page, control);
  // A horizontal track bar reports through WM_HSCROLL with its window in lparam, so messages of
  // other bars are refused.
  if (!row || !window || message != WM_HSCROLL || reinterpret_cast<HWND>(lparam) != window)
    return 0;
  // The track bar has already moved by itself. Asking it for the position works for every request
  // code and is not limited to the 16 bits the message carries.
  const auto position = static_cast<int32_t>(SendMessageW(window, TBM_GETPOS, 0, 0));
  ItmSetItemShownValue(ctx, const_cast<SettingItem*>(row), static_cast<uint32_t>(position));
  return 1;
}

int UiSpinSetup(DriverContext* ctx, PageDesc* page, ControlDesc* control) {
  if (!ctx || !control || !UiKindBoundRow(ctx, control)) return 0;
  HWND window = UiKindWindow(page, control);
  int32_t minimum = kSpinMinimum, maximum = kSpinMaximum;
  UiControlNumericRange(control, &minimum, &maximum);
  // A length control steps in the user's display unit.
  if (control->flags & kUiCtlLength) ItmGetControlDisplayRange(ctx, control, &minimum, &maximum);
  // The record takes the maximum before the minimum; the last field stays 0 unless a handler
  // answers.
  UcfSpinRangeRecord record{control, maximum, minimum, 0};
  UiRaiseUcfEvent(ctx, kUcfEvSpinRange, &record);
  if (record.answered == 1) {
    minimum = static_cast<int32_t>(record.minimum);
    maximum = static_cast<int32_t>(record.maximum);
  }
  // The range must be in place before the value is shown, because a scroll bar forces its position
  // into its current range.
  SendMessageW(window, SBM_SETRANGE, static_cast<WPARAM>(minimum), maximum);
  UiShowControlValue(ctx, page, control);
  return 0;
}

int UiSpinShow(DriverContext* ctx, PageDesc* page, ControlDesc* control) {
  const SettingItem* row = UiKindBoundRow(ctx, control);
  HWND window = UiKindWindow(page, control);
  if (!row || !window) return 0;
  int32_t position = ShownValue(ctx, row);
  if (control->flags & kUiCtlLength) {
    int32_t low = 0, high = 0;
    BarRange(window, &low, &high);
    int32_t minimum = low, maximum = high;
    ItmGetControlDisplayRange(ctx, control, &minimum, &maximum);
    // The range is worked out again at each show, so a display unit changed since setup takes
    // effect. The message is sent only when an end really differs.
    if (minimum != low || maximum != high) {
      SendMessageW(window, SBM_SETRANGE, static_cast<WPARAM>(minimum), maximum);
    }
    // The stored length is converted to the display unit, the unit of the range above; without
    // this the position and the range would not match.
    position = ItmGetDisplayLength(ctx, 0, position);
  }
  SendMessageW(window, SBM_SETPOS, static_cast<WPARAM>(position), TRUE);
  DisableWhenGreyed(control, window);
  return 0;
}

int UiSpinOnMessage(DriverContext* ctx, PageDesc* page, ControlDesc* control, uint32_t message,
                    WPARAM wparam, LPARAM lparam) {
  const SettingItem* row = UiKindBoundRow(ctx, control);
  HWND window = UiKindWindow(page, control);
  // A spin is a vertical scroll bar, so it reports through WM_VSCROLL, with its own window in
  // lparam.
  if (!row || !window || message != WM_VSCROLL || reinterpret_cast<HWND>(lparam) != window)
    return 0;
  if (UiGreyState(control) != 0) return 0;
  // The up arrow raises the value; page requests move only with a track picture's steps.
  const int page_step = BarSteps(control, 0).page;
  const auto position = static_cast<int64_t>(SendMessageW(window, SBM_GETPOS, 0, 0));
  int32_t minimum = 0, maximum = 0;
  BarRange(window, &minimum, &maximum);
  int32_t value =
      Clamp(Requested(position, wparam, 1, page_step, -1, -page_step, false), minimum, maximum);
  // The bar does not move by itself: without this the end-of-scroll request that follows
  // every step would read the old position and store it again.
  if (value != position) SendMessageW(window, SBM_SETPOS, static_cast<WPARAM>(value), TRUE);
  if (control->flags & kUiCtlLength) {
    // The modules see the new value in the display unit, before it is converted; the value stored
    // below comes from the local variable, not from the record.
    UcfControlValueRecord record{control, value};
    UiRaiseUcfEvent(ctx, kUcfEvSpinValue, &record);
    // This undoes the conversion of UiSpinShow: the window counts in the display unit, the item
    // keeps its own.
    value = ItmSetDisplayLength(ctx, 0, value);
  }
  ItmSetItemShownValue(ctx, const_cast<SettingItem*>(row), static_cast<uint32_t>(value));
  // The related control is repainted to follow the spin. The message is posted, so it is handled
  // after the new value is stored and this call has returned.
  if (control->relatedId != 0 && page) {
    ControlDesc* buddy = UiFindControl(ctx, page, static_cast<uint16_t>(control->relatedId));
    if (HWND buddy_window = UiKindWindow(page, buddy)) {
      PostMessageW(buddy_window, WM_PAINT, 0, 0);
    }
  }
  if (page && page->window) {
    // The spin writes straight to the item, so it tells the property sheet itself that the page
    // changed, which enables the Apply button.
    SendMessageW(GetParent(page->window), PSM_CHANGED, reinterpret_cast<WPARAM>(page->window),
                 0);
  }
  return 1;
}
