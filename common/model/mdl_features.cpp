// Features and options of the model description: "OpenUI" / "CloseUI" blocks, option and default
// lines, and the value statements that fill option and value records. Owns the UI type table (which
// the dumps read too) and the String feature's name tables. Never reads or writes a record as a
// record of another layout: each handler first checks that the feature's type gives the records it
// needs, and a statement that does not fit is dropped instead of guessed at.
#include <cstring>

#include "common/items/itm_table.h"
#include "common/model/mdl_parse.h"
#include "common/model/mdl_parse_index.h"

const MdlNameValue g_MdlUiTypeNames[] = {
    {"PickOne", kMdlUiPickOne},       {"PickMany", kMdlUiPickMany},
    {"Boolean", kMdlUiBoolean},       {"Numeric", kMdlUiNumeric},
    {"String", kMdlUiString},         {"PickPage", kMdlUiPickPage},
    {"PickSlot", kMdlUiPickSlot},     {"FontTbl", kMdlUiFontTbl},
    {"Identity", kMdlUiIdentity},     {"TypeUnknown", kMdlUiTypeUnknown},
    {nullptr, kMdlUiPickOne},
};

const char* MdlUiTypeName(uint16_t uiType) {
  const char* name =
      MdlLookupValueName(g_MdlUiTypeNames, uiType & static_cast<uint16_t>(~kMdlUiFlags));
  return name != nullptr ? name : "other";
}

namespace {

const MdlNameValue kCharClassNames[] = {
    {"MultiByte", kMdlCharMultiByte}, {"ASCII", kMdlCharAscii}, {"Numeric", kMdlCharNumeric},
    {"Capital", kMdlCharCapital},     {"Small", kMdlCharSmall}, {nullptr, kMdlCharMultiByte},
};

const MdlNameValue kShowFlagNames[] = {
    {"Password", kMdlShowPassword},
    {"ShowCapital", kMdlShowCapital},
    {"ShowSmall", kMdlShowSmall},
    {nullptr, 0},
};

bool IsListKind(MdlOptionKind kind) { return kind <= kMdlKindFontTbl; }

// The option id (low 16 bits) of an option name, or -1.
int32_t OptionIdOf(const char* name) {
  if (name == nullptr) return -1;
  const OptionNameEntry* entry = ItmFindOptionByName(name);
  return entry == nullptr ? -1 : static_cast<int32_t>(entry->optionId & 0xFFFF);
}

OptionRecord* FirstOption(const FeatureNode* node) {
  return static_cast<OptionRecord*>(node->options);
}

// The node's value record of the kind, made (zero-filled, owned by the node) when missing.
void* ValueRecord(FeatureNode* node, size_t bytes) {
  if (node->options == nullptr) {
    node->options = MdlAllocZeroed(bytes);
    if (node->options != nullptr) node->owns |= kMdlOwnsOptions;
  }
  return node->options;
}

// A new zero-filled option record of the node's type; null without memory.
OptionRecord* NewOption(const FeatureNode* node, int32_t optionId, char* text) {
  auto* record = static_cast<OptionRecord*>(MdlAllocZeroed(MdlOptionRecordSize(node->uiType)));
  if (record == nullptr) {
    MdlFree(text);
    return nullptr;
  }
  record->optionId = static_cast<uint64_t>(optionId);
  record->text = text;
  return record;
}

void AppendToNode(FeatureNode* node, OptionRecord* record) {
  if (record == nullptr) return;
  OptionRecord* head = FirstOption(node);
  if (head == nullptr) node->owns |= kMdlOwnsOptions;
  MdlAppendOption(&head, record);
  node->options = head;
}

// Copies the word at the cursor that ends at one of the stop bytes (or the end) into word;
// false when it is longer than kMdlTypeWordChars. The cursor stops on the ending byte.
bool CopyTypeWord(MdlTextBuffer* value, char (&word)[kMdlTypeWordChars + 1], bool stopAtBar) {
  uint32_t length = 0;
  for (uint8_t byte = MdlPeek(value); byte != 0; byte = MdlPeek(value)) {
    if (MdlIsBlank(byte) || (stopAtBar && byte == '|')) break;
    if (length == kMdlTypeWordChars) return false;
    word[length++] = static_cast<char>(byte);
    value->cursor++;
  }
  word[length] = 0;
  return true;
}

// The open feature's own node: its UI item number and base id.
FeatureNode* OwnNode(const ModelParseState* state) {
  return MdlFindParsedFeatureVariant(state->openUiItem, state->openBaseId, state);
}

// The first node of the open feature's field, where options and values are kept.
FeatureNode* FieldNode(const ModelParseState* state) {
  return MdlFindParsedFeature(state->openUiItem, state);
}

// The option record that the first word of option2 names in the node's list, or null.
OptionRecord* NamedOption(const FeatureNode* node, MdlStatement* statement) {
  statement->option2.cursor = 0;
  int32_t id = OptionIdOf(MdlReadWord(&statement->option2, nullptr));
  if (id < 0) return nullptr;
  return MdlFindOptionById(static_cast<uint64_t>(id), FirstOption(node));
}

}  // namespace

