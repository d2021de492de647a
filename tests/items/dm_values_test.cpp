// The allowed-value lists and the value sets: the shape of the whole table (every row
// non-empty, ascending, no duplicates, one row per item, every item a real one), lookups that
// find each row and nothing else, and the boundaries of the lists and sets.
#include <gtest/gtest.h>

#include <cstdint>
#include <set>

#include "common/items/dm_values.h"
#include "common/items/itm_table.h"

namespace {

// The row with item ID 0 ends the table, so no real row may use ID 0. The count comes from walking
// to that row, independently of the declared constant it is later compared with.
int32_t RowsOf(const DmValueList* table) {
  int32_t n = 0;
  while (table[n].itemId != 0) ++n;
  return n;
}

TEST(DmValueLists, TableHasEveryRowAndValue) {
  const DmValueList* table = DmGetValueListTable();
  ASSERT_NE(table, nullptr);
  // This must stop the test on a mismatch, because the lines after it index the table with the
  // constant. With a wrong count, the row taken for the terminator would be a real row or lie past
  // the end.
  ASSERT_EQ(RowsOf(table), kDmValueListCount);
  // The terminator is empty in its other fields too, so code that reaches it finds a zero count
  // and no values to read.
  EXPECT_EQ(table[kDmValueListCount].count, 0);
  EXPECT_EQ(table[kDmValueListCount].values, nullptr);
  int64_t total = 0;
  // The sum is taken over the counts of all rows, so a value lost from one list shows here even
  // though the number of rows is still right.
  for (int32_t i = 0; i < kDmValueListCount; ++i) total += table[i].count;
  EXPECT_EQ(total, kDmValueListValues);
}

TEST(DmValueLists, EveryRowIsNonEmptyAscendingAndOfARealItem) {
  const DmValueList* table = DmGetValueListTable();
  const DriverContext* tmpl = ItmGetTemplateContext();
  std::set<int16_t> ids;
  for (int32_t i = 0; i < kDmValueListCount; ++i) {
    const DmValueList& row = table[i];
    SCOPED_TRACE(testing::Message() << "item " << row.itemId);
    // The insert reports false when the ID is already in the set, which is how a second row for
    // the same item is caught. A lookup by ID could return just one of two such rows.
    EXPECT_TRUE(ids.insert(row.itemId).second) << "item listed twice";
    // Count and pointer are asserted rather than expected, since the loop below reads through the
    // pointer up to the count.
    ASSERT_GT(row.count, 0);
    ASSERT_NE(row.values, nullptr);
    // The loop starts at 1 because each value is compared with the one before it. A list of a
    // single value has no pair and passes.
    for (int32_t k = 1; k < row.count; ++k) {
      // Strictly ascending: no value twice, and the lists read as the ranges they come from.
      EXPECT_LT(row.values[k - 1], row.values[k]) << "at position " << k;
    }
    EXPECT_NE(ItmFindById(tmpl, static_cast<uint16_t>(row.itemId)), nullptr);
    EXPECT_NE(ItmGetName(tmpl, static_cast<uint16_t>(row.itemId)), nullptr);
  }
}

TEST(DmValueLists, FindReturnsTheRowOfEachItemAndNullOtherwise) {
  const DmValueList* table = DmGetValueListTable();
  for (int32_t i = 0; i < kDmValueListCount; ++i) {
    // The addresses are compared, so the lookup has to hand back the table's own row. An equal
    // copy would fail.
    EXPECT_EQ(DmFindValueList(static_cast<uint16_t>(table[i].itemId)), &table[i]);
  }
  // Zero is the terminator's ID and must not be found as a row. The sum 0x10000 + 8 would turn
  // into item 8, which has a row, if the lookup cut the ID to 16 bits, so the whole 32-bit number
  // has to take part in the comparison.
  for (uint32_t id : {0u, 1u, 40u, 118u, 1460u, 10239u, 10435u, 0x10000u + 8u, 0xFFFFFFFFu}) {
    EXPECT_EQ(DmFindValueList(id), nullptr) << id;
  }
}

struct ValueCase {
  uint32_t item;
  int32_t value;
  int expected;
};

TEST(DmValueLists, ValidValuesAtTheEdgesOfTheRanges) {
  // Values are picked on both sides of each edge. For item 8, 267 and 271 are the ends of one run
  // and 272 lies just past it, while 516 is the one-value gap between the runs 512-515 and
  // 517-562. Values such as 32769 for item 92 do not fit a signed 16-bit number, so they must
  // survive the comparison without being narrowed to one.
  const ValueCase cases[] = {
      {119, 6, 1},   {119, 7, 0},   {119, 0, 1},   {119, -1, 0},  // vdmSortType 0-6
      {40, 0, 0},    {40, 1, 0},                                  // no row
      {8, 256, 1},   {8, 255, 0},   {8, 267, 1},   {8, 271, 1},   {8, 272, 0},
      {8, 516, 0},   {8, 517, 1},   {8, 562, 1},   {8, 563, 0},   {8, 9, 0},
      {46, 1, 1},    {46, 118, 1},  {46, 119, 0},  {46, 448, 1},  {46, 449, 0},
      {46, 1024, 1}, {46, 1028, 1}, {46, 1029, 0},
      {10175, 0, 1}, {10175, 449, 1}, {10175, 448, 0}, {10175, 1024, 1}, {10175, 1025, 0},
      {10238, 0, 1}, {54, 0, 0},    {54, 1, 1},    {29, 3, 0},    {29, 1040, 1},
      {92, 32769, 1}, {92, 32772, 1}, {92, 32768, 0}, {92, 32773, 0}, {954, 113, 1},
      {1018, 4, 1},  {1018, 5, 0},  {1018, 250, 1}, {1018, 251, 0}, {1018, 10000, 1},
      {1018, 11976, 1}, {1018, 11977, 0}, {1018, 9999, 0},
      {133, 132, 1}, {961, 132, 1}, {134, 132, 1}, {964, 132, 0}, {964, 131, 1},
      {137, 516, 1}, {967, 516, 0}, {967, 515, 1},
      {523, 96, 1},  {523, 97, 0},  {939, 64, 1},  {939, 67, 0},  {935, 3, 0},  {935, 4, 1},
      {178, 17, 1},  {178, 21, 0},  {178, 32, 1},  {179, 160, 1}, {179, 40, 0},
      {201, 255, 1}, {201, 31, 0},  {603, 256, 1}, {603, 128, 0}, {690, 20, 1}, {690, 0, 0},
      {1510, 1040, 1}, {1510, 0, 0}, {1168, 2, 1}, {1168, 3, 0},
  };
  for (const ValueCase& c : cases) {
    EXPECT_EQ(DmIsValidValue(c.item, c.value), c.expected)
        << "item " << c.item << " value " << c.value;
  }
}

TEST(DmValueLists, RowSizesOfTheLongestAndSharedLists) {
  // The counts add up from the runs: for item 8, one value at 256, five in 267-271, four in
  // 512-515 and 46 in 517-562 make 56. Changing a list means changing its number here and the
  // total in kDmValueListValues.
  const struct {
    uint32_t item;
    int32_t count;
  } cases[] = {
      {8, 56},       // 256, 267-271, 512-515, 517-562
      {46, 190},     // the output sizes with the fit codes
      {1018, 2043},  // built-in functions, 10000-11976 among them
      {10175, 186},  // every tray paper list
      {10207, 74},   // every tray media list
      {123, 49},     // every input tray list
      {36, 2},
  };
  for (const auto& c : cases) {
    const DmValueList* row = DmFindValueList(c.item);
    ASSERT_NE(row, nullptr) << c.item;
    EXPECT_EQ(row->count, c.count) << c.item;
  }
}

TEST(DmValueLists, InListRefusesNullRows) {
  EXPECT_EQ(DmIsInValueList(nullptr, 0), 0);
  // A row with a zero count and no values must be refused from its count, before the null pointer
  // is followed.
  const DmValueList empty = {5, 0, nullptr};
  EXPECT_EQ(DmIsInValueList(&empty, 0), 0);
}

TEST(DmValueSets, TableShape) {
  int32_t rows = 0;
  const DmValueList* sets = DmGetValueSetTable(&rows);
  ASSERT_NE(sets, nullptr);
  EXPECT_EQ(rows, kDmValueSetRows);
  // The row count is an optional output: passing null still returns the same table.
  EXPECT_EQ(DmGetValueSetTable(nullptr), sets);
  for (int32_t n = 0; n < kDmValueSetCount; ++n) {
    // A set belongs to no item, so its ID is -1 and it is found by its position in the table.
    EXPECT_EQ(sets[n].itemId, -1) << n;
    EXPECT_GT(sets[n].count, 0) << n;
    EXPECT_EQ(DmGetValueSet(n), &sets[n]);
  }
  EXPECT_EQ(sets[kDmValueSetCount].count, 0);
  // Sets 0 to 12 have members in the next test, so 13 is the first number past the end. Together
  // with -1 it checks both ends of the index range.
  EXPECT_EQ(DmGetValueSet(13), nullptr);
  EXPECT_EQ(DmGetValueSet(-1), nullptr);
}

TEST(DmValueSets, Members) {
  // Set 5 shows a set made of separate runs: 10011 is in, 10012 is out, and 10354 and 10355 are in
  // again. The last two rows ask for sets that do not exist, which must answer 0 like a missing
  // value.
  const struct {
    int32_t set;
    int32_t value;
    int expected;
  } cases[] = {
      {0, 17, 1},     {0, 1, 1},      {0, 20, 1},     {0, 2, 0},      {0, 18, 0},
      {1, 2, 1},      {1, 3, 1},      {1, 22, 1},     {1, 17, 0},     {1, 20, 0},
      {2, 10004, 1},  {2, 10009, 1},  {2, 10003, 0},  {2, 10010, 0},
      {3, 1, 1},      {3, 5, 1},      {3, 0, 0},      {3, 6, 0},      {4, 5, 1},
      {5, 10011, 1},  {5, 10012, 0},  {5, 10354, 1},  {5, 10355, 1},  {5, 10356, 0},
      {6, 10014, 1},  {6, 10045, 1},  {6, 10046, 0},
      {7, 10046, 1},  {7, 10109, 1},  {7, 10110, 0},  {7, 10290, 1},  {7, 10353, 1},
      {8, 10111, 1},  {8, 10174, 1},  {8, 10175, 0},
      {9, 18, 1},     {9, 19, 1},     {9, 20, 0},     {10, 21, 1},    {10, 22, 1},
      {11, 17, 1},    {11, 20, 0},    {12, 20, 1},    {12, 17, 0},
      {13, 17, 0},    {-1, 17, 0},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(DmIsInValueSet(c.set, c.value), c.expected)
        << "set " << c.set << " value " << c.value;
  }
}

}  // namespace
