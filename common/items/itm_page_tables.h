// Static tables the property pages and the settings code read by item: the 16 custom media
// slots, the main controls of the settings (where an item is changed on the pages) and the
// placement of the preview bitmaps. Owns those tables. Never written; lookups stop at the end
// row and answer null for what is not there.
#pragma once

#include <cstdint>

#include "vxp/types.h"

// A custom media slot: the slot number (1-16), the string id of its default name and the
// items of its media type, its name and the name's character set.
struct CustomMediaEntry {
  uint16_t slot;
  uint16_t nameStringId;   // 13708-13723
  uint16_t quotItemId;     // wdmCustomMedia<N>Quot, 1495-1510
  uint16_t nameItemId;     // wdmCustomMedia<N>Name, 1511-1526
  uint16_t charSetItemId;  // wdmMedia<N>NameCharSet, 1527-1542
};
VXP_CHECK_SIZE(CustomMediaEntry, 10);

constexpr int32_t kItmCustomMediaCount = 16;

// A main control: the page and control where the item is set.
struct SettingControlEntry {
  int16_t itemId;
  int16_t pageId;
  int16_t controlId;
};
VXP_CHECK_SIZE(SettingControlEntry, 6);

constexpr int32_t kItmSettingControlCount = 11;

// Placement of a preview bitmap: offsets from the anchor point, the placement flags the
// picture composer ORs into its own, and the bitmap's size. 24 bytes.
struct BitmapInfoEntry {
  uint32_t bitmapId;       //  0
  int16_t xOffset;         //  4
  int16_t yOffset;         //  6
  uint32_t placement;      //  8: 0, 2 (canvas), 0x10 (x centred), 0x50 (centred both ways)
  int16_t width;           // 12
  int16_t height;          // 14
  uint16_t reserved[4];    // 16: 0
};
VXP_CHECK_SIZE(BitmapInfoEntry, 24);
VXP_CHECK_OFFSET(BitmapInfoEntry, placement, 8);
VXP_CHECK_OFFSET(BitmapInfoEntry, width, 12);
VXP_CHECK_OFFSET(BitmapInfoEntry, reserved, 16);

constexpr uint32_t kItmBitmapCanvas = 0x2;
constexpr uint32_t kItmBitmapCentreX = 0x10;
constexpr uint32_t kItmBitmapCentred = 0x50;

// The 16 slots in slot order, ended by a zero row.
const CustomMediaEntry* ItmGetCustomMediaTable();

// The 11 main controls, and their number.
const SettingControlEntry* ItmGetSettingControlTable();
int32_t ItmGetSettingControlCount();
// The main control of the item, or null.
const SettingControlEntry* ItmFindMainControl(uint32_t item_id);

// The bitmap placements, ended by a row whose id is 0.
const BitmapInfoEntry* ItmGetBitmapInfoTable();
// The placement of the bitmap, or null when the table has no row for it.
const BitmapInfoEntry* ItmFindBitmapInfo(uint32_t bitmap_id);
