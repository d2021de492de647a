// The once-per-context page initialisation (run-time flags, controls bound to their items and
// features, cursors, brushes, presets, stamps and quality entries, the settings transaction)
// and the relayout that fits a page's children into its client area. Texts read from the
// settings ini reach the settings only through the items' own bounded writers.
#include <algorithm>

#include "common/base/context.h"
#include "common/items/itm_ids.h"
#include "common/items/itm_stack.h"
#include "common/items/itm_store.h"
#include "common/items/itm_table.h"
#include "common/items/dm_item_rules.h"
#include "common/model/mdl_query.h"
#include "common/store/env_file.h"
#include "common/store/env_paths.h"
#include "common/store/stg_free_size.h"
#include "common/store/stg_presets.h"
#include "common/store/stg_quality.h"
#include "common/store/stg_stamps.h"
#include "ui64/engine/ui_page_engine.h"
#include "ui64/pages/common/pg_services.h"
#include "vxp/gdi_user.h"
#include "vxp/memory.h"
#include "vxp/system.h"

namespace {

// vdmUserPrintMacro numbers quality entries from 32.
constexpr int32_t kQualityMacroBase = 32;
// The margin the relayout keeps free at the right and bottom of the client area.
constexpr int kLayoutMargin = 3;

// wdmUIStart is 1 while pages exist; set without counting as a change the user made.
void MarkUiStarted(DriverContext* ctx) {
  SettingItem* row = ItmFindById(ctx, kItmId_wdmUIStart);
  if (!row || ItmGetItemValue(ctx, row) != 0) return;
  ItmSetItemValue(ctx, row, 1);
  row->stateBits &= ~kItmStateChangedMask;
}

// Room for wdmChapterMax + 1 chapters; the chapter module fills it.
void EnsureChapterBuffer(DriverContext* ctx) {
  WorkBlock* w = ctx->work;
  if (!w->chapters) {
    // The limit comes from the settings ini: read as the 16-bit count it is, never negative.
    int32_t max = static_cast<int16_t>(ItmGetValue(ctx, kItmId_wdmChapterMax, nullptr));
    if (max < 0) max = 0;
    w->chapters = static_cast<ChapterEntry*>(
        GlobalAlloc(GPTR, static_cast<SIZE_T>(max + 1) * sizeof(ChapterEntry)));
  }
  ItmEnsureChapterDataLoaded(ctx);
}

int PageIsBound(PageDesc* page) {
  for (int i = 0; ControlDesc* control = UiGetPageControl(page, i); ++i) {
    if (control->feature) return 1;
  }
  return 0;
}

// Every control of every page gets its setting item and, with a model, its feature.
void BindControls(DriverContext* ctx) {
  PageTable* table = ctx->pageTable;
  for (int64_t p = 0; p < table->count; ++p) {
    PageDesc* page = &table->rows[p];
    for (int i = 0; ControlDesc* control = UiGetPageControl(page, i); ++i) {
      const auto ui_number = static_cast<uint16_t>(control->uiNumber);
      control->row = ItmFindByUiNumber(ctx, ui_number);
      control->feature = nullptr;
      if (ctx->modelImage) {
        const ControlDesc* source = control;
        // A spin steps the value of the control it belongs to.
        if (control->kind == kUiKindSpin && control->relatedId != 0) {
          if (const ControlDesc* related =
                  UiFindControl(ctx, page, static_cast<uint16_t>(control->relatedId)))
            source = related;
        }
        control->feature = MdlGetFeatureByItem(ctx, static_cast<uint16_t>(source->uiNumber));
      }
      if (control->aliasId == 0) control->aliasId = control->controlId;
    }
  }
}

void LoadCursorsAndBrushes(DriverContext* ctx) {
  WorkBlock* w = ctx->work;
  if (HMODULE module = UiGetResourceModule(ctx)) {
    w->handCursor = LoadCursorW(module, MAKEINTRESOURCEW(kUiCursorHand));
    w->pressedCursor = LoadCursorW(module, MAKEINTRESOURCEW(kUiCursorPressed));
  }
  w->savedCursor = nullptr;
  w->buttonFaceColor = GetSysColor(COLOR_BTNFACE);
  // Pictures without a theme show the page's face colour under their transparent pixels.
  w->pictureBackground = w->buttonFaceColor;
  // Kept for the context's life and deleted with it: made once.
  if (!w->brushes[0]) w->brushes[0] = CreateSolidBrush(w->buttonFaceColor);
  if (!w->brushes[1]) w->brushes[1] = CreateSolidBrush(RGB(255, 255, 255));
}

// The current preset's name and comment from the preset list, cut to their items' sizes.
void LoadPresetTexts(DriverContext* ctx) {
  const auto index = static_cast<int32_t>(ItmGetShownValue(ctx, kItmId_vdmPresetNo, nullptr)) -
                     static_cast<int32_t>(kUiPresetFirst);
  if (index < 0 || index >= kStgPresetEntries) return;
  static constexpr struct {
    int32_t keyType;
    uint32_t itemId;
  } kTexts[] = {{kStgPresetKeyName, kItmId_wdmPresetName},
                {kStgPresetKeyComment, kItmId_wdmPresetComment}};
  for (const auto& t : kTexts) {
    WCHAR key[64];
    WCHAR text[kStgPresetTextChars];
    text[0] = 0;
    StgFormatPresetKey(key, 64, index, t.keyType);
    if (key[0] == 0) continue;
    EnvIniGetString(EnvGetPrinterSectionName(ctx), key, u"", text, kStgPresetTextChars,
                    EnvGetSettingsIniPath(ctx));
    text[kStgPresetTextChars - 1] = 0;
    // The item's writer cuts the text to the item (37 and 513 ANSI bytes with the end).
    if (SettingItem* row = ItmFindById(ctx, t.itemId)) ItmSetItemText(ctx, row, text);
  }
}

}  // namespace

