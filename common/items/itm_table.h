// The setting item table and the name tables: every setting item with its type and place in
// the settings, and the symbols, option names and message names that give names to numbers.
// Owns the static tables (generated at build time from common/items/tables/*.tsv), the static
// template driver context that points at them, the per-context copy of the item table and the
// lookups over all of them. Lookups return pointers into a table, never copies, and never
// allocate. Nothing here ever writes a static table.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "common/base/context.h"
#include "vxp/types.h"

// ---- Sizes of the static tables ----
constexpr int32_t kItmItemCount = 1988;
constexpr int32_t kItmSymbolCount = 1784;
constexpr int32_t kItmOption1Count = 2994;
constexpr int32_t kItmOption2Count = 2123;
constexpr int32_t kItmMessageCount = 47;

// Item ids run 1-1554 without gaps, then 10001-10434 (the extension fields of area 2).
constexpr uint32_t kItmLastBaseId = 1554;
constexpr uint32_t kItmExtIdBase = 10000;
constexpr uint32_t kItmLastExtId = 10434;

// ---- The descriptor word of an item (only its low 32 bits are used) ----
// bits 0-15 size in bytes, bits 24-29 type code, bits 30-31 area (0: no storage).
constexpr uint32_t kItmSizeMask = 0xFFFF;
constexpr uint32_t kItmTypeShift = 24;
constexpr uint32_t kItmTypeMask = 0x3F;
constexpr uint32_t kItmAreaShift = 30;

// Type codes. 16-47 are one-bit items: bit (code - 16) of the little-endian word at the
// offset, whose width is the item's size. No item of the table uses 7-9 or 12-15, but every
// code from 7 to 15 is stored as a block of size bytes like 10, so a row that names one
// still reads and writes safely.
enum ItemTypeCode : uint32_t {
  kItmTypeI8 = 1,
  kItmTypeI16 = 2,
  kItmTypeI32 = 3,
  kItmTypeU8 = 4,
  kItmTypeU16 = 5,
  kItmTypeU32 = 6,
  kItmTypeAnsiAlt = 7,      // the text operations take it as 10
  kItmTypeWideAlt = 8,      // the text operations take it as 11
  kItmTypeBlock9 = 9,       // a block without text
  kItmTypeBytes = 10,       // ANSI text with its terminator, or a byte block
  kItmTypeWide = 11,        // wide text of size bytes
  kItmTypeBlock12 = 12,     // a block without text
  kItmTypeTextBlock13 = 13, // 13-15: blocks counted as text (a shown value loads a string)
  kItmTypeTextBlock14 = 14,
  kItmTypeTextBlock15 = 15,
  kItmTypeBit0 = 16,
  kItmTypeBit31 = 47,
  kItmTypeFirstBlock = kItmTypeAnsiAlt,
  kItmTypeLastBlock = kItmTypeTextBlock15,
};

// Store kinds: how the device settings store persists an item.
enum ItemStoreKind : uint64_t {
  kItmStoreNone = 0,  // never persisted
  kItmStoreArea = 1,  // with its area: area 1 in the device mode, area 2 as printer data
  kItmStoreIni = 2,   // an ini value under the key
};

// State bits: five 2-bit groups. The static table uses only the three class groups.
constexpr uint64_t kItmStateChangedMask = 0x3;   // 1 = changed since the marks were cleared
constexpr uint64_t kItmStatePreset = 0x4;        // member of preset files and snapshots
constexpr uint64_t kItmStatePresetMask = 0xC;
constexpr uint64_t kItmStateQuality = 0x10;      // member of quality lists
constexpr uint64_t kItmStateQualityMask = 0x30;
constexpr uint64_t kItmStateStamp = 0x40;        // member of stamp settings
constexpr uint64_t kItmStateStampMask = 0xC0;
constexpr uint64_t kItmStateMask = 0x3FF;        // what a per-context row takes over

// Notify flags of a per-context row, set by the page engine.
constexpr uint64_t kItmNotifyRefreshMask = 0x11F0000;  // refresh requests a write raises
constexpr uint64_t kItmNotifyLength = 0x80000000;      // a length in 1200-dpi dots

