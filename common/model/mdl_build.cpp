// The image builder: measures a parse state, lays every record out in one zero-filled block
// (rule blocks, then features, then strings, then the header at offset 0) and frees the parse
// state. Owns the layout rules of mdl_image.h on the writing side: padding, back-to-front
// lists, variant gathering and the key table, the block-number lookups. Every write is
// bounded by the block's capacity; a layout that would not fit fails instead of overrunning.
// Never leaves compile-time addresses in an image: links are offsets from the block's start.
#include <cstdint>
#include <cstring>

#include "common/model/mdl_image.h"
#include "common/model/mdl_judge.h"
#include "common/model/mdl_reader.h"

const int32_t g_MdlImgGroupOrder[kMdlImgGroupCount] = {
    kMdlGroupJobStart, kMdlGroupJobEnd, kMdlGroupDocReset, kMdlGroupPageStart, kMdlGroupPageEnd,
};

// ---- Small shared rules ----

uint32_t MdlCommandNodeSize(uint64_t kind) {
  switch (kind) {
    case kMdlCmdGroupType: return sizeof(ImgGroupTypeNode);
    case kMdlCmdStringType: return sizeof(ImgStringNode);
    case kMdlCmdNested: return sizeof(ImgNestedNode);
    case kMdlCmdFontType: return sizeof(ImgCommandHead);
    default: return 0;
  }
}

MdlImgOptionFamily MdlImgFamilyOf(uint16_t uiType) {
  switch (static_cast<uint16_t>(uiType & ~kMdlUiFlags)) {
    case kMdlUiPickOne:
    case kMdlUiPickMany: return kMdlImgList;
    case kMdlUiBoolean: return kMdlImgBoolean;
    case kMdlUiNumeric: return kMdlImgNumeric;
    case kMdlUiString: return kMdlImgString;
    case kMdlUiPickPage: return kMdlImgPage;
    case kMdlUiPickSlot: return kMdlImgSlot;
    case kMdlUiFontTbl: return kMdlImgFontTbl;
    default: return kMdlImgNoOptions;
  }
}

static uint64_t Pad8(uint64_t bytes) { return (bytes + 7) & ~uint64_t{7}; }

uint64_t MdlPaddedStringSize(const char* text) {
  return text == nullptr ? 0 : Pad8(std::strlen(text) + 1);
}

static uint64_t WideLength(const WCHAR* text) {
  uint64_t length = 0;
  while (text[length] != 0) ++length;
  return length;
}

uint64_t MdlPaddedWideStringSize(const WCHAR* text) {
  return text == nullptr ? 0 : Pad8(2 * WideLength(text) + 2);
}

uint32_t MdlJudgeCodeSize(const JudgeCode* code, uint64_t maxBytes) {
  if (code == nullptr) return 0;
  for (uint64_t i = 0; (i + 1) * kJudgeInstrSize <= maxBytes; ++i) {
    if (code[i].kind == kJudgeOperator && code[i].value == kJudgeOpEnd) {
      return static_cast<uint32_t>((i + 1) * kJudgeInstrSize);
    }
  }
  return 0;
}

uint32_t MdlImageSize(const ModelImage* image) {
  if (image == nullptr) return 0;
  return MdlImgRead<uint32_t>(reinterpret_cast<const uint8_t*>(image) +
                              offsetof(ImgHeader, totalSize));
}

void MdlFreeImage(ModelImage* image) { MdlFree(image); }

