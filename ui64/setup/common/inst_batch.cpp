// The administrator's batch-install configuration: the file VRAX.ini in the system directory,
// one section per printer, applied once when the printer is initialised (data and spool
// folders, the user code, identity and authentication values, a starting settings file), and
// the driver's own default bundle when the batch file asks for nothing.
//
// Every key that was looked at is removed from the file, also a refused one. Values that are
// secrets (the user code, the network key, the authentication user name) reach only the
// settings and the job-information plug-in: never printer data or any other file in clear, and
// the key is overwritten with a blank before it is removed so no copy stays if the removal
// fails half-way. Work copies of them are wiped before they go out of scope.
#include "ui64/setup/common/inst_install.h"
#include "ui64/setup/common/inst_services.h"

#include <cstring>
#include <memory>
#include <new>

#include "common/base/context.h"
#include "common/items/dm_fields.h"
#include "common/items/dm_layout.h"
#include "common/items/itm_ids.h"
#include "common/items/itm_store.h"
#include "common/items/itm_table.h"
#include "common/store/env_file.h"
#include "common/store/env_memory.h"
#include "common/store/env_os.h"
#include "common/store/env_path_expand.h"
#include "common/store/env_paths.h"
#include "common/store/env_prndata.h"
#include "common/store/env_spooler.h"
#include "common/store/stg_free_size.h"
#include "common/store/stg_item_io.h"
#include "common/store/stg_settings_file.h"
#include "common/store/stg_stamps.h"
#include "common/store/stg_user_code.h"
#include "vxp/file.h"
#include "vxp/spool.h"
#include "vxp/system.h"
#include "vxp/text.h"