// Value-text kinds: how the renderer's command-string expander writes the value.
enum ItemTextKind : uint64_t {
  kItmTextNumber = 0,
  kItmTextTime = 1,             // vdmTime
  kItmTextMargin = 2,           // vdmMarginOdd, vdmMarginEven
  kItmTextDeviceName = 3,       // dmDeviceName
  kItmTextIniFileName = 5,      // vdmIniFileName
  kItmTextLogFileName = 6,      // wdmLogFileName
  kItmTextDriverFileName = 7,   // wdmDriverFileName
  kItmTextShiftMarginX = 9,     // vdmShiftMarginX
  kItmTextShiftMarginY = 10,    // vdmShiftMarginY
  kItmTextChapter = 11,         // vdmFuncSelectChapter
  kItmTextDitherFileName = 12,  // wdmDitherFileName
  kItmTextPageForm = 13,        // vdmHFPageForm
  // No item of this build carries kind 8; the job header's expander still knows it.
  kItmTextStripped = 8,         // the item's text without '-', '(' and ')'
  kItmTextColourFile1 = 101,    // vdmColorMatchingMode: file by model, mode and media
  kItmTextColourFile2 = 102,    // wdmColorMatching*: file by mode, or the user's profile
};

// ---- Records ----

// One pair of a value map. A map is an array of pairs ended by a pair whose shown value is 0;
// the map pointer of a row points at its first pair. The stored value is what the settings
// hold, the shown value the number by which pages and the model description know it. Every
// map of the static table carries a second block after the end pair of the first; it is empty
// except for vdmNUPType and vdmDuplexType (used while dmOrientation is landscape) and
// vdmPunchType and vdmStapleType (used while the effective paper orientation flag is 1).
struct ItemValueMap {
  uint32_t stored;
  uint32_t shown;
};
VXP_CHECK_SIZE(ItemValueMap, 8);
constexpr uint32_t kItmNoShownValue = 0xFFFF;  // a stored value without a shown value

// The side record of a per-context row: the row's links into the static table.
struct SettingItemRefs {
  const ItemValueMap* valueMap;  // null: no map
  const WCHAR* fieldName;        // null: the item is named by its symbol only
};
VXP_CHECK_SIZE(SettingItemRefs, 16);

// A row of the static item table: eleven 64-bit members in this order.
struct SettingItemStatic {
  uint64_t id;
  uint64_t uiNumber;        // 0 = none; more numbers come from the symbol table
  uint64_t descriptor;      // size, type code, area
  uint64_t offset;          // from the area base; a bit item's word
  uint64_t storeKind;       // ItemStoreKind
  const WCHAR* section;     // group of a printer-data or ini value, or null
  const WCHAR* key;         // printer-data value name or ini key, or null
  const ItemValueMap* valueMap;
  uint64_t textKind;        // ItemTextKind
  uint64_t stateBits;       // only the class groups are set
  const WCHAR* fieldName;   // null for ids 704-914 and 1543-1554
};
VXP_CHECK_SIZE(SettingItemStatic, 88);
VXP_CHECK_OFFSET(SettingItemStatic, section, 40);
VXP_CHECK_OFFSET(SettingItemStatic, valueMap, 56);
VXP_CHECK_OFFSET(SettingItemStatic, fieldName, 80);

// A row of a context's item table: members 1-7 as the static row, then the value-text kind,
// the state bits, the side record and the notify flags. The device settings store may swap a
// row's key and store kind for a pass; nothing else writes members 1-7.
struct SettingItem {
  uint64_t id;
  uint64_t uiNumber;
  uint64_t descriptor;
  uint64_t offset;
  uint64_t storeKind;
  const WCHAR* section;
  const WCHAR* key;
  uint64_t textKind;
  uint64_t stateBits;       // bits 0-9; bits 0-1 are the change state
  SettingItemRefs* refs;
  uint64_t notifyFlags;     // 32 bits used; 0 when the copy is made
};
VXP_CHECK_SIZE(SettingItem, 88);
VXP_CHECK_OFFSET(SettingItem, key, 48);
VXP_CHECK_OFFSET(SettingItem, textKind, 56);
VXP_CHECK_OFFSET(SettingItem, refs, 72);
VXP_CHECK_OFFSET(SettingItem, notifyFlags, 80);

