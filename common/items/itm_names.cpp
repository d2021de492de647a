// Lookups in the name tables: symbols, the two option-name tables and the message names.
// The symbol and option tables are always those of the template context; the message table is
// the context's own (every context shares the template's). The model compiler looks names up
// once per word it reads, so names and (item, option) pairs of the static tables are indexed
// once per process; the index keeps the first row of each key, as a search from the top would.
// Never follows a null name or table.
#include <cstring>
#include <string_view>
#include <unordered_map>

#include "items/itm_table.h"

namespace {

// Built on first use (thread-safe static initialisation); the tables never change.
struct NameIndex {
  std::unordered_map<std::string_view, const SymbolEntry*> symbols;
  std::unordered_map<std::string_view, const OptionNameEntry*> options;
  std::unordered_map<uint32_t, const OptionNameEntry*> optionIds;  // item << 16 | option
};

void IndexOptions(NameIndex& x, const OptionNameTable* table) {
  if (!table || !table->rows) return;
  for (int64_t k = 0; k < table->count; ++k) {
    const OptionNameEntry& e = table->rows[k];
    if (e.name) x.options.emplace(e.name, &e);
    x.optionIds.emplace((uint32_t{e.itemId} << 16) | static_cast<uint16_t>(e.optionId), &e);
  }
}

const NameIndex& Index() {
  static const NameIndex index = [] {
    NameIndex x;
    const DriverContext* t = ItmGetTemplateContext();
    if (const SymbolTable* s = t->symbols; s && s->rows)
      for (int64_t k = 0; k < s->count; ++k)
        if (s->rows[k].name) x.symbols.emplace(s->rows[k].name, &s->rows[k]);
    IndexOptions(x, t->options1);  // the first table wins
    IndexOptions(x, t->options2);
    return x;
  }();
  return index;
}

const SymbolTable* Symbols() { return ItmGetTemplateContext()->symbols; }

const MessageNameTable* Messages(const DriverContext* ctx) {
  return (ctx ? ctx : ItmGetTemplateContext())->messages;
}

int64_t Count(const MessageNameTable* table) {
  return table && table->rows && table->count > 0 ? table->count : 0;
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
  if (!name) return nullptr;
  const auto& map = Index().symbols;
  auto it = map.find(name);
  return it == map.end() ? nullptr : it->second;
}

const OptionNameEntry* ItmFindOption(uint32_t itemId, uint32_t optionId) {
  uint32_t key = (static_cast<uint32_t>(static_cast<uint16_t>(itemId)) << 16) |
                 static_cast<uint16_t>(optionId);
  const auto& map = Index().optionIds;
  auto it = map.find(key);
  return it == map.end() ? nullptr : it->second;
}

const OptionNameEntry* ItmFindOptionByName(const char* name) {
  if (!name) return nullptr;
  const auto& map = Index().options;
  auto it = map.find(name);
  return it == map.end() ? nullptr : it->second;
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
