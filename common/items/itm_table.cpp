// The item table: the template context, the per-context copy of the static item table and the
// item lookups over a context's rows. Owns the process-wide re-base index of ItmFindById.
// Never writes a static row, and never trusts a context's table to be dense: a lookup hands
// out a row only when the row carries the id asked for.
#include "common/items/itm_table.h"

#include <atomic>
#include <cstdlib>
#include <cstring>

#include "ui64/engine/common/ui_services.h"

namespace {

SymbolTable s_symbols = {kItmSymbolCount, g_ItmSymbols};
OptionNameTable s_options1 = {kItmOption1Count, g_ItmOptions1};
OptionNameTable s_options2 = {kItmOption2Count, g_ItmOptions2};
MessageNameTable s_messages = {kItmMessageCount, g_ItmMessages};
const SettingItemStaticTable s_staticItems = {kItmItemCount, g_ItmStaticItems};

// The rows are constant data; the header only points at them because every context's table
// has this shape. A write through it is a bug, and faults.
SettingItemTable s_templateItems = {kItmItemCount, const_cast<SettingItem*>(g_ItmTemplateRows)};

// The template's work block stays zero-filled: every context starts from a copy of it.
WorkBlock s_templateWork = {};

DriverContext s_template = {
    nullptr,          // printer
    nullptr,          // printer2
    0,                // pageId
    &s_templateItems, // itemTable
    // The static pages: every context copies them (the renderer reads them in place); like the
    // item rows, never written through this pointer.
    const_cast<PageTable*>(&g_UiStaticPageTable),
    &s_symbols,
    &s_options1,
    &s_options2,
    &s_messages,
    // The build's constant record; like the rows above, never written through this pointer.
    const_cast<ModelRecord*>(&g_EnvModelRecord),
    nullptr,          // settings
    nullptr,          // modelImage
    &s_templateWork,
    nullptr,          // resModule1
    nullptr,          // resModule2
};

// The per-context copy is one block: header, rows, side records.
struct ItemTableBlock {
  SettingItemTable header;
  SettingItem rows[kItmItemCount];
  SettingItemRefs refs[kItmItemCount];
};

// Row index (from 1) of the first row of the 10001 block: where an id stops following its
// predecessor. Computed once per process; every table is a copy of the static one, so threads
// that race here compute the same value.
std::atomic<int32_t> s_rebaseIndex{0};

int32_t RebaseIndex() {
  int32_t i = s_rebaseIndex.load(std::memory_order_relaxed);
  if (i > 0) return i;
  i = kItmItemCount;
  for (int32_t k = 1; k < kItmItemCount; ++k) {
    if (g_ItmStaticItems[k - 1].id + 1 != g_ItmStaticItems[k].id) {
      i = k;
      break;
    }
  }
  s_rebaseIndex.store(i, std::memory_order_relaxed);
  return i;
}

bool HasId(const SettingItem& row, uint32_t id) { return (row.id & 0xFFFF) == id; }

// Ids off the dense ranges: the first and last rows, then bisection over sorted ids, then a
// backward scan for a table that is not sorted.
SettingItem* SearchRows(SettingItem* rows, int32_t count, uint32_t id) {
  if (HasId(rows[0], id)) return &rows[0];
  if (HasId(rows[count - 1], id)) return &rows[count - 1];
  int32_t low = 0;
  int32_t high = count - 1;
  while (low + 1 < high) {
    int32_t middle = (low + high) / 2;
    uint32_t mid = rows[middle].id & 0xFFFF;
    if (mid == id) return &rows[middle];
    if (mid < id) {
      low = middle;
    } else {
      high = middle;
    }
  }
  for (int32_t k = count - 1; k >= 0; --k) {
    if (HasId(rows[k], id)) return &rows[k];
  }
  return nullptr;
}

int32_t RowCount(const SettingItemTable* table) {
  if (!table || !table->rows) return 0;
  int32_t count = static_cast<int16_t>(table->count);
  return count > 0 ? count : 0;
}

}  // namespace

DriverContext* ItmGetTemplateContext() { return &s_template; }

const SettingItemStaticTable* ItmGetStaticItemTable() { return &s_staticItems; }