namespace {

// Every list of the parse state links through a pointer at offset 0.
const void* NextOf(const void* record) { return MdlImgRead<const void*>(record); }

int64_t CountChain(const void* first) {
  int64_t count = 0;
  for (const void* at = first; at != nullptr; at = NextOf(at)) ++count;
  return count;
}

const OptionRecord* FirstOption(const FeatureNode* node) {
  return static_cast<const OptionRecord*>(node->options);
}

// ---- Measuring ----

uint64_t SizeListOptions(const FeatureNode* node) {
  uint64_t bytes = 0;
  for (const OptionRecord* r = FirstOption(node); r != nullptr; r = r->next) {
    bytes += sizeof(ImgOption) + MdlPaddedStringSize(r->text);
  }
  return bytes;
}

uint64_t SizeOptions(const FeatureNode* node) {
  MdlImgOptionFamily family = MdlImgFamilyOf(node->uiType);
  if (family == kMdlImgNoOptions) {
    // A type without a writer writes nothing, yet the image is as large as a list of its
    // records would be: 24 bytes and the padded text per record. A value record cannot be
    // walked as a list; it counts as one record whose text is the one at the list record's
    // text position (the False text of the Boolean record such types keep).
    switch (MdlOptionKindOf(node->uiType)) {
      case kMdlKindBoolean: {
        const auto* value = static_cast<const BooleanValueRecord*>(node->options);
        return sizeof(ImgOption) + MdlPaddedStringSize(value->falseText);
      }
      case kMdlKindNumeric:
      case kMdlKindString: return sizeof(ImgOption);  // no text in these records
      default: return SizeListOptions(node);
    }
  }
  uint64_t bytes = 0;
  switch (family) {
    case kMdlImgBoolean: {
      const auto* value = static_cast<const BooleanValueRecord*>(node->options);
      return sizeof(ImgBoolean) + MdlPaddedStringSize(value->trueText) +
             MdlPaddedStringSize(value->falseText);
    }
    case kMdlImgNumeric: return sizeof(NumericValueRecord);
    case kMdlImgString: return sizeof(StringValueRecord);
    case kMdlImgPage:
      for (const OptionRecord* r = FirstOption(node); r != nullptr; r = r->next) {
        const auto* page = static_cast<const PageOptionRecord*>(r);
        bytes += sizeof(ImgPageOption) + MdlPaddedStringSize(r->text) +
                 sizeof(ImgPaper) * static_cast<uint64_t>(CountChain(page->papers));
      }
      return bytes;
    case kMdlImgSlot:
      for (const OptionRecord* r = FirstOption(node); r != nullptr; r = r->next) {
        const auto* slot = static_cast<const SlotOptionRecord*>(r);
        uint64_t count = slot->paperCount > 0 ? static_cast<uint64_t>(slot->paperCount) : 0;
        bytes += sizeof(ImgSlotOption) + MdlPaddedStringSize(r->text) + 2 * count;
      }
      return bytes;
    case kMdlImgFontTbl:
      for (const OptionRecord* r = FirstOption(node); r != nullptr; r = r->next) {
        const auto* table = static_cast<const FontTblOptionRecord*>(r);
        bytes += sizeof(ImgFontTblOption) + MdlPaddedStringSize(r->text);
        for (int32_t i = 0; i < table->fontCount; ++i) {
          bytes += 16;
          if (table->trueTypeFaces != nullptr) {
            bytes += MdlPaddedStringSize(table->trueTypeFaces[i]);
          }
          if (table->deviceFonts != nullptr) bytes += MdlPaddedStringSize(table->deviceFonts[i]);
        }
      }
      return bytes;
    default: return SizeListOptions(node);
  }
}

uint64_t SizeEntries(const RuleBlock* list, int32_t kind, uint64_t entrySize) {
  uint64_t bytes = 0;
  for (const RuleBlock* block = list; block != nullptr; block = block->next) {
    const void* first = nullptr;
    switch (kind) {
      case kMdlBlockItem: first = block->itemEntries; break;
      case kMdlBlockAction: first = block->actionEntries; break;
      case kMdlBlockTransact: first = block->transactEntries; break;
      case kMdlBlockAlertAction: first = block->alertActionEntries; break;
      case kMdlBlockAlert: first = block->alertEntries; break;
      default: break;
    }
    bytes += entrySize * static_cast<uint64_t>(CountChain(first));
  }
  return bytes;
}

uint64_t SizeCommandGroup(const CommandBranch* branch);

uint64_t SizeCommandNodes(const CommandGroupNode* node) {
  uint64_t bytes = 0;
  for (; node != nullptr; node = node->next) {
    bytes += MdlCommandNodeSize(node->kind);
    if (node->kind == kMdlCmdNested) bytes += SizeCommandGroup(node->branch);
  }
  return bytes;
}

uint64_t SizeCommandGroup(const CommandBranch* branch) {
  if (branch == nullptr) return 0;
  return sizeof(ImgBranch) + SizeCommandNodes(branch->trueList) +
         SizeCommandNodes(branch->falseList);
}

uint64_t SizeFontList(IdListEntry* const* list, int32_t count) {
  if (list == nullptr || count <= 0) return 0;
  uint64_t bytes = 8 * static_cast<uint64_t>(count);
  for (int32_t i = 0; i < count && list[i] != nullptr; ++i) {
    bytes += sizeof(ImgIdListEntry) + MdlPaddedStringSize(list[i]->name);
  }
  return bytes;
}

}  // namespace

uint64_t MdlSizeRuleBlocks(const ModelParseState* state) {
  if (state == nullptr) return 0;
  uint64_t bytes = 0;
  for (const RuleBlock* judge = state->judges; judge != nullptr; judge = judge->next) {
    if (judge->code != nullptr) bytes += judge->codeSize;
  }
  bytes += SizeEntries(state->items, kMdlBlockItem, sizeof(ImgItemRule));
  bytes += SizeEntries(state->actions, kMdlBlockAction, sizeof(ImgAction));
  bytes += SizeEntries(state->transacts, kMdlBlockTransact, sizeof(ImgTransact));
  bytes += SizeEntries(state->alertActions, kMdlBlockAlertAction, sizeof(ImgAlertAction));
  bytes += SizeEntries(state->alerts, kMdlBlockAlert, sizeof(ImgAlert));
  bytes += sizeof(ImgExclusive) * static_cast<uint64_t>(CountChain(state->exclusives));
  return bytes;
}

uint64_t MdlSizeFeatures(const ModelParseState* state) {
  if (state == nullptr || state->header == nullptr) return 0;
  uint64_t bytes = 0;
  for (const FeatureNode* node = state->header->features; node != nullptr; node = node->next) {
    bytes += sizeof(ImgFeature);
    if (node->command != nullptr) {
      bytes += sizeof(ImgOptionCommand) + MdlPaddedStringSize(node->command->firstCommand) +
               MdlPaddedStringSize(node->command->secondCommand);
    }
    if (node->baseId == 0 && node->options != nullptr) bytes += SizeOptions(node);
  }
  return bytes;
}

