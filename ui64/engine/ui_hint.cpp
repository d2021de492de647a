// The delayed hint window of a control or of the list item under the mouse, kept inside the
// screen's work area. UiShowHint makes the window hidden and starts the page's 1000 ms timer;
// the page procedure shows it when the timer fires and UiPaintHintWindow paints it. List item
// texts are read with their real length, never into a buffer sized by guess.
#include <algorithm>
#include <string>
#include <vector>

#include "common/base/context.h"
#include "common/items/itm_stack.h"
#include "ui64/engine/ui_control_procs.h"
#include "ui64/engine/ui_controls.h"
#include "ui64/pages/common/pg_services.h"
#include "vxp/commctrl.h"

namespace {

constexpr int kHintMarginX = 16;  // from the work area's edge
constexpr int kHintMarginY = 12;
// ShowHint's edge tests measure the text alone, so this padding must stay below the margins: 8 of
// 16 and 6 of 12 keep the window 8 and 6 pixels clear of the edge.
constexpr int kHintPadX = 8;      // window size beyond the text
constexpr int kHintPadY = 6;

// A copy of the window's font (null when it has none); the caller deletes it.
HFONT CopyFont(HWND window) {
  auto font = reinterpret_cast<HFONT>(SendMessageW(window, WM_GETFONT, 0, 0));
  if (!font) return nullptr;
  LOGFONTW log{};
  if (GetObjectW(reinterpret_cast<HGDIOBJ>(font), sizeof(log), &log) != sizeof(log))
    return nullptr;
  // The window's own font stays with the window. The copy is what lets both callers delete their
  // handle after use.
  return CreateFontIndirectW(&log);
}

// Lines split at sep.
std::vector<std::u16string> SplitLines(const std::u16string& text, const std::u16string& sep) {
  std::vector<std::u16string> lines;
  size_t from = 0;
  // An empty text gives one empty line, and a trailing separator gives an empty last line, which
  // counts towards the height. sep must not be empty, or find would match at the same place
  // without end.
  for (;;) {
    const size_t at = text.find(sep, from);
    lines.push_back(text.substr(from, at == std::u16string::npos ? std::u16string::npos
                                                                 : at - from));
    if (at == std::u16string::npos) break;
    from = at + sep.size();
  }
  return lines;
}

SIZE Extent(HDC dc, const std::u16string& line) {
  SIZE size{};
  if (!line.empty()) GetTextExtentPoint32W(dc, line.data(), static_cast<int>(line.size()), &size);
  return size;
}

std::u16string LoadText(DriverContext* ctx, UINT id) {
  std::u16string text(kUiTextBufferChars, u'\0');
  const int n = UiLoadString(ctx, id, text.data(), kUiTextBufferChars, 1);
  // The buffer is cut to the loaded length; a zero or negative answer becomes an empty text, which
  // ShowHint later drops for having no width.
  text.resize(static_cast<size_t>(std::clamp(n, 0, kUiTextBufferChars - 1)));
  return text;
}

// The combo item's text: the string of its option's hint when the picture table has one, else
// the item's own text.
std::u16string ComboItemText(DriverContext* ctx, ControlDesc* control, int index) {
  const auto data = static_cast<uint16_t>(
      SendMessageW(control->window, CB_GETITEMDATA, static_cast<WPARAM>(index), 0));
  if (const uint16_t hint = UiFindKindHint(control, data)) return LoadText(ctx, hint);
  const LRESULT length = SendMessageW(control->window, CB_GETLBTEXTLEN, index, 0);
  // CB_ERR is negative, so a bad index, an empty item and an overlong one all end as an empty text
  // and no hint.
  if (length <= 0 || length >= kUiTextBufferChars) return {};
  // CB_GETLBTEXT also writes a terminator, which the length leaves out; the resize below cuts it
  // off again.
  std::u16string text(static_cast<size_t>(length) + 1, u'\0');
  const LRESULT got = SendMessageW(control->window, CB_GETLBTEXT, index,
                                   reinterpret_cast<LPARAM>(text.data()));
  text.resize(static_cast<size_t>(std::clamp<LRESULT>(got, 0, length)));
  return text;
}

// The icon list's item under the point (page coordinates) and its preset comment, read in a
// settings transaction that is cancelled afterwards; the point moves to the cell's centre.
bool IconListText(DriverContext* ctx, ControlDesc* control, HWND page_window, POINT* at,
                  std::u16string* text) {
  const ItemSizeEntry* cell = UiFindItemGeometry(control->controlId);
  if (!cell || cell->width <= 0 || !control->window) return false;
  RECT r{};
  GetWindowRect(control->window, &r);
  MapWindowPoints(nullptr, page_window, reinterpret_cast<POINT*>(&r), 2);
  // Just one row of cells counts: a point below the first cell's height hits nothing.
  if (at->y < r.top || at->y >= r.top + cell->height || at->x < r.left) return false;
  const int column = (at->x - r.left) / cell->width;
  const LRESULT top = SendMessageW(control->window, LB_GETTOPINDEX, 0, 0);
  const LRESULT count = SendMessageW(control->window, LB_GETCOUNT, 0, 0);
  // The column counts from the first visible item. With cells 40 wide starting at x 10, a point at
  // 95 is column 2, and the hint moves to 10 + 80 + 20 = 110.
  const LRESULT index = top + column;
  if (top < 0 || index >= count) return false;
  at->x = r.left + column * cell->width + cell->width / 2;
  WCHAR comment[kUiTextBufferChars] = {};
  ItmPushSettings(ctx);
  PgReadPresetEntryValue(ctx, control, static_cast<int32_t>(index), 2, comment,
                         kUiTextBufferChars);
  ItmPopSettings(ctx, 1);
  comment[kUiTextBufferChars - 1] = 0;
  std::u16string value(comment);
  // The comment spells a line break as a backslash and the letter n. Each pair becomes CR LF, the
  // separator ShowHint splits at, and the search goes on behind it.
  for (size_t at_char = value.find(u"\\n"); at_char != std::u16string::npos;
       at_char = value.find(u"\\n", at_char + 2)) {
    value.replace(at_char, 2, u"\r\n");
  }
  *text = value;
  return true;
}

// Removes the pending or shown hint.
void DropHint(WorkBlock* work, HWND page_window) {
  // A set timer means the hint still waits to be shown. The state is kept here because hintTimer
  // is cleared before the repaint decision at the end needs it.
  const bool pending = work->hintTimer != nullptr;
  if (pending) {
    KillTimer(page_window, kUiHintTimerId);
    if (work->hintControlWindow) {
      HWND owner = GetParent(work->hintControlWindow);
      if (owner && owner != page_window) KillTimer(owner, kUiHintTimerId);
    }
    work->hintTimer = nullptr;
  }
  if (work->hintWindow) {
    DestroyWindow(work->hintWindow);
    work->hintWindow = nullptr;
    // Clearing the control and key lets the same spot ask for its hint again; otherwise ShowHint
    // would take it as already present.
    work->hintControlId = 0;
    work->hintKey = 0;
    // A hint already shown leaves a hole where it was.
    if (!pending && page_window) PostMessageW(page_window, WM_PAINT, 0, 0);
  }
}

void ShowHint(DriverContext* ctx, ControlDesc* control, HWND page_window, int x, int y,
              int item_index) {
  WorkBlock* work = ctx->work;
  // The key tells places within one control apart: x in general, y for the two pictures below, the
  // item index for a combo when the caller gives one. A changed key drops the hint and restarts
  // the delay.
  int key = x;
  const bool combo =
      control && (control->kind == kUiKindCombo || control->kind == kUiKindDrawnCombo);
  if (control && (control->controlId == kUiCtlPrinterPicture ||
                  control->controlId == kUiCtlExtensionsPicture))
    key = y;
  if (combo) {
    if (item_index >= 0) {
      key = item_index;
    } else if (control->window) {
      item_index = static_cast<int>(SendMessageW(control->window, CB_GETCURSEL, 0, 0));
    }
  }
  // The same control and key leave the hint alone, so repeated calls for one place do not restart
  // its delay.
  if (control && work->hintControlId == static_cast<int16_t>(control->controlId) &&
      work->hintKey == key)
    return;
  // A null control asks for removal, but a hint still waiting for its timer survives it; a shown
  // one goes in DropHint.
  if (!control && work->hintWindow && work->hintTimer) return;
  DropHint(work, page_window);
  if (!control || !page_window) return;
  const bool icon_list = control->kind == kUiKindIconList;
  if (control->hintId == 0 && !(combo && item_index >= 0) && !icon_list) return;

  // This memory DC serves for measuring only. It takes the page's font, the same one the hint
  // window gets below, so the measured size fits the painted text.
  HDC dc = CreateCompatibleDC(nullptr);
  if (!dc) return;
  HFONT font = CopyFont(page_window);
  HGDIOBJ old_font = font ? SelectObject(dc, font) : nullptr;
  TEXTMETRICW metrics{};
  GetTextMetricsW(dc, &metrics);
  std::u16string text;
  int width = 0, height = 0;
  POINT at{x, y};
  bool have_text = true;
  // The control's own hint text wins over the combo item's, and that over the icon list's comment.
  if (control->hintId != 0) {
    text = LoadText(ctx, control->hintId);
    const auto lines = SplitLines(text, u"\n");
    for (const auto& line : lines) width = std::max<int>(width, Extent(dc, line).cx);
    // Every line counts one font height, empty ones too: three lines at 13 pixels make 39.
    height = metrics.tmHeight * static_cast<int>(lines.size());
  } else if (combo) {
    text = ComboItemText(ctx, control, item_index);
    width = Extent(dc, text).cx;
    height = metrics.tmHeight;
  } else {
    have_text = IconListText(ctx, control, page_window, &at, &text);
    for (const auto& line : SplitLines(text, u"\r\n")) {
      const SIZE size = Extent(dc, line);
      width = std::max<int>(width, size.cx);
      // Extent answers 0 for an empty line, so its height comes from the font instead.
      height += line.empty() ? metrics.tmHeight : size.cy;
    }
  }
  // A font still selected into a DC cannot be deleted properly, so the old one goes back first.
  if (old_font) SelectObject(dc, old_font);
  if (font) DeleteObject(font);
  DeleteDC(dc);
  if (!have_text || width <= 0) return;

  // The work area: the screen less a taskbar on whichever side it sits.
  const int screen_x = GetSystemMetrics(SM_CXSCREEN), screen_y = GetSystemMetrics(SM_CYSCREEN);
  RECT area{0, 0, screen_x, screen_y};
  if (HWND tray = FindWindowW(u"Shell_TrayWnd", nullptr)) {
    RECT t{};
    if (GetWindowRect(tray, &t)) {
      // The half-screen tests find the taskbar's side. On 1920 x 1080 a bar at 0,1040 to 1920,1080
      // passes only the third test, so area.bottom becomes 1040.
      if (t.left > screen_x / 2) area.right = t.left;
      if (t.right < screen_x / 2) area.left = t.right;
      if (t.top > screen_y / 2) area.bottom = t.top;
      if (t.bottom < screen_y / 2) area.top = t.bottom;
    }
  }
  // The popup is placed in screen coordinates, so the point must be converted before it is
  // compared with the work area.
  ClientToScreen(page_window, &at);
  if (at.x + width + kHintMarginX > area.right) {
    // With the right edge at 1920 and a text 200 wide, a hint at 1800 moves to 1704. A text too
    // wide for the area starts at the left margin instead.
    at.x = std::max<int>(area.right - width - kHintMarginX, area.left + kHintMarginX);
  }
  if (at.y + height + kHintMarginY > area.bottom) {
    at.y = std::max<int>(area.bottom - height - kHintMarginY, area.top + kHintMarginY);
  }
  // Without WS_VISIBLE the window stays hidden until the timer. Its window text is the only copy
  // of the hint, which UiPaintHintWindow reads back.
  HWND hint = CreateWindowExW(0, u"STATIC", text.c_str(), WS_POPUP | WS_BORDER, at.x, at.y,
                              width + kHintPadX, height + kHintPadY, page_window, nullptr,
                              UiGetResourceModule(ctx), nullptr);
  if (!hint) return;
  SendMessageW(hint, WM_SETFONT, SendMessageW(page_window, WM_GETFONT, 0, 0), 0);
  work->hintWindow = hint;
  work->hintControlId = static_cast<int16_t>(control->controlId);
  work->hintKey = key;
  work->hintControlWindow = control->window;
  const UINT_PTR timer = SetTimer(page_window, kUiHintTimerId, kUiHintDelayMs, nullptr);
  // The timer's non-null value marks the hint as pending for DropHint and for the null-control
  // test above.
  work->hintTimer = reinterpret_cast<void*>(timer);
}

}  // namespace

