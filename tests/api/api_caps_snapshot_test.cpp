// The all-capabilities snapshot: the walk over the groups with scripted item answers
// in-process (which fields each item fills, the level gates, the gated groups, a failing list
// failing its own group only, whole failures), the free call's registry, and the snapshot an
// application gets through the library's exports on the sample printer.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "exclude/api_caps_snapshot.h"
#include "exclude/api_internal.h"
#include "tests/api/api_fixture.h"
#include "tests/support/sample_printer.h"

namespace api_test {
namespace {

// ---- Scripted item answers ----

// Element widths of the list items, and the pairs, from the public tables.
const std::map<uint32_t, size_t>& ListWidths() {
  static const std::map<uint32_t, size_t> widths = {
#define TEST_LIST(n, kind, bytes) {n, bytes},
      VRAXAPI_CAPS_LISTS(TEST_LIST)
#undef TEST_LIST
  };
  return widths;
}
const std::set<uint32_t> kPairs16 = {13, 14, 20, 21};
const std::set<uint32_t> kPairs32 = {124, 125};

struct ListScript {
  int32_t count;  // the count pass's answer
  int32_t fill;   // the fill pass's answer (it writes min(count, its own count) elements)
};

struct Script {
  std::set<uint32_t> unsupported;       // status ids cleared in the status-item list
  std::map<uint32_t, int32_t> scalars;  // scalar and pair answers other than the default
  std::map<uint32_t, ListScript> lists; // list answers other than the default
  bool scriptBits = false;              // the status-item list answers these two
  int32_t bitsCount = 0;
  int32_t bitsFill = 0;
  std::vector<uint32_t> asked;          // every id asked, in order
  std::map<uint32_t, int> fills;        // fill passes per list id
};
Script g;

int32_t DefaultCount(uint32_t id) { return static_cast<int32_t>(1 + id % 3); }

void WriteName(char* slot, size_t width, uint32_t id, int32_t k) {
  snprintf(slot, width, "N%u-%d", id, k);
}

int32_t FakeGetCaps(uint32_t, uint32_t id, void* buffer) {
  g.asked.push_back(id);
  if (id == VRAXAPI_CAPS_SUPPORTED_STATUS) {
    const int32_t size = ApiGetLevel() < VRAXAPI_LEVEL_LONG_LISTS ? 32 : 64;
    if (!buffer) return g.scriptBits ? g.bitsCount : size;
    auto* bits = static_cast<uint8_t*>(buffer);
    memset(bits, 0xFF, static_cast<size_t>(size));
    for (uint32_t s : g.unsupported) bits[(s - 1) / 8] &= ~(0x80u >> ((s - 1) % 8));
    return g.scriptBits ? g.bitsFill : size;
  }
  auto list = ListWidths().find(id);
  if (list != ListWidths().end()) {
    ListScript s{DefaultCount(id), DefaultCount(id)};
    if (g.lists.count(id)) s = g.lists[id];
    if (!buffer) return s.count;
    ++g.fills[id];
    // Never past what the count pass answered: the buffer was made for that many.
    const int32_t n = std::min(s.count, s.fill);
    auto* out = static_cast<uint8_t*>(buffer);
    for (int32_t k = 0; k < n; ++k) {
      if (list->second == 4) {
        const uint32_t v = id * 100 + static_cast<uint32_t>(k);
        memcpy(out + 4 * k, &v, 4);
      } else if (list->second == 8) {
        const int32_t v[2] = {static_cast<int32_t>(id), k};
        memcpy(out + 8 * k, v, 8);
      } else {
        WriteName(reinterpret_cast<char*>(out) + list->second * k, list->second, id, k);
      }
    }
    return s.fill;
  }
  const int32_t answer = g.scalars.count(id) ? g.scalars[id] : static_cast<int32_t>(1000 + id);
  if (buffer && kPairs16.count(id)) {
    const int16_t v[2] = {static_cast<int16_t>(id), static_cast<int16_t>(-static_cast<int>(id))};
    memcpy(buffer, v, sizeof v);
  } else if (buffer && kPairs32.count(id)) {
    const int32_t v[2] = {static_cast<int32_t>(id), -static_cast<int32_t>(id)};
    memcpy(buffer, v, sizeof v);
  }
  return answer;
}

size_t TimesAsked(uint32_t id) {
  size_t n = 0;
  for (uint32_t a : g.asked) n += a == id;
  return n;
}

bool AllZeroFrom(const VRAXAPI_CAPS_SNAPSHOT* s, size_t from) {
  const auto* bytes = reinterpret_cast<const uint8_t*>(s);
  for (size_t i = from; i < sizeof *s; ++i) {
    if (bytes[i] != 0) return false;
  }
  return true;
}

std::string Name(const char* slot) { return slot; }

// An in-process handle on the sample printer; snapshots built with the scripted answers.
class SnapshotWalkTest : public vrax_test::SamplePrinterTest {
 protected:
  void SetUp() override {
    SamplePrinterTest::SetUp();
    if (HasFatalFailure()) return;
    ApiSetLevels(VRAXAPI_LEVEL_DEFAULT, VRAXAPI_LEVEL_MAX);
    handle_ = ApiEnable("Sample");
    ASSERT_NE(handle_, 0u);
    ctx_ = ApiContextFromHandle(handle_);
    ASSERT_NE(ctx_, nullptr);
    ApiSetLevels(16, 16);
    ApiBuildSupportMasks();
    g = Script{};
    live_ = ApiLiveSnapshotCount();
  }
  void TearDown() override {
    ApiFailSnapshotAllocation(0);
    if (handle_) ApiDisable(ApiUnregisterHandle(handle_));
    SamplePrinterTest::TearDown();
  }