uint64_t MdlSizeStrings(const ModelParseState* state) {
  if (state == nullptr || state->header == nullptr) return 0;
  const ModelImageHeader* header = state->header;
  uint64_t bytes = 0;
  for (const CommandStringEntry* s = state->commandStrings; s != nullptr; s = s->next) {
    bytes += MdlPaddedStringSize(s->text);
  }
  bytes += MdlPaddedWideStringSize(header->uiResDllName);
  bytes += MdlPaddedWideStringSize(header->excDepDllName);
  for (int32_t group : g_MdlImgGroupOrder) {
    bytes += SizeCommandGroup(*MdlCommandGroupField(state->header, group));
  }
  bytes += SizeFontList(header->deviceFonts, header->deviceFontCount);
  bytes += SizeFontList(header->fontCartridges, header->fontCartridgeCount);
  return bytes;
}

// ---- Writing ----

namespace {

// A record already written, found again by a 16-bit key: a block by its number (link: tagged
// link of its first record, 0 when it has none), an Exclusive record by its UI item number
// (link: plain offset), a command string by its number (link: text offset; length: bytes with
// the terminator).
struct KeyedLink {
  uint64_t link;
  uint64_t length;
  uint16_t key;
};

// The links of one list in list order, with a hash table of the first link of every key. The
// lookups of the image (first block of a number, first Exclusive record of an item, first
// string of a number) were walks of the whole list per reference; the table answers the same
// first link at once.
struct KeyedLinks {
  KeyedLink* links;  // `count` used, in list order
  int32_t* slots;    // index + 1 of the first link of a key; 0: empty
  uint32_t mask;     // slots - 1, a power of two minus one
  int32_t count;
};

// One entry of the variant key table.
struct VariantKey {
  int32_t listOffset;
  uint16_t key;
};

struct Builder {
  uint8_t* image;
  uint64_t capacity;
  bool failed;
  ModelParseState* state;
  ImgHeader header;
  KeyedLinks blocks[kMdlBlockKindCount];
  KeyedLinks exclusives;  // in the order of state->exclusives
  KeyedLinks strings;     // in the order of state->commandStrings
  VariantKey* keys;
  int32_t keyCount;
};

// Copies bytes at the offset when they fit; a write that would not fit fails the build.
uint64_t Put(Builder* b, uint64_t at, const void* data, uint64_t bytes) {
  if (b->failed || at > b->capacity || bytes > b->capacity - at) {
    b->failed = true;
    return at;
  }
  if (bytes != 0) std::memcpy(b->image + at, data, bytes);
  return at + bytes;
}

template <typename T>
uint64_t PutRecord(Builder* b, uint64_t at, const T& record) {
  return Put(b, at, &record, sizeof(T));
}

template <typename T>
T* NewArray(Builder* b, int64_t count) {
  if (count <= 0) return nullptr;
  auto* array = static_cast<T*>(MdlAllocZeroed(sizeof(T) * static_cast<size_t>(count)));
  if (array == nullptr) b->failed = true;
  return array;
}

// Room for `count` links and their table, in one block (the build fails without memory).
void NewKeyedLinks(Builder* b, KeyedLinks* table, int64_t count) {
  *table = KeyedLinks{};
  if (count <= 0) return;
  if (count > INT32_MAX / 4) {
    b->failed = true;
    return;
  }
  uint64_t slots = 2;
  while (slots < static_cast<uint64_t>(count) * 2) slots *= 2;  // at most half full
  uint64_t bytes = sizeof(KeyedLink) * static_cast<uint64_t>(count) + sizeof(int32_t) * slots;
  auto* block = static_cast<uint8_t*>(MdlAllocZeroed(static_cast<size_t>(bytes)));
  if (block == nullptr) {
    b->failed = true;
    return;
  }
  table->links = reinterpret_cast<KeyedLink*>(block);
  table->slots = reinterpret_cast<int32_t*>(block + sizeof(KeyedLink) * count);
  table->mask = static_cast<uint32_t>(slots - 1);
}

uint32_t SlotOf(uint16_t key, uint32_t mask) { return (key * 0x9E3779B1u >> 7) & mask; }

// Appends the link; the table keeps the first link of every key.
void AddKeyedLink(KeyedLinks* table, uint16_t key, uint64_t link, uint64_t length) {
  int32_t index = table->count++;
  table->links[index] = KeyedLink{link, length, key};
  for (uint32_t i = SlotOf(key, table->mask);; i = (i + 1) & table->mask) {
    if (table->slots[i] == 0) {
      table->slots[i] = index + 1;
      return;
    }
    if (table->links[table->slots[i] - 1].key == key) return;  // an earlier one wins
  }
}

// The first link added with the key, or null.
const KeyedLink* FindKeyedLink(const KeyedLinks& table, uint16_t key) {
  if (table.slots == nullptr) return nullptr;
  for (uint32_t i = SlotOf(key, table.mask); table.slots[i] != 0; i = (i + 1) & table.mask) {
    const KeyedLink& found = table.links[table.slots[i] - 1];
    if (found.key == key) return &found;
  }
  return nullptr;
}

void FreeKeyedLinks(KeyedLinks* table) {
  MdlFree(table->links);  // the slots share its block
  *table = KeyedLinks{};
}

}  // namespace

