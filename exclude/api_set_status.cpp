// The core of VRAXDrvSetStatus: one status item set as a transaction. It reopens the printer,
// answers a version query, snapshots what a set may write, applies the model's refusals, calls
// the item's SET handler, lets the dependent changes follow (api_propagate.cpp), calls its
// VERIFY handler and, when anything fails, puts every snapshot back: the device mode, areas 2
// and 3 of the settings, the chapter list, and the persistent stores the handlers write (the
// printer's settings ini and its printer data). Never writes a change list past the bytes the
// level in use gives it, and never leaves the reopened printer open.
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "common/items/dm_layout.h"
#include "common/items/itm_ids.h"
#include "common/items/itm_store.h"
#include "common/model/mdl_eval.h"
#include "common/store/env_context.h"
#include "common/store/env_paths.h"
#include "common/store/stg_admin_locks.h"
#include "common/store/stg_device.h"
#include "exclude/api_caps.h"
#include "exclude/api_checks.h"
#include "exclude/api_internal.h"
#include "exclude/api_status_records.h"
#include "ui64/pages/common/pg_services.h"
#include "vxp/file.h"
#include "vxp/memory.h"
#include "vxp/sync.h"
#include "vxp/spool.h"

namespace {

constexpr ACCESS_MASK kAllPrinterAccess = 0xF000C;
// The preset value no preset has: a set leaves the settings matching none.
constexpr uint64_t kNoPreset = 255;
constexpr uint32_t kIdPresetFile = 50;
constexpr uint32_t kIdStoredPreset = 56;
constexpr uint32_t kIdShiftMargin = 18;
constexpr uint32_t kCapsShiftMargin = 34;
constexpr uint32_t kCapsUserPrintMacro = 270;
constexpr int32_t kLevelCropsCreep = 15;
constexpr size_t kRecordSwitchOffset = 28;

// A u32 of the caller's record, which may lie anywhere in memory.
uint32_t ReadU32(const void* record, size_t offset) {
  uint8_t b[4];
  std::memcpy(b, static_cast<const uint8_t*>(record) + offset, sizeof b);
  return uint32_t{b[0]} | uint32_t{b[1]} << 8 | uint32_t{b[2]} << 16 | uint32_t{b[3]} << 24;
}

bool IdIn(uint32_t id, std::initializer_list<uint32_t> ids) {
  for (uint32_t x : ids)
    if (x == id) return true;
  return false;
}

bool NodeHiddenOrGreyed(DriverContext* ctx, const FeatureNode* node) {
  return node && (MdlIsOptionHidden(node, 0, ctx) == 1 || MdlIsOptionGrayed(node, 0, ctx) == 1);
}

// The model's and the session's refusals of a set; the last-error code, or 0 to go on.
int32_t Refusal(DriverContext* ctx, const ApiItemRecord* item, uint32_t id, const void* record) {
  if (IdIn(id, {5, 35, 39, 42, 43, 46, 48, 51, 79}) && !ApiIsItemShown(ctx, item->mainField))
    return VRAXAPI_ERR_UNSUPPORTED;
  if (((id >= 29 && id <= 33) || (id >= 76 && id <= 78)) && ApiIsTerminalServerSession(ctx))
    return VRAXAPI_ERR_TERMINAL_SERVER;
  const bool colour = IdIn(id, {34, 35, 38, 39, 40, 41, 42, 43, 46, 49, 257}) ||
                      (id >= 265 && id <= 269);
  // The colour items belong to the user print macro 160 while a user macro can be chosen.
  if (colour && ApiCapsAnswers(ctx, kCapsUserPrintMacro) && !ApiIsUserMacro160(ctx))
    return VRAXAPI_ERR_PRINT_MACRO;
  if ((id == 70 || id == 71) && ApiGetLevel() < kLevelCropsCreep) return VRAXAPI_ERR_UNSUPPORTED;

  if (item->mainField == 0) return 0;
  const FeatureNode* node = ApiGetGoverningNode(item->mainField, ctx);
  if (!node) return 0;
  const bool hidden = MdlIsOptionHidden(node, 0, ctx) == 1;
  const bool greyed = MdlIsOptionGrayed(node, 0, ctx) == 1;
  if (!hidden && !greyed) return 0;
  if (id >= 265 && id <= 269) return 0;
  if (id == 15 && StgGetVdmLock000InfoBitDuplex(ctx)) return 0;
  if (id == 14 && StgGetVdmLock000InfoBitNupKind(ctx)) return 0;
  if (!hidden) {
    if (id == 28) return 0;
    // Sorting greyed by its switch may still be turned on when the sort type is free.
    if (id == 19 && ReadU32(record, kRecordSwitchOffset) != 0 &&
        !NodeHiddenOrGreyed(ctx, ApiGetGoverningNode(kItmId_vdmSortType, ctx)))
      return 0;
  }
  return VRAXAPI_ERR_REFUSED;
}

// A copy of one area of the settings buffer, put back byte for byte.
class AreaCopy {
 public:
  bool Take(DriverContext* ctx, uint32_t area) {
    base_ = ctx->settings ? DmGetAreaBase(ctx->settings, area) : nullptr;
    if (!base_) return true;  // nothing to keep, nothing to put back
    bytes_.assign(base_, base_ + DmGetAreaSize(area));
    return true;
  }
  void Restore() const {
    if (base_ && !bytes_.empty()) std::memcpy(base_, bytes_.data(), bytes_.size());
  }

