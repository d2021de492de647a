// The model description parser: statements to the records of a parse state. Owns the parse
// state, every record type the keyword handlers fill (features and options, command trees,
// command strings, font lists, rule blocks, Exclusive records), the keyword table and the
// statement loop. The image builder lays these records out later; nothing here knows image
// offsets. A parse state owns everything hanging from it, and MdlFreeParseState frees it all
// exactly once (records shared between feature nodes included). Block-name lists live in the
// parse state, never in process-wide variables, so parses do not disturb one another.
#pragma once

#include <cstddef>
#include <cstdint>

#include "common/model/mdl_reader.h"
#include "vxp/types.h"

// ---- UI type word of a feature ----
constexpr uint16_t kMdlUiPickOne = 0x1;
constexpr uint16_t kMdlUiPickMany = 0x2;
constexpr uint16_t kMdlUiBoolean = 0x4;
constexpr uint16_t kMdlUiNumeric = 0x8;
constexpr uint16_t kMdlUiString = 0x10;
constexpr uint16_t kMdlUiPickPage = 0x101;
constexpr uint16_t kMdlUiPickSlot = 0x201;
constexpr uint16_t kMdlUiFontTbl = 0x401;
constexpr uint16_t kMdlUiIdentity = 0x1000;     // flag: shares another field's options
constexpr uint16_t kMdlUiTypeUnknown = 0x2000;  // flag
constexpr uint16_t kMdlUiFlags = kMdlUiIdentity | kMdlUiTypeUnknown;
// Room of the type word and of the flag word of "OpenUI", terminator excluded. A longer word
// drops the statement.
constexpr int32_t kMdlTypeWordChars = 23;
// The type and flag names: the one table "OpenUI" reads and the dumps name types by. Its
// ending row gives PickOne, the type of a name no row holds.
extern const MdlNameValue g_MdlUiTypeNames[];
// The name of the type word without its flags; "other" for a combination no row names.
const char* MdlUiTypeName(uint16_t uiType);

// What a feature's `options` holds, decided by its type word alone (flags removed). Every
// handler that touches option or value records checks this first, so a record is never read
// or written as a record of another layout.
enum MdlOptionKind : int32_t {
  kMdlKindList = 1,      // OptionRecord chain (PickOne, PickMany, other list combinations)
  kMdlKindPage = 2,      // PageOptionRecord chain (PickPage)
  kMdlKindSlot = 3,      // SlotOptionRecord chain (PickSlot)
  kMdlKindFontTbl = 4,   // FontTblOptionRecord chain (FontTbl)
  kMdlKindBoolean = 5,   // one BooleanValueRecord (Boolean, and types of no known kind)
  kMdlKindNumeric = 6,   // one NumericValueRecord
  kMdlKindString = 7,    // one StringValueRecord
};
MdlOptionKind MdlOptionKindOf(uint16_t uiType);

// ---- Option and value records ----
struct PaperEntry {
  PaperEntry* next;
  uint16_t resolution;      // an option id, or a number
  uint16_t orientation;     // an option id
  uint16_t conditionItem;   // UI item number of a condition field, 0 for none
  uint16_t conditionValue;
  int32_t areaLeft;
  int32_t areaTop;
  int32_t areaWidth;
  int32_t areaLength;
  int32_t paperWidth;
  int32_t paperLength;
};
static_assert(sizeof(PaperEntry) == 40);

struct OptionRecord {
  OptionRecord* next;
  uint64_t optionId;  // the 16-bit option id
  char* text;         // display text, or null
};
static_assert(sizeof(OptionRecord) == 24);

struct PageOptionRecord : OptionRecord {
  int32_t paperWidth;   // 0.1 mm ("PageMMValue")
  int32_t paperLength;
  PaperEntry* papers;   // printable areas ("PageValue")
};
static_assert(sizeof(PageOptionRecord) == 40);

