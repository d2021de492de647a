// Push buttons: set-up, joined captions, commands, painting, and the stepping groups of the
// auto-repeat buttons.
#include <cstring>

#include "common/base/context.h"
#include "common/items/itm_store.h"
#include "ui64/engine/ui_control_procs.h"
#include "ui64/engine/ui_controls.h"
#include "ui64/engine/ui_kind_common.h"
#include "ui64/engine/ui_page_engine.h"
#include "ui64/pages/pg_pictures.h"
#include "vxp/commctrl.h"
#include "vxp/text.h"

namespace {

// Kind data of tag 9: a two-line button (title and second text) and the joined caption.
struct ButtonTexts {
  uint16_t tag;        // 0: kUiKindDataButton
  uint16_t titleId;    // 2
  uint16_t secondId;   // 4
  uint32_t separator;  // 8: non-zero draws a line between the two texts
};
static_assert(sizeof(ButtonTexts) == 12);

// The control's tag-9 record, copied out of its kind data; false without one.
bool ReadButtonTexts(const ControlDesc* control, ButtonTexts* texts) {
  const uint16_t* data = UiGetKindExtra(control, kUiKindDataButton);
  if (!data) return false;
  std::memcpy(texts, data, sizeof *texts);
  return true;
}

constexpr UINT kAnyDrawAction = ODA_DRAWENTIRE | ODA_SELECT | ODA_FOCUS;
constexpr COLORREF kEmbossColor = RGB(255, 255, 255);
// Placement of an option's picture on a button (bitmap table flags).
constexpr uint32_t kPlaceOver = kPgDrawOverTarget;
constexpr uint32_t kPlaceCentredOver = kPgDrawOverTarget | kPgDrawCentred;

// Text drawn in the button's colours; a disabled button's text is embossed.
void DrawButtonText(HDC dc, const WCHAR* text, RECT rect, bool enabled) {
  constexpr UINT kFormat = DT_WORDBREAK | DT_NOPREFIX;
  if (enabled) {
    const COLORREF previous = SetTextColor(dc, GetSysColor(COLOR_BTNTEXT));
    DrawTextW(dc, text, -1, &rect, kFormat);
    SetTextColor(dc, previous);
    return;
  }
  const COLORREF previous = SetTextColor(dc, kEmbossColor);
  RECT shadow = rect;
  OffsetRect(&shadow, 1, 1);
  DrawTextW(dc, text, -1, &shadow, kFormat);
  SetTextColor(dc, GetSysColor(COLOR_GRAYTEXT));
  DrawTextW(dc, text, -1, &rect, kFormat);
  SetTextColor(dc, previous);
}

// The two-line face: title, then the second text below it, optionally parted by a line.
void DrawTwoLineFace(DriverContext* ctx, const ButtonTexts& texts, HDC dc, HWND button,
                     const RECT& item) {
  const int height = item.bottom - item.top;
  RECT text_rect{item.left + height, item.top + 8, item.right - 8, item.bottom - 8};
  if (text_rect.right <= text_rect.left || text_rect.bottom <= text_rect.top) return;
  WCHAR title[kUiKindTextChars];
  WCHAR second[kUiKindTextChars];
  UiLoadString(ctx, texts.titleId, title, kUiKindTextChars, 1);
  UiLoadString(ctx, texts.secondId, second, kUiKindTextChars, 1);
  HFONT font = button ? reinterpret_cast<HFONT>(SendMessageW(button, WM_GETFONT, 0, 0))
                      : nullptr;
  HGDIOBJ old_font = font ? SelectObject(dc, font) : nullptr;
  const int old_mode = SetBkMode(dc, TRANSPARENT);
  const bool enabled = !button || IsWindowEnabled(button);

  RECT measured = text_rect;
  DrawTextW(dc, title, -1, &measured, DT_WORDBREAK | DT_NOPREFIX | DT_CALCRECT);
  DrawButtonText(dc, title, text_rect, enabled);
  RECT lower = text_rect;
  lower.top += (measured.bottom - measured.top) + 7;
  if (lower.top < lower.bottom) DrawButtonText(dc, second, lower, enabled);
  if (texts.separator) {
    HPEN pen = CreatePen(PS_SOLID, 1, GetSysColor(enabled ? COLOR_BTNSHADOW : COLOR_GRAYTEXT));
    HGDIOBJ old_pen = SelectObject(dc, pen);
    MoveToEx(dc, text_rect.left, lower.top - 4, nullptr);
    LineTo(dc, text_rect.right, lower.top - 4);
    SelectObject(dc, old_pen);
    DeleteObject(pen);
  }
  SetBkMode(dc, old_mode);
  if (old_font) SelectObject(dc, old_font);
}

int DrawButton(DriverContext* ctx, PageDesc* page, ControlDesc* control,
               const DRAWITEMSTRUCT& draw) {
  if (!(draw.itemAction & kAnyDrawAction) || !draw.hDC) return 1;
  const bool focused = (draw.itemAction & ODA_FOCUS) || (draw.itemState & ODS_FOCUS);
  const bool pressed = (draw.itemState & ODS_SELECTED) != 0;
  const RECT item = draw.rcItem;
  const int width = item.right - item.left;
  const int height = item.bottom - item.top;
  ButtonTexts texts{};
  const bool two_line = ReadButtonTexts(control, &texts);
  int caption_width = 0;
  if (two_line) {
    UiDraw3DButton(ctx, page, control, nullptr, draw.hDC, &item, 2, pressed, focused);
    DrawTwoLineFace(ctx, texts, draw.hDC, draw.hwndItem, item);
  } else {
    UiFindControlCaption(ctx, control);
    caption_width = UiDraw3DButton(ctx, page, control, draw.hwndItem, draw.hDC, &item, 2,
                                   pressed, focused);
    UiClearControlCaption(ctx);
  }
  // A button bound to a feature shows its options' pictures beside (or without) the caption.
  UiKindForEachOption(ctx, control, [&](uint32_t option_id) {
    if (two_line) {
      const RECT square{item.left, item.top, item.left + height, item.bottom};
      PgDrawBitmapElement(ctx, page, control, draw.hDC, &square, height / 2, height / 2,
                          option_id, kPlaceCentredOver, 1);
      return;
    }
    const int x = caption_width > 0 ? width / 2 - caption_width / 2 - height
                                    : width / 2 - height / 2;
    PgDrawBitmapElement(ctx, page, control, draw.hDC, &item, x, 2, option_id, kPlaceOver, 1);
  });
  return 1;
}

}  // namespace