namespace {

constexpr size_t kPathChars = 260;

// Absent values of the batch keys.
constexpr WCHAR kAbsent[] = u"*";
constexpr WCHAR kNone[] = u"";
// A default no ini value can be: tells a key written as "OFF" from a missing one.
constexpr WCHAR kMissing[] = u"\x01";

// Keys of a printer's section.
constexpr WCHAR kKeyDataFolder[] = u"VRAXDirectory";
constexpr WCHAR kKeyDataFolderClient[] = u"VRAXDirectoryClient";
constexpr WCHAR kKeyDefaultVst[] = u"DefaultVst";
constexpr WCHAR kKeyUserCode[] = u"SetUserCode";
constexpr WCHAR kKeyUserId[] = u"SetUserID";
constexpr WCHAR kKeyOwner[] = u"SetOwnerID";
constexpr WCHAR kKeyNetworkKey[] = u"SetAuthenticationNetworkKey";
constexpr WCHAR kKeySecureMode[] = u"SetAuthenticationSecureMode";
constexpr WCHAR kKeyAuthUserName[] = u"SetAuthenticationUserName";
constexpr WCHAR kKeyAuthMode[] = u"SetAuthenticationMode";
constexpr WCHAR kKeySpool[] = u"SpoolDirectory";
constexpr WCHAR kKeySpoolAll[] = u"SpoolDirectoryAll";
constexpr WCHAR kKeyBatchDone[] = u"BatchInstallDone";
constexpr WCHAR kKeyDrvInstSet[] = u"DrvInstSet";
constexpr WCHAR kKeyDefaultVstName[] = u"DefaultVstName";

// Registry and printer-data values the folder keys set.
constexpr WCHAR kValueDataFolder[] = u"_VRAXDirectory";
constexpr WCHAR kValueDataFolderClient[] = u"_VRAXDirectoryClient";
constexpr WCHAR kValueSpool[] = u"SpoolDirectory";
constexpr WCHAR kDataFolderName[] = u"_vrax";

// Room the driver keeps behind a data folder (its own file names) and a spool folder.
constexpr size_t kDataFolderReserve = 46;
constexpr size_t kSpoolFolderReserve = 21;

// Characters read of each key ("chars read"; the buffer holds one more).
constexpr DWORD kFolderChars = 259;
constexpr DWORD kUserCodeChars = 9;     // one more than a code may have, so 9 digits are seen
constexpr size_t kUserCodeMax = 8;
constexpr DWORD kUserIdChars = 9;
constexpr size_t kUserIdMax = 8;
constexpr DWORD kOwnerChars = 17;
constexpr int kOwnerMaxBytes = 16;
constexpr DWORD kNetworkKeyChars = 33;
constexpr size_t kNetworkKeyMax = 32;
constexpr DWORD kModeChars = 2;
constexpr DWORD kAuthUserNameChars = 129;
constexpr size_t kAuthUserNameMax = 128;
constexpr DWORD kSpoolAllChars = 31;

// Job-information kinds and requests the identity step uses.
constexpr uint32_t kJcKindNetworkKey = 11;
constexpr uint32_t kJcRequestDeleteAuthUserName = 9;
constexpr uint32_t kJcMaskOwner = 0x2;
constexpr uint32_t kJcMaskUserId = 0x8;

size_t Length(const WCHAR* text) {
  size_t n = 0;
  if (text)
    while (text[n]) ++n;
  return n;
}

bool Same(const WCHAR* a, const WCHAR* b) {
  if (!a || !b) return a == b;
  while (*a && *a == *b) ++a, ++b;
  return *a == *b;
}

WCHAR Lower(WCHAR c) { return (c >= u'A' && c <= u'Z') ? static_cast<WCHAR>(c + 32) : c; }

// Length of prefix when text begins with it, compared without regard to ASCII case; else 0.
size_t StartsWithNoCase(const WCHAR* text, const WCHAR* prefix) {
  size_t i = 0;
  for (; prefix[i]; ++i)
    if (!text[i] || Lower(text[i]) != Lower(prefix[i])) return 0;
  return i;
}

// Copies text into out (capacity characters); false (out emptied) when it does not fit.
bool Copy(WCHAR* out, size_t capacity, const WCHAR* text) {
  const size_t n = Length(text);
  if (n >= capacity) {
    out[0] = 0;
    return false;
  }
  std::memcpy(out, text, n * sizeof(WCHAR));
  out[n] = 0;
  return true;
}

bool Append(WCHAR* out, size_t capacity, const WCHAR* text) {
  const size_t have = Length(out), add = Length(text);
  if (have + add >= capacity) return false;
  std::memcpy(out + have, text, add * sizeof(WCHAR));
  out[have + add] = 0;
  return true;
}

bool HasDrive(const WCHAR* path) {
  return path && ((path[0] >= u'A' && path[0] <= u'Z') || (path[0] >= u'a' && path[0] <= u'z')) &&
         path[1] == u':';
}

// Overwrites memory the compiler may not drop (a secret's work copy).
void Wipe(void* p, size_t bytes) {
  volatile uint8_t* v = static_cast<volatile uint8_t*>(p);
  while (bytes--) *v++ = 0;
}

// A key's value read with room for chars characters; wiped when it goes out of scope, since
// some keys hold secrets.
template <DWORD Chars>
struct KeyValue {
  WCHAR text[Chars + 1] = {};
  KeyValue(const WCHAR* ini, const WCHAR* section, const WCHAR* key, const WCHAR* absent) {
    EnvIniGetString(section, key, absent, text, Chars + 1, ini);
  }
  ~KeyValue() { Wipe(text, sizeof text); }
  KeyValue(const KeyValue&) = delete;
  KeyValue& operator=(const KeyValue&) = delete;
  bool Is(const WCHAR* value) const { return Same(text, value); }
  bool Empty() const { return text[0] == 0; }
};

void RemoveKey(const WCHAR* ini, const WCHAR* section, const WCHAR* key) {
  EnvIniWriteString(section, key, nullptr, ini);
}

// A key that may have held a secret: a blank first, so the file holds no copy even when the
// removal that follows fails.
void BlankAndRemoveKey(const WCHAR* ini, const WCHAR* section, const WCHAR* key) {
  EnvIniWriteString(section, key, u" ", ini);
  EnvIniWriteString(section, key, nullptr, ini);
}

bool IsFolder(const WCHAR* path) {
  if (!path || !path[0]) return false;
  DWORD attributes = GetFileAttributesW(path);
  if (attributes == INVALID_FILE_ATTRIBUTES) {
    // "C:\Data\" is the same folder as "C:\Data".
    WCHAR trimmed[kPathChars] = {};
    if (!Copy(trimmed, kPathChars, path)) return false;
    size_t n = Length(trimmed);
    while (n > 3 && trimmed[n - 1] == u'\\') trimmed[--n] = 0;
    attributes = GetFileAttributesW(trimmed);
  }
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

bool WindowsDirectory(WCHAR* out, size_t capacity) {
  const UINT n = GetWindowsDirectoryW(out, static_cast<UINT>(capacity));
  if (n == 0 || n >= capacity) {
    out[0] = 0;
    return false;
  }
  return true;
}

DWORD TextBytes(const WCHAR* text) {
  return static_cast<DWORD>((Length(text) + 1) * sizeof(WCHAR));
}

void SetText(DriverContext* ctx, uint32_t id, const WCHAR* text) {
  if (SettingItem* row = ItmFindById(ctx, id)) ItmSetItemText(ctx, row, text);
}

void GetText(DriverContext* ctx, uint32_t id, WCHAR* out, size_t capacity) {
  out[0] = 0;
  if (SettingItem* row = ItmFindById(ctx, id))
    ItmGetItemText(ctx, row, out, static_cast<int>(capacity));
}

void SetShown(DriverContext* ctx, uint32_t id, uint64_t shown) {
  if (SettingItem* row = ItmFindById(ctx, id)) ItmSetItemShownValue(ctx, row, shown);
}

uint64_t GetShown(DriverContext* ctx, uint32_t id) {
  SettingItem* row = ItmFindById(ctx, id);
  return row ? ItmGetItemShownValue(ctx, row) : 0;
}

void WriteItemToPrinterData(DriverContext* ctx, uint32_t id) {
  if (SettingItem* row = ItmFindById(ctx, id)) StgWriteItemToPrinterData(ctx->printer, ctx, row);
}

// A batch user code stays out of printer data: any copy an earlier install left there, under
// the item's key or its field name (the user context's hand-over reads that one), is removed
// so none outlives the new code.
void ForgetStoredUserCode(DriverContext* ctx) {
  for (uint32_t id : {kItmId_vdmLogCode, kItmId_vdmUserCode}) {
    SettingItem* row = ItmFindById(ctx, id);
    WCHAR name[kPathChars] = {};
    if (row && row->key && Copy(name, kPathChars, row->key)) DeletePrinterDataW(ctx->printer, name);
    const WCHAR* field = ItmGetName(ctx, id);
    if (field && Copy(name, kPathChars, field)) DeletePrinterDataW(ctx->printer, name);
  }
}

// "DefaultVst" of a section into buffer; 1 when non-empty. The ini must be a drive path.
int ReadDefaultVst(const WCHAR* ini, const WCHAR* section, WCHAR* buffer, size_t capacity) {
  if (!buffer || capacity == 0) return 0;
  buffer[0] = 0;
  if (!HasDrive(ini) || !section) return 0;
  const DWORD chars = capacity > 0xFFFF ? 0xFFFF : static_cast<DWORD>(capacity);
  EnvIniGetString(section, kKeyDefaultVst, kNone, buffer, chars, ini);
  return buffer[0] != 0 ? 1 : 0;
}

bool IsBundleName(const WCHAR* path) {
  const WCHAR* dot = nullptr;
  for (const WCHAR* p = path; *p; ++p) {
    if (*p == u'.') dot = p;
    if (*p == u'\\' || *p == u'/') dot = nullptr;
  }
  return dot && StartsWithNoCase(dot + 1, u"vsb") == 3 && dot[4] == 0;
}

bool BatchFileExists(const WCHAR* ini) { return ini && ini[0] && EnvFileExists(ini); }

}  // namespace

// ---- Path, predicates, readers, markers ----

int InstMakeBatchIniPath(WCHAR* buffer, size_t capacity) {
  if (!buffer || capacity == 0) return 0;
  buffer[0] = 0;
  const UINT cap = static_cast<UINT>(capacity > kPathChars ? kPathChars : capacity);
  const UINT n = GetSystemDirectoryW(buffer, cap);
  if (n == 0 || n >= cap || !Append(buffer, cap, u"\\") ||
      !Append(buffer, cap, kInstBatchIniName)) {
    buffer[0] = 0;
    return 0;
  }
  return 1;
}

const WCHAR* InstGetBatchIniPath(DriverContext* ctx) {
  if (!ctx || !ctx->work) return nullptr;
  InstMakeBatchIniPath(ctx->work->batchIniPath, sizeof ctx->work->batchIniPath / sizeof(WCHAR));
  return ctx->work->batchIniPath;
}

int InstHasDrvInstSet(const WCHAR* ini, const WCHAR* section) {
  if (!ini || !ini[0] || !section) return 0;
  return EnvIniGetInt(section, kKeyDrvInstSet, 0, ini) != 0 ? 1 : 0;
}

namespace {
int WriteDecimal(const WCHAR* ini, const WCHAR* section, const WCHAR* key, int value) {
  if (!ini || !ini[0] || !section) return 0;
  WCHAR text[16] = {};
  VxpFormatW(text, 16, u"%d", value);
  return EnvIniWriteString(section, key, text, ini) ? 1 : 0;
}
}  // namespace

int InstWriteDrvInstSet(const WCHAR* ini, const WCHAR* section, int value) {
  return WriteDecimal(ini, section, kKeyDrvInstSet, value);
}

int InstWriteBatchInstallDone(const WCHAR* ini, const WCHAR* section, int value) {
  return WriteDecimal(ini, section, kKeyBatchDone, value);
}

int InstMarkBatchInstallDone(const WCHAR* settings_ini, const WCHAR* section, int value,
                             int to_printer_data, DriverContext* ctx) {
  int written = WriteDecimal(settings_ini, section, kKeyBatchDone, value);
  if (to_printer_data && ctx) {
    const uint32_t v = static_cast<uint32_t>(value);
    const uint8_t bytes[4] = {static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8),
                              static_cast<uint8_t>(v >> 16), static_cast<uint8_t>(v >> 24)};
    if (!EnvSetPrinterDataBinary(ctx->printer, bytes, 4, kKeyBatchDone)) written = 0;
  }
  return written;
}