// The header of an item table; the count is read as a signed 16-bit number.
struct SettingItemTable {
  int64_t count;
  SettingItem* rows;
};
VXP_CHECK_SIZE(SettingItemTable, 16);

struct SettingItemStaticTable {
  int64_t count;
  const SettingItemStatic* rows;
};

// A symbol: a name of the model description and the pages for a number (a UI item number,
// page or message id, button result) and the item it names (0 for none).
struct SymbolEntry {
  uint16_t itemId;
  uint16_t value;
  uint32_t reserved;  // 0
  const char* name;
};
VXP_CHECK_SIZE(SymbolEntry, 16);

// An option name. For an option of an item (use flag 1) the option id is the item's shown
// value for it and the stored value what the settings hold; plain names (use flag 0) name a
// string, bitmap or control id.
struct OptionNameEntry {
  uint16_t itemId;     // 0 for names that belong to no item
  uint16_t uiNumber;
  uint32_t optionId;
  uint64_t useFlag;
  const char* name;
  uint64_t storedValue;
};
VXP_CHECK_SIZE(OptionNameEntry, 32);
VXP_CHECK_OFFSET(OptionNameEntry, useFlag, 8);
VXP_CHECK_OFFSET(OptionNameEntry, storedValue, 24);

// A message the model description's Alert blocks name.
struct MessageNameEntry {
  uint16_t messageId;
  uint16_t stringId;   // resource string of the text
  uint32_t reserved;   // 0
  const char* name;
  uint64_t reserved2;  // 0
};
VXP_CHECK_SIZE(MessageNameEntry, 24);

struct SymbolTable {
  int64_t count;
  const SymbolEntry* rows;
};
struct OptionNameTable {
  int64_t count;
  const OptionNameEntry* rows;
};
struct MessageNameTable {
  int64_t count;
  const MessageNameEntry* rows;
};

// ---- The static tables (generated) ----
extern const SettingItemStatic g_ItmStaticItems[];
extern const SettingItemRefs g_ItmStaticRefs[];
extern const SettingItem g_ItmTemplateRows[];  // the template context's rows; never written
extern const SymbolEntry g_ItmSymbols[];
extern const OptionNameEntry g_ItmOptions1[];
extern const OptionNameEntry g_ItmOptions2[];
extern const MessageNameEntry g_ItmMessages[];

// ---- Row accessors ----
inline uint32_t ItmDescSize(uint64_t descriptor) { return descriptor & kItmSizeMask; }
inline uint32_t ItmDescType(uint64_t descriptor) {
  return (descriptor >> kItmTypeShift) & kItmTypeMask;
}
inline uint32_t ItmDescArea(uint64_t descriptor) { return (descriptor >> kItmAreaShift) & 0x3; }

// ---- Tables and contexts ----

// The static template context: null handles, the static item table (in the per-context
// layout), the symbol, option-name and message-name tables. Its page table, model record and
// work block slots stay null until the subsystems that own those records link them here.
DriverContext* ItmGetTemplateContext();
// The static item table in its own layout, the source of every per-context copy.
const SettingItemStaticTable* ItmGetStaticItemTable();
// A new per-context item table: members 1-7, the value-text kind and state bits 0-9 of every
// static row, a side record per row and notify flags 0. One allocation; null when memory runs
// out. Free it with ItmFreeItemTable.
SettingItemTable* ItmCopyItemTable();
// Frees a table made by ItmCopyItemTable. Null and the template's table are ignored.
void ItmFreeItemTable(SettingItemTable* table);

// ---- Item lookups (on the context's own rows) ----

// The context's row of the item id (taken as 16 bits); null for 0 and every id no row carries.
SettingItem* ItmFindById(const DriverContext* ctx, uint32_t itemId);
// The first row whose UI item number equals the number (16-bit compare); failing that the row
// of the item named by the first symbol with that value. Null for 0, an unknown number or a
// symbol that names no item.
SettingItem* ItmFindByUiNumber(const DriverContext* ctx, uint32_t uiNumber);
// The item's wide field name (its ini key in settings files); null without a row or a name.
const WCHAR* ItmGetName(const DriverContext* ctx, uint32_t itemId);

