// The one-item readers and writers: one item's value between the context's settings and
// printer data, an ini file or an ini image. Owns no state. Never copies more than the item's
// size into its storage, and never leaves a row with a borrowed key.
#include "common/store/stg_item_io.h"

#include <cstring>

#include "common/base/context.h"
#include "common/items/itm_ids.h"
#include "common/items/itm_store.h"
#include "common/items/itm_table.h"
#include "common/store/env_file.h"
#include "common/store/env_lang.h"
#include "common/store/env_memory.h"
#include "common/store/env_paths.h"
#include "common/store/env_prndata.h"
#include "common/store/stg_ini_image.h"
#include "ui64/pages/common/pg_services.h"
#include "ui64/setup/common/inst_services.h"
#include "vxp/memory.h"
#include "vxp/registry.h"
#include "vxp/security.h"
#include "vxp/spool.h"
#include "vxp/text.h"

namespace {

// Numbers are read from at most 15 characters of ini text.
constexpr uint32_t kNumberChars = 16;
// A blankable item's default is a run of '*' longer than any text it can hold, so a missing
// key is told from a stored empty text.
constexpr uint32_t kBlankMarkerExtra = 9;

bool IsBitType(uint32_t type) { return type >= kItmTypeBit0 && type <= kItmTypeBit31; }

bool HasDriveLetter(const WCHAR* path) { return path && path[0] && path[1] == u':'; }

// Bytes of a number item in printer data: 1, 2 or 4 (bit items as a 4-byte 0 or 1).
uint32_t NumberBytes(uint32_t type) {
  switch (type) {
    case kItmTypeI8:
    case kItmTypeU8:
      return 1;
    case kItmTypeI16:
    case kItmTypeU16:
      return 2;
    default:
      return 4;
  }
}

// The section of an item's ini value: its own, else the printer's name (read at call time:
// the settings-file code points the printer name at other sections for a pass).
const WCHAR* SectionOf(DriverContext* ctx, const SettingItem* row) {
  return row->section ? row->section : EnvGetPrinterName(ctx);
}

// A zeroed block of chars characters; freed with EnvFreeMemory.
WCHAR* NewText(uint32_t chars) {
  return static_cast<WCHAR*>(EnvAllocZeroed(static_cast<int32_t>(chars * sizeof(WCHAR))));
}

// The wide text of a block item of type 13-15 with its terminator, in a new block of
// size + 1 characters (an ANSI block converted).
WCHAR* BlockText(const uint8_t* address, uint32_t type, uint32_t size) {
  WCHAR* text = NewText(size + 1);
  if (!text) return nullptr;
  if (type == kItmTypeTextBlock14) {
    char* ansi = static_cast<char*>(EnvAllocZeroed(static_cast<int32_t>(size + 1)));
    if (!ansi) {
      EnvFreeMemory(text);
      return nullptr;
    }
    std::memcpy(ansi, address, size);
    EnvAnsiToWide(text, size + 1, ansi, -1);
    EnvFreeMemory(ansi);
  } else {
    std::memcpy(text, address, size / 2 * sizeof(WCHAR));
  }
  return text;
}

// Reads size bytes of the value named key, from the print server for kStgReadRemote.
bool ReadValue(HANDLE printer, const SettingItem* row, void* buffer, uint32_t size,
               uint32_t mode, XferServiceSession* remote_source) {
  if (mode & kStgReadRemote) {
    DWORD type = 0, count = 0;
    DWORD wanted = row->id == kItmId_vdmLogging ? REG_DWORD : REG_BINARY;
    return XferGetServerPrinterData(printer, row->key, &type, static_cast<BYTE*>(buffer), size,
                                    &count, wanted, remote_source) != 0;
  }
  return EnvGetPrinterData(printer, buffer, size, row->key) != 0;
}

// Reads the item's ini text: from the image's section when a view is given, else the file.
void ReadIniText(DriverContext* ctx, const SettingItem* row, const WCHAR* ini_path,
                 const char* view, uint32_t* cursor, const WCHAR* def, WCHAR* buffer,
                 uint32_t chars) {
  if (view) {
    StgReadIniImageString(row->key, def, buffer, chars, view, cursor);
    return;
  }
  const WCHAR* section = SectionOf(ctx, row);
  if (section)
    EnvIniGetString(section, row->key, def, buffer, chars, ini_path);
  else
    StgReadIniImageString(row->key, def, buffer, chars, nullptr, nullptr);  // the default
}

int ReadTextFromIni(DriverContext* ctx, SettingItem* row, const WCHAR* ini_path,
                    const char* view, uint32_t* cursor, uint32_t size) {
  const bool blankable = PgIsBlankableTextItem(static_cast<uint16_t>(row->id)) != 0;
  const uint32_t chars = size + 1 + kBlankMarkerExtra;
  WCHAR* buffer = NewText(chars);
  WCHAR* marker = blankable ? NewText(chars) : nullptr;
  if (!buffer || (blankable && !marker)) {
    EnvFreeMemory(buffer);
    EnvFreeMemory(marker);
    return 0;
  }
  int taken = 0;
  if (blankable) {
    for (uint32_t i = 0; i < size + kBlankMarkerExtra; ++i) marker[i] = u'*';
    ReadIniText(ctx, row, ini_path, view, cursor, marker, buffer, chars);
    uint32_t i = 0;
    while (buffer[i] && buffer[i] == marker[i]) ++i;
    if (buffer[i] != marker[i])  // not the marker: an empty text clears the item
      taken = ItmSetItemText(ctx, row, buffer) != nullptr;
  } else {
    ReadIniText(ctx, row, ini_path, view, cursor, u"", buffer, size);
    if (buffer[0]) taken = ItmSetItemText(ctx, row, buffer) != nullptr;
  }
  EnvFreeMemory(buffer);
  EnvFreeMemory(marker);
  return taken;
}

int ReadBlockFromIni(DriverContext* ctx, SettingItem* row, const WCHAR* ini_path,
                     const char* view, uint32_t* cursor, uint32_t type, uint32_t size) {
  uint8_t* address = ItmGetItemAddress(ctx, row);
  if (!address || size == 0) return 0;
  WCHAR* buffer = NewText(size);
  if (!buffer) return 0;
  ReadIniText(ctx, row, ini_path, view, cursor, u"", buffer, size);
  int taken = buffer[0] != 0;
  if (taken && type == kItmTypeTextBlock14) {
    EnvWideToAnsi(reinterpret_cast<char*>(address), size, buffer, static_cast<int>(size));
  } else if (taken) {
    uint32_t room = size / 2;  // characters, the terminator included
    uint32_t n = 0;
    WCHAR* out = reinterpret_cast<WCHAR*>(address);
    for (; n + 1 < room && buffer[n]; ++n) out[n] = buffer[n];
    if (room) out[n] = 0;
  }
  EnvFreeMemory(buffer);
  return taken;
}

int ReadNumberFromIni(DriverContext* ctx, SettingItem* row, const WCHAR* ini_path,
                      const char* view, uint32_t* cursor, uint32_t type, uint32_t size) {
  WCHAR text[kNumberChars] = {};
  ReadIniText(ctx, row, ini_path, view, cursor, u"", text, kNumberChars);
  if (!text[0]) return 0;
  const LONG number = VxpWcsToLong(text, nullptr, 10);
  uint64_t value = 0;
  if (IsBitType(type)) {
    // By the item's size: a 1-byte bit item stored as "256" reads 0 and clears the bit.
    value = size == 1 ? static_cast<uint8_t>(number)
          : size == 2 ? static_cast<uint16_t>(number)
          : size == 4 ? static_cast<uint32_t>(number) : 0;
  } else {
    switch (type) {
      case kItmTypeI8: value = static_cast<uint64_t>(static_cast<int8_t>(number)); break;
      case kItmTypeI16: value = static_cast<uint64_t>(static_cast<int16_t>(number)); break;
      case kItmTypeU8: value = static_cast<uint8_t>(number); break;
      case kItmTypeU16: value = static_cast<uint16_t>(number); break;
      default: value = static_cast<uint32_t>(number); break;
    }
  }
  return ItmSetItemValue(ctx, row, value) != 0;
}

// The item's ini text in a new block: numbers in decimal, texts as wide text. Null when the
// item has no storage or memory is short.
WCHAR* IniTextOf(DriverContext* ctx, const SettingItem* row) {
  const uint32_t type = ItmDescType(row->descriptor), size = ItmDescSize(row->descriptor);
  const uint8_t* address = ItmGetItemAddress(ctx, row);
  if (!address) return nullptr;
  if (type >= kItmTypeTextBlock13 && type <= kItmTypeTextBlock15)
    return BlockText(address, type, size);
  if (type >= kItmTypeFirstBlock && type <= kItmTypeLastBlock) {
    WCHAR* text = NewText(size + 1);
    if (text) ItmGetItemText(ctx, row, text, static_cast<int>(size + 1));
    return text;
  }
  WCHAR* text = NewText(kNumberChars);
  if (!text) return nullptr;
  const uint64_t value = ItmGetItemValue(ctx, row);
  switch (type) {
    case kItmTypeU8:
    case kItmTypeU16:
    case kItmTypeU32:
      VxpFormatW(text, kNumberChars, u"%u", static_cast<uint32_t>(value));
      break;
    default:  // 1-3 signed; a bit item's value is 0 or 1
      VxpFormatW(text, kNumberChars, u"%d", static_cast<int32_t>(value));
      break;
  }
  return text;
}

// Points a row at another key for one call and puts its own key back on every path.
class KeySwap {
 public:
  KeySwap(SettingItem* row, const WCHAR* key) : row_(row), key_(row->key) { row->key = key; }
  ~KeySwap() { row_->key = key_; }
  KeySwap(const KeySwap&) = delete;
  KeySwap& operator=(const KeySwap&) = delete;

