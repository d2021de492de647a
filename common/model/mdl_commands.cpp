// Command groups, command strings and fonts of the model description: the conditional trees of the
// five job and page command groups, the numbered command strings they write, the device font and
// cartridge lists and the TrueType-to-device font pairs of FontTbl options. Owns the group (which
// the dumps read too), entry-kind and type-kind name tables. Never keeps a tree holding a node of
// kind 0, never nests deeper than kMdlMaxCommandDepth, and frees whatever a dropped statement
// built.
#include <cstring>

#include "common/items/itm_table.h"
#include "common/model/mdl_parse.h"
#include "common/model/mdl_parse_index.h"

const MdlNameValue g_MdlCommandGroupNames[] = {
    {"JobStart", kMdlGroupJobStart},   {"JobEnd", kMdlGroupJobEnd},
    {"PageStart", kMdlGroupPageStart}, {"PageEnd", kMdlGroupPageEnd},
    {"DocReset", kMdlGroupDocReset},   {nullptr, 0},
};

const char* MdlCommandGroupName(int32_t group) {
  const char* name = MdlLookupValueName(g_MdlCommandGroupNames, group);
  return name != nullptr ? name : "?";
}

namespace {

constexpr int32_t kEntryCommand = 1;
constexpr int32_t kEntryType = 2;
const MdlNameValue kEntryKinds[] = {
    {"Command", kEntryCommand},
    {"Type", kEntryType},
    {nullptr, 0},
};

const MdlNameValue kTypeKinds[] = {
    {"GroupType", static_cast<int32_t>(kMdlCmdGroupType)},
    {"StringType", static_cast<int32_t>(kMdlCmdStringType)},
    {"FontType", static_cast<int32_t>(kMdlCmdFontType)},
    {nullptr, 0},
};

// One "CommandGroup" value being read.
struct CommandReader {
  ModelParseState* state;
  MdlTextBuffer* value;
  bool rejected;  // a form with no defined meaning was met: the statement is dropped
};

CommandBranch* ParseCommandBlock(CommandReader* reader, bool elseAllowed, int32_t depth);

void FreeNodes(CommandGroupNode* node) {
  while (node != nullptr) {
    CommandGroupNode* next = node->next;
    if (node->kind == kMdlCmdNested) MdlFreeCommandBranch(node->branch);
    MdlFree(node);
    node = next;
  }
}

// The next entry kind word, then past the next colon; 0 ends the list.
int32_t ReadGroupEntryKind(MdlTextBuffer* value) {
  const char* word = MdlReadWord(value, nullptr);
  if (word == nullptr || word[0] == 0) return 0;
  int32_t kind = MdlLookupNameValue(kEntryKinds, word);
  if (kind == 0 || !MdlSkipPastChar(value, ':')) return 0;
  return kind;
}

// A "Command" entry: a Judge reference and its braced list. Null when there is no node.
CommandGroupNode* ParseCommandEntry(CommandReader* reader, int32_t depth) {
  const char* word = MdlReadWord(reader->value, nullptr);
  if (word == nullptr) return nullptr;
  uint64_t judge = MdlResolveBlockRef(reader->state, word, kMdlBlockJudge);
  if (!MdlSkipPastChar(reader->value, '{')) {
    // A reference without a list is a node of no kind: nothing could run it.
    reader->rejected = true;
    return nullptr;
  }
  CommandBranch* branch = ParseCommandBlock(reader, judge != 0, depth + 1);
  if (branch == nullptr) return nullptr;
  auto* node = static_cast<CommandGroupNode*>(MdlAllocZeroed(sizeof(CommandGroupNode)));
  if (node == nullptr) {
    MdlFreeCommandBranch(branch);
    return nullptr;
  }
  branch->judge = judge & 0xFFFF;
  node->kind = kMdlCmdNested;
  node->branch = branch;
  return node;
}

// A "Type" entry: GroupType, StringType or FontType. Null when there is no node.
CommandGroupNode* ParseTypeEntry(MdlTextBuffer* value) {
  int32_t kind = MdlLookupNameValue(kTypeKinds, MdlReadWord(value, nullptr));
  uint16_t uiItem = 0;
  uint16_t baseId = 0;
  int64_t stringNumber = 0;
  if (kind == static_cast<int32_t>(kMdlCmdGroupType)) {
    uint8_t ending = 0;
    const char* field = MdlReadWord(value, &ending);
    const SymbolEntry* symbol = field != nullptr ? ItmFindSymbolByName(field) : nullptr;
    if (symbol == nullptr) {
      MdlSkipRestOfLine(value);
      return nullptr;
    }
    uiItem = symbol->value;
    if (ending != 0 && !MdlIsLineEnd(ending)) {
      MdlSkipBlanks(value);
      if (MdlPeek(value) != 0 && !MdlIsLineEnd(MdlPeek(value))) {
        int32_t used = 0;
        baseId = static_cast<uint16_t>(MdlParseInt(value->text + value->cursor, &used));
        value->cursor += static_cast<uint32_t>(used);
      }
    }
  } else if (kind == static_cast<int32_t>(kMdlCmdStringType)) {
    stringNumber = MdlParseBlockNumber(MdlReadWord(value, nullptr));
    if (stringNumber == 0) return nullptr;
  } else if (kind != static_cast<int32_t>(kMdlCmdFontType)) {
    return nullptr;
  }
  auto* node = static_cast<CommandGroupNode*>(MdlAllocZeroed(sizeof(CommandGroupNode)));
  if (node == nullptr) return nullptr;
  node->kind = static_cast<uint64_t>(kind);
  node->uiItem = uiItem;
  node->baseId = baseId;
  node->stringNumber = stringNumber;
  return node;
}

// True when the text at the position, after blanks and line ends, begins with the word.
bool LooksAt(const MdlTextBuffer* value, const char* word, uint32_t* after) {
  uint32_t at = value->cursor;
  while (MdlIsSpace(static_cast<uint8_t>(value->text[at]))) at++;
  size_t length = std::strlen(word);
  if (std::strncmp(value->text + at, word, length) != 0) return false;
  *after = at + static_cast<uint32_t>(length);
  return true;
}

// True when the byte occurs from the position on; the cursor then stands just past it.
bool MovePastFrom(MdlTextBuffer* value, uint32_t from, uint8_t byte) {
  const char* found = std::strchr(value->text + from, byte);
  if (found == nullptr || byte == 0) return false;
  value->cursor = static_cast<uint32_t>(found - value->text) + 1;
  return true;
}

// Reads entries into the list up to the `}` that closes it (or the end of the text).
void ReadEntries(CommandReader* reader, CommandGroupNode** list, int32_t depth) {
  CommandGroupNode** tail = list;
  MdlTextBuffer* value = reader->value;
  for (;;) {
    int32_t kind = ReadGroupEntryKind(value);
    if (kind == 0) return;
    CommandGroupNode* node = kind == kEntryCommand ? ParseCommandEntry(reader, depth)
                                                   : ParseTypeEntry(value);
    if (reader->rejected) {
      FreeNodes(node);
      return;
    }
    if (node != nullptr) {
      *tail = node;
      tail = &node->next;
    }
    MdlSkipSpace(value);
    if (MdlPeek(value) == '}') {
      value->cursor++;
      return;
    }
    if (MdlPeek(value) == 0) return;
  }
}

CommandBranch* ParseCommandBlock(CommandReader* reader, bool elseAllowed, int32_t depth) {
  if (depth > kMdlMaxCommandDepth) {
    reader->rejected = true;
    return nullptr;
  }
  auto* branch = static_cast<CommandBranch*>(MdlAllocZeroed(sizeof(CommandBranch)));
  if (branch == nullptr) return nullptr;
  ReadEntries(reader, &branch->trueList, depth);
  if (!reader->rejected && elseAllowed) {
    MdlTextBuffer* value = reader->value;
    uint32_t after = 0;
    if (LooksAt(value, "ElseIf", &after)) {
      if (MovePastFrom(value, after, ':')) {
        branch->falseList = ParseCommandEntry(reader, depth);
      }
    } else if (LooksAt(value, "Else", &after)) {
      if (MovePastFrom(value, after, '{')) ReadEntries(reader, &branch->falseList, depth);
    }
  }
  if (reader->rejected || (branch->trueList == nullptr && branch->falseList == nullptr)) {
    MdlFreeCommandBranch(branch);
    return nullptr;
  }
  return branch;
}

// Counts the `{ ... }` groups of a list from the cursor, without moving it.
int32_t CountGroups(const MdlTextBuffer* value) {
  const char* text = value->text;
  uint32_t at = value->cursor;
  int32_t count = 0;
  for (;;) {
    const char* open = std::strchr(text + at, '{');
    if (open == nullptr) break;
    const char* close = std::strchr(open + 1, '}');
    if (close == nullptr) break;
    count++;
    at = static_cast<uint32_t>(close - text) + 1;
    while (MdlIsSpace(static_cast<uint8_t>(text[at]))) at++;
    if (text[at] == '}') break;
  }
  return count;
}

// "IDList" and its opening brace: true with the cursor past the brace.
bool OpenIdList(MdlTextBuffer* value) {
  if (value->length == 0) return false;
  uint8_t ending = 0;
  const char* word = MdlReadWord(value, &ending);
  if (word == nullptr || std::strcmp(word, "IDList") != 0 || ending == 0) return false;
  return ending == '{' || MdlSkipPastChar(value, '{');
}

}  // namespace

