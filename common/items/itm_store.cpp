// The setting store: typed reads and writes of setting items in the three settings buffers of
// a context, value-map translation, and text in and out of items. Owns no state. Every address
// comes from DmGetItemAddress, which checks the buffer's area header and keeps the item inside
// its area; every byte access goes through memcpy, since area offsets are not aligned. Never
// runs a rule and never writes past an item's size or a caller's capacity.
#include "common/items/itm_store.h"

#include <cstring>
#include <string>

#include "common/base/context.h"
#include "common/items/cap_feed.h"
#include "common/items/dm_layout.h"
#include "common/items/itm_stack.h"
#include "common/items/itm_table.h"
#include "common/store/env_lang.h"
#include "ui64/engine/common/ui_services.h"
#include "vxp/text.h"

namespace {

// Text types: 7 is handled as 10 (ANSI), 8 as 11 (wide); 9 and 12 are blocks with no text.
bool IsAnsiText(uint32_t type) { return type == kItmTypeAnsiAlt || type == kItmTypeBytes; }
bool IsWideText(uint32_t type) { return type == kItmTypeWideAlt || type == kItmTypeWide; }
bool IsBlock(uint32_t type) { return type >= kItmTypeFirstBlock && type <= kItmTypeLastBlock; }
bool IsTextBlock(uint32_t type) {
  return type >= kItmTypeTextBlock13 && type <= kItmTypeTextBlock15;
}
bool IsBit(uint32_t type) { return type >= kItmTypeBit0 && type <= kItmTypeBit31; }

uint8_t* AddressIn(uint8_t* settings, const SettingItem* row) {
  if (!settings || !row) return nullptr;
  uint32_t area = ItmDescArea(row->descriptor);
  if (area == kAreaNone || row->offset > UINT32_MAX) return nullptr;
  return DmGetItemAddress(settings, area, static_cast<uint32_t>(row->offset),
                          ItmDescSize(row->descriptor));
}

uint8_t* SavedBuffer(const DriverContext* ctx) {
  return ctx && ctx->work ? ctx->work->savedSettings : nullptr;
}

uint8_t* PrinterDefaultBuffer(const DriverContext* ctx) {
  return ctx && ctx->work ? ctx->work->printerDefaultSettings : nullptr;
}

// Integer widths by type; 0 for the codes that are not plain integers.
uint32_t IntWidth(uint32_t type) {
  switch (type) {
    case kItmTypeI8:
    case kItmTypeU8:
      return 1;
    case kItmTypeI16:
    case kItmTypeU16:
      return 2;
    case kItmTypeI32:
    case kItmTypeU32:
      return 4;
    default:
      return 0;
  }
}

// The item's value at p by its type; a width larger than the item's size reads only the
// item's bytes, so a malformed row cannot read past its storage.
uint64_t ReadTyped(const uint8_t* p, const SettingItem* row) {
  uint32_t type = ItmDescType(row->descriptor);
  uint32_t size = ItmDescSize(row->descriptor);
  if (IsBit(type)) {
    uint32_t bit = type - kItmTypeBit0;
    if (bit / 8 >= size) return 0;
    return (p[bit / 8] >> (bit % 8)) & 1u;
  }
  if (IsBlock(type)) return reinterpret_cast<uintptr_t>(p);
  uint32_t width = IntWidth(type);
  if (width == 0) return 0;
  if (width > size) width = size;
  uint32_t raw = 0;
  memcpy(&raw, p, width);  // little-endian: the low bytes
  switch (type) {
    case kItmTypeI8:
      return static_cast<uint32_t>(static_cast<int32_t>(static_cast<int8_t>(raw)));
    case kItmTypeI16:
      return static_cast<uint32_t>(static_cast<int32_t>(static_cast<int16_t>(raw)));
    default:
      return raw;
  }
}

// A block item's value is the address of its new bytes. A small number there is a caller
// that took the item for an integer; no memory lives in the lowest 64 KiB, so it is refused
// instead of being read as an address.
constexpr uint64_t kLowestAddress = 0x10000;

bool WritableValue(const SettingItem* row, uint64_t value) {
  return !IsBlock(ItmDescType(row->descriptor)) || value == 0 || value >= kLowestAddress;
}

void WriteTyped(uint8_t* p, const SettingItem* row, uint64_t value) {
  uint32_t type = ItmDescType(row->descriptor);
  uint32_t size = ItmDescSize(row->descriptor);
  if (IsBit(type)) {
    uint32_t bit = type - kItmTypeBit0;
    if (bit / 8 >= size) return;
    uint8_t mask = static_cast<uint8_t>(1u << (bit % 8));
    if (value) {
      p[bit / 8] |= mask;
    } else {
      p[bit / 8] &= static_cast<uint8_t>(~mask);
    }
    return;
  }
  if (IsBlock(type)) {
    const void* from = reinterpret_cast<const void*>(static_cast<uintptr_t>(value));
    if (!from) {
      memset(p, 0, size);
    } else if (from != p) {
      memmove(p, from, size);  // the source may be a neighbouring item of the same buffer
    }
    return;
  }
  uint32_t width = IntWidth(type);
  if (width > size) width = size;
  uint32_t low = static_cast<uint32_t>(value);
  memcpy(p, &low, width);
}

// The items whose value map has a second block.
bool HasTwoBlocks(const SettingItem* row) {
  return row->id == kItmId_vdmNUPType || row->id == kItmId_vdmDuplexType ||
         row->id == kItmId_vdmPunchType || row->id == kItmId_vdmStapleType;
}

// The block of the row's value map in force now (0 or 1): the landscape block of the N-up and
// duplex types follows dmOrientation, that of punch and staple the effective paper orientation.
int BlockInForce(const DriverContext* ctx, const SettingItem* row) {
  switch (row->id) {
    case kItmId_vdmNUPType:
    case kItmId_vdmDuplexType:
      return static_cast<int32_t>(ItmGetValue(ctx, kItmId_dmOrientation, nullptr)) == 2 ? 1 : 0;
    case kItmId_vdmPunchType:
    case kItmId_vdmStapleType:
      return CapGetPrintPaperOrient(ctx) == 1 ? 1 : 0;
    default:
      return 0;
  }
}

const ItemValueMap* MapInForce(const DriverContext* ctx, const SettingItem* row) {
  if (!row || !row->refs || !row->refs->valueMap) return nullptr;
  return ItmGetValueMapBlock(row->refs->valueMap, BlockInForce(ctx, row));
}

// The pair of the block whose shown value equals the value (compared as 16-bit numbers).
const ItemValueMap* FindShown(const ItemValueMap* block, uint64_t shown) {
  for (const ItemValueMap* p = block; p && p->shown != 0; ++p) {
    if ((p->shown & 0xFFFF) == (shown & 0xFFFF)) return p;
  }
  return nullptr;
}

// The context's own row for the item a control is bound to: the control's row may belong to
// the template's table, so it is looked up again by id.
SettingItem* ControlRow(const DriverContext* ctx, const ControlDesc* control) {
  if (!ctx || !control) return nullptr;
  if (control->row) return ItmFindById(ctx, static_cast<uint32_t>(control->row->id));
  return ItmFindByUiNumber(ctx, static_cast<uint16_t>(control->uiNumber));
}

// Reads wide characters from unaligned storage.
WCHAR WideAt(const uint8_t* p, size_t index) {
  WCHAR c;
  memcpy(&c, p + 2 * index, sizeof c);
  return c;
}

// Copies a wide text into a local buffer, at most max_chars characters. The copy makes the
// text independent of the item it may point into (the item is zero-filled before the store).
class LocalText {
 public:
  LocalText(const WCHAR* text, size_t max_chars) {
    size_t n = VxpWcsNLen(text, max_chars);
    if (n < sizeof small_ / sizeof small_[0]) {
      memcpy(small_, text, n * sizeof(WCHAR));
      small_[n] = 0;
      text_ = small_;
    } else {
      big_.assign(text, n);
      text_ = big_.c_str();
    }
    length_ = n;
  }
  const WCHAR* get() const { return text_; }
  size_t length() const { return length_; }