 private:
  SettingItem* row_;
  const WCHAR* key_;
};

const WCHAR* FieldNameOf(const SettingItem* row) {
  return row && row->refs ? row->refs->fieldName : nullptr;
}

// A protected value is larger than any item: magic, salt and tag come on top of the text.
constexpr DWORD kProtectedValueBytes = 512;

// Wipes a buffer that held a clear user code; the compiler may not drop the stores.
void Wipe(void* p, size_t n) {
  volatile uint8_t* b = static_cast<volatile uint8_t*>(p);
  while (n--) *b++ = 0;
}

int WriteProtected(HANDLE printer, const SettingItem* row, const uint8_t* address,
                   uint32_t size) {
  DWORD used = 0;
  while (used < size && address[used]) ++used;
  DATA_BLOB in{used, const_cast<BYTE*>(address)};
  DATA_BLOB out{};
  if (!CryptProtectData(&in, nullptr, nullptr, nullptr, nullptr, CRYPTPROTECT_UI_FORBIDDEN, &out))
    return 0;
  int written = EnvSetPrinterDataBinary(printer, out.pbData, out.cbData, row->key);
  LocalFree(out.pbData);
  return written;
}

// The stored value of a protected item, raw; false when there is none.
bool ReadRaw(HANDLE printer, const SettingItem* row, uint8_t* buffer, DWORD* count,
             uint32_t mode, XferServiceSession* remote_source) {
  DWORD type = 0;
  *count = 0;
  if (mode & kStgReadRemote)
    return XferGetServerPrinterData(printer, row->key, &type, buffer, kProtectedValueBytes,
                                    count, REG_BINARY, remote_source) != 0;
  return GetPrinterDataW(printer, const_cast<LPWSTR>(row->key), &type, buffer,
                         kProtectedValueBytes, count) == ERROR_SUCCESS &&
         *count <= kProtectedValueBytes;
}

int ReadProtected(HANDLE printer, const SettingItem* row, uint8_t* address, uint32_t size,
                  uint32_t mode, XferServiceSession* remote_source) {
  uint8_t raw[kProtectedValueBytes] = {};
  DWORD count = 0;
  if (!ReadRaw(printer, row, raw, &count, mode, remote_source)) return 0;
  if (count <= size) {
    // An older driver's clear value: taken once, then stored protected in its place.
    std::memset(address, 0, size);
    std::memcpy(address, raw, count);
    Wipe(raw, sizeof raw);
    if (!(mode & kStgReadRemote)) WriteProtected(printer, row, address, size);
    return 1;
  }
  DATA_BLOB in{count, raw};
  DATA_BLOB out{};
  if (!CryptUnprotectData(&in, nullptr, nullptr, nullptr, nullptr, CRYPTPROTECT_UI_FORBIDDEN,
                          &out))
    return 0;  // another user's code, or not a blob: nothing of it is taken
  std::memset(address, 0, size);
  std::memcpy(address, out.pbData, out.cbData < size ? out.cbData : size - 1);
  Wipe(out.pbData, out.cbData);
  LocalFree(out.pbData);
  return 1;
}

}  // namespace

