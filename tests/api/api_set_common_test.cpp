// What every status set handler shares: the level test of a record's version (a version the
// item does not know is refused without reading past its table), the value check, the switch
// shortcut, the trial switch-on (the device mode is byte-for-byte as before whatever the
// answer) and the bounded readers of the caller's record.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "common/items/itm_ids.h"
#include "exclude/api_checks.h"
#include "exclude/api_set_common.h"
#include "tests/api/api_set_fixture.h"

namespace api_test {
namespace {

TEST(ApiSetLevel, VersionLevelsAndUnknownVersions) {
  struct Case {
    uint32_t id;
    uint32_t version;
    int32_t level;
    int32_t expected;
  } cases[] = {
      {47, 1, 7, 0},   {47, 1, 8, 1},    // header and footer starts at level 8
      {47, 2, 9, 0},   {47, 2, 10, 1},   // its second version at 10
      {47, 0, 1, 1},                     // version 0 passes at any level
      {47, 3, 16, 0},  {47, 0xFFFFFFFF, 16, 0},  // above the highest: refused
      {67, 2, 14, 0},  {67, 2, 15, 1},   {67, 1, 12, 0},
      {7, 2, 11, 0},   {7, 2, 12, 1},
      {56, 1, 16, 1},  // the preset's version 1 passes here; its handler refuses it
      {2, 1, 1, 1},    {2, 77, 1, 1},    // one record version: no level test
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "id " << c.id << " version " << c.version << " level "
                                    << c.level);
    ApiSetLevels(c.level, 16);
    SetRecord record(40, c.version);
    EXPECT_EQ(ApiCheckSetLevel(nullptr, c.id, record.data()), c.expected);
  }
  EXPECT_EQ(ApiCheckSetLevel(nullptr, 2, nullptr), 0);
  ApiSetLevels(VRAXAPI_LEVEL_DEFAULT, VRAXAPI_LEVEL_MAX);
}

TEST(ApiSetRecord, ReadsAreLittleEndianAndUnaligned) {
  const uint8_t bytes[] = {0xAA, 0x78, 0x56, 0x34, 0x12, 0xFE, 0xFF, 0xFF, 0xFF};
  EXPECT_EQ(ApiRecordU32(bytes, 1), 0x12345678u);
  EXPECT_EQ(ApiRecordI32(bytes, 5), -2);
  EXPECT_EQ(ApiRecordI16(bytes, 5), -2);
  EXPECT_EQ(ApiRecordI16(bytes, 1), 0x5678);
  EXPECT_EQ(ApiRecordU32(nullptr, 0), 0u);
}

TEST(ApiSetRecord, TextIsBoundedByItsFieldAndTheOutput) {
  // The field ends the caller's memory exactly: an unterminated text must not be read past it.
  constexpr size_t kField = 8;
  struct Case {
    const char* what;
    const char* field;  // kField bytes
    size_t outSize;
    const char* expected;
  } cases[] = {
      {"terminated", "abc\0zzzz", 16, "abc"},
      {"unterminated: cut one short of the field", "abcdefgh", 16, "abcdefg"},
      {"output smaller than the text", "abcdefgh", 4, "abc"},
      {"empty", "\0bcdefgh", 16, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::unique_ptr<uint8_t[]> record(new uint8_t[4 + kField]);
    std::memcpy(record.get() + 4, c.field, kField);
    char out[16];
    std::memset(out, 'X', sizeof out);
    EXPECT_EQ(ApiRecordText(record.get(), 4, kField, out, c.outSize), std::strlen(c.expected));
    EXPECT_STREQ(out, c.expected);
  }
  char out[4] = {'X', 'X', 'X', 'X'};
  EXPECT_EQ(ApiRecordText(nullptr, 0, 8, out, sizeof out), 0u);
  EXPECT_EQ(out[0], '\0');
  const char field[] = "abc";
  EXPECT_EQ(ApiRecordText(field, 0, 0, out, sizeof out), 0u);
  EXPECT_EQ(ApiRecordText(field, 0, 4, nullptr, 4), 0u);
}

class ApiSetCommonTest : public ApiSetHandleTest {
 protected:
  // The stored duplex types the sample model offers, in option order.
  std::vector<uint16_t> DuplexTypes() {
    uint16_t values[16] = {};
    const int32_t count = ApiListOptionValues(ctx_, nullptr, kItmId_vdmDuplexType);
    EXPECT_GT(count, 1);
    if (count <= 1 || count > 16) return {};
    ApiListOptionValues(ctx_, values, kItmId_vdmDuplexType);
    return std::vector<uint16_t>(values, values + count);
  }
};

TEST_F(ApiSetCommonTest, TrialSwitchOnLeavesTheDevmodeAsItWas) {
  const std::vector<uint16_t> types = DuplexTypes();
  ASSERT_GE(types.size(), 2u);
  struct Case {
    const char* what;
    uint32_t value;
    int32_t expected;
  } cases[] = {
      {"an offered type: the switch stays on", types[1], 1},
      {"a type the model does not offer", 0xEE, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Store(kItmId_vdmFuncSelectDuplex, 0);
    Store(kItmId_vdmDuplexType, types[0]);
    const std::vector<uint8_t> before = Devmode();
    EXPECT_EQ(ApiTrySwitchOn(ctx_, 15, kItmId_vdmFuncSelectDuplex, kItmId_vdmDuplexType,
                             static_cast<int32_t>(c.value)),
              c.expected);
    EXPECT_TRUE(Devmode() == before) << "the trial changed the device mode";
    EXPECT_EQ(Stored(kItmId_vdmFuncSelectDuplex), 0u);
  }
}

TEST_F(ApiSetCommonTest, TrialSucceedsAtOnceWhenTheSwitchIsOn) {
  Store(kItmId_vdmFuncSelectDuplex, 1);
  const std::vector<uint8_t> before = Devmode();
  // Even a value the model does not offer: the feature is already on.
  EXPECT_EQ(ApiTrySwitchOn(ctx_, 15, kItmId_vdmFuncSelectDuplex, kItmId_vdmDuplexType, 0xEE), 1);
  EXPECT_TRUE(Devmode() == before);
}

TEST_F(ApiSetCommonTest, ValueCheckAndSwitchShortcut) {
  const std::vector<uint16_t> types = DuplexTypes();
  ASSERT_FALSE(types.empty());
  EXPECT_EQ(ApiIsValueAccepted(ctx_, kItmId_vdmDuplexType, types[0]), 1);
  EXPECT_EQ(ApiIsValueAccepted(ctx_, kItmId_vdmDuplexType, 0xEE), 0);
  // An item the sample model has no feature for is refused.
  EXPECT_EQ(ApiIsValueAccepted(ctx_, kItmId_vdmEmulation, 0), 0);

  Store(kItmId_vdmFuncSelectDuplex, 1);
  SetRecord on;
  on.U32(kApiSwitchOffset, 1).U32(4, 0xEE);
  EXPECT_EQ(ApiSwitchOffShortcut(ctx_, on.data(), kItmId_vdmFuncSelectDuplex), 0);
  EXPECT_EQ(Stored(kItmId_vdmFuncSelectDuplex), 1u);
  SetRecord off;
  off.U32(kApiSwitchOffset, 0).U32(4, 0xEE);
  EXPECT_EQ(ApiSwitchOffShortcut(ctx_, off.data(), kItmId_vdmFuncSelectDuplex), 1);
  EXPECT_EQ(Stored(kItmId_vdmFuncSelectDuplex), 0u);
}

}  // namespace
}  // namespace api_test
