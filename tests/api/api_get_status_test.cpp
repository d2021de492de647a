// The GetStatus core and the record versions: which versions each level offers, what the core
// writes into the caller's record (the version word, nothing at all for a version above the
// item's highest), and how the handle's last error moves (100 preset, the earlier code back on
// success, untouched for ids without a handler). In-process, on a context registered as a
// handle of its own with an ApiState, so the frame's dispatcher and last-error store run as
// they do behind the exports.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>

#include "common/base/api_state.h"
#include "common/items/itm_ids.h"
#include "common/items/itm_store.h"
#include "common/items/itm_table.h"
#include "common/items/dm_paper_geometry.h"
#include "exclude/api_checks.h"
#include "exclude/api_status_records.h"
#include "tests/api/api_fixture.h"
#include "vxp/profile.h"

namespace api_test {
namespace {

// A test chooses a level, presets the handle's last error, calls the core and then compares three
// things: the answer, the bytes of the record and the last error. Most calls go through
// ApiGetStatus; a few go straight to the version comparison, the size table or ApiGetStatusItem to
// reach a single step. The level is process-wide, so the fixture's SetUp puts it back to the
// highest before each test and a test lowers it afterwards. The last class repeats the main rules
// through the loaded library, with a handle and level state of its own.
constexpr uint8_t kFill = 0xA5;
constexpr int32_t kEarlierError = 42;  // a code no call of these tests records itself

// Copies the bytes out instead of casting the pointer, so the record needs no alignment. The word
// is read in the machine's byte order.
uint32_t U32(const uint8_t* record, size_t offset) {
  uint32_t v;
  std::memcpy(&v, record + offset, 4);
  return v;
}

// Checks the half-open range from..to: 8, 32 means bytes 8 to 31.
bool AllFill(const uint8_t* bytes, size_t from, size_t to) {
  for (size_t i = from; i < to; ++i) {
    if (bytes[i] != kFill) return false;
  }
  return true;
}

class ApiGetStatusTest : public ApiModelContext {
 protected:
  void SetUp() override {
    ApiModelContext::SetUp();
    if (HasFatalFailure()) return;
    // Both the handle's state and the printer name are kept in the work block, so nothing below
    // can run without it.
    ASSERT_NE(ctx_->work, nullptr);
    // state_ has no initializer, so its fields are indeterminate until they are cleared here,
    // before the context points at it.
    std::memset(&state_, 0, sizeof state_);
    ctx_->work->apiHandleState = &state_;
    size_t i = 0;
    // Stops one character short of the buffer's end so that the terminator below has room even for
    // a name that fills it.
    for (; kPrinter[i] && i + 1 < kWorkPathChars; ++i) ctx_->work->printerName[i] = kPrinter[i];
    ctx_->work->printerName[i] = 0;
    handle_ = ApiRegisterHandle(ctx_);
    ASSERT_NE(handle_, 0u);
    state_.handle = handle_;
    AtLevel(VRAXAPI_LEVEL_MAX);
  }
  // Undoes SetUp in reverse: the handle is unregistered while the context still exists, then the
  // pointer into this fixture is taken out, and only then does the base class release the context.
  void TearDown() override {
    if (handle_) ApiUnregisterHandle(handle_);
    if (ctx_ && ctx_->work) ctx_->work->apiHandleState = nullptr;
    ApiModelContext::TearDown();
  }
  // Sets both levels to the same value and then rebuilds the support masks. Tests go through this
  // helper so that the masks are renewed with every change of level.
  static void AtLevel(int32_t level) {
    ApiSetLevels(level, level);
    ApiBuildSupportMasks();
  }
  // Through the frame's dispatcher, as VRAXDrvGetStatus reaches the core.
  int32_t Get(uint32_t id, void* record, int32_t version) {
    return ApiGetStatus(ctx_, id, record, version);
  }
  // Writes the field directly, so the preset works at every level.
  void SetError(int32_t code) { state_.lastError = code; }
  // Asks as the interface does, which answers -1 below the level that introduced last errors. A
  // test that needs the raw value there reads state_.lastError.
  int32_t LastError() { return ApiGetLastErrorCode(ctx_); }
  // An entry that points at ApiGetPending does not count as built, nor does an id without a record
  // at the current level.
  bool HandlerBuilt(uint32_t id) {
    const ApiItemRecord* item = ApiFindStatusItem(id);
    return item && item->get && item->get != ApiGetPending;
  }