void UiReselectStamp(DriverContext* ctx) {
  const auto id = static_cast<int32_t>(ItmGetShownValue(ctx, kItmId_vdmWmID, nullptr));
  if (ItmGetShownValue(ctx, kItmId_vdmFuncSelectWaterMark, nullptr) != 0 &&
      id < StgGetStampCount(ctx)) {
    const uint64_t kind = ItmGetShownValue(ctx, kItmId_vdmWmKind, nullptr);
    if (kind >= 1 && kind <= 3) {
      StgSelectStamp(ctx, id);
      ItmSetShownValue(ctx, kItmId_vdmWmID, static_cast<uint32_t>(id));
    }
    return;
  }
  ItmSetShownValue(ctx, kItmId_vdmFuncSelectWaterMark, 0);
  ItmSetShownValue(ctx, kItmId_vdmWmID, 0);
}

namespace {

// The page's direct children, in order (the controls' own children stay where their control
// puts them; moving a child keeps its place in the order).
HWND FirstChild(HWND parent) { return GetWindow(parent, GW_CHILD); }
HWND NextChild(HWND child) { return GetWindow(child, GW_HWNDNEXT); }

RECT ChildRect(HWND parent, HWND child) {
  RECT r{};
  GetWindowRect(child, &r);
  MapWindowPoints(nullptr, parent, reinterpret_cast<POINT*>(&r), 2);
  return r;
}

}  // namespace

void UiInitPage(DriverContext* ctx, PageDesc* page) {
  if (!ctx || !ctx->work) return;
  WorkBlock* w = ctx->work;
  MarkUiStarted(ctx);
  EnsureChapterBuffer(ctx);
  PageTable* table = ctx->pageTable;
  if (!table || !table->rows || table->count <= 0) return;
  // Bound controls mean the context was initialised already; without a model nothing gets
  // bound, so this part runs again for every page.
  if (PageIsBound(page ? page : &table->rows[0])) return;

  UiSetRuntimeFlags(ctx);
  BindControls(ctx);
  ItmAddStateFlags(ctx, 0);
  StgLoadFreeSizeTable(ctx);
  LoadCursorsAndBrushes(ctx);
  LoadPresetTexts(ctx);
  UiReselectStamp(ctx);
  if (ItmGetValue(ctx, kItmId_vdmUseUserMacro, nullptr) == 1) {
    const auto macro = static_cast<int32_t>(ItmGetValue(ctx, kItmId_vdmUserPrintMacro, nullptr));
    StgApplyQuality(ctx, macro - kQualityMacroBase);
  }
  // The pages first show these settings: a cancel comes back to them.
  w->settingsChanged = 0;
  UiClearItemChangeBits(ctx);
  ItmPushSettings(ctx);
}

void UiLayoutPageControls(DriverContext* ctx, HWND page_window) {
  if (!page_window) return;
  PageDesc* page = UiFindPageByHwnd(ctx, page_window);
  RECT client{};
  GetClientRect(page_window, &client);
  const int width = client.right - kLayoutMargin;
  const int height = client.bottom - kLayoutMargin;

  if (width > 0 && height > 0) {
    int needed_width = width;
    int needed_height = height;
    for (HWND child = FirstChild(page_window); child; child = NextChild(child)) {
      const RECT r = ChildRect(page_window, child);
      needed_width = std::max(needed_width, static_cast<int>(r.right));
      needed_height = std::max(needed_height, static_cast<int>(r.bottom));
    }
    // Larger fonts make a page's template outgrow its place in the sheet: shrink it to fit.
    if (needed_width != width || needed_height != height) {
      for (HWND child = FirstChild(page_window); child; child = NextChild(child)) {
        RECT r = ChildRect(page_window, child);
        r.left = MulDiv(r.left, width, needed_width);
        r.right = MulDiv(r.right, width, needed_width);
        r.top = MulDiv(r.top, height, needed_height);
        r.bottom = MulDiv(r.bottom, height, needed_height);
        MoveWindow(child, r.left, r.top, r.right - r.left, r.bottom - r.top, TRUE);
      }
    }
  }
  // The table's controls are shown or hidden by the refresh; the rest (frames, labels) now.
  for (HWND child = FirstChild(page_window); child; child = NextChild(child)) {
    if (!page || !UiFindControlByHwnd(ctx, page, child)) ShowWindow(child, SW_SHOW);
  }
  EnableWindow(page_window, TRUE);
  if (ctx && ctx->work) ctx->work->pageBuilding = 0;
  UiClearItemChangeBits(ctx);
  UiRefreshPage(ctx, page, 1);
}