int StgIsProtectedPrinterDataItem(uint64_t id) {
  return id == kItmId_vdmUserCode || id == kItmId_vdmLogCode || id == kItmId_vdmDllLogCode ||
                 id == kItmId_wdmDllLogCode
             ? 1
             : 0;
}

int StgReadItemFromPrinterData(HANDLE printer, DriverContext* ctx, SettingItem* row,
                               uint32_t mode, XferServiceSession* remote_source) {
  if (!ctx || !row) return 0;
  if (!row->key) return 1;
  const uint32_t type = ItmDescType(row->descriptor), size = ItmDescSize(row->descriptor);
  if (IsBitType(type)) {
    uint32_t value = 0;
    if (!ReadValue(printer, row, &value, sizeof value, mode, remote_source)) return 0;
    return ItmSetItemValue(ctx, row, value) != 0;  // marks the item changed
  }
  uint8_t* address = ItmGetItemAddress(ctx, row);
  if (size == 0 || !address) return 0;
  if (StgIsProtectedPrinterDataItem(row->id))
    return ReadProtected(printer, row, address, size, mode, remote_source);
  // Cleared before each read, so a shorter stored value leaves zeros, not an older value.
  uint8_t* buffer = nullptr;
  if (ctx->work && size <= sizeof ctx->work->printerDataScratch) {
    buffer = ctx->work->printerDataScratch;
    std::memset(buffer, 0, sizeof ctx->work->printerDataScratch);
  } else {
    buffer = static_cast<uint8_t*>(EnvAllocZeroed(static_cast<int32_t>(size)));
    if (!buffer) return 0;
  }
  const bool read = ReadValue(printer, row, buffer, size, mode, remote_source);
  if (read) std::memcpy(address, buffer, size);  // as stored: not marked changed
  if (!ctx->work || buffer != ctx->work->printerDataScratch) EnvFreeMemory(buffer);
  return read ? 1 : 0;
}