 private:
  uint8_t* base_ = nullptr;
  std::vector<uint8_t> bytes_;
};

// The chapter list: the rows wdmChapterMax names, never more than its block holds.
class ChapterCopy {
 public:
  void Take(DriverContext* ctx) {
    list_ = ctx->work ? reinterpret_cast<uint8_t*>(ctx->work->chapters) : nullptr;
    if (!list_) return;
    const uint64_t rows = ItmGetValue(ctx, kItmId_wdmChapterMax, nullptr) + 1;
    const uint64_t block = GlobalSize(ctx->work->chapters);
    uint64_t bytes = rows * sizeof(ChapterEntry);
    if (bytes > block) bytes = block - block % sizeof(ChapterEntry);
    bytes_.assign(list_, list_ + bytes);
  }
  // 1 when the list was put back (it may have been changed).
  bool Restore(DriverContext* ctx) const {
    if (!list_ || bytes_.empty() || !ctx->work ||
        reinterpret_cast<uint8_t*>(ctx->work->chapters) != list_)
      return false;
    std::memcpy(list_, bytes_.data(), bytes_.size());
    return true;
  }

 private:
  uint8_t* list_ = nullptr;
  std::vector<uint8_t> bytes_;
};

// The settings ini's bytes (or that there was none) and every printer-data value of the
// printer: the persistent stores the set handlers write, put back exactly on failure.
class StoreCopy {
 public:
  void Take(DriverContext* ctx) {
    if (const WCHAR* ini = EnvGetSettingsIniPath(ctx); ini && ini[0]) {
      iniPath_ = ini;
      iniExisted_ = ReadFileBytes(ini, &iniBytes_);
    }
    values_ = ReadPrinterData(ctx->printer);
  }

  void Restore(DriverContext* ctx) const {
    if (!iniPath_.empty()) RestoreIni();
    RestorePrinterData(ctx->printer);
  }

 private:
  struct Value {
    std::u16string name;
    DWORD type = 0;
    std::vector<uint8_t> data;
  };

  static bool ReadFileBytes(const std::u16string& path, std::vector<uint8_t>* out) {
    HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                              OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    uint8_t chunk[4096];
    DWORD got = 0;
    while (ReadFile(file, chunk, sizeof chunk, &got, nullptr) && got > 0)
      out->insert(out->end(), chunk, chunk + got);
    CloseHandle(file);
    return true;
  }

