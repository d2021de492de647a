// The model description parser: the statement loop, the keyword table and its dispatch, the
// three header keywords, and the release of a parse state with everything hanging from it.
// Owns nothing process-wide: the block-name lists live in the parse state. Never frees a
// record twice (shared option lists and command records have exactly one owner) and never
// keeps a statement's memory after dropping it.
#include "common/model/mdl_parse.h"

#include <cstring>

#include "common/model/mdl_parse_index.h"
#include "common/store/env_lang.h"

// Rows in the order the lookups expect; `lastKeyword` is a row's position + 1.
const MdlKeywordRow g_MdlKeywordTable[kMdlKeywordCount] = {
    {"FileVersion", MdlOnFileVersion},
    {"OpenUI", MdlOnOpenUI},
    {"CloseUI", MdlOnCloseUI},
    {"NumericValue", MdlOnNumericValue},
    {"StringValue", MdlOnStringValue},
    {"PageValue", MdlOnPageValue},
    {"PageMMValue", MdlOnPageMMValue},
    {"SlotPaper", MdlOnSlotPaper},
    {"OptionCommand", MdlOnOptionCommand},
    {"CommandGroup", MdlOnCommandGroup},
    {"DeviceFonts", MdlOnDeviceFonts},
    {"FontCartridge", MdlOnFontCartridge},
    {"TTFS", MdlOnTTFS},
    {"CommandString", MdlOnCommandString},
    {"Judge", MdlOnJudge},
    {"Item", MdlOnItem},
    {"Action", MdlOnAction},
    {"Transact", MdlOnTransact},
    {"AlertAction", MdlOnAlertAction},
    {"Alert", MdlOnAlert},
    {"Exclusive", MdlOnExclusive},
    {"UIResDLLName", MdlOnUIResDLLName},
    {"ExcDepDLLName", MdlOnExcDepDLLName},
};

// ---- Small lookups over the state ----

CommandBranch** MdlCommandGroupField(ModelImageHeader* header, int32_t group) {
  if (header == nullptr) return nullptr;
  switch (group) {
    case kMdlGroupJobStart: return &header->jobStart;
    case kMdlGroupJobEnd: return &header->jobEnd;
    case kMdlGroupPageStart: return &header->pageStart;
    case kMdlGroupPageEnd: return &header->pageEnd;
    case kMdlGroupDocReset: return &header->docReset;
    default: return nullptr;
  }
}

RuleBlock** MdlRuleList(ModelParseState* state, int32_t kind) {
  if (state == nullptr) return nullptr;
  switch (kind) {
    case kMdlBlockJudge: return &state->judges;
    case kMdlBlockItem: return &state->items;
    case kMdlBlockAction: return &state->actions;
    case kMdlBlockTransact: return &state->transacts;
    case kMdlBlockAlertAction: return &state->alertActions;
    case kMdlBlockAlert: return &state->alerts;
    default: return nullptr;
  }
}

// ---- Creation and release ----

ModelParseState* MdlNewParseState(const WCHAR* /*path*/) {
  auto* state = static_cast<ModelParseState*>(MdlAllocZeroed(sizeof(ModelParseState)));
  if (state == nullptr) return nullptr;
  state->header = static_cast<ModelImageHeader*>(MdlAllocZeroed(sizeof(ModelImageHeader)));
  if (state->header == nullptr) {
    MdlFree(state);
    return nullptr;
  }
  return state;
}

template <typename Entry>
static void FreeChain(Entry* entry) {
  while (entry != nullptr) {
    Entry* next = entry->next;
    MdlFree(entry);
    entry = next;
  }
}

void MdlFreeRuleBlock(RuleBlock* block, int32_t kind) {
  if (block == nullptr) return;
  switch (kind) {
    case kMdlBlockJudge: MdlFree(block->code); break;
    case kMdlBlockItem: FreeChain(block->itemEntries); break;
    case kMdlBlockAction: FreeChain(block->actionEntries); break;
    case kMdlBlockTransact: FreeChain(block->transactEntries); break;
    case kMdlBlockAlertAction: FreeChain(block->alertActionEntries); break;
    case kMdlBlockAlert: FreeChain(block->alertEntries); break;
    default: break;
  }
  MdlFree(block);
}