// ---- Kinds, sizes and lookups ----

MdlOptionKind MdlOptionKindOf(uint16_t uiType) {
  uint16_t type = uiType & static_cast<uint16_t>(~kMdlUiFlags);
  if (type & kMdlUiPickOne) {
    if (type == kMdlUiPickPage) return kMdlKindPage;
    if (type == kMdlUiPickSlot) return kMdlKindSlot;
    if (type == kMdlUiFontTbl) return kMdlKindFontTbl;
    return kMdlKindList;
  }
  if (type & kMdlUiPickMany) return kMdlKindList;
  if (type & kMdlUiBoolean) return kMdlKindBoolean;
  if (type & kMdlUiNumeric) return kMdlKindNumeric;
  if (type & kMdlUiString) return kMdlKindString;
  // No known type: option lines keep True/False texts, as for a Boolean.
  return kMdlKindBoolean;
}

uint32_t MdlOptionRecordSize(uint16_t uiType) {
  switch (MdlOptionKindOf(uiType)) {
    case kMdlKindString: return sizeof(StringValueRecord);
    case kMdlKindPage: return sizeof(PageOptionRecord);
    case kMdlKindSlot: return sizeof(SlotOptionRecord);
    case kMdlKindFontTbl: return sizeof(FontTblOptionRecord);
    default: return sizeof(OptionRecord);
  }
}

FeatureNode* MdlFindParsedFeature(uint32_t uiItem, const ModelParseState* state) {
  if (state == nullptr || state->header == nullptr) return nullptr;
  FeatureNode* found = nullptr;
  if (MdlIndexFindFeature(state, static_cast<uint16_t>(uiItem), &found)) return found;
  for (FeatureNode* node = state->header->features; node != nullptr; node = node->next) {
    if (node->uiItem == static_cast<uint16_t>(uiItem)) return node;
  }
  return nullptr;
}

FeatureNode* MdlFindParsedFeatureVariant(uint32_t uiItem, uint32_t baseId,
                                         const ModelParseState* state) {
  if (state == nullptr || state->header == nullptr) return nullptr;
  FeatureNode* found = nullptr;
  if (MdlIndexFindFeatureVariant(state, static_cast<uint16_t>(uiItem),
                                 static_cast<uint16_t>(baseId), &found)) {
    return found;
  }
  for (FeatureNode* node = state->header->features; node != nullptr; node = node->next) {
    if (node->uiItem == static_cast<uint16_t>(uiItem) &&
        node->baseId == static_cast<uint16_t>(baseId)) {
      return node;
    }
  }
  return nullptr;
}

OptionRecord* MdlFindOptionById(uint64_t optionId, OptionRecord* first) {
  for (OptionRecord* record = first; record != nullptr; record = record->next) {
    if (record->optionId == optionId) return record;
  }
  return nullptr;
}

OptionRecord* MdlAppendOption(OptionRecord** head, OptionRecord* record) {
  if (head == nullptr || record == nullptr) return nullptr;
  OptionRecord** link = head;
  for (; *link != nullptr; link = &(*link)->next) {
    if ((*link)->optionId == record->optionId) {
      // The first line for an option wins.
      OptionRecord* kept = *link;
      MdlFree(record->text);
      MdlFree(record);
      return kept;
    }
  }
  record->next = nullptr;
  *link = record;
  return record;
}

