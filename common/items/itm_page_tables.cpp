// The custom media slots, the main controls and the preview bitmap placements.
#include "common/items/itm_page_tables.h"

#include <algorithm>
#include <iterator>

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

// Where the composer places each picture of the resource modules, generated from
// common/items/tables/bitmaps.tsv; a bitmap without a row is placed at the anchor with no flags.
constexpr BitmapInfoEntry kBitmaps[] = {
#include "common/items/itm_bitmaps.inc"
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
  // The generator keeps the rows in ascending id order; the end row is not searched.
  const BitmapInfoEntry* end = kBitmaps + std::size(kBitmaps) - 1;
  const BitmapInfoEntry* row = std::lower_bound(
      kBitmaps, end, bitmap_id,
      [](const BitmapInfoEntry& r, uint32_t id) { return r.bitmapId < id; });
  return row != end && row->bitmapId == bitmap_id ? row : nullptr;
}
