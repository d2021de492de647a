// The parse index: tail pointers of the state's lists and open-addressing tables of the first
// block name per kind, the first Judge per number and the first feature node per UI item (and
// per UI item and base id). Owns its tables and nothing else: keys point at names the name
// lists own, values at records the state owns. Any allocation failure drops the whole index
// and the handlers walk the lists from then on, so a failure here never changes a result.
// Never keeps a key after its name entry is freed (MdlIndexClearBlockNames is called wherever
// the name lists are emptied).
#include "common/model/mdl_parse_index.h"

#include <atomic>
#include <cassert>
#include <cstring>

#include "common/items/itm_table.h"

namespace {

std::atomic<int32_t> g_failIndexAfter{-1};

void* IndexAlloc(size_t bytes) {
  int32_t left = g_failIndexAfter.load(std::memory_order_relaxed);
  if (left == 0) return nullptr;
  if (left > 0) g_failIndexAfter.store(left - 1, std::memory_order_relaxed);
  return MdlAllocZeroed(bytes);
}

constexpr uint32_t kFirstCapacity = 16;           // slots of a new table; a power of two
constexpr uint32_t kMaxCapacity = uint32_t{1} << 28;
// The densest text of named blocks written by hand or by a tool holds one every few hundred
// bytes: a table sized for one per this many bytes seldom grows, and a sparser text only
// leaves it emptier.
constexpr uint64_t kTextBytesPerBlock = 512;
// The largest first table a size asks for: beyond it a table grows as before.
constexpr uint32_t kMaxFirstCapacity = uint32_t{1} << 16;

// A table grows before it is three quarters full, so every probe ends on an empty slot.
bool NeedsGrowth(uint32_t count, uint32_t capacity) {
  return capacity == 0 || uint64_t{count + 1} * 4 > uint64_t{capacity} * 3;
}

uint32_t MixKey(uint32_t key) {
  key ^= key >> 16;
  key *= 0x7FEB352Du;
  key ^= key >> 15;
  key *= 0x846CA68Bu;
  key ^= key >> 16;
  return key;
}


// ---- 32-bit key to the first record stored under it ----

struct PointerSlot {
  void* value;  // null: empty
  uint32_t key;
};

struct PointerTable {
  PointerSlot* slots;
  uint32_t capacity;
  uint32_t count;
};

void* FindPointer(const PointerTable& table, uint32_t key) {
  if (table.slots == nullptr) return nullptr;
  uint32_t mask = table.capacity - 1;
  for (uint32_t i = MixKey(key) & mask;; i = (i + 1) & mask) {
    const PointerSlot& slot = table.slots[i];
    if (slot.value == nullptr) return nullptr;
    if (slot.key == key) return slot.value;
  }
}

PointerSlot* PointerSlotFor(PointerSlot* slots, uint32_t capacity, uint32_t key) {
  uint32_t mask = capacity - 1;
  uint32_t i = MixKey(key) & mask;
  while (slots[i].value != nullptr && slots[i].key != key) i = (i + 1) & mask;
  return &slots[i];
}

// Slots of a table's first block: room for `expected` keys below three quarters full.
uint32_t FirstCapacity(uint32_t expected) {
  uint32_t capacity = kFirstCapacity;
  while (capacity < kMaxFirstCapacity && uint64_t{expected} * 4 >= uint64_t{capacity} * 3) {
    capacity *= 2;
  }
  return capacity;
}

bool GrowPointers(PointerTable* table, uint32_t expected) {
  uint32_t capacity = table->capacity == 0 ? FirstCapacity(expected) : table->capacity * 2;
  if (capacity > kMaxCapacity) return false;
  auto* slots = static_cast<PointerSlot*>(IndexAlloc(sizeof(PointerSlot) * capacity));
  if (slots == nullptr) return false;
  for (uint32_t i = 0; i < table->capacity; ++i) {
    if (table->slots[i].value != nullptr) {
      *PointerSlotFor(slots, capacity, table->slots[i].key) = table->slots[i];
    }
  }
  MdlFree(table->slots);
  table->slots = slots;
  table->capacity = capacity;
  return true;
}

// Stores the record under the key unless the key has one already: the first one stays.
bool InsertPointer(PointerTable* table, uint32_t key, void* value, uint32_t expected = 0) {
  assert(value != nullptr);
  if (NeedsGrowth(table->count, table->capacity) && !GrowPointers(table, expected)) return false;
  PointerSlot* slot = PointerSlotFor(table->slots, table->capacity, key);
  if (slot->value == nullptr) {
    *slot = PointerSlot{value, key};
    table->count++;
  }
  return true;
}

void FreePointers(PointerTable* table) {
  MdlFree(table->slots);
  *table = PointerTable{};
}

// ---- Block name to the number of its first entry ----

// A name of up to eight bytes is held in its slot: a lookup then reads no name entry, which
// lies anywhere in the parse's records and is seldom in the cache.
constexpr uint32_t kHeldNameBytes = 8;
constexpr uint8_t kLongName = kHeldNameBytes + 2;

struct NameSlot {
  // Up to eight bytes: the name's bytes, zero-filled; longer: the address of the name, owned
  // by the name entry.
  uint64_t key;
  uint32_t hash;
  uint16_t number;
  uint8_t length;  // 0: empty; 1-9: 0-8 bytes held in key, plus 1; kLongName: key is the address
};

// The key and the length field of a slot for the `length` bytes at name.
uint64_t HeldKey(const char* name, uint32_t length) {
  if (length > kHeldNameBytes) return reinterpret_cast<uintptr_t>(name);
  return ItmLoadShortBytes(name, length);
}
uint8_t LengthField(uint32_t length) {
  return length > kHeldNameBytes ? kLongName : static_cast<uint8_t>(length + 1);
}

struct NameTable {
  NameSlot* slots;
  uint32_t capacity;
  uint32_t count;
};

// Whether the stored name is the `length` bytes at name. Names hold no zero byte, so the
// stored name's terminator ends the loop where it is the shorter.
bool IsName(const char* stored, const char* name, uint32_t length) {
  for (uint32_t i = 0; i < length; ++i) {
    if (stored[i] != name[i]) return false;
  }
  return stored[length] == 0;
}

// Whether the slot holds the `length` bytes at name, whose key is `key`.
bool SlotHolds(const NameSlot& slot, const char* name, uint32_t length, uint64_t key,
               uint32_t hash) {
  if (slot.hash != hash || slot.length != LengthField(length)) return false;
  if (slot.length != kLongName) return slot.key == key;
  return IsName(reinterpret_cast<const char*>(static_cast<uintptr_t>(slot.key)), name, length);
}

// The slot holding the `length` bytes at name, else the empty slot where they would go.
NameSlot* NameSlotFor(NameSlot* slots, uint32_t capacity, const char* name, uint32_t length,
                      uint32_t hash) {
  uint32_t mask = capacity - 1;
  uint32_t i = hash & mask;
  uint64_t key = HeldKey(name, length);
  while (slots[i].length != 0 && !SlotHolds(slots[i], name, length, key, hash)) {
    i = (i + 1) & mask;
  }
  return &slots[i];
}

bool GrowNames(NameTable* table, uint32_t expected) {
  uint32_t capacity = table->capacity == 0 ? FirstCapacity(expected) : table->capacity * 2;
  if (capacity > kMaxCapacity) return false;
  auto* slots = static_cast<NameSlot*>(IndexAlloc(sizeof(NameSlot) * capacity));
  if (slots == nullptr) return false;
  for (uint32_t i = 0; i < table->capacity; ++i) {
    const NameSlot& old = table->slots[i];
    // Names are distinct within a table: each goes to the first empty slot of its probe.
    if (old.length == 0) continue;
    uint32_t at = old.hash & (capacity - 1);
    while (slots[at].length != 0) at = (at + 1) & (capacity - 1);
    slots[at] = old;
  }
  MdlFree(table->slots);
  table->slots = slots;
  table->capacity = capacity;
  return true;
}

// Keeps the number of the name (its entry's own copy, of `length` bytes) unless the
// name has one already: the first one stays.
bool InsertName(NameTable* table, const char* name, uint32_t length, uint16_t number,
                uint32_t expected = 0) {
  if (NeedsGrowth(table->count, table->capacity) && !GrowNames(table, expected)) return false;
  uint32_t hash = ItmHashNameBytes(name, length);
  NameSlot* slot = NameSlotFor(table->slots, table->capacity, name, length, hash);
  if (slot->length == 0) {
    *slot = NameSlot{HeldKey(name, length), hash, number, LengthField(length)};
    table->count++;
  }
  return true;
}

void FreeNames(NameTable* table) {
  MdlFree(table->slots);
  *table = NameTable{};
}

uint32_t VariantKey(uint16_t uiItem, uint16_t baseId) {
  return (uint32_t{uiItem} << 16) | baseId;
}

}  // namespace

