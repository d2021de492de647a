// Bitmap files: what is read of them and what is refused.
#include <gtest/gtest.h>

#include "ui64/pages/common/pg_services.h"

namespace {

TEST(PgDibFileTest, MissingFileGivesNoBitmap) {
  int32_t width = -1;
  int32_t height = -1;
  EXPECT_EQ(PgLoadDibFile(u"C:\\no such folder\\none.bmp", &width, &height), nullptr);
  EXPECT_EQ(width, 0);
  EXPECT_EQ(height, 0);
}

}  // namespace
