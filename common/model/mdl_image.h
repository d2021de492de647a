// The model image: the one contiguous, relocatable block a compiled model description lives in,
// and the byte layout of every record in it. The unrelocated image is also the compiled cache
// file ("BCS"), so every offset, size and padding rule here is a file format. Declares the
// builder (parse state -> image, mdl_build.cpp), the verifier (mdl_verify.cpp), relocation
// (mdl_relocate.cpp) and the image dump (mdl_image_dump.cpp). Nothing here ever trusts an
// offset read from a file before the verifier has checked it against the image's size.
//
// Links are u64. 0 means none in both kinds (offset 0 is the header, no record lies there):
//   plain  : the byte offset of the target;
//   tagged : low 32 bits (offset << 4) | 1, high 32 bits 0; offsets stay below 2^27.
// After relocation both kinds hold the target's address. Records start at even offsets only
// (u16 arrays and Judge code are not padded to 8), so a relocated record may be misaligned for
// its own type: read records with MdlImgRead (a byte copy), never through a typed pointer.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "common/model/mdl_parse.h"
#include "vxp/types.h"

// ---- Sizes and limits ----
constexpr uint32_t kMdlImageHeaderSize = 15944;
// Tagged offsets are built in 32 bits with bit 31 clear.
constexpr uint64_t kMdlTaggedOffsetLimit = uint64_t{1} << 27;
constexpr uint64_t kMdlImageSizeLimit = 0xFFFFFFFFu;  // the header's size field is a u32

inline uint64_t MdlTagOffset(uint64_t offset) { return (offset << 4) | 1; }
inline uint64_t MdlUntagOffset(uint64_t link) { return (link & 0xFFFFFFFFu) >> 4; }
inline bool MdlIsTagged(uint64_t link) { return (link & 1) != 0; }

// A byte copy of the record at `at`, whatever its alignment.
template <typename T>
inline T MdlImgRead(const void* at) {
  T value;
  std::memcpy(&value, at, sizeof(T));
  return value;
}
template <typename T>
inline void MdlImgWrite(void* at, const T& value) {
  std::memcpy(at, &value, sizeof(T));
}

// ---- Header: offset 0, 15,944 bytes ----
// Index of a command group in ImgHeader::groups (the order the header and the writer use).
enum MdlImgGroup : int32_t {
  kMdlImgJobStart = 0,
  kMdlImgJobEnd = 1,
  kMdlImgDocReset = 2,
  kMdlImgPageStart = 3,
  kMdlImgPageEnd = 4,
  kMdlImgGroupCount = 5,
};
// The parse-time group number (kMdlGroup*) of each header position.
extern const int32_t g_MdlImgGroupOrder[kMdlImgGroupCount];

struct ImgHeader {
  WCHAR fileVersion[16];         //     0 at most 14 characters, terminated, zero-filled
  uint32_t totalSize;            //    32 bytes of the image, header included
  uint32_t reserved;             //    36 0 (relocation writes unslottedIds here)
  uint64_t features;             //    40 plain: first FeatureNode
  uint64_t slots[kMdlSlotCount]; //    48 plain: node per item id (MdlFeatureSlotIndex)
  uint64_t uiResDllName;         // 15856 plain: wide string
  uint64_t excDepDllName;        // 15864 plain: wide string
  uint64_t groups[kMdlImgGroupCount];  // 15872 plain: CommandBranch of each group
  uint64_t deviceFonts;          // 15912 plain: pointer array
  uint64_t fontCartridges;       // 15920 plain: pointer array
  uint64_t exclusives;           // 15928 plain: first ExclusiveRecord
  int32_t deviceFontCount;       // 15936
  int32_t fontCartridgeCount;    // 15940
};
static_assert(sizeof(ImgHeader) == kMdlImageHeaderSize);
static_assert(sizeof(ModelImageHeader) == kMdlImageHeaderSize);
static_assert(offsetof(ImgHeader, totalSize) == 32 && offsetof(ImgHeader, features) == 40);
static_assert(offsetof(ImgHeader, slots) == 48);
static_assert(offsetof(ImgHeader, slots) + 8 * 696 == 5616);  // ids 10001-10434
static_assert(offsetof(ImgHeader, slots) + 8 * 1130 == 9088);  // ids 697-1542
static_assert(offsetof(ImgHeader, uiResDllName) == 15856);
static_assert(offsetof(ImgHeader, excDepDllName) == 15864);
static_assert(offsetof(ImgHeader, groups) == 15872);
static_assert(offsetof(ImgHeader, deviceFonts) == 15912);
static_assert(offsetof(ImgHeader, fontCartridges) == 15920);
static_assert(offsetof(ImgHeader, exclusives) == 15928);
static_assert(offsetof(ImgHeader, deviceFontCount) == 15936);
static_assert(offsetof(ImgHeader, fontCartridgeCount) == 15940);
// The relocated header is read through the parse-time header type.
static_assert(offsetof(ImgHeader, features) == offsetof(ModelImageHeader, features));
static_assert(offsetof(ImgHeader, slots) == offsetof(ModelImageHeader, slots));
static_assert(offsetof(ImgHeader, groups) == offsetof(ModelImageHeader, jobStart));
static_assert(offsetof(ImgHeader, groups) + 8 * kMdlImgDocReset ==
              offsetof(ModelImageHeader, docReset));