struct SlotOptionRecord : OptionRecord {
  int32_t paperCount;
  uint16_t* paperIds;   // paperCount option ids ("SlotPaper")
};
static_assert(sizeof(SlotOptionRecord) == 40);

struct FontTblOptionRecord : OptionRecord {
  int32_t fontCount;
  char** trueTypeFaces;  // fontCount names each ("TTFS")
  char** deviceFonts;
};
static_assert(sizeof(FontTblOptionRecord) == 48);

struct BooleanValueRecord {
  int64_t value;   // 1 True, 0 False
  char* trueText;
  char* falseText;
};
static_assert(sizeof(BooleanValueRecord) == 24);

struct NumericValueRecord {
  uint16_t unitStringId;
  uint16_t digits;
  uint16_t divisor;    // stored value = shown value x divisor
  uint16_t pageStep;
  uint16_t extra1;
  uint16_t extra2;
  int32_t defaultValue;
  int32_t minimum;
  int32_t maximum;
};
static_assert(sizeof(NumericValueRecord) == 24);

struct StringValueRecord {
  uint16_t defaultId;   // option id of the default text
  uint16_t maxLength;
  uint16_t charClass;   // kMdlChar*
  uint16_t showFlags;   // kMdlShow*
};
static_assert(sizeof(StringValueRecord) == 8);

constexpr uint16_t kMdlCharMultiByte = 1;
constexpr uint16_t kMdlCharAscii = 2;
constexpr uint16_t kMdlCharNumeric = 4;
constexpr uint16_t kMdlCharCapital = 8;
constexpr uint16_t kMdlCharSmall = 16;
constexpr uint16_t kMdlShowPassword = 0x100;
constexpr uint16_t kMdlShowCapital = 0x200;
constexpr uint16_t kMdlShowSmall = 0x400;

// Written around the current option's text in the job header.
struct OptionCommandRecord {
  char* firstCommand;
  char* secondCommand;
};

struct ExclusiveRecord;

struct FeatureNode {
  FeatureNode* next;
  OptionCommandRecord* command;  // may be shared with the variants copied from this node
  ExclusiveRecord* exclusive;    // linked by the image builder; null while parsing
  // The first option record, or the value record, by MdlOptionKindOf(uiType). May be shared
  // with variants and Identity features (same kind by construction).
  void* options;
  uint16_t uiItem;
  uint16_t baseId;
  uint16_t itemId;
  uint16_t uiType;
  uint16_t defaultOption;  // option id while open; a position from "CloseUI" on (bit 0 types)
  uint16_t owns;           // kMdlOwns*: which shared records this node frees (parse time only)
};
constexpr uint16_t kMdlOwnsOptions = 0x1;
constexpr uint16_t kMdlOwnsCommand = 0x2;

// ---- Command groups ----
constexpr uint64_t kMdlCmdGroupType = 1;   // write a feature's current setting
constexpr uint64_t kMdlCmdStringType = 2;  // write a command string
constexpr uint64_t kMdlCmdNested = 3;      // run a nested branch
constexpr uint64_t kMdlCmdFontType = 4;    // write the device font id line
// Deepest nesting of "Command" entries (and ElseIf chains) in one group; deeper drops the
// statement instead of exhausting the stack.
constexpr int32_t kMdlMaxCommandDepth = 128;

struct CommandGroupNode;

struct CommandBranch {
  uint64_t judge;               // Judge block number (low 16 bits); 0: always the true list
  CommandGroupNode* trueList;
  CommandGroupNode* falseList;  // "Else" list, or the one nested node of an "ElseIf"
};

struct CommandGroupNode {
  CommandGroupNode* next;
  uint64_t kind;          // kMdlCmd*; never 0 in a parse state
  uint16_t uiItem;        // GroupType
  uint16_t baseId;        // GroupType
  int64_t stringNumber;   // StringType
  CommandBranch* branch;  // nested
};