void MdlFreeExclusives(ExclusiveRecord* first) { FreeChain(first); }

static void FreeFeatures(FeatureNode* node) {
  while (node != nullptr) {
    FeatureNode* next = node->next;
    if (node->owns & kMdlOwnsOptions) MdlFreeOptions(node->options, MdlOptionKindOf(node->uiType));
    if ((node->owns & kMdlOwnsCommand) && node->command != nullptr) {
      MdlFree(node->command->firstCommand);
      MdlFree(node->command->secondCommand);
      MdlFree(node->command);
    }
    MdlFree(node);
    node = next;
  }
}

void MdlFreeParseState(ModelParseState* state) {
  if (state == nullptr) return;
  // The walk below frees the records the C library holds; the arena's go with it at the end.
  MdlArena* arena = state->arena;
  MdlArena* outer = MdlUseArena(arena);
  MdlCloseParseIndex(state);
  ModelImageHeader* header = state->header;
  if (header != nullptr) {
    FreeFeatures(header->features);
    MdlFree(header->uiResDllName);
    MdlFree(header->excDepDllName);
    for (int32_t group = kMdlGroupJobStart; group <= kMdlGroupDocReset; ++group) {
      MdlFreeCommandBranch(*MdlCommandGroupField(header, group));
    }
    MdlFreeIdList(header->deviceFonts, header->deviceFontCount);
    MdlFreeIdList(header->fontCartridges, header->fontCartridgeCount);
    MdlFree(header);
  }
  for (CommandStringEntry* entry = state->commandStrings; entry != nullptr;) {
    CommandStringEntry* next = entry->next;
    MdlFree(entry->text);
    MdlFree(entry);
    entry = next;
  }
  for (int32_t kind = 0; kind < kMdlBlockKindCount; ++kind) {
    RuleBlock** list = MdlRuleList(state, kind);
    for (RuleBlock* block = *list; block != nullptr;) {
      RuleBlock* next = block->next;
      MdlFreeRuleBlock(block, kind);
      block = next;
    }
  }
  MdlFreeExclusives(state->exclusives);
  MdlEndNameLists(state);
  MdlFree(state->openFeatureName);
  MdlFree(state);
  MdlUseArena(outer);
  MdlFreeArena(arena);
}

// ---- Block-name lists ----

void MdlBeginNameLists(ModelParseState* state) {
  // Entries left from an earlier use of this state are freed, not merely forgotten.
  MdlFreeBlockNames(state);
  MdlClearBlockNames(state);
}

void MdlEndNameLists(ModelParseState* state) { MdlFreeBlockNames(state); }

// ---- Dispatch ----

// 1 when the keyword is "Default" followed directly by the name.
static bool IsDefaultLine(const char* keyword, const char* name) {
  static const char kDefault[] = "Default";
  constexpr size_t kDefaultChars = sizeof(kDefault) - 1;
  return std::strncmp(keyword, kDefault, kDefaultChars) == 0 &&
         std::strcmp(keyword + kDefaultChars, name) == 0;
}

