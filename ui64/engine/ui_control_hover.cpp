// Hover over a control (WM_NCHITTEST): what is clickable under the mouse, the hand cursor and
// the hint point. The hit test of the drawn scroll bars refuses a press on an arrow that
// cannot move the value.
#include <cstddef>
#include <cstdint>

#include "common/base/context.h"
#include "common/items/itm_page_tables.h"
#include "common/items/itm_store.h"
#include "common/model/mdl_eval.h"
#include "common/model/mdl_image.h"
#include "common/model/mdl_parse.h"
#include "common/model/mdl_query.h"
#include "ui64/engine/ui_control_procs.h"
#include "ui64/engine/ui_controls.h"
#include "ui64/engine/ui_engine.h"
#include "ui64/engine/ui_page_engine.h"
#include "vxp/commctrl.h"

namespace {

// Answers a mouse hit test in stages: does something else cover the point, would a click there
// act, where does the hint go, and which code goes back to Windows. The hand cursor keeps its
// state in the WorkBlock: savedCursor holds the cursor to put back, and the release handling in
// the window procedure also reads it as the sign that the hand is up. The scroll bar position
// worked out here also serves the press handling, so both refuse the same arrows.
bool Inside(const RECT& r, POINT p) {  // inclusive bounds
  return p.x >= r.left && p.x <= r.right && p.y >= r.top && p.y <= r.bottom;
}

// Something else lies over the control at the point: a child of the page that is no control
// (above this one), or a later control of the page's list.
bool Covered(DriverContext* ctx, PageDesc* page, ControlDesc* control, HWND window, POINT at) {
  // GW_CHILD gives the top of the Z order, so stopping at this window leaves just the children
  // above it.
  for (HWND child = GetWindow(page->window, GW_CHILD); child && child != window;
       child = GetWindow(child, GW_HWNDNEXT)) {
    RECT r{};
    if (!IsWindowVisible(child) || !GetWindowRect(child, &r) || !PtInRect(&r, at)) continue;
    // A child that is a control is passed over here, because the loop below judges controls by
    // their place in the page's list.
    if (!UiFindControlByHwnd(ctx, page, child)) return true;
  }
  bool after = false;
  for (int i = 0; ControlDesc* c = UiGetPageControl(page, i); ++i) {
    if (c == control) {
      after = true;
      continue;
    }
    // Tab controls, hidden controls and controls without a window do not count as covering.
    if (!after || c->kind == kUiKindTab || UiHideState(c) != 0 || !c->window) continue;
    RECT r{};
    if (GetWindowRect(c->window, &r) && Inside(r, at)) return true;
  }
  return false;
}

// A printer picture: the zone under the point gives the hint (its tray value) and its corner.
bool PrinterPictureHot(DriverContext* ctx, PageDesc* page, ControlDesc* control, HWND window,
                       POINT at, POINT* hint_point) {
  // Cleared before the test, so a miss cannot leave the hint of the zone hit last time.
  control->hintId = 0;
  RECT r{};
  GetWindowRect(window, &r);
  const bool right_edge = control->controlId == kUiCtlExtensionsPicture;
  // The extensions picture is measured from its right edge, which makes x negative inside it: with
  // the edge at 500 and the mouse at 470, rel.x is -30. ZoneHolds tests such values against
  // swapped edges.
  const POINT rel{at.x - (right_edge ? r.right : r.left), at.y - r.top};
  const TrayZoneEntry* hit = nullptr;
  RECT zone{};
  ControlDesc* source = UiFindControl(ctx, page, kUiCtlSourceTrayCombo);
  if (source && UiGreyState(source) == 0) {
    hit = UiHitTestPictureZone(ctx, &zone, rel, UiGetSourceZoneTable(ctx->modelImage));
  }
  ControlDesc* output = UiFindControl(ctx, page, kUiCtlOutputCombo);
  // Output zones are tried only when no source zone holds the point, so where both overlap the
  // source tray wins.
  if (!hit && output && UiGreyState(output) == 0) {
    hit = UiHitTestPictureZone(ctx, &zone, rel, UiGetOutputZoneTable(ctx->modelImage));
  }
  if (!hit) return false;
  control->hintId = hit->trayValue;
  // The zone's offsets, already shifted for installed options, are added to the same edge the
  // point was measured from.
  hint_point->x = (right_edge ? r.right : r.left) + zone.left;
  hint_point->y = r.top + zone.top;
  return true;
}

// Another picture bound to a list feature: hot over the placement of any option that can be
// chosen (no rule entry, or neither greyed nor hidden).
bool OptionPictureHot(DriverContext* ctx, ControlDesc* control, HWND window, POINT at) {
  const auto* node = reinterpret_cast<const uint8_t*>(control->feature);
  if (!node || control->relatedId == 0 || control->controlId == kUiCtlStampPreview) return false;
  const auto type = MdlImgRead<uint16_t>(node + offsetof(FeatureNode, uiType));
  const MdlOptionKind kind = MdlOptionKindOf(static_cast<uint16_t>(type & ~kMdlUiFlags));
  // These kinds carry no list of options, so there are no placements to walk.
  if (kind == kMdlKindBoolean || kind == kMdlKindNumeric || kind == kMdlKindString) return false;
  RECT r{};
  GetWindowRect(window, &r);
  const int x = at.x - r.left, y = at.y - r.top;
  const auto* feature = control->feature;
  bool hot = false;
  for (const void* option = MdlImgRead<const void*>(node + offsetof(FeatureNode, options));
       option && !hot; option = MdlGetNextOption(feature, option)) {
    const ItemRuleEntry* rules = nullptr;
    const uint32_t id = MdlGetOptionId(feature, option, &rules);
    if (id == 0) continue;
    const ExclusiveRecord* exclusive =
        MdlImgRead<const ExclusiveRecord*>(node + offsetof(FeatureNode, exclusive));
    // An option without a rule entry counts as choosable, and the grey and hidden tests are not
    // run for it.
    const bool has_entry = exclusive && MdlFindItemEntry(exclusive, id) != nullptr;
    if (has_entry && (MdlIsOptionGrayed(feature, id, ctx) || MdlIsOptionHidden(feature, id, ctx)))
      continue;
    const BitmapInfoEntry* row = ItmFindBitmapInfo(id);
    // Left and top belong to the box, right and bottom do not: xOffset 10 and width 20 cover x
    // from 10 to 29.
    if (row && x >= row->xOffset && x < row->xOffset + row->width && y >= row->yOffset &&
        y < row->yOffset + row->height)
      hot = true;
  }
  // Option icons are done here; the test of the related control below is for pictures alone.
  if (!hot || control->kind != kUiKindPicture) return hot;
  // The control the click would change must be usable.
  const uint16_t related = static_cast<uint16_t>(control->relatedId);
  ControlDesc* target = UiFindControl(ctx, nullptr, related);
  // relatedId may name a control id or the uiNumber of a group. When no control has that id, the
  // first usable member of the group on any page is taken.
  for (int64_t i = 0; !target && ctx->pageTable && i < ctx->pageTable->count; ++i) {
    PageDesc* p = &ctx->pageTable->rows[i];
    for (int j = 0; ControlDesc* c = UiGetPageControl(p, j); ++j) {
      if (static_cast<uint16_t>(c->uiNumber) == related && UiControlUsable(c)) {
        target = c;
        break;
      }
    }
  }
  if (target && (UiHideState(target) == 1 || UiGreyState(target) == 1)) return false;
  return true;
}

// Writes hint_point only for a printer picture zone and reports that through zone_point, so the
// caller knows whether it still has to work out a hint point itself.
bool IsHot(DriverContext* ctx, PageDesc* page, ControlDesc* control, HWND window, POINT at,
           POINT* hint_point, bool* zone_point) {
  if (!UiControlUsable(control)) return false;
  switch (control->kind) {
    case kUiKindDrawnList:
      return control->controlId != kUiCtlOptionCheckList;
    case kUiKindIconList:
      return true;
    case kUiKindPicture:
      if (control->controlId == kUiCtlPrinterPicture ||
          control->controlId == kUiCtlExtensionsPicture) {
        *zone_point = PrinterPictureHot(ctx, page, control, window, at, hint_point);
        return *zone_point;
      }
      return OptionPictureHot(ctx, control, window, at);
    case kUiKindOptionIcon:
      return OptionPictureHot(ctx, control, window, at);
    default:
      return false;
  }
}

}  // namespace