// Command group numbers of "CommandGroup".
enum MdlCommandGroup : int32_t {
  kMdlGroupJobStart = 1,
  kMdlGroupJobEnd = 2,
  kMdlGroupPageStart = 3,
  kMdlGroupPageEnd = 4,
  kMdlGroupDocReset = 5,
};
// The group names: the one table "CommandGroup" reads and the dumps name groups by. Its ending
// row gives 0, no group.
extern const MdlNameValue g_MdlCommandGroupNames[];
// The name of a group number; "?" for another number.
const char* MdlCommandGroupName(int32_t group);

struct CommandStringEntry {
  CommandStringEntry* next;
  int32_t number;
  uint32_t length;  // bytes of text up to its first zero byte, plus 1
  char* text;
};

// One font of "DeviceFonts" or "FontCartridge".
struct IdListEntry {
  uint32_t fontId;
  char* name;
};

// ---- Rule blocks (filled by mdl_judge.cpp and mdl_rules.cpp) ----

// One Judge instruction: {kind, value}; the opcodes are defined with the Judge compiler.
struct JudgeCode {
  uint16_t kind;
  uint16_t value;
};
static_assert(sizeof(JudgeCode) == 4);

struct ItemRuleEntry {
  ItemRuleEntry* next;
  uint64_t hideJudge;
  uint64_t greyJudge;
  uint64_t lockJudge;
  uint16_t optionId;
};

struct ActionEntry {
  ActionEntry* next;
  uint16_t targetId;   // setting item id, or a page's dialog id
  uint16_t isCommand;  // 1: the target is a page
  int32_t value;
};

struct TransactEntry {
  TransactEntry* next;
  uint64_t judge;       // 0: always applies
  uint64_t actionsRef;
};

struct AlertActionEntry {
  AlertActionEntry* next;
  uint16_t answer;       // message-box result
  uint64_t transactsRef;
  uint16_t pageId;
  uint16_t controlId;
};

struct AlertEntry {
  AlertEntry* next;
  uint64_t judge;
  uint16_t messageId;
  uint16_t icon;
  uint16_t buttons;
  uint16_t timing;
  uint64_t alertActionsRef;
};

struct ExclusiveRecord {
  ExclusiveRecord* next;
  uint64_t hideJudge;
  uint64_t greyJudge;
  uint64_t itemRules;
  uint64_t alertList;
  uint64_t changeTransacts;
  uint64_t secondTransacts;
  uint64_t lockJudge;
  uint16_t uiItem;
};

// A numbered block of one of the six kinds.
struct RuleBlock {
  RuleBlock* next;
  int32_t number;     // never 0
  uint32_t codeSize;  // Judge blocks: bytes of code, end instruction included
  union {             // by the list the block is in
    JudgeCode* code;
    ItemRuleEntry* itemEntries;
    ActionEntry* actionEntries;
    TransactEntry* transactEntries;
    AlertActionEntry* alertActionEntries;
    AlertEntry* alertEntries;
  };
};

// Positions of the six block kinds: name lists and rule lists.
enum MdlBlockKind : int32_t {
  kMdlBlockJudge = 0,
  kMdlBlockItem = 1,
  kMdlBlockAction = 2,
  kMdlBlockTransact = 3,
  kMdlBlockAlertAction = 4,
  kMdlBlockAlert = 5,
  kMdlBlockKindCount = 6,
};

struct BlockNameEntry {
  BlockNameEntry* next;
  char* name;       // own copy, kept right behind the record by MdlRegisterBlockName
  uint16_t number;
  uint32_t length;  // of the name (0: not kept, as in an entry made by hand)
};

// ---- The header being filled ----
constexpr int32_t kMdlSlotCount = 1976;  // ids 1-696, 10001-10434, 697-1542 in that order

