// The custom media slots, the main controls and the preview bitmap placements.
#include "common/items/itm_page_tables.h"

#include "common/items/itm_ids.h"

namespace {

constexpr uint16_t kFirstMediaNameString = 13708;
constexpr uint16_t kFirstMediaQuotItem = kItmId_wdmCustomMedia1Quot;
constexpr uint16_t kFirstMediaNameItem = kItmId_wdmCustomMedia1Name;
constexpr uint16_t kFirstMediaCharSetItem = kItmId_wdmMedia1NameCharSet;

struct CustomMediaTable {
  CustomMediaEntry rows[kItmCustomMediaCount + 1];
};

// Slot n uses the n-th string and the n-th item of each of the three item runs.
constexpr CustomMediaTable MakeCustomMediaTable() {
  CustomMediaTable t{};
  for (uint16_t i = 0; i < kItmCustomMediaCount; ++i) {
    t.rows[i] = {static_cast<uint16_t>(i + 1), static_cast<uint16_t>(kFirstMediaNameString + i),
                 static_cast<uint16_t>(kFirstMediaQuotItem + i),
                 static_cast<uint16_t>(kFirstMediaNameItem + i),
                 static_cast<uint16_t>(kFirstMediaCharSetItem + i)};
  }
  t.rows[kItmCustomMediaCount] = {0, 0, 0, 0, 0};
  return t;
}
constexpr CustomMediaTable kCustomMedia = MakeCustomMediaTable();

constexpr SettingControlEntry kMainControls[kItmSettingControlCount] = {
    {kItmId_dmDefaultSource, 1002, 2007},
    {kItmId_vdmMediaType, 1002, 2064},
    {kItmId_vdmOutputTrayID, 1002, 2066},
    {kItmId_dmPaperSize, 1002, 2017},
    {kItmId_vdmOutPaperSize, 1002, 2053},
    {kItmId_vdmPrnMethod, 1002, 2041},
    {kItmId_vdmFuncSelectCover, 1042, 2071},
    {kItmId_vdmFuncSelectMark, 1042, 2073},
    {kItmId_vdmAdjustMode, 1038, 2633},
    {kItmId_vdmAdjustObject, 1038, 2635},
    {kItmId_vdmPresetNo, 1001, 2001},
};

// The placements fixed so far: the first and last preview picture, the four canvas pictures
// and the one picture centred on its x anchor. Rows of the other preview pictures come with
// the pictures themselves; a bitmap without a row is placed at the anchor with no flags.
constexpr BitmapInfoEntry kBitmaps[] = {
    {6001, 0, 0, kItmBitmapCentred, 108, 91, {}},
    {6205, 0, 0, kItmBitmapCanvas, 0, 0, {}},
    {6206, 0, 0, kItmBitmapCanvas, 0, 0, {}},
    {6207, 0, 0, kItmBitmapCanvas, 0, 0, {}},
    {6208, 0, 0, kItmBitmapCanvas, 0, 0, {}},
    {7413, 0, 0, kItmBitmapCentreX, 0, 0, {}},
    {8917, 0, 0, 0, 448, 224, {}},
    {0, 0, 0, 0, 0, 0, {}},
};

}  // namespace

const CustomMediaEntry* ItmGetCustomMediaTable() { return kCustomMedia.rows; }

const SettingControlEntry* ItmGetSettingControlTable() { return kMainControls; }

int32_t ItmGetSettingControlCount() { return kItmSettingControlCount; }

const SettingControlEntry* ItmFindMainControl(uint32_t item_id) {
  if (item_id == 0 || item_id > 0x7FFF) return nullptr;
  for (const SettingControlEntry& row : kMainControls) {
    if (row.itemId == static_cast<int16_t>(item_id)) return &row;
  }
  return nullptr;
}

const BitmapInfoEntry* ItmGetBitmapInfoTable() { return kBitmaps; }

const BitmapInfoEntry* ItmFindBitmapInfo(uint32_t bitmap_id) {
  if (bitmap_id == 0) return nullptr;
  for (const BitmapInfoEntry* row = kBitmaps; row->bitmapId != 0; ++row) {
    if (row->bitmapId == bitmap_id) return row;
  }
  return nullptr;
}