// The padded narrow string; its offset goes to *link (0 for null).
static uint64_t MdlWriteNarrowString(Builder* b, uint64_t at, const char* text, uint64_t* link) {
  *link = 0;
  if (text == nullptr) return at;
  uint64_t bytes = std::strlen(text) + 1;
  uint64_t padded = Pad8(bytes);
  if (b->failed || at > b->capacity || padded > b->capacity - at) {
    b->failed = true;
    return at;
  }
  Put(b, at, text, bytes);  // the padding is already zero
  *link = at;
  return at + padded;
}

static uint64_t MdlWriteWideString(Builder* b, uint64_t at, const WCHAR* text, uint64_t* link) {
  *link = 0;
  if (text == nullptr) return at;
  uint64_t bytes = 2 * WideLength(text) + 2;
  uint64_t padded = Pad8(bytes);
  if (b->failed || at > b->capacity || padded > b->capacity - at) {
    b->failed = true;
    return at;
  }
  Put(b, at, text, bytes);
  *link = at;
  return at + padded;
}

// The parse records of a list in an array, so the list can be written from its end. Null (and
// a failed build) without memory; null with count 0 for an empty list.
static const void** MdlListToArray(Builder* b, const void* first, int64_t* count) {
  *count = CountChain(first);
  auto** array = NewArray<const void*>(b, *count);
  if (array == nullptr) return nullptr;
  int64_t i = 0;
  for (const void* at = first; at != nullptr; at = NextOf(at)) array[i++] = at;
  return array;
}

// ---- Offset lookups (block numbers compared as 16 bits, kind bits dropped) ----

static uint64_t BlockLookup(const Builder* b, int32_t kind, uint64_t reference) {
  uint16_t number = static_cast<uint16_t>(reference & 0xFFFF);
  if (number == 0) return 0;
  const KeyedLink* block = FindKeyedLink(b->blocks[kind], number);
  return block != nullptr ? block->link : 0;
}

static uint64_t MdlJudgeOffset(uint64_t number, const Builder* b) {
  return BlockLookup(b, kMdlBlockJudge, number);
}
static uint64_t MdlItemOffset(uint64_t number, const Builder* b) {
  return BlockLookup(b, kMdlBlockItem, number);
}
static uint64_t MdlActionOffset(uint64_t number, const Builder* b) {
  return BlockLookup(b, kMdlBlockAction, number);
}
static uint64_t MdlTransactOffset(uint64_t number, const Builder* b) {
  return BlockLookup(b, kMdlBlockTransact, number);
}
static uint64_t MdlAlertActionOffset(uint64_t number, const Builder* b) {
  return BlockLookup(b, kMdlBlockAlertAction, number);
}
static uint64_t MdlAlertOffset(uint64_t number, const Builder* b) {
  return BlockLookup(b, kMdlBlockAlert, number);
}

// The plain offset of the first Exclusive record with the UI item number, 0 when none.
static uint64_t MdlExclusiveOffset(uint32_t uiItem, const Builder* b) {
  const KeyedLink* record = FindKeyedLink(b->exclusives, static_cast<uint16_t>(uiItem));
  return record != nullptr ? record->link : 0;
}

// The text offset of the first CommandString with the number, its length to *length.
static uint64_t MdlCommandStringOffset(int64_t number, const Builder* b, uint64_t* length) {
  *length = 0;
  uint16_t wanted = static_cast<uint16_t>(number);
  if (wanted == 0) return 0;
  const KeyedLink* string = FindKeyedLink(b->strings, wanted);
  if (string == nullptr) return 0;
  *length = string->length;
  return string->link;
}

// ---- Rule-block area ----

// Writes the blocks of one entry kind; `fill` turns a parse entry into its image record with
// the given next link.
template <typename Entry, typename Record, typename Fill>
static uint64_t WriteEntryBlocks(Builder* b, uint64_t at, int32_t kind, Fill fill) {
  RuleBlock* list = *MdlRuleList(b->state, kind);
  NewKeyedLinks(b, &b->blocks[kind], CountChain(list));
  for (RuleBlock* block = list; block != nullptr && !b->failed; block = block->next) {
    const void* first = nullptr;
    std::memcpy(&first, &block->code, sizeof(first));  // the union's entry pointer
    AddKeyedLink(&b->blocks[kind], static_cast<uint16_t>(block->number),
                 first != nullptr ? MdlTagOffset(at) : 0, 0);
    for (const auto* entry = static_cast<const Entry*>(first); entry != nullptr;
         entry = entry->next) {
      uint64_t next = entry->next != nullptr ? MdlTagOffset(at + sizeof(Record)) : 0;
      at = PutRecord(b, at, fill(entry, next));
    }
  }
  return at;
}