int InstIsBatchInstallDone(HANDLE printer) {
  uint8_t bytes[4] = {};
  if (!printer || !EnvGetPrinterData(printer, bytes, 4, kKeyBatchDone)) return 0;
  return (bytes[0] | bytes[1] | bytes[2] | bytes[3]) != 0 ? 1 : 0;
}

int InstIsBatchSectionEmpty(const WCHAR* ini, const WCHAR* section) {
  if (!section) return 0;
  // Only "absent or not" matters, so two characters of room tell a present value from the
  // absent one ("*" or empty).
  for (const WCHAR* key : {kKeyDefaultVst, kKeyUserId, kKeyOwner})
    if (!KeyValue<2>(ini, section, key, kNone).Is(kNone)) return 0;
  for (const WCHAR* key : {kKeyUserCode, kKeyAuthMode, kKeySecureMode, kKeyNetworkKey,
                           kKeyAuthUserName, kKeyDataFolder, kKeyDataFolderClient})
    if (!KeyValue<2>(ini, section, key, kAbsent).Is(kAbsent)) return 0;
  return 1;
}

int InstHasBatchSettings(DriverContext* ctx) {
  const WCHAR* ini = InstGetBatchIniPath(ctx);
  if (!BatchFileExists(ini)) return 0;
  return InstIsBatchSectionEmpty(ini, EnvGetPrinterName(ctx)) ? 0 : 1;
}

int InstHasBatchSettingsForName(const WCHAR* printer_name) {
  WCHAR ini[kPathChars] = {};
  if (!printer_name || !InstMakeBatchIniPath(ini, kPathChars) || !EnvFileExists(ini)) return 0;
  return InstIsBatchSectionEmpty(ini, printer_name) ? 0 : 1;
}

int InstHasBatchSettingsForHandle(HANDLE printer) {
  if (!printer) return 0;
  auto* info = static_cast<PRINTER_INFO_2W*>(EnvGetPrinterInfo(printer, 2));
  if (!info) return 0;
  const int has = InstHasBatchSettingsForName(info->pPrinterName);
  EnvFreeMemory(info);
  return has;
}

int InstHasDriverIniBatchSettings(const WCHAR* printer_name, HANDLE printer) {
  WCHAR ini[kPathChars] = {};
  if (!printer_name || !printer || !EnvMakeDriverDirIniPathForPrinter(printer, ini, kPathChars) ||
      !ini[0] || !EnvFileExists(ini))
    return 0;
  return InstIsBatchSectionEmpty(ini, printer_name) ? 0 : 1;
}

