// The item table: lookups by id around every range edge and by UI item number, field names,
// the per-context copy, and tables a context may hold that are not the dense static one.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "common/items/itm_table.h"

namespace {

// A null name becomes the text "(null)", because building a string from a null pointer is
// undefined; a missing name then shows up as a readable mismatch.
std::u16string Wide(const WCHAR* s) { return s ? std::u16string(s) : std::u16string(u"(null)"); }

// A context that owns a per-context copy of the item table and shares the name tables.
class ItemContext {
 public:
  // The template context is copied member by member, so the name tables stay shared with it. Only
  // the item table is then replaced by a copy this object owns, which lets a test change rows
  // without touching the template.
  ItemContext() : ctx_(*ItmGetTemplateContext()) {
    ctx_.itemTable = ItmCopyItemTable();
  }
  // Frees just the item table; the other tables still belong to the template context.
  ~ItemContext() { ItmFreeItemTable(ctx_.itemTable); }
  // Copying is forbidden because two objects would hold the same item table and both destructors
  // would free it.
  ItemContext(const ItemContext&) = delete;
  ItemContext& operator=(const ItemContext&) = delete;
  DriverContext* get() { return &ctx_; }

 private:
  DriverContext ctx_;
};

// The range is half-open: the address just past the last row does not count. It tells a row of
// this context's table from an equal row in another table.
bool InTable(const SettingItemTable* table, const SettingItem* row) {
  return row >= table->rows && row < table->rows + table->count;
}

// The expected id is kept apart from the one asked for because ids are cut to 16 bits: 0x10000 + 8
// finds item 8, and 0x10000 becomes 0, which has no row.
struct IdCase {
  uint32_t asked;
  uint32_t found;  // 0: no row
};

// Every edge of the two dense ranges, the gap between them, and ids that the re-base would
// have sent to another item's slot.
const IdCase kIdCases[] = {
    {0, 0},         {1, 1},         {2, 2},         {34, 34},       {704, 704},
    {1553, 1553},   {1554, 1554},   {1555, 0},      {1556, 0},      {1988, 0},
    {1989, 0},      {5000, 0},      {9999, 0},      {10000, 0},     {10001, 10001},
    {10002, 10002}, {10212, 10212}, {10433, 10433}, {10434, 10434}, {10435, 0},
    {11988, 0},     {18447, 0},     {18448, 0},     {65535, 0},     {0x10000 + 8, 8},
    {0x10000, 0},
};

TEST(ItmFindById, EdgesOfTheDenseRanges) {
  ItemContext own;
  // Run on an owned copy and on the template itself, since a lookup has to return a row of the
  // table that its own context holds.
  for (DriverContext* ctx : {own.get(), ItmGetTemplateContext()}) {
    for (const IdCase& c : kIdCases) {
      SCOPED_TRACE(c.asked);
      SettingItem* row = ItmFindById(ctx, c.asked);
      if (c.found == 0) {
        EXPECT_EQ(row, nullptr);
        continue;
      }
      ASSERT_NE(row, nullptr);
      EXPECT_EQ(row->id, c.found);
      EXPECT_TRUE(InTable(ctx->itemTable, row));
    }
  }
}

TEST(ItmFindById, RangeEndsAreTheNamedFields) {
  ItemContext own;
  EXPECT_EQ(Wide(ItmGetName(own.get(), 1)), u"dmDeviceName");
  // Low ids sit at index id - 1, so 1554 is at 1553. The second range follows without a gap: 10001
  // is at 1554 and 10434 at 1987, which is 1554 + 434 = 1988 rows. Taking id - 1 for 1555 would
  // therefore land on the row of 10001.
  EXPECT_EQ(ItmFindById(own.get(), 1), &own.get()->itemTable->rows[0]);
  EXPECT_EQ(ItmFindById(own.get(), 1554), &own.get()->itemTable->rows[1553]);
  EXPECT_EQ(ItmFindById(own.get(), 10001), &own.get()->itemTable->rows[1554]);
  EXPECT_EQ(ItmFindById(own.get(), 10434), &own.get()->itemTable->rows[1987]);
  EXPECT_EQ(Wide(ItmGetName(own.get(), 10001)), u"vdmServerLogCode");
  EXPECT_EQ(Wide(ItmGetName(own.get(), 10434)), u"vdmLockDstResolutionBoth");
}

TEST(ItmFindById, EveryIdOfTheStaticTableFindsItsOwnRow) {
  ItemContext own;
  const SettingItemTable* t = own.get()->itemTable;
  for (int32_t k = 0; k < t->count; ++k) {
    // Addresses are compared, not ids, so a second row with the same id would fail here: one id
    // can lead to only one row.
    ASSERT_EQ(ItmFindById(own.get(), static_cast<uint32_t>(t->rows[k].id)), &t->rows[k]) << k;
  }
}

TEST(ItmFindById, MissingContextOrTable) {
  EXPECT_EQ(ItmFindById(nullptr, 1), nullptr);
  DriverContext empty{};
  EXPECT_EQ(ItmFindById(&empty, 1), nullptr);
  // A table with no rows and a null row pointer: the count has to be checked before any slot is
  // read.
  SettingItemTable none = {0, nullptr};
  empty.itemTable = &none;
  EXPECT_EQ(ItmFindById(&empty, 1), nullptr);
  EXPECT_EQ(ItmFindByUiNumber(nullptr, 461), nullptr);
  EXPECT_EQ(ItmGetName(nullptr, 8), nullptr);
}

// A context's table that is short, out of order or has a count that only its low 16 bits
// give: a row is handed out only when it carries the id.
TEST(ItmFindById, TablesThatAreNotTheStaticOne) {
  std::vector<SettingItem> rows(6);
  // Id 3 sits in its dense slot, index 2. Id 5 would be at index 4, which holds 7, and the dense
  // slot of 10001 lies far past six rows, so both are found only by searching. Id 4 would be at
  // index 3, which holds 10001, and must give null instead of that row.
  const uint32_t ids[] = {1, 2, 3, 10001, 7, 5};
  for (size_t k = 0; k < rows.size(); ++k) rows[k].id = ids[k];
  SettingItemTable table = {6, rows.data()};
  DriverContext ctx{};
  ctx.itemTable = &table;
  EXPECT_EQ(ItmFindById(&ctx, 3), &rows[2]);
  EXPECT_EQ(ItmFindById(&ctx, 10001), &rows[3]);
  EXPECT_EQ(ItmFindById(&ctx, 5), &rows[5]);  // slot 5 holds id 7
  EXPECT_EQ(ItmFindById(&ctx, 7), &rows[4]);
  EXPECT_EQ(ItmFindById(&ctx, 4), nullptr);
  EXPECT_EQ(ItmFindById(&ctx, 10002), nullptr);

  // The low 16 bits of 0x10003 are 3, so the row of 10001 at index 3 falls just outside the table.
  table.count = 0x10000 + 3;  // read as 3 rows
  EXPECT_EQ(ItmFindById(&ctx, 3), &rows[2]);
  EXPECT_EQ(ItmFindById(&ctx, 10001), nullptr);
  // As a signed 16-bit number 0x8000 is -32768. Id 1 is really in the first row, so null shows
  // that the count was not taken as 32768, which would also run past the six rows.
  table.count = 0x8000;  // negative as 16 bits: no rows
  EXPECT_EQ(ItmFindById(&ctx, 1), nullptr);
}

// Item 0 means that the number must find nothing, which works as a marker because no row has id 0.
struct UiCase {
  uint32_t ui;
  uint32_t item;  // 0: no row
};

const UiCase kUiCases[] = {
    {461, 8},      // the row's own number
    {500, 8},      // an additional number through QLX_IDC_PRESET_CHOICE_PAPERSIZE2
    {0x10000 + 500, 8},
    {85, 39},      // QLX_DstPaperResolutionH
    {92, 118},     // QLX_WmID
    {110, 942},    // QLX_OverlayStarPage
    {111, 943},    // QLX_OverleyEndPage
    {65, 10207},   {73, 10209},   {248, 10213}, {188, 10236},
    {0, 0},        // no number
    {369, 0},      // a page symbol names no item
    {322, 0},      // a message symbol names no item
    {65000, 0},    // no symbol
};

TEST(ItmFindByUiNumber, OwnAndAdditionalNumbers) {
  ItemContext own;
  for (const UiCase& c : kUiCases) {
    SCOPED_TRACE(c.ui);
    SettingItem* row = ItmFindByUiNumber(own.get(), c.ui);
    if (c.item == 0) {
      EXPECT_EQ(row, nullptr);
      continue;
    }
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->id, c.item);
    EXPECT_TRUE(InTable(own.get()->itemTable, row));
  }
  // Row 8 carries 461 itself, so the match for 500 above cannot have come from the row's own
  // number.
  EXPECT_EQ(ItmFindById(own.get(), 8)->uiNumber, 461u);
}