 private:
  WCHAR small_[1040];
  std::u16string big_;
  const WCHAR* text_ = nullptr;
  size_t length_ = 0;
};

}  // namespace

// ---- Addresses ----

uint8_t* ItmGetItemAddress(const DriverContext* ctx, const SettingItem* row) {
  return ctx ? AddressIn(ctx->settings, row) : nullptr;
}

uint8_t* ItmGetSavedItemAddress(const DriverContext* ctx, const SettingItem* row) {
  return AddressIn(SavedBuffer(ctx), row);
}

uint8_t* ItmGetPrinterDefaultItemAddress(const DriverContext* ctx, const SettingItem* row) {
  return AddressIn(PrinterDefaultBuffer(ctx), row);
}

// ---- Reading ----

uint64_t ItmGetItemValue(const DriverContext* ctx, const SettingItem* row) {
  const uint8_t* p = ItmGetItemAddress(ctx, row);
  return p ? ReadTyped(p, row) : 0;
}

uint64_t ItmGetItemSavedValue(const DriverContext* ctx, const SettingItem* row) {
  const uint8_t* p = ItmGetSavedItemAddress(ctx, row);
  return p ? ReadTyped(p, row) : 0;
}

uint64_t ItmGetItemPrinterDefaultValue(const DriverContext* ctx, const SettingItem* row) {
  const uint8_t* p = ItmGetPrinterDefaultItemAddress(ctx, row);
  return p ? ReadTyped(p, row) : 0;
}