static uint64_t MdlWriteRuleBlocks(Builder* b, uint64_t at) {
  // 1. Judge code in file order.
  NewKeyedLinks(b, &b->blocks[kMdlBlockJudge], CountChain(b->state->judges));
  for (RuleBlock* judge = b->state->judges; judge != nullptr && !b->failed; judge = judge->next) {
    bool hasCode = judge->code != nullptr && judge->codeSize != 0;
    AddKeyedLink(&b->blocks[kMdlBlockJudge], static_cast<uint16_t>(judge->number),
                 hasCode ? MdlTagOffset(at) : 0, 0);
    if (hasCode) at = Put(b, at, judge->code, judge->codeSize);
  }
  // 2-6. Entries, each kind after the kinds it refers to.
  at = WriteEntryBlocks<ItemRuleEntry, ImgItemRule>(
      b, at, kMdlBlockItem, [b](const ItemRuleEntry* e, uint64_t next) {
        ImgItemRule r{};
        r.next = next;
        r.hideJudge = MdlJudgeOffset(e->hideJudge, b);
        r.greyJudge = MdlJudgeOffset(e->greyJudge, b);
        r.lockJudge = MdlJudgeOffset(e->lockJudge, b);
        r.optionId = e->optionId;
        return r;
      });
  at = WriteEntryBlocks<ActionEntry, ImgAction>(
      b, at, kMdlBlockAction, [](const ActionEntry* e, uint64_t next) {
        ImgAction r{};
        r.next = next;
        r.targetId = e->targetId;
        r.isCommand = e->isCommand;
        r.value = e->value;
        return r;
      });
  at = WriteEntryBlocks<TransactEntry, ImgTransact>(
      b, at, kMdlBlockTransact, [b](const TransactEntry* e, uint64_t next) {
        ImgTransact r{};
        r.next = next;
        r.judge = MdlJudgeOffset(e->judge, b);
        r.actions = MdlActionOffset(e->actionsRef, b);
        return r;
      });
  at = WriteEntryBlocks<AlertActionEntry, ImgAlertAction>(
      b, at, kMdlBlockAlertAction, [b](const AlertActionEntry* e, uint64_t next) {
        ImgAlertAction r{};
        r.next = next;
        r.answer = e->answer;
        r.transacts = MdlTransactOffset(e->transactsRef, b);
        r.pageId = e->pageId;
        r.controlId = e->controlId;
        return r;
      });
  at = WriteEntryBlocks<AlertEntry, ImgAlert>(
      b, at, kMdlBlockAlert, [b](const AlertEntry* e, uint64_t next) {
        ImgAlert r{};
        r.next = next;
        r.judge = MdlJudgeOffset(e->judge, b);
        r.messageId = e->messageId;
        r.icon = e->icon;
        r.buttons = e->buttons;
        r.timing = e->timing;
        r.alertActions = MdlAlertActionOffset(e->alertActionsRef, b);
        return r;
      });
  // 7. Exclusive records, contiguous, chained by plain offsets.
  NewKeyedLinks(b, &b->exclusives, CountChain(b->state->exclusives));
  b->header.exclusives = b->state->exclusives != nullptr && !b->failed ? at : 0;
  for (const ExclusiveRecord* e = b->state->exclusives; e != nullptr && !b->failed; e = e->next) {
    AddKeyedLink(&b->exclusives, e->uiItem, at, 0);
    ImgExclusive r{};
    r.next = e->next != nullptr ? at + sizeof(ImgExclusive) : 0;
    r.hideJudge = MdlJudgeOffset(e->hideJudge, b);
    r.greyJudge = MdlJudgeOffset(e->greyJudge, b);
    r.itemRules = MdlItemOffset(e->itemRules, b);
    r.alertList = MdlAlertOffset(e->alertList, b);
    r.changeTransacts = MdlTransactOffset(e->changeTransacts, b);
    r.secondTransacts = MdlTransactOffset(e->secondTransacts, b);
    r.lockJudge = MdlJudgeOffset(e->lockJudge, b);
    r.uiItem = e->uiItem;
    at = PutRecord(b, at, r);
  }
  return at;
}

// ---- Features area ----

// Moves every node with a base id that follows a node without one to the head of the list,
// then builds the key table: one entry per distinct key of those nodes, in list order.
static void MdlGatherVariantFeatures(Builder* b) {
  FeatureNode** head = &b->state->header->features;
  FeatureNode* previous = nullptr;
  bool seenBase = false;
  int64_t variants = 0;
  for (FeatureNode* node = *head; node != nullptr;) {
    FeatureNode* next = node->next;
    if (node->baseId != 0) variants++;
    if (node->baseId != 0 && seenBase) {
      previous->next = next;
      node->next = *head;
      *head = node;
    } else {
      if (node->baseId == 0) seenBase = true;
      previous = node;
    }
    node = next;
  }
  b->keys = NewArray<VariantKey>(b, variants);
  for (FeatureNode* node = *head; node != nullptr && b->keys != nullptr; node = node->next) {
    if (node->baseId == 0) continue;
    uint16_t key = (node->uiType & kMdlUiIdentity) ? node->baseId : node->uiItem;
    bool known = false;
    for (int32_t i = 0; i < b->keyCount && !known; ++i) known = b->keys[i].key == key;
    if (!known) b->keys[b->keyCount++] = {0, key};
  }
}

static VariantKey* FindKey(Builder* b, uint16_t key) {
  for (int32_t i = 0; i < b->keyCount; ++i) {
    if (b->keys[i].key == key) return &b->keys[i];
  }
  return nullptr;
}

// PickOne, PickMany: text, record, from the last option to the first.
static uint64_t MdlWriteListOptions(Builder* b, uint64_t at, const FeatureNode* node,
                                    uint64_t* link) {
  int64_t count = 0;
  const void** options = MdlListToArray(b, node->options, &count);
  uint64_t next = 0;
  for (int64_t i = count - 1; i >= 0 && !b->failed; --i) {
    const auto* option = static_cast<const OptionRecord*>(options[i]);
    ImgOption r{next, option->optionId, 0};
    at = MdlWriteNarrowString(b, at, option->text, &r.text);
    next = at;
    at = PutRecord(b, at, r);
  }
  MdlFree(options);
  *link = next;
  return at;
}

