// The GET handlers of the status items, called directly on an in-process context of the sample
// printer: which setting lands at which byte, what is derived (stamp number, margins in tenths
// of a millimetre, cover and folding codes), what a closed gate refuses, and that every byte an
// item does not list keeps the caller's value.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <set>
#include <utility>
#include <vector>

#include "common/items/itm_ids.h"
#include "common/items/itm_store.h"
#include "exclude/api_caps.h"
#include "exclude/api_checks.h"
#include "exclude/api_status_records.h"
#include "tests/api/api_fixture.h"
#include "ui64/engine/common/ui_services.h"

namespace api_test {
namespace {

// Each test stores settings in the context with Set, looks up the handler by item id through Get
// and reads the answer out of a Record at fixed offsets. The handlers run without the core around
// them, so bytes 0-3 must still hold the fill after a call. Where an answer depends on the sample
// model, the expectation is worked out at run time from the same context, and both outcomes are
// accepted. Settings stay in the context between the cases of one test, so each case stores what
// it depends on before it reads.
constexpr uint8_t kFill = 0xA5;

// A caller's 32-byte record, prefilled so that every byte a handler leaves alone shows.
struct Record {
  // 32 bytes is the size every handler called here answers on success. A test value made of 0xA5
  // bytes would look like an untouched field, so the tables avoid it.
  uint8_t bytes[32];
  Record() { std::memset(bytes, kFill, sizeof bytes); }
  // Assembles the word from its lowest byte up. Each byte is widened to uint32_t before the shift,
  // because a byte of 0x80 or more shifted by 24 would not fit a signed int.
  uint32_t U32(size_t offset) const {
    return static_cast<uint32_t>(bytes[offset]) | static_cast<uint32_t>(bytes[offset + 1]) << 8 |
           static_cast<uint32_t>(bytes[offset + 2]) << 16 |
           static_cast<uint32_t>(bytes[offset + 3]) << 24;
  }
  // The cast back to 16 bits restores the sign: bytes CE FF combine to 0xFFCE, which reads as -50.
  int16_t I16(size_t offset) const {
    return static_cast<int16_t>(bytes[offset] | bytes[offset + 1] << 8);
  }
  // Every byte outside the written ranges {offset, width} still holds the fill.
  bool UntouchedOutside(std::initializer_list<std::pair<size_t, size_t>> written) const {
    // The ranges are half open: {4, 12} covers bytes 4 to 15. An empty list therefore demands that
    // all 32 bytes still hold the fill.
    for (size_t i = 0; i < sizeof bytes; ++i) {
      bool inside = false;
      for (auto [offset, width] : written) inside |= i >= offset && i < offset + width;
      if (!inside && bytes[i] != kFill) return false;
    }
    return true;
  }
};
// Four fill bytes read through U32, the mark of a field the handler did not write.
constexpr uint32_t kUntouched32 = 0xA5A5A5A5u;

class ApiGetItemsTest : public ApiModelContext {
 protected:
  // Signed settings are passed sign-extended to 64 bits or cut to their 16-bit pattern by the
  // caller; the tests use both forms.
  void Set(uint16_t item, uint64_t value) { ItmSetValue(ctx_, item, value); }
  // Reads the setting back from the context, so an expectation built on it follows what is really
  // stored and not what the test asked for.
  uint32_t Stored(uint16_t item) { return static_cast<uint32_t>(ItmGetValue(ctx_, item, nullptr)); }
  // A null record makes the call a size query. A missing handler gives -2, which differs from both
  // 32 and the -1 of a refusal, so it cannot pass for either.
  int32_t Get(uint32_t id, Record* record, int32_t version = 1) {
    ApiGetHandler get = ApiFindPlainGetHandler(id);
    EXPECT_NE(get, nullptr) << "no handler for " << id;
    return get ? get(ctx_, id, record ? record->bytes : nullptr, version) : -2;
  }
  // A capability counts as offered only when its query without a buffer gives something other than
  // 0 and -1.
  bool CapsAnswers(uint32_t caps) {
    const int32_t answer = ApiGetCaps(ctx_, caps, nullptr);
    return answer != 0 && answer != -1;
  }
};

TEST_F(ApiGetItemsTest, PlainItemsPutEachSettingAtItsByte) {
  // Each value is expected as a full 32-bit word at its offset, however narrow the setting is.
  struct Field {
    uint16_t item;
    uint64_t value;
    size_t offset;
  };
  struct Case {
    uint32_t id;
    std::vector<Field> fields;
  };
  // One row per item with all the words its handler writes. For item 20 the staple type 5 must
  // land at bytes 4-7 and its switch at bytes 28-31, and the words between them stay the caller's.
  const Case cases[] = {
      {2, {{kItmId_dmDefaultSource, 7, 4}}},
      {6, {{kItmId_dmOrientation, 2, 4}}},
      {9, {{kItmId_dmCopies, 12, 4}}},
      {12,
       {{kItmId_vdmCoverType, 2, 4}, {kItmId_vdmCoverInputTray, 3, 8},
        {kItmId_vdmFuncSelectCover, 1, 28}}},
      {13,
       {{kItmId_vdmMarkPaperType, 1, 4}, {kItmId_vdmMPInputTray, 4, 8},
        {kItmId_vdmFuncSelectMark, 1, 28}}},
      {20, {{kItmId_vdmStapleType, 5, 4}, {kItmId_vdmFuncSelectStaple, 1, 28}}},
      {35,
       {{kItmId_vdmPlaneUseCMYKCyan, 1, 4}, {kItmId_vdmPlaneUseCMYKMagenta, 0, 8},
        {kItmId_vdmPlaneUseCMYKYellow, 1, 12}, {kItmId_vdmPlaneUseCMYKBlack, 0, 16}}},
      {58,
       {{kItmId_vdmExtOutput2OrientationManualTray, 1, 4},
        {kItmId_vdmOrientationManualTray, 2, 8}}},
      {66, {{kItmId_vdmMPInputMediaType, 9, 4}}},
      {68, {{kItmId_vdmCornerPosi, 3, 4}, {kItmId_vdmFunc2SelectEdgeCorner, 1, 28}}},
      {70, {{kItmId_vdmFuncSelectCrops, 1, 4}, {kItmId_vdmFuncSelectCropsFirst, 0, 8}}},
      {257, {{kItmId_vdmAdjustObject, 2, 4}}},
      {264, {{kItmId_vdmTonerSave, 3, 4}, {kItmId_vdmFuncSelectTonerSave, 1, 28}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    for (const Field& f : c.fields) Set(f.item, f.value);
    Record record;
    EXPECT_EQ(Get(c.id, &record), 32);
    for (const Field& f : c.fields) {
      EXPECT_EQ(record.U32(f.offset), f.value) << "item " << f.item;
    }
    // No version word from a handler: that is the core's, and the other fields are the caller's.
    std::vector<std::pair<size_t, size_t>> written;
    for (const Field& f : c.fields) written.push_back({f.offset, 4});
    EXPECT_EQ(record.U32(0), kUntouched32);
    // Walks the words after the version word and checks those the case does not list. For item 68,
    // which lists 4 and 28, these are the words at 8, 12, 16, 20 and 24.
    for (size_t i = 4; i < 32; i += 4) {
      bool listed = false;
      for (auto [offset, width] : written) listed |= offset == i;
      if (!listed) {
        EXPECT_EQ(record.U32(i), kUntouched32) << "byte " << i;
      }
    }
  }
}

TEST_F(ApiGetItemsTest, SizeQueryWritesNothingAndClosedGatesRefuseIt) {
  // Ungated items answer 32 to a size query; gated ones only when their capability (or the
  // driver ini's feature bit) answers, and never write while refusing. Versioned items depend
  // on the level (core tests).
  const std::set<uint32_t> gated = {52, 53, 54, 57, 73, 265, 266, 267, 268, 269};
  const std::set<uint32_t> versioned = {7, 8, 14, 19, 28};
  // Runs over the whole handler table, so a new row is covered without a change here. A new item
  // that can refuse a size query has to be added to one of the two sets above, or this loop
  // expects 32 from it.
  for (const ApiGetHandlerRow& row : kApiGetHandlers) {
    if (gated.count(row.id) || versioned.count(row.id)) continue;
    EXPECT_EQ(row.get(ctx_, row.id, nullptr, 1), 32) << row.id;
  }
  struct Gate {
    uint32_t id;
    uint32_t caps;
  };
  // Pairs an item with the capability that opens it: item 52 answers only when capability 80 does.
  const Gate gates[] = {{52, 80}, {53, 81}, {54, 82}, {57, 87}, {265, 276},
                        {266, 277}, {267, 278}, {268, 280}, {269, 281}};
  for (const Gate& g : gates) {
    SCOPED_TRACE(g.id);
    // The gate's state is asked from the same context, so the test holds whether or not the sample
    // model offers the feature.
    const bool open = CapsAnswers(g.caps);
    EXPECT_EQ(Get(g.id, nullptr), open ? 32 : -1);
    Record record;
    EXPECT_EQ(Get(g.id, &record), open ? 32 : -1);
    // An open gate may write its fields, so the untouched check applies only to a refusal.
    if (!open) {
      EXPECT_TRUE(record.UntouchedOutside({}));
    }
  }
  // Item 73 is gated by bit 0x200 of the driver ini's feature word.
  const int32_t page_separation = Get(73, nullptr);
  EXPECT_EQ(page_separation, ApiHasFunc1Bits(ctx_, 0x200) ? 32 : -1);
}

// A null result means only that the plain lookup has no entry. Item 10 is in this list and is
// still answered through ApiGetStatus, with 392 bytes for its first version.
TEST_F(ApiGetItemsTest, NoHandlerForCompositeOrHandlerlessIds) {
  for (uint32_t id : {1u, 10u, 16u, 26u, 36u, 37u, 44u, 47u, 50u, 55u, 56u, 59u, 60u, 63u, 67u,
                      80u, 256u, 258u, 259u, 260u, 261u, 263u, 270u}) {
    EXPECT_EQ(ApiFindPlainGetHandler(id), nullptr) << id;
  }
}

TEST_F(ApiGetItemsTest, StampNumberCountsFromOneButNoStampStays) {
  struct Case {
    uint64_t wmId;
    uint32_t reported;
  };
  // The stored number is reported one higher, except 256, which goes out as it is. 255 and 256
  // thus both report 256.
  for (const Case& c : {Case{0, 1}, Case{5, 6}, Case{255, 256}, Case{256, 256}}) {
    SCOPED_TRACE(c.wmId);
    Set(kItmId_vdmWmID, c.wmId);
    Set(kItmId_vdmFuncSelectWaterMark, 1);
    Record record;
    EXPECT_EQ(Get(17, &record), 32);
    EXPECT_EQ(record.U32(4), c.reported);
    EXPECT_EQ(record.U32(28), 1u);
    EXPECT_TRUE(record.UntouchedOutside({{4, 4}, {28, 4}}));
  }
}

TEST_F(ApiGetItemsTest, MarginsInTenthsOfMillimetreOnlyWhileMarginFunctionIsOn) {
  // The second margin follows the first by four bytes. Item 71 starts at byte 4, the other two at
  // byte 8.
  struct Item {
    uint32_t id;
    uint16_t first;
    uint16_t second;
    size_t firstOffset;
  };
  const Item items[] = {{15, kItmId_vdmMarginOdd, kItmId_vdmMarginEven, 8},
                        {18, kItmId_vdmShiftMarginX, kItmId_vdmShiftMarginY, 8},
                        {71, kItmId_vdmCreepMarginInside, kItmId_vdmCreepMarginOutside, 4}};
  struct Case {
    uint64_t on;
    int16_t dots;
    int32_t tenths;
  };
  // The dots lie on a 1200-dpi grid, so tenths are dots * 254 / 1200, rounded up for a positive
  // rest. One dot is 0.21 and gives 1; 1201 dots are 254.21 and give 255.
  const Case cases[] = {{1, 0, 0},       {1, 1, 1},      // rounds up
                        {1, 1200, 254},  {1, 2400, 508}, {1, 1201, 255},
                        {1, -1200, -254},                // a negative margin keeps its sign
                        {0, 1200, 0}};                   // function off: 0 and 0
  for (const Item& item : items) {
    for (const Case& c : cases) {
      SCOPED_TRACE(testing::Message() << "item " << item.id << " dots " << c.dots);
      Set(kItmId_vdmFuncSelectMargin, c.on);
      // The cast keeps only the 16-bit pattern: -1200 is stored as 0xFB50. The handler has to read
      // it as a signed 16-bit number to arrive at -254.
      Set(item.first, static_cast<uint16_t>(c.dots));
      Set(item.second, static_cast<uint16_t>(c.dots / 2));
      Record record;
      ASSERT_EQ(Get(item.id, &record), 32);
      EXPECT_EQ(static_cast<int32_t>(record.U32(item.firstOffset)), c.tenths);
      // The second margin gets half the dots, cut toward zero: 1201 becomes 600, which is 127
      // tenths. A different value in each field shows a swap of the two.
      const int32_t half = c.on ? ApiDotsToTenthsMm(c.dots / 2) : 0;
      EXPECT_EQ(static_cast<int32_t>(record.U32(item.firstOffset + 4)), half);
    }
  }
  // Item 18 has a switch of its own but reports none; item 15 reports the duplex switch.
  Set(kItmId_vdmFuncSelectDuplex, 1);
  Record shift, duplex;
  Get(18, &shift);
  Get(15, &duplex);
  EXPECT_EQ(shift.U32(28), kUntouched32);
  EXPECT_EQ(duplex.U32(28), 1u);
}

TEST_F(ApiGetItemsTest, CoverCodesAndUnknownTypesLeaveTheCallersValue) {
  struct Case {
    uint32_t id;
    uint64_t on;
    uint64_t type;
    uint32_t expected;  // kUntouched32: bytes 4-7 keep the caller's value
  };
  // Switched off, the code is 0 whatever type is stored. Switched on, item 64 turns types 0, 2 and
  // 3 into 1, 2 and 3, and item 65 passes 1 and 2 on. Other types write no code, but the tray and
  // the outside flag still follow.
  const Case cases[] = {
      {64, 0, 2, 0},  {64, 1, 0, 1}, {64, 1, 2, 2}, {64, 1, 3, 3}, {64, 1, 1, kUntouched32},
      {65, 0, 1, 0},  {65, 1, 1, 1}, {65, 1, 2, 2}, {65, 1, 3, kUntouched32},
      {65, 1, 0, kUntouched32},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "item " << c.id << " on " << c.on << " type " << c.type);
    // The two items share one table and differ only in the switch, type and tray they read; the
    // outside setting below serves both.
    const bool back = c.id == 64;
    Set(back ? kItmId_vdmFuncSelectBack : kItmId_vdmFuncSelectReverseCover, c.on);
    Set(back ? kItmId_vdmBackCoverType : kItmId_vdmReverseCoverType, c.type);
    Set(back ? kItmId_vdmBackCoverInputTray : kItmId_vdmReverseCoverInputTray, 4);
    Set(kItmId_vdmExtOutput2ReverseCoverOutside, 1);
    Record record;
    ASSERT_EQ(Get(c.id, &record), 32);
    EXPECT_EQ(record.U32(4), c.expected);
    EXPECT_EQ(record.U32(8), 4u);
    EXPECT_EQ(record.U32(12), 1u);
    // Bytes 4-15 are excluded here because the code was compared on its own above. The rest,
    // including bytes 28-31, must be untouched: these items report no switch there.
    EXPECT_TRUE(record.UntouchedOutside({{4, 12}}));
  }
}

TEST_F(ApiGetItemsTest, TwoSettingModes) {
  struct Case {
    uint64_t first;
    uint64_t second;
    uint32_t mode;
  };
  // The second setting counts only while the first is on: 0/1 gives mode 0, 1/0 gives 1 and 1/1
  // gives 2.
  const Case cases[] = {{0, 0, 0}, {0, 1, 0}, {1, 0, 1}, {1, 1, 2}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.first << "/" << c.second);
    Set(kItmId_vdmExtOutputIndexRotation, c.first);
    Set(kItmId_vdmExtOutputShiftPrint, c.second);
    Record record;
    ASSERT_EQ(Get(62, &record), 32);
    EXPECT_EQ(record.U32(4), c.mode);
    EXPECT_TRUE(record.UntouchedOutside({{4, 4}}));

    // The check comes after item 62, so that item is tested with every case even when the
    // capability is absent. Without it the ASSERT below would fail on a closed gate.
    if (!CapsAnswers(82)) continue;  // item 54 needs its capability
    Set(kItmId_vdmPrnFuncAuthenticationMode, c.first);
    Set(kItmId_vdmPrnFuncAuthenticationSecureMode, c.second);
    Record auth;
    ASSERT_EQ(Get(54, &auth), 32);
    EXPECT_EQ(auth.U32(4), c.mode);
  }
}

TEST_F(ApiGetItemsTest, FoldingTypeSubTypeAndFlags) {
  struct Case {
    uint64_t on;
    uint64_t type;
    uint64_t punch;
    uint64_t corner;
    uint32_t reportedType;
    uint16_t subItem;  // 0: byte 8 is 0
    uint32_t flags;
  };
  // Types 5, 6 and 7 each take their sub-type from a setting of their own; type 1 has none and
  // reports 0. The flags add 1 for punch and 2 for corner, so both together give 3.
  const Case cases[] = {
      {0, 5, 0, 0, 255, 0, 0},  // off: 255 whatever the type, so no sub-type either
      {1, 1, 0, 0, 1, 0, 0},
      {1, 5, 1, 0, 5, kItmId_vdmFoldingLongFanType, 1},
      {1, 6, 0, 1, 6, kItmId_vdmFoldingCustomType, 2},
      {1, 7, 1, 1, 7, kItmId_vdmFoldingProgramType, 3},
  };
  // Three different values, so a sub-type taken from the wrong setting shows at byte 8.
  Set(kItmId_vdmFoldingLongFanType, 2);
  Set(kItmId_vdmFoldingCustomType, 3);
  Set(kItmId_vdmFoldingProgramType, 4);
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "on " << c.on << " type " << c.type);
    Set(kItmId_vdmFunc2SelectFolding, c.on);
    Set(kItmId_vdmFoldingType, c.type);
    Set(kItmId_vdmFunc2SelectFoldingPunch, c.punch);
    Set(kItmId_vdmFunc2SelectFoldingCorner, c.corner);
    Record record;
    ASSERT_EQ(Get(79, &record), 32);
    EXPECT_EQ(record.U32(4), c.reportedType);
    EXPECT_EQ(record.U32(8), c.subItem ? Stored(c.subItem) : 0u);
    EXPECT_EQ(record.U32(12), c.flags);
    EXPECT_TRUE(record.UntouchedOutside({{4, 12}}));
  }
}

