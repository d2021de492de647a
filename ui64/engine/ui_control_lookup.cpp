// Lookups the control kinds share: the control under a point, the owner-drawn item sizes, the
// click zones of the printer pictures, the option picture table and the caption table.
#include "common/base/context.h"
#include "ui64/engine/ui_controls.h"

// Later controls lie above earlier ones, so the walk goes backwards.
ControlDesc* UiFindControlAtPoint(PageDesc* page, int x, int y) {
  if (!page) return nullptr;
  for (int i = page->controlCount - 1; i >= 0; --i) {
    ControlDesc* control = UiGetPageControl(page, i);
    if (!control || !control->window || (control->state & kUiStateHideMask) != 0) continue;
    RECT r{};
    if (!GetWindowRect(control->window, &r)) continue;
    if (x >= r.left && x < r.right && y >= r.top && y < r.bottom) return control;
  }
  return nullptr;
}

const ItemSizeEntry* UiFindItemGeometry(uint16_t control_id) { return UiFindItemSize(control_id); }

// Placeholder until the control framework is built: no zone is hit.
const TrayZoneEntry* UiHitTestPictureZone(DriverContext*, RECT*, POINT, const TrayZoneEntry*) {
  return nullptr;
}

// Placeholder until the control framework is built: no picture.
uint16_t UiFindKindPicture(const ControlDesc*, uint16_t) { return 0; }

// Placeholder until the control framework is built: no hint.
uint16_t UiFindKindHint(const ControlDesc*, uint16_t) { return 0; }

// Placeholder until the control framework is built: no control is listed.
uint16_t UiFindControlCaption(DriverContext* ctx, const ControlDesc*) {
  UiClearControlCaption(ctx);
  return 0;
}

void UiClearControlCaption(DriverContext* ctx) {
  if (ctx && ctx->work) ctx->work->controlCaptionId = 0;
}

// Placeholder until the control framework is built: empty tables.
const UiOptionPicture* UiGetOptionPictureTable() {
  static constexpr UiOptionPicture kEnd{};
  return &kEnd;
}

const UiControlCaption* UiGetControlCaptionTable() {
  static constexpr UiControlCaption kEnd{};
  return &kEnd;
}