static_assert(offsetof(ImgHeader, groups) + 8 * kMdlImgPageStart ==
              offsetof(ModelImageHeader, pageStart));
static_assert(offsetof(ImgHeader, groups) + 8 * kMdlImgPageEnd ==
              offsetof(ModelImageHeader, pageEnd));
static_assert(offsetof(ImgHeader, fontCartridges) ==
              offsetof(ModelImageHeader, fontCartridges));

// A relocated image: the header, then the areas. Shared read-only by every context.
struct ModelImage {
  ModelImageHeader header;
};

// ---- Rule-block area records (every link tagged, except the Exclusive chain) ----
// Judge code: {u16 kind, u16 value} per instruction up to the end instruction, unpadded.

struct ImgItemRule {     // 40
  uint64_t next;         //  0 tagged
  uint64_t hideJudge;    //  8 tagged
  uint64_t greyJudge;    // 16 tagged
  uint64_t lockJudge;    // 24 tagged
  uint16_t optionId;     // 32
  uint16_t pad[3];
};
static_assert(sizeof(ImgItemRule) == 40 && offsetof(ImgItemRule, optionId) == 32);
static_assert(offsetof(ItemRuleEntry, optionId) == 32 && offsetof(ItemRuleEntry, lockJudge) == 24);

struct ImgAction {       // 24
  uint64_t next;         //  0 tagged
  uint16_t targetId;     //  8
  uint16_t isCommand;    // 10
  uint32_t pad1;
  int32_t value;         // 16
  uint32_t pad2;
};
static_assert(sizeof(ImgAction) == 24 && offsetof(ImgAction, value) == 16);

struct ImgTransact {     // 24
  uint64_t next;         //  0 tagged
  uint64_t judge;        //  8 tagged, 0: always holds
  uint64_t actions;      // 16 tagged: first ImgAction
};
static_assert(sizeof(ImgTransact) == 24);
static_assert(offsetof(TransactEntry, actionsRef) == 16);

struct ImgAlertAction {  // 32
  uint64_t next;         //  0 tagged
  uint16_t answer;       //  8
  uint16_t pad1[3];
  uint64_t transacts;    // 16 tagged: first ImgTransact
  uint16_t pageId;       // 24
  uint16_t controlId;    // 26
  uint32_t pad2;
};
static_assert(sizeof(ImgAlertAction) == 32 && offsetof(ImgAlertAction, pageId) == 24);
static_assert(offsetof(AlertActionEntry, transactsRef) == 16 &&
              offsetof(AlertActionEntry, controlId) == 26);

struct ImgAlert {        // 32
  uint64_t next;         //  0 tagged
  uint64_t judge;        //  8 tagged
  uint16_t messageId;    // 16
  uint16_t icon;         // 18
  uint16_t buttons;      // 20
  uint16_t timing;       // 22
  uint64_t alertActions; // 24 tagged: first ImgAlertAction
};
static_assert(sizeof(ImgAlert) == 32 && offsetof(ImgAlert, alertActions) == 24);
static_assert(offsetof(AlertEntry, timing) == 22 && offsetof(AlertEntry, alertActionsRef) == 24);