TEST_F(ApiGetItemsTest, ColorValuesAreSixteenBitsWithTheirObjectVariants) {
  // Brightness -50 goes out as the 16-bit pattern 0xFFCE; each variant is its own field.
  const uint16_t base = kItmId_vdmBrightness;
  // The cast sign-extends -50 to 64 bits; the record carries only the low 16.
  Set(base, static_cast<uint64_t>(-50));
  const uint16_t text = ApiMapObjectField(ctx_, base, kApiObjectText);
  const uint16_t line = ApiMapObjectField(ctx_, base, kApiObjectLine);
  const uint16_t image = ApiMapObjectField(ctx_, base, kApiObjectImage);
  // A variant the mapping answers with the base field has no storage of its own. Setting it would
  // overwrite the -50 that bytes 8-9 are checked for.
  if (text != base) Set(text, 10);
  if (line != base) Set(line, static_cast<uint64_t>(-20));
  if (image != base) Set(image, 30);
  Record record;
  ASSERT_EQ(Get(40, &record), 32);
  EXPECT_EQ(record.I16(8), -50);
  // The mask is needed because the upper half of this word already belongs to the text variant at
  // bytes 10-11.
  EXPECT_EQ(record.U32(8) & 0xFFFF, 0xFFCEu);
  EXPECT_EQ(record.I16(10), static_cast<int16_t>(Stored(text)));
  EXPECT_EQ(record.I16(12), static_cast<int16_t>(Stored(line)));
  EXPECT_EQ(record.I16(14), static_cast<int16_t>(Stored(image)));
  EXPECT_TRUE(record.UntouchedOutside({{8, 8}}));
}