// The context has no symbol table, so the answer can come only from the rows, scanned from the
// lowest index.
TEST(ItmFindByUiNumber, LowerRowWinsWhenTwoShareANumber) {
  std::vector<SettingItem> rows(3);
  rows[0].id = 1;
  rows[1].id = 2;
  rows[1].uiNumber = 700;
  rows[2].id = 3;
  rows[2].uiNumber = 700;
  SettingItemTable table = {3, rows.data()};
  DriverContext ctx{};
  ctx.itemTable = &table;
  EXPECT_EQ(ItmFindByUiNumber(&ctx, 700), &rows[1]);
}

TEST(ItmGetName, FieldNamesAndSymbolOnlyItems) {
  ItemContext own;
  EXPECT_EQ(Wide(ItmGetName(own.get(), 8)), u"dmPaperSize");
  EXPECT_EQ(Wide(ItmGetName(own.get(), 209)), u"vdmPrnMethod");
  EXPECT_EQ(Wide(ItmGetName(own.get(), 996)), u"wdmChapterNum");
  EXPECT_EQ(Wide(ItmGetName(own.get(), 10212)), u"vdmTray6Media");
  // The first six ids have rows but no field name; the last three have no row at all. Both cases
  // give null.
  for (uint32_t id : {704u, 722u, 795u, 914u, 1543u, 1554u, 0u, 1555u, 10435u}) {
    EXPECT_EQ(ItmGetName(own.get(), id), nullptr) << id;
  }
  // A row whose side record could not be had has no name.
  SettingItem* row = ItmFindById(own.get(), 8);
  SettingItemRefs* refs = row->refs;
  // The side record is taken away only for one lookup and put back afterwards, so the table is
  // whole again when its owner frees it.
  row->refs = nullptr;
  EXPECT_EQ(ItmGetName(own.get(), 8), nullptr);
  row->refs = refs;
}