int StgWriteItemToPrinterData(HANDLE printer, DriverContext* ctx, SettingItem* row) {
  if (!ctx || !row) return 0;
  if (!row->key) return 1;
  const uint32_t type = ItmDescType(row->descriptor), size = ItmDescSize(row->descriptor);
  const uint8_t* address = ItmGetItemAddress(ctx, row);
  if (!address) return 1;  // no storage: nothing to write
  if (StgIsProtectedPrinterDataItem(row->id) && size > 0)
    return WriteProtected(printer, row, address, size);
  if (type >= kItmTypeTextBlock13 && type <= kItmTypeTextBlock15) {
    WCHAR* text = BlockText(address, type, size);
    if (!text) return 0;
    uint32_t chars = 0;
    while (text[chars]) ++chars;
    int written = EnvSetPrinterDataString(printer, text, (chars + 1) * sizeof(WCHAR), row->key);
    EnvFreeMemory(text);
    return written;
  }
  if (type >= kItmTypeFirstBlock && type <= kItmTypeLastBlock)
    return EnvSetPrinterDataBinary(printer, address, size, row->key);
  const uint32_t value = static_cast<uint32_t>(ItmGetItemValue(ctx, row));
  const uint8_t bytes[4] = {static_cast<uint8_t>(value), static_cast<uint8_t>(value >> 8),
                            static_cast<uint8_t>(value >> 16), static_cast<uint8_t>(value >> 24)};
  if (row->id == kItmId_vdmLogging)  // peers read this one as a DWORD
    return EnvSetPrinterDataTyped(printer, bytes, sizeof bytes, REG_DWORD, row->key);
  return EnvSetPrinterDataBinary(printer, bytes, NumberBytes(type), row->key);
}

