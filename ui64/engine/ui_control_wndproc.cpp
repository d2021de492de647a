// The common window procedure of the page controls: the control-message chain first, then the
// character filter and paste guard of edits, painting of pictures and drawn scroll bars, the
// hand cursor, presses and releases (tray zones, picture clicks) and the stepping keys of
// numeric edits. Everything else goes to the control's previous procedure. Never lets an
// exception out of the procedure; never writes text into a buffer it did not size.
#include <algorithm>
#include <cstddef>
#include <string>

#include "common/base/context.h"
#include "common/items/itm_chars.h"
#include "common/items/itm_ids.h"
#include "common/items/itm_store.h"
#include "common/items/itm_table.h"
#include "common/items/itm_units.h"
#include "common/model/mdl_image.h"
#include "common/model/mdl_parse.h"
#include "ui64/engine/ui_control_procs.h"
#include "ui64/engine/ui_controls.h"
#include "ui64/engine/ui_engine.h"
#include "ui64/engine/ui_page_engine.h"
#include "ui64/pages/common/pg_services.h"
#include "ui64/pages/pg_pictures.h"
#include "vxp/commctrl.h"
#include "vxp/prsht.h"
#include "vxp/text.h"

namespace {

// Finds the control record in the window's user data and the context in the page window's, then
// acts on the message or passes it to the saved procedure; UiSetupControl must have stored the
// record and that procedure beforehand. A click runs through several messages that share the
// cursor state in the WorkBlock: the hit test puts up the hand, the press changes it to the
// pressed cursor, and the release changes it back and carries out the click on the control or on
// the one it relates to. Steps and clicks change settings through the item store or the kind
// handlers, then post repaints.
constexpr uint32_t kBackspace = 8;

// May be null, and GetCursor also returns null when no cursor is set, so comparisons test for null
// first; otherwise two nulls would pass for a match.
HCURSOR HandCursor(const DriverContext* ctx) {
  return static_cast<HCURSOR>(ctx->work->handCursor);
}
HCURSOR PressedCursor(const DriverContext* ctx) {
  return static_cast<HCURSOR>(ctx->work->pressedCursor);
}

// The String value record of the control's feature; false when the feature has none.
bool StringRecord(const ControlDesc* control, StringValueRecord* record) {
  const auto* node = reinterpret_cast<const uint8_t*>(control->feature);
  if (!node) return false;
  const auto type = MdlImgRead<uint16_t>(node + offsetof(FeatureNode, uiType));
  const auto* options = MdlImgRead<const uint8_t*>(node + offsetof(FeatureNode, options));
  // The flag bits are masked off before the kind is looked up. On false the caller's record is
  // left as it was.
  if (!options || MdlOptionKindOf(static_cast<uint16_t>(type & ~kMdlUiFlags)) != kMdlKindString)
    return false;
  *record = MdlImgRead<StringValueRecord>(options);
  return true;
}

// True when the control's feature has any option or value record.
bool HasValueRecord(const ControlDesc* control) {
  const auto* node = reinterpret_cast<const uint8_t*>(control->feature);
  // Unlike StringRecord this accepts a feature of whatever kind, as long as its options pointer is
  // set.
  return node && MdlImgRead<const void*>(node + offsetof(FeatureNode, options)) != nullptr;
}

// The edit's text, optionally without its current selection.
std::u16string EditText(HWND window, bool drop_selection, DWORD* sel_start, DWORD* sel_end) {
  std::u16string text(kUiTextBufferChars, u'\0');
  // GetWindowTextW cuts the text to the buffer and returns the length without the terminator; the
  // resize drops the unused rest. A failure returns 0 and gives an empty string.
  const int length = GetWindowTextW(window, text.data(), kUiTextBufferChars);
  text.resize(length > 0 ? static_cast<size_t>(length) : 0);
  DWORD start = 0, end = 0;
  // The two out parameters carry full 32-bit positions, whereas the packed return value of
  // EM_GETSEL holds 16 bits for each.
  SendMessageW(window, EM_GETSEL, reinterpret_cast<WPARAM>(&start),
               reinterpret_cast<LPARAM>(&end));
  if (sel_start) *sel_start = start;
  if (sel_end) *sel_end = end;
  // The selection may reach past a text that was cut at the buffer, and erase throws when start
  // lies beyond the end; hence the test and the clamp. "abcdef" with 2 to 4 selected gives "abef".
  if (drop_selection && start < end && start < text.size()) {
    text.erase(start, std::min<size_t>(end, text.size()) - start);
  }
  return text;
}

// Bytes the text takes in the system code page. Measured without a buffer, so a text of any
// length is counted whole instead of being cut at a scratch buffer's end.
int AnsiLength(const char16_t* text, int chars) {
  // Needed because WideCharToMultiByte fails on a length of 0 and reads -1 as "up to the
  // terminator".
  if (chars <= 0) return 0;
  return WideCharToMultiByte(CP_ACP, 0, text, chars, nullptr, 0, nullptr, nullptr);
}

// The item's byte size (0 without an item).
int ItemByteSize(const ControlDesc* control) {
  return control->row ? static_cast<int>(ItmDescSize(control->row->descriptor)) : 0;
}

// WM_CHAR of a plain edit bound to a String feature: the letters-and-digits class, then room
// in the item for the character (its ANSI bytes) after the selection is replaced.
bool EditRefusesChar(const ControlDesc* control, HWND window, uint32_t ch) {
  StringValueRecord record{};
  if (!StringRecord(control, &record)) return false;
  // Backspace is on the list because it too arrives as WM_CHAR; without it the user could not
  // delete in such an edit.
  if (record.charClass & kMdlCharAscii) {
    const bool allowed = (ch >= '0' && ch <= '9') || (ch >= 'A' && ch <= 'Z') ||
                         (ch >= 'a' && ch <= 'z') || ch == kBackspace;
    if (!allowed) return true;
  }
  // Backspace adds nothing, and without an item there is no size to keep to.
  if (ch == kBackspace || !control->row) return false;
  // The selection is left out because the typed character will replace it, so a full edit still
  // takes a character over selected text.
  const std::u16string text = EditText(window, true, nullptr, nullptr);
  const int length = AnsiLength(text.data(), static_cast<int>(text.size()));
  const char16_t typed = static_cast<char16_t>(ch);
  const int typed_bytes = AnsiLength(&typed, 1) > 1 ? 2 : 1;
  // One byte stays free for the terminator. With an item of 32 bytes and 30 in use, a one-byte
  // character fits (31 < 31 is false) and a two-byte one is refused (31 < 32).
  return ItemByteSize(control) - 1 < length + typed_bytes;
}

// WM_PASTE into a full edit without a selection is dropped.
bool EditRefusesPaste(const ControlDesc* control, HWND window) {
  if (!HasValueRecord(control) || !control->row) return false;
  DWORD start = 0, end = 0;
  const std::u16string text = EditText(window, false, &start, &end);
  // A paste over a selection replaces text, so it is let through even when the edit is full.
  if (start < end) return false;
  return AnsiLength(text.data(), static_cast<int>(text.size())) >= ItemByteSize(control) - 1;
}

// WM_PAINT of a feature picture (kind 2) or a drawn scroll bar (kind 84). Siblings above the
// control that only partly cover it are clipped out so the picture does not draw over them.
LRESULT PaintControl(DriverContext* ctx, PageDesc* page, ControlDesc* control, HWND window) {
  PAINTSTRUCT paint{};
  // BeginPaint also validates the update region; without the BeginPaint and EndPaint pair Windows
  // would keep sending WM_PAINT.
  HDC dc = BeginPaint(window, &paint);
  if (!dc) return 0;
  RECT mine{};
  GetWindowRect(window, &mine);
  // GW_HWNDPREV leads upwards in the Z order, so the walk meets the siblings above this control
  // and none below it.
  for (HWND above = GetWindow(window, GW_HWNDPREV); above;
       above = GetWindow(above, GW_HWNDPREV)) {
    // A hidden window covers nothing: clipping it out would leave a hole in the picture.
    if (!IsWindowVisible(above)) continue;
    RECT r{};
    if (!GetWindowRect(above, &r)) continue;
    // A sibling that encloses the whole control is not clipped out, since that would leave nothing
    // to paint.
    if (r.left <= mine.left && r.top <= mine.top && r.right >= mine.right &&
        r.bottom >= mine.bottom)
      continue;
    // Screen coordinates are made relative to the control: with mine.left 100, a sibling from 120
    // to 150 cuts out 20 to 50.
    ExcludeClipRect(dc, r.left - mine.left, r.top - mine.top, r.right - mine.left,
                    r.bottom - mine.top);
  }
  if (control->kind == kUiKindPicture) {
    RECT client{};
    GetClientRect(window, &client);
    PgDrawFeaturePicture(ctx, page, control, dc, &client);
  } else {
    UcfControlValueRecord record{control, 0};
    // The same event that UiScrollBarPosition raises, so the drawn direction and the arrows
    // refused on a press agree.
    UiRaiseUcfEvent(ctx, kUcfEvMirroredBar, &record);
    if (record.value != 0) {
      UiDrawScrollBarMarked(ctx, page, control);
    } else {
      UiDrawScrollBarPlain(ctx, page, control);
    }
  }
  // Cleared before EndPaint, because the DC may not be used once that call has released it.
  ctx->work->picturePaintDc = nullptr;
  EndPaint(window, &paint);
  return 0;
}

// Picks the brush by state first and kind second, so a greyed list gets the grey background and
// not the white one. The brushes are borrowed from the WorkBlock or the system and must not be
// deleted here. The result 1 tells Windows that the background is done.
LRESULT EraseBackground(DriverContext* ctx, ControlDesc* control, HWND window, HDC dc) {
  RECT client{};
  GetClientRect(window, &client);
  HBRUSH brush;
  if (UiGreyState(control) != 0) {
    brush = static_cast<HBRUSH>(ctx->work->brushes[0]);
    if (!brush) brush = GetSysColorBrush(COLOR_BTNFACE);
  } else if (control->kind == kUiKindDrawnList) {
    brush = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
  } else {
    brush = static_cast<HBRUSH>(ctx->work->brushes[1]);
    if (!brush) brush = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
  }
  FillRect(dc, &client, brush);
  return 1;
}

// VK_UP / VK_DOWN in a numeric edit: one step (a display unit for length controls), held at
// the range's ends. Returns false when the key is left to the edit.
bool StepNumericEdit(DriverContext* ctx, PageDesc* page, ControlDesc* control, HWND window,
                     bool up) {
  // False lets the key go on to the edit; true means it was used up, even when the value could not
  // move.
  if (!control->row) return false;
  int32_t minimum = 0, maximum = 0;
  bool ranged = UiControlNumericRange(control, &minimum, &maximum);
  int64_t step = 1;
  if (control->flags & kUiCtlLength) {
    // For a length control one step is one display unit converted to the item's own unit, so the
    // shown number moves by one.
    step = ItmSetDisplayLength(ctx, 0, 1);
    // The free-size limits replace the feature's own range when there are any. Note the order of
    // the arguments: maximum comes before minimum.
    if (PgGetFreeSizeEditLimits(ctx, control, &maximum, &minimum)) ranged = true;
  }
  if (!ranged) return false;
  const int64_t value =
      static_cast<int32_t>(ItmGetItemShownValue(ctx, control->row) & 0xFFFFFFFFu);
  int64_t next;
  if (up) {
    if (value == maximum) return true;  // already at the end: nothing happens
    // Worked out in 64 bits, so the sum cannot overflow before it is held. With maximum 100 and
    // step 5, a value of 98 goes to 100; a value of 120 that lies outside the range is also
    // brought to 100.
    next = std::min<int64_t>(value + step, maximum);
  } else {
    if (value == minimum) return true;
    next = std::max<int64_t>(value - step, minimum);
  }
  UcfControlValueRecord record{control, next};
  // Raised before the item changes, so a module that reads the item during the event still finds
  // the old value. What it writes into the record is not read back.
  UiRaiseUcfEvent(ctx, kUcfEvEditStepped, &record);
  // Stored as the low 32 bits without sign extension, so -1 becomes 0xFFFFFFFF; the reads above
  // turn it back by casting to a signed 32-bit value.
  ItmSetItemShownValue(ctx, const_cast<SettingItem*>(control->row),
                       static_cast<uint64_t>(static_cast<uint32_t>(next)));
  PostMessageW(window, WM_PAINT, 0, 0);
  PostMessageW(page->window, WM_PAINT, 0, 0);
  return true;
}

// Press: the auto-repeat start, and the drawn scroll bar's own handling of a press.
LRESULT Press(DriverContext* ctx, PageDesc* page, ControlDesc* control, HWND window,
              UINT message, WPARAM wparam, LPARAM lparam, UINT start_message) {
  // Posted and not sent, so the button's previous procedure finishes this press before the repeat
  // begins. The start message travels in wparam and is nonzero, which tells a start from the 0
  // that Release posts.
  if (UiIsRepeatButton(control)) PostMessageW(window, kUiMsgAutoRepeat, start_message, 0);
  if (control->kind == kUiKindDrawnScrollBar) {
    // A hidden or greyed bar swallows the press, so neither the kind handler nor the previous
    // procedure sees it.
    if (UiHideState(control) != 0 || UiGreyState(control) != 0) return 0;
    int32_t position = 0, minimum = 0, maximum = 0;
    if (UiScrollBarPosition(ctx, control, &position, &minimum, &maximum)) {
      POINT at = UiPointFromLParam(lparam);
      // The press arrives in client coordinates, while the window rectangle is in screen
      // coordinates.
      ClientToScreen(window, &at);
      RECT r{};
      GetWindowRect(window, &r);
      if (at.x < r.left || at.x > r.right) {
        return UiCallSavedProc(control, window, message, wparam, lparam);
      }
      if (at.y >= r.top && at.y <= r.bottom) {
        const int arrow = UiGetScrollArrowWidth();
        // Repeats the arrow rule of the hit test for a press that still arrives: at the end of the
        // range the arrow does nothing.
        if (at.x < r.left + arrow && position <= minimum) return 0;
        if (at.x >= r.right - arrow && position >= maximum) return 0;
      }
      // The null control takes the hint away before the value popup appears.
      UiShowControlHint(ctx, nullptr, page->window, 0, 0);
      // The handler gets a copy of the page, so the popup it leaves in window does not overwrite
      // the real page's window handle.
      PageDesc scratch = *page;
      scratch.window = nullptr;  // receives the value popup
      UiScrollBarOnMessage(ctx, &scratch, control, WM_LBUTTONDOWN, wparam, lparam);
      const LRESULT result = UiCallSavedProc(control, window, message, wparam, lparam);
      // Destroyed after the previous procedure has returned, so the popup stays up while that one
      // follows the mouse. IsWindow covers a popup that has already gone.
      if (scratch.window && IsWindow(scratch.window)) DestroyWindow(scratch.window);
      return result;
    }
  }
  return UiCallSavedProc(control, window, message, wparam, lparam);
}

// Printer pictures: a click on a tray zone selects that tray (and an output zone its bin).
// While the tray is locked only the locked tray's zone works.
LRESULT ClickTrayZone(DriverContext* ctx, PageDesc* page, ControlDesc* control, HWND window,
                      UINT message, WPARAM wparam, LPARAM lparam, POINT screen) {
  RECT r{};
  GetWindowRect(window, &r);
  // Measured from the right edge for the extensions picture, as in the hover test, so the zone
  // that shows the hand is the zone that takes the click.
  POINT rel{screen.x - (control->controlId == kUiCtlExtensionsPicture ? r.right : r.left),
            screen.y - r.top};
  bool selected = false;
  ControlDesc* source = UiFindControl(ctx, page, kUiCtlSourceTrayCombo);
  if (source && UiGreyState(source) == 0) {
    RECT zone{};
    const TrayZoneEntry* hit =
        UiHitTestPictureZone(ctx, &zone, rel, UiGetSourceZoneTable(ctx->modelImage));
    if (hit) {
      if (ItmGetValue(ctx, kItmId_vdmLock000InfoBitTray, nullptr) != 0) {
        SettingItem* source_row = nullptr;
        ItmGetValue(ctx, kItmId_dmDefaultSource, &source_row);
        // The zones carry shown values, so the locked tray is mapped to its shown value before the
        // two are compared.
        const uint64_t locked = ItmMapToShownValue(
            ctx, source_row, ItmGetValue(ctx, kItmId_wdmLock001Info, nullptr));
        if (hit->trayValue != locked) {
          // Leaves the whole handler, so an output zone at the same point is not tried either.
          return UiCallSavedProc(control, window, message, wparam, lparam);
        }
      }
      // Goes through the combo box, so a click on the picture takes the same store path as a
      // choice made in the list.
      UiSelectComboByData(ctx, page, kUiCtlSourceTrayCombo, hit->trayValue);
      selected = true;
    }
  }
  if (selected) {
    PostMessageW(page->window, WM_PAINT, 0, 0);
    // Tells the property sheet that the page has changed, which enables its Apply button.
    SendMessageW(GetParent(page->window), PSM_CHANGED, reinterpret_cast<WPARAM>(page->window),
                 0);
  }
  ControlDesc* output = UiFindControl(ctx, page, kUiCtlOutputCombo);
  // Runs even after a source zone was hit; a point lying in both a source and an output zone sets
  // both.
  if (output && UiGreyState(output) == 0) {
    RECT zone{};
    const TrayZoneEntry* hit =
        UiHitTestPictureZone(ctx, &zone, rel, UiGetOutputZoneTable(ctx->modelImage));
    if (hit) {
      UiSelectComboByData(ctx, page, kUiCtlOutputCombo, hit->trayValue);
      PostMessageW(page->window, WM_PAINT, 0, 0);
      SendMessageW(GetParent(page->window), PSM_CHANGED,
                   reinterpret_cast<WPARAM>(page->window), 0);
    }
  }
  return 0;
}

// The next usable member of a radio-like group after the current one on the page (wrapping to
// the first usable one that is not the current one); null when the page has none.
ControlDesc* NextGroupMember(DriverContext* ctx, PageDesc* page, int16_t ui_number) {
  ControlDesc* current = nullptr;
  int current_index = -1;
  for (int i = 0; ControlDesc* c = UiGetPageControl(page, i); ++i) {
    if (c->uiNumber != ui_number) continue;
    // The shown value of such a group is the control id of its chosen member, which is how the
    // current one is recognised.
    if (c->controlId == static_cast<uint16_t>(ItmGetControlShownValue(ctx, c))) {
      current = c;
      current_index = i;
      break;
    }
  }
  if (!current) return nullptr;
  // Starts behind the current member: with A, B and C on the page, A current and B greyed, this
  // returns C. With C current it finds nothing and the loop below returns A.
  for (int i = current_index + 1; ControlDesc* c = UiGetPageControl(page, i); ++i) {
    if (c->uiNumber == ui_number && UiControlUsable(c)) return c;
  }
  for (int i = 0; ControlDesc* c = UiGetPageControl(page, i); ++i) {
    if (c != current && c->uiNumber == ui_number && UiControlUsable(c)) return c;
  }
  return nullptr;
}

// Ends the press and decides whether it counts as a click. Most early exits hand the message to
// the previous procedure so that it can finish its own tracking; a hidden or greyed scroll bar
// swallows it instead.
LRESULT Release(DriverContext* ctx, PageDesc* page, ControlDesc* control, HWND window,
                UINT message, WPARAM wparam, LPARAM lparam) {
  // With wparam 0 this cannot start a run when it reaches ControlProc.
  PostMessageW(window, kUiMsgAutoRepeat, 0, 0);
  if (PressedCursor(ctx) && GetCursor() == PressedCursor(ctx)) SetCursor(HandCursor(ctx));
  if (control->kind == kUiKindCheckList) {
    UiForwardKindMessage(ctx, page, control, message, wparam, lparam);
    return UiCallSavedProc(control, window, message, wparam, lparam);
  }
  if (control->kind == kUiKindDrawnScrollBar && !UiControlUsable(control)) return 0;
  const bool picture = control->kind == kUiKindPicture || control->kind == kUiKindOptionIcon;
  // Pictures and option icons go on in any case; other kinds need savedCursor, which is set while
  // the hit test has the hand up.
  if (!picture && !ctx->work->savedCursor) {
    return UiCallSavedProc(control, window, message, wparam, lparam);
  }
  POINT at{};
  // The lparam of a key message holds repeat count and key flags, not a point, so the cursor
  // position stands in for it.
  if (message == WM_KEYUP) {
    GetCursorPos(&at);
  } else {
    at = UiPointFromLParam(lparam);
    ClientToScreen(window, &at);
  }
  RECT r{};
  GetWindowRect(window, &r);
  // Letting go outside the control cancels the click, as with an ordinary button.
  if (at.x < r.left || at.x > r.right || at.y < r.top || at.y > r.bottom) {
    return UiCallSavedProc(control, window, message, wparam, lparam);
  }
  if (control->kind == kUiKindPicture && (control->controlId == kUiCtlPrinterPicture ||
                                          control->controlId == kUiCtlExtensionsPicture)) {
    return ClickTrayZone(ctx, page, control, window, message, wparam, lparam, at);
  }
  ControlDesc* target = control;
  PageDesc* target_page = page;
  if (control->relatedId != 0) {
    // relatedId is tried as a control id first and as a group number second. For a group, each
    // click moves on to the next usable member, on the first page that has one.
    target = UiFindControl(ctx, nullptr, static_cast<uint16_t>(control->relatedId));
    target_page = target ? UiFindPageOfControl(ctx, target) : nullptr;
    for (int64_t i = 0; !target && ctx->pageTable && i < ctx->pageTable->count; ++i) {
      PageDesc* p = &ctx->pageTable->rows[i];
      if (ControlDesc* next = NextGroupMember(ctx, p, control->relatedId)) {
        target = next;
        target_page = p;
      }
    }
    if (!target) return UiCallSavedProc(control, window, message, wparam, lparam);
  }
  if (!UiControlUsable(target)) return UiCallSavedProc(control, window, message, wparam, lparam);
  const ControlKindDesc* kind = UiFindControlKind(target->kind);
  if (kind && kind->click &&
      kind->click(ctx, target_page ? target_page : page, target, message, wparam, lparam) != 0) {
    // The picture acted for another control, so the focus goes there and the keyboard continues
    // from the changed setting.
    if (target->window) SetFocus(target->window);
    PostMessageW(page->window, WM_PAINT, 0, 0);
    return 0;
  }
  return UiCallSavedProc(control, window, message, wparam, lparam);
}

LRESULT ControlProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  auto* control = reinterpret_cast<ControlDesc*>(GetWindowLongPtrW(window, GWLP_USERDATA));
  // The record is missing until UiSetupControl has stored it, and without it there is no saved
  // procedure to call.
  if (!control) return 0;
  // Done before the page is looked up, because a repeat loop must also end when the context or
  // page can no longer be found.
  if (message == WM_DESTROY || message == WM_CAPTURECHANGED) {
    UiEndAutoRepeatOf(window, message == WM_CAPTURECHANGED);
  }
  HWND page_window = GetParent(window);
  auto* ctx = reinterpret_cast<DriverContext*>(GetWindowLongPtrW(page_window, DWLP_USER));
  // The WorkBlock is tested once here; the handlers below read its cursors and brushes without a
  // test of their own.
  PageDesc* page = ctx && ctx->work ? UiFindPageByHwnd(ctx, page_window) : nullptr;
  if (!page) return UiCallSavedProc(control, window, message, wparam, lparam);
  if (UiDispatchControlMessage(ctx, page, control, message, wparam, lparam) != 0) return 0;

