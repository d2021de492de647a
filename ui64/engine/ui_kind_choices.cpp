// Radio buttons and check boxes: showing and storing their settings, and the click actions.
#include "common/items/itm_store.h"
#include "ui64/engine/ui_kind_common.h"
#include "vxp/commctrl.h"
#include "vxp/user.h"

namespace {

// The button's check state, read from the page (or the button itself without a page window).
bool IsChecked(const PageDesc* page, const ControlDesc* control, UINT id) {
  if (page && page->window) return IsDlgButtonChecked(page->window, static_cast<int>(id)) != 0;
  HWND button = UiKindWindow(page, control);
  return button && SendMessageW(button, BM_GETCHECK, 0, 0) != BST_UNCHECKED;
}

void SetCheck(const PageDesc* page, const ControlDesc* control, UINT state) {
  if (page && page->window) {
    CheckDlgButton(page->window, control->controlId, state);
  } else if (HWND button = UiKindWindow(page, control)) {
    SendMessageW(button, BM_SETCHECK, state, 0);
  }
}

}  // namespace

int UiRadioShow(DriverContext* ctx, PageDesc* page, ControlDesc* control) {
  if (!ctx || !control) return 0;
  const auto shown = static_cast<uint16_t>(ItmGetControlShownValue(ctx, control));
  SetCheck(page, control, shown == control->controlId ? BST_CHECKED : BST_UNCHECKED);
  return 0;
}

int UiRadioStore(DriverContext* ctx, PageDesc* page, ControlDesc* control, WPARAM wparam,
                 LPARAM) {
  if (!ctx || !control) return 0;
  const bool checked = IsChecked(page, control, LOWORD(wparam));
  const bool holds = static_cast<uint16_t>(ItmGetControlShownValue(ctx, control)) ==
                     control->controlId;
  // A button out of step with its item is stored, even when the item already holds its id.
  if (checked == holds) return 0;
  UiStoreControlChange(ctx, page, control, control->controlId);
  return 1;
}

int UiRadioApply(DriverContext* ctx, PageDesc* page, ControlDesc* control, uint32_t, WPARAM,
                 LPARAM) {
  if (!ctx || !control) return 0;
  UiStoreControlChange(ctx, page, control, control->controlId);
  return 1;
}

int UiCheckBoxShow(DriverContext* ctx, PageDesc* page, ControlDesc* control) {
  if (!ctx || !control) return 0;
  SetCheck(page, control, static_cast<UINT>(ItmGetControlShownValue(ctx, control)));
  return 0;
}

int UiCheckBoxStore(DriverContext* ctx, PageDesc* page, ControlDesc* control, WPARAM wparam,
                    LPARAM) {
  if (!ctx || !control) return 0;
  const bool checked = IsChecked(page, control, LOWORD(wparam));
  const uint64_t shown = ItmGetControlShownValue(ctx, control);
  // Only the two states a box shows are stepped; any other value is left for the rules.
  if ((checked && shown == 0) || (!checked && shown == 1)) {
    UiStoreControlChange(ctx, page, control, shown == 0 ? 1 : 0);
    return 1;
  }
  return 0;
}

int UiCheckBoxToggle(DriverContext* ctx, PageDesc* page, ControlDesc* control, uint32_t, WPARAM,
                     LPARAM) {
  if (!ctx || !control) return 0;
  UiStoreControlChange(ctx, page, control, ItmGetControlShownValue(ctx, control) == 0 ? 1 : 0);
  return 1;
}