// Same layout as the first 15,944 bytes of a model image; while parsing its links are
// pointers into the parse state.
struct ModelImageHeader {
  WCHAR fileVersion[16];           //     0: at most 14 characters, terminated
  uint32_t totalSize;              //    32: set by the image builder
  uint32_t unslottedIds;           //    36: 0 while parsing and in a file; set by relocation
  FeatureNode* features;           //    40: feature list
  FeatureNode* slots[kMdlSlotCount];  // 48: node per item id (MdlFeatureSlotIndex)
  WCHAR* uiResDllName;             // 15856
  WCHAR* excDepDllName;            // 15864
  CommandBranch* jobStart;         // 15872
  CommandBranch* jobEnd;           // 15880
  CommandBranch* docReset;         // 15888
  CommandBranch* pageStart;        // 15896
  CommandBranch* pageEnd;          // 15904
  IdListEntry** deviceFonts;       // 15912
  IdListEntry** fontCartridges;    // 15920
  ExclusiveRecord* exclusives;     // 15928: set by the image builder
  int32_t deviceFontCount;         // 15936
  int32_t fontCartridgeCount;      // 15940
};
static_assert(sizeof(ModelImageHeader) == 15944);
static_assert(offsetof(ModelImageHeader, features) == 40);
static_assert(offsetof(ModelImageHeader, slots) == 48);
static_assert(offsetof(ModelImageHeader, uiResDllName) == 15856);
static_assert(offsetof(ModelImageHeader, jobStart) == 15872);
static_assert(offsetof(ModelImageHeader, pageEnd) == 15904);
static_assert(offsetof(ModelImageHeader, exclusives) == 15928);
static_assert(offsetof(ModelImageHeader, deviceFontCount) == 15936);

// unslottedIds of a relocated image: which item ids without a slot (all lie from 1543 up)
// the nodes of the feature list carry, so that a lookup of any other answers without walking
// the list. When all lie in 1543-1573: kMdlUnslottedMap with bit (id - 1543) set for each;
// else kMdlUnslottedAny (such ids are looked for in the list). 0 in a file and while parsing:
// relocation writes the field whatever a file held, and an image made any other way walks.
constexpr uint32_t kMdlFirstUnslottedId = 1543;
constexpr uint32_t kMdlUnslottedMap = 0x80000000u;
constexpr uint32_t kMdlUnslottedAny = 1;
constexpr uint32_t kMdlUnslottedMapIds = 31;

// Index of an item id's node slot, or -1 for ids without a slot. Inline: every lookup of a
// node by item id asks it, and the item walks ask for every row.
inline int32_t MdlFeatureSlotIndex(uint32_t itemId) {
  if (itemId >= 1 && itemId <= 696) return static_cast<int32_t>(itemId - 1);
  if (itemId >= 10001 && itemId <= 10434) return static_cast<int32_t>(696 + itemId - 10001);
  if (itemId >= 697 && itemId <= 1542) return static_cast<int32_t>(1130 + itemId - 697);
  return -1;
}
// The header field of a command group number (kMdlGroup*), or null for another number.
CommandBranch** MdlCommandGroupField(ModelImageHeader* header, int32_t group);

// ---- The parse state ----
struct MdlParseIndex;  // model/mdl_parse_index.h

struct ModelParseState {
  ModelImageHeader* header;
  char* openFeatureName;   // field name of the open feature (no `*`); null when none is open
  uint16_t openUiItem;
  uint16_t openBaseId;
  uint32_t lastKeyword;    // row + 1 of the keyword table that handled the last statement
  CommandStringEntry* commandStrings;
  RuleBlock* judges;
  RuleBlock* items;
  RuleBlock* actions;
  RuleBlock* transacts;
  RuleBlock* alertActions;
  RuleBlock* alerts;
  ExclusiveRecord* exclusives;
  BlockNameEntry* blockNames[kMdlBlockKindCount];  // by MdlBlockKind
  // Tails and lookup tables of the lists above while a file parse's statement loop runs;
  // null otherwise (model/mdl_parse_index.h). Owned by the state.
  MdlParseIndex* index;
  // Why the statement being dispatched was dropped (MdlDropReason); set by the dispatch and by
  // a handler that drops its statement (MdlDropStatement).
  uint16_t dropReason;
  // Every statement the parse dropped and every line it passed over that held text, with
  // their lines: what a person fixing the file needs (mdltool check).
  MdlDiagnostics diagnostics;
  // The small records a file parse made, all given back by MdlFreeParseState; null for a
  // state whose records are the C library's alone (mdl_reader.h, "The record arena").
  MdlArena* arena;
};