  // A snapshot with the scripted answers; null (and a failure) when none is answered.
  VRAXAPI_CAPS_SNAPSHOT* Build() {
    const int32_t answer = ApiBuildCapsSnapshotWith(ctx_, FakeGetCaps);
    EXPECT_GT(answer, 0);
    return reinterpret_cast<VRAXAPI_CAPS_SNAPSHOT*>(static_cast<uintptr_t>(answer));
  }
  void Free(VRAXAPI_CAPS_SNAPSHOT* s) {
    EXPECT_EQ(ApiFreeCapsSnapshot(ctx_, s), 1);
    EXPECT_EQ(ApiLiveSnapshotCount(), live_);
  }

  uint32_t handle_ = 0;
  DriverContext* ctx_ = nullptr;
  int32_t live_ = 0;
};

TEST_F(SnapshotWalkTest, EveryItemFillsItsOwnField) {
  VRAXAPI_CAPS_SNAPSHOT* s = Build();
  ASSERT_NE(s, nullptr);
  ASSERT_NE(s->statusBits, nullptr);
  EXPECT_EQ(s->statusBits[0], 0xFF);
  EXPECT_EQ(s->statusBits[63], 0xFF);

  // Scalars at both ends of the record and at the edges of the level-6 block.
  EXPECT_EQ(s->caps1, 1001);
  EXPECT_EQ(s->caps57, 1057);
  EXPECT_EQ(s->caps60, 1060);
  EXPECT_EQ(s->caps257, 1257);
  EXPECT_EQ(s->caps84, 1084);
  EXPECT_EQ(s->caps83, 1083);
  EXPECT_EQ(s->caps126, 1126);
  // Pairs: the numbers the item wrote, not its answer.
  EXPECT_EQ(s->caps13[0], 13);
  EXPECT_EQ(s->caps13[1], -13);
  EXPECT_EQ(s->caps21[1], -21);
  EXPECT_EQ(s->caps124[0], 124);
  EXPECT_EQ(s->caps125[1], -125);
  // Lists of every element kind.
  ASSERT_EQ(s->caps2Count, 3);
  EXPECT_EQ(s->caps2[2], 202u);
  ASSERT_EQ(s->caps3Count, 1);
  EXPECT_EQ(Name(s->caps3[0]), "N3-0");
  ASSERT_EQ(s->caps12Count, 1);
  EXPECT_EQ(s->caps12[0].width, 12);
  ASSERT_EQ(s->caps127Count, 2);
  EXPECT_EQ(Name(s->caps127[1]), "N127-1");
  ASSERT_EQ(s->caps282Count, 1);
  EXPECT_EQ(Name(s->caps282[0]), "N282-0");
  ASSERT_EQ(s->caps109Count, 2);
  EXPECT_EQ(s->caps109[1], 10901u);

  // Every item with a field once (lists twice), the refused and keyed ids never.
  std::set<uint32_t> distinct(g.asked.begin(), g.asked.end());
  distinct.erase(VRAXAPI_CAPS_SUPPORTED_STATUS);
  EXPECT_EQ(distinct.size(), 150u);
  for (uint32_t id : {58u, 59u, 68u, VRAXAPI_CAPS_KEYED}) EXPECT_EQ(TimesAsked(id), 0u) << id;
  for (const auto& [id, width] : ListWidths()) EXPECT_EQ(TimesAsked(id), 2u) << id;
  EXPECT_EQ(TimesAsked(1), 1u);
  EXPECT_EQ(TimesAsked(13), 1u);
  Free(s);
}

TEST_F(SnapshotWalkTest, TheLevelInUseDecidesWhatIsAsked) {
  struct Case {
    int32_t level;
    bool longItems;   // offset 468 on
    bool from14;      // 101-107
    bool from16;      // 124, 125, 127
  };
  const Case cases[] = {
      {3, false, false, false}, {5, false, false, false}, {6, true, false, false},
      {13, true, false, false}, {14, true, true, false},  {15, true, true, false},
      {16, true, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.level);
    ApiSetLevel(c.level);
    g = Script{};
    VRAXAPI_CAPS_SNAPSHOT* s = Build();
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->caps57, 1057);
    EXPECT_EQ(AllZeroFrom(s, offsetof(VRAXAPI_CAPS_SNAPSHOT, caps66Count)), !c.longItems);
    EXPECT_EQ(s->caps101 != 0, c.from14);
    EXPECT_EQ(s->caps107Count != 0, c.from14);
    EXPECT_EQ(s->caps105Count != 0, c.from14);
    EXPECT_EQ(s->caps124[0] != 0, c.from16);
    EXPECT_EQ(s->caps127Count != 0, c.from16);
    EXPECT_EQ(TimesAsked(127), c.from16 ? 2u : 0u);
    Free(s);
  }
}

TEST_F(SnapshotWalkTest, AnUnsupportedStatusItemLeavesItsGroupsUnasked) {
  g.unsupported = {4, 16, 263};
  VRAXAPI_CAPS_SNAPSHOT* s = Build();
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->caps6Count, 0);
  EXPECT_EQ(s->caps7, nullptr);
  EXPECT_EQ(s->caps30Count, 0);  // both groups of status 16
  EXPECT_EQ(s->caps77Count, 0);
  EXPECT_EQ(s->caps78, 0);
  EXPECT_EQ(s->caps273, 0);
  for (uint32_t id : {6u, 7u, 30u, 77u, 78u, 273u}) EXPECT_EQ(TimesAsked(id), 0u) << id;
  EXPECT_EQ(s->caps8, 1008);  // the neighbours are asked
  Free(s);
}