void UiShowHint(DriverContext* ctx, ControlDesc* control, HWND page_window, int x, int y,
                int item_index) {
  if (!ctx || !ctx->work) return;
  try {
    // The strings and line lists may throw when memory runs out; the exception stops here and the
    // hint is simply missing.
    ShowHint(ctx, control, page_window, x, y, item_index);
  } catch (...) {
  }
}

void UiPaintHintWindow(DriverContext* ctx) {
  if (!ctx || !ctx->work || !ctx->work->hintWindow) return;
  HWND hint = ctx->work->hintWindow;
  WCHAR text[kUiTextBufferChars] = {};
  GetWindowTextW(hint, text, kUiTextBufferChars);
  HDC dc = GetDC(hint);
  if (!dc) return;
  // Restoring this state later takes the copied font out of the DC, which must happen before the
  // font is deleted.
  const int saved = SaveDC(dc);
  HFONT font = CopyFont(hint);
  if (font) SelectObject(dc, font);
  RECT client{};
  GetClientRect(hint, &client);
  if (HBRUSH brush = CreateSolidBrush(kUiHintColor)) {
    FillRect(dc, &client, brush);
    DeleteObject(brush);
  }
  SetTextColor(dc, RGB(0, 0, 0));
  SetBkMode(dc, TRANSPARENT);
  InflateRect(&client, -2, -2);
  // DT_NOPREFIX shows an ampersand as it is. There is no word wrapping: lines break where the text
  // itself breaks, as ShowHint measured them.
  DrawTextW(dc, text, -1, &client, DT_NOPREFIX | DT_NOCLIP | DT_EXPANDTABS);
  RestoreDC(dc, saved);
  if (font) DeleteObject(font);
  ReleaseDC(hint, dc);
  // The painting went through GetDC and not BeginPaint, so the update region must be cleared by
  // hand or WM_PAINT would keep coming.
  ValidateRect(hint, nullptr);
}