TEST_F(ApiGetItemsTest, ColorBalanceIsRgbThenEachObjectsRgb) {
  const uint16_t channels[3] = {kItmId_vdmColorBalanceR, kItmId_vdmColorBalanceG,
                                kItmId_vdmColorBalanceB};
  // The channels get -1, -2 and -3, so a swapped channel or a lost sign shows.
  for (int i = 0; i < 3; ++i) Set(channels[i], static_cast<uint64_t>(-(i + 1)));
  Record record;
  ASSERT_EQ(Get(43, &record), 32);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(record.I16(8 + 2 * i), -(i + 1));
  const uint32_t objects[3] = {kApiObjectText, kApiObjectLine, kApiObjectImage};
  for (int o = 0; o < 3; ++o) {
    for (int i = 0; i < 3; ++i) {
      const uint16_t field = ApiMapObjectField(ctx_, channels[i], objects[o]);
      // Each object takes six bytes after the base triple: text from 14, line from 20, image from
      // 26. The image's blue channel is at 14 + 12 + 4 = 30 and ends the record exactly.
      EXPECT_EQ(record.I16(14 + 6 * o + 2 * i), static_cast<int16_t>(Stored(field)))
          << "object " << o << " channel " << i;
    }
  }
  EXPECT_TRUE(record.UntouchedOutside({{8, 24}}));
}