TEST_F(SnapshotWalkTest, GatedGroupsAskTheirRestOnlyAfterANonZeroFirstAnswer) {
  g.scalars = {{31, 0}, {34, 0}, {112, 0}};
  VRAXAPI_CAPS_SNAPSHOT* s = Build();
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->caps32Count, 0);
  EXPECT_EQ(s->caps33, nullptr);
  EXPECT_EQ(s->caps35, 0);
  EXPECT_EQ(s->caps38, 0);
  EXPECT_EQ(s->caps113, 0);
  EXPECT_EQ(s->caps116, 0);
  for (uint32_t id : {32u, 33u, 35u, 36u, 37u, 38u, 113u, 116u}) EXPECT_EQ(TimesAsked(id), 0u);
  EXPECT_EQ(s->caps39Count, 1);  // the next group goes on
  Free(s);

  // Answered -1, the first item is no "0": the rest is asked.
  g = Script{};
  g.scalars = {{34, -1}};
  s = Build();
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->caps34, -1);
  EXPECT_EQ(s->caps35, 1035);
  Free(s);
}

TEST_F(SnapshotWalkTest, AFailingListFailsOnlyItsOwnGroup) {
  using S = VRAXAPI_CAPS_SNAPSHOT;
  using ListOf = const void* (*)(const S*);
  struct Case {
    const char* what;
    std::map<uint32_t, ListScript> lists;
    int failAllocation;  // 0: none
    int32_t S::*failedCount;
    ListOf failedList;
    int32_t S::*keptBefore;  // an earlier list of the group, or null
    int32_t S::*zeroAfter;   // a later list of the group, or null
    uint32_t unaskedAfter;   // a later item of the group, or 0
    int32_t S::*nextGroup;   // the next group's list, filled
  };
  const Case cases[] = {
      {"a name list with nothing to name", {{3, {-1, 0}}}, 0, &S::caps3Count,
       [](const S* s) -> const void* { return s->caps3; }, &S::caps2Count, nullptr, 0,
       &S::caps4Count},
      {"a fill pass that answers nothing", {{10, {2, 0}}}, 0, &S::caps10Count,
       [](const S* s) -> const void* { return s->caps10; }, nullptr, &S::caps11Count, 13,
       &S::caps15Count},
      // Allocations: 1 the record, 2 the status ids, 3 item 2, 4 item 3, 5 item 4.
      {"a list that cannot be allocated", {}, 5, &S::caps4Count,
       [](const S* s) -> const void* { return s->caps4; }, nullptr, &S::caps5Count, 5,
       &S::caps6Count},
      {"an empty watermark list", {{32, {0, 0}}}, 0, &S::caps32Count,
       [](const S* s) -> const void* { return s->caps32; }, nullptr, &S::caps33Count, 33,
       &S::caps39Count},
      {"a watermark name list failing", {{33, {-1, 0}}}, 0, &S::caps33Count,
       [](const S* s) -> const void* { return s->caps33; }, &S::caps32Count, nullptr, 0,
       &S::caps39Count},
      {"a list of the later levels", {{266, {-1, 0}}}, 0, &S::caps266Count,
       [](const S* s) -> const void* { return s->caps266; }, nullptr, &S::caps267Count, 267,
       &S::caps268Count},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    g = Script{};
    g.lists = c.lists;
    ApiFailSnapshotAllocation(c.failAllocation);
    VRAXAPI_CAPS_SNAPSHOT* s = Build();
    ASSERT_NE(s, nullptr) << "the snapshot still answers";
    EXPECT_EQ(s->*c.failedCount, VRAXAPI_CAPS_LIST_FAILED);
    EXPECT_EQ(c.failedList(s), nullptr);
    if (c.keptBefore) {
      EXPECT_GT(s->*c.keptBefore, 0);
    }
    if (c.zeroAfter) {
      EXPECT_EQ(s->*c.zeroAfter, 0);
    }
    if (c.unaskedAfter) {
      EXPECT_EQ(TimesAsked(c.unaskedAfter), 0u);
    }
    EXPECT_GT(s->*c.nextGroup, 0);
    EXPECT_EQ(s->caps126, 1126) << "the walk runs to its end";
    Free(s);
  }
}

