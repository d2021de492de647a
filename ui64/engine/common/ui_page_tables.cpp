// The page and control tables of the property-sheet engine and their lookups: by dialog id,
// by page symbol, by control id and by the symbol a control is bound to, and the static
// pages-per-sheet table, the owner-drawn item sizes and the printer picture's click zones.
// The static tables are generated from ui64/engine/tables/ (gen_ui_tables.py); this file owns
// no other data and searches the context's copy of the page table. Never hands out a row of
// another context.
#include <cstring>
#include <iterator>
#include <string_view>
#include <unordered_map>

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
// asks once per Action target and AlertAction page, and most targets name no page. Keeps the
// first row of a name, as the walk below finds it.
const std::unordered_map<std::string_view, int64_t>& StaticPageNames() {
  static const std::unordered_map<std::string_view, int64_t> names = [] {
    std::unordered_map<std::string_view, int64_t> map;
    const PageTable& table = g_UiStaticPageTable;
    if (table.rows) {
      map.reserve(static_cast<size_t>(table.count));
      for (int64_t i = 0; i < table.count; ++i) {
        if (const char* name = table.rows[i].symbol) map.try_emplace(name, i);
      }
    }
    return map;
  }();
  return names;
}

}  // namespace

// Exact, case-sensitive: the file pages are told apart by name only.
PageDesc* UiFindPageByName(DriverContext* ctx, const char* symbol) {
  if (!symbol) return nullptr;
  const PageTable* table = PagesOf(ctx ? ctx : ItmGetTemplateContext());
  if (!table) return nullptr;
  // A context's own copy may have been changed: only the static rows are looked up by index.
  if (table == &g_UiStaticPageTable) {
    const auto& names = StaticPageNames();
    auto found = names.find(symbol);
    return found == names.end() ? nullptr : &table->rows[found->second];
  }
  for (int64_t i = 0; i < table->count; ++i) {
    const char* name = table->rows[i].symbol;
    if (name && std::strcmp(name, symbol) == 0) return &table->rows[i];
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
