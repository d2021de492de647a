// The font lists of a printer in printer data. A list read back is taken only when the value
// has exactly the size its count gives, so a damaged or foreign value never lends a count
// more rows than its buffer holds; every name read is terminated inside its 32 characters.
#include "common/store/stg_font_tables.h"

#include <algorithm>
#include <cstring>

#include "common/base/context.h"
#include "common/items/itm_ids.h"
#include "common/items/itm_stack.h"
#include "common/items/itm_store.h"
#include "common/model/mdl_reader.h"
#include "common/store/env_memory.h"
#include "common/store/env_prndata.h"
#include "vxp/errors.h"
#include "vxp/memory.h"
#include "vxp/spool.h"
#include "vxp/text.h"

namespace {

constexpr DWORD kNameBytes = kMdlFontNameChars * sizeof(WCHAR);
constexpr int32_t kMaxCount = 0xFFFF;  // counts are stored as u16

// A list of DeviceFontEntry records: its printer-data values, its items and its model source.
struct FontList {
  const WCHAR* countName;
  const WCHAR* listName;
  uint32_t countItem;
  uint32_t bufferItem;
  DeviceFontEntry* (*fromModel)(const DriverContext*, int32_t*);
};

constexpr FontList kDeviceFonts = {u"DeviceFontNum", u"DeviceFont", kItmId_vdmDeviceFontNum,
                                   kItmId_vdmDeviceFont, MdlCopyDeviceFonts};
constexpr FontList kOptionFonts = {u"OptionFontNum", u"OptionFont", kItmId_vdmOptionFontNum,
                                   kItmId_vdmOptionFont, MdlCopyFontCartridges};

// The names of the substitution table, current or default.
struct SubstNames {
  const WCHAR* countName;   // the count its loader reads
  const WCHAR* lastName;    // the count its pair writer writes
  const WCHAR* faceFormat;
  const WCHAR* deviceFormat;
};

constexpr SubstNames kCurrentTable = {u"FontTableNum", u"LastFontTableNum", u"TTFontTable%d",
                                      u"DevFontTable%d"};
constexpr SubstNames kDefaultTable = {u"DefFontTableNum", u"DefFontTableNum",
                                      u"TTFontDefTable%d", u"DevFontDefTable%d"};

const SubstNames& NamesOf(uint32_t flags) {
  return (flags & kStgFontDefaultTable) ? kDefaultTable : kCurrentTable;
}

enum WriteResult { kWritten, kEmpty, kFailed };

// The two name arrays of count pairs as printer data keeps them, freed with the holder.
struct NameArrays {
  WCHAR (*faces)[kMdlFontNameChars] = nullptr;
  WCHAR (*devices)[kMdlFontNameChars] = nullptr;
  bool Allocate(int32_t count) {
    const size_t bytes = static_cast<size_t>(count) * kNameBytes;
    if (count <= 0 || bytes > INT32_MAX) return false;
    faces = static_cast<WCHAR(*)[kMdlFontNameChars]>(EnvAllocZeroed(static_cast<int32_t>(bytes)));
    devices =
        static_cast<WCHAR(*)[kMdlFontNameChars]>(EnvAllocZeroed(static_cast<int32_t>(bytes)));
    return faces && devices;
  }
  ~NameArrays() {
    EnvFreeMemory(faces);
    EnvFreeMemory(devices);
  }
};

int ReadCount(HANDLE printer, const WCHAR* name, uint16_t* count) {
  *count = 0;
  return EnvGetPrinterData(printer, count, sizeof *count, name);
}

int WriteCount(HANDLE printer, const WCHAR* name, int32_t count) {
  auto value = static_cast<uint16_t>(count);
  return EnvSetPrinterDataBinary(printer, &value, sizeof value, name);
}

// GetPrinterDataW into buffer; the Win32 error, ERROR_INVALID_DATA for a value of another size.
DWORD ReadExact(HANDLE printer, const WCHAR* name, void* buffer, DWORD size) {
  DWORD type = 0;
  DWORD needed = 0;
  DWORD rc = GetPrinterDataW(printer, const_cast<LPWSTR>(name), &type,
                             static_cast<BYTE*>(buffer), size, &needed);
  if (rc == ERROR_SUCCESS && needed != size) rc = ERROR_INVALID_DATA;
  return rc;
}

// Rows of an item-owned block that the item's count may claim.
int32_t BoundedRows(const void* block, int32_t count, size_t row_bytes) {
  if (!block || count <= 0) return 0;
  auto rows = static_cast<size_t>(GlobalSize(const_cast<void*>(block))) / row_bytes;
  return static_cast<int32_t>(std::min(rows, static_cast<size_t>(count)));
}

// True when a write from the items may be skipped: a plain context whose saved copy (the state
// of the last load or apply) holds the same list.
bool IsUnchanged(DriverContext* ctx, uint32_t count_item, uint32_t buffer_item, const void* block,
                 int32_t count, size_t row_bytes) {
  if (!ctx->work || ctx->work->contextMode != 0) return false;
  if (static_cast<uint16_t>(ItmGetSavedValue(ctx, count_item, nullptr)) != count) return false;
  auto handle = static_cast<uint32_t>(ItmGetSavedValue(ctx, buffer_item, nullptr));
  const void* saved = ItmGetFontBuffer(ctx, handle);
  if (!saved) return false;
  if (BoundedRows(saved, count, row_bytes) != count) return false;
  return std::memcmp(saved, block, static_cast<size_t>(count) * row_bytes) == 0;
}

WriteResult WriteFontList(HANDLE printer, DriverContext* ctx, const FontList& list,
                          uint32_t flags) {
  if (!ctx) return kFailed;
  const bool from_model = (flags & kStgFontFromModel) != 0;
  int32_t count = 0;
  const DeviceFontEntry* entries = nullptr;
  DeviceFontEntry* model = nullptr;
  if (from_model) {
    model = list.fromModel(ctx, &count);
    entries = model;
  } else {
    entries = static_cast<const DeviceFontEntry*>(ItmGetFontBufferOfItem(ctx, list.bufferItem));
    count = BoundedRows(entries,
                        static_cast<uint16_t>(ItmGetValue(ctx, list.countItem, nullptr)),
                        sizeof(DeviceFontEntry));
  }
  WriteResult result = kWritten;
  if (!entries || count <= 0 || count > kMaxCount) {
    result = kEmpty;
  } else if (from_model || !(flags & kStgFontSkipUnchanged) ||
             !IsUnchanged(ctx, list.countItem, list.bufferItem, entries, count,
                          sizeof(DeviceFontEntry))) {
    int ok = WriteCount(printer, list.countName, count);
    ok &= EnvSetPrinterDataBinary(printer, entries,
                                  static_cast<DWORD>(count * sizeof(DeviceFontEntry)),
                                  list.listName);
    if (!ok) result = kFailed;
  }
  MdlFree(model);
  return result;
}

// Loads a list into its items; a printer without one first gets the model's list.
int LoadFontList(HANDLE printer, DriverContext* ctx, const FontList& list) {
  if (!ctx) return 0;
  // The old block stays attached until the context goes (callers free it first).
  ItmSetValue(ctx, list.countItem, 0);
  ItmSetValue(ctx, list.bufferItem, 0);
  uint16_t count = 0;
  if (!ReadCount(printer, list.countName, &count)) {
    // The model has no such list: an empty list is the right answer, not a failure.
    if (WriteFontList(printer, ctx, list, kStgFontFromModel) != kWritten) return 1;
    ReadCount(printer, list.countName, &count);
  }
  if (count != 0) {
    const DWORD bytes = count * static_cast<DWORD>(sizeof(DeviceFontEntry));
    void* block = EnvAllocZeroed(static_cast<int32_t>(bytes));
    if (block && ReadExact(printer, list.listName, block, bytes) == ERROR_SUCCESS) {
      uint32_t handle = ItmAttachFontBuffer(ctx, block);
      if (handle) {
        ItmSetValue(ctx, list.countItem, count);
        ItmSetValue(ctx, list.bufferItem, handle);
        block = nullptr;
      }
    }
    EnvFreeMemory(block);
  }
  // A stored count of 0 answers 0 like a failed read: the list is not usable either way.
  return ItmGetValue(ctx, list.countItem, nullptr) != 0 ? 1 : 0;
}

int LoadSubstTable(HANDLE printer, DriverContext* ctx, uint32_t flags) {
  const SubstNames& names = NamesOf(flags);
  ItmSetValue(ctx, kItmId_vdmFontTableNum, 0);
  ItmSetValue(ctx, kItmId_vdmFontTable, 0);
  uint16_t count = 0;
  if (!ReadCount(printer, names.countName, &count)) {
    if (flags & kStgFontDefaultTable) return 0;  // the default table has no model fallback
    StgStoreFontSubstTable(printer, ctx, kStgFontFromModel);
    ReadCount(printer, names.countName, &count);
  }
  if (count == 0) return 1;
  void* block = EnvAllocZeroed(static_cast<int32_t>(count * sizeof(FontSubstEntry)));
  if (block && StgReadFontSubstTable(printer, static_cast<FontSubstEntry*>(block), count,
                                     flags) == ERROR_SUCCESS) {
    uint32_t handle = ItmAttachFontBuffer(ctx, block);
    if (handle) {
      ItmSetValue(ctx, kItmId_vdmFontTableNum, count);
      ItmSetValue(ctx, kItmId_vdmFontTable, handle);
      return 1;
    }
  }
  EnvFreeMemory(block);
  return 0;
}

}  // namespace