TEST_F(SnapshotWalkTest, AListNeverClaimsMoreThanItsCountPassMadeRoomFor) {
  struct Case {
    ListScript answers;
    int32_t stored;
  };
  for (const Case& c : {Case{{3, 8}, 3}, Case{{3, 1}, 1}, Case{{1, 1}, 1}}) {
    g = Script{};
    g.lists = {{2, c.answers}};
    VRAXAPI_CAPS_SNAPSHOT* s = Build();
    ASSERT_NE(s, nullptr);
    ASSERT_EQ(s->caps2Count, c.stored);
    EXPECT_EQ(s->caps2[c.stored - 1], 200u + static_cast<uint32_t>(c.stored) - 1);
    Free(s);
  }
}

TEST_F(SnapshotWalkTest, AFailingPairKeepsNothingItWrote) {
  g.scalars = {{13, -1}, {124, -1}, {20, 0}};
  VRAXAPI_CAPS_SNAPSHOT* s = Build();
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->caps13[0], 0);
  EXPECT_EQ(s->caps13[1], 0);
  EXPECT_EQ(s->caps124[0], 0);
  EXPECT_EQ(s->caps14[0], 14);
  // A pair answering 0 after writing keeps what it wrote: only -1 is a failure.
  EXPECT_EQ(s->caps20[0], 20);
  Free(s);
}