static void FreeFontPairs(FontTblOptionRecord* record) {
  for (int32_t i = 0; i < record->fontCount; ++i) {
    if (record->trueTypeFaces != nullptr) MdlFree(record->trueTypeFaces[i]);
    if (record->deviceFonts != nullptr) MdlFree(record->deviceFonts[i]);
  }
  MdlFree(record->trueTypeFaces);
  MdlFree(record->deviceFonts);
  record->trueTypeFaces = nullptr;
  record->deviceFonts = nullptr;
  record->fontCount = 0;
}

void MdlFreeOptions(void* options, MdlOptionKind kind) {
  if (options == nullptr) return;
  if (kind == kMdlKindBoolean) {
    auto* value = static_cast<BooleanValueRecord*>(options);
    MdlFree(value->trueText);
    MdlFree(value->falseText);
    MdlFree(value);
    return;
  }
  if (!IsListKind(kind)) {
    MdlFree(options);  // Numeric and String records own nothing
    return;
  }
  for (OptionRecord* record = static_cast<OptionRecord*>(options); record != nullptr;) {
    OptionRecord* next = record->next;
    if (kind == kMdlKindPage) {
      for (PaperEntry* paper = static_cast<PageOptionRecord*>(record)->papers; paper != nullptr;) {
        PaperEntry* following = paper->next;
        MdlFree(paper);
        paper = following;
      }
    } else if (kind == kMdlKindSlot) {
      MdlFree(static_cast<SlotOptionRecord*>(record)->paperIds);
    } else if (kind == kMdlKindFontTbl) {
      FreeFontPairs(static_cast<FontTblOptionRecord*>(record));
    }
    MdlFree(record->text);
    MdlFree(record);
    record = next;
  }
}

// ---- "OpenUI" and "CloseUI" ----

int32_t MdlParseUiType(MdlTextBuffer* value, FeatureNode* node) {
  node->baseId = 0;
  value->cursor = 0;
  char word[kMdlTypeWordChars + 1];
  if (!CopyTypeWord(value, word, true)) return -1;
  int32_t type = MdlLookupNameValue(g_MdlUiTypeNames, word);
  if (MdlPeek(value) == 0) return type;
  if (type == kMdlUiIdentity) {
    // The shared field's type is ORed in once its node is found (MdlOnOpenUI).
    MdlSkipBlanks(value);
    if (MdlPeek(value) == '*') {
      value->cursor++;
      char* name = value->text + value->cursor;
      while (MdlPeek(value) != 0 && !MdlIsBlank(MdlPeek(value))) value->cursor++;
      value->text[value->cursor] = 0;
      if (const SymbolEntry* symbol = ItmFindSymbolByName(name)) node->baseId = symbol->value;
    }
    return kMdlUiIdentity;
  }
  // Past the first bar only: a second one belongs to the flag word ("||TypeUnknown" names no
  // flag).
  if (MdlPeek(value) == '|') {
    value->cursor++;
  } else if (!MdlSkipPastChar(value, '|')) {
    return type;
  }
  MdlSkipBlanks(value);
  char flag[kMdlTypeWordChars + 1];
  if (!CopyTypeWord(value, flag, false)) return -1;
  return type | MdlLookupNameValue(g_MdlUiTypeNames, flag);
}