// ---- Loading ----

int StgLoadFontTables(HANDLE printer, DriverContext* ctx) {
  int devices = StgLoadDeviceFonts(printer, ctx);
  int options = StgLoadOptionFonts(printer, ctx);
  int table = StgLoadFontSubstTable(printer, ctx);
  return devices && options && table ? 1 : 0;
}

int StgLoadDeviceFonts(HANDLE printer, DriverContext* ctx) {
  return LoadFontList(printer, ctx, kDeviceFonts);
}

int StgLoadOptionFonts(HANDLE printer, DriverContext* ctx) {
  return LoadFontList(printer, ctx, kOptionFonts);
}

int StgLoadFontSubstTable(HANDLE printer, DriverContext* ctx) {
  if (!ctx) return 0;
  return LoadSubstTable(printer, ctx, 0);
}

int StgLoadDefaultFontSubstTable(HANDLE printer, DriverContext* ctx) {
  if (!ctx) return 0;
  auto handle = static_cast<uint32_t>(ItmGetValue(ctx, kItmId_vdmFontTable, nullptr));
  if (handle) ItmFreeFontBuffer(ctx, handle);
  ItmSetValue(ctx, kItmId_vdmFontTable, 0);
  return LoadSubstTable(printer, ctx, kStgFontDefaultTable);
}

