// API levels: the level a printer's driver defaults name, the level in use that Init lowers,
// and what each level offers (the status list, the status lookup, the keyed capability). The
// level state is process-wide on each side of the fixture: every test sets it first.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <set>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "exclude/api_internal.h"
#include "tests/api/api_fixture.h"
#include "vxp/profile.h"

namespace api_test {
namespace {

// "VRAXAPIVer" of the sample driver's defaults ini; null removes it.
void SetIniLevel(const char16_t* value) {
  const std::u16string ini = vrax_test::SampleDriverDirectory() + u"\\QX19D172.ini";
  ASSERT_TRUE(WritePrivateProfileStringW(u"VRAXAPI", u"VRAXAPIVer", value, ini.c_str()));
}

bool HasBit(const uint8_t* list, uint32_t id) {
  return (list[(id - 1) / 8] & (0x80u >> ((id - 1) % 8))) != 0;
}

// The ids set in a list of length bytes.
std::set<uint32_t> IdsOf(const uint8_t* list, int32_t length) {
  std::set<uint32_t> ids;
  for (uint32_t id = 1; id <= static_cast<uint32_t>(length) * 8; ++id)
    if (HasBit(list, id)) ids.insert(id);
  return ids;
}

std::set<uint32_t> Range(std::initializer_list<std::pair<uint32_t, uint32_t>> ranges) {
  std::set<uint32_t> ids;
  for (auto [first, last] : ranges)
    for (uint32_t id = first; id <= last; ++id) ids.insert(id);
  return ids;
}

// The frame linked into the test program, on the sample printer of the test machine.
class ApiLevelsTest : public vrax_test::SamplePrinterTest {
 protected:
  void SetUp() override {
    SamplePrinterTest::SetUp();
    ApiSetLevels(VRAXAPI_LEVEL_DEFAULT, VRAXAPI_LEVEL_MAX);
    ApiBuildSupportMasks();
  }
  // Both levels at level, the masks built there.
  static void AtLevel(int32_t level) {
    ApiSetLevels(level, level);
    ApiBuildSupportMasks();
  }
};

TEST_F(ApiLevelsTest, LevelCheckReadsTheDriverDefaults) {
  struct Case {
    const char16_t* ini;  // null: no key
    int32_t levelBefore;
    int32_t answer;
    int32_t levelAfter;
  };
  const Case cases[] = {
      {nullptr, 10, 3, 3},  // missing: the default, which also lowers the level in use
      {u"-1", 10, 3, 3},
      {u"-5", 10, 3, 3},    // below the tables: taken as missing
      {u"20", 3, 16, 3},    // above the tables: the top level, which waits for Init
      {u"16", 2, 16, 2},
      {u"10", 5, 10, 5},
      {u"3", 1, 3, 3},
      {u"2", 3, 2, 2},      // a low level lowers the level in use at once
      {u"0", 3, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.ini ? std::string(c.ini, c.ini + std::char_traits<char16_t>::length(c.ini))
                       : std::string("missing"));
    SetIniLevel(c.ini);
    ApiSetLevels(c.levelBefore, VRAXAPI_LEVEL_MAX);
    EXPECT_EQ(ApiCheckApiVersion("Sample"), c.answer);
    EXPECT_EQ(ApiGetMaxLevel(), c.answer);
    EXPECT_EQ(ApiGetLevel(), c.levelAfter);
  }
}

TEST_F(ApiLevelsTest, LevelCheckWithoutPrinterReadsNothing) {
  SetIniLevel(u"12");
  ApiSetLevels(7, 9);
  EXPECT_EQ(ApiCheckApiVersion(nullptr), 0);
  EXPECT_EQ(ApiCheckApiVersion(""), 0);
  EXPECT_EQ(ApiGetLevel(), 7);
  EXPECT_EQ(ApiGetMaxLevel(), 9);
  // A printer that does not open has no driver folder: the default level.
  EXPECT_EQ(ApiCheckApiVersion("No such printer"), 3);
}

TEST_F(ApiLevelsTest, InitLowersTheLevelNeverAboveTheMaximum) {
  DriverContext ctx{};
  struct Case {
    int32_t maxLevel;
    int32_t asked;
    int32_t answer;
    int32_t levelAfter;  // the level in use starts at 7
  };
  const Case cases[] = {
      {10, 16, 1, 10}, {10, 10, 1, 10}, {10, 4, 1, 4}, {10, 0, 1, 0},
      {3, 12, 1, 3},   {10, -1, 0, 7},  // below the tables: refused, nothing changed
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "max " << c.maxLevel << " asked " << c.asked);
    ApiSetLevels(7, c.maxLevel);
    const VRAXAPI_INIT init{0, c.asked};
    EXPECT_EQ(ApiInit(&ctx, &init), c.answer);
    EXPECT_EQ(ApiGetLevel(), c.levelAfter);
    EXPECT_EQ(ApiGetMaxLevel(), c.maxLevel);
  }
  ApiSetLevels(7, 10);
  EXPECT_EQ(ApiInit(&ctx, nullptr), 0);
  EXPECT_EQ(ApiInit(nullptr, nullptr), 0);
  EXPECT_EQ(ApiGetLevel(), 7);
}

// What the list of supported status ids holds at a level: never 37, 44 or 263 (not offered by
// this build), never 80-256 (no records), and the high ids only from level 6.
TEST_F(ApiLevelsTest, SupportedStatusListPerLevel) {
  struct Case {
    int32_t level;
    int32_t length;
    std::set<uint32_t> ids;
  };
  const std::vector<Case> cases = {
      {0, 32, {}},
      {3, 32, Range({{1, 35}})},
      {5, 32, Range({{1, 36}})},
      {6, 64, Range({{1, 36}, {38, 43}, {45, 45}, {257, 262}, {264, 264}})},
      {9, 64, Range({{1, 36}, {38, 43}, {45, 47}, {257, 262}, {264, 264}})},
      {10, 64, Range({{1, 36}, {38, 43}, {45, 54}, {257, 262}, {264, 269}})},
      {16, 64, Range({{1, 36}, {38, 43}, {45, 79}, {257, 262}, {264, 269}})},
      {20, 64, Range({{1, 36}, {38, 43}, {45, 79}, {257, 262}, {264, 269}})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "level " << c.level);
    AtLevel(c.level);
    EXPECT_EQ(ApiGetSupportedStatusBits(nullptr), c.length);
    uint8_t list[kApiMaskBytes + 8];
    std::fill(std::begin(list), std::end(list), uint8_t{0xEE});
    EXPECT_EQ(ApiGetSupportedStatusBits(list), c.length);
    EXPECT_EQ(IdsOf(list, c.length), c.ids);
    // Nothing is written past the list's length.
    for (size_t i = static_cast<size_t>(c.length); i < sizeof list; ++i)
      ASSERT_EQ(list[i], 0xEE) << "byte " << i;
  }
}

// Masks built at a high level, list asked at a lower level in use: the list follows the level
// in use and a short list never holds the high ids.
TEST_F(ApiLevelsTest, ListFollowsTheLevelInUse) {
  AtLevel(16);
  ApiSetLevel(5);
  uint8_t list[kApiMaskBytes] = {};
  ASSERT_EQ(ApiGetSupportedStatusBits(list), 32);
  EXPECT_EQ(IdsOf(list, 64), Range({{1, 36}}));
}

TEST_F(ApiLevelsTest, StatusLookupStopsAtTheTables) {
  AtLevel(16);
  for (uint32_t id : {0u, 80u, 100u, 126u, 127u, 256u, 270u, 512u, 0x30000u})
    EXPECT_EQ(ApiFindStatusItem(id), nullptr) << id;
  for (uint32_t id = 80; id <= 126; ++id) EXPECT_EQ(ApiIsItemSupported(kApiKindStatus, id), 0);
  ASSERT_NE(ApiFindStatusItem(79), nullptr);
  EXPECT_EQ(ApiFindStatusItem(79)->id, 79);
  ASSERT_NE(ApiFindStatusItem(269), nullptr);
  EXPECT_EQ(ApiFindStatusItem(269)->id, 269);

  // A level's counts bound the lookup.
  struct Case {
    int32_t level;
    uint32_t id;
    bool found;
  };
  const Case cases[] = {
      {3, 35, true},  {3, 36, false}, {4, 36, true},   {5, 257, false}, {6, 264, true},
      {9, 265, false}, {10, 269, true}, {0, 1, false}, {-1, 1, false},  {40, 79, true},
  };
  for (const Case& c : cases) {
    ApiSetLevels(c.level, 16);
    EXPECT_EQ(ApiFindStatusItem(c.id) != nullptr, c.found) << "level " << c.level << " id "
                                                           << c.id;
  }
}

// The rows an application can tell apart: refused ids, ids without handlers, read-only ids.
TEST_F(ApiLevelsTest, StatusRowsAndTheirHandlers) {
  AtLevel(16);
  const std::set<uint32_t> disabled = {37, 44};
  const std::set<uint32_t> no_handler = {36, 258, 259, 260, 261};
  const std::set<uint32_t> get_only = {54, 63, 75};
  for (uint32_t id : Range({{1, 79}, {257, 269}})) {
    SCOPED_TRACE(id);
    const ApiItemRecord* rec = ApiFindStatusItem(id);
    ASSERT_NE(rec, nullptr);
    EXPECT_EQ(rec->enabled != 0, disabled.count(id) == 0);
    EXPECT_EQ(rec->caps, nullptr);
    const bool none = disabled.count(id) || no_handler.count(id);
    EXPECT_EQ(rec->get != nullptr, !none);
    EXPECT_EQ(rec->set != nullptr, !none && !get_only.count(id));
    EXPECT_EQ(rec->verify != nullptr, !none && !get_only.count(id));
    EXPECT_GE(rec->version, 1);
    EXPECT_LE(rec->version, 3);
    // The related fields end at the first 0.
    bool ended = false;
    for (uint16_t f : rec->related) {
      if (f == 0) ended = true;
      else EXPECT_FALSE(ended) << "a field after the end of the list";
    }
  }
}

// Building the masks raises the level in use to the maximum for its own lookups; another
// thread reading the level meanwhile must still see the level in use.
TEST_F(ApiLevelsTest, MaskBuildNeverShowsTheRaisedLevel) {
  ApiSetLevels(3, 16);
  std::atomic<bool> done{false};
  std::atomic<int> raised{0};
  std::thread reader([&] {
    while (!done.load()) {
      if (ApiGetLevel() != 3) raised.fetch_add(1);
    }
  });
  for (int i = 0; i < 2000; ++i) ApiBuildSupportMasks();
  done.store(true);
  reader.join();
  EXPECT_EQ(raised.load(), 0);
  EXPECT_EQ(ApiGetLevel(), 3);
  EXPECT_EQ(ApiIsItemSupported(kApiKindStatus, 269), 1);  // built at the maximum
}

TEST_F(ApiLevelsTest, KeyedCapabilityOfferedAtEveryLevel) {
  for (int32_t level = 0; level <= 16; ++level) {
    AtLevel(level);
    EXPECT_EQ(ApiIsItemSupported(kApiKindCaps, VRAXAPI_CAPS_KEYED), 1) << level;
  }
  for (uint32_t id : {0u, 513u, 0x30001u, 0xFFFFFFFFu}) {
    EXPECT_EQ(ApiIsItemSupported(kApiKindCaps, id), 0) << id;
    EXPECT_EQ(ApiIsItemSupported(kApiKindStatus, id), 0) << id;
  }
}

// The same rules as an application meets them through the library.
class ApiLevelsLibraryTest : public ApiLibraryTest {
 protected:
  // Opens a handle on the sample printer whose defaults name level, then Init with init_level;
  // 0 when either fails.
  VRAXAPI_HANDLE OpenAt(const char16_t* level, int32_t init_level) {
    SetIniLevel(level);
    const VRAXAPI_HANDLE h = Enable();
    if (!h) return 0;
    const VRAXAPI_INIT init{0, init_level};
    return init_(h, &init) == 1 ? h : 0;
  }
};

TEST_F(ApiLevelsLibraryTest, HighLevelWaitsForInit) {
  VRAXAPI_INIT low{0, 3};
  SetIniLevel(u"3");
  VRAXAPI_HANDLE first = Enable();
  ASSERT_NE(first, 0u);
  ASSERT_EQ(init_(first, &low), 1);

  SetIniLevel(u"10");
  EXPECT_EQ(checkApiVer_(PrinterNameA().c_str()), 10);
  const VRAXAPI_HANDLE h = Enable();
  ASSERT_NE(h, 0u);
  // Still the level in use from before: short lists, no last error.
  EXPECT_EQ(getCaps_(h, 0, nullptr), VRAXAPI_ITEM_LIST_SHORT);
  EXPECT_EQ(getLastError_(h), -1);
  const VRAXAPI_INIT init{0, 10};
  ASSERT_EQ(init_(h, &init), 1);
  EXPECT_EQ(getCaps_(h, 0, nullptr), VRAXAPI_ITEM_LIST_LONG);
  EXPECT_EQ(getLastError_(h), 0);
  // The level belongs to the process: the first handle sees it too.
  EXPECT_EQ(getCaps_(first, 0, nullptr), VRAXAPI_ITEM_LIST_LONG);
}

TEST_F(ApiLevelsLibraryTest, ListLengthAtLevelFiveAndSix) {
  for (auto [ini, level, length] : {std::tuple{u"5", 5, 32}, std::tuple{u"6", 6, 64},
                                    std::tuple{u"16", 5, 32}, std::tuple{u"16", 6, 64}}) {
    const VRAXAPI_HANDLE h = OpenAt(ini, level);
    ASSERT_NE(h, 0u);
    EXPECT_EQ(getCaps_(h, 0, nullptr), length) << "level " << level;
    disable_(h);
  }
}

TEST_F(ApiLevelsLibraryTest, UnknownStatusIdsAtTheTopLevel) {
  const VRAXAPI_HANDLE h = OpenAt(u"16", 16);
  ASSERT_NE(h, 0u);
  uint8_t list[VRAXAPI_ITEM_LIST_MAX] = {};
  ASSERT_EQ(getCaps_(h, 0, list), 64);
  for (uint32_t id : {37u, 44u, 263u}) EXPECT_FALSE(HasBit(list, id)) << id;
  for (uint32_t id = 80; id <= 256; ++id) EXPECT_FALSE(HasBit(list, id)) << id;
  EXPECT_TRUE(HasBit(list, 79));
  EXPECT_TRUE(HasBit(list, 269));

  uint8_t record[64] = {1};
  uint8_t changes[VRAXAPI_ITEM_LIST_MAX] = {};
  for (uint32_t id = 80; id <= 126; ++id) {
    SCOPED_TRACE(id);
    EXPECT_EQ(setStatus_(h, id, record, changes, 0), -1);
    EXPECT_EQ(getLastError_(h), VRAXAPI_ERR_UNSUPPORTED);
    EXPECT_EQ(getStatus_(h, id, record, 1), -1);
    EXPECT_EQ(getLastError_(h), VRAXAPI_ERR_UNSUPPORTED);
  }
  for (uint8_t b : changes) ASSERT_EQ(b, 0);
}

TEST_F(ApiLevelsLibraryTest, NoLastErrorBelowLevelNine) {
  uint8_t record[64] = {1};
  struct Case {
    int32_t level;
    int32_t lastError;
  };
  for (const Case& c : {Case{8, -1}, Case{3, -1}, Case{9, VRAXAPI_ERR_UNSUPPORTED}}) {
    const VRAXAPI_HANDLE h = OpenAt(u"16", c.level);
    ASSERT_NE(h, 0u);
    EXPECT_EQ(setStatus_(h, 100, record, nullptr, 0), -1);
    EXPECT_EQ(getLastError_(h), c.lastError) << "level " << c.level;
    disable_(h);
  }
}

}  // namespace
}  // namespace api_test
