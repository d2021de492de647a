// What the control kinds share (see ui_kind_common.h).
#include "ui64/engine/ui_kind_common.h"

#include <cstring>

#include "common/items/itm_table.h"
#include "vxp/user.h"

// Finds a control's window and setting item, and builds on them to compare list values and turn
// down greyed options. UiKindSameValue asks UiKindBoundRow for the item's type to choose how many
// bits count. UiKindRefuseGreyedOption only tells the user; putting the old choice back is left to
// its caller.
HWND UiKindWindow(const PageDesc* page, const ControlDesc* control) {
  if (!control) return nullptr;
  if (control->window) return control->window;
  return page && page->window ? GetDlgItem(page->window, control->controlId) : nullptr;
}

const SettingItem* UiKindBoundRow(const DriverContext* ctx, const ControlDesc* control) {
  if (!ctx || !control) return nullptr;
  // The control's own row lends only its id; the row returned is the one looked up in ctx.
  if (control->row) return ItmFindById(ctx, static_cast<uint32_t>(control->row->id));
  if (control->uiNumber <= 0) return nullptr;
  return ItmFindByUiNumber(ctx, static_cast<uint32_t>(control->uiNumber));
}

bool UiKindSameValue(const DriverContext* ctx, const ControlDesc* control, uint64_t data,
                     uint64_t value) {
  const SettingItem* row = UiKindBoundRow(ctx, control);
  const uint32_t type = row ? ItmDescType(row->descriptor) : 0;
  // For a 16-bit item, data 0xFFFF matches a value of 0xFFFFFFFF, which a 32-bit compare would
  // tell apart.
  if (type == kItmTypeI16 || type == kItmTypeU16)
    return static_cast<uint16_t>(data) == static_cast<uint16_t>(value);
  return static_cast<uint32_t>(data) == static_cast<uint32_t>(value);
}

namespace {

// True when list kind data (tag 4) refuses greyed options.
bool GreyRefused(const uint16_t* list_data) {
  if (!list_data) return false;
  // u16 tag, then the u32 rule (the record is packed as the table writes it).
  uint32_t rule = 0;
  std::memcpy(&rule, list_data + 1, sizeof rule);
  return rule != 0;
}

}  // namespace

bool UiKindRefuseGreyedOption(DriverContext* ctx, const ControlDesc* control, HWND owner,
                              uint32_t option) {
  // All four conditions must hold to refuse; without a mark message the greyed option is let
  // through.
  if (!control->feature || !MdlIsOptionGrayed(control->feature, option, ctx) ||
      !GreyRefused(UiGetKindExtra(control, kUiKindDataList)) || !control->markMessageId)
    return false;
  WCHAR text[kUiKindTextChars];
  UiLoadString(ctx, control->markMessageId, text, kUiKindTextChars, 1);
  MessageBoxW(owner, text, u"Information", MB_ICONINFORMATION);
  return true;
}