TEST(ItmCopyItemTable, CopiesMembersAndStartsWithoutNotifyFlags) {
  SettingItemTable* copy = ItmCopyItemTable();
  ASSERT_NE(copy, nullptr);
  ASSERT_EQ(copy->count, kItmItemCount);
  const SettingItemStaticTable* st = ItmGetStaticItemTable();
  ASSERT_EQ(st->count, kItmItemCount);
  for (int32_t k = 0; k < kItmItemCount; ++k) {
    const SettingItemStatic& s = st->rows[k];
    const SettingItem& r = copy->rows[k];
    SCOPED_TRACE(s.id);
    EXPECT_EQ(r.id, s.id);
    EXPECT_EQ(r.uiNumber, s.uiNumber);
    EXPECT_EQ(r.descriptor, s.descriptor);
    EXPECT_EQ(r.offset, s.offset);
    EXPECT_EQ(r.storeKind, s.storeKind);
    EXPECT_EQ(r.section, s.section);
    EXPECT_EQ(r.key, s.key);
    EXPECT_EQ(r.textKind, s.textKind);
    // Only the bits inside kItmStateMask are carried over from the static row.
    EXPECT_EQ(r.stateBits, s.stateBits & kItmStateMask);
    EXPECT_EQ(r.notifyFlags, 0u);
    ASSERT_NE(r.refs, nullptr);
    // Pointers are compared here: the value map and the field name are shared with the static row,
    // not duplicated.
    EXPECT_EQ(r.refs->valueMap, s.valueMap);
    EXPECT_EQ(r.refs->fieldName, s.fieldName);
    if (k > 0) {
      // Neighbouring rows must have different side records, which catches one record being handed
      // to the whole table.
      ASSERT_NE(r.refs, copy->rows[k - 1].refs);
    }
  }
  ItmFreeItemTable(copy);
}