int32_t MdlOnOpenUI(ModelParseState* state, MdlStatement* statement) {
  // Features do not nest.
  if (state->openFeatureName != nullptr) return MdlDropStatement(state, kMdlDropFeatureOpen);
  const char* field = statement->option1.text;
  if (field[0] != '*') return MdlDropStatement(state, kMdlDropBadField);
  const SymbolEntry* symbol = ItmFindSymbolByName(field + 1);
  if (symbol == nullptr) return MdlDropStatement(state, kMdlDropBadField);
  auto* node = static_cast<FeatureNode*>(MdlAllocZeroed(sizeof(FeatureNode)));
  char* name = MdlDupString(field + 1);
  if (node == nullptr || name == nullptr) {
    MdlFree(node);
    MdlFree(name);
    return MdlDropStatement(state, kMdlDropNoMemory);
  }
  FeatureNode* first = MdlFindParsedFeature(symbol->value, state);
  if (statement->option2.length != 0 && first != nullptr) {
    // A variant shares everything of the field's first node; only that node frees it.
    *node = *first;
    node->next = nullptr;
    node->owns = 0;
    node->baseId = static_cast<uint16_t>(MdlParseInt(statement->option2.text, nullptr));
  } else {
    node->uiItem = symbol->value;
    node->itemId = symbol->itemId;
    int32_t type = MdlParseUiType(&statement->value, node);
    if (type < 0) {
      MdlFree(node);
      MdlFree(name);
      return MdlDropStatement(state, kMdlDropLongTypeWord);
    }
    node->uiType = static_cast<uint16_t>(type);
    if (node->baseId != 0) {
      if (const FeatureNode* shared = MdlFindParsedFeature(node->baseId, state)) {
        node->options = shared->options;
        node->defaultOption = shared->defaultOption;
        node->uiType |= shared->uiType;
      }
    }
    int32_t slot = MdlFeatureSlotIndex(node->itemId);
    if (slot >= 0) state->header->slots[slot] = node;
  }
  state->openFeatureName = name;
  state->openUiItem = node->uiItem;
  state->openBaseId = node->baseId;
  MdlIndexAppendFeature(state, node);
  return 1;
}

int32_t MdlOnCloseUI(ModelParseState* state, MdlStatement* /*statement*/) {
  FeatureNode* node = state->openFeatureName != nullptr ? OwnNode(state) : nullptr;
  if (node != nullptr && (node->uiType & kMdlUiPickOne)) {
    // The default becomes a position in the option list.
    uint32_t position = 0;
    bool found = false;
    for (OptionRecord* record = FirstOption(node); record != nullptr; record = record->next) {
      if (record->optionId == node->defaultOption) {
        found = true;
        break;
      }
      position++;
    }
    if (found) {
      node->defaultOption = static_cast<uint16_t>(position);
    } else if (node->baseId == 0 || position <= node->defaultOption) {
      node->defaultOption = 0;
    }
  }
  MdlFree(state->openFeatureName);
  state->openFeatureName = nullptr;
  state->openUiItem = 0;
  state->openBaseId = 0;
  state->lastKeyword = 0;
  return 1;
}

// ---- Option and default lines ----

// "IDList { A {B "text"} C }": bare names and braced entries with their text.
static int32_t ReadIdListOptions(FeatureNode* node, MdlTextBuffer* value) {
  uint8_t ending = 0;
  const char* word = MdlReadWord(value, &ending);
  if (word == nullptr || std::strcmp(word, "IDList") != 0 || ending == 0) return 1;
  if (ending != '{' && !MdlSkipPastChar(value, '{')) return 1;
  for (;;) {
    MdlSkipSpace(value);
    uint8_t byte = MdlPeek(value);
    if (byte == 0 || byte == '}') break;
    bool braced = byte == '{';
    if (braced) value->cursor++;
    int32_t id = OptionIdOf(MdlReadWord(value, &ending));
    if (id < 0) break;
    char* text = nullptr;
    bool closed = ending == '}';
    // A braced entry's text is its own: a quote right after the name, blanks and line ends
    // aside. A name ended by `}` has no text, and a quote further on belongs to another entry.
    if (braced && !closed && ending != 0) {
      if (ending == '"') {
        // The quote ended the name (and was overwritten by its terminator): it opens the text.
        value->cursor--;
        value->text[value->cursor] = '"';
      }
      MdlSkipSpace(value);
      if (MdlPeek(value) == '"') text = MdlReadQuotedString(value, nullptr);
      MdlSkipSpace(value);
      closed = MdlPeek(value) == '}';
      if (closed) value->cursor++;
    }
    AppendToNode(node, NewOption(node, id, text));
    if (braced ? !closed : closed) break;  // a bare name ended by `}` closes the list
    if (ending == 0) break;
  }
  return 1;
}

