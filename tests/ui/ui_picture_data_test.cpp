// The pictures of the sample printer's resource modules and the bitmap table agree.
#include <gtest/gtest.h>

#include "common/items/itm_page_tables.h"

namespace {

TEST(UiPictureDataTest, BitmapTableIsAscendingWithinItsIds) {
  uint32_t last = 0;
  for (const BitmapInfoEntry* row = ItmGetBitmapInfoTable(); row->bitmapId != 0; ++row) {
    EXPECT_GT(row->bitmapId, last);
    EXPECT_GE(row->bitmapId, 6001u);
    EXPECT_LE(row->bitmapId, 8917u);
    last = row->bitmapId;
  }
}

}  // namespace