  void RestoreIni() const {
    std::vector<uint8_t> now;
    const bool exists = ReadFileBytes(iniPath_, &now);
    if (exists == iniExisted_ && now == iniBytes_) return;
    if (!iniExisted_) {
      DeleteFileW(iniPath_.c_str());
      return;
    }
    // Written beside the file and renamed over it: a reader never sees half of it.
    const std::u16string temp = iniPath_ + u".undo";
    HANDLE file = CreateFileW(temp.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return;
    DWORD written = 0;
    const bool ok = iniBytes_.empty() ||
                    (WriteFile(file, iniBytes_.data(), static_cast<DWORD>(iniBytes_.size()),
                               &written, nullptr) &&
                     written == iniBytes_.size());
    CloseHandle(file);
    if (!ok || !MoveFileExW(temp.c_str(), iniPath_.c_str(), MOVEFILE_REPLACE_EXISTING))
      DeleteFileW(temp.c_str());
  }

  static std::vector<Value> ReadPrinterData(HANDLE printer) {
    std::vector<Value> values;
    if (!printer) return values;
    DWORD name_max = 0, data_max = 0;
    if (EnumPrinterDataW(printer, 0, nullptr, 0, &name_max, nullptr, nullptr, 0, &data_max) !=
        ERROR_SUCCESS)
      return values;
    std::vector<WCHAR> name(name_max / sizeof(WCHAR) + 1);
    std::vector<uint8_t> data(data_max + 1);
    for (DWORD index = 0;; ++index) {
      DWORD name_bytes = 0, type = 0, data_bytes = 0;
      const DWORD err = EnumPrinterDataW(
          printer, index, name.data(), static_cast<DWORD>(name.size() * sizeof(WCHAR)),
          &name_bytes, &type, data.data(), static_cast<DWORD>(data.size()), &data_bytes);
      if (err != ERROR_SUCCESS) break;
      Value v;
      v.name.assign(name.data(), std::char_traits<char16_t>::length(name.data()));
      v.type = type;
      v.data.assign(data.data(), data.data() + data_bytes);
      values.push_back(std::move(v));
    }
    return values;
  }

  void RestorePrinterData(HANDLE printer) const {
    if (!printer) return;
    const std::vector<Value> now = ReadPrinterData(printer);
    auto find = [](const std::vector<Value>& in, const std::u16string& name) -> const Value* {
      for (const Value& v : in)
        if (v.name == name) return &v;
      return nullptr;
    };
    for (const Value& v : now) {
      if (!find(values_, v.name)) DeletePrinterDataW(printer, const_cast<WCHAR*>(v.name.c_str()));
    }
    for (const Value& v : values_) {
      const Value* current = find(now, v.name);
      if (current && current->type == v.type && current->data == v.data) continue;
      SetPrinterDataW(printer, const_cast<WCHAR*>(v.name.c_str()), v.type,
                      const_cast<uint8_t*>(v.data.data()), static_cast<DWORD>(v.data.size()));
    }
  }

  std::u16string iniPath_;
  bool iniExisted_ = false;
  std::vector<uint8_t> iniBytes_;
  std::vector<Value> values_;
};

// Everything a set may write, taken before the handler runs and put back unless the set
// commits; the destructor is the undo, so every way out of the call is covered.
class SetUndo {
 public:
  explicit SetUndo(DriverContext* ctx, uint8_t* change_list)
      : ctx_(ctx), changeList_(change_list) {}
  SetUndo(const SetUndo&) = delete;
  SetUndo& operator=(const SetUndo&) = delete;

  bool Take() {
    try {
      devmode_.Take(ctx_, kAreaDevmode);
      area2_.Take(ctx_, kAreaWork);
      area3_.Take(ctx_, kAreaState);
      chapters_.Take(ctx_);
      stores_.Take(ctx_);
    } catch (...) {
      return false;
    }
    taken_ = true;
    return true;
  }

  void Commit() { committed_ = true; }

  ~SetUndo() {
    if (!taken_ || committed_) return;
    devmode_.Restore();
    area2_.Restore();
    area3_.Restore();
    chapters_.Restore(ctx_);
    // The work items go back to their own store before the stores are put back whole.
    ExcSaveWdmItems(ctx_);
    stores_.Restore(ctx_);
    if (changeList_) std::memset(changeList_, 0, ApiChangeListBytes());
  }