  switch (message) {
    case WM_CHAR:
      if (control->kind == kUiKindCheckList) {
        // The check list handler sees the key first, and the list still gets it through the call
        // at the end.
        UiForwardKindMessage(ctx, page, control, message, wparam, lparam);
      } else if (control->kind == kUiKindNumericEdit) {
        if (!UiIsNumberChar(ctx, static_cast<uint32_t>(wparam))) return 0;
      } else if (control->kind == kUiKindEdit) {
        if (EditRefusesChar(control, window, static_cast<uint32_t>(wparam))) return 0;
      }
      break;
    case WM_PASTE:
      if (control->kind == kUiKindEdit && EditRefusesPaste(control, window)) return 0;
      break;
    case WM_KILLFOCUS:
      if (control->kind == kUiKindNumericEdit) {
        // The kind handler runs first, but the edit must get the message as well to take down its
        // caret.
        UiForwardKindMessage(ctx, page, control, message, wparam, lparam);
      } else if (control->kind == kUiKindDrawnScrollBar) {
        InvalidateRect(window, nullptr, FALSE);
      }
      break;
    case WM_PAINT:
      if (control->kind == kUiKindPicture || control->kind == kUiKindDrawnScrollBar) {
        return PaintControl(ctx, page, control, window);
      }
      break;
    case WM_ERASEBKGND:
      if (control->kind == kUiKindIconList || control->kind == kUiKindDrawnList ||
          (control->kind == kUiKindPicture && control->controlId == kUiCtlStampPreview)) {
        return EraseBackground(ctx, control, window, reinterpret_cast<HDC>(wparam));
      }
      break;
    case WM_SETCURSOR: {
      HCURSOR current = GetCursor();
      // Returning 1 stops the default handling, which would set the class cursor again and undo
      // the hand put up by the hit test.
      if (current && (current == HandCursor(ctx) || current == PressedCursor(ctx))) return 1;
      break;
    }
    case WM_NCHITTEST:
      return UiControlHitTest(ctx, page, control, window, wparam, lparam);
    case WM_MOUSEMOVE:
      // Covers a drag onto a hot area with the button already down, where no press message arrives
      // to change the cursor.
      if ((wparam & MK_LBUTTON) && HandCursor(ctx) && GetCursor() == HandCursor(ctx)) {
        SetCursor(PressedCursor(ctx));
      }
      break;
    case WM_LBUTTONDOWN:
      // The cursor changes before Press, since the previous procedure called there may hold the
      // thread until the button is released.
      if (HandCursor(ctx) && GetCursor() == HandCursor(ctx)) SetCursor(PressedCursor(ctx));
      return Press(ctx, page, control, window, message, wparam, lparam, message);
    case WM_LBUTTONDBLCLK:
      // The second press of a quick pair arrives as a double click; treating it as a press keeps
      // fast clicking on a repeat button or scroll arrow from losing every other one.
      return Press(ctx, page, control, window, message, wparam, lparam, message);
    case WM_KEYDOWN:
      if (wparam == VK_SPACE && UiIsRepeatButton(control)) {
        return Press(ctx, page, control, window, message, wparam, lparam, message);
      }
      if (control->kind == kUiKindNumericEdit && !(control->flags & kUiCtlNoArrowStep) &&
          (wparam == VK_UP || wparam == VK_DOWN)) {
        // A true result also covers a value already at its limit, so the edit does not move its
        // caret then.
        if (StepNumericEdit(ctx, page, control, window, wparam == VK_UP)) return 0;
      }
      break;
    case WM_KEYUP:
      if (wparam == VK_SPACE && UiIsRepeatButton(control)) {
        return Release(ctx, page, control, window, message, wparam, lparam);
      }
      break;
    case WM_LBUTTONUP:
      return Release(ctx, page, control, window, message, wparam, lparam);
    case WM_RBUTTONDOWN:
      // A right press during a left press ends the auto-repeat or click.
      if (wparam & MK_LBUTTON) PostMessageW(window, WM_LBUTTONUP, wparam, lparam);
      break;
    case kUiMsgAutoRepeat:
      // A wparam of 0 comes from Release and must not begin a new run.
      if (wparam != 0 && UiIsRepeatButton(control)) {
        return UiRunAutoRepeat(ctx, page, control, wparam);
      }
      break;
    default:
      break;
  }
  return UiCallSavedProc(control, window, message, wparam, lparam);
}

}  // namespace