void MdlFreeCommandBranch(CommandBranch* branch) {
  if (branch == nullptr) return;
  FreeNodes(branch->trueList);
  FreeNodes(branch->falseList);
  MdlFree(branch);
}

// ---- "CommandGroup" ----

int32_t MdlOnCommandGroup(ModelParseState* state, MdlStatement* statement) {
  MdlTextBuffer* value = &statement->value;
  if (value->length == 0) return 1;
  int32_t group = MdlLookupNameValue(g_MdlCommandGroupNames, MdlReadWord(value, nullptr));
  CommandBranch** field = MdlCommandGroupField(state->header, group);
  // A `{` written against the group name ends the name and is gone with it.
  if (field == nullptr || !MdlSkipPastChar(value, '{')) return 1;
  CommandReader reader{state, value, false};
  CommandBranch* branch = ParseCommandBlock(&reader, false, 0);
  if (reader.rejected) {
    MdlFreeCommandBranch(branch);
    return MdlDropStatement(state, kMdlDropCommandForm);
  }
  MdlFreeCommandBranch(*field);
  *field = branch;
  return 1;
}

// ---- "CommandString" ----

int32_t MdlOnCommandString(ModelParseState* state, MdlStatement* statement) {
  int32_t number = MdlParseBlockNumber(statement->option1.text);
  char* text = MdlReadQuotedString(&statement->value, nullptr);
  if (text == nullptr) return MdlDropStatement(state, kMdlDropNoText);
  auto* entry = static_cast<CommandStringEntry*>(MdlAllocZeroed(sizeof(CommandStringEntry)));
  if (entry == nullptr) {
    MdlFree(text);
    return MdlDropStatement(state, kMdlDropNoMemory);
  }
  entry->number = number;
  entry->length = static_cast<uint32_t>(std::strlen(text) + 1);
  entry->text = text;
  MdlIndexAppendCommandString(state, entry);
  return 1;
}