uint64_t ItmGetValue(const DriverContext* ctx, uint32_t item_id, SettingItem** out_row) {
  SettingItem* row = ItmFindById(ctx, item_id);
  if (out_row) *out_row = row;
  return ItmGetItemValue(ctx, row);
}

uint64_t ItmGetSavedValue(const DriverContext* ctx, uint32_t item_id, SettingItem** out_row) {
  SettingItem* row = ItmFindById(ctx, item_id);
  if (out_row) *out_row = row;
  return ItmGetItemSavedValue(ctx, row);
}

uint64_t ItmGetPrinterDefaultValue(const DriverContext* ctx, uint32_t item_id,
                                   SettingItem** out_row) {
  SettingItem* row = ItmFindById(ctx, item_id);
  if (out_row) *out_row = row;
  return ItmGetItemPrinterDefaultValue(ctx, row);
}

uint64_t ItmGetItemShownValue(const DriverContext* ctx, const SettingItem* row) {
  return ItmMapToShownValue(ctx, row, ItmGetItemValue(ctx, row));
}

uint64_t ItmGetShownValue(const DriverContext* ctx, uint32_t item_id, SettingItem** out_row) {
  SettingItem* row = ItmFindById(ctx, item_id);
  if (out_row) *out_row = row;
  return ItmGetItemShownValue(ctx, row);
}

uint64_t ItmGetShownValueByUiNumber(const DriverContext* ctx, uint32_t ui_number,
                                    SettingItem** out_row) {
  SettingItem* row = ItmFindByUiNumber(ctx, ui_number);
  if (out_row) *out_row = row;
  return ItmGetItemShownValue(ctx, row);
}

uint64_t ItmGetControlShownValue(const DriverContext* ctx, const ControlDesc* control) {
  return ItmGetItemShownValue(ctx, ControlRow(ctx, control));
}

uint64_t ItmMapToShownValue(const DriverContext* ctx, const SettingItem* row, uint64_t stored) {
  const ItemValueMap* map = MapInForce(ctx, row);
  if (!map) return stored;
  for (const ItemValueMap* p = map; p->shown != 0; ++p) {
    if (p->stored == static_cast<uint32_t>(stored) && p->shown != kItmNoShownValue) {
      return p->shown;
    }
  }
  return stored;
}