int32_t MdlOnOptionLine(ModelParseState* state, MdlStatement* statement) {
  FeatureNode* node = FieldNode(state);
  if (node == nullptr) return 1;
  MdlOptionKind kind = MdlOptionKindOf(node->uiType);
  MdlTextBuffer* value = &statement->value;
  if (statement->option1.length == 0) {
    // Only list types hold option records; an IDList elsewhere has no meaning.
    if (!IsListKind(kind)) return MdlDropStatement(state, kMdlDropNoOptionRecords);
    return ReadIdListOptions(node, value);
  }
  if (IsListKind(kind)) {
    int32_t id = OptionIdOf(statement->option1.text);
    if (id < 0) return 1;
    char* text = value->length != 0 ? MdlReadQuotedString(value, nullptr) : nullptr;
    AppendToNode(node, NewOption(node, id, text));
    return 1;
  }
  // True/False texts exist only in the Boolean record; a Numeric or String record has no room.
  if (kind != kMdlKindBoolean) return MdlDropStatement(state, kMdlDropNoOptionRecords);
  auto* record = static_cast<BooleanValueRecord*>(ValueRecord(node, sizeof(BooleanValueRecord)));
  if (record == nullptr || value->length == 0) return 1;
  char* text = MdlReadQuotedString(value, nullptr);
  char** slot = std::strcmp(statement->option1.text, "True") == 0 ? &record->trueText
                                                                   : &record->falseText;
  MdlFree(*slot);
  *slot = text;
  return 1;
}

int32_t MdlParseDefaultOption(ModelParseState* state, MdlStatement* statement) {
  FeatureNode* node = OwnNode(state);
  if (node == nullptr) return 1;
  char* word = statement->value.text;
  for (char* p = word; *p != 0; ++p) {
    if (*p == ' ' || *p == '\t') {
      *p = 0;
      break;
    }
  }
  MdlOptionKind kind = MdlOptionKindOf(node->uiType);
  if (node->uiType & kMdlUiPickOne) {
    int32_t id = OptionIdOf(word);
    if (id >= 0) node->defaultOption = static_cast<uint16_t>(id);
  } else if (node->uiType & kMdlUiBoolean) {
    if (kind != kMdlKindBoolean) return MdlDropStatement(state, kMdlDropNoOptionRecords);
    auto* record =
        static_cast<BooleanValueRecord*>(ValueRecord(node, sizeof(BooleanValueRecord)));
    if (record != nullptr) record->value = MdlLookupBoolName(word);
  } else if (node->uiType & kMdlUiString) {
    if (kind != kMdlKindString) return MdlDropStatement(state, kMdlDropNoOptionRecords);
    int32_t id = OptionIdOf(word);
    if (id < 0) return 1;
    auto* record = static_cast<StringValueRecord*>(ValueRecord(node, sizeof(StringValueRecord)));
    if (record != nullptr) record->defaultId = static_cast<uint16_t>(id);
  }
  return 1;
}

// ---- Value statements ----

int32_t MdlOnStringValue(ModelParseState* state, MdlStatement* statement) {
  FeatureNode* node = FieldNode(state);
  MdlTextBuffer* value = &statement->value;
  if (node == nullptr || value->length == 0) return 1;
  if (MdlOptionKindOf(node->uiType) != kMdlKindString) {
    return MdlDropStatement(state, kMdlDropNoOptionRecords);
  }
  auto* record = static_cast<StringValueRecord*>(ValueRecord(node, sizeof(StringValueRecord)));
  if (record == nullptr) return 1;
  record->maxLength = 0;
  record->charClass = 0;
  record->showFlags = 0;
  uint8_t next = 0;
  record->maxLength = static_cast<uint16_t>(MdlReadInt(value, &next));
  if (next == 0) return 1;
  uint8_t ending = 0;
  const char* className = MdlReadWord(value, &ending);
  if (className == nullptr) return 1;
  record->charClass = static_cast<uint16_t>(MdlLookupNameValue(kCharClassNames, className));
  // A bar written against the class word ends that word and is gone with it.
  if (ending != 0 && MdlSkipPastChar(value, '|')) {
    const char* flagName = MdlReadWord(value, nullptr);
    if (flagName != nullptr) {
      record->showFlags = static_cast<uint16_t>(MdlLookupNameValue(kShowFlagNames, flagName));
    }
  }
  return 1;
}