LRESULT UiCallSavedProc(const ControlDesc* control, HWND window, UINT message, WPARAM wparam,
                        LPARAM lparam) {
  auto saved = control ? reinterpret_cast<WNDPROC>(control->savedWndProc) : nullptr;
  if (!saved) return DefWindowProcW(window, message, wparam, lparam);
  // CallWindowProcW is required because the value returned on subclassing may be a special handle
  // and not a function that can be called directly.
  return CallWindowProcW(saved, window, message, wparam, lparam);
}

bool UiControlNumericRange(const ControlDesc* control, int32_t* minimum, int32_t* maximum) {
  const auto* node = control ? reinterpret_cast<const uint8_t*>(control->feature) : nullptr;
  if (!node) return false;
  const auto type = MdlImgRead<uint16_t>(node + offsetof(FeatureNode, uiType));
  const auto* record = MdlImgRead<const uint8_t*>(node + offsetof(FeatureNode, options));
  // Both outputs stay untouched on false, so callers must check the result before using them.
  if (!record ||
      MdlOptionKindOf(static_cast<uint16_t>(type & ~kMdlUiFlags)) != kMdlKindNumeric)
    return false;
  *minimum = MdlImgRead<int32_t>(record + offsetof(NumericValueRecord, minimum));
  *maximum = MdlImgRead<int32_t>(record + offsetof(NumericValueRecord, maximum));
  return true;
}