int ItmFindStoredValue(const DriverContext* ctx, const SettingItem* row, uint64_t shown,
                       uint64_t* stored) {
  if (!row || !row->refs || !row->refs->valueMap) return 0;
  const ItemValueMap* map = row->refs->valueMap;
  int block = BlockInForce(ctx, row);
  // The other block comes second: a model, rule or default that names the portrait picture
  // while the landscape block is in force means the same choice. Without this the shown id
  // itself would be stored and cut to the item's width.
  const ItemValueMap* pair = FindShown(ItmGetValueMapBlock(map, block), shown);
  if (!pair && HasTwoBlocks(row)) pair = FindShown(ItmGetValueMapBlock(map, 1 - block), shown);
  if (!pair) return 0;
  if (stored) *stored = pair->stored;
  return 1;
}

uint64_t ItmMapToStoredValue(const DriverContext* ctx, const SettingItem* row, uint64_t shown) {
  uint64_t stored = 0;
  return ItmFindStoredValue(ctx, row, shown, &stored) ? stored : shown;
}

int ItmHasShownValue(const DriverContext* ctx, const SettingItem* row, uint64_t stored) {
  const ItemValueMap* map = MapInForce(ctx, row);
  if (!map) return 0;
  for (const ItemValueMap* p = map; p->shown != 0; ++p) {
    if (p->stored == static_cast<uint32_t>(stored) && p->shown != kItmNoShownValue) return 1;
  }
  return 0;
}

// ---- Writing ----

int ItmSetItemValue(DriverContext* ctx, SettingItem* row, uint64_t value) {
  uint8_t* p = ItmGetItemAddress(ctx, row);
  if (!p || !WritableValue(row, value)) return 0;
  WriteTyped(p, row, value);
  row->stateBits = (row->stateBits & ~kItmStateChangedMask) | 1u;
  if (ctx->work) ctx->work->settingsChanged = 1;
  // With scale type 1 the vertical scale follows the horizontal one.
  if (row->id == kItmId_vdmScaleH &&
      ItmGetValue(ctx, kItmId_vdmScaleType, nullptr) == kItmScaleTypeLinked) {
    ItmSetValue(ctx, kItmId_vdmScaleV, value);
  }
  uint32_t requests = static_cast<uint32_t>(row->notifyFlags & kItmNotifyRefreshMask);
  if (requests) ItmAddStateFlags(ctx, requests);
  return 1;
}

void ItmSetValue(DriverContext* ctx, uint32_t item_id, uint64_t value) {
  SettingItem* row = ItmFindById(ctx, item_id);
  if (row) ItmSetItemValue(ctx, row, value);
}

void ItmSetItemSavedValue(DriverContext* ctx, const SettingItem* row, uint64_t value) {
  uint8_t* p = ItmGetSavedItemAddress(ctx, row);
  if (p && WritableValue(row, value)) WriteTyped(p, row, value);
}

void ItmSetSavedValue(DriverContext* ctx, uint32_t item_id, uint64_t value) {
  ItmSetItemSavedValue(ctx, ItmFindById(ctx, item_id), value);
}

void ItmSetItemPrinterDefaultValue(DriverContext* ctx, const SettingItem* row, uint64_t value) {
  uint8_t* p = ItmGetPrinterDefaultItemAddress(ctx, row);
  if (p && WritableValue(row, value)) WriteTyped(p, row, value);
}

void ItmSetPrinterDefaultValue(DriverContext* ctx, uint32_t item_id, uint64_t value) {
  ItmSetItemPrinterDefaultValue(ctx, ItmFindById(ctx, item_id), value);
}

void ItmSetItemShownValue(DriverContext* ctx, SettingItem* row, uint64_t shown) {
  if (!row) return;
  ItmSetItemValue(ctx, row, ItmMapToStoredValue(ctx, row, shown));
}

void ItmSetShownValue(DriverContext* ctx, uint32_t item_id, uint64_t shown) {
  ItmSetItemShownValue(ctx, ItmFindById(ctx, item_id), shown);
}

void ItmSetControlShownValue(DriverContext* ctx, const ControlDesc* control, uint64_t shown) {
  ItmSetItemShownValue(ctx, ControlRow(ctx, control), shown);
}

int ItmIsTextItem(const SettingItem* row) {
  if (!row) return 0;
  const uint32_t type = ItmDescType(row->descriptor);
  return IsAnsiText(type) || IsWideText(type) || IsTextBlock(type) ? 1 : 0;
}