TEST(ItmCopyItemTable, CopiesAreIndependentOfEachOtherAndOfTheStaticRows) {
  ItemContext a;
  ItemContext b;
  SettingItem* ra = ItmFindById(a.get(), 118);
  ra->stateBits |= 1;
  ra->notifyFlags = kItmNotifyRefreshMask;
  // Clears the name in the side record, not in the row. If the copies shared side records, the
  // name lookups below would come back null.
  ra->refs->fieldName = nullptr;
  SettingItem* rb = ItmFindById(b.get(), 118);
  EXPECT_EQ(rb->stateBits, kItmStatePreset | kItmStateStamp);
  EXPECT_EQ(rb->notifyFlags, 0u);
  EXPECT_EQ(Wide(ItmGetName(b.get(), 118)), u"vdmWmID");
  EXPECT_EQ(Wide(ItmGetName(ItmGetTemplateContext(), 118)), u"vdmWmID");
  // Index 117 is item 118, by the id - 1 rule of the low range.
  EXPECT_EQ(ItmGetStaticItemTable()->rows[117].stateBits, 0x44u);
}

TEST(ItmFreeItemTable, IgnoresNullAndTheTemplateTable) {
  ItmFreeItemTable(nullptr);
  // The template's table is static storage and must survive the call; the lookup that follows
  // proves it is still usable.
  ItmFreeItemTable(ItmGetTemplateContext()->itemTable);
  EXPECT_NE(ItmFindById(ItmGetTemplateContext(), 1), nullptr);
}

TEST(ItmGetTemplateContext, PointsAtTheStaticTables) {
  const DriverContext* t = ItmGetTemplateContext();
  // Each call returns the same object, so a change made through it is seen by every later user.
  ASSERT_EQ(t, ItmGetTemplateContext());
  EXPECT_EQ(t->printer, nullptr);
  EXPECT_EQ(t->printer2, nullptr);
  EXPECT_EQ(t->pageId, 0u);
  ASSERT_NE(t->itemTable, nullptr);
  EXPECT_EQ(t->itemTable->count, kItmItemCount);
  EXPECT_EQ(t->itemTable->rows, g_ItmTemplateRows);
  EXPECT_EQ(t->symbols->count, kItmSymbolCount);
  EXPECT_EQ(t->options1->count, kItmOption1Count);
  EXPECT_EQ(t->options2->count, kItmOption2Count);
  EXPECT_EQ(t->messages->count, kItmMessageCount);
  EXPECT_EQ(t->settings, nullptr);
  EXPECT_EQ(t->modelImage, nullptr);
  EXPECT_EQ(t->resModule1, nullptr);
  EXPECT_EQ(t->resModule2, nullptr);
}

TEST(ItmGetValueMapBlock, BlocksOfTheFourTwoBlockItems) {
  const SettingItemStatic* rows = ItmGetStaticItemTable()->rows;
  for (uint32_t id : {92u, 94u, 120u, 121u}) {
    // Indexing by id - 1 holds only for ids up to 1554, which covers these four.
    const ItemValueMap* map = rows[id - 1].valueMap;
    ASSERT_NE(map, nullptr) << id;
    const ItemValueMap* second = ItmGetValueMapBlock(map, 1);
    ASSERT_NE(second, nullptr);
    // A zero shown value in the first entry marks an empty block, so a non-zero one proves that
    // the second block has content.
    EXPECT_NE(second->shown, 0u) << id;
    EXPECT_GT(second, map);
  }
  // Every other map has an empty second block, so reading it stays inside the map.
  const ItemValueMap* orient = rows[6].valueMap;
  ASSERT_NE(orient, nullptr);
  EXPECT_EQ(ItmGetValueMapBlock(orient, 1)->shown, 0u);
  EXPECT_EQ(ItmGetValueMapBlock(orient, 0), orient);
  // Only blocks 0 and 1 exist; other indexes give null, not an address outside the map.
  EXPECT_EQ(ItmGetValueMapBlock(orient, 2), nullptr);
  EXPECT_EQ(ItmGetValueMapBlock(orient, -1), nullptr);
  EXPECT_EQ(ItmGetValueMapBlock(nullptr, 0), nullptr);
}

}  // namespace