  ApiState state_;
  // 0 means not registered, so TearDown skips the handle when SetUp stopped early.
  uint32_t handle_ = 0;
};

TEST(ApiRecordVersionTest, CompareAnswersSameLowerOrHigher) {
  struct Case {
    uint32_t highest;
    uint32_t requested;
    int32_t answer;
  };
  // 0 stands for the highest version or none requested, 1 for a lower one, 2 for a higher one.
  // With a highest of 3, request 2 gives 1 and request 4 gives 2. The request is unsigned, so a -1
  // arrives as 0xFFFFFFFF and counts as higher.
  const Case cases[] = {{1, 0, 0}, {1, 1, 0}, {1, 2, 2}, {3, 0, 0}, {3, 1, 1},
                        {3, 2, 1}, {3, 3, 0}, {3, 4, 2}, {2, 0xFFFFFFFFu, 2}};
  for (const Case& c : cases) {
    EXPECT_EQ(ApiCompareRecordVersion(7, c.highest, c.requested), c.answer)
        << c.highest << "/" << c.requested;
  }
}

TEST_F(ApiGetStatusTest, SizeTableCheckByVersionAndLevel) {
  struct Case {
    uint32_t id;
    int32_t version;
    int32_t level;
    int32_t answer;  // -1: refused with error 6 (stored from level 9)
  };
  // Each version has a level it starts at: item 10 answers 484 for version 3 at level 14 and
  // refuses it at 13. The larger sizes belong to later versions, so 392, 408 and 484 are one
  // item's three records.
  const Case cases[] = {
      {10, 3, 14, 484}, {10, 3, 13, -1}, {10, 2, 10, 408}, {10, 2, 9, -1},
      {10, 1, 1, 392},  {10, 0, 16, 392},  // no version: the first
      {7, 2, 12, 32},   {7, 2, 11, -1},   {7, 3, 16, -1},  // no such row
      {8, 3, 12, 32},   {8, 2, 9, -1},    {14, 2, 9, -1},  {14, 2, 10, 32},
      {16, 2, 3, 412},  {16, 3, 9, -1},   {16, 3, 10, 420}, {19, 2, 10, 32},
      {28, 3, 13, -1},  {28, 3, 14, 32},  {47, 1, 7, -1},  {47, 1, 8, 104},
      {47, 2, 10, 108}, {56, 2, 11, 824}, {56, 2, 10, -1}, {67, 1, 13, 36},
      {67, 2, 14, -1},  {67, 2, 15, 40},  {2, 1, 16, -1},  // no table at all
      {10, -1, 16, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "id " << c.id << " v" << c.version << " level "
                                    << c.level);
    AtLevel(c.level);
    SetError(kEarlierError);
    EXPECT_EQ(ApiCheckRecordSize(ctx_, c.id, c.version), c.answer);
    // Below the last-error level the query gives -1 even when the size was answered, as for item
    // 10 version 1 at level 1. From that level on a refusal records the version error and a
    // success leaves the 42.
    const int32_t expected_error =
        c.level < VRAXAPI_LEVEL_LAST_ERROR ? -1 : c.answer == -1 ? VRAXAPI_ERR_VERSION
                                                                 : kEarlierError;
    EXPECT_EQ(LastError(), expected_error);
  }
}

TEST_F(ApiGetStatusTest, EveryVersionedItemsHighestVersionHasASizeRow) {
  // The core refuses versions above the row's highest; the handlers then index their table
  // with what passed. The two must agree, or a version passes that has no size.
  for (uint32_t id = 1; id <= kApiStatusIdMax; ++id) {
    const ApiItemRecord* item = ApiFindStatusItem(id);
    if (!item || !item->enabled) continue;
    uint32_t rows = 0;
    const ApiRecordVersionRow* table = ApiFindRecordVersionTable(id, &rows);
    if (item->version > 1) {
      ASSERT_NE(table, nullptr) << id;
      // The table is indexed by the version itself and version 0 has a row too, so a highest
      // version of 3 needs four rows, 0 to 3. Raising an item's version without adding a row fails
      // here.
      EXPECT_EQ(rows, static_cast<uint32_t>(item->version) + 1) << id;
    } else if (table) {
      ADD_FAILURE() << id << " has a version table but one version";
    }
  }
}

TEST_F(ApiGetStatusTest, VersionZeroIsAnsweredAsVersionOne) {
  ItmSetValue(ctx_, kItmId_dmDefaultSource, 7);
  uint8_t record[32];
  std::memset(record, kFill, sizeof record);
  SetError(kEarlierError);
  EXPECT_EQ(Get(2, record, 0), 32);
  EXPECT_EQ(U32(record, 0), 1u);
  EXPECT_EQ(U32(record, 4), 7u);
  EXPECT_TRUE(AllFill(record, 8, 32));
  EXPECT_EQ(LastError(), kEarlierError);  // a successful call keeps the earlier code

  // A versioned item: the first version's fields only, and the version word says so.
  ItmSetValue(ctx_, kItmId_vdmNUPType, 4);
  ItmSetValue(ctx_, kItmId_vdmNUPLine, 1);
  std::memset(record, kFill, sizeof record);
  // The size query accepts version 0 in the same way as the read that follows.
  EXPECT_EQ(Get(14, nullptr, 0), 32);
  EXPECT_EQ(Get(14, record, 0), 32);
  EXPECT_EQ(U32(record, 0), 1u);
  EXPECT_EQ(U32(record, 4), 4u);
  // The range stops at 28 because the item's on/off switch is reported in bytes 28-31.
  EXPECT_TRUE(AllFill(record, 8, 28));  // no page border: that is version 2
}

TEST_F(ApiGetStatusTest, VersionAboveTheHighestTouchesNothing) {
  struct Case {
    uint32_t id;
    int32_t version;
  };
  // Each request is one above the item's highest: item 7 has two versions, item 2 one, item 8
  // three and item 11 two.
  for (const Case& c : {Case{7, 3}, Case{2, 2}, Case{8, 4}, Case{11, 3}}) {
    SCOPED_TRACE(c.id);
    uint8_t record[32];
    std::memset(record, kFill, sizeof record);
    SetError(kEarlierError);
    EXPECT_EQ(Get(c.id, record, c.version), -1);
    EXPECT_EQ(LastError(), VRAXAPI_ERR_VERSION);
    // Not even the version word is written. That differs from a version refused because of the
    // level, where bytes 0-3 do change.
    EXPECT_TRUE(AllFill(record, 0, 32));
  }
}

TEST_F(ApiGetStatusTest, LowerVersionIsWrittenBackAsAsked) {
  ItmSetValue(ctx_, kItmId_vdmOutPaperSize, 9);  // an ordinary paper
  uint8_t record[32];
  std::memset(record, kFill, sizeof record);
  EXPECT_EQ(Get(8, record, 1), 32);
  EXPECT_EQ(U32(record, 0), 1u);
  EXPECT_EQ(U32(record, 4), 9u);
  // Bytes 16-19 are written as 0 even in version 1, while bytes 8-15 between them and the paper
  // stay the caller's.
  EXPECT_EQ(U32(record, 16), 0u);
  EXPECT_TRUE(AllFill(record, 8, 16));  // version 1 has no dimensions
}

TEST_F(ApiGetStatusTest, LevelDecidesTheVersionsOfVersionedItems) {
  struct Case {
    uint32_t id;
    int32_t version;
    int32_t level;
    int32_t answer;
  };
  // These versions all exist, so they pass the core's comparison and the level alone decides. Item
  // 14 version 2 is refused at level 9 and answered at level 10.
  const Case cases[] = {
      {14, 2, 9, -1}, {14, 2, 10, 32}, {11, 2, 3, 32},  // scale: no level check
      {7, 2, 11, -1}, {7, 2, 12, 32},  {19, 2, 9, -1},  {28, 2, 11, -1}, {28, 2, 12, 32},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "id " << c.id << " level " << c.level);
    AtLevel(c.level);
    SetError(kEarlierError);
    uint8_t record[32];
    std::memset(record, kFill, sizeof record);
    EXPECT_EQ(Get(c.id, record, c.version), c.answer);
    // The size query must agree with the read: a caller that asks for the size first may not be
    // told 32 for a version the read then refuses.
    EXPECT_EQ(Get(c.id, nullptr, c.version), c.answer);
    // The version word is written whatever the handler answered.
    EXPECT_EQ(U32(record, 0), static_cast<uint32_t>(c.version));
    if (c.answer == -1) {
      EXPECT_TRUE(AllFill(record, 4, 32));
      // At lower levels no code is stored, so the error is compared only from the last-error level
      // on.
      if (c.level >= VRAXAPI_LEVEL_LAST_ERROR) {
        EXPECT_EQ(LastError(), VRAXAPI_ERR_VERSION);
      }
    } else if (c.level >= VRAXAPI_LEVEL_LAST_ERROR) {
      EXPECT_EQ(LastError(), kEarlierError);
    }
  }
}

TEST_F(ApiGetStatusTest, CustomPaperSizesInTheDisplayUnit) {
  // 2400 dots of the 1200-dpi grid: 50.8 mm or 2 inches.
  constexpr uint64_t kDots = 2400;
  struct Case {
    const char* what;
    uint32_t id;
    int32_t version;
    uint64_t paper;      // dmPaperSize (item 7) or vdmOutPaperSize (item 8)
    uint64_t override_;  // vdmFuncSelectFreeShortOver
    uint64_t inch;       // vdmDspUnit
    uint32_t width;      // bytes 8-11; kPublic: dmPaperWidth as it stands
    uint32_t orient;     // bytes 16-19
  };
  constexpr uint32_t kPublic = 0xFFFFFFFFu;
  // The width is in tenths of a millimetre or hundredths of an inch: 2400 dots give 508 or 200.
  // The typed and print sizes are used only while the override is on; otherwise the public fields
  // go out.
  const Case cases[] = {
      {"typed size, metric", 7, 2, 256, 1, 0, 508, 1},
      {"typed size, inch", 7, 2, 256, 1, 1, 200, 1},
      {"typed size, first version: no orientation", 7, 1, 256, 1, 0, 508, 0},
      {"typed size not overriding", 7, 2, 256, 0, 0, kPublic, 1},
      {"stored size", 7, 2, 384, 1, 0, 508, 2},
      {"ordinary paper", 7, 2, 9, 1, 0, kPublic, 0},
      {"output as document, typed size", 8, 2, 1024, 1, 0, 508, 0},
      {"output as document, not overriding", 8, 2, 1024, 0, 0, kPublic, 0},
      {"print size, version 3", 8, 3, 448, 1, 1, 200, 3},
      {"print size, version 2: no orientation", 8, 2, 448, 1, 0, 508, 0},
      {"stored output size, version 3", 8, 3, 385, 1, 0, 508, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // For item 8 the document paper is fixed at 256, so that the output paper 1024, same as the
    // document, leads to the typed size.
    ItmSetValue(ctx_, kItmId_dmPaperSize, c.id == 7 ? c.paper : 256);
    // Values no conversion of the dots below gives, so a record filled from the public fields is
    // recognised at once.
    ItmSetValue(ctx_, kItmId_dmPaperWidth, 1111);
    ItmSetValue(ctx_, kItmId_dmPaperLength, 2222);
    if (c.id == 8) ItmSetValue(ctx_, kItmId_vdmOutPaperSize, c.paper);
    ItmSetValue(ctx_, kItmId_vdmFuncSelectFreeShortOver, c.override_);
    ItmSetValue(ctx_, kItmId_vdmDspUnit, c.inch);
    // All three sources get the same width, so the width alone does not tell which one was used.
    // The orientations set below do: 1 for the typed size, 2 for the stored ones, 3 for the print
    // size.
    for (uint16_t item : {kItmId_vdmPaperFreeSizeWidth, kItmId_wdmFreeSizeWidth,
                          kItmId_vdmPrintFreeSizeWidth}) {
      ItmSetValue(ctx_, item, kDots);
    }
    for (uint16_t item : {kItmId_vdmPaperFreeSizeLength, kItmId_wdmFreeSizeLength,
                          kItmId_vdmPrintFreeSizeLength}) {
      // Twice the width, so exchanged dimensions show: 4800 dots must come out as 1016 or 400.
      ItmSetValue(ctx_, item, 2 * kDots);
    }
    ItmSetValue(ctx_, kItmId_vdmPaperFreeSizeOrient, 1);
    ItmSetValue(ctx_, kItmId_wdmSrcFreeSizeOrient, 2);
    ItmSetValue(ctx_, kItmId_wdmFreeSizeOrient, 2);
    ItmSetValue(ctx_, kItmId_vdmPrintFreeSizeOrient, 3);
    uint8_t record[32];
    std::memset(record, kFill, sizeof record);
    ASSERT_EQ(Get(c.id, record, c.version), 32);
    EXPECT_EQ(U32(record, 4), static_cast<uint32_t>(c.paper));
    if (c.width == kPublic) {
      EXPECT_EQ(U32(record, 8), 1111u);
      EXPECT_EQ(U32(record, 12), 2222u);
    } else {
      EXPECT_EQ(U32(record, 8), c.width);
      EXPECT_EQ(U32(record, 12), 2 * c.width);
    }
    // Where the version or the paper has no orientation, the expected value is a written 0 and not
    // the fill.
    EXPECT_EQ(U32(record, 16), c.orient);
    EXPECT_TRUE(AllFill(record, 20, 32));
  }
}

TEST_F(ApiGetStatusTest, OrdinaryOutputPaperTakesTheModelsDimensions) {
  ItmSetValue(ctx_, kItmId_vdmOutPaperSize, 9);
  int32_t dims[2] = {0, 0};
  // The dimensions are looked up for the paper stored in the named item, so that item has to be
  // set first.
  ASSERT_EQ(CapGetPaperDimensions(ctx_, dims, kItmId_vdmOutPaperSize), 1);
  // Rules out an empty lookup, which would otherwise let a record of zeros pass.
  ASSERT_GT(dims[0], 0);
  uint8_t record[32];
  std::memset(record, kFill, sizeof record);
  ASSERT_EQ(Get(8, record, 3), 32);
  EXPECT_EQ(U32(record, 8), static_cast<uint32_t>(dims[0]));
  EXPECT_EQ(U32(record, 12), static_cast<uint32_t>(dims[1]));
  EXPECT_EQ(U32(record, 16), 0u);
}

TEST_F(ApiGetStatusTest, LaterVersionFieldsOfNupSortAndRotation) {
  ItmSetValue(ctx_, kItmId_vdmNUPType, 4);
  ItmSetValue(ctx_, kItmId_vdmNUPLine, 1);
  ItmSetValue(ctx_, kItmId_vdmFuncSelectNup, 1);
  ItmSetValue(ctx_, kItmId_vdmSortType, 2);
  ItmSetValue(ctx_, kItmId_vdmExtOutput2SeparationSheet, 1);
  ItmSetValue(ctx_, kItmId_vdmSeparationSheetCycle, 5);
  ItmSetValue(ctx_, kItmId_vdmExtOutputPaperRotation, 1);
  ItmSetValue(ctx_, kItmId_vdmRotationMode, 2);
  ItmSetValue(ctx_, kItmId_vdmNupLayout, 3);
  ItmSetValue(ctx_, kItmId_vdmBookLayout, 4);
  const int32_t separation = ApiGetCaps(ctx_, 76, nullptr);
  // Capability 76 decides whether the separation sheet fields carry the stored 1 and 5 or zeros.
  const bool sheets = separation != 0 && separation != -1;
  uint8_t nup[32], sort[32], rotation[32];
  // r is a pointer here, so sizeof r would give the pointer's size; the record size is written
  // out.
  for (uint8_t* r : {nup, sort, rotation}) std::memset(r, kFill, 32);
  ASSERT_EQ(Get(14, nup, 2), 32);
  EXPECT_EQ(U32(nup, 4), 4u);
  EXPECT_EQ(U32(nup, 8), 1u);
  EXPECT_EQ(U32(nup, 28), 1u);
  ASSERT_EQ(Get(19, sort, 2), 32);
  EXPECT_EQ(U32(sort, 4), 2u);
  EXPECT_EQ(U32(sort, 8), sheets ? 1u : 0u);
  EXPECT_EQ(U32(sort, 12), sheets ? 5u : 0u);
  ASSERT_EQ(Get(28, rotation, 3), 32);
  EXPECT_EQ(U32(rotation, 4), 1u);
  EXPECT_EQ(U32(rotation, 8), 2u);
  // The layouts only when the model offers them.
  const bool nup_layout = ApiIsItemUsable(ctx_, kItmId_vdmNupLayout, 0, kApiUsableHide) != 0;
  const bool book_layout = ApiIsItemUsable(ctx_, kItmId_vdmBookLayout, 0, kApiUsableHide) != 0;
  // A layout the model does not offer leaves its word untouched, unlike the separation fields
  // above, which are then written as 0.
  EXPECT_EQ(U32(rotation, 12), nup_layout ? 3u : 0xA5A5A5A5u);
  EXPECT_EQ(U32(rotation, 16), book_layout ? 4u : 0xA5A5A5A5u);
}

TEST_F(ApiGetStatusTest, PrintSizeOutputPaperNeedsTheSecondVersion) {
  ItmSetValue(ctx_, kItmId_vdmOutPaperSize, 448);
  uint8_t record[32];
  std::memset(record, kFill, sizeof record);
  // Version 1 is a valid version of item 8, so the core lets it through and writes the version
  // word. The refusal comes from the stored paper 448, and the same record succeeds with version
  // 2.
  EXPECT_EQ(Get(8, record, 1), -1);
  EXPECT_EQ(LastError(), VRAXAPI_ERR_VERSION);
  EXPECT_EQ(U32(record, 0), 1u);
  EXPECT_TRUE(AllFill(record, 4, 32));
  EXPECT_EQ(Get(8, record, 2), 32);
  EXPECT_EQ(U32(record, 4), 448u);
}

TEST_F(ApiGetStatusTest, StampNumberThroughTheCore) {
  ItmSetValue(ctx_, kItmId_vdmWmID, 0);
  VRAXAPI_STATUS_RECORD record{};
  EXPECT_EQ(Get(17, &record, 1), 32);
  EXPECT_EQ(record.version, 1u);
  EXPECT_EQ(record.value, 1u);
  ItmSetValue(ctx_, kItmId_vdmWmID, VRAXAPI_STAMP_NONE);
  EXPECT_EQ(Get(17, &record, 1), 32);
  // The none value comes back unchanged; it is not counted up by one as the number 0 was.
  EXPECT_EQ(record.value, VRAXAPI_STAMP_NONE);
}

TEST_F(ApiGetStatusTest, IdsWithoutHandlerKeepTheLastError) {
  // 36 exists from level 4 and 258-261 from level 6, as ids only.
  for (uint32_t id : {36u, 258u, 259u, 260u, 261u}) {
    SCOPED_TRACE(id);
    SetError(kEarlierError);
    uint8_t record[32];
    std::memset(record, kFill, sizeof record);
    // The preset 42 must survive both calls: a missing handler has to be noticed before the core
    // presets its own error 100.
    EXPECT_EQ(Get(id, record, 1), -1);
    EXPECT_EQ(Get(id, nullptr, 1), -1);
    EXPECT_EQ(LastError(), kEarlierError);
    EXPECT_TRUE(AllFill(record, 0, 32));
  }
}

TEST_F(ApiGetStatusTest, CoreErrorsWithoutAHandlersCode) {
  // No record at the level in use: 100.
  AtLevel(12);
  SetError(kEarlierError);
  // Calls the core's item function directly, so that its own check of the id is what answers.
  EXPECT_EQ(ApiGetStatusItem(ctx_, 70, nullptr, 1), -1);
  EXPECT_EQ(LastError(), VRAXAPI_ERR_FAILED);
  // A disabled record: 2.
  AtLevel(VRAXAPI_LEVEL_MAX);
  EXPECT_EQ(ApiGetStatusItem(ctx_, 37, nullptr, 1), -1);
  EXPECT_EQ(LastError(), VRAXAPI_ERR_UNSUPPORTED);
  // A printer that cannot be reopened: 100, and the record is not touched.
  SetError(kEarlierError);
  const char16_t gone[] = u"No such printer";
  // sizeof includes the terminator, so the shorter name replaces the printer's name completely.
  std::memcpy(ctx_->work->printerName, gone, sizeof gone);
  uint8_t record[32];
  std::memset(record, kFill, sizeof record);
  EXPECT_EQ(Get(2, record, 1), -1);
  EXPECT_EQ(LastError(), VRAXAPI_ERR_FAILED);
  EXPECT_TRUE(AllFill(record, 0, 32));
}

TEST_F(ApiGetStatusTest, HandlerFailureLeavesTheCoresCode) {
  // The refusal below exists only for a numeric resolution, so another kind fails the test openly
  // instead of passing it without a check.
  if (ApiGetResolutionKind(ctx_) != 0) FAIL() << "the sample resolution is numeric";
  ItmSetValue(ctx_, kItmId_vdmDstResolutionW, 123);  // no row of the resolution table
  SetError(kEarlierError);
  uint8_t record[32];
  std::memset(record, kFill, sizeof record);
  EXPECT_EQ(Get(34, record, 1), -1);
  // The handler records no code of its own here, so the 100 preset by the core before the call is
  // what remains.
  EXPECT_EQ(LastError(), VRAXAPI_ERR_FAILED);
  EXPECT_EQ(U32(record, 0), 1u);  // the version word is written all the same
  EXPECT_TRUE(AllFill(record, 4, 32));
}

TEST_F(ApiGetStatusTest, BelowTheLastErrorLevelNothingIsStored) {
  AtLevel(8);
  state_.lastError = kEarlierError;
  // Version 3 is above item 7's highest, so from level 9 on this call would store the version
  // error.
  EXPECT_EQ(Get(7, nullptr, 3), -1);
  // Reads the field itself, because the query on the next line gives -1 at this level whatever is
  // stored.
  EXPECT_EQ(state_.lastError, kEarlierError);
  EXPECT_EQ(LastError(), -1);
}

TEST_F(ApiGetStatusTest, JobTypeSizeQueryByLevel) {
  ASSERT_TRUE(HandlerBuilt(10));
  AtLevel(14);
  // The same limit as in the size table, here through the dispatcher and the item's handler.
  EXPECT_EQ(Get(10, nullptr, 3), 484);
  AtLevel(13);
  SetError(kEarlierError);
  EXPECT_EQ(Get(10, nullptr, 3), -1);
  EXPECT_EQ(LastError(), VRAXAPI_ERR_VERSION);
}

TEST_F(ApiGetStatusTest, JobTypeFirstVersionHandsOutNoPasswordAndStaysInItsRecord) {
  ASSERT_TRUE(HandlerBuilt(10));
  SettingItem* row = ItmFindById(ctx_, kItmId_vdmJOBPassword);
  ASSERT_NE(row, nullptr);
  ItmSetItemText(ctx_, row, u"123456");
  // As large as the third version's record, so that a write beyond the first version's 392 bytes
  // lands in the 92 fill bytes behind it and shows.
  uint8_t record[484];
  std::memset(record, kFill, sizeof record);
  ASSERT_EQ(Get(10, record, 1), 392);
  EXPECT_EQ(U32(record, 0), 1u);
  // These bytes must be written as 0 although a password of six characters is stored; fill left in
  // them would fail too.
  for (size_t i = 21; i <= 25; ++i) EXPECT_EQ(record[i], 0) << "byte " << i;
  EXPECT_TRUE(AllFill(record, 392, sizeof record));
}

// The same reads as an application makes them, through the library's exports.
class ApiGetStatusExportTest : public ApiLibraryTest {
 protected:
  void SetUp() override {
    ApiLibraryTest::SetUp();
    if (HasFatalFailure()) return;
    // EnableAtLevel gives 0 when any of its steps failed. The handle needs no closing here, since
    // the base fixture disables the ones it opened.
    handle_ = EnableAtLevel(VRAXAPI_LEVEL_MAX);
    ASSERT_NE(handle_, 0u);
  }
  VRAXAPI_HANDLE handle_ = 0;
};

TEST_F(ApiGetStatusExportTest, VersionWordErrorsAndIdsWithoutHandler) {
  VRAXAPI_STATUS_RECORD record;
  std::memset(&record, kFill, sizeof record);
  EXPECT_EQ(getStatus_(handle_, 2, &record, 0), 32);
  EXPECT_EQ(record.version, 1u);
  // A successful call puts the earlier code back, and on this new handle that is 0.
  EXPECT_EQ(getLastError_(handle_), 0);

  std::memset(&record, kFill, sizeof record);
  EXPECT_EQ(getStatus_(handle_, 7, &record, 3), -1);
  EXPECT_EQ(getLastError_(handle_), VRAXAPI_ERR_VERSION);
  EXPECT_TRUE(AllFill(reinterpret_cast<const uint8_t*>(&record), 0, sizeof record));

  // No handler: -1, and the 6 of the call before stays.
  for (uint32_t id : {36u, 258u}) {
    EXPECT_EQ(getStatus_(handle_, id, &record, 1), -1) << id;
    EXPECT_EQ(getLastError_(handle_), VRAXAPI_ERR_VERSION) << id;
  }
  // Outside the supported ids: refused before the core with 2.
  EXPECT_EQ(getStatus_(handle_, 37, nullptr, 1), -1);
  // This replaces the version error that the handlerless ids left standing, which shows that the
  // two kinds of refusal are told apart.
  EXPECT_EQ(getLastError_(handle_), VRAXAPI_ERR_UNSUPPORTED);
}

}  // namespace
}  // namespace api_test