static uint64_t MdlWriteBooleanValue(Builder* b, uint64_t at, const FeatureNode* node,
                                     uint64_t* link) {
  const auto* value = static_cast<const BooleanValueRecord*>(node->options);
  ImgBoolean r{value->value, 0, 0};
  at = MdlWriteNarrowString(b, at, value->trueText, &r.trueText);
  at = MdlWriteNarrowString(b, at, value->falseText, &r.falseText);
  *link = at;
  return PutRecord(b, at, r);
}

static uint64_t MdlWriteNumericValue(Builder* b, uint64_t at, const FeatureNode* node,
                                     uint64_t* link) {
  *link = at;
  return PutRecord(b, at, *static_cast<const NumericValueRecord*>(node->options));
}

static uint64_t MdlWriteStringValue(Builder* b, uint64_t at, const FeatureNode* node,
                                    uint64_t* link) {
  *link = at;
  return PutRecord(b, at, *static_cast<const StringValueRecord*>(node->options));
}

// The paper entries of one PickPage option, from the last to the first; the head to *link.
static uint64_t MdlWritePageOptionList(Builder* b, uint64_t at, const PaperEntry* first,
                                       uint64_t* link) {
  int64_t count = 0;
  const void** papers = MdlListToArray(b, first, &count);
  uint64_t next = 0;
  for (int64_t i = count - 1; i >= 0 && !b->failed; --i) {
    const auto* paper = static_cast<const PaperEntry*>(papers[i]);
    ImgPaper r{};
    std::memcpy(&r, paper, sizeof(r));  // same layout past the link
    r.next = next;
    next = at;
    at = PutRecord(b, at, r);
  }
  MdlFree(papers);
  *link = next;
  return at;
}

static uint64_t MdlWritePageOptions(Builder* b, uint64_t at, const FeatureNode* node,
                                    uint64_t* link) {
  int64_t count = 0;
  const void** options = MdlListToArray(b, node->options, &count);
  uint64_t next = 0;
  for (int64_t i = count - 1; i >= 0 && !b->failed; --i) {
    const auto* option = static_cast<const PageOptionRecord*>(options[i]);
    ImgPageOption r{};
    r.base.next = next;
    r.base.optionId = option->optionId;
    r.paperWidth = option->paperWidth;
    r.paperLength = option->paperLength;
    at = MdlWritePageOptionList(b, at, option->papers, &r.papers);
    at = MdlWriteNarrowString(b, at, option->text, &r.base.text);
    next = at;
    at = PutRecord(b, at, r);
  }
  MdlFree(options);
  *link = next;
  return at;
}

static uint64_t MdlWriteSlotOptions(Builder* b, uint64_t at, const FeatureNode* node,
                                    uint64_t* link) {
  int64_t count = 0;
  const void** options = MdlListToArray(b, node->options, &count);
  uint64_t next = 0;
  for (int64_t i = count - 1; i >= 0 && !b->failed; --i) {
    const auto* option = static_cast<const SlotOptionRecord*>(options[i]);
    ImgSlotOption r{};
    r.base.next = next;
    r.base.optionId = option->optionId;
    if (option->paperCount > 0) {
      // Unpadded: what follows may start at any even offset.
      uint64_t bytes = 2 * static_cast<uint64_t>(option->paperCount);
      r.paperCount = option->paperCount;
      r.paperIds = at;
      if (option->paperIds != nullptr) {
        Put(b, at, option->paperIds, bytes);
      } else if (at > b->capacity || bytes > b->capacity - at) {
        b->failed = true;
      }
      at += bytes;
    }
    at = MdlWriteNarrowString(b, at, option->text, &r.base.text);
    next = at;
    at = PutRecord(b, at, r);
  }
  MdlFree(options);
  *link = next;
  return at;
}

// The i-th name of a parse-time name array, or null.
static const char* NameAt(char* const* names, int32_t i) {
  return names != nullptr ? names[i] : nullptr;
}

static uint64_t MdlWriteFontTblOptions(Builder* b, uint64_t at, const FeatureNode* node,
                                       uint64_t* link) {
  int64_t count = 0;
  const void** options = MdlListToArray(b, node->options, &count);
  uint64_t next = 0;
  for (int64_t i = count - 1; i >= 0 && !b->failed; --i) {
    const auto* option = static_cast<const FontTblOptionRecord*>(options[i]);
    ImgFontTblOption r{};
    r.base.next = next;
    r.base.optionId = option->optionId;
    int32_t fonts = option->fontCount > 0 ? option->fontCount : 0;
    uint64_t* faces = NewArray<uint64_t>(b, fonts);
    uint64_t* devices = NewArray<uint64_t>(b, fonts);
    for (int32_t f = 0; f < fonts && !b->failed; ++f) {
      at = MdlWriteNarrowString(b, at, NameAt(option->trueTypeFaces, f), &faces[f]);
      at = MdlWriteNarrowString(b, at, NameAt(option->deviceFonts, f), &devices[f]);
    }
    if (fonts > 0 && !b->failed) {
      r.fontCount = fonts;
      r.trueTypeFaces = at;
      at = Put(b, at, faces, 8 * static_cast<uint64_t>(fonts));
      r.deviceFonts = at;
      at = Put(b, at, devices, 8 * static_cast<uint64_t>(fonts));
    }
    MdlFree(faces);
    MdlFree(devices);
    at = MdlWriteNarrowString(b, at, option->text, &r.base.text);
    next = at;
    at = PutRecord(b, at, r);
  }
  MdlFree(options);
  *link = next;
  return at;
}