TEST_F(SnapshotWalkTest, WhatFailsTheWholeSnapshot) {
  struct Case {
    const char* what;
    int failAllocation;
    bool scriptBits;
    int32_t bitsCount, bitsFill;
  };
  const Case cases[] = {
      {"the record", 1, false, 0, 0},
      {"the status-item list's block", 2, false, 0, 0},
      {"a status-item list of no size", 0, true, 0, 64},
      {"a failing status-item list", 0, true, -1, 64},
      {"a status-item list that fills nothing", 0, true, 64, 0},
      {"a status-item list larger than any", 0, true, 65, 65},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    g = Script{};
    g.scriptBits = c.scriptBits;
    g.bitsCount = c.bitsCount;
    g.bitsFill = c.bitsFill;
    ApiFailSnapshotAllocation(c.failAllocation);
    ApiSetLastError(handle_, 42);
    EXPECT_EQ(ApiBuildCapsSnapshotWith(ctx_, FakeGetCaps), 0);
    EXPECT_EQ(ApiGetLastErrorCode(ctx_), VRAXAPI_ERR_FAILED);
    EXPECT_EQ(ApiLiveSnapshotCount(), live_);
    EXPECT_EQ(TimesAsked(1), 0u) << "no item is asked";
  }
}

TEST_F(SnapshotWalkTest, FreeTakesOnlyWhatBuildAnswered) {
  VRAXAPI_CAPS_SNAPSHOT* s = Build();
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(ApiLiveSnapshotCount(), live_ + 1);

  VRAXAPI_CAPS_SNAPSHOT on_stack{};
  std::vector<uint8_t> on_heap(sizeof(VRAXAPI_CAPS_SNAPSHOT));
  void* forged[] = {&on_stack, on_heap.data(), reinterpret_cast<uint8_t*>(s) + 8,
                    s->statusBits, s->caps2};
  for (void* p : forged) {
    ApiSetLastError(handle_, 0);
    EXPECT_EQ(ApiFreeCapsSnapshot(ctx_, p), -1);
    EXPECT_EQ(ApiGetLastErrorCode(ctx_), VRAXAPI_ERR_NULL_RECORD);
  }
  EXPECT_EQ(ApiLiveSnapshotCount(), live_ + 1) << "nothing was freed";
  EXPECT_EQ(s->caps1, 1001);

  // What the caller wrote into the record is not what is freed.
  s->caps2 = nullptr;
  s->statusBits = reinterpret_cast<uint8_t*>(&on_stack);
  Free(s);
  EXPECT_EQ(ApiFreeCapsSnapshot(ctx_, s), -1) << "a freed snapshot";
  EXPECT_EQ(ApiFreeCapsSnapshot(ctx_, nullptr), 1);
}

// ---- Through the library, as an application calls it ----

class SnapshotLibraryTest : public ApiLibraryTest {
 protected:
  VRAXAPI_CAPS_SNAPSHOT* Build(VRAXAPI_HANDLE h) {
    const int32_t answer = getCaps_(h, VRAXAPI_CAPS_SNAPSHOT_BUILD, nullptr);
    EXPECT_GT(answer, 0) << "a positive 32-bit answer";
    // As an application widens it: through the signed answer.
    return reinterpret_cast<VRAXAPI_CAPS_SNAPSHOT*>(static_cast<intptr_t>(answer));
  }
};