 private:
  DriverContext* ctx_;
  uint8_t* changeList_;
  bool taken_ = false;
  bool committed_ = false;
  AreaCopy devmode_;
  AreaCopy area2_;
  AreaCopy area3_;
  ChapterCopy chapters_;
  StoreCopy stores_;
};

}  // namespace

int32_t ApiCheckRecordVersion(uint32_t, const void* record, int32_t item_version, int32_t mode) {
  if (!record) return 2;
  const uint32_t version = ReadU32(record, 0);
  if (version <= static_cast<uint32_t>(item_version)) return 0;
  return mode == 2 ? 2 : 1;
}

void ApiTakeSetSnapshot(DriverContext* ctx, const ApiItemRecord*, const void*, const uint8_t*) {
  if (!ctx || !ctx->work || !ctx->work->savedSettings) return;
  EnvFreeContextFontTables(ctx);
  EnvDupContextFontTables(ctx);
  ApiSnapshotConstraints(ctx);
}

int32_t ApiSetStatusItem(DriverContext* ctx, uint32_t id, void* record, uint8_t* change_list,
                         int32_t mode) {
  if (!ctx) return -1;
  return ApiRunSetTransaction(ctx, ApiFindStatusItem(id), id, record, change_list, mode);
}

int32_t ApiRunSetTransaction(DriverContext* ctx, const ApiItemRecord* item, uint32_t id,
                             void* record, uint8_t* change_list, int32_t mode) {
  if (!ctx) return -1;
  int32_t code = 0;
  if (!item) code = VRAXAPI_ERR_FAILED;
  else if (!item->enabled) code = VRAXAPI_ERR_UNSUPPORTED;
  else if (!record) code = VRAXAPI_ERR_NULL_RECORD;
  else if (!item->set) code = VRAXAPI_ERR_FAILED;
  if (code) {
    ApiSetContextLastError(ctx, code);
    return -1;
  }

  // All printer access first; a user without it still sets with the default access.
  std::optional<ApiReopenedPrinter> printer;
  PRINTER_DEFAULTSW all_access{nullptr, nullptr, kAllPrinterAccess};
  printer.emplace(ctx, &all_access);
  if (!printer->ok()) printer.emplace(ctx, nullptr);
  if (!printer->ok()) {
    ApiSetContextLastError(ctx, VRAXAPI_ERR_FAILED);
    return -1;
  }

  const int32_t version_check = ApiCheckRecordVersion(id, record, item->version, mode);
  if (version_check == 2) return item->version;

  // The nested capability questions below preset codes of their own; a set that succeeds
  // leaves the caller's code as it was.
  const int32_t caller_code = ApiPeekLastError(ctx);
  SetUndo undo(ctx, change_list);
  if (!undo.Take()) {
    ApiSetContextLastError(ctx, VRAXAPI_ERR_FAILED);
    return -1;
  }
  const int32_t margin_reset = ApiNeedsMarginReset(ctx, id);
  StgLoadItemsByScope(ctx->printer, 1, ctx);
  ApiTakeSetSnapshot(ctx, item, record, change_list);

  if (const int32_t refused = Refusal(ctx, item, id, record)) {
    ApiSetContextLastError(ctx, refused);
    return -1;
  }

  ApiSetContextLastError(ctx, VRAXAPI_ERR_REFUSED);
  if (item->set(ctx, id, record, change_list, mode) != 1) return -1;
  ApiSetContextLastError(ctx, caller_code);

  ApiPropagateChanges(ctx, item, record, change_list);
  // Without the shift capability the shift item never reads differently to the caller.
  if (change_list && ApiCapsHasShiftMargin(ctx, kCapsShiftMargin, nullptr) == 0) {
    const uint32_t byte = (kIdShiftMargin - 1) / 8;
    change_list[byte] &= static_cast<uint8_t>(~(0x80u >> ((kIdShiftMargin - 1) % 8)));
  }
  if (item->verify && item->verify(ctx, id, record, change_list, mode) != 1) {
    ApiSetContextLastError(ctx, VRAXAPI_ERR_REFUSED);
    return -1;
  }
  if (margin_reset) ApiResetMarginsIfOff(ctx);

  if (id != kIdStoredPreset && id != kIdPresetFile)
    ItmSetShownValue(ctx, kItmId_vdmPresetNo, kNoPreset);
  ApiSetContextLastError(ctx, caller_code);
  undo.Commit();
  return version_check == 1 ? item->version : 0;
}
