// The built-in control hook at the head of the control-message chain: the page texts it fills
// at WM_INITDIALOG. It never ends the chain and never reads wParam or lParam.
#include "common/items/cap_switches.h"
#include "common/items/itm_store.h"
#include "common/model/mdl_eval.h"
#include "ui64/engine/ui_page_engine.h"

namespace {

constexpr uint16_t kPageEdit = 1003;
constexpr uint16_t kPageOptions = 1011;
constexpr int kBuildFeatureEditNote = 6;

void SetControlText(DriverContext* ctx, PageDesc* page, uint16_t control_id, UINT string_id) {
  HWND window = GetDlgItem(page->window, control_id);
  if (!window) return;
  WCHAR text[kUiTextBufferChars];
  UiLoadString(ctx, string_id, text, kUiTextBufferChars, 1);
  SetWindowTextW(window, text);
}

}  // namespace

int UiBuiltInControlHook(DriverContext* ctx, PageDesc* page, ControlDesc* control,
                         uint32_t message, WPARAM, LPARAM) {
  if (!ctx || !page || control || message != WM_INITDIALOG || !page->window) return 0;
  if (page->dialogId == kPageEdit) {
    const ControlDesc* note = UiFindControl(ctx, page, 2407);
    if (note && MdlGetControlHideState(ctx, note->feature, note->controlId) == 0) {
      SetControlText(ctx, page, 2088, 563);
    }
    if (CapHasBuildFeature(kBuildFeatureEditNote)) SetControlText(ctx, page, 2082, 13500);
  } else if (page->dialogId == kPageOptions) {
    // The two feed-direction labels swap with the machine's feed type.
    const bool long_edge = ItmGetValue(ctx, kItmId_vdmMachineTypeFeed, nullptr) != 0;
    SetControlText(ctx, page, 2173, long_edge ? 13724 : 13725);
    SetControlText(ctx, page, 2175, long_edge ? 13725 : 13724);
  }
  return 0;
}
