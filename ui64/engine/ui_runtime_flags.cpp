// The run-time flags set once per context when the first page initialises: the items' notify
// flags, the controls' flags, the settings several controls share and the picture dependency
// lists the page refresh reads. Writes only the context's own item and page tables, and the
// two process-wide dependency buffers under their lock.
#include <cstring>
#include <mutex>
#include <span>

#include "common/items/cap_switches.h"
#include "common/items/itm_store.h"
#include "common/items/itm_table.h"
#include "ui64/engine/ui_page_engine.h"
#include "ui64/engine/ui_page_refresh.h"

namespace {

constexpr uint32_t kNotifyTrayAndPaper = 0x01030000;
constexpr uint32_t kNotifyOutputOption = 0x00100000;

struct ItemRange {
  uint32_t first;
  uint32_t last;
};
// Items whose writes ask the tray, paper and output lists to be set up again.
constexpr ItemRange kTrayPaperItems[] = {
    {kItmId_dmOrientation, kItmId_dmOrientation},
    {8, 8},
    {kItmId_dmDefaultSource, kItmId_dmDefaultSource},
    {46, 46},
    {kItmId_vdmMediaType, 56},
    {58, 58},
    {78, 78},
    {91, 91},
    {kItmId_vdmDuplexType, kItmId_vdmDuplexType},
    {kItmId_vdmPrnMethod, kItmId_vdmPrnMethod},
    {kItmId_vdmFoldType, kItmId_vdmFoldType},
    {10013, 10014},
    {kItmId_vdmSourceOptionTypeLCT1, kItmId_vdmSourceOptionTypeLCT1},
    {10020, 10021},
    {10023, 10023},
    {10047, 10049},
    {10056, 10059},
    {kItmId_vdmOutputOptionTypeRemote, kItmId_vdmOutputOptionTypeRemote},
    {10066, 10070},
    {kItmId_vdmTrayOrient0, 10206},
    {kItmId_vdmOutputOption3TypeFoldingUnit, kItmId_vdmOutputOption3TypeFoldingUnit},
};
constexpr uint32_t kLengthItems[] = {
    kItmId_vdmShiftMarginX, kItmId_vdmShiftMarginY, kItmId_vdmMarginOdd,
    kItmId_vdmMarginEven,   kItmId_vdmCreepMarginInside, kItmId_vdmCreepMarginOutside,
};

bool InRanges(uint64_t id) {
  for (const ItemRange& r : kTrayPaperItems) {
    if (id >= r.first && id <= r.last) return true;
  }
  return false;
}

void SetItemNotifyFlags(DriverContext* ctx) {
  SettingItemTable* table = ctx->itemTable;
  if (!table || !table->rows) return;
  const int count = static_cast<int16_t>(table->count);
  for (int i = 0; i < count; ++i) {
    SettingItem& row = table->rows[i];
    row.notifyFlags = InRanges(row.id) ? kNotifyTrayAndPaper : 0;
    if (row.id == kItmId_vdmOutputOptionTypeRemote || row.id == kItmId_vdmOutputOptionTypeHDD) {
      row.notifyFlags |= kNotifyOutputOption;
    }
    for (uint32_t id : kLengthItems) {
      if (row.id == id) row.notifyFlags |= kItmNotifyLength;
    }
  }
}

// One rule of the control flags: the ids it names, on one page (0: any) and of a kind range
// (0: any), and whether it replaces the flag word or adds to it.
struct ControlFlagRule {
  uint32_t flags;
  bool replace;
  uint16_t page;
  uint16_t kindFirst;
  uint16_t kindLast;
  std::span<const uint16_t> ids;
};

constexpr uint16_t kOutputLists[] = {2032, 2041};
constexpr uint16_t kStampList1[] = {2100};
constexpr uint16_t kStampList2[] = {2102};
constexpr uint16_t kOptionList[] = {2895};
constexpr uint16_t kCommitControls[] = {2038, 2080, 2097, 2115, 2715, 2923, 3115};
constexpr uint16_t kNoArrowStep[] = {2263, 2266, 2269, 2272, 2274, 2276, 2322, 2325,
                                     2328, 2344, 2419, 2421, 2470, 2602, 2649, 2935,
                                     2953, 2956, 2965, 3031, 3034, 3037};
constexpr uint16_t kEditCap260[] = {2341, 2586};
constexpr uint16_t kKeepBlanks[] = {2243, 2423, 2532, 2988, 2996, 2999,
                                    3003, 3006, 3058, 3059, 3107};
constexpr uint16_t kKeepBlanks1039[] = {2667};
// The picture lists; a feature's second view (2466, 2467, 2476, 2477) draws the same option
// pictures as its first, or its items are empty boxes.
constexpr uint16_t kBitmapItems[] = {2085, 2466, 2087, 2467, 2100, 2476,
                                     2102, 2477, 2457, 2895, 2941};
constexpr uint16_t kKeepListOnState[] = {2036, 2078, 2095, 2109, 2134,
                                         2164, 2384, 2713, 2921, 3112};

constexpr ControlFlagRule kControlFlagRules[] = {
    {0x00100000, true, 0, 0, 0, kOutputLists},
    {0x00010000, true, 0, 0, 0, kStampList1},
    {0x00020000, true, 0, 0, 0, kStampList2},
    {0x01000000, true, 0, 0, 0, kOptionList},
    {kUiCtlCommits, false, 0, 0, 0, kCommitControls},
    {kUiCtlNoArrowStep, false, 0, 0, 0, kNoArrowStep},
    {kUiCtlEditCap260, false, 0, 0, 0, kEditCap260},
    {kUiCtlKeepBlanks, false, 0, 0, 0, kKeepBlanks},
    {kUiCtlKeepBlanks, false, 1039, 0, 0, kKeepBlanks1039},
    {kUiCtlBitmapItems, false, 0, kUiKindDrawnList, kUiKindDrawnList, kBitmapItems},
    {kUiCtlKeepListOnState, false, 0, kUiKindFileList, kUiKindCheckList, kKeepListOnState},
};

void ApplyControlFlags(DriverContext* ctx, PageDesc* page, ControlDesc* control) {
  for (const ControlFlagRule& rule : kControlFlagRules) {
    if (rule.page && rule.page != page->dialogId) continue;
    if (rule.kindFirst && (control->kind < rule.kindFirst || control->kind > rule.kindLast)) {
      continue;
    }
    for (uint16_t id : rule.ids) {
      if (id != control->controlId) continue;
      control->flags = rule.replace ? rule.flags : (control->flags | rule.flags);
    }
  }
  // The version pictures take no context help on the property-sheet (not the about) form.
  if (((page->dialogId == 1025 && control->controlId == 2361) ||
       (page->dialogId == 4027 && control->controlId == 3085)) &&
      ItmGetValue(ctx, kItmId_vdmPropertyType, nullptr) == 0) {
    control->flags |= kUiCtlNoContextHelp;
  }
  if (page->dialogId == 4031 && control->lockMessageId != 0 &&
      PgIsFeatureSupported(ctx, kPgFeatureAdminLocks, 0)) {
    control->runtimeBits |= kUiRuntimeAdminLock;
  }
}

ControlDesc* Control(DriverContext* ctx, uint16_t page_id, uint16_t control_id) {
  PageDesc* page = UiFindPage(ctx, page_id);
  return page ? UiFindControl(ctx, page, control_id) : nullptr;
}

SettingItem* ItemOf(DriverContext* ctx, const ControlDesc* control) {
  return control ? ItmFindByUiNumber(ctx, static_cast<uint16_t>(control->uiNumber)) : nullptr;
}

void TakeUiNumber(DriverContext* ctx, uint16_t page_id, uint16_t control_id, uint16_t from_page,
                  uint16_t from_control) {
  ControlDesc* to = Control(ctx, page_id, control_id);
  const ControlDesc* from = Control(ctx, from_page, from_control);
  if (to && from) to->uiNumber = from->uiNumber;
}

// The second row reads and writes the first one's bytes.
void TakeStorage(SettingItem* to, const SettingItem* from) {
  if (!to || !from || to == from) return;
  to->descriptor = from->descriptor;
  to->offset = from->offset;
}

// Stored -1 is "current settings" (118), stored 0-15 the user presets 119-134; the second block
// after the end pair is empty.
constexpr ItemValueMap kPresetMap[] = {
    {0xFFFFFFFF, kUiPresetCurrent},
    {0, 119}, {1, 120}, {2, 121}, {3, 122}, {4, 123}, {5, 124}, {6, 125}, {7, 126},
    {8, 127}, {9, 128}, {10, 129}, {11, 130}, {12, 131}, {13, 132}, {14, 133}, {15, 134},
    {0, 0},
    {0, 0},
};

void SetPresetMap(SettingItem* row) {
  if (row && row->refs) row->refs->valueMap = kPresetMap;
}

void ShareSettings(DriverContext* ctx) {
  SetPresetMap(ItmFindById(ctx, kItmId_vdmPresetNo));
  SetPresetMap(ItemOf(ctx, Control(ctx, 1007, 2139)));

  static constexpr struct {
    uint16_t page;
    uint16_t control;
  } kPresetChoices[] = {{1003, 2078}, {1004, 2095}, {4016, 2921},
                        {4030, 3112}, {1005, 2109}, {1042, 2713}};
  for (const auto& c : kPresetChoices) TakeUiNumber(ctx, c.page, c.control, 1002, 2036);

  SettingItem* name = ItemOf(ctx, Control(ctx, 1007, 2145));
  for (uint16_t id : {2145, 2146}) {
    if (SettingItem* row = ItemOf(ctx, Control(ctx, 1007, id))) {
      row->stateBits = (row->stateBits & ~kItmStatePresetMask) | kItmStatePreset;
    }
  }
  static constexpr struct {
    uint16_t page;
    uint16_t control;
  } kNameEdits[] = {{1002, 2388}, {1003, 2389}, {1004, 2390}, {1005, 2391},
                    {4016, 2924}, {4030, 3113}, {1042, 2733}};
  for (const auto& c : kNameEdits) {
    SettingItem* row = ItemOf(ctx, Control(ctx, c.page, c.control));
    if (row && name) row->offset = name->offset;
  }

  static constexpr struct {
    uint16_t page, control, fromPage, fromControl;
  } kShared[] = {
      {1001, 2408, 1007, 2145}, {1032, 2452, 1007, 2145}, {1032, 2453, 1007, 2146},
      {1033, 2455, 1021, 2281}, {4004, 2385, 4004, 2289}, {4004, 2384, 4004, 2290},
      {1009, 2385, 1009, 2380}, {1009, 2384, 1009, 2382},
  };
  for (const auto& c : kShared) TakeUiNumber(ctx, c.page, c.control, c.fromPage, c.fromControl);

  static constexpr uint16_t kInchEdits[][2] = {{2392, 2220}, {2393, 2221}, {2394, 2224},
                                               {2395, 2225}};
  for (const auto& pair : kInchEdits) {
    TakeStorage(ItemOf(ctx, Control(ctx, 1017, pair[0])), ItemOf(ctx, Control(ctx, 1017, pair[1])));
  }

  static constexpr uint32_t kAliases[][2] = {
      {kItmId_vdmNUPType, kItmId_wdmNUPType},
      {kItmId_vdmDuplexType, kItmId_wdmDuplexType},
      {kItmId_vdmPunchType, kItmId_wdmPunchType},
      {kItmId_vdmStapleType, kItmId_wdmStapleType},
      {kItmId_vdmFoldType, kItmId_wdmFoldType},
      {kItmId_vdmCopyProtectTileMask, kItmId_wdmCopyProtectTileMask},
      {kItmId_vdmPaperFreeSizeOrient, kItmId_wdmPaperFreeSizeOrient2},
      {kItmId_vdmPaperFreeSizeOrient, kItmId_wdmPaperFreeSizeOrient3},
      {kItmId_vdmPrintFreeSizeOrient, kItmId_wdmPrintFreeSizeOrient2},
      {kItmId_vdmPrintFreeSizeOrient, kItmId_wdmPrintFreeSizeOrient3},
      {kItmId_wdmFreeSizeOrient, kItmId_wdmFreeSizeOrient2},
      {kItmId_wdmFreeSizeOrient, kItmId_wdmFreeSizeOrient3},
  };
  for (const auto& alias : kAliases) {
    TakeStorage(ItmFindById(ctx, alias[1]), ItmFindById(ctx, alias[0]));
  }
}

// ---- Picture dependency lists ----
// The static records: the colour-balance picture names the controls of its six adjustments
// (page 1038; 0 takes the default item), the stamp preview the UI item numbers of its slots.
constexpr uint16_t kColorBalanceControls[kUiPictureDataWords] = {
    kUiKindDataPicture, 0, 0, 2263, 2266, 2269, 2272, 2274, 2276};
constexpr uint32_t kColorBalanceDefaults[kUiPictureAdjustItems] = {
    kItmId_vdmBrightness,    kItmId_vdmContrast,       kItmId_vdmSaturation,
    kItmId_vdmColorBalanceR, kItmId_vdmColorBalanceG, kItmId_vdmColorBalanceB};
constexpr uint16_t kStampPreviewNumbers[kUiStampDataWords] = {
    kUiKindDataStamp, 981, 0, 985, 987, 989, 991, 997, 994, 1010, 1012, 972, 973, 974, 975};
constexpr int kStampFontSlot = 2;

// Process-wide: the page refresh and the picture composer of every context read them. Every
// context computes the same contents from the same static tables; they are written only under
// the lock and only when they differ, so a reader on another sheet's thread never sees a slot
// being rewritten under it.
std::mutex g_dependencyLock;
uint16_t g_colorBalanceData[kUiPictureDataWords];   // guarded by g_dependencyLock
uint16_t g_stampPreviewData[kUiStampDataWords];     // guarded by g_dependencyLock

void BuildDependencyLists(DriverContext* ctx) {
  uint16_t picture[kUiPictureDataWords];
  std::memcpy(picture, kColorBalanceControls, sizeof(picture));
  for (int i = 0; i < kUiPictureAdjustItems; ++i) {
    const int word = kUiPictureAdjustFirstWord + i;
    const SettingItem* row =
        picture[word] ? ItemOf(ctx, Control(ctx, 1038, picture[word])) : nullptr;
    picture[word] = static_cast<uint16_t>(row ? row->id : kColorBalanceDefaults[i]);
  }
  uint16_t stamp[kUiStampDataWords];
  std::memcpy(stamp, kStampPreviewNumbers, sizeof(stamp));
  for (int i = 1; i < kUiStampDataWords; ++i) {
    if (stamp[i] == 0) continue;
    const SettingItem* row = ItmFindByUiNumber(ctx, stamp[i]);
    stamp[i] = static_cast<uint16_t>(row ? row->id : 0);
  }
  stamp[kStampFontSlot] = static_cast<uint16_t>(kItmId_wdmWmFontName);

  {
    std::lock_guard<std::mutex> hold(g_dependencyLock);
    if (std::memcmp(g_colorBalanceData, picture, sizeof(picture)) != 0) {
      std::memcpy(g_colorBalanceData, picture, sizeof(picture));
    }
    if (std::memcmp(g_stampPreviewData, stamp, sizeof(stamp)) != 0) {
      std::memcpy(g_stampPreviewData, stamp, sizeof(stamp));
    }
  }

  if (ControlDesc* c = Control(ctx, 1038, 2249)) c->kindData = g_colorBalanceData;
  PageTable* pages = ctx->pageTable;
  if (!pages || !pages->rows) return;
  for (int64_t p = 0; p < pages->count; ++p) {
    PageDesc& page = pages->rows[p];
    for (int i = 0; i < page.controlCount; ++i) {
      ControlDesc& c = page.controls[i];
      if (c.controlId == kUiCtlStampPreview ||
          (page.dialogId == 1001 && c.controlId == kUiCtlPresetIconList) ||
          (page.dialogId == 1007 && c.controlId == 2139)) {
        c.kindData = g_stampPreviewData;
      }
    }
  }
}

}  // namespace

void UiSetRuntimeFlags(DriverContext* ctx) {
  if (!ctx) return;
  SetItemNotifyFlags(ctx);
  if (PageTable* pages = ctx->pageTable; pages && pages->rows) {
    for (int64_t p = 0; p < pages->count; ++p) {
      PageDesc& page = pages->rows[p];
      for (int i = 0; page.controls && i < page.controlCount; ++i) {
        ApplyControlFlags(ctx, &page, &page.controls[i]);
      }
    }
  }
  ShareSettings(ctx);
  BuildDependencyLists(ctx);
}