// The first pair of block 0 or 1 of a map; null for a null map or another block number.
const ItemValueMap* ItmGetValueMapBlock(const ItemValueMap* map, int block);

// ---- Name lookups (shared static tables, no context needed) ----

// The first symbol whose value equals the number (16-bit compare), or null.
const SymbolEntry* ItmFindSymbolByUiNumber(uint32_t uiNumber);
// The first symbol with exactly this name (case-sensitive), or null.
const SymbolEntry* ItmFindSymbolByName(const char* name);
// The same for the `length` bytes at name (no terminator needed), for a reader that knows
// where its word ends.
const SymbolEntry* ItmFindSymbolByNameBytes(const char* name, size_t length);
// The first option of the item with the option id, both compared as 16 bits: the first option
// table first, then the second. Null when none.
const OptionNameEntry* ItmFindOption(uint32_t itemId, uint32_t optionId);
// The first option with exactly this name, first table first; null when none.
const OptionNameEntry* ItmFindOptionByName(const char* name);
const OptionNameEntry* ItmFindOptionByNameBytes(const char* name, size_t length);
// The hash every name table of the driver uses (names up to the terminator), and the name's
// length. Not stored anywhere: it may change between builds.
uint32_t ItmHashName(const char* name, uint32_t* length);
// The `count` bytes at `at` (at most 8) as a little-endian number, zero above them. Two loads
// that may overlap, so nothing is read past them and nothing goes through memory: a byte-sized
// copy into a word on the stack is read back only after a store-forwarding stall.
inline uint64_t ItmLoadShortBytes(const char* at, size_t count) {
  static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__);
  if (count >= 4) {
    uint32_t low, high;
    std::memcpy(&low, at, sizeof(low));
    std::memcpy(&high, at + count - 4, sizeof(high));
    return uint64_t{low} | (uint64_t{high} << (8 * (count - 4)));
  }
  if (count >= 2) {
    uint16_t low, high;
    std::memcpy(&low, at, sizeof(low));
    std::memcpy(&high, at + count - 2, sizeof(high));
    return uint64_t{low} | (uint64_t{high} << (8 * (count - 2)));
  }
  return count != 0 ? static_cast<uint8_t>(at[0]) : 0;
}
// The same hash of the `length` bytes at name. Inline: the model compiler hashes every name
// it reads, most of them under sixteen bytes.
inline uint32_t ItmHashNameBytes(const char* name, size_t bytes) {
  // Eight bytes a step: names run to 30 characters and more, and a byte-wise hash waits on a
  // multiply per byte. No load reaches past the `length` bytes.
  uint64_t hash = 0x9E3779B97F4A7C15ull ^ bytes;
  size_t i = 0;
  for (; i + 8 <= bytes; i += 8) {
    uint64_t word;
    std::memcpy(&word, name + i, sizeof(word));
    hash = (hash ^ word) * 0xFF51AFD7ED558CCDull;
    hash ^= hash >> 29;
  }
  size_t left = bytes - i;  // 0 to 7 bytes of tail
  uint64_t tail;
  if (left != 0 && bytes >= 8) {
    // The last eight bytes, of which the top `left` are the tail.
    uint64_t last;
    std::memcpy(&last, name + bytes - 8, sizeof(last));
    tail = last >> (8 * (8 - left));
  } else {
    tail = ItmLoadShortBytes(name + i, left);
  }
  hash = (hash ^ tail) * 0xC4CEB9FE1A85EC53ull;
  return static_cast<uint32_t>(hash >> 32);
}

// ---- Message lookups (the context's message table; a null context means the template) ----
int32_t ItmGetMessageCount(const DriverContext* ctx);
// The row at the index; null when the index is outside 0..count-1.
const MessageNameEntry* ItmGetMessageEntry(const DriverContext* ctx, int32_t index);
const MessageNameEntry* ItmFindMessage(const DriverContext* ctx, uint32_t messageId);
const MessageNameEntry* ItmFindMessageByName(const DriverContext* ctx, const char* name);