struct ImgExclusive {    // 72
  uint64_t next;         //  0 plain: always this record's offset + 72, 0 for the last
  uint64_t hideJudge;    //  8 tagged
  uint64_t greyJudge;    // 16 tagged
  uint64_t itemRules;    // 24 tagged: first ImgItemRule
  uint64_t alertList;    // 32 tagged: first ImgAlert
  uint64_t changeTransacts;  // 40 tagged
  uint64_t secondTransacts;  // 48 tagged
  uint64_t lockJudge;    // 56 tagged
  uint16_t uiItem;       // 64
  uint16_t pad[3];
};
static_assert(sizeof(ImgExclusive) == 72 && offsetof(ImgExclusive, uiItem) == 64);
static_assert(offsetof(ExclusiveRecord, uiItem) == 64 &&
              offsetof(ExclusiveRecord, lockJudge) == 56);

// ---- Features area records (plain links) ----

struct ImgFeature {      // 48
  uint64_t next;         //  0
  uint64_t command;      //  8 ImgOptionCommand
  uint64_t exclusive;    // 16 ImgExclusive
  uint64_t options;      // 24 first option record, or the value record
  uint16_t uiItem;       // 32
  uint16_t baseId;       // 34
  uint16_t itemId;       // 36
  uint16_t uiType;       // 38
  uint16_t defaultOption;  // 40
  uint16_t pad[3];
};
static_assert(sizeof(ImgFeature) == 48);
// Callers read relocated nodes through the parse-time type's offsets.
static_assert(sizeof(FeatureNode) == 48);
static_assert(offsetof(FeatureNode, options) == offsetof(ImgFeature, options));
static_assert(offsetof(FeatureNode, uiItem) == offsetof(ImgFeature, uiItem));
static_assert(offsetof(FeatureNode, baseId) == offsetof(ImgFeature, baseId));
static_assert(offsetof(FeatureNode, itemId) == offsetof(ImgFeature, itemId));
static_assert(offsetof(FeatureNode, uiType) == offsetof(ImgFeature, uiType));
static_assert(offsetof(FeatureNode, defaultOption) == offsetof(ImgFeature, defaultOption));

struct ImgOptionCommand {  // 16
  uint64_t firstCommand;   //  0 narrow string
  uint64_t secondCommand;  //  8 narrow string
};
static_assert(sizeof(ImgOptionCommand) == 16);

struct ImgOption {       // 24: PickOne and PickMany; the prefix of the three larger kinds
  uint64_t next;         //  0
  uint64_t optionId;     //  8 the 16-bit id
  uint64_t text;         // 16 narrow string
};
static_assert(sizeof(ImgOption) == 24);

struct ImgBoolean {      // 24
  int64_t value;         //  0
  uint64_t trueText;     //  8 narrow string
  uint64_t falseText;    // 16 narrow string
};
static_assert(sizeof(ImgBoolean) == 24);
// Numeric and String value records are NumericValueRecord (24) and StringValueRecord (8).

struct ImgPageOption {   // 40
  ImgOption base;        //  0
  int32_t paperWidth;    // 24
  int32_t paperLength;   // 28
  uint64_t papers;       // 32 first ImgPaper
};
static_assert(sizeof(ImgPageOption) == 40 && offsetof(ImgPageOption, papers) == 32);

struct ImgPaper {        // 40: PaperEntry with a plain next link
  uint64_t next;         //  0
  uint16_t resolution;   //  8
  uint16_t orientation;  // 10
  uint16_t conditionItem;   // 12
  uint16_t conditionValue;  // 14
  int32_t areaLeft;      // 16
  int32_t areaTop;       // 20
  int32_t areaWidth;     // 24
  int32_t areaLength;    // 28
  int32_t paperWidth;    // 32
  int32_t paperLength;   // 36
};
static_assert(sizeof(ImgPaper) == 40 && offsetof(ImgPaper, paperLength) == 36);
static_assert(offsetof(PaperEntry, paperLength) == 36 && offsetof(PaperEntry, areaLeft) == 16);