namespace {

// The rows of the keyword table by first byte and length (keywords are distinct, so at most
// one row matches): the lookup compares one or two candidates instead of walking the table.
constexpr int32_t kKeywordBuckets = 64;
constexpr int32_t kKeywordBucketRows = 4;

constexpr uint32_t KeywordBucket(uint8_t first, size_t length) {
  return (first * 7u + static_cast<uint32_t>(length)) & (kKeywordBuckets - 1);
}

struct KeywordIndex {
  int8_t rows[kKeywordBuckets][kKeywordBucketRows];  // -1: none
  size_t lengths[kMdlKeywordCount];                  // of each row's keyword
  bool fits;  // false: a bucket overflowed and the lookup walks the table
};

KeywordIndex BuildKeywordIndex() {
  KeywordIndex index{};
  index.fits = true;
  for (auto& bucket : index.rows) {
    for (int8_t& row : bucket) row = -1;
  }
  for (int32_t i = 0; i < kMdlKeywordCount; ++i) {
    const char* keyword = g_MdlKeywordTable[i].keyword;
    index.lengths[i] = std::strlen(keyword);
    auto& bucket = index.rows[KeywordBucket(static_cast<uint8_t>(keyword[0]), index.lengths[i])];
    int32_t n = 0;
    while (n < kKeywordBucketRows && bucket[n] >= 0) ++n;
    if (n == kKeywordBucketRows) {
      index.fits = false;
    } else {
      bucket[n] = static_cast<int8_t>(i);
    }
  }
  return index;
}

const KeywordIndex& TheKeywordIndex() {
  static const KeywordIndex index = BuildKeywordIndex();  // the table never changes
  return index;
}

// Whether row i's keyword is the `length` bytes at keyword.
bool IsKeywordRow(const KeywordIndex& index, int32_t i, const char* keyword, size_t length) {
  if (index.lengths[i] != length) return false;
  // Compared here: keywords are short, and a call to memcmp costs more than the loop.
  const char* row = g_MdlKeywordTable[i].keyword;
  for (size_t k = 0; k < length; ++k) {
    if (row[k] != keyword[k]) return false;
  }
  return true;
}

// MdlFindKeywordRow of the `length` bytes at keyword.
int32_t FindKeywordRowBytes(const char* keyword, size_t length) {
  const KeywordIndex& index = TheKeywordIndex();
  if (!index.fits) {
    for (int32_t i = 0; i < kMdlKeywordCount; ++i) {
      if (IsKeywordRow(index, i, keyword, length)) return i;
    }
    return -1;
  }
  if (length == 0) return -1;  // no keyword is empty
  for (int8_t i : index.rows[KeywordBucket(static_cast<uint8_t>(keyword[0]), length)]) {
    if (i < 0) break;
    if (IsKeywordRow(index, i, keyword, length)) return i;
  }
  return -1;
}

}  // namespace

int32_t MdlFindKeywordRow(const char* keyword) {
  if (keyword == nullptr) return -1;
  return FindKeywordRowBytes(keyword, std::strlen(keyword));
}

int32_t MdlDropStatement(ModelParseState* state, int32_t reason) {
  if (state != nullptr) state->dropReason = static_cast<uint16_t>(reason);
  return 0;
}

// The dispatch result of a handler's result: a drop without a reason of its own gets the
// general one.
static int32_t HandlerStatus(ModelParseState* state, int32_t result) {
  if (result == 1) return kMdlReadOk;
  if (state->dropReason == kMdlDropNone) state->dropReason = kMdlDropRejected;
  return kMdlReadBad;
}

int32_t MdlDispatchStatement(ModelParseState* state, MdlStatement* statement) {
  if (state == nullptr || statement == nullptr) return kMdlReadBad;
  state->dropReason = kMdlDropNone;
  statement->keyword.cursor = 0;
  statement->option1.cursor = 0;
  statement->option2.cursor = 0;
  statement->value.cursor = 0;
  const char* keyword = statement->keyword.text;
  if (state->openFeatureName != nullptr) {
    if (std::strcmp(keyword, state->openFeatureName) == 0) {
      return HandlerStatus(state, MdlOnOptionLine(state, statement));
    }
    if (IsDefaultLine(keyword, state->openFeatureName)) {
      return HandlerStatus(state, MdlParseDefaultOption(state, statement));
    }
  }
  const MdlKeywordRow* row = nullptr;
  // The reader keeps the keyword's length; a buffer filled by hand is measured.
  const MdlTextBuffer& word = statement->keyword;
  size_t length = 0;
  if (keyword != nullptr) {
    bool kept = word.length <= word.capacity && keyword[word.length] == 0;
    length = kept ? word.length : std::strlen(keyword);
  }
  // Runs of one keyword (option blocks, rule blocks) find their row at once.
  if (state->lastKeyword >= 1 && state->lastKeyword <= kMdlKeywordCount &&
      IsKeywordRow(TheKeywordIndex(), static_cast<int32_t>(state->lastKeyword - 1), keyword,
                   length)) {
    row = &g_MdlKeywordTable[state->lastKeyword - 1];
  } else {
    state->lastKeyword = 0;
    int32_t i = FindKeywordRowBytes(keyword, length);
    if (i >= 0) {
      row = &g_MdlKeywordTable[i];
      state->lastKeyword = static_cast<uint32_t>(i + 1);
    }
  }
  if (row == nullptr) {
    state->dropReason = kMdlDropUnknownKeyword;
    return kMdlReadBad;
  }
  return HandlerStatus(state, row->handler(state, statement));
}

