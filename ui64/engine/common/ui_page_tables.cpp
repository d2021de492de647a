// The page and control tables of the property-sheet engine and their lookups: by dialog id,
// by page symbol, by control id and by the symbol a control is bound to, and the static
// pages-per-sheet table, the owner-drawn item sizes and the printer picture's click zones.
// The static tables are generated from ui64/engine/tables/ (gen_ui_tables.py); this file owns
// no other data and searches the context's copy of the page table. Never hands out a row of
// another context.
#include <cstring>
#include <iterator>
#include <vector>

#include "common/base/context.h"
#include "common/items/itm_table.h"
#include "ui64/engine/common/ui_services.h"

namespace {

// The context's pages, or null when it has none.
const PageTable* PagesOf(const DriverContext* ctx) {
  if (!ctx || !ctx->pageTable || !ctx->pageTable->rows) return nullptr;
  return ctx->pageTable;
}

}  // namespace

PageDesc* UiFindPage(DriverContext* ctx, uint16_t dialog_id) {
  const PageTable* table = PagesOf(ctx);
  if (!table) return nullptr;
  for (int64_t i = 0; i < table->count; ++i) {
    if (table->rows[i].dialogId == dialog_id) return &table->rows[i];
  }
  return nullptr;
}

namespace {

// The static pages by name, built on first use (the table never changes): the model compiler
// asks once per Action target and AlertAction page, and most targets name no page. Open
// addressing at most a quarter full over the hash the item tables use, so a name of no page
// mostly ends on an empty slot at once. Keeps the first row of a name, as the walk below
// finds it.
struct StaticPageIndex {
  struct Slot {
    int64_t row;  // -1: empty
    uint32_t hash;
    uint32_t length;
  };
  std::vector<Slot> slots;
  uint32_t mask = 0;
  // The slot holding the name, or the empty slot where it would go.
  uint32_t SlotOf(const PageTable& table, const char* name, uint32_t length,
                  uint32_t hash) const {
    uint32_t at = hash & mask;
    for (; slots[at].row >= 0; at = (at + 1) & mask) {
      const Slot& slot = slots[at];
      if (slot.hash == hash && slot.length == length &&
          std::memcmp(table.rows[slot.row].symbol, name, length) == 0) {
        break;
      }
    }
    return at;
  }
};

const StaticPageIndex& StaticPageNames() {
  static const StaticPageIndex index = [] {
    StaticPageIndex x;
    const PageTable& table = g_UiStaticPageTable;
    uint32_t capacity = 16;
    while (table.rows && capacity < static_cast<uint64_t>(table.count) * 4) capacity *= 2;
    x.slots.assign(capacity, StaticPageIndex::Slot{-1, 0, 0});
    x.mask = capacity - 1;
    for (int64_t i = 0; table.rows && i < table.count; ++i) {
      const char* name = table.rows[i].symbol;
      if (!name) continue;
      uint32_t length = static_cast<uint32_t>(std::strlen(name));
      uint32_t hash = ItmHashNameBytes(name, length);
      StaticPageIndex::Slot& slot = x.slots[x.SlotOf(table, name, length, hash)];
      if (slot.row < 0) slot = StaticPageIndex::Slot{i, hash, length};  // the first row stays
    }
    return x;
  }();
  return index;
}

}  // namespace

// Exact, case-sensitive: the file pages are told apart by name only.
PageDesc* UiFindPageByName(DriverContext* ctx, const char* symbol) {
  if (!symbol) return nullptr;
  return UiFindPageByNameBytes(ctx, symbol, std::strlen(symbol));
}

PageDesc* UiFindPageByNameBytes(DriverContext* ctx, const char* symbol, size_t length) {
  if (!symbol) return nullptr;
  const PageTable* table = PagesOf(ctx ? ctx : ItmGetTemplateContext());
  if (!table) return nullptr;
  // A context's own copy may have been changed: only the static rows are looked up by index.
  if (table == &g_UiStaticPageTable) {
    if (length > UINT32_MAX) return nullptr;  // no page name is that long
    const StaticPageIndex& names = StaticPageNames();
    uint32_t hash = ItmHashNameBytes(symbol, length);
    uint32_t at = names.SlotOf(*table, symbol, static_cast<uint32_t>(length), hash);
    int64_t row = names.slots[at].row;
    return row >= 0 ? &table->rows[row] : nullptr;
  }
  for (int64_t i = 0; i < table->count; ++i) {
    const char* name = table->rows[i].symbol;
    if (name && std::strncmp(name, symbol, length) == 0 && name[length] == 0) {
      return &table->rows[i];
    }
  }
  return nullptr;
}

