// Lookups in the name tables: symbols, the two option-name tables and the message names.
// The symbol and option tables are always those of the template context; the message table is
// the context's own (every context shares the template's). The model compiler looks names up
// once per word it reads, so names and (item, option) pairs of the static tables are indexed
// once per process; the index keeps the first row of each key, as a search from the top would.
// Never follows a null name or table.
#include <cstring>
#include <utility>
#include <unordered_map>
#include <vector>

#include "common/items/itm_table.h"

uint32_t ItmHashName(const char* name, uint32_t* length) {
  size_t bytes = std::strlen(name);
  *length = static_cast<uint32_t>(bytes);
  return ItmHashNameBytes(name, bytes);
}

namespace {

// Name to the first row holding it: open addressing over ItmHashName. A lookup reads
// the name once (length and hash together) and compares bytes only on a full hash match.
template <typename Row>
class NameMap {
 public:
  void Build(std::vector<const Row*> rows) {
    uint32_t capacity = 16;
    while (capacity < rows.size() * 2 + 2) capacity *= 2;  // at most half full
    slots_.assign(capacity, Slot{});
    mask_ = capacity - 1;
    for (const Row* row : rows) {
      uint32_t length = 0;
      uint32_t hash = ItmHashName(row->name, &length);
      Slot& slot = slots_[SlotOf(row->name, length, hash)];
      if (slot.row == nullptr) slot = Slot{row, row->name, hash, length};  // the first row stays
    }
  }
  const Row* Find(const char* name) const {
    if (slots_.empty()) return nullptr;
    uint32_t length = 0;
    uint32_t hash = ItmHashName(name, &length);
    return slots_[SlotOf(name, length, hash)].row;
  }
  const Row* Find(const char* name, size_t length) const {
    // A name of 4 GiB or more is in no table (slot lengths are 32-bit).
    if (slots_.empty() || length > UINT32_MAX) return nullptr;
    uint32_t hash = ItmHashNameBytes(name, length);
    return slots_[SlotOf(name, static_cast<uint32_t>(length), hash)].row;
  }

 private:
  struct Slot {
    const Row* row;    // null: empty
    const char* name;  // the row's, held here so a match reads the row only once found
    uint32_t hash;
    uint32_t length;
  };
  // The slot holding the name, else the empty slot where it would go.
  uint32_t SlotOf(const char* name, uint32_t length, uint32_t hash) const {
    for (uint32_t i = hash & mask_;; i = (i + 1) & mask_) {
      const Slot& slot = slots_[i];
      if (slot.row == nullptr) return i;
      if (slot.hash == hash && slot.length == length &&
          std::memcmp(slot.name, name, length) == 0) {
        return i;
      }
    }
  }
  std::vector<Slot> slots_;
  uint32_t mask_ = 0;
};

// Built on first use (thread-safe static initialisation); the tables never change.
struct NameIndex {
  NameMap<SymbolEntry> symbols;
  NameMap<OptionNameEntry> options;
  std::unordered_map<uint32_t, const OptionNameEntry*> optionIds;  // item << 16 | option
};

void IndexOptions(NameIndex& x, std::vector<const OptionNameEntry*>& named,
                  const OptionNameTable* table) {
  if (!table || !table->rows) return;
  for (int64_t k = 0; k < table->count; ++k) {
    const OptionNameEntry& e = table->rows[k];
    if (e.name) named.push_back(&e);
    x.optionIds.emplace((uint32_t{e.itemId} << 16) | static_cast<uint16_t>(e.optionId), &e);
  }
}

const NameIndex& Index() {
  static const NameIndex index = [] {
    NameIndex x;
    const DriverContext* t = ItmGetTemplateContext();
    std::vector<const SymbolEntry*> symbols;
    if (const SymbolTable* s = t->symbols; s && s->rows)
      for (int64_t k = 0; k < s->count; ++k)
        if (s->rows[k].name) symbols.push_back(&s->rows[k]);
    x.symbols.Build(std::move(symbols));
    std::vector<const OptionNameEntry*> options;
    IndexOptions(x, options, t->options1);  // the first table wins
    IndexOptions(x, options, t->options2);
    x.options.Build(std::move(options));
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
  return Index().symbols.Find(name);
}

const SymbolEntry* ItmFindSymbolByNameBytes(const char* name, size_t length) {
  if (!name) return nullptr;
  return Index().symbols.Find(name, length);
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
  return Index().options.Find(name);
}

const OptionNameEntry* ItmFindOptionByNameBytes(const char* name, size_t length) {
  if (!name) return nullptr;
  return Index().options.Find(name, length);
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
