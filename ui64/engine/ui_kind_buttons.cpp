// Push buttons: set-up, joined captions, commands, painting, and the stepping groups of the
// auto-repeat buttons.
#include "common/base/context.h"
#include "common/items/itm_store.h"
#include "ui64/engine/ui_control_procs.h"
#include "ui64/engine/ui_controls.h"

// Placeholders until push buttons are built: nothing happens.
int UiButtonSetup(DriverContext*, PageDesc*, ControlDesc*) { return 0; }
int UiCaptionSetupJoined(DriverContext*, PageDesc*, ControlDesc*) { return 0; }
int UiButtonCommand(DriverContext*, PageDesc*, ControlDesc*, WPARAM, LPARAM) { return 0; }
int UiButtonOnMessage(DriverContext*, PageDesc*, ControlDesc*, uint32_t, WPARAM, LPARAM) {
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