using OptionWriter = uint64_t (*)(Builder* b, uint64_t at, const FeatureNode* node,
                                  uint64_t* link);

// The option writers by the type word without the Identity and TypeUnknown flags.
static const struct {
  uint16_t type;
  OptionWriter write;
} kOptionWriters[] = {
    {kMdlUiPickOne, MdlWriteListOptions},     {kMdlUiPickMany, MdlWriteListOptions},
    {kMdlUiBoolean, MdlWriteBooleanValue},    {kMdlUiNumeric, MdlWriteNumericValue},
    {kMdlUiString, MdlWriteStringValue},      {kMdlUiPickPage, MdlWritePageOptions},
    {kMdlUiPickSlot, MdlWriteSlotOptions},    {kMdlUiFontTbl, MdlWriteFontTblOptions},
};

static OptionWriter FindOptionWriter(uint16_t uiType) {
  uint16_t type = static_cast<uint16_t>(uiType & ~kMdlUiFlags);
  for (const auto& row : kOptionWriters) {
    if (row.type == type) return row.write;
  }
  return nullptr;
}

static uint64_t MdlWriteFeatures(Builder* b, uint64_t at) {
  MdlGatherVariantFeatures(b);
  int64_t count = 0;
  const void** nodes = MdlListToArray(b, b->state->header->features, &count);
  uint64_t next = 0;
  for (int64_t i = count - 1; i >= 0 && !b->failed; --i) {
    const auto* node = static_cast<const FeatureNode*>(nodes[i]);
    ImgFeature r{};
    if (node->baseId == 0) {
      OptionWriter write = FindOptionWriter(node->uiType);
      if (write != nullptr && node->options != nullptr) at = write(b, at, node, &r.options);
      if (VariantKey* key = FindKey(b, node->uiItem)) {
        key->listOffset = static_cast<int32_t>(r.options);
      }
    } else if (node->options != nullptr) {
      uint16_t key = (node->uiType & kMdlUiIdentity) ? node->baseId : node->uiItem;
      if (const VariantKey* entry = FindKey(b, key)) {
        r.options = static_cast<uint32_t>(entry->listOffset);
      }
    }
    if (node->command != nullptr) {
      ImgOptionCommand command{};
      at = MdlWriteNarrowString(b, at, node->command->firstCommand, &command.firstCommand);
      at = MdlWriteNarrowString(b, at, node->command->secondCommand, &command.secondCommand);
      r.command = at;
      at = PutRecord(b, at, command);
    }
    r.exclusive = MdlExclusiveOffset(node->uiItem, b);
    r.next = next;
    r.uiItem = node->uiItem;
    r.baseId = node->baseId;
    r.itemId = node->itemId;
    r.uiType = node->uiType;
    r.defaultOption = node->defaultOption;
    next = at;
    at = PutRecord(b, at, r);
    // A node with a base id takes its item's slot only when no node took it.
    int32_t slot = MdlFeatureSlotIndex(node->itemId);
    if (slot >= 0 && (node->baseId == 0 || b->header.slots[slot] == 0)) {
      b->header.slots[slot] = next;
    }
  }
  MdlFree(nodes);
  b->header.features = next;
  return at;
}

// ---- Strings area ----

static uint64_t MdlWriteCommandGroup(Builder* b, uint64_t at, const CommandBranch* branch,
                                     uint64_t* link);

// A node list from its last node to its first; the head to *link.
static uint64_t MdlWriteCommandNodes(Builder* b, uint64_t at, const CommandGroupNode* first,
                                     uint64_t* link) {
  int64_t count = 0;
  const void** nodes = MdlListToArray(b, first, &count);
  uint64_t next = 0;
  for (int64_t i = count - 1; i >= 0 && !b->failed; --i) {
    const auto* node = static_cast<const CommandGroupNode*>(nodes[i]);
    ImgCommandHead head{next, node->kind};
    switch (node->kind) {
      case kMdlCmdGroupType: {
        ImgGroupTypeNode r{head, node->uiItem, node->baseId, 0};
        next = at;
        at = PutRecord(b, at, r);
        break;
      }
      case kMdlCmdStringType: {
        ImgStringNode r{head, 0, 0};
        r.text = MdlCommandStringOffset(node->stringNumber, b, &r.length);
        next = at;
        at = PutRecord(b, at, r);
        break;
      }
      case kMdlCmdNested: {
        ImgNestedNode r{head, 0};
        at = MdlWriteCommandGroup(b, at, node->branch, &r.branch);
        next = at;
        at = PutRecord(b, at, r);
        break;
      }
      case kMdlCmdFontType:
        next = at;
        at = PutRecord(b, at, head);
        break;
      default:
        break;  // no node of another kind reaches an image
    }
  }
  MdlFree(nodes);
  *link = next;
  return at;
}