int StgReadItemFromIni(DriverContext* ctx, SettingItem* row, const WCHAR* ini_path,
                       const char* section_view, uint32_t* cursor) {
  if (!ctx || !row) return 0;
  if (!row->key || (!section_view && !HasDriveLetter(ini_path))) return 1;
  const uint32_t type = ItmDescType(row->descriptor), size = ItmDescSize(row->descriptor);
  if (type >= kItmTypeTextBlock13 && type <= kItmTypeTextBlock15)
    return ReadBlockFromIni(ctx, row, ini_path, section_view, cursor, type, size);
  if (type >= kItmTypeFirstBlock && type <= kItmTypeLastBlock)
    return size ? ReadTextFromIni(ctx, row, ini_path, section_view, cursor, size) : 0;
  return ReadNumberFromIni(ctx, row, ini_path, section_view, cursor, type, size);
}

int StgWriteItemToIni(HANDLE printer, DriverContext* ctx, SettingItem* row,
                      const WCHAR* ini_path, char* out_image, uint32_t* position,
                      uint32_t capacity) {
  (void)printer;
  if (!ctx || !row) return 0;
  if (!row->key || (!out_image && !HasDriveLetter(ini_path))) return 1;
  if (!ItmGetItemAddress(ctx, row)) return 1;  // no storage: nothing to write
  WCHAR* text = IniTextOf(ctx, row);
  if (!text) return 0;
  int written = 0;
  if (out_image) {
    written = StgAppendIniImageKey(position, row->key, text, out_image, capacity);
  } else {
    const WCHAR* section = SectionOf(ctx, row);
    written = section && EnvIniWriteString(section, row->key, text, ini_path) ? 1 : 0;
  }
  EnvFreeMemory(text);
  return written;
}

int StgWriteItemToStore(HANDLE printer, DriverContext* ctx, SettingItem* row,
                        const WCHAR* ini_path) {
  if (!ctx || !row) return 0;
  if (!ini_path) ini_path = EnvGetSettingsIniPath(ctx);
  switch (ItmDescArea(row->descriptor)) {
    case 1:
    case 3:
      if (row->storeKind == kItmStoreIni)
        return StgWriteItemToIni(printer, ctx, row, ini_path, nullptr, nullptr, 0);
      return 1;
    case 2:
      if (row->storeKind == kItmStoreArea) return StgWriteItemToPrinterData(printer, ctx, row);
      if (row->storeKind == kItmStoreIni)
        return StgWriteItemToIni(printer, ctx, row, ini_path, nullptr, nullptr, 0);
      return 1;
    default:
      return 1;
  }
}

int StgReadItemFromPrinterDataByName(HANDLE printer, DriverContext* ctx, SettingItem* row) {
  const WCHAR* name = FieldNameOf(row);
  if (!name) return 0;
  KeySwap swap(row, name);
  return StgReadItemFromPrinterData(printer, ctx, row, 0, nullptr);
}

int StgWriteItemToPrinterDataByName(HANDLE printer, DriverContext* ctx, SettingItem* row) {
  const WCHAR* name = FieldNameOf(row);
  if (!name) return 0;
  KeySwap swap(row, name);
  return StgWriteItemToPrinterData(printer, ctx, row);
}