ControlDesc* UiGetPageControl(PageDesc* page, int index) {
  if (!page || !page->controls || index < 0 || index >= page->controlCount) return nullptr;
  return &page->controls[index];
}

namespace {

ControlDesc* FindIdOnPage(PageDesc* page, uint16_t control_id) {
  for (int i = 0; ControlDesc* control = UiGetPageControl(page, i); ++i) {
    if (control->controlId == control_id) return control;
  }
  return nullptr;
}

}  // namespace

// A null page searches the pages in table order, so an id used on several pages is found on
// the earliest one.
ControlDesc* UiFindControl(DriverContext* ctx, PageDesc* page, uint16_t control_id) {
  if (page) return FindIdOnPage(page, control_id);
  const PageTable* table = PagesOf(ctx);
  if (!table) return nullptr;
  for (int64_t i = 0; i < table->count; ++i) {
    if (ControlDesc* control = FindIdOnPage(&table->rows[i], control_id)) return control;
  }
  return nullptr;
}

ControlDesc* UiFindControlBySymbolName(DriverContext* ctx, PageDesc* page, const char* symbol) {
  if (!symbol) return nullptr;
  const SymbolEntry* entry = ItmFindSymbolByName(symbol);
  if (!entry) return nullptr;
  return UiFindControlByUiNumber(ctx, page, entry->value);
}

// Status and version only show information: confirming them changes no setting.
int UiIsSettingsDialog(uint16_t dialog_id) {
  return (dialog_id == 1020 || dialog_id == 1025) ? 0 : 1;
}

extern const ItemSizeEntry g_UiItemSizes[];
const ItemSizeEntry* UiGetItemSizeTable() { return g_UiItemSizes; }

// Some ids have several rows (a control shared by pages); the first one answers.
const ItemSizeEntry* UiFindItemSize(uint16_t control_id) {
  if (control_id == 0) return nullptr;
  for (const ItemSizeEntry* row = g_UiItemSizes; row->controlId != 0; ++row) {
    if (row->controlId == control_id) return row;
  }
  return nullptr;
}

extern const TrayZoneEntry g_UiSourceZones[];
extern const TrayZoneEntry g_UiOutputZones[];
const TrayZoneEntry* UiGetSourceZoneTable(const ModelImage*) { return g_UiSourceZones; }
const TrayZoneEntry* UiGetOutputZoneTable(const ModelImage*) { return g_UiOutputZones; }

namespace {

ControlDesc* FindOnPage(PageDesc* page, uint16_t ui_number) {
  if (!page || !page->controls) return nullptr;
  for (int16_t i = 0; i < page->controlCount; ++i) {
    ControlDesc* control = &page->controls[i];
    if (static_cast<uint16_t>(control->uiNumber) == ui_number) return control;
  }
  return nullptr;
}

}  // namespace

ControlDesc* UiFindControlByUiNumber(DriverContext* ctx, PageDesc* page, uint16_t ui_number) {
  if (!ctx || ui_number == 0) return nullptr;
  if (page) return FindOnPage(page, ui_number);
  const PageTable* table = ctx->pageTable;
  if (!table || !table->rows) return nullptr;
  for (int64_t i = 0; i < table->count; ++i) {
    if (ControlDesc* control = FindOnPage(&table->rows[i], ui_number)) return control;
  }
  return nullptr;
}

// The pages per sheet of each vdmNUPPOSTKind value, in kind order.
const NupEntry* UiGetNupTable(int32_t* count) {
  static constexpr NupEntry kNupTable[] = {{0, 1}, {1, 2}, {2, 4}, {3, 9}, {4, 16}};
  if (count) *count = static_cast<int32_t>(std::size(kNupTable));
  return kNupTable;
}