int32_t MdlOnNumericValue(ModelParseState* state, MdlStatement* statement) {
  FeatureNode* node = FieldNode(state);
  MdlTextBuffer* value = &statement->value;
  if (node == nullptr || value->length == 0) return 1;
  if (MdlOptionKindOf(node->uiType) != kMdlKindNumeric) {
    return MdlDropStatement(state, kMdlDropNoOptionRecords);
  }
  auto* record = static_cast<NumericValueRecord*>(ValueRecord(node, sizeof(NumericValueRecord)));
  if (record == nullptr) return 1;
  *record = NumericValueRecord{};
  MdlSkipSpace(value);
  if (MdlPeek(value) != '"') {
    const char* unit = MdlReadWord(value, nullptr);
    record->unitStringId = static_cast<uint16_t>(MdlParseInt(unit, nullptr));
  }
  if (!MdlSkipPastChar(value, '"')) return 1;
  // digits, default, minimum, maximum, divisor, page step, two more; any separator other than
  // blanks and line ends stops the numbers.
  int32_t numbers[8] = {};
  uint8_t next = 0;
  numbers[0] = MdlReadInt(value, &next);
  for (int32_t i = 1; i < 8 && next != 0 && next != '"'; ++i) numbers[i] = MdlReadInt(value, &next);
  record->digits = static_cast<uint16_t>(numbers[0]);
  record->defaultValue = numbers[1];
  record->minimum = numbers[2];
  record->maximum = numbers[3];
  record->divisor = static_cast<uint16_t>(numbers[4]);
  record->pageStep = static_cast<uint16_t>(numbers[5]);
  record->extra1 = static_cast<uint16_t>(numbers[6]);
  record->extra2 = static_cast<uint16_t>(numbers[7]);
  return 1;
}

// Reads the condition and numbers of a "PageValue" into the entry; false drops the entry.
static bool ReadPaperEntry(MdlTextBuffer* value, PaperEntry* entry) {
  const char* resolution = MdlReadWord(value, nullptr);
  if (resolution == nullptr) return false;
  int32_t id = OptionIdOf(resolution);
  if (id < 0) {
    id = MdlParseInt(resolution, nullptr);
    if (id == 0) return false;
  }
  entry->resolution = static_cast<uint16_t>(id);
  id = OptionIdOf(MdlReadWord(value, nullptr));
  if (id < 0) return false;
  entry->orientation = static_cast<uint16_t>(id);
  MdlSkipSpace(value);
  if (MdlPeek(value) != '"') {
    const char* field = MdlReadWord(value, nullptr);
    const SymbolEntry* symbol = field != nullptr ? ItmFindSymbolByName(field) : nullptr;
    if (symbol == nullptr) return false;
    const char* condition = MdlReadWord(value, nullptr);
    if (condition == nullptr) return false;
    entry->conditionItem = symbol->value;
    id = OptionIdOf(condition);
    entry->conditionValue = static_cast<uint16_t>(id >= 0 ? id : MdlLookupBoolName(condition));
  }
  if (!MdlSkipPastChar(value, '"')) return true;
  int32_t* numbers[6] = {&entry->areaLeft,   &entry->areaTop,    &entry->areaWidth,
                         &entry->areaLength, &entry->paperWidth, &entry->paperLength};
  uint8_t next = 0;
  *numbers[0] = MdlReadInt(value, &next);
  for (int32_t i = 1; i < 6 && next != 0 && next != '"'; ++i) *numbers[i] = MdlReadInt(value, &next);
  return true;
}

int32_t MdlOnPageValue(ModelParseState* state, MdlStatement* statement) {
  FeatureNode* node = FieldNode(state);
  if (node == nullptr || statement->option2.length == 0 || statement->value.length == 0) return 1;
  // Paper entries exist only on PickPage records.
  if (MdlOptionKindOf(node->uiType) != kMdlKindPage) {
    return MdlDropStatement(state, kMdlDropNoOptionRecords);
  }
  auto* option = static_cast<PageOptionRecord*>(NamedOption(node, statement));
  if (option == nullptr) return 1;
  auto* entry = static_cast<PaperEntry*>(MdlAllocZeroed(sizeof(PaperEntry)));
  if (entry == nullptr) return 1;
  if (!ReadPaperEntry(&statement->value, entry)) {
    MdlFree(entry);
    return 1;
  }
  MdlIndexAppendPaper(state, option, entry);
  return 1;
}

