// The list refreshers: chosen list controls set up again after the lists behind them changed
// (trays, papers, output trays, stamps, presets). A page that is not open is left alone.
#include "common/items/dm_validate.h"
#include "common/items/itm_store.h"
#include "common/store/stg_presets.h"
#include "ui64/engine/ui_page_engine.h"
#include "vxp/commctrl.h"

namespace {

constexpr UiRefreshPair kSourceTrayLists[] = {{1001, 2007}, {1002, 2007}, {0, 0}};
constexpr UiRefreshPair kPaperSizeLists[] = {
    {1001, 2017}, {1001, 2023}, {1002, 2017}, {1002, 2053}, {0, 0}};
constexpr UiRefreshPair kOutputTrayLists[] = {{1001, 2011}, {1002, 2066}, {0, 0}};
constexpr UiRefreshPair kStampControls[] = {{1003, 2085}, {1003, 2087}, {0, 0}};
// The preset lists; the first two (the icon lists) show a selection of their own that may
// point past the end of a shortened list.
constexpr UiRefreshPair kPresetLists[] = {
    {1007, 2139}, {1001, 2001}, {1002, 2036}, {1002, 2388}, {1003, 2078}, {1003, 2389},
    {1004, 2095}, {1004, 2390}, {4016, 2921}, {4016, 2924}, {4030, 3112}, {4030, 3113},
    {1005, 2109}, {1005, 2391}, {1042, 2713}, {1042, 2733}, {0, 0}};
constexpr int kPresetIconLists = 2;

// The control of the pair when its page is open and holds it; null otherwise.
ControlDesc* OpenControl(DriverContext* ctx, const UiRefreshPair& pair, PageDesc** page) {
  *page = UiFindPage(ctx, pair.pageId);
  if (!*page || !(*page)->window) return nullptr;
  return UiFindControl(ctx, *page, pair.controlId);
}

}  // namespace

void UiRefreshControlList(DriverContext* ctx, const UiRefreshPair* list) {
  if (!ctx || !list) return;
  for (; list->pageId != 0; ++list) {
    PageDesc* page = nullptr;
    if (ControlDesc* control = OpenControl(ctx, *list, &page)) {
      UiSetupControl(ctx, page, control);
    }
  }
}

void UiRefreshSourceTrayLists(DriverContext* ctx) { UiRefreshControlList(ctx, kSourceTrayLists); }
void UiRefreshPaperSizeLists(DriverContext* ctx) { UiRefreshControlList(ctx, kPaperSizeLists); }
void UiRefreshOutputTrayLists(DriverContext* ctx) { UiRefreshControlList(ctx, kOutputTrayLists); }
void UiRefreshStampControls(DriverContext* ctx) { UiRefreshControlList(ctx, kStampControls); }

void UiRefreshPresetLists(DriverContext* ctx) {
  if (!ctx) return;
  for (int i = 0; kPresetLists[i].pageId != 0; ++i) {
    PageDesc* page = nullptr;
    ControlDesc* control = OpenControl(ctx, kPresetLists[i], &page);
    if (!control) continue;
    if (i < kPresetIconLists) {
      const auto shown = static_cast<int64_t>(ItmGetControlShownValue(ctx, control));
      if (shown - static_cast<int64_t>(kUiPresetFirst) >= StgGetPresetCount(ctx)) {
        ItmSetControlShownValue(ctx, control, kUiPresetFirst);
      }
    }
    UiSetupControl(ctx, page, control);
  }
}

void UiRefreshStampList(DriverContext* ctx) {
  if (!ctx || DmGetSelectedStampIndex(ctx) == -1) return;
  PageDesc* page = nullptr;
  ControlDesc* control = OpenControl(ctx, {1003, 2089}, &page);
  if (!control) return;
  HWND window = control->window ? control->window : GetDlgItem(page->window, 2089);
  if (window) SendMessageW(window, CB_RESETCONTENT, 0, 0);
  UiSetupControl(ctx, page, control);
}