TEST_F(ApiGetItemsTest, LoadShareWithoutMatchingRowLeavesTheCallersValue) {
  ApiLoadShareRow rows[kApiLoadShareRows];
  ApiCopyLoadShareTable(rows);
  // A stored value no row names: nothing is written, the size is still answered.
  Set(kItmId_vdmLoadShare, 5);
  Record record;
  EXPECT_EQ(Get(61, &record), 32);
  EXPECT_TRUE(record.UntouchedOutside({}));
  // A row that is not enabled does not count either; the last enabled match names the value.
  for (const ApiLoadShareRow& row : rows) {
    SCOPED_TRACE(row.kind);
    Set(kItmId_vdmLoadShare, static_cast<uint64_t>(row.kind));
    // A new record for each row, so a value written for the row before cannot hide that nothing
    // was written now.
    Record r;
    ASSERT_EQ(Get(61, &r), 32);
    int32_t expected = -1;
    // The loop does not stop at the first match, because with several enabled rows of one kind the
    // last one decides. An expected value left at -1 means no enabled row matched.
    for (const ApiLoadShareRow& other : rows) {
      if (other.enabled && other.kind == row.kind) expected = other.apiValue;
    }
    if (expected == -1) {
      EXPECT_EQ(r.U32(4), kUntouched32);
    } else {
      EXPECT_EQ(r.U32(4), static_cast<uint32_t>(expected));
    }
  }
}