// ---- The statement loop ----

static ModelParseState* ParseWithReader(MdlReader* reader) {
  MdlStatement* statement = MdlNewStatement();
  if (statement == nullptr) {
    MdlCloseReader(reader);
    return nullptr;
  }
  ModelParseState* state = MdlNewParseState(nullptr);
  int32_t status = kMdlReadNoMemory;
  // Without an arena the records are taken one by one: same result, more time.
  if (state != nullptr) state->arena = MdlNewArena();
  if (state != nullptr && reader != nullptr) {
    MdlArena* outer = MdlUseArena(state->arena);
    MdlBeginNameLists(state);
    // Only the handlers touch the state inside the loop, so the index may mirror its lists
    // there. Without one (no memory) the handlers walk the lists: same result, more time.
    MdlOpenParseIndex(state);
    MdlIndexExpectText(state, reader->remaining);
    reader->notes = &state->diagnostics;  // the reader reports what it drops itself
    status = kMdlReadOk;
    while (status == kMdlReadOk || status == kMdlReadBad) {
      status = MdlReadStatement(statement, reader);
      if (status == kMdlReadOk) {
        status = MdlDispatchStatement(state, statement);
        if (status == kMdlReadBad) {
          MdlReaderNote(reader, reader->statementStart, state->dropReason);
        }
      }
    }
    // The names go first: while the index is open it knows whether they need a walk.
    MdlEndNameLists(state);
    MdlCloseParseIndex(state);
    MdlUseArena(outer);
  }
  MdlCloseReader(reader);
  MdlFreeStatement(statement);
  if (status != kMdlReadEnd) {
    MdlFreeParseState(state);
    return nullptr;
  }
  return state;
}

ModelParseState* MdlParseModelFile(const WCHAR* path) {
  if (path == nullptr) return nullptr;
  return ParseWithReader(MdlOpenReader(path));
}

ModelParseState* MdlParseModelBuffer(const void* data, uint32_t size) {
  MdlReader* reader = MdlOpenMemoryReader(data, size);
  if (reader == nullptr) return nullptr;
  return ParseWithReader(reader);
}

// ---- Header keywords ----

int32_t MdlOnFileVersion(ModelParseState* state, MdlStatement* statement) {
  // Quotes and blanks are part of the version; the field keeps at most 14 characters. The
  // field is zero-filled first: a shorter version after a longer one must not leave the
  // longer one's tail behind its terminator, where it would reach the cache file.
  std::memset(state->header->fileVersion, 0, sizeof(state->header->fileVersion));
  EnvAnsiToWide(state->header->fileVersion, kMdlFileVersionChars, statement->value.text,
                kMdlFileVersionChars);
  return 1;
}

static int32_t ReadDllName(WCHAR** field, MdlStatement* statement) {
  statement->value.cursor = 0;
  WCHAR* name = MdlReadQuotedWideString(&statement->value, nullptr);
  MdlFree(*field);
  *field = name;
  return 1;
}

int32_t MdlOnUIResDLLName(ModelParseState* state, MdlStatement* statement) {
  return ReadDllName(&state->header->uiResDllName, statement);
}

int32_t MdlOnExcDepDLLName(ModelParseState* state, MdlStatement* statement) {
  return ReadDllName(&state->header->excDepDllName, statement);
}