// Reads the item's shown value and, when a feature module sets the record's value to nonzero,
// turns it round: with maximum 100 a value of 30 becomes 70. The range is already written when the
// value is read, because the mirroring needs the maximum.
bool UiScrollBarPosition(DriverContext* ctx, ControlDesc* control, int32_t* position,
                         int32_t* minimum, int32_t* maximum) {
  if (!control->row || !UiControlNumericRange(control, minimum, maximum)) return false;
  // The low 32 bits are taken as signed, so 0xFFFFFFFF is -1 and not a huge position.
  int64_t value = static_cast<int32_t>(ItmGetItemShownValue(ctx, control->row) & 0xFFFFFFFFu);
  UcfControlValueRecord record{control, 0};
  UiRaiseUcfEvent(ctx, kUcfEvMirroredBar, &record);
  if (record.value != 0 && control->window) {
    // A window that keeps no scroll range (not a scroll bar) leaves both untouched: then the
    // value is not held at all rather than forced to 0.
    int32_t low = INT32_MIN, high = INT32_MAX;
    SendMessageW(control->window, SBM_GETRANGE, reinterpret_cast<WPARAM>(&low),
                 reinterpret_cast<LPARAM>(&high));
    // Subtracted in 64 bits, since a large maximum less a negative value would overflow 32 bits;
    // the clamp then brings it back into range.
    value = static_cast<int64_t>(*maximum) - value;
    if (value < low) value = low;
    if (value > high) value = high;
  }
  *position = static_cast<int32_t>(value);
  return true;
}