void ItmSetShownValueOrText(DriverContext* ctx, uint32_t item_id, uint64_t value) {
  SettingItem* row = ItmFindById(ctx, item_id);
  if (!row) return;
  if (!ItmIsTextItem(row)) {
    ItmSetItemShownValue(ctx, row, value);
    return;
  }
  WCHAR local[kWorkScratchChars];
  WCHAR* buffer = ctx->work ? ctx->work->scratchText : local;
  // A text item's value is a string id; 0 names no string (the resource modules hold none),
  // so a text without a default starts empty without the resource module being read: a
  // printing process would otherwise load the whole UI module for nothing.
  buffer[0] = 0;
  if (value != 0) UiLoadString(ctx, static_cast<UINT>(value), buffer, kWorkScratchChars, 1);
  ItmSetItemText(ctx, row, buffer);
}

// ---- Text ----

uint8_t* ItmGetItemText(const DriverContext* ctx, const SettingItem* row, WCHAR* buffer,
                        int capacity) {
  if (!ctx || !row || !buffer || capacity < 1) return nullptr;
  uint8_t* p = ItmGetItemAddress(ctx, row);
  if (!p) return nullptr;
  uint32_t type = ItmDescType(row->descriptor);
  uint32_t size = ItmDescSize(row->descriptor);
  size_t cap = static_cast<size_t>(capacity);
  if (IsAnsiText(type)) {
    // The item's bytes with a terminator of our own: a device mode from outside may fill the
    // whole field, and the converter must not read past it.
    char local[1040];
    std::string big;
    char* source = local;
    if (size >= sizeof local) {
      big.assign(size + 1, '\0');
      source = big.data();
    }
    memcpy(source, p, size);
    source[size] = '\0';
    if (size == 0) {
      buffer[0] = 0;
    } else {
      EnvAnsiToWide(buffer, cap, source, static_cast<int>(size));
    }
  } else if (IsWideText(type)) {
    size_t chars = size / 2;
    size_t n = 0;
    while (n < chars && n + 1 < cap && WideAt(p, n) != 0) {
      buffer[n] = WideAt(p, n);
      ++n;
    }
    buffer[n] = 0;
  } else {
    VxpWcsCopy(buffer, cap, kItmWrongText);
  }
  return p;
}

uint8_t* ItmSetItemText(DriverContext* ctx, SettingItem* row, const WCHAR* text) {
  if (!ctx || !row || !text) return nullptr;
  uint8_t* p = ItmGetItemAddress(ctx, row);
  if (!p) return nullptr;
  uint32_t type = ItmDescType(row->descriptor);
  uint32_t size = ItmDescSize(row->descriptor);
  // Every wide character gives at least one ANSI byte, so size characters are all that can
  // ever be stored.
  LocalText copy(text, size);
  ItmSetItemValue(ctx, row, 0);
  if (size == 0) return p;
  if (IsAnsiText(type)) {
    EnvWideToAnsi(reinterpret_cast<char*>(p), size, copy.get(), static_cast<int>(size));
    p[size - 1] = 0;  // the converter promises this; the item must not rely on it
  } else if (IsWideText(type)) {
    size_t chars = size / 2;
    if (chars == 0) return p;
    size_t n = copy.length() < chars - 1 ? copy.length() : chars - 1;
    memcpy(p, copy.get(), n * sizeof(WCHAR));  // the rest stays zero from the fill above
  }
  return p;
}

uint8_t* ItmGetTextByControlId(DriverContext* ctx, uint16_t control_id, WCHAR* buffer,
                               int capacity) {
  if (!ctx) return nullptr;
  ControlDesc* control = UiFindControl(ctx, nullptr, control_id);
  if (!control) return nullptr;
  return ItmGetItemText(ctx, ControlRow(ctx, control), buffer, capacity);
}

uint8_t* ItmSetTextByControlId(DriverContext* ctx, uint16_t control_id, const WCHAR* text) {
  if (!ctx) return nullptr;
  ControlDesc* control = UiFindControl(ctx, nullptr, control_id);
  if (!control) return nullptr;
  return ItmSetItemText(ctx, ControlRow(ctx, control), text);
}