namespace {

// Fills a zeroed block from the static rows, its pointers into itself.
void FillItemTable(ItemTableBlock* block) {
  block->header.count = s_staticItems.count;
  block->header.rows = block->rows;
  for (int32_t k = 0; k < kItmItemCount; ++k) {
    const SettingItemStatic& from = g_ItmStaticItems[k];
    SettingItem& to = block->rows[k];
    to.id = from.id;
    to.uiNumber = from.uiNumber;
    to.descriptor = from.descriptor;
    to.offset = from.offset;
    to.storeKind = from.storeKind;
    to.section = from.section;
    to.key = from.key;
    to.textKind = from.textKind;
    to.stateBits = from.stateBits & kItmStateMask;
    to.refs = &block->refs[k];
    to.refs->valueMap = from.valueMap;
    to.refs->fieldName = from.fieldName;
    to.notifyFlags = 0;
  }
}

// Every context starts from the same table: it is filled once per process, and each copy
// only points its rows at its own references. Static storage, not the heap: the library can
// be unloaded, and a block only its static pointer knew would then be lost.
const ItemTableBlock* ItemTablePrototype() {
  static ItemTableBlock prototype;  // zero-filled, as FillItemTable expects
  static const bool filled = (FillItemTable(&prototype), true);
  (void)filled;
  return &prototype;
}

}  // namespace

SettingItemTable* ItmCopyItemTable() {
  const ItemTableBlock* prototype = ItemTablePrototype();
  auto* block = static_cast<ItemTableBlock*>(std::malloc(sizeof(ItemTableBlock)));
  if (!block) return nullptr;
  std::memcpy(static_cast<void*>(block), prototype, sizeof(ItemTableBlock));
  block->header.rows = block->rows;
  for (int32_t k = 0; k < kItmItemCount; ++k) block->rows[k].refs = &block->refs[k];
  return &block->header;
}

void ItmFreeItemTable(SettingItemTable* table) {
  if (!table || table == &s_templateItems) return;
  // The header is the first member of its block.
  std::free(reinterpret_cast<ItemTableBlock*>(table));
}

SettingItem* ItmFindById(const DriverContext* ctx, uint32_t itemId) {
  if (!ctx) return nullptr;
  int32_t count = RowCount(ctx->itemTable);
  if (count == 0) return nullptr;
  SettingItem* rows = ctx->itemTable->rows;
  uint32_t id = itemId & 0xFFFF;
  if (id == 0) return nullptr;
  // The dense ranges are found by direct index: ids above 10000 are re-based so that 10001
  // lands on the first row of its block.
  uint32_t b = id > kItmExtIdBase ? id - kItmExtIdBase + static_cast<uint32_t>(RebaseIndex()) : id;
  if (b <= static_cast<uint32_t>(count) && HasId(rows[b - 1], id)) return &rows[b - 1];
  // Anything else is a gap id (1555-10000, above 10434) or a table that is not dense: the
  // slot the index points at belongs to another item, so only a row with this id will do.
  return SearchRows(rows, count, id);
}

SettingItem* ItmFindByUiNumber(const DriverContext* ctx, uint32_t uiNumber) {
  if (!ctx) return nullptr;
  uint32_t ui = uiNumber & 0xFFFF;
  // 0 means "no UI item number"; it must not bind a control to the first row without one.
  if (ui == 0) return nullptr;
  int32_t count = RowCount(ctx->itemTable);
  SettingItem* rows = count ? ctx->itemTable->rows : nullptr;
  for (int32_t k = 0; k < count; ++k) {
    if ((rows[k].uiNumber & 0xFFFF) == ui) return &rows[k];
  }
  const SymbolEntry* symbol = ItmFindSymbolByUiNumber(ui);
  if (!symbol || symbol->itemId == 0) return nullptr;
  return ItmFindById(ctx, symbol->itemId);
}

const WCHAR* ItmGetName(const DriverContext* ctx, uint32_t itemId) {
  const SettingItem* row = ItmFindById(ctx, itemId);
  if (!row || !row->refs) return nullptr;
  return row->refs->fieldName;
}

const ItemValueMap* ItmGetValueMapBlock(const ItemValueMap* map, int block) {
  if (!map || block < 0 || block > 1) return nullptr;
  if (block == 0) return map;
  while (map->shown != 0) ++map;
  return map + 1;
}