// The head of the rule list of a kind; null for another value.
RuleBlock** MdlRuleList(ModelParseState* state, int32_t kind);

// ---- Keyword table ----
// A handler returns 1 when it accepted the statement; anything else drops it. A handler that
// knows why it drops a statement says so with MdlDropStatement.
using MdlKeywordHandler = int32_t (*)(ModelParseState* state, MdlStatement* statement);
struct MdlKeywordRow {
  const char* keyword;
  MdlKeywordHandler handler;
};
constexpr int32_t kMdlKeywordCount = 23;
extern const MdlKeywordRow g_MdlKeywordTable[kMdlKeywordCount];
// The position of the keyword in the table, or -1 for a text that is no keyword.
int32_t MdlFindKeywordRow(const char* keyword);

// ---- Entry points ----
// The parse state of the model file, or null (file unreadable, out of memory).
ModelParseState* MdlParseModelFile(const WCHAR* path);
// The same over bytes in memory (the fuzzer and tests).
ModelParseState* MdlParseModelBuffer(const void* data, uint32_t size);
// A zero-filled state with a zero-filled header, or null (nothing left allocated).
ModelParseState* MdlNewParseState(const WCHAR* path);
// Frees every record the state owns, then the header and the state. Null is ignored.
void MdlFreeParseState(ModelParseState* state);
// 0 when the statement was accepted, 3 when it was dropped (the reason is then in
// state->dropReason). The value's cursor is put at 0 before the handler runs.
int32_t MdlDispatchStatement(ModelParseState* state, MdlStatement* statement);
// Records why the handler drops the statement (MdlDropReason) and returns 0, the handler's
// result for a dropped statement.
int32_t MdlDropStatement(ModelParseState* state, int32_t reason);
// Empty and free the six block-name lists of the state.
void MdlBeginNameLists(ModelParseState* state);
void MdlEndNameLists(ModelParseState* state);

// ---- Handlers of this file (mdl_parse.cpp) ----
int32_t MdlOnFileVersion(ModelParseState* state, MdlStatement* statement);
int32_t MdlOnUIResDLLName(ModelParseState* state, MdlStatement* statement);
int32_t MdlOnExcDepDLLName(ModelParseState* state, MdlStatement* statement);

// ---- Features and options (mdl_features.cpp) ----
int32_t MdlOnOpenUI(ModelParseState* state, MdlStatement* statement);
int32_t MdlOnCloseUI(ModelParseState* state, MdlStatement* statement);
int32_t MdlOnNumericValue(ModelParseState* state, MdlStatement* statement);
int32_t MdlOnStringValue(ModelParseState* state, MdlStatement* statement);
int32_t MdlOnPageValue(ModelParseState* state, MdlStatement* statement);
int32_t MdlOnPageMMValue(ModelParseState* state, MdlStatement* statement);
int32_t MdlOnSlotPaper(ModelParseState* state, MdlStatement* statement);
int32_t MdlOnOptionCommand(ModelParseState* state, MdlStatement* statement);
// The option line (keyword = open field name) and the default line ("Default" + name).
int32_t MdlOnOptionLine(ModelParseState* state, MdlStatement* statement);
int32_t MdlParseDefaultOption(ModelParseState* state, MdlStatement* statement);

FeatureNode* MdlFindParsedFeature(uint32_t uiItem, const ModelParseState* state);
FeatureNode* MdlFindParsedFeatureVariant(uint32_t uiItem, uint32_t baseId,
                                         const ModelParseState* state);