int InstGetBatchDefaultVst(WCHAR* buffer, size_t capacity, DriverContext* ctx) {
  if (buffer && capacity) buffer[0] = 0;
  if (!ctx) return 0;
  return ReadDefaultVst(InstGetBatchIniPath(ctx), EnvGetPrinterName(ctx), buffer, capacity);
}

int InstGetPrinterDefaultVst(WCHAR* buffer, size_t capacity, DriverContext* ctx) {
  if (buffer && capacity) buffer[0] = 0;
  if (!ctx) return 0;
  return ReadDefaultVst(EnvGetSettingsIniPath(ctx), EnvGetPrinterName(ctx), buffer, capacity);
}

int InstGetDriverDefaultVst(WCHAR* buffer, size_t capacity, DriverContext* ctx) {
  if (buffer && capacity) buffer[0] = 0;
  if (!ctx) return 0;
  return ReadDefaultVst(EnvGetDriverDirIniPath(ctx), EnvGetLanguageSectionName(ctx), buffer,
                        capacity);
}

// ---- Value checks ----

int InstIsAsciiAlnum(const WCHAR* text, size_t max_chars) {
  const size_t n = Length(text);
  if (n == 0 || n > max_chars) return 0;
  for (size_t i = 0; i < n; ++i) {
    const WCHAR c = text[i];
    if (!((c >= u'0' && c <= u'9') || (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z')))
      return 0;
  }
  return 1;
}

int InstIsDecimalDigits(const WCHAR* text, size_t max_chars) {
  const size_t n = Length(text);
  if (n == 0 || n > max_chars) return 0;
  for (size_t i = 0; i < n; ++i)
    if (text[i] < u'0' || text[i] > u'9') return 0;
  return 1;
}

int InstAnsiLength(const WCHAR* text) {
  if (!text || !text[0]) return 0;
  const int bytes = WideCharToMultiByte(CP_ACP, 0, text, -1, nullptr, 0, nullptr, nullptr);
  return bytes > 0 ? bytes - 1 : 0;
}

int InstIsModeValue(const WCHAR* text) {
  return text && (text[0] == u'0' || text[0] == u'1') && text[1] == 0 ? 1 : 0;
}

int InstExpandBatchFolder(const WCHAR* value, const WCHAR* windows_dir, int allow_system_root,
                          WCHAR* out, size_t capacity) {
  if (!out || capacity == 0) return 0;
  out[0] = 0;
  if (!value || !windows_dir) return 0;
  WCHAR work[2 * kPathChars] = {};
  if (size_t n = StartsWithNoCase(value, kEnvSystemDrivePrefix)) {
    // The drive of the Windows folder: its letter and colon.
    if (Length(windows_dir) < 2) return 0;
    work[0] = windows_dir[0];
    work[1] = windows_dir[1];
    if (!Append(work, 2 * kPathChars, value + n)) return 0;
  } else if (!Copy(work, 2 * kPathChars, value)) {
    return 0;
  }
  if (allow_system_root) {
    if (size_t n = StartsWithNoCase(work, kEnvSystemRootPrefix)) {
      WCHAR rest[2 * kPathChars] = {};
      Copy(rest, 2 * kPathChars, work + n);
      if (!Copy(work, 2 * kPathChars, windows_dir) || !Append(work, 2 * kPathChars, rest))
        return 0;
    }
  }
  return Copy(out, capacity, work) ? 1 : 0;
}

// ---- Folder keys ----

int InstApplyDataFolderKeysIn(HANDLE printer, const WCHAR* section, const WCHAR* ini,
                              const WCHAR* windows_dir) {
  if (!section || !ini || !ini[0] || !windows_dir) return 0;
  {
    KeyValue<kFolderChars> value(ini, section, kKeyDataFolder, kAbsent);
    if (!value.Is(kAbsent)) {
      if (value.Empty()) {
        // The default data folder applies again.
        EnvWriteVraxDrvString(kValueDataFolder, u"", sizeof(WCHAR));
      } else {
        WCHAR path[kPathChars] = {};
        if (InstExpandBatchFolder(value.text, windows_dir, 1, path, kPathChars) && IsFolder(path)) {
          size_t n = Length(path);
          if (path[n - 1] != u'\\' && n + 1 < kPathChars) path[n++] = u'\\', path[n] = 0;
          if (n + kDataFolderReserve < kPathChars && Append(path, kPathChars, kDataFolderName))
            EnvWriteVraxDrvString(kValueDataFolder, path, TextBytes(path));
        }
      }
      EnvIniWriteStringKeepTime(section, kKeyDataFolder, nullptr, ini);
    }
  }
  KeyValue<kFolderChars> client(ini, section, kKeyDataFolderClient, kAbsent);
  if (!client.Is(kAbsent)) {
    if (printer && EnvIsLocalPrinterHandle(printer))
      EnvSetPrinterDataString(printer, client.text, TextBytes(client.text), kValueDataFolderClient);
    EnvIniWriteStringKeepTime(section, kKeyDataFolderClient, nullptr, ini);
  }
  return 1;
}

int InstApplyDataFolderKeys(HANDLE printer, const WCHAR* section, const WCHAR* ini) {
  WCHAR windows_dir[kPathChars] = {};
  if (!WindowsDirectory(windows_dir, kPathChars)) return 0;
  return InstApplyDataFolderKeysIn(printer, section, ini, windows_dir);
}

int InstApplySpoolFolderKeys(const WCHAR* ini, const WCHAR* section, DriverContext* ctx) {
  if (!ctx) return 0;
  if (!ini || !ini[0] || !section) return 1;
  KeyValue<kFolderChars> folder(ini, section, kKeySpool, kAbsent);
  KeyValue<kSpoolAllChars> all(ini, section, kKeySpoolAll, u"OFF");
  // Exact case on purpose: "on" leaves the folder to this printer alone.
  const bool machine_wide = all.Is(u"ON");
  if (!folder.Is(kAbsent)) {
    WCHAR windows_dir[kPathChars] = {};
    WCHAR path[kPathChars] = {};
    if (!folder.Empty() && WindowsDirectory(windows_dir, kPathChars) &&
        InstExpandBatchFolder(folder.text, windows_dir, 0, path, kPathChars) && IsFolder(path) &&
        Length(path) + kSpoolFolderReserve < kPathChars) {
      if (machine_wide)
        EnvWriteVraxDrvString(kValueSpool, path, TextBytes(path));
      else
        EnvSetPrinterDataString(ctx->printer, path, TextBytes(path), kValueSpool);
    } else if (folder.Empty() && machine_wide) {
      EnvWriteVraxDrvString(kValueSpool, u"", sizeof(WCHAR));
    }
    EnvIniWriteStringKeepTime(section, kKeySpool, nullptr, ini);
  }
  if (!KeyValue<2>(ini, section, kKeySpoolAll, kMissing).Is(kMissing))
    EnvIniWriteStringKeepTime(section, kKeySpoolAll, nullptr, ini);
  return 1;
}

// ---- User code and identity ----

int InstWriteUserCodeIni(const WCHAR* printer_name, int mode, DriverContext* ctx) {
  if (!printer_name || !ctx || mode < 0 || mode > 2) return 0;
  WCHAR ini[kPathChars] = {};
  if (!EnvMakeDataFolderPath(ini, kPathChars, kStgUserCodeIni, ctx) || !ini[0]) return 0;
  if (mode == 2 || mode == 0) {
    EnvIniWriteString(printer_name, kStgUserCodeKey, u"0", ini);
    EnvIniWriteString(printer_name, kStgUserCodeFixKey, u"0", ini);
    if (mode == 2) return 1;
    EnvIniWriteString(printer_name, kStgUserCodeStringKey, u"", ini);
  }
  WCHAR code[64] = {};
  GetText(ctx, kItmId_vdmLogCode, code, 64);
  int written = 0;
  if (ItmGetValue(ctx, kItmId_vdmLogCodeUse, nullptr) != 0 && code[0]) {
    // A code the user typed: the user-code store keeps it here by design.
    EnvIniWriteString(printer_name, kStgUserCodeKey, u"1", ini);
    EnvIniWriteString(printer_name, kStgUserCodeFixKey, u"1", ini);
    EnvIniWriteString(printer_name, kStgUserCodeStringKey, code, ini);
    if (mode == 1) EnvIniWriteString(kStgUserCodeMruSection, kStgUserCodeMruKey, code, ini);
    written = 1;
  }
  Wipe(code, sizeof code);
  return written;
}

int InstApplyBatchUserCode(const WCHAR* ini, const WCHAR* section, int* changed,
                           DriverContext* ctx) {
  if (changed) *changed = 0;
  if (!ini || !section || !ctx || !ctx->work) return 0;
  ctx->work->userCodeBatchState = 0;
  KeyValue<kUserCodeChars> code(ini, section, kKeyUserCode, kAbsent);
  if (code.Is(kAbsent)) {
    DmSetVdmPrintLog(ctx, 0);
    return 1;
  }
  if (changed) *changed = 1;
  if (code.Empty()) {
    InstWriteUserCodeIni(EnvGetPrinterName(ctx), 2, ctx);
    ItmSetValue(ctx, kItmId_vdmLogCodeUse, 0);
    ItmSetValue(ctx, kItmId_vdmUserCodeFIX, 0);
    SetText(ctx, kItmId_vdmLogCode, u"");
    SetText(ctx, kItmId_vdmUserCode, u"");
    PlgJcSetItems(ctx, kPlgJcMaskUserCode);
    // Only an empty code is written, which also replaces an older copy in printer data.
    PlgJcWriteItemsToPrinterData(ctx, kPlgJcMaskUserCode);
    WriteItemToPrinterData(ctx, kItmId_vdmLogCodeUse);
    WriteItemToPrinterData(ctx, kItmId_vdmLogCode);
    ctx->work->userCodeBatchState = 1;
    DmSetVdmPrintLog(ctx, 0);
  } else if (!InstIsDecimalDigits(code.text, kUserCodeMax)) {
    // Nine digits are refused whole rather than cut to a code the administrator never wrote.
    DmSetVdmPrintLog(ctx, 0);
  } else {
    ItmSetValue(ctx, kItmId_vdmLogCodeUse, 1);
    SetText(ctx, kItmId_vdmLogCode, code.text);
    SetText(ctx, kItmId_vdmUserCode, code.text);
    // The code goes to the settings and the plug-in only, never to printer data.
    PlgJcSetItems(ctx, kPlgJcMaskUserCode);
    ForgetStoredUserCode(ctx);
    WriteItemToPrinterData(ctx, kItmId_vdmLogCodeUse);
    ctx->work->userCodeBatchState = 1;
    DmSetVdmPrintLog(ctx, 1);
  }
  BlankAndRemoveKey(ini, section, kKeyUserCode);
  return 1;
}

namespace {

// An authentication text key: empty clears the item, 1..max ASCII letters or digits set it,
// anything else sets nothing; the item's job-information bit and the decided flags follow.
void ApplyAuthText(DriverContext* ctx, const WCHAR* text, size_t max, uint32_t item,
                   uint32_t mask_bit, uint8_t decided, uint8_t cleared, uint32_t* mask,
                   uint8_t* flags) {
  if (text[0] == 0) {
    SetText(ctx, item, u"");
    *mask |= mask_bit;
    *flags |= decided | cleared;
  } else if (InstIsAsciiAlnum(text, max)) {
    SetText(ctx, item, text);
    *mask |= mask_bit;
    *flags |= decided;
  }
}

// A mode key: empty means 0, "0" or "1" that value (an explicit choice); anything else sets
// nothing.
void ApplyMode(DriverContext* ctx, const WCHAR* text, uint32_t item, uint8_t decided,
               uint8_t* flags, bool* explicit_mode) {
  if (text[0] != 0 && !InstIsModeValue(text)) return;
  SetShown(ctx, item, text[0] == 0 ? 0 : static_cast<uint64_t>(text[0] - u'0'));
  *flags |= decided;
  if (text[0] != 0) *explicit_mode = true;
}

}  // namespace

int InstApplyBatchIdentity(const WCHAR* ini, const WCHAR* section, DriverContext* ctx) {
  if (!ini || !section || !ctx || !ctx->work) return 0;
  uint8_t flags = 0;
  uint32_t mask = 0;
  bool explicit_mode = false, any = false;
  ctx->work->batchInstallFlag = 0;

  {
    KeyValue<kUserIdChars> id(ini, section, kKeyUserId, kNone);
    if (!id.Empty()) {
      any = true;
      if (InstIsAsciiAlnum(id.text, kUserIdMax)) {
        SetText(ctx, kItmId_vdmUserID, id.text);
        mask |= kJcMaskUserId;
      }
      RemoveKey(ini, section, kKeyUserId);
    }
  }
  {
    // Read one character beyond the limit: 17 characters are at least 17 bytes, refused whole.
    KeyValue<kOwnerChars> owner(ini, section, kKeyOwner, kNone);
    if (!owner.Empty()) {
      any = true;
      if (InstAnsiLength(owner.text) <= kOwnerMaxBytes) {
        SetText(ctx, kItmId_vdmOwnerName, owner.text);
        mask |= kJcMaskOwner;
      }
      RemoveKey(ini, section, kKeyOwner);
    }
  }
  {
    KeyValue<kNetworkKeyChars> key(ini, section, kKeyNetworkKey, kAbsent);
    if (!key.Is(kAbsent)) {
      any = true;
      ApplyAuthText(ctx, key.text, kNetworkKeyMax, kItmId_wdmAuthenticationNetworkKey,
                    kPlgJcMaskNetworkKey,
                    kInstAuthMode | kInstAuthSecureMode | kInstAuthNetworkKey,
                    kInstAuthNetworkKeyCleared, &mask, &flags);
      SetShown(ctx, kItmId_vdmPrnFuncAuthenticationSecureMode, 1);
      SetShown(ctx, kItmId_vdmPrnFuncAuthenticationMode, 1);
      // The mode keys go unread: a network key always means secure mode on, whatever they say.
      RemoveKey(ini, section, kKeySecureMode);
      RemoveKey(ini, section, kKeyAuthMode);
      BlankAndRemoveKey(ini, section, kKeyNetworkKey);
    }
  }
  {
    KeyValue<kModeChars> secure(ini, section, kKeySecureMode, kAbsent);
    if (!secure.Is(kAbsent)) {
      any = true;
      ApplyMode(ctx, secure.text, kItmId_vdmPrnFuncAuthenticationSecureMode,
                kInstAuthMode | kInstAuthSecureMode, &flags, &explicit_mode);
      SetShown(ctx, kItmId_vdmPrnFuncAuthenticationMode, 1);
      RemoveKey(ini, section, kKeyAuthMode);
      RemoveKey(ini, section, kKeySecureMode);
    }
  }
  {
    KeyValue<kAuthUserNameChars> name(ini, section, kKeyAuthUserName, kAbsent);
    if (!name.Is(kAbsent)) {
      any = true;
      ApplyAuthText(ctx, name.text, kAuthUserNameMax, kItmId_wdmAuthenticationUserName,
                    kPlgJcMaskAuthUserName, kInstAuthMode | kInstAuthUserName,
                    kInstAuthUserNameCleared, &mask, &flags);
      SetShown(ctx, kItmId_vdmPrnFuncAuthenticationMode, 1);
      RemoveKey(ini, section, kKeyAuthMode);
      BlankAndRemoveKey(ini, section, kKeyAuthUserName);
    }
  }
  {
    KeyValue<kModeChars> mode(ini, section, kKeyAuthMode, kAbsent);
    if (!mode.Is(kAbsent)) {
      any = true;
      ApplyMode(ctx, mode.text, kItmId_vdmPrnFuncAuthenticationMode, kInstAuthMode, &flags,
                &explicit_mode);
      RemoveKey(ini, section, kKeyAuthMode);
    }
  }
  ctx->work->batchInstallFlag = flags;

  if (mask != 0 || explicit_mode) {
    if (mask != 0) {
      if (flags & kInstAuthNetworkKeyCleared) {
        // A cleared key travels by itself: the mirror below never carries the key.
        SetText(ctx, kItmId_wdmAuthenticationNetworkKey, u"");
        PlgJcSetItem(ctx, kJcKindNetworkKey, kPlgJcReqSet);
        mask &= ~kPlgJcMaskNetworkKey;
      }
      if (flags & kInstAuthUserNameCleared) {
        mask &= ~kPlgJcMaskAuthUserName;
        PlgJcSendRequest(ctx, kJcRequestDeleteAuthUserName);
      }
      PlgJcSetItems(ctx, mask);
      PlgJcWriteItemsToPrinterData(ctx, mask);
    }
    EnvClearReadOnly(ini);
    InstWriteDrvInstSet(ini, section, 1);
  }
  return any ? 1 : 0;
}

// ---- The whole section ----

int InstApplyBatchSettings(DriverContext* ctx) {
  if (!ctx || !ctx->work) return 0;
  const WCHAR* ini = InstGetBatchIniPath(ctx);
  if (!BatchFileExists(ini)) return 0;
  const WCHAR* section = EnvGetPrinterName(ctx);
  if (!section || !section[0]) return 0;
  int result = 1;
  if (!InstIsBatchSectionEmpty(ini, section)) {
    WCHAR file[kPathChars] = {};
    EnvIniGetString(section, kKeyDefaultVst, kNone, file, kFolderChars + 1, ini);
    if (file[0]) {
      EnvResolveDriverDirPath(file, kPathChars, ctx);
      const WCHAR* language = EnvGetLanguageSectionName(ctx);
      // The listed files are put in place now; the lists themselves come with the file later.
      InstAddDefaultPresets(file, language, kInstCopyFiles | kInstMarkDone, ctx, 0, nullptr);
      InstAddDefaultQualityFiles(file, language, kInstCopyFiles | kInstMarkDone, ctx);
    } else {
      result = 0;
      EnvClearReadOnly(ini);
      InstWriteBatchInstallDone(ini, section, 1);
      InstMarkBatchInstallDone(EnvGetSettingsIniPath(ctx), section, 1, 1, ctx);
    }
  }
  int changed = 0;
  InstApplyBatchUserCode(ini, section, &changed, ctx);
  InstApplyBatchIdentity(ini, section, ctx);
  InstApplySpoolFolderKeys(EnvGetDriverDirIniPath(ctx), section, ctx);
  InstApplySpoolFolderKeys(ini, section, ctx);
  return result;
}

namespace {

// What a starting settings file must not take from the administrator: the identity and the
// authentication values the batch section gave. Secrets among them are wiped at the end.
struct KeptIdentity {
  WCHAR userId[64] = {};
  WCHAR owner[64] = {};
  WCHAR networkKey[64] = {};
  WCHAR authUserName[160] = {};
  uint64_t mode = 0;
  uint64_t secureMode = 0;
  ~KeptIdentity() {
    Wipe(networkKey, sizeof networkKey);
    Wipe(authUserName, sizeof authUserName);
  }
};

}  // namespace

int InstApplyBatchDefaultVst(uint32_t flags, DriverContext* ctx, int upgrade) {
  if (!ctx || !ctx->work || !ctx->settings) return 0;
  const WCHAR* ini = InstGetBatchIniPath(ctx);
  const WCHAR* section = EnvGetPrinterName(ctx);
  if (!ini || !ini[0] || !section || !section[0]) return 0;
  const int empty = InstIsBatchSectionEmpty(ini, section);
  const int terminal_server = EnvIsTerminalServer(ctx->printer);
  if (empty && !(upgrade && terminal_server && EnvIniGetInt(section, kKeyBatchDone, 0, ini) != 0))
    return 0;

  const size_t settings_size = DmGetSettingsSize();
  std::unique_ptr<uint8_t[]> saved(new (std::nothrow) uint8_t[settings_size]);
  if (!saved) return 0;

  WCHAR file[kPathChars] = {};
  const bool from_batch = !(empty && terminal_server);
  const int found = from_batch ? InstGetBatchDefaultVst(file, kPathChars, ctx)
                               : InstGetPrinterDefaultVst(file, kPathChars, ctx);
  if (!found) return 0;
  EnvResolveDriverDirPath(file, kPathChars, ctx);

  int result = 0;
  const WCHAR* language = EnvGetLanguageSectionName(ctx);
  if (language && language[0] && EnvHasExtension(file) && EnvFileExists(file)) {
    std::memcpy(saved.get(), ctx->settings, settings_size);
    const uint8_t auth = ctx->work->batchInstallFlag;
    KeptIdentity kept;
    GetText(ctx, kItmId_vdmUserID, kept.userId, 64);
    GetText(ctx, kItmId_vdmOwnerName, kept.owner, 64);
    GetText(ctx, kItmId_wdmAuthenticationNetworkKey, kept.networkKey, 64);
    GetText(ctx, kItmId_wdmAuthenticationUserName, kept.authUserName, 160);
    kept.mode = GetShown(ctx, kItmId_vdmPrnFuncAuthenticationMode);
    kept.secureMode = GetShown(ctx, kItmId_vdmPrnFuncAuthenticationSecureMode);

    StgLoadSettingsFile(ctx->printer, file, kStgFileLanguageDefaults, ctx);
    StgReadPrnSectionItems(file, kStgFileLanguageDefaults, ctx);
    DmSetVdmPresentUIMode(ctx, ItmGetValue(ctx, kItmId_vdmUIModeChange, nullptr) != 0 ? 1 : 0);

    if (kept.userId[0]) SetText(ctx, kItmId_vdmUserID, kept.userId);
    if (kept.owner[0]) SetText(ctx, kItmId_vdmOwnerName, kept.owner);
    if (auth & kInstAuthNetworkKey)
      SetText(ctx, kItmId_wdmAuthenticationNetworkKey, kept.networkKey);
    if (auth & kInstAuthUserName) SetText(ctx, kItmId_wdmAuthenticationUserName, kept.authUserName);

    if (InstInstallListsFromFile(file, language, flags | kInstMarkDone, ctx)) {
      result = 1;
    } else {
      std::memcpy(ctx->settings, saved.get(), settings_size);
    }
    if (auth & kInstAuthMode) SetShown(ctx, kItmId_vdmPrnFuncAuthenticationMode, kept.mode);
    if (auth & kInstAuthSecureMode)
      SetShown(ctx, kItmId_vdmPrnFuncAuthenticationSecureMode, kept.secureMode);
    InstCopyPrinterDefaultKeys(ctx, kInstKeysGiven, file);
  }
  Wipe(saved.get(), settings_size);

  if (result) {
    InstImportFreeSizesFrom(file, language, ctx);
    InstImportStampsFrom(file, language, ctx);
    uint32_t mask = kPlgJcMaskFileWrite;
    if (ctx->work->userCodeBatchState == 0 && from_batch) {
      // A code the file carries goes to the plug-in with the rest (it was loaded above).
      KeyValue<kUserCodeMax> code(file, language, ItmGetName(ctx, kItmId_vdmUserCode), kNone);
      if (InstIsDecimalDigits(code.text, kUserCodeMax)) {
        DmSetVdmPrintLog(ctx, 0);
        mask |= kPlgJcMaskUserCode;
      }
    }
    PlgJcSetItems(ctx, mask);
    // The code itself is never mirrored to printer data.
    PlgJcWriteItemsToPrinterData(ctx, mask & ~kPlgJcMaskUserCode);
    EnvClearReadOnly(ini);
    InstWriteDrvInstSet(ini, section, 1);
    if (mask & kPlgJcMaskUserCode) {
      ForgetStoredUserCode(ctx);
      WriteItemToPrinterData(ctx, kItmId_vdmLogCodeUse);
    }
  }

  EnvClearReadOnly(ini);
  InstWriteBatchInstallDone(ini, section, 1);
  InstMarkBatchInstallDone(EnvGetSettingsIniPath(ctx), section, 1, 1, ctx);
  EnvIniWriteString(section, kKeyDefaultVstName, file, ini);
  RemoveKey(ini, section, kKeyDefaultVst);
  return result;
}

// ---- Lists, custom sizes and stamps of a settings file ----

int InstInstallListsFromFile(const WCHAR* file, const WCHAR* language, uint32_t flags,
                             DriverContext* ctx) {
  if (!file || !language || !ctx) return 0;
  StgReadPrnSectionItems(file, kStgFileLanguageDefaults, ctx);
  const int presets =
      InstAddDefaultPresets(file, language, flags | kInstAddEntries, ctx, 0, nullptr);
  const int quality = InstAddDefaultQualityFiles(file, language, flags | kInstAddEntries, ctx);
  return presets && quality ? 1 : 0;
}

int InstImportFreeSizesFrom(const WCHAR* file, const WCHAR* language, DriverContext* ctx) {
  if (!file || !language || !ctx) return 0;
  int count = static_cast<int>(EnvIniGetInt(language, u"FreeSizeCount", 0, file));
  // The size store holds ten entries and refuses any other index.
  if (count < 0) count = 0;
  if (count > StgGetFreeSizeCount(ctx)) count = StgGetFreeSizeCount(ctx);
  for (int i = 0; i < count; ++i) {
    WCHAR section[64] = {};
    if (!StgFormatFreeSizeSection(section, 64, i, 0, ctx)[0]) continue;
    int loaded = 0;
    {
      StgPrinterNameScope scope(ctx, section);
      if (!scope.ok()) continue;
      SetText(ctx, kItmId_wdmFreeSizeName, u"");
      for (uint32_t id : {kItmId_wdmFreeSizeWidth, kItmId_wdmFreeSizeLength, kItmId_wdmFreeSizeTray,
                          kItmId_wdmFreeSizeOrient})
        ItmSetValue(ctx, id, 0);
      loaded = StgLoadSettingsFile(ctx->printer, file, kStgFileFreeSize, ctx);
    }
    if (loaded) StgSaveFreeSize(ctx, i);
  }
  return 1;
}

int InstImportStampsFrom(const WCHAR* file, const WCHAR* language, DriverContext* ctx) {
  if (!file || !language || !ctx) return 0;
  int count = static_cast<int>(EnvIniGetInt(language, u"StampCount", 0, file));
  if (count < 0) count = 0;
  if (count > kStgStampMaxNumber) count = kStgStampMaxNumber;
  if (StgGetStampCount(ctx) < count) StgSetStampCount(ctx, count);
  const uint64_t current = ItmGetValue(ctx, kItmId_vdmWmID, nullptr);
  for (int i = 0; i < count; ++i) {
    StgLoadStampFrom(file, nullptr, i, ctx);
    StgSaveStamp(ctx, i);
  }
  ItmSetValue(ctx, kItmId_vdmWmID, current);
  return 1;
}

// ---- The driver's default bundle ----

int InstApplyDriverDefaultVst(uint32_t flags, int event_type, DriverContext* ctx) {
  if (!ctx || !ctx->work) return 0;
  WCHAR file[kPathChars] = {};
  const WCHAR* language = EnvGetLanguageSectionName(ctx);
  if (InstGetDriverDefaultVst(file, kPathChars, ctx)) {
    EnvResolveDriverDirPath(file, kPathChars, ctx);
    if (language && language[0] && IsBundleName(file) && EnvFileExists(file)) {
      const int installed = InstInstallListsFromFile(file, language, flags, ctx);
      // An added connection's printer data belongs to its server.
      InstMarkBatchInstallDone(EnvGetSettingsIniPath(ctx), EnvGetPrinterName(ctx), installed,
                               event_type != kInstEventAddedConnection, ctx);
      DmSetVdmBatchInst(ctx, installed ? 1 : 0);
      InstCopyPrinterDefaultKeys(ctx, kInstKeysGiven, file);
    }
  }
  const WCHAR* ini = InstGetBatchIniPath(ctx);
  const WCHAR* section = EnvGetPrinterName(ctx);
  if (BatchFileExists(ini) && section) {
    EnvClearReadOnly(ini);
    RemoveKey(ini, section, kKeyDefaultVstName);
    RemoveKey(ini, section, kKeyBatchDone);
  }
  return 1;
}