// Updates the cursor first, then the hint, and picks the answer last. The last step depends on the
// kind of control and not on whether the point was hot.
LRESULT UiControlHitTest(DriverContext* ctx, PageDesc* page, ControlDesc* control, HWND window,
                         WPARAM wparam, LPARAM lparam) {
  const POINT at = UiPointFromLParam(lparam);
  // Returns before cursor and hint are touched, so a covered control does not disturb those of the
  // control above it.
  if (Covered(ctx, page, control, window, at)) {
    return UiCallSavedProc(control, window, WM_NCHITTEST, wparam, lparam);
  }
  POINT hint_point{};
  bool zone_point = false;
  WorkBlock* work = ctx->work;
  const auto hand = static_cast<HCURSOR>(work->handCursor);
  const auto pressed = static_cast<HCURSOR>(work->pressedCursor);
  if (IsHot(ctx, page, control, window, at, &hint_point, &zone_point)) {
    HCURSOR current = GetCursor();
    // Swapped only when neither hand is showing; otherwise savedCursor would be overwritten with a
    // hand and the original cursor lost.
    if (hand && current != hand && current != pressed) work->savedCursor = SetCursor(hand);
  } else if (work->savedCursor) {
    SetCursor(static_cast<HCURSOR>(work->savedCursor));
    // Cleared after the restore, so the cursor is put back once and Release no longer takes the
    // pointer to be over a hot area.
    work->savedCursor = nullptr;
  }

  if (!zone_point) {
    RECT r{};
    GetWindowRect(window, &r);
    if (control->kind == kUiKindIconList) {
      hint_point = at;
      const ItemSizeEntry* cell = UiFindItemGeometry(control->controlId);
      if (cell && cell->width > 0 && at.y >= r.top && at.y < r.top + cell->height) {
        // Snaps to the middle of the column, so the point stays put while the mouse moves within a
        // cell: with r.left 100, width 40 and the mouse at 195, 95 / 40 gives column 2 and the
        // hint goes to 100 + 80 + 20 = 200.
        hint_point.x = r.left + (at.x - r.left) / cell->width * cell->width + cell->width / 2;
      }
    } else {
      hint_point = POINT{r.left, r.bottom + 4};
    }
  }
  // Everything so far is in screen coordinates, while the hint is placed relative to the page
  // window.
  ScreenToClient(page->window, &hint_point);
  UiShowControlHint(ctx, control, page->window, hint_point.x, hint_point.y);

  switch (control->kind) {
    case kUiKindStatic:
    case kUiKindPicture:
    case kUiKindOptionIcon:
    case kUiKindGroup:
      // The system's static controls and group boxes may answer HTTRANSPARENT, which would hand
      // the click to the window beneath; HTCLIENT keeps it in this control.
      return HTCLIENT;
    case kUiKindDrawnScrollBar: {
      int32_t position = 0, minimum = 0, maximum = 0;
      if (!UiScrollBarPosition(ctx, control, &position, &minimum, &maximum)) break;
      RECT r{};
      GetWindowRect(window, &r);
      const int arrow = UiGetScrollArrowWidth();
      // HTERROR keeps the press from arriving as a client click. With a range of 0 to 10, position
      // 0, r.left 100 and an arrow 16 wide, x from 100 to 115 is refused.
      if (at.x >= r.left && at.x < r.left + arrow && position <= minimum) return HTERROR;
      if (at.x < r.right && at.x >= r.right - arrow && position >= maximum) return HTERROR;
      break;
    }
    default:
      break;
  }
  return UiCallSavedProc(control, window, WM_NCHITTEST, wparam, lparam);
}
