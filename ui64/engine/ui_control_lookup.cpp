// Lookups the control kinds share: the control under a point, the owner-drawn item sizes, the
// click zones of the printer pictures, the option picture table and the caption table. Pure
// reads of static tables and shown values; nothing here changes a setting.
#include "common/base/context.h"
#include "common/items/itm_store.h"
#include "ui64/engine/ui_controls.h"

namespace {

// Buttons that paint their own captions. 65535: the button carries a picture and no text.
constexpr UiControlCaption kCaptions[] = {
    {2037, kUiCaptionNone},  // basic page: maintenance
    {2038, kUiCaptionNone},  // basic page: save preset
    {2079, kUiCaptionNone},  // edit page: maintenance
    {2080, kUiCaptionNone},  // edit page: save preset
    {2096, kUiCaptionNone},  // finishing page: maintenance
    {2097, kUiCaptionNone},  // finishing page: save preset
    {2114, kUiCaptionNone},  // others page: maintenance
    {2115, kUiCaptionNone},  // others page: save preset
    {2714, kUiCaptionNone},  // cover mark page: maintenance
    {2715, kUiCaptionNone},  // cover mark page: save preset
    {2003, 13187},           // preset: change
    {2002, kUiCaptionNone},  // preset: maintenance
    {2140, 13191},           // maintenance: delete preset
    {2143, 13189},           // maintenance: move back
    {2144, 13190},           // maintenance: move next
    {2502, 13192},           // user quality: colour balance down
    {2503, 13193},           // user quality: colour balance up
    {2792, 13194},           // chapters: add
    {2802, 13195},           // chapters: delete
    {2803, 13196},           // chapters: delete all
    {2922, kUiCaptionNone},  // master print: maintenance
    {2923, kUiCaptionNone},  // master print: save preset
    {3114, kUiCaptionNone},  // master print 2: maintenance
    {3115, kUiCaptionNone},  // master print 2: save preset
    {0, 0},
};

// The copy-protect colour combo draws a swatch per option; greyed swatches while greyed.
constexpr UiOptionPicture kOptionPictures[] = {
    {2937, 13137, 7447, 7451, 0},
    {2937, 13138, 7446, 7450, 0},
    {2937, 13139, 7445, 7449, 0},
    {2937, 13140, 7448, 7452, 0},
    {0, 0, 0, 0, 0},
};

// A zone condition reads an item's shown value; without a context no item is set.
uint64_t ShownValueOf(DriverContext* ctx, int16_t item_id) {
  if (!ctx) return 0;
  return ItmGetShownValue(ctx, static_cast<uint16_t>(item_id), nullptr);
}

bool ZoneApplies(DriverContext* ctx, const TrayZoneEntry& row) {
  if (row.enableItemId != 0 && ShownValueOf(ctx, row.enableItemId) != 1) return false;
  if (row.secondItemId != 0 &&
      static_cast<int32_t>(ShownValueOf(ctx, row.secondItemId)) != row.secondValue) {
    return false;
  }
  return true;
}

// A zone measured from the picture's right edge has negative coordinates and is written with
// left and right swapped, so a negative x is tested the other way round.
bool ZoneHolds(const RECT& r, POINT point) {
  if (point.y < r.top || point.y >= r.bottom) return false;
  if (point.x >= 0) return point.x >= r.left && point.x < r.right;
  return point.x >= r.right && point.x < r.left;
}

const UiOptionPicture* FindOptionPicture(const ControlDesc* control, uint16_t key) {
  if (!control) return nullptr;
  for (const UiOptionPicture* row = kOptionPictures; row->key != 0; ++row) {
    if (row->controlId == control->controlId && row->key == key) return row;
  }
  return nullptr;
}

}  // namespace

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

// Zones of a printer picture move with its installed options (a finisher pushes the output
// trays right, say): every shift whose item is on adds up.
const TrayZoneEntry* UiHitTestPictureZone(DriverContext* ctx, RECT* zone, POINT point,
                                          const TrayZoneEntry* table) {
  if (!table) return nullptr;
  for (const TrayZoneEntry* row = table; row->trayValue != 0; ++row) {
    if (!ZoneApplies(ctx, *row)) continue;
    RECT r{row->left, row->top, row->right, row->bottom};
    for (const TrayZoneOffset* shift = row->offsets; shift && shift->itemId != 0; ++shift) {
      if (ShownValueOf(ctx, shift->itemId) != 1) continue;
      r.left += shift->dx;
      r.right += shift->dx;
      r.top += shift->dy;
      r.bottom += shift->dy;
    }
    if (zone) *zone = r;
    if (ZoneHolds(r, point)) return row;
  }
  return nullptr;
}

uint16_t UiFindKindPicture(const ControlDesc* control, uint16_t key) {
  const UiOptionPicture* row = FindOptionPicture(control, key);
  if (!row) return 0;
  if (row->greyedBitmapId != 0 && (control->state & kUiStateGreyMask) != 0) {
    return row->greyedBitmapId;
  }
  return row->bitmapId;
}

uint16_t UiFindKindHint(const ControlDesc* control, uint16_t key) {
  const UiOptionPicture* row = FindOptionPicture(control, key);
  return row ? row->hintId : 0;
}

// The button drawing reads the caption from the WorkBlock, so the look-up leaves it there.
uint16_t UiFindControlCaption(DriverContext* ctx, const ControlDesc* control) {
  UiClearControlCaption(ctx);
  if (!control) return 0;
  for (const UiControlCaption* row = kCaptions; row->controlId != 0; ++row) {
    if (row->controlId != control->controlId) continue;
    if (ctx && ctx->work) ctx->work->controlCaptionId = row->captionId;
    return row->captionId;
  }
  return 0;
}

void UiClearControlCaption(DriverContext* ctx) {
  if (ctx && ctx->work) ctx->work->controlCaptionId = 0;
}