TEST_F(SnapshotLibraryTest, BuildAndFreeAtLevelsThreeAndSixteen) {
  for (int32_t level : {3, 16}) {
    SCOPED_TRACE(level);
    const VRAXAPI_HANDLE h = EnableAtLevel(level);
    ASSERT_NE(h, 0u);
    VRAXAPI_CAPS_SNAPSHOT* s = Build(h);
    ASSERT_NE(s, nullptr);
    const int32_t bits = getCaps_(h, VRAXAPI_CAPS_SUPPORTED_STATUS, nullptr);
    uint8_t list[VRAXAPI_ITEM_LIST_MAX] = {};
    ASSERT_EQ(getCaps_(h, VRAXAPI_CAPS_SUPPORTED_STATUS, list), bits);
    ASSERT_NE(s->statusBits, nullptr);
    EXPECT_EQ(memcmp(s->statusBits, list, static_cast<size_t>(bits)), 0);
    // Scalars hold the item's own answer.
    EXPECT_EQ(s->caps1, getCaps_(h, 1, nullptr));
    EXPECT_EQ(s->caps57, getCaps_(h, 57, nullptr));
    if (level == 3) {
      EXPECT_EQ(bits, 32);
      EXPECT_TRUE(AllZeroFrom(s, offsetof(VRAXAPI_CAPS_SNAPSHOT, caps66Count)));
    } else {
      EXPECT_EQ(bits, 64);
      EXPECT_EQ(s->caps126, getCaps_(h, 126, nullptr));
      EXPECT_EQ(s->caps273, 0) << "outside the supported items";
    }
    EXPECT_EQ(getCaps_(h, VRAXAPI_CAPS_SNAPSHOT_FREE, s), 1);
  }
}

TEST_F(SnapshotLibraryTest, ForgedAddressesAreRefused) {
  const VRAXAPI_HANDLE h = EnableAtLevel(16);
  ASSERT_NE(h, 0u);
  VRAXAPI_CAPS_SNAPSHOT* s = Build(h);
  ASSERT_NE(s, nullptr);
  VRAXAPI_CAPS_SNAPSHOT on_stack{};
  for (void* p : {static_cast<void*>(&on_stack), static_cast<void*>(
                                                     reinterpret_cast<uint8_t*>(s) + 8)}) {
    EXPECT_EQ(getCaps_(h, VRAXAPI_CAPS_SNAPSHOT_FREE, p), -1);
    EXPECT_EQ(getLastError_(h), VRAXAPI_ERR_NULL_RECORD);
  }
  EXPECT_EQ(getCaps_(h, VRAXAPI_CAPS_SNAPSHOT_FREE, s), 1);
  EXPECT_EQ(getCaps_(h, VRAXAPI_CAPS_SNAPSHOT_FREE, s), -1) << "freed already";
  EXPECT_EQ(getCaps_(h, VRAXAPI_CAPS_SNAPSHOT_FREE, nullptr), 1);
  // Handle 0 answers -1 for both.
  EXPECT_EQ(getCaps_(0, VRAXAPI_CAPS_SNAPSHOT_BUILD, nullptr), -1);
  EXPECT_EQ(getCaps_(0, VRAXAPI_CAPS_SNAPSHOT_FREE, nullptr), -1);
}

TEST_F(SnapshotLibraryTest, ASnapshotOutlivesItsHandle) {
  const VRAXAPI_HANDLE a = EnableAtLevel(16);
  ASSERT_NE(a, 0u);
  const VRAXAPI_HANDLE b = Enable();
  ASSERT_NE(b, 0u);
  VRAXAPI_CAPS_SNAPSHOT* s = Build(a);
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(disable_(a), 1);
  EXPECT_EQ(getCaps_(b, VRAXAPI_CAPS_SNAPSHOT_FREE, s), 1);
}

}  // namespace
}  // namespace api_test