struct MdlParseIndex {
  RuleBlock* ruleTails[kMdlBlockKindCount];
  BlockNameEntry* nameTails[kMdlBlockKindCount];
  NameTable names[kMdlBlockKindCount];
  PointerTable judges;    // 16-bit number -> first Judge
  PointerTable features;  // UI item number -> first node
  PointerTable variants;  // UI item number and base id -> first node
  CommandStringEntry* commandStringTail;
  ExclusiveRecord* exclusiveTail;
  FeatureNode* featureTail;
  PageOptionRecord* paperOption;  // the option the last paper entry went to, and that entry
  PaperEntry* paperTail;
  // Every name entry is the arena's with its name behind it (MdlIndexNamesInArena); false
  // from the first one that is not, until the lists are emptied.
  bool namesInArena;
  uint32_t expectedBlocks;  // of each kind, for a table's first size (MdlIndexExpectText)
};

// Frees the index; the state walks its lists from here on.
static void DropIndex(ModelParseState* state) {
  MdlParseIndex* index = state->index;
  if (index == nullptr) return;
  for (NameTable& table : index->names) FreeNames(&table);
  FreePointers(&index->judges);
  FreePointers(&index->features);
  FreePointers(&index->variants);
  MdlFree(index);
  state->index = nullptr;
}

