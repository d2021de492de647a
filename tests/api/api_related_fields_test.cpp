// The related fields of the status items: every setting item a SET handler writes must be
// watched for its id, or another item's set could change what the caller reads without a mark
// in the change list. Each handler runs directly on a context with a record read back from the
// settings (its GET side, at the item's highest version, the item's function switched on), and
// every setting item's value is compared before and after. (Change marks are no guide: the
// trial switch-on puts the device mode back byte for byte but leaves the marks of its rules.)
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "common/items/dm_layout.h"
#include "common/items/itm_ids.h"
#include "common/items/itm_store.h"
#include "common/items/itm_table.h"
#include "exclude/api_internal.h"
#include "tests/api/api_fixture.h"

namespace {

// Ids whose handler loads whole settings (a settings file, a stored preset): what they write
// is everything, and their related fields name only what they name themselves.
const std::set<uint32_t> kWholeSettings = {1, 56};
// Ids whose byte 28 is the requested switch of their function.
const std::set<uint32_t> kSwitchAt28 = {11, 12, 13, 14, 15, 17, 19, 20, 21, 51, 262, 264};

bool IsBlock(const SettingItem& row) {
  const uint32_t type = ItmDescType(row.descriptor);
  return type >= kItmTypeFirstBlock && type <= kItmTypeLastBlock;
}

// An item's value as bytes: a block's storage, an integer's value.
std::vector<uint8_t> ValueOf(const DriverContext* ctx, const SettingItem& row) {
  const uint64_t v = ItmGetItemValue(ctx, &row);
  if (!IsBlock(row)) {
    std::vector<uint8_t> bytes(sizeof v);
    std::memcpy(bytes.data(), &v, sizeof v);
    return bytes;
  }
  const auto* p = reinterpret_cast<const uint8_t*>(static_cast<uintptr_t>(v));
  return p ? std::vector<uint8_t>(p, p + ItmDescSize(row.descriptor)) : std::vector<uint8_t>{};
}

std::string NameOf(const DriverContext* ctx, uint32_t item) {
  std::string name;
  for (const char16_t* p = ItmGetName(ctx, item); p && *p; ++p)
    name += static_cast<char>(*p);
  return name;
}

class RelatedFieldsTest : public api_test::ApiModelContext {
 protected:
  void SetUp() override {
    ApiModelContext::SetUp();
    if (HasFatalFailure()) return;
    ApiSetLevels(VRAXAPI_LEVEL_MAX, VRAXAPI_LEVEL_MAX);
    MakeSettingsFolder();
  }

  // The items the handler of id writes with the record, by id; empty when it refused.
  std::set<uint32_t> Written(const ApiItemRecord& item, std::vector<uint8_t>& record,
                             int32_t* result) {
    SettingItemTable& table = *ctx_->itemTable;
    std::vector<std::vector<uint8_t>> before(static_cast<size_t>(table.count));
    for (int64_t k = 0; k < table.count; ++k)
      before[static_cast<size_t>(k)] = ValueOf(ctx_, table.rows[k]);
    *result = item.set(ctx_, static_cast<uint32_t>(item.id), record.data(), nullptr, 0);
    std::set<uint32_t> written;
    for (int64_t k = 0; k < table.count; ++k) {
      const SettingItem& row = table.rows[k];
      if (row.id == 0) continue;
      if (ValueOf(ctx_, row) != before[static_cast<size_t>(k)])
        written.insert(static_cast<uint32_t>(row.id));
    }
    return written;
  }
};

TEST_F(RelatedFieldsTest, EveryFieldASetHandlerWritesIsWatchedForItsId) {
  std::vector<uint32_t> pending, refused;
  const std::vector<uint8_t> settings(ctx_->settings, ctx_->settings + DmGetSettingsSize());
  for (uint32_t id = 1; id <= kApiStatusIdMax; ++id) {
    if (id > 79 && id < 257) continue;
    const ApiItemRecord* item = ApiFindStatusItem(id);
    if (!item || !item->enabled || !item->set) continue;
    if (item->set == ApiSetPending) {
      pending.push_back(id);
      continue;
    }
    if (kWholeSettings.count(id)) continue;
    SCOPED_TRACE(id);
    // Every test starts from the same settings.
    std::memcpy(ctx_->settings, settings.data(), settings.size());

    std::vector<uint8_t> record(1024, 0);
    if (item->get) item->get(ctx_, id, record.data(), item->version);
    record[0] = static_cast<uint8_t>(item->version);
    record[1] = record[2] = record[3] = 0;
    if (kSwitchAt28.count(id) && record[28] == 0) record[28] = 1;

    int32_t result = 0;
    const std::set<uint32_t> written = Written(*item, record, &result);
    if (result != 1) {
      refused.push_back(id);
      continue;
    }
    uint32_t count = 0;
    const uint16_t* fields = ApiGetRelatedFields(id, &count);
    const std::set<uint32_t> related(fields, fields + count);
    for (uint32_t field : written) {
      EXPECT_TRUE(related.count(field))
          << "status " << id << " writes item " << field << " (" << NameOf(ctx_, field)
          << ") without watching it";
    }
  }
  std::memcpy(ctx_->settings, settings.data(), settings.size());
  if (!pending.empty()) {
    std::string ids;
    for (uint32_t id : pending) ids += " " + std::to_string(id);
    ADD_FAILURE() << "status items without their SET handler:" << ids;
  }
  if (!refused.empty()) {
    std::string ids;
    for (uint32_t id : refused) ids += " " + std::to_string(id);
    std::cout << "[   INFO   ] refused the read-back record, not examined:" << ids << "\n";
  }
}

// The table itself: every id with a SET handler has its list, no list names an item twice
// or item 0, and each id's main field is among its own fields.
TEST(RelatedFieldsTable, ListsAreWellFormed) {
  ApiSetLevels(VRAXAPI_LEVEL_MAX, VRAXAPI_LEVEL_MAX);
  for (uint32_t id = 1; id <= kApiStatusIdMax; ++id) {
    if (id > 79 && id < 257) continue;
    SCOPED_TRACE(id);
    const ApiItemRecord* item = ApiFindStatusItem(id);
    uint32_t count = 0;
    const uint16_t* fields = ApiGetRelatedFields(id, &count);
    const bool has_set = item && item->enabled && item->set;
    if (!has_set) {
      EXPECT_EQ(count, 0u);
      continue;
    }
    if (id == 1 || id == 16) continue;  // a file and the stamp store: no setting of their own
    ASSERT_GT(count, 0u);
    std::set<uint16_t> seen;
    for (uint32_t i = 0; i < count; ++i) {
      EXPECT_NE(fields[i], 0);
      EXPECT_TRUE(seen.insert(fields[i]).second) << "item " << fields[i] << " twice";
    }
    // 59 sets the user and password, which read back as the mode.
    if (item->mainField != 0 && id != 59) {
      EXPECT_TRUE(seen.count(item->mainField)) << "main field " << item->mainField;
    }
  }
  uint32_t count = 7;
  EXPECT_EQ(ApiGetRelatedFields(36, &count), nullptr);
  EXPECT_EQ(count, 0u);
}

}  // namespace