TEST_F(ApiGetItemsTest, ScaleAnswersItsSecondVersionWithoutLevelCheck) {
  Set(kItmId_vdmScaleType, 1);
  Set(kItmId_vdmScaleH, 150);
  Set(kItmId_vdmScaleV, 150);
  Set(kItmId_vdmScaleCentering, 1);
  Set(kItmId_vdmFuncSelectScale, 1);
  struct Case {
    int32_t version;
    uint32_t centering;
  };
  // The handler gets the version directly, without the core's checks. Versions 0 and 1 leave bytes
  // 16-19 alone and only version 2 writes the centering there.
  for (const Case& c : {Case{0, kUntouched32}, Case{1, kUntouched32}, Case{2, 1}}) {
    SCOPED_TRACE(c.version);
    Record record;
    ASSERT_EQ(Get(11, &record, c.version), 32);
    EXPECT_EQ(record.U32(4), 1u);
    EXPECT_EQ(record.U32(8), 150u);
    EXPECT_EQ(record.U32(12), 150u);
    EXPECT_EQ(record.U32(16), c.centering);
    EXPECT_EQ(record.U32(28), 1u);
  }
}

TEST_F(ApiGetItemsTest, ResolutionIsTheTableRowOrTheNumericValue) {
  // Kind 0 means the stored number is looked up in the resolution table and the row's id is
  // reported. Kind 1 means the stored value itself is reported.
  const int32_t kind = ApiGetResolutionKind(ctx_);
  if (kind == 0) {
    Set(kItmId_vdmDstResolutionW, 600);
    Record record;
    const uint16_t row = UiFindResolutionId(600, 600);
    // The 600 check runs only if the table has such a row; the refusal below is tested in either
    // case.
    if (row != 0) {
      ASSERT_EQ(Get(34, &record), 32);
      EXPECT_EQ(record.U32(4), row);
    }
    // A resolution the table has no row for: refused, the caller's value stays.
    Set(kItmId_vdmDstResolutionW, 123);
    // Guards the premise of the refusal: if the table ever gains a row for 123, the test stops
    // here instead of blaming the handler.
    ASSERT_EQ(UiFindResolutionId(123, 123), 0);
    Record none;
    EXPECT_EQ(Get(34, &none), -1);
    EXPECT_TRUE(none.UntouchedOutside({}));
  } else {
    ASSERT_EQ(kind, 1) << "the sample model's resolution is a list or a number";
    Set(kItmId_vdmDstResolutionBoth, 3);
    Record record;
    ASSERT_EQ(Get(34, &record), 32);
    EXPECT_EQ(record.U32(4), 3u);
  }
  // A size query does not classify anything.
  EXPECT_EQ(Get(34, nullptr), 32);
}

