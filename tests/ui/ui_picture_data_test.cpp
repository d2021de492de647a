// The pictures of the sample printer's resource modules and the bitmap table agree: every row
// has a picture in the module the composer asks for, at the row's size, with the key colour
// where the composer takes it from.
#include <gtest/gtest.h>

#include <cstring>
#include <iterator>
#include <string>
#include <vector>

#include "common/items/itm_page_tables.h"
#include "tests/support/sample_printer.h"
#include "ui64/pages/pg_pictures.h"
#include "vxp/gdi.h"
#include "vxp/gdi_user.h"
#include "vxp/module.h"
#include "vxp/user.h"

namespace {

constexpr uint32_t kFirstId = 6001, kLastId = 8917;
constexpr uint32_t kPagePreview = 8917;   // the page preview the finishing marks lie on

// The stamp and copy-protect pictures whose page thumbnail the stamps module draws over:
// 50 x 69 in the first list, 68 x 50 in the second.
constexpr uint32_t kPortraitThumbs[] = {6001, 6004, 6005, 6008, 6009, 6011, 6013, 6016,
                                        6017, 6019, 6021, 6023, 6025, 6027, 6029, 6031,
                                        6033, 6037, 6040, 6043, 6046, 7414};
constexpr uint32_t kLandscapeThumbs[] = {6002, 6003, 6006, 6007, 6010, 6012, 6014, 6015, 6018,
                                         6020, 6022, 6024, 6026, 6028, 6030, 6032, 6034, 6035,
                                         6036, 6038, 6039, 6041, 6042, 6044, 6045, 7415};

std::vector<const BitmapInfoEntry*> Rows() {
  std::vector<const BitmapInfoEntry*> rows;
  for (const BitmapInfoEntry* row = ItmGetBitmapInfoTable(); row->bitmapId != 0; ++row)
    rows.push_back(row);
  return rows;
}

// The module the composer loads an id from: the first range row that holds it (both modules
// loaded); -1 outside every range.
int ModuleOf(uint32_t id) {
  for (const PgBitmapRange* r = PgGetBitmapRangeTable(); r->firstId != 0; ++r)
    if (static_cast<int32_t>(id) >= r->firstId && static_cast<int32_t>(id) <= r->lastId)
      return r->module;
  return -1;
}

TEST(UiPictureDataTest, BitmapTableIsAscendingWithinItsIds) {
  uint32_t last = 0;
  for (const BitmapInfoEntry* row : Rows()) {
    EXPECT_GT(row->bitmapId, last);
    EXPECT_GE(row->bitmapId, kFirstId);
    EXPECT_LE(row->bitmapId, kLastId);
    for (uint16_t r : row->reserved) EXPECT_EQ(r, 0) << row->bitmapId;
    last = row->bitmapId;
  }
}

// The rows the composer's placement rules name, and how many rows carry each placement.
TEST(UiPictureDataTest, PlacementsOfTheNamedRows) {
  struct Case {
    uint32_t id;
    int16_t x, y;
    uint32_t placement;
    int16_t width, height;   // 0: any
  };
  const Case cases[] = {
      {6001, 0, 0, kItmBitmapCentred, 108, 91}, {6205, 0, 0, kItmBitmapCanvas, 0, 0},
      {6206, 0, 0, kItmBitmapCanvas, 0, 0},      {6207, 0, 0, kItmBitmapCanvas, 0, 0},
      {6208, 0, 0, kItmBitmapCanvas, 0, 0},      {7413, 0, 0, kItmBitmapCentreX, 0, 0},
      {8917, 0, 0, 0, 448, 224},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    const BitmapInfoEntry* row = ItmFindBitmapInfo(c.id);
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->xOffset, c.x);
    EXPECT_EQ(row->yOffset, c.y);
    EXPECT_EQ(row->placement, c.placement);
    if (c.width) {
      EXPECT_EQ(row->width, c.width);
      EXPECT_EQ(row->height, c.height);
    }
  }
  int rows = 0, centred = 0, canvas = 0, centre_x = 0, offsets = 0;
  for (const BitmapInfoEntry* row : Rows()) {
    ++rows;
    centred += row->placement == kItmBitmapCentred;
    canvas += row->placement == kItmBitmapCanvas;
    centre_x += row->placement == kItmBitmapCentreX;
    offsets += row->xOffset != 0 || row->yOffset != 0;
    EXPECT_TRUE(row->placement == 0 || row->placement == kItmBitmapCanvas ||
                row->placement == kItmBitmapCentreX || row->placement == kItmBitmapCentred)
        << row->bitmapId;
  }
  EXPECT_EQ(rows, 1107);
  EXPECT_EQ(centred, 154);
  EXPECT_EQ(canvas, 4);
  EXPECT_EQ(centre_x, 1);
  EXPECT_EQ(offsets, 84);
}

