// Source and destination paper geometry on the sample model at 600 dpi: custom sizes from their
// records (clamped to the model's limits, turned in landscape by build, too long for the public
// fields, answered by a feature module), model papers from their printable areas, papers the
// model does not know, the destination that follows a custom source, and a custom size given
// in the public fields.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <string>

#include "common/base/context.h"
#include "common/items/dm_layout.h"
#include "common/items/dm_paper_geometry.h"
#include "common/items/itm_ids.h"
#include "common/items/itm_stack.h"
#include "tests/model/mdl_eval_fixture.h"
#include "tests/model/mdl_image_test_util.h"
#include "ui64/engine/common/ui_services.h"
#include "vxp/types.h"

namespace {

using eval_test::ModelContext;
using eval_test::WholeText;
using mdl_image_test::kSamplePath;
using mdl_image_test::ReadBytes;

constexpr uint64_t kUntouched = 3;
constexpr uint32_t kStoredSizesLoaded = 0x4000000;
constexpr uint64_t kOtherField = 0x100;  // a bit the geometry must keep
constexpr uint64_t kSizeBits = DM_PAPERLENGTH | DM_PAPERWIDTH;

constexpr uint32_t kSrc[6] = {kItmId_vdmSrcPaperLengthDot,    kItmId_vdmSrcPaperWidthDot,
                              kItmId_vdmSrcPaperPrnLengthDot, kItmId_vdmSrcPaperPrnWidthDot,
                              kItmId_vdmSrcXOffset,           kItmId_vdmSrcYOffset};
constexpr uint32_t kDst[6] = {kItmId_vdmDstPaperLengthDot,    kItmId_vdmDstPaperWidthDot,
                              kItmId_vdmDstPaperPrnLengthDot, kItmId_vdmDstPaperPrnWidthDot,
                              kItmId_vdmDstXOffset,           kItmId_vdmDstYOffset};

// The sample model at 600 dpi, metric display, with the stored sizes counted as loaded and
// every geometry and public size item at a recognisable value.
struct Sample : ModelContext {
  explicit Sample(uint64_t orientation = 1, const std::string& text = ReadBytes(kSamplePath))
      : ModelContext(WholeText{text}) {
    Set(kItmId_vdmDstResolutionW, 600);
    Set(kItmId_vdmDstResolutionH, 600);
    Set(kItmId_dmOrientation, orientation);
    Set(kItmId_vdmDspUnit, 0);
    for (uint32_t id : kSrc) Set(id, kUntouched);
    for (uint32_t id : kDst) Set(id, kUntouched);
    Set(kItmId_dmPaperLength, 1234);
    Set(kItmId_dmPaperWidth, 1111);
    Set(kItmId_dmFields, kOtherField | kSizeBits);
    ItmAddStateFlags(&ctx, kStoredSizesLoaded);
  }
  void Entry(int slot, int32_t length, int32_t width, int16_t orient = 1) {
    ctx.work->freeSizes[slot].length = length;
    ctx.work->freeSizes[slot].width = width;
    ctx.work->freeSizes[slot].orient = orient;
  }
  void ExpectGeometry(const uint32_t (&ids)[6], const uint64_t (&want)[6]) {
    for (int i = 0; i < 6; ++i) EXPECT_EQ(Get(ids[i]), want[i]) << "item " << ids[i];
  }
};

#if defined(VRAX_BUILD_GR)
constexpr bool kPlainTurns = true;   // the renderer turns a landscape custom size in both forms
#else
constexpr bool kPlainTurns = false;
#endif
#if defined(VRAX_BUILD_EXC)
constexpr bool kPublicKeepsTyped = true;  // the interface keeps the public size unturned
#else
constexpr bool kPublicKeepsTyped = false;
#endif

struct SrcCase {
  const char* name;
  int32_t paper;
  int32_t entryLength, entryWidth;
  int oriented;
  uint64_t orientation;
  bool widen;  // the model's limits raised to 200000 dots
  uint64_t geometry[6];
  uint64_t shortOver, publicLength, publicWidth, fields;
};

void RunSrc(const SrcCase& k) {
  SCOPED_TRACE(k.name);
  Sample m(k.orientation);
  ModelRecord limits = g_EnvModelRecord;
  if (k.widen) {
    limits.customWidthMax = limits.customLengthMax = 200000;
    m.ctx.modelRecord = &limits;
  }
  m.Entry(0, k.entryLength, k.entryWidth);
  m.Set(kItmId_dmPaperSize, static_cast<uint64_t>(k.paper));
  m.Set(kItmId_vdmFuncSelectFreeShortOver, 1);
  m.ctx.work->freeSizes[0].userName[0] = 'U';
  DmComputeSrcPaperGeometry(k.paper, kItmId_dmPaperSize, &m.ctx, DmGetDevmode(&m.ctx), k.oriented);
  m.ExpectGeometry(kSrc, k.geometry);
  EXPECT_EQ(m.Get(kItmId_vdmFuncSelectFreeShortOver), k.shortOver);
  EXPECT_EQ(m.Get(kItmId_dmPaperLength), k.publicLength);
  EXPECT_EQ(m.Get(kItmId_dmPaperWidth), k.publicWidth);
  EXPECT_EQ(m.Get(kItmId_dmFields), k.fields);
}

constexpr uint64_t kCustomFields = kOtherField | kSizeBits | DM_PAPERSIZE;

TEST(PaperGeometry, SourceOfCustomSizes) {
  const SrcCase kCases[] = {
      {"plain", 384, 14040, 9920, 0, 1, false, {7020, 4960, 7020, 4960, 0, 0}, 0, 2972, 2100,
       kCustomFields},
      {"width below the minimum is raised", 384, 14040, 5000, 0, 1, false,
       {7020, 3300, 7020, 3300, 0, 0}, 0, 2972, 1397, kCustomFields},
      // Clamped to 21636 x 14408 dots before the too-long test, so it fits the fields.
      {"above the driver's maximum", 384, 160000, 100000, 0, 1, false,
       {10818, 7204, 10818, 7204, 0, 0}, 0, 4580, 3050, kCustomFields},
      {"too long for the public fields", 384, 160000, 100000, 0, 1, true,
       {80000, 50000, 80000, 50000, 0, 0}, 1, 0, 0, kOtherField | DM_PAPERSIZE},
      {"just within the public fields", 384, 154771, 100000, 0, 1, true,
       {77385, 50000, 77385, 50000, 0, 0}, 0, 32760, 21167, kCustomFields},
      {"one dot too wide", 384, 100000, 154772, 0, 1, true,
       {50000, 77386, 50000, 77386, 0, 0}, 1, 0, 0, kOtherField | DM_PAPERSIZE},
  };
  for (const auto& k : kCases) RunSrc(k);
}

TEST(PaperGeometry, SourceOfCustomSizeInLandscapeByBuild) {
  const uint64_t upright[6] = {7020, 4960, 7020, 4960, 0, 0};
  const uint64_t turned[6] = {4960, 7020, 4960, 7020, 0, 0};
  SrcCase oriented{"oriented", 384, 14040, 9920, 1, 2, false, {}, 0, 0, 0, kCustomFields};
  std::copy(std::begin(turned), std::end(turned), oriented.geometry);
  oriented.publicLength = kPublicKeepsTyped ? 2972 : 2100;
  oriented.publicWidth = kPublicKeepsTyped ? 2100 : 2972;
  RunSrc(oriented);

  SrcCase plain{"plain", 384, 14040, 9920, 0, 2, false, {}, 0, 0, 0, kCustomFields};
  std::copy(std::begin(kPlainTurns ? turned : upright), std::end(kPlainTurns ? turned : upright),
            plain.geometry);
  plain.publicLength = kPlainTurns ? 2100 : 2972;
  plain.publicWidth = kPlainTurns ? 2972 : 2100;
  RunSrc(plain);
}

TEST(PaperGeometry, SourceOfModelPapers) {
  const SrcCase kCases[] = {
      {"A4", 9, 0, 0, 0, 1, false, {7016, 4961, 6818, 4763, 99, 99}, 0, 2970, 2100,
       kOtherField | DM_PAPERSIZE},
      {"A4 landscape", 9, 0, 0, 1, 2, false, {4961, 7016, 4763, 6818, 99, 99}, 0, 2100, 2970,
       kOtherField | DM_PAPERSIZE},
      // Not a paper of the model: nothing but the too-long flag changes.
      {"A6", 70, 0, 0, 0, 1, false,
       {kUntouched, kUntouched, kUntouched, kUntouched, kUntouched, kUntouched}, 0, 1234, 1111,
       kOtherField | kSizeBits},
  };
  for (const auto& k : kCases) RunSrc(k);
}

// A paper the model gives no page value for at the resolution and orientation is sized from
// its millimetres with the usual margin, as the sample model's own rows are, and never keeps the
// paper before (an A4 page for an A5 job); a page value the model has is taken as it is.
TEST(PaperGeometry, APaperWithoutAPageValueIsSizedFromItsMillimetres) {
  const struct {
    const char* name;
    int32_t paper;
    uint64_t dpi, orientation;
    uint64_t geometry[6];
    uint64_t publicLength, publicWidth;
  } kCases[] = {
      {"A5 600", 11, 600, 1, {4961, 3496, 4763, 3298, 99, 99}, 2100, 1480},
      {"A5 600 landscape", 11, 600, 2, {3496, 4961, 3298, 4763, 99, 99}, 1480, 2100},
      {"A5 1200: the model's row", 11, 1200, 1, {9921, 6992, 9525, 6596, 198, 198}, 2100, 1480},
      {"B5 1200 landscape: the portrait row turned", 13, 1200, 2,
       {8598, 12142, 8202, 11746, 198, 198}, 1820, 2570},
  };
  const std::string gapped = mdl_image_test::GappedSampleText();
  ASSERT_NE(gapped, ReadBytes(kSamplePath));
  for (const auto& k : kCases) {
    SCOPED_TRACE(k.name);
    for (const std::string* text : {&gapped, static_cast<const std::string*>(nullptr)}) {
      SCOPED_TRACE(text ? "without the page value" : "the shipped model, which has it");
      Sample m(k.orientation, text ? *text : ReadBytes(kSamplePath));
      ASSERT_NE(m.ctx.modelImage, nullptr);
      m.Set(kItmId_vdmDstResolutionW, k.dpi);
      m.Set(kItmId_vdmDstResolutionH, k.dpi);
      m.Set(kItmId_dmPaperSize, static_cast<uint64_t>(k.paper));
      m.Set(kItmId_vdmOutPaperSize, 1024);
      DmSetSrcPaperGeometry(k.paper, kItmId_dmPaperSize, &m.ctx, DmGetDevmode(&m.ctx));
      m.ExpectGeometry(kSrc, k.geometry);
      EXPECT_EQ(m.Get(kItmId_dmPaperLength), k.publicLength);
      EXPECT_EQ(m.Get(kItmId_dmPaperWidth), k.publicWidth);
      DmSetDstPaperGeometry(1024, kItmId_vdmOutPaperSize, &m.ctx, DmGetDevmode(&m.ctx));
      m.ExpectGeometry(kDst, k.geometry);
    }
  }
}

int AnswerPaperGeometry(DriverContext*, uint32_t code, void* record, void*) {
  if (code != kUcfEvPaperGeometry) return 0;
  static_cast<UcfPaperGeometryRecord*>(record)->handled = 1;
  return 1;
}

TEST(PaperGeometry, ModuleThatSizesTheCustomPaperKeepsThePublicFields) {
  UcfModule table[1] = {};
  table[0].event = AnswerPaperGeometry;
  Sample m;
  UiInitUcfModulesFrom(&m.ctx, table, 1);
  m.Entry(0, 14040, 9920);
  m.Set(kItmId_dmPaperSize, 384);
  DmSetSrcPaperGeometry(384, kItmId_dmPaperSize, &m.ctx, DmGetDevmode(&m.ctx));
  m.ExpectGeometry(kSrc, {7020, 4960, 7020, 4960, 0, 0});
  EXPECT_EQ(m.Get(kItmId_dmPaperLength), 1234u);
  EXPECT_EQ(m.Get(kItmId_dmPaperWidth), 1111u);
  EXPECT_EQ(m.Get(kItmId_dmFields), kCustomFields);
  // The record is shown in the source custom-size items as well.
  EXPECT_EQ(ItmGetShownValue(&m.ctx, kItmId_wdmSrcFreeSizeWidth, nullptr), 9920u);
  EXPECT_EQ(ItmGetShownValue(&m.ctx, kItmId_wdmSrcFreeSizeLength, nullptr), 14040u);
}

TEST(PaperGeometry, DestinationOfSameSizeCopiesACustomSource) {
  Sample m;
  m.Entry(0, 14040, 9920);
  m.Set(kItmId_dmPaperSize, 384);
  m.Set(kItmId_vdmOutPaperSize, 1024);
  DmSetSrcPaperGeometryOriented(384, kItmId_dmPaperSize, &m.ctx, DmGetDevmode(&m.ctx));
  DmSetDstPaperGeometryOriented(1024, kItmId_vdmOutPaperSize, &m.ctx, DmGetDevmode(&m.ctx));
  m.ExpectGeometry(kDst, {7020, 4960, 7020, 4960, 0, 0});
  EXPECT_EQ(m.Get(kItmId_vdmDstPaperLengthMM), 2972u);
  EXPECT_EQ(m.Get(kItmId_vdmDstPaperWidthMM), 2100u);
}

TEST(PaperGeometry, DestinationOfModelPapers) {
  const struct {
    const char* name;
    uint64_t out, document;
    int32_t paper;
    uint64_t geometry[6];
    uint64_t lengthMm, widthMm;
  } kCases[] = {
      {"A3", 8, 9, 8, {9921, 7016, 9723, 6818, 99, 99}, 4200, 2970},
      {"same as an A4 document", 1024, 9, 1024, {7016, 4961, 6818, 4763, 99, 99}, 2970, 2100},
      {"A6: unknown, only the size in 0.1 mm", 8, 9, 70,
       {kUntouched, kUntouched, kUntouched, kUntouched, kUntouched, kUntouched}, 4200, 2970},
  };
  for (const auto& k : kCases) {
    SCOPED_TRACE(k.name);
    Sample m;
    m.Set(kItmId_vdmOutPaperSize, k.out);
    m.Set(kItmId_dmPaperSize, k.document);
    DmSetDstPaperGeometry(k.paper, kItmId_vdmOutPaperSize, &m.ctx, DmGetDevmode(&m.ctx));
    m.ExpectGeometry(kDst, k.geometry);
    EXPECT_EQ(m.Get(kItmId_vdmDstPaperLengthMM), k.lengthMm);
    EXPECT_EQ(m.Get(kItmId_vdmDstPaperWidthMM), k.widthMm);
  }
}

TEST(PaperGeometry, DestinationOfCustomSizeByResolutionAndOrientation) {
  // Length at vdmDstResolutionH (1200), width at vdmDstResolutionW (600).
  Sample m(2);
  m.Set(kItmId_vdmDstResolutionH, 1200);
  m.Entry(6, 14040, 9920, 1);   // paper 390, upright
  m.Entry(7, 12000, 8000, 2);   // paper 391, stored as landscape
  DEVMODEW printed{};
  printed.dmPaperSize = 391;
  DmSetDstPaperGeometryOriented(390, kItmId_vdmOutPaperSize, &m.ctx, &printed);
#if defined(VRAX_BUILD_GR)
  // The printed device mode's paper, turned by its own stored orientation.
  m.ExpectGeometry(kDst, {8000, 6000, 8000, 6000, 0, 0});
#else
  m.ExpectGeometry(kDst, {9920, 7020, 9920, 7020, 0, 0});
#endif
  m.Set(kItmId_dmOrientation, 1);
  DmSetDstPaperGeometry(390, kItmId_vdmOutPaperSize, &m.ctx, nullptr);
  m.ExpectGeometry(kDst, {14040, 4960, 14040, 4960, 0, 0});
  EXPECT_EQ(m.Get(kItmId_wdmFreeSizeWidth), 9920u);  // the size put into the current items
}

TEST(PaperGeometry, SourceFromThePublicSize) {
  const struct {
    uint64_t quality, length, width;
    uint64_t geometry[6];
  } kCases[] = {
      {600, 2540, 1270, {6000, 3000, 6000, 3000, 0, 0}},
      {300, 2540, 1270, {3000, 1500, 3000, 1500, 0, 0}},
      // A draft code names no resolution: nothing changes.
      {static_cast<uint16_t>(-2), 2540, 1270,
       {kUntouched, kUntouched, kUntouched, kUntouched, kUntouched, kUntouched}},
  };
  for (const auto& k : kCases) {
    SCOPED_TRACE(k.quality);
    Sample m;
    m.Set(kItmId_dmPrintQuality, k.quality);
    m.Set(kItmId_dmPaperLength, k.length);
    m.Set(kItmId_dmPaperWidth, k.width);
    DmSetSrcGeometryFromPublicSize(DmGetDevmode(&m.ctx), &m.ctx);
    m.ExpectGeometry(kSrc, k.geometry);
  }
  DmSetSrcGeometryFromPublicSize(nullptr, nullptr);
}

}  // namespace