TEST_F(ApiGetItemsTest, MacroSwitchClearedOnlyForBalanceOnlyPrintersWithoutMacro160) {
  const int32_t print = ApiCapsPrintMacros(ctx_, 266, nullptr);
  const int32_t balance = ApiCapsBalanceMacros(ctx_, 268, nullptr);
  // True when the print macro capability gives no answer and the balance macro capability does.
  const bool balance_only = (print == 0 || print == -1) && balance != 0 && balance != -1;
  for (uint64_t user_macro : {32u, 160u}) {
    SCOPED_TRACE(user_macro);
    Set(kItmId_vdmPrintMacro, 1);
    Set(kItmId_vdmBalanceMacro, 2);
    Set(kItmId_vdmUserPrintMacro, user_macro);
    Set(kItmId_vdmUseUserMacro, 1);
    Record record;
    ASSERT_EQ(Get(262, &record), 32);
    EXPECT_EQ(record.U32(4), Stored(kItmId_vdmPrintMacro));
    EXPECT_EQ(record.U32(8), Stored(kItmId_vdmBalanceMacro));
    EXPECT_EQ(record.U32(12), user_macro);
    // On such a printer user macro 32 reports the switch as 0 although 1 is stored, while 160
    // keeps the 1. On other printers the stored 1 goes out for both.
    EXPECT_EQ(record.U32(28), balance_only && user_macro != 160 ? 0u : 1u);
    EXPECT_TRUE(record.UntouchedOutside({{4, 12}, {28, 4}}));
  }
}

}  // namespace
}  // namespace api_test