// The length of an entry's name: kept in the entry by MdlRegisterBlockName, measured for an
// entry made by hand.
static uint32_t NameLength(const BlockNameEntry* entry) {
  if (entry->length != 0) return entry->length;
  return static_cast<uint32_t>(std::strlen(entry->name));
}

template <typename Record>
static Record* LastOf(Record* first) {
  if (first == nullptr) return nullptr;
  while (first->next != nullptr) first = first->next;
  return first;
}

// Indexes the records a state already holds, in list order so the first entries win.
static bool IndexExisting(ModelParseState* state, MdlParseIndex* index) {
  for (int32_t kind = 0; kind < kMdlBlockKindCount; ++kind) {
    index->ruleTails[kind] = LastOf(*MdlRuleList(state, kind));
    index->nameTails[kind] = LastOf(state->blockNames[kind]);
    // Entries from before the index may be anyone's.
    if (state->blockNames[kind] != nullptr) index->namesInArena = false;
    for (const BlockNameEntry* e = state->blockNames[kind]; e != nullptr; e = e->next) {
      if (!InsertName(&index->names[kind], e->name, NameLength(e), e->number)) return false;
    }
  }
  for (RuleBlock* judge = state->judges; judge != nullptr; judge = judge->next) {
    if (!InsertPointer(&index->judges, static_cast<uint16_t>(judge->number), judge)) return false;
  }
  FeatureNode* features = state->header != nullptr ? state->header->features : nullptr;
  for (FeatureNode* node = features; node != nullptr; node = node->next) {
    if (!InsertPointer(&index->features, node->uiItem, node) ||
        !InsertPointer(&index->variants, VariantKey(node->uiItem, node->baseId), node)) {
      return false;
    }
  }
  index->featureTail = LastOf(features);
  index->commandStringTail = LastOf(state->commandStrings);
  index->exclusiveTail = LastOf(state->exclusives);
  return true;
}