OptionRecord* MdlFindOptionById(uint64_t optionId, OptionRecord* first);
// Appends at the end of *head unless a record with the same option id is there already, in
// which case the new record is freed (with its text). Returns the record kept in the list.
OptionRecord* MdlAppendOption(OptionRecord** head, OptionRecord* record);
// 8 String, 40 PickPage and PickSlot, 48 FontTbl, 24 every other type (flags removed).
uint32_t MdlOptionRecordSize(uint16_t uiType);
// The type word of an "OpenUI" value from its start; may set node->baseId (Identity). -1 when
// the type or flag word is longer than kMdlTypeWordChars (the statement is then dropped).
int32_t MdlParseUiType(MdlTextBuffer* value, FeatureNode* node);
// Frees one option list or value record of the kind (texts and arrays included).
void MdlFreeOptions(void* options, MdlOptionKind kind);

// ---- Command groups, command strings and fonts (mdl_commands.cpp) ----
int32_t MdlOnCommandGroup(ModelParseState* state, MdlStatement* statement);
int32_t MdlOnDeviceFonts(ModelParseState* state, MdlStatement* statement);
int32_t MdlOnFontCartridge(ModelParseState* state, MdlStatement* statement);
int32_t MdlOnTTFS(ModelParseState* state, MdlStatement* statement);
int32_t MdlOnCommandString(ModelParseState* state, MdlStatement* statement);
// The font groups of an "IDList" value: a new array of count entries (MdlFreeIdList it), or
// null with count 0.
IdListEntry** MdlParseIdList(MdlTextBuffer* value, int32_t* count);
void MdlFreeIdList(IdListEntry** list, int32_t count);
// Frees a command tree (branches and nodes); null is ignored.
void MdlFreeCommandBranch(CommandBranch* branch);

// ---- Judges and block names (mdl_judge.cpp) ----
int32_t MdlOnJudge(ModelParseState* state, MdlStatement* statement);
// Digits accumulate, every `-` makes the result negative, stops at the end, a blank or `=`,
// other bytes are passed over.
int32_t MdlParseBlockNumber(const char* text);
// Kind bits (0x10000 Judge ... 0x70000 a name, 0 "NULL") ORed with the token's number.
uint32_t MdlParseBlockRef(const char* token);
// What a use site that expects blocks of `kind` (MdlBlockKind) stores for a reference token:
// a reference of that kind: the whole value (kind bits included); a name: the number the
// kind's name list registers for it so far (0 when none); anything else ("NULL", another
// kind's prefix): 0.
uint64_t MdlResolveBlockRef(const ModelParseState* state, const char* token, int32_t kind);
// The text after the first `=`, or null.
const char* MdlFindBlockName(const char* text);
void MdlRegisterBlockName(ModelParseState* state, const char* name, int32_t number,
                          int32_t kind);
// The number of the first entry with that exact name in the kind's list, 0 when none.
int32_t MdlLookupBlockName(const ModelParseState* state, const char* name, int32_t kind);
void MdlClearBlockNames(ModelParseState* state);
void MdlFreeBlockNames(ModelParseState* state);

// ---- Rule blocks (mdl_rules.cpp) ----
int32_t MdlOnItem(ModelParseState* state, MdlStatement* statement);
int32_t MdlOnAction(ModelParseState* state, MdlStatement* statement);
int32_t MdlOnTransact(ModelParseState* state, MdlStatement* statement);
int32_t MdlOnAlertAction(ModelParseState* state, MdlStatement* statement);
int32_t MdlOnAlert(ModelParseState* state, MdlStatement* statement);
int32_t MdlOnExclusive(ModelParseState* state, MdlStatement* statement);

// ---- Freeing rule records (mdl_parse.cpp) ----
// Frees a rule block of the kind with its code or entries; null is ignored.
void MdlFreeRuleBlock(RuleBlock* block, int32_t kind);
// Frees a chain of Exclusive records.
void MdlFreeExclusives(ExclusiveRecord* first);