struct ImgSlotOption {   // 40
  ImgOption base;        //  0
  int32_t paperCount;    // 24
  uint32_t pad;
  uint64_t paperIds;     // 32 u16 array of paperCount, unpadded
};
static_assert(sizeof(ImgSlotOption) == 40 && offsetof(ImgSlotOption, paperIds) == 32);

struct ImgFontTblOption {  // 48
  ImgOption base;          //  0
  int32_t fontCount;       // 24
  uint32_t pad;
  uint64_t trueTypeFaces;  // 32 array of fontCount narrow-string links
  uint64_t deviceFonts;    // 40 the same for the device font names
};
static_assert(sizeof(ImgFontTblOption) == 48 && offsetof(ImgFontTblOption, deviceFonts) == 40);

// ---- Strings area records (plain links, except the branch's Judge) ----

struct ImgBranch {       // 24
  uint64_t judge;        //  0 tagged, 0: always the true list
  uint64_t trueList;     //  8 first command node
  uint64_t falseList;    // 16
};
static_assert(sizeof(ImgBranch) == 24);

// Command nodes begin with {next, kind}; their size follows from the kind.
struct ImgCommandHead {  // 16: kind 4 (FontType) is this and nothing more
  uint64_t next;         //  0
  uint64_t kind;         //  8 kMdlCmd*
};
struct ImgGroupTypeNode {  // 24: kind 1
  ImgCommandHead head;
  uint16_t uiItem;       // 16
  uint16_t baseId;       // 18
  uint32_t pad;
};
struct ImgStringNode {   // 32: kind 2
  ImgCommandHead head;
  uint64_t length;       // 16 bytes of the text, its terminating zero included; 0 for none
  uint64_t text;         // 24 narrow string
};
struct ImgNestedNode {   // 24: kind 3
  ImgCommandHead head;
  uint64_t branch;       // 16 ImgBranch
};
static_assert(sizeof(ImgCommandHead) == 16 && sizeof(ImgGroupTypeNode) == 24);
static_assert(sizeof(ImgStringNode) == 32 && sizeof(ImgNestedNode) == 24);
// The size of a command node of the kind; 0 for a kind the format does not know.
uint32_t MdlCommandNodeSize(uint64_t kind);

struct ImgIdListEntry {  // 16: one font of "DeviceFonts" or "FontCartridge"
  uint32_t fontId;       //  0
  uint32_t pad;
  uint64_t name;         //  8 narrow string
};
static_assert(sizeof(ImgIdListEntry) == 16);
static_assert(sizeof(IdListEntry) == 16 && offsetof(IdListEntry, name) == 8);
// Font pointer arrays: 8 bytes (a plain link) per entry, as many as the header's count.

// ---- Option record families, chosen by the type word without the two flags ----
enum MdlImgOptionFamily : int32_t {
  kMdlImgNoOptions = 0,  // no writer: the image carries no options for the type
  kMdlImgList = 1,       // 1, 2
  kMdlImgBoolean = 2,    // 4
  kMdlImgNumeric = 3,    // 8
  kMdlImgString = 4,     // 16
  kMdlImgPage = 5,       // 0x101
  kMdlImgSlot = 6,       // 0x201
  kMdlImgFontTbl = 7,    // 0x401
};
MdlImgOptionFamily MdlImgFamilyOf(uint16_t uiType);

// ---- Padded strings ----
// Length + 1 rounded up to 8; 0 for null.
uint64_t MdlPaddedStringSize(const char* text);
// 2 x length + 2 rounded up to 8; 0 for null.
uint64_t MdlPaddedWideStringSize(const WCHAR* text);
// Bytes of Judge code up to and including the end instruction (4 per instruction); 0 when
// null or no end instruction lies within maxBytes.
uint32_t MdlJudgeCodeSize(const JudgeCode* code, uint64_t maxBytes);