bool MdlOpenParseIndex(ModelParseState* state) {
  if (state == nullptr) return false;
  DropIndex(state);
  auto* index = static_cast<MdlParseIndex*>(IndexAlloc(sizeof(MdlParseIndex)));
  if (index == nullptr) return false;
  state->index = index;
  index->namesInArena = true;
  if (!IndexExisting(state, index)) {
    DropIndex(state);
    return false;
  }
  return true;
}

void MdlIndexExpectText(ModelParseState* state, uint64_t bytes) {
  if (state == nullptr || state->index == nullptr) return;
  uint64_t blocks = bytes / kTextBytesPerBlock;
  state->index->expectedBlocks = blocks < UINT32_MAX ? static_cast<uint32_t>(blocks) : UINT32_MAX;
}

void MdlCloseParseIndex(ModelParseState* state) {
  if (state != nullptr) DropIndex(state);
}

bool MdlHasParseIndex(const ModelParseState* state) {
  return state != nullptr && state->index != nullptr;
}

void MdlTestFailIndexAllocAfter(int32_t count) {
  g_failIndexAfter.store(count < 0 ? -1 : count, std::memory_order_relaxed);
}

// ---- Appends ----

// Links the record after the cached tail, or at the head of an empty list. The tail is the
// list's last record because only the handlers append while the index exists.
template <typename Record>
static void LinkAfter(Record** head, Record** tail, Record* record) {
  assert(*tail == nullptr ? *head == nullptr : (*tail)->next == nullptr);
  if (*tail != nullptr) {
    (*tail)->next = record;
  } else {
    *head = record;
  }
  *tail = record;
}

template <typename Record>
static void LinkAtEnd(Record** head, Record* record) {
  while (*head != nullptr) head = &(*head)->next;
  *head = record;
}

void MdlIndexAppendRuleBlock(ModelParseState* state, int32_t kind, RuleBlock* block) {
  RuleBlock** list = MdlRuleList(state, kind);
  if (list == nullptr || block == nullptr) return;
  MdlParseIndex* index = state->index;
  if (index != nullptr && kind == kMdlBlockJudge &&
      !InsertPointer(&index->judges, static_cast<uint16_t>(block->number), block,
                     index->expectedBlocks)) {
    DropIndex(state);
    index = nullptr;
  }
  if (index != nullptr) {
    LinkAfter(list, &index->ruleTails[kind], block);
  } else {
    LinkAtEnd(list, block);
  }
}

void MdlIndexAppendCommandString(ModelParseState* state, CommandStringEntry* entry) {
  if (state == nullptr || entry == nullptr) return;
  if (state->index != nullptr) {
    LinkAfter(&state->commandStrings, &state->index->commandStringTail, entry);
  } else {
    LinkAtEnd(&state->commandStrings, entry);
  }
}

void MdlIndexAppendFeature(ModelParseState* state, FeatureNode* node) {
  if (state == nullptr || state->header == nullptr || node == nullptr) return;
  MdlParseIndex* index = state->index;
  if (index != nullptr &&
      (!InsertPointer(&index->features, node->uiItem, node) ||
       !InsertPointer(&index->variants, VariantKey(node->uiItem, node->baseId), node))) {
    DropIndex(state);
    index = nullptr;
  }
  if (index != nullptr) {
    LinkAfter(&state->header->features, &index->featureTail, node);
  } else {
    LinkAtEnd(&state->header->features, node);
  }
}