static uint64_t MdlWriteCommandGroup(Builder* b, uint64_t at, const CommandBranch* branch,
                                     uint64_t* link) {
  *link = 0;
  if (branch == nullptr) return at;
  ImgBranch r{MdlJudgeOffset(branch->judge, b), 0, 0};
  at = MdlWriteCommandNodes(b, at, branch->trueList, &r.trueList);
  at = MdlWriteCommandNodes(b, at, branch->falseList, &r.falseList);
  *link = at;
  return PutRecord(b, at, r);
}

// Names and entries in array order, stopping at the count or a missing entry, then the
// pointer array. The number of entries written goes to *written.
static uint64_t MdlWriteFontList(Builder* b, uint64_t at, IdListEntry* const* list,
                                 int32_t count, uint64_t* link, int32_t* written) {
  *link = 0;
  *written = 0;
  if (list == nullptr || count <= 0) return at;
  uint64_t* entries = NewArray<uint64_t>(b, count);
  int32_t i = 0;
  for (; i < count && list[i] != nullptr && !b->failed; ++i) {
    ImgIdListEntry r{list[i]->fontId, 0, 0};
    at = MdlWriteNarrowString(b, at, list[i]->name, &r.name);
    entries[i] = at;
    at = PutRecord(b, at, r);
  }
  // A list whose first entry is missing has nothing to point at.
  *link = i > 0 ? at : 0;
  *written = i;
  at = Put(b, at, entries, 8 * static_cast<uint64_t>(count));
  MdlFree(entries);
  return at;
}

static uint64_t MdlWriteStrings(Builder* b, uint64_t at) {
  ModelParseState* state = b->state;
  ModelImageHeader* parsed = state->header;
  NewKeyedLinks(b, &b->strings, CountChain(state->commandStrings));
  for (const CommandStringEntry* s = state->commandStrings; s != nullptr && !b->failed;
       s = s->next) {
    uint64_t offset = 0;
    at = MdlWriteNarrowString(b, at, s->text, &offset);
    AddKeyedLink(&b->strings, static_cast<uint16_t>(s->number), offset,
                 s->text != nullptr ? std::strlen(s->text) + 1 : 0);
  }
  at = MdlWriteWideString(b, at, parsed->uiResDllName, &b->header.uiResDllName);
  at = MdlWriteWideString(b, at, parsed->excDepDllName, &b->header.excDepDllName);
  for (int32_t g = 0; g < kMdlImgGroupCount; ++g) {
    const CommandBranch* branch = *MdlCommandGroupField(parsed, g_MdlImgGroupOrder[g]);
    at = MdlWriteCommandGroup(b, at, branch, &b->header.groups[g]);
  }
  at = MdlWriteFontList(b, at, parsed->deviceFonts, parsed->deviceFontCount,
                        &b->header.deviceFonts, &b->header.deviceFontCount);
  at = MdlWriteFontList(b, at, parsed->fontCartridges, parsed->fontCartridgeCount,
                        &b->header.fontCartridges, &b->header.fontCartridgeCount);
  return at;
}

// ---- The whole image ----

int32_t MdlSerializeModel(uint8_t* image, uint64_t capacity, ModelParseState* state) {
  if (image == nullptr || state == nullptr || state->header == nullptr ||
      capacity < kMdlImageHeaderSize) {
    MdlFreeParseState(state);
    return 0;
  }
  Builder b{};
  b.image = image;
  b.capacity = capacity;
  b.state = state;
  uint64_t at = MdlWriteRuleBlocks(&b, kMdlImageHeaderSize);
  at = MdlWriteFeatures(&b, at);
  MdlWriteStrings(&b, at);
  std::memcpy(b.header.fileVersion, state->header->fileVersion, sizeof(b.header.fileVersion));
  b.header.fileVersion[15] = 0;
  b.header.totalSize = static_cast<uint32_t>(capacity);
  Put(&b, 0, &b.header, sizeof(b.header));
  for (KeyedLinks& blocks : b.blocks) FreeKeyedLinks(&blocks);
  FreeKeyedLinks(&b.exclusives);
  FreeKeyedLinks(&b.strings);
  MdlFree(b.keys);
  MdlFreeParseState(state);
  return b.failed ? 0 : 1;
}

ModelImage* MdlBuildImage(ModelParseState* state) {
  if (state == nullptr) return nullptr;
  uint64_t rules = MdlSizeRuleBlocks(state);
  uint64_t total = kMdlImageHeaderSize + rules + MdlSizeFeatures(state) + MdlSizeStrings(state);
  // Every tagged link targets the rule-block area, so its end bounds them all.
  if (kMdlImageHeaderSize + rules > kMdlTaggedOffsetLimit || total > kMdlImageSizeLimit) {
    MdlFreeParseState(state);
    return nullptr;
  }
  auto* image = static_cast<uint8_t*>(MdlAllocZeroed(static_cast<size_t>(total)));
  if (image == nullptr) {
    MdlFreeParseState(state);
    return nullptr;
  }
  MdlImgWrite(image + offsetof(ImgHeader, totalSize), static_cast<uint32_t>(total));
  if (MdlSerializeModel(image, total, state) != 1) {
    MdlFree(image);
    return nullptr;
  }
  return reinterpret_cast<ModelImage*>(image);
}