// ---- Builder (mdl_build.cpp) ----
// The three area sizes as measured before allocation.
uint64_t MdlSizeRuleBlocks(const ModelParseState* state);
uint64_t MdlSizeFeatures(const ModelParseState* state);
uint64_t MdlSizeStrings(const ModelParseState* state);
// Writes the whole image (areas, then the header) into a zero-filled buffer of `capacity`
// bytes whose size field is already set, and frees the parse state in every case. 1, or 0
// when memory ran out during layout or a write would not fit (the buffer is then not an
// image). Never writes past capacity.
int32_t MdlSerializeModel(uint8_t* image, uint64_t capacity, ModelParseState* state);
// Measures, allocates and serialises: the unrelocated image (MdlFreeImage it), or null when
// memory runs out, the image would reach 4 GiB, or a tagged link would reach 2^27. Frees the
// parse state in every case.
ModelImage* MdlBuildImage(ModelParseState* state);
// The size field of an image's header.
uint32_t MdlImageSize(const ModelImage* image);
// Frees an image of MdlBuildImage or of the cache loader; null is ignored.
void MdlFreeImage(ModelImage* image);

// ---- Verifier (mdl_verify.cpp) ----
// Record kinds the verifier claims bytes for (also the dump's and the tool's names).
enum MdlImgRecordKind : uint8_t {
  kMdlRecNone = 0,
  kMdlRecFeature, kMdlRecOptionCommand, kMdlRecOption, kMdlRecPageOption, kMdlRecPaper,
  kMdlRecSlotOption, kMdlRecPaperIds, kMdlRecFontTblOption, kMdlRecNameArray, kMdlRecBoolean,
  kMdlRecNumeric, kMdlRecStringValue, kMdlRecNarrow, kMdlRecWide, kMdlRecJudge,
  kMdlRecItemRule, kMdlRecAction, kMdlRecTransact, kMdlRecAlertAction, kMdlRecAlert,
  kMdlRecExclusive, kMdlRecBranch, kMdlRecCommandNode, kMdlRecFontArray, kMdlRecIdListEntry,
  kMdlRecKindCount
};
const char* MdlImgRecordName(int32_t kind);

struct MdlVerifyResult {
  int32_t ok;          // 1 when the image may be relocated
  uint64_t offset;     // where the first fault was found (the link's or the record's offset)
  const char* reason;  // a short constant text, null when ok
};
// Called once per record the first time the walk reaches it.
using MdlImgVisitor = void (*)(void* user, uint64_t offset, uint64_t bytes, int32_t kind);

// Checks an unrelocated image of `size` bytes (at an 8-aligned address, as every allocation
// is) before anything follows its offsets: the size field equals size and exceeds the header;
// every link is 0 or lands, in the image, on the start of a record of the kind its field
// expects; tagged links are well-formed; records do not overlap, lists end (no cycles),
// strings end inside the image, counts fit; the records that relocation converts without a
// test are reached exactly once; Judge code ends with its end instruction and passes the
// compiler's check. 1 when the image is sound, else 0 with the first fault in result
// (optional). The visitor (optional) sees every record reached.
int32_t MdlVerifyImage(const void* image, uint64_t size, MdlVerifyResult* result,
                       MdlImgVisitor visitor = nullptr, void* user = nullptr);
// The load's verify and relocate in one: accepts exactly the images MdlVerifyImage accepts
// and leaves them byte for byte as MdlRelocateImage would, converting the rule blocks (most
// of a large image's records) while the walk checks them instead of walking them twice. 1 with
// the image relocated; else 0 with the first fault in result (optional) and the image partly
// converted: free it, never read it.
int32_t MdlVerifyRelocateImage(ModelImage* image, uint64_t size, MdlVerifyResult* result);

// ---- Relocation (mdl_relocate.cpp) ----
// Turns every link of a verified (or freshly built) unrelocated image into an address, in
// place, and returns the image. Never call it twice on one image.
ModelImage* MdlRelocateImage(ModelImage* image);
// The same for every link outside the rule-block area (features, strings, the header's
// link to the Exclusive records): the rest of MdlVerifyRelocateImage's work.
void MdlRelocateOutsideRuleBlocks(ModelImage* image);

// ---- Dump (mdl_image_dump.cpp) ----
// Stable text of a relocated image: every record reached from the header with its offset in
// the image and its fields, links as offsets. Reads every record the queries can reach, so
// two images that answer the same give the same text.
void MdlDumpImage(const ModelImage* image, std::string* out);