// ---- Font lists ----

void MdlFreeIdList(IdListEntry** list, int32_t count) {
  if (list == nullptr) return;
  for (int32_t i = 0; i < count; ++i) {
    if (list[i] == nullptr) continue;
    MdlFree(list[i]->name);
    MdlFree(list[i]);
  }
  MdlFree(list);
}

IdListEntry** MdlParseIdList(MdlTextBuffer* value, int32_t* count) {
  *count = 0;
  if (!OpenIdList(value)) return nullptr;
  int32_t groups = CountGroups(value);
  if (groups == 0) return nullptr;
  auto** list = static_cast<IdListEntry**>(MdlAllocZeroed(sizeof(IdListEntry*) * size_t(groups)));
  if (list == nullptr) return nullptr;
  int32_t read = 0;
  while (read < groups && MdlSkipPastChar(value, '{')) {
    auto* entry = static_cast<IdListEntry*>(MdlAllocZeroed(sizeof(IdListEntry)));
    if (entry == nullptr) break;
    uint8_t next = 0;
    entry->name = MdlReadQuotedString(value, &next);
    if (entry->name == nullptr) {
      MdlFree(entry);
      break;
    }
    if (next != 0) entry->fontId = static_cast<uint32_t>(MdlReadInt(value, nullptr));
    list[read++] = entry;
    if (!MdlSkipPastChar(value, '}')) break;
  }
  if (read == 0) {
    MdlFree(list);
    return nullptr;
  }
  *count = read;
  return list;
}