// Every row is found by its id; ids between, before and after the rows are not.
TEST(UiPictureDataTest, FindBitmapInfoFindsEveryRowAndNothingElse) {
  for (const BitmapInfoEntry* row : Rows()) ASSERT_EQ(ItmFindBitmapInfo(row->bitmapId), row);
  for (uint32_t id : {0u, 1u, 6000u, 8918u, 10000u, 0xFFFFFFFFu})
    EXPECT_EQ(ItmFindBitmapInfo(id), nullptr) << id;
  uint32_t gaps = 0;
  const std::vector<const BitmapInfoEntry*> rows = Rows();
  for (size_t i = 1; i < rows.size(); ++i)
    for (uint32_t id = rows[i - 1]->bitmapId + 1; id < rows[i]->bitmapId; ++id, ++gaps)
      ASSERT_EQ(ItmFindBitmapInfo(id), nullptr) << id;
  EXPECT_GT(gaps, 0u);
}

// The finishing marks placed by offset lie on the page preview.
TEST(UiPictureDataTest, OffsetPicturesLieOnThePagePreview) {
  const BitmapInfoEntry* page = ItmFindBitmapInfo(kPagePreview);
  ASSERT_NE(page, nullptr);
  for (const BitmapInfoEntry* row : Rows()) {
    if (row->xOffset == 0 && row->yOffset == 0) continue;
    EXPECT_TRUE(row->xOffset >= 0 && row->yOffset >= 0 &&
                row->xOffset + row->width <= page->width &&
                row->yOffset + row->height <= page->height)
        << row->bitmapId;
  }
}

// A picture as the module holds it (the packed DIB LockResource gives).
struct Picture {
  BITMAPINFOHEADER head{};
  const BYTE* table = nullptr;   // colour table
  const BYTE* bits = nullptr;
  size_t stride = 0;

  // The colour of pixel (x, y), y counted from the top as on screen; pictures of 4 bits.
  COLORREF Pixel(int x, int y) const {
    const int row = head.biHeight > 0 ? head.biHeight - 1 - y : y;
    const BYTE b = bits[row * stride + x / 2];
    const int index = x % 2 == 0 ? b >> 4 : b & 0x0F;
    return RGB(table[index * 4 + 2], table[index * 4 + 1], table[index * 4]);
  }
};

