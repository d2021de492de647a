// The page and control tables of the property-sheet engine and their lookups: by dialog id,
// by page symbol, by control id and by the symbol a control is bound to, and the static
// pages-per-sheet table, the owner-drawn item sizes and the printer picture's click zones.
// The static tables are generated from ui64/engine/tables/ (gen_ui_tables.py); this file owns
// no other data and searches the context's copy of the page table. Never hands out a row of
// another context. The lookups by UI item number walk the context's copy; the others are
// placeholders until the tables are built: they find nothing.
#include <iterator>

#include "common/base/context.h"
#include "ui64/engine/common/ui_services.h"

// Will find the page of the context's page table with that dialog id.
PageDesc* UiFindPage(DriverContext*, uint16_t) { return nullptr; }

// Will find the first page whose symbol equals the name.
PageDesc* UiFindPageByName(DriverContext*, const char*) { return nullptr; }

// Will find the control with that id on the page, or on every page in table order.
ControlDesc* UiFindControl(DriverContext*, PageDesc*, uint16_t) { return nullptr; }

// Will find the control bound to the UI item number of the named symbol.
ControlDesc* UiFindControlBySymbolName(DriverContext*, PageDesc*, const char*) { return nullptr; }

// Placeholder until the page table is built: no page has controls to hand out.
ControlDesc* UiGetPageControl(PageDesc*, int) { return nullptr; }

// Placeholder until the page table is built: every dialog counts as a settings dialog.
int UiIsSettingsDialog(uint16_t) { return 1; }

// Placeholder until the item-size table is built: the generated table holds only its end row.
extern const ItemSizeEntry g_UiItemSizes[];
const ItemSizeEntry* UiGetItemSizeTable() { return g_UiItemSizes; }

// Placeholder until the item-size table is built: no control has a size of its own.
const ItemSizeEntry* UiFindItemSize(uint16_t) { return nullptr; }

// Placeholders until the click-zone tables are built: the generated tables hold only their
// end rows.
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
