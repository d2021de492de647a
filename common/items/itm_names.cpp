// Lookups in the name tables: symbols, the two option-name tables and the message names.
// The symbol and option tables are always those of the template context; the message table is
// the context's own (every context shares the template's). Linear searches: they serve the
// model compiler and the pages, never a setting access. Never follows a null name or table.
#include <cstring>

#include "items/itm_table.h"

namespace {

const SymbolTable* Symbols() { return ItmGetTemplateContext()->symbols; }

const MessageNameTable* Messages(const DriverContext* ctx) {
  return (ctx ? ctx : ItmGetTemplateContext())->messages;
}

int64_t Count(const MessageNameTable* table) {
  return table && table->rows && table->count > 0 ? table->count : 0;
}

const OptionNameEntry* FindOptionIn(const OptionNameTable* table, uint16_t item, uint16_t option) {
  if (!table || !table->rows) return nullptr;
  for (int64_t k = 0; k < table->count; ++k) {
    const OptionNameEntry& e = table->rows[k];
    if (e.itemId == item && static_cast<uint16_t>(e.optionId) == option) return &e;
  }
  return nullptr;
}

const OptionNameEntry* FindOptionNameIn(const OptionNameTable* table, const char* name) {
  if (!table || !table->rows) return nullptr;
  for (int64_t k = 0; k < table->count; ++k) {
    const OptionNameEntry& e = table->rows[k];
    if (e.name && std::strcmp(e.name, name) == 0) return &e;
  }
  return nullptr;
}

}  // namespace

const SymbolEntry* ItmFindSymbolByUiNumber(uint32_t uiNumber) {
  const SymbolTable* table = Symbols();
  if (!table || !table->rows) return nullptr;
  uint16_t value = static_cast<uint16_t>(uiNumber);
  for (int64_t k = 0; k < table->count; ++k) {
    if (table->rows[k].value == value) return &table->rows[k];
  }
  return nullptr;
}

const SymbolEntry* ItmFindSymbolByName(const char* name) {
  const SymbolTable* table = Symbols();
  if (!name || !table || !table->rows) return nullptr;
  for (int64_t k = 0; k < table->count; ++k) {
    const SymbolEntry& e = table->rows[k];
    if (e.name && std::strcmp(e.name, name) == 0) return &e;
  }
  return nullptr;
}

const OptionNameEntry* ItmFindOption(uint32_t itemId, uint32_t optionId) {
  const DriverContext* t = ItmGetTemplateContext();
  uint16_t item = static_cast<uint16_t>(itemId);
  uint16_t option = static_cast<uint16_t>(optionId);
  const OptionNameEntry* e = FindOptionIn(t->options1, item, option);
  return e ? e : FindOptionIn(t->options2, item, option);
}

const OptionNameEntry* ItmFindOptionByName(const char* name) {
  if (!name) return nullptr;
  const DriverContext* t = ItmGetTemplateContext();
  const OptionNameEntry* e = FindOptionNameIn(t->options1, name);
  return e ? e : FindOptionNameIn(t->options2, name);
}

int32_t ItmGetMessageCount(const DriverContext* ctx) {
  return static_cast<int32_t>(Count(Messages(ctx)));
}

const MessageNameEntry* ItmGetMessageEntry(const DriverContext* ctx, int32_t index) {
  const MessageNameTable* table = Messages(ctx);
  if (index < 0 || index >= Count(table)) return nullptr;
  return &table->rows[index];
}

const MessageNameEntry* ItmFindMessage(const DriverContext* ctx, uint32_t messageId) {
  const MessageNameTable* table = Messages(ctx);
  uint16_t id = static_cast<uint16_t>(messageId);
  for (int64_t k = 0; k < Count(table); ++k) {
    if (table->rows[k].messageId == id) return &table->rows[k];
  }
  return nullptr;
}

const MessageNameEntry* ItmFindMessageByName(const DriverContext* ctx, const char* name) {
  if (!name) return nullptr;
  const MessageNameTable* table = Messages(ctx);
  for (int64_t k = 0; k < Count(table); ++k) {
    const MessageNameEntry& e = table->rows[k];
    if (e.name && std::strcmp(e.name, name) == 0) return &e;
  }
  return nullptr;
}