// Buttons listed in the caption table take the caption's text (none for a picture button).
int UiButtonSetup(DriverContext* ctx, PageDesc* page, ControlDesc* control) {
  const uint16_t caption = UiFindControlCaption(ctx, control);
  if (caption != 0) {
    WCHAR text[kUiKindTextChars];
    text[0] = 0;
    if (caption != kUiCaptionNone) UiLoadString(ctx, caption, text, kUiKindTextChars, 1);
    if (HWND window = UiKindWindow(page, control)) SetWindowTextW(window, text);
  }
  UiClearControlCaption(ctx);
  return 1;
}

int UiCaptionSetupJoined(DriverContext* ctx, PageDesc* page, ControlDesc* control) {
  ButtonTexts texts{};
  HWND window = UiKindWindow(page, control);
  if (!window || !ReadButtonTexts(control, &texts)) return 1;
  WCHAR title[kUiKindTextChars];
  WCHAR second[kUiKindTextChars];
  WCHAR joined[kUiKindTextChars];
  UiLoadString(ctx, texts.titleId, title, kUiKindTextChars, 1);
  UiLoadString(ctx, texts.secondId, second, kUiKindTextChars, 1);
  // Cut at the buffer, never beyond it: the joined text is only a window caption.
  VxpWcsCopy(joined, kUiKindTextChars, title);
  VxpWcsCat(joined, kUiKindTextChars, u" ");
  VxpWcsCat(joined, kUiKindTextChars, second);
  SetWindowTextW(window, joined);
  return 1;
}

// A button of a feature: its Alert first; when none stops it, the feature's change actions.
int UiButtonCommand(DriverContext* ctx, PageDesc* page, ControlDesc* control, WPARAM, LPARAM) {
  if (!ctx || !control || !control->feature) return 1;
  if (UiShowFeatureAlert(ctx, page, control->feature) == 0) {
    UiRunChangeActions(ctx, page, control->feature, control->builtInFunc);
  }
  return 1;
}

int UiButtonOnMessage(DriverContext* ctx, PageDesc* page, ControlDesc* control,
                      uint32_t message, WPARAM, LPARAM lparam) {
  if (!control || !lparam) return 0;
  if (message == WM_MEASUREITEM) {
    HWND window = UiKindWindow(page, control);
    if (!window) return 0;
    RECT client{};
    GetClientRect(window, &client);
    auto* measure = reinterpret_cast<MEASUREITEMSTRUCT*>(lparam);
    measure->itemWidth = static_cast<UINT>(client.right - client.left);
    measure->itemHeight = static_cast<UINT>(client.bottom - client.top);
    return 1;
  }
  if (message == WM_DRAWITEM) {
    return DrawButton(ctx, page, control, *reinterpret_cast<const DRAWITEMSTRUCT*>(lparam));
  }
  return 0;
}

LRESULT UiButtonWndProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  if (!GetWindowLongPtrW(window, GWLP_USERDATA)) return 0;
  return UiControlWndProc(window, message, wparam, lparam);
}

// Each member steps within its feature's Numeric range; no rules run (the release does that).
int UiMoveControlGroup(DriverContext* ctx, PageDesc* page, ControlDesc* button) {
  if (!ctx || !page || !button) return 1;
  const auto* group =
      reinterpret_cast<const UiRepeatGroup*>(UiGetKindExtra(button, kUiKindDataRepeatGroup));
  if (!group || !group->entries) return 1;
  for (int i = 0; i < group->count; ++i) {
    const UiRepeatGroupEntry& entry = group->entries[i];
    ControlDesc* member = UiFindControl(ctx, page, entry.controlId);
    int32_t minimum = 0, maximum = 0;
    if (!member || !member->row || !UiControlNumericRange(member, &minimum, &maximum)) continue;
    const int64_t value =
        static_cast<int32_t>(ItmGetItemShownValue(ctx, member->row) & 0xFFFFFFFFu);
    int64_t next = value + entry.step;
    if (next < minimum) next = minimum;
    if (next > maximum) next = maximum;
    ItmSetControlShownValue(ctx, member, static_cast<uint64_t>(static_cast<uint32_t>(next)));
  }
  return 1;
}