// ---- Writing ----

int StgWriteFontTables(HANDLE printer, DriverContext* ctx) {
  // An empty list is not written and is no failure; a failed write is reported.
  bool failed = WriteFontList(printer, ctx, kDeviceFonts, kStgFontSkipUnchanged) == kFailed;
  failed |= WriteFontList(printer, ctx, kOptionFonts, kStgFontSkipUnchanged) == kFailed;
  failed |= StgStoreFontSubstTable(printer, ctx, kStgFontSkipUnchanged) == 0;
  return failed ? 0 : 1;
}

int StgWriteModelFontTables(HANDLE printer, DriverContext* ctx) {
  StgWriteDeviceFonts(printer, ctx, kStgFontFromModel);
  StgWriteOptionFonts(printer, ctx, kStgFontFromModel);
  StgStoreFontSubstTable(printer, ctx, kStgFontFromModel);
  return 1;
}

int StgInitDefaultFontTable(HANDLE printer, DriverContext* ctx) {
  uint16_t count = 0;
  if (ReadCount(printer, kDefaultTable.countName, &count)) return 1;
  return StgStoreFontSubstTable(printer, ctx, kStgFontFromModel | kStgFontDefaultTable);
}

int StgWriteDeviceFonts(HANDLE printer, DriverContext* ctx, uint32_t flags) {
  return WriteFontList(printer, ctx, kDeviceFonts, flags) == kWritten ? 1 : 0;
}

int StgWriteOptionFonts(HANDLE printer, DriverContext* ctx, uint32_t flags) {
  return WriteFontList(printer, ctx, kOptionFonts, flags) == kWritten ? 1 : 0;
}

int StgStoreFontSubstTable(HANDLE printer, DriverContext* ctx, uint32_t flags) {
  if (!ctx) return 0;
  int32_t count = 0;
  const FontSubstEntry* pairs = nullptr;
  FontSubstEntry* model = nullptr;
  if (flags & kStgFontFromModel) {
    model = MdlCopyFontTable(ctx, &count);
    if (!model || count <= 0) {
      MdlFree(model);
      return 1;
    }
    pairs = model;
  } else {
    pairs = static_cast<const FontSubstEntry*>(ItmGetFontBufferOfItem(ctx, kItmId_vdmFontTable));
    count = BoundedRows(pairs,
                        static_cast<uint16_t>(ItmGetValue(ctx, kItmId_vdmFontTableNum, nullptr)),
                        sizeof(FontSubstEntry));
  }
  int result = 1;
  if (count > kMaxCount) {
    result = 0;
  } else if (flags & kStgFontDefaultTable) {
    result = WriteCount(printer, kDefaultTable.countName, count);
    result &= StgWriteFontSubstTable(printer, pairs, count, kStgFontDefaultTable);
  } else if (model || !(flags & kStgFontSkipUnchanged) ||
             !IsUnchanged(ctx, kItmId_vdmFontTableNum, kItmId_vdmFontTable, pairs, count,
                          sizeof(FontSubstEntry))) {
    result = WriteCount(printer, kCurrentTable.countName, count);
    result &= StgWriteFontSubstTable(printer, pairs, count, 0);
  }
  MdlFree(model);
  return result;
}

