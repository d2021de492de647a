// The item catalogue of the public header against the library: every status and capability id
// the library offers has a name there, and only those; the level, the highest record version,
// the record size and the answer form it states are the ones the item tables and the exports
// give. A catalogue that drifts from the tables fails here.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "exclude/api_caps.h"
#include "exclude/api_internal.h"
#include "tests/api/api_fixture.h"

namespace api_test {
namespace {

struct StatusEntry {
  uint32_t id;
  const char* name;
  int32_t level;
  int32_t versions;
  int32_t bytes;
  size_t recordSize;
};
#define STATUS_ENTRY(id, name, level, versions, bytes, record) \
  {id, #name, level, versions, bytes, sizeof(record)},
const StatusEntry kStatus[] = {VRAXAPI_STATUS_ITEMS(STATUS_ENTRY)};
#undef STATUS_ENTRY

struct CapsEntry {
  uint32_t id;
  const char* name;
  int32_t level;
  int32_t form;
};
#define CAPS_ENTRY(id, name, level, form) {id, #name, level, form},
const CapsEntry kCaps[] = {VRAXAPI_CAPS_ITEMS(CAPS_ENTRY)};
#undef CAPS_ENTRY

// The list and pair forms the snapshot's tables give each id.
std::map<uint32_t, int32_t> SnapshotForms() {
  std::map<uint32_t, int32_t> forms;
#define LIST_FORM(id, kind, width) forms[id] = kind;
  VRAXAPI_CAPS_LISTS(LIST_FORM)
#undef LIST_FORM
#define PAIR_FORM(id, bytes) forms[id] = VRAXAPI_CAPS_PAIR;
  VRAXAPI_CAPS_PAIRS(PAIR_FORM)
#undef PAIR_FORM
  return forms;
}

bool InMask(const uint8_t* mask, uint32_t id) {
  return (mask[(id - 1) / 8] & (0x80u >> ((id - 1) % 8))) != 0;
}

// The lowest level at which the level tables of kind reach id; 99 when none does.
int32_t FirstLevel(int32_t kind, uint32_t id) {
  for (int32_t level = 0; level <= VRAXAPI_LEVEL_MAX; ++level) {
    uint32_t low = 0, high = 0;
    ApiGetLevelCounts(kind, level, &low, &high);
    if (id <= low || (id >= 257 && id <= high)) return level;
  }
  return 99;
}

class VraxApiItemsTest : public ::testing::Test {
 protected:
  void SetUp() override { ApiSetLevels(VRAXAPI_LEVEL_MAX, VRAXAPI_LEVEL_MAX); }
  void TearDown() override { ApiSetLevels(VRAXAPI_LEVEL_DEFAULT, VRAXAPI_LEVEL_MAX); }
};

TEST_F(VraxApiItemsTest, StatusCatalogueIsTheStatusTable) {
  const uint8_t* built = ApiBuildItemMask(kApiKindStatus);
  std::set<uint32_t> offered;
  for (uint32_t id = 1; id <= 512; ++id) {
    const ApiItemRecord* row = InMask(built, id) ? ApiFindStatusItem(id) : nullptr;
    if (row && row->enabled) offered.insert(id);
  }
  std::set<uint32_t> named;
  for (const StatusEntry& e : kStatus) {
    SCOPED_TRACE(e.name);
    EXPECT_TRUE(named.insert(e.id).second) << "named twice";
    const ApiItemRecord* row = ApiFindStatusItem(e.id);
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->version, e.versions);
    EXPECT_EQ(FirstLevel(kApiKindStatus, e.id), e.level);
    // Ids without handlers have no record to size.
    EXPECT_EQ(row->get == nullptr, e.bytes == 0);
  }
  EXPECT_EQ(named, offered);
}

TEST_F(VraxApiItemsTest, CapsCatalogueIsTheCapsTable) {
  const uint8_t* built = ApiBuildItemMask(kApiKindCaps);
  std::set<uint32_t> offered = {kApiCapsMachineTypeColor};
  for (uint32_t id = 1; id <= 512; ++id) {
    const ApiItemRecord* row = InMask(built, id) ? ApiCapsTableRow(id) : nullptr;
    if (row && row->enabled && row->caps) offered.insert(id);
  }
  const std::map<uint32_t, int32_t> forms = SnapshotForms();
  std::set<uint32_t> named;
  for (const CapsEntry& e : kCaps) {
    SCOPED_TRACE(e.name);
    EXPECT_TRUE(named.insert(e.id).second) << "named twice";
    ASSERT_NE(ApiCapsTableRow(e.id), nullptr);
    const int32_t level =
        e.id == kApiCapsMachineTypeColor ? 0 : FirstLevel(kApiKindCaps, e.id);
    EXPECT_EQ(level, e.level);
    const auto form = forms.find(e.id);
    EXPECT_EQ(form == forms.end() ? VRAXAPI_CAPS_ONE : form->second, e.form);
  }
  EXPECT_EQ(named, offered);
}

// The record sizes, as an application meets them: a get with a NULL record answers the size of
// the version asked, and the record type the catalogue names holds it.
class VraxApiItemSizesTest : public ApiLibraryTest {};

TEST_F(VraxApiItemSizesTest, RecordsHaveTheSizesTheLibraryAnswers) {
  const VRAXAPI_HANDLE h = EnableAtLevel(VRAXAPI_LEVEL_MAX);
  ASSERT_NE(h, 0u);
  int answered = 0;
  for (const StatusEntry& e : kStatus) {
    SCOPED_TRACE(e.name);
    const int32_t size = getStatus_(h, e.id, nullptr, e.versions);
    if (e.bytes == 0) {
      EXPECT_EQ(size, -1);
      continue;
    }
    // Item 26 reads the first 392 bytes of the job type record.
    if (e.id == VRAXAPI_STATUS_USER_ID) {
      EXPECT_GT(e.recordSize, static_cast<size_t>(e.bytes));
    } else {
      EXPECT_EQ(e.recordSize, static_cast<size_t>(e.bytes));
    }
    // A closed gate (a function the sample printer lacks) answers -1 even for the size.
    if (size == -1) continue;
    EXPECT_EQ(size, e.bytes);
    ++answered;
  }
  EXPECT_GT(answered, 60) << "too few items answered to check their sizes";
}

}  // namespace
}  // namespace api_test