PageDesc* UiFindPageOfControl(DriverContext* ctx, const ControlDesc* control) {
  if (!ctx || !control || !ctx->pageTable || !ctx->pageTable->rows) return nullptr;
  for (int64_t i = 0; i < ctx->pageTable->count; ++i) {
    PageDesc* page = &ctx->pageTable->rows[i];
    // Works by address: a record belongs to the page whose control array contains it, so a copy of
    // a record is not found. A negative count is treated as 0.
    if (page->controls && control >= page->controls &&
        control < page->controls + std::max<int16_t>(page->controlCount, 0))
      return page;
  }
  return nullptr;
}

// An exception must not unwind through the system code that calls a window procedure. The string
// work in EditText can throw, for instance when memory runs out; the message then ends with 0.
LRESULT UiControlWndProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  try {
    return ControlProc(window, message, wparam, lparam);
  } catch (...) {
    return 0;
  }
}

int UiIsNumberChar(DriverContext* ctx, uint32_t ch) {
  const uint32_t c = ch & 0xFF;
  if ((c >= '0' && c <= '9') || c == kBackspace) return 1;
  // One decimal mark is accepted, chosen by the context's setting, with the point as the default
  // when there is no context. Signs and separators are refused.
  const uint32_t mark = ctx && ItmUsesDecimalComma(ctx) ? ',' : '.';
  return c == mark ? 1 : 0;
}