int StgWriteFontSubstTable(HANDLE printer, const FontSubstEntry* pairs, int32_t count,
                           uint32_t flags) {
  const SubstNames& names = NamesOf(flags);
  if (count < 0 || count > kMaxCount || (count > 0 && !pairs)) return 0;
#if defined(VRAX_BUILD_UI)
  // Only the UI build removes the pairs beyond the new count; elsewhere they stay unread,
  // since every read is bounded by the count.
  if (!(flags & kStgFontDefaultTable)) StgDeleteFontSubstEntries(printer);
#endif
  int ok = 1;
  if (count > 0) {
    NameArrays names_of;
    if (!names_of.Allocate(count)) return 0;
    auto* faces = names_of.faces;
    auto* devices = names_of.devices;
    StgSplitFontSubstPairs(pairs, faces, devices, count);
    // Every pair is attempted: a failure leaves the others written.
    for (int32_t i = 0; i < count; ++i) {
      WCHAR name[kMdlFontNameChars];
      VxpFormatW(name, kMdlFontNameChars, names.faceFormat, i + 1);
      ok &= EnvSetPrinterDataBinary(printer, faces[i], kNameBytes, name);
      VxpFormatW(name, kMdlFontNameChars, names.deviceFormat, i + 1);
      ok &= EnvSetPrinterDataBinary(printer, devices[i], kNameBytes, name);
    }
  }
  ok &= WriteCount(printer, names.lastName, count);
  return ok;
}

int32_t StgReadFontSubstTable(HANDLE printer, FontSubstEntry* pairs, int32_t count,
                              uint32_t flags) {
  if (!pairs) return ERROR_NOT_ENOUGH_MEMORY;
  if (count <= 0) return ERROR_SUCCESS;
  const SubstNames& names = NamesOf(flags);
  NameArrays names_of;
  if (!names_of.Allocate(count)) return ERROR_NOT_ENOUGH_MEMORY;
  auto* faces = names_of.faces;
  auto* devices = names_of.devices;
  int32_t error = ERROR_SUCCESS;
  for (int32_t i = 0; i < count; ++i) {
    WCHAR name[kMdlFontNameChars];
    VxpFormatW(name, kMdlFontNameChars, names.faceFormat, i + 1);
    DWORD rc = ReadExact(printer, name, faces[i], kNameBytes);
    if (rc == ERROR_SUCCESS) {
      VxpFormatW(name, kMdlFontNameChars, names.deviceFormat, i + 1);
      rc = ReadExact(printer, name, devices[i], kNameBytes);
    }
    if (rc != ERROR_SUCCESS) {
      std::memset(faces[i], 0, kNameBytes);
      std::memset(devices[i], 0, kNameBytes);
      error = static_cast<int32_t>(rc);
    }
    faces[i][kMdlFontNameChars - 1] = 0;
    devices[i][kMdlFontNameChars - 1] = 0;
  }
  StgJoinFontSubstPairs(pairs, faces, devices, count);
  return error;
}

void StgDeleteFontSubstEntries(HANDLE printer) {
  uint16_t last = 0;
  if (!ReadCount(printer, kCurrentTable.lastName, &last)) return;
  for (int32_t i = 1; i <= last; ++i) {
    WCHAR name[kMdlFontNameChars];
    VxpFormatW(name, kMdlFontNameChars, kCurrentTable.faceFormat, i);
    DeletePrinterDataW(printer, name);
    VxpFormatW(name, kMdlFontNameChars, kCurrentTable.deviceFormat, i);
    DeletePrinterDataW(printer, name);
  }
}

void StgSplitFontSubstPairs(const FontSubstEntry* pairs, WCHAR (*faces)[kMdlFontNameChars],
                            WCHAR (*devices)[kMdlFontNameChars], int32_t count) {
  if (!pairs || !faces || !devices) return;
  for (int32_t i = 0; i < count; ++i) {
    std::memcpy(faces[i], pairs[i].trueTypeFace, kNameBytes);
    std::memcpy(devices[i], pairs[i].deviceFont, kNameBytes);
  }
}

void StgJoinFontSubstPairs(FontSubstEntry* pairs, const WCHAR (*faces)[kMdlFontNameChars],
                           const WCHAR (*devices)[kMdlFontNameChars], int32_t count) {
  if (!pairs || !faces || !devices) return;
  for (int32_t i = 0; i < count; ++i) {
    std::memcpy(pairs[i].trueTypeFace, faces[i], kNameBytes);
    std::memcpy(pairs[i].deviceFont, devices[i], kNameBytes);
  }
}