void MdlIndexAppendBlockName(ModelParseState* state, int32_t kind, BlockNameEntry* entry) {
  if (state == nullptr || entry == nullptr || kind < 0 || kind >= kMdlBlockKindCount) return;
  MdlParseIndex* index = state->index;
  if (index != nullptr && !InsertName(&index->names[kind], entry->name, NameLength(entry),
                                      entry->number, index->expectedBlocks)) {
    DropIndex(state);
    index = nullptr;
  }
  if (index != nullptr) {
    if (entry->name != reinterpret_cast<char*>(entry + 1) ||
        !MdlArenaHolds(state->arena, entry)) {
      index->namesInArena = false;
    }
    LinkAfter(&state->blockNames[kind], &index->nameTails[kind], entry);
  } else {
    LinkAtEnd(&state->blockNames[kind], entry);
  }
}

void MdlIndexAppendPaper(ModelParseState* state, PageOptionRecord* option, PaperEntry* entry) {
  if (option == nullptr || entry == nullptr) return;
  MdlParseIndex* index = state != nullptr ? state->index : nullptr;
  // Option records are never freed while the index exists, so the cached option is the same
  // record, and its last paper entry the cached one.
  if (index != nullptr && index->paperOption == option && index->paperTail != nullptr) {
    LinkAfter(&option->papers, &index->paperTail, entry);
    return;
  }
  LinkAtEnd(&option->papers, entry);
  if (index != nullptr) {
    index->paperOption = option;
    index->paperTail = entry;
  }
}

ExclusiveRecord* MdlIndexLastExclusive(ModelParseState* state) {
  if (state == nullptr) return nullptr;
  if (state->index != nullptr) return state->index->exclusiveTail;
  return LastOf(state->exclusives);
}

void MdlIndexSetLastExclusive(ModelParseState* state, ExclusiveRecord* last) {
  if (state == nullptr || state->index == nullptr) return;
  assert(last == nullptr ? state->exclusives == nullptr : last->next == nullptr);
  state->index->exclusiveTail = last;
}

// ---- Lookups ----

bool MdlIndexLookupBlockName(const ModelParseState* state, const char* name, size_t length,
                             int32_t kind, int32_t* number) {
  if (state == nullptr || state->index == nullptr) return false;
  *number = 0;
  const NameTable& table = state->index->names[kind];
  if (table.slots == nullptr || length > UINT32_MAX) return true;
  auto bytes = static_cast<uint32_t>(length);
  const NameSlot* slot =
      NameSlotFor(table.slots, table.capacity, name, bytes, ItmHashNameBytes(name, bytes));
  if (slot->length != 0) *number = slot->number;
  return true;
}

bool MdlIndexFindJudge(const ModelParseState* state, int32_t number, RuleBlock** judge) {
  if (state == nullptr || state->index == nullptr) return false;
  *judge = static_cast<RuleBlock*>(
      FindPointer(state->index->judges, static_cast<uint16_t>(number)));
  return true;
}

bool MdlIndexFindFeature(const ModelParseState* state, uint16_t uiItem, FeatureNode** node) {
  if (state == nullptr || state->index == nullptr) return false;
  *node = static_cast<FeatureNode*>(FindPointer(state->index->features, uiItem));
  return true;
}

bool MdlIndexFindFeatureVariant(const ModelParseState* state, uint16_t uiItem, uint16_t baseId,
                                FeatureNode** node) {
  if (state == nullptr || state->index == nullptr) return false;
  *node = static_cast<FeatureNode*>(
      FindPointer(state->index->variants, VariantKey(uiItem, baseId)));
  return true;
}

void MdlIndexClearBlockNames(ModelParseState* state) {
  if (state == nullptr || state->index == nullptr) return;
  for (int32_t kind = 0; kind < kMdlBlockKindCount; ++kind) {
    FreeNames(&state->index->names[kind]);
    state->index->nameTails[kind] = nullptr;
  }
  state->index->namesInArena = true;
}

bool MdlIndexNamesInArena(const ModelParseState* state) {
  return state != nullptr && state->index != nullptr && state->index->namesInArena;
}