int32_t MdlOnPageMMValue(ModelParseState* state, MdlStatement* statement) {
  FeatureNode* node = FieldNode(state);
  MdlTextBuffer* value = &statement->value;
  if (node == nullptr || statement->option2.length == 0 || value->length == 0) return 1;
  if (MdlOptionKindOf(node->uiType) != kMdlKindPage) {
    return MdlDropStatement(state, kMdlDropNoOptionRecords);
  }
  auto* option = static_cast<PageOptionRecord*>(NamedOption(node, statement));
  if (option == nullptr || !MdlSkipPastChar(value, '"')) return 1;
  uint8_t next = 0;
  option->paperWidth = MdlReadInt(value, &next);
  if (next != 0 && next != '"') option->paperLength = MdlReadInt(value, nullptr);
  return 1;
}

// Counts the names up to the closing `}` the way MdlReadWord will read them, without writing.
static int32_t CountListNames(const MdlTextBuffer* value) {
  const char* text = value->text;
  uint32_t at = value->cursor;
  int32_t count = 0;
  for (;;) {
    while (MdlIsSpace(static_cast<uint8_t>(text[at]))) at++;
    uint8_t byte = static_cast<uint8_t>(text[at]);
    if (byte == 0 || byte == '}') break;
    if (byte == '*') at++;
    while (text[at] != 0 && !MdlHasClass(static_cast<uint8_t>(text[at]), kMdlClassSeparator)) at++;
    count++;
    byte = static_cast<uint8_t>(text[at]);
    if (byte == 0 || byte == '}') break;
    at++;
  }
  return count;
}

int32_t MdlOnSlotPaper(ModelParseState* state, MdlStatement* statement) {
  FeatureNode* node = FieldNode(state);
  MdlTextBuffer* value = &statement->value;
  if (node == nullptr || statement->option2.length == 0 || value->length == 0) return 1;
  if (MdlOptionKindOf(node->uiType) != kMdlKindSlot) {
    return MdlDropStatement(state, kMdlDropNoOptionRecords);
  }
  auto* option = static_cast<SlotOptionRecord*>(NamedOption(node, statement));
  if (option == nullptr || !MdlSkipPastChar(value, '{')) return 1;
  int32_t count = CountListNames(value);
  if (count == 0) return 1;
  auto* ids = static_cast<uint16_t*>(MdlAllocZeroed(sizeof(uint16_t) * static_cast<size_t>(count)));
  if (ids == nullptr) return 1;
  for (int32_t i = 0; i < count; ++i) {
    int32_t id = OptionIdOf(MdlReadWord(value, nullptr));
    if (id < 0) {
      MdlFree(ids);  // one unknown paper keeps the option as it was
      return 1;
    }
    ids[i] = static_cast<uint16_t>(id);
  }
  MdlFree(option->paperIds);
  option->paperIds = ids;
  option->paperCount = count;
  return 1;
}

int32_t MdlOnOptionCommand(ModelParseState* state, MdlStatement* statement) {
  FeatureNode* node = OwnNode(state);
  MdlTextBuffer* value = &statement->value;
  if (node == nullptr || value->length == 0 || !MdlSkipPastChar(value, '{')) return 1;
  if ((node->owns & kMdlOwnsCommand) && node->command != nullptr) {
    // Variants copied from this node may still use the old record: the first of them takes
    // it over; it is freed only when no node holds it any more.
    FeatureNode* heir = state->header->features;
    while (heir != nullptr && (heir == node || heir->command != node->command)) heir = heir->next;
    if (heir != nullptr) {
      heir->owns |= kMdlOwnsCommand;
    } else {
      MdlFree(node->command->firstCommand);
      MdlFree(node->command->secondCommand);
      MdlFree(node->command);
    }
  }
  node->owns &= static_cast<uint16_t>(~kMdlOwnsCommand);
  node->command = static_cast<OptionCommandRecord*>(MdlAllocZeroed(sizeof(OptionCommandRecord)));
  if (node->command == nullptr) return 1;
  node->owns |= kMdlOwnsCommand;
  uint8_t next = 0;
  node->command->firstCommand = MdlReadQuotedString(value, &next);
  if (next != 0) node->command->secondCommand = MdlReadQuotedString(value, nullptr);
  return 1;
}