class UiPictureModuleTest : public vrax_test::SamplePrinterTest {
 protected:
  void SetUp() override {
    SamplePrinterTest::SetUp();
    if (HasFatalFailure()) return;
    const std::u16string dir = vrax_test::SampleDriverDirectory() + u"\\";
    for (const char16_t* name : {u"QX19R1us.DLL", u"QX19C1XX.DLL"}) {
      HMODULE m = LoadLibraryExW((dir + name).c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
      ASSERT_NE(m, nullptr) << "a resource module does not load: " << GetLastError();
      modules_.push_back(m);
    }
  }
  void TearDown() override {
    for (HMODULE m : modules_) FreeLibrary(m);
    SamplePrinterTest::TearDown();
  }

  // Reads the picture, checking that it is whole; false (with a failure) when it is not.
  static bool Read(HMODULE m, uint32_t id, Picture& out) {
    HRSRC res = FindResourceW(m, MAKEINTRESOURCEW(id), RT_BITMAP);
    if (!res) {
      ADD_FAILURE() << "picture " << id << " is not in its module";
      return false;
    }
    const DWORD size = SizeofResource(m, res);
    const BYTE* dib = static_cast<const BYTE*>(LockResource(LoadResource(m, res)));
    if (!dib || size < sizeof out.head) {
      ADD_FAILURE() << "picture " << id << " is shorter than its header";
      return false;
    }
    std::memcpy(&out.head, dib, sizeof out.head);
    const BITMAPINFOHEADER& h = out.head;
    const size_t colours = h.biBitCount <= 8 ? (h.biClrUsed ? h.biClrUsed : 1u << h.biBitCount)
                                             : 0;
    out.stride = ((size_t(h.biWidth) * h.biBitCount + 31) / 32) * 4;
    const size_t height = h.biHeight < 0 ? size_t(-h.biHeight) : size_t(h.biHeight);
    if (h.biSize != 40 || h.biWidth <= 0 || height == 0 ||
        h.biSize + colours * 4 + out.stride * height > size) {
      ADD_FAILURE() << "picture " << id << " is not a whole DIB";
      return false;
    }
    out.table = dib + h.biSize;
    out.bits = out.table + colours * 4;
    return true;
  }

  HMODULE Module(uint32_t id) const {
    const int m = ModuleOf(id);
    return m < 0 ? nullptr : modules_[m];
  }

  std::vector<HMODULE> modules_;   // the language module, the second module
};

// Every row has its picture in the module its range names, at the row's size; the picture is
// of 4 bits with the key colour in its bottom-left pixel, which the composer keys out.
TEST_F(UiPictureModuleTest, EveryRowHasItsPictureAtItsSize) {
  for (const BitmapInfoEntry* row : Rows()) {
    SCOPED_TRACE(row->bitmapId);
    HMODULE m = Module(row->bitmapId);
    ASSERT_NE(m, nullptr) << "no range holds the id";
    Picture p;
    if (!Read(m, row->bitmapId, p)) continue;
    EXPECT_EQ(p.head.biWidth, row->width);
    EXPECT_EQ(p.head.biHeight, row->height);
    ASSERT_EQ(p.head.biBitCount, 4);
    EXPECT_EQ(p.Pixel(0, row->height - 1), kPgKeyColor);
    // What the composer loads is that picture too.
    HBITMAP bmp = LoadBitmapW(m, MAKEINTRESOURCEW(row->bitmapId));
    ASSERT_NE(bmp, nullptr);
    BITMAP info{};
    EXPECT_NE(GetObjectW(bmp, sizeof info, &info), 0);
    EXPECT_EQ(info.bmWidth, row->width);
    EXPECT_EQ(info.bmHeight, row->height);
    DeleteObject(bmp);
  }
}

// No picture of the table's ids goes without a row, nor sits only in the module the composer
// never asks for it.
TEST_F(UiPictureModuleTest, EveryPictureHasARowAndSitsInItsRangesModule) {
  int pictures = 0;
  for (uint32_t id = kFirstId; id <= kLastId; ++id) {
    HMODULE home = Module(id);
    for (HMODULE m : modules_) {
      if (!FindResourceW(m, MAKEINTRESOURCEW(id), RT_BITMAP)) continue;
      EXPECT_EQ(m, home) << "picture " << id << " lies in the other module";
      EXPECT_NE(ItmFindBitmapInfo(id), nullptr) << "picture " << id << " has no row";
      pictures += m == home;
    }
  }
  EXPECT_EQ(pictures, 1107);
}

// The stamp pictures hold a page thumbnail of the size the stamps module is told, centred in
// the picture: its frame is black and the key colour lies just outside it.
TEST_F(UiPictureModuleTest, StampPicturesHoldTheirThumbnailInTheMiddle) {
  struct List {
    const uint32_t* ids;
    size_t count;
    int width, height;
  };
  for (const List& list : {List{kPortraitThumbs, std::size(kPortraitThumbs), 50, 69},
                           List{kLandscapeThumbs, std::size(kLandscapeThumbs), 68, 50}}) {
    for (size_t i = 0; i < list.count; ++i) {
      const uint32_t id = list.ids[i];
      SCOPED_TRACE(id);
      const BitmapInfoEntry* row = ItmFindBitmapInfo(id);
      ASSERT_NE(row, nullptr);
      EXPECT_EQ(row->placement, kItmBitmapCentred);
      Picture p;
      if (!Read(Module(id), id, p)) continue;
      const int x0 = (p.head.biWidth - list.width) / 2, y0 = (p.head.biHeight - list.height) / 2;
      const int x1 = x0 + list.width - 1, y1 = y0 + list.height - 1;
      const int mx = (x0 + x1) / 2, my = (y0 + y1) / 2;
      EXPECT_EQ(p.Pixel(x0, my), RGB(0, 0, 0));
      EXPECT_EQ(p.Pixel(x1, my), RGB(0, 0, 0));
      EXPECT_EQ(p.Pixel(mx, y0), RGB(0, 0, 0));
      EXPECT_EQ(p.Pixel(mx, y1), RGB(0, 0, 0));
      EXPECT_EQ(p.Pixel(x0 - 1, my), kPgKeyColor);
      EXPECT_EQ(p.Pixel(x1 + 1, my), kPgKeyColor);
      EXPECT_EQ(p.Pixel(mx, y0 - 1), kPgKeyColor);
      EXPECT_EQ(p.Pixel(mx, y1 + 1), kPgKeyColor);
    }
  }
}

// The pictures the pages name outside the option pictures are there: the lock mark, the tray
// orientation marks, the check-list boxes, the copy-protect colour swatches and their greyed
// forms, the density sample elements; and the hand cursors in the language module.
TEST_F(UiPictureModuleTest, NamedPicturesAndCursorsAreThere) {
  for (uint32_t id : {7006u, 6193u, 6194u, 7003u, 7004u, 7445u, 7446u, 7447u, 7448u, 7449u,
                      7450u, 7451u, 7452u, 6982u, 6990u, 7668u, 7413u}) {
    SCOPED_TRACE(id);
    EXPECT_NE(ItmFindBitmapInfo(id), nullptr);
    EXPECT_NE(FindResourceW(Module(id), MAKEINTRESOURCEW(id), RT_BITMAP), nullptr);
  }
  for (UINT id : {8000u, 8001u}) {
    EXPECT_NE(LoadCursorW(modules_[0], MAKEINTRESOURCEW(id)), nullptr) << id;
    EXPECT_NE(LoadCursorW(Module(id), MAKEINTRESOURCEW(id)), nullptr) << id;
  }
}

}  // namespace