static int32_t ReadFontList(MdlStatement* statement, IdListEntry*** field, int32_t* fieldCount) {
  int32_t count = 0;
  IdListEntry** list = MdlParseIdList(&statement->value, &count);
  MdlFreeIdList(*field, *fieldCount);
  *field = list;
  *fieldCount = count;
  return 1;
}

int32_t MdlOnDeviceFonts(ModelParseState* state, MdlStatement* statement) {
  return ReadFontList(statement, &state->header->deviceFonts, &state->header->deviceFontCount);
}

int32_t MdlOnFontCartridge(ModelParseState* state, MdlStatement* statement) {
  return ReadFontList(statement, &state->header->fontCartridges,
                      &state->header->fontCartridgeCount);
}

// ---- "TTFS" ----

int32_t MdlOnTTFS(ModelParseState* state, MdlStatement* statement) {
  FeatureNode* node = MdlFindParsedFeature(state->openUiItem, state);
  MdlTextBuffer* value = &statement->value;
  if (node == nullptr || statement->option2.length == 0 || value->length == 0) return 1;
  // Font pairs exist only on FontTbl records.
  if (MdlOptionKindOf(node->uiType) != kMdlKindFontTbl) {
    return MdlDropStatement(state, kMdlDropNoOptionRecords);
  }
  statement->option2.cursor = 0;
  const char* name = MdlReadWord(&statement->option2, nullptr);
  const OptionNameEntry* entry = name != nullptr ? ItmFindOptionByName(name) : nullptr;
  if (entry == nullptr) return 1;
  auto* option = static_cast<FontTblOptionRecord*>(
      MdlFindOptionById(entry->optionId & 0xFFFF, static_cast<OptionRecord*>(node->options)));
  if (option == nullptr || !OpenIdList(value)) return 1;
  int32_t groups = CountGroups(value);
  if (groups == 0) return 1;
  size_t bytes = sizeof(char*) * static_cast<size_t>(groups);
  auto** faces = static_cast<char**>(MdlAllocZeroed(bytes));
  auto** devices = static_cast<char**>(MdlAllocZeroed(bytes));
  if (faces == nullptr || devices == nullptr) {
    MdlFree(faces);
    MdlFree(devices);
    return 1;
  }
  int32_t read = 0;
  while (read < groups && MdlSkipPastChar(value, '{')) {
    uint8_t next = 0;
    char* face = MdlReadQuotedString(value, &next);
    char* device = face != nullptr && next != 0 ? MdlReadQuotedString(value, nullptr) : nullptr;
    if (device == nullptr) {
      MdlFree(face);
      break;
    }
    faces[read] = face;
    devices[read] = device;
    read++;
    if (!MdlSkipPastChar(value, '}')) break;
  }
  // The new pairs replace the old ones.
  for (int32_t i = 0; i < option->fontCount; ++i) {
    if (option->trueTypeFaces != nullptr) MdlFree(option->trueTypeFaces[i]);
    if (option->deviceFonts != nullptr) MdlFree(option->deviceFonts[i]);
  }
  MdlFree(option->trueTypeFaces);
  MdlFree(option->deviceFonts);
  option->trueTypeFaces = faces;
  option->deviceFonts = devices;
  option->fontCount = read;
  return 1;
}
