// The renderer's side of the job-information plug-in. The plug-in is loaded, asked and freed
// within one call on the caller's thread; whatever fails, the settings stay as they were and the
// document goes on. Passwords and keys pass through here: every buffer that held one is zeroed
// before it is released, and nothing is logged.
#include "gr64/gr_jobinfo.h"

#include <cstdlib>
#include <cstring>
#include <string_view>

#include "common/items/cap_switches.h"
#include "common/items/itm_ids.h"
#include "common/items/itm_store.h"
#include "common/items/itm_table.h"
#include "common/store/env_lang.h"
#include "common/store/env_paths.h"
#include "common/store/env_prndata.h"
#include "ui64/setup/common/inst_services.h"
#include "ui64/setup/common/plg_jobinfo_module.h"
#include "vxp/memory.h"
#include "vxp/module.h"
#include "vxp/spool.h"
#include "vxp/system.h"

namespace {

// One row of the request table: the plug-in's item, its selection bit, the size in bytes of the
// wide answer (twice the setting's field, terminator included) and the setting that receives
// it (0: a row the renderer never stores).
struct JobStringRow {
  DWORD item;
  uint32_t bit;
  DWORD bufferBytes;
  uint32_t settingId;
};

constexpr JobStringRow kJobStringRows[] = {
    {1, 0x0001, 18, kItmId_vdmUserCode},
    {2, 0x0002, 34, kItmId_vdmOwnerName},
    {3, 0x0004, 18, kItmId_vdmJOBPassword},
    {4, 0x0008, 18, kItmId_vdmUserID},
    {5, 0x0010, 34, kItmId_vdmDocumentName},
    {6, 0x0020, 130, kItmId_vdmTelNo},
    {7, 0x0040, 18, kItmId_vdmTelLine},
    {8, 0x0080, 18, kItmId_vdmStoredPassword},
    {256, 0x0100, 0, 0},
    {257, 0x0200, 0, 0},
    {258, 0x0400, 0, 0},
    {9, 0x0800, 258, kItmId_wdmAuthenticationUserName},
    {10, 0x1000, 386, kItmId_wdmAuthenticationPassword},
    {11, 0x2000, 66, kItmId_wdmAuthenticationNetworkKey},
};

constexpr DWORD kJcItemAuthUser = 9;
constexpr DWORD kJcItemAuthPassword = 10;
constexpr DWORD kJcItemAuthKey = 11;
constexpr DWORD kAuthPairBufferBytes = 258;   // user name and network key, wide
constexpr DWORD kAuthPasswordWideBytes = 512; // the password as the plug-in gives it
constexpr DWORD kConvertBufferBytes = 512;    // ANSI password, and the decoded result
// A conversion that reports more than this is taken as broken, not allocated for.
constexpr DWORD kConvertMaxBytes = 64 * 1024;
constexpr DWORD kOwnerNameChars = 256;
constexpr WCHAR kUnknownOwner[] = u"UNKNOWN";
constexpr WCHAR kSecureModeValue[] = u"AuthenticationSecureMode";

void Wipe(void* p, size_t n) {
  volatile auto* b = static_cast<volatile unsigned char*>(p);
  for (size_t i = 0; i < n; ++i) b[i] = 0;
}

// A zero-filled heap block that is wiped before it is freed.
struct SecretBlock {
  SecretBlock() = default;
  explicit SecretBlock(size_t n) { Allocate(n); }
  ~SecretBlock() { Release(); }
  SecretBlock(const SecretBlock&) = delete;
  SecretBlock& operator=(const SecretBlock&) = delete;
  bool Allocate(size_t n) {
    Release();
    bytes = n ? static_cast<unsigned char*>(std::calloc(n, 1)) : nullptr;
    size = bytes ? n : 0;
    return bytes != nullptr;
  }
  void Release() {
    if (bytes) Wipe(bytes, size);
    std::free(bytes);
    bytes = nullptr;
    size = 0;
  }
  unsigned char* bytes = nullptr;
  size_t size = 0;
};

// Reads an item the size query found (needed bytes) into buffer (buffer_bytes), through a
// temporary block when the value is larger; the buffer always ends with a zero character,
// whatever the plug-in wrote. Returns the read's result, or -1 when no block could be had.
int32_t ReadItem(const JcItemsTable* table, HANDLE connection, DWORD item, DWORD needed,
                 DWORD buffer_bytes, WCHAR* buffer) {
  DWORD got = 0;
  DWORD result;
  if (needed <= buffer_bytes) {
    result = table->getItem(connection, item, kJcItemKindText, buffer, buffer_bytes, &got);
  } else {
    SecretBlock block(needed);
    if (!block.bytes) return -1;
    result = table->getItem(connection, item, kJcItemKindText, block.bytes, needed, &got);
    std::memcpy(buffer, block.bytes, buffer_bytes);
  }
  buffer[buffer_bytes / sizeof(WCHAR) - 1] = 0;
  return static_cast<int32_t>(result);
}

// Stores a text into a setting through a zero-filled local of the field's size: the store copies
// the whole field from the address given, so the source must be that large and terminated.
// A numeric setting gets the text's number.
void StoreText(DriverContext* ctx, uint32_t setting_id, const char* text) {
  SettingItem* row = nullptr;
  ItmGetValue(ctx, setting_id, &row);
  if (!row) return;
  uint32_t type = ItmDescType(row->descriptor);
  if (type < kItmTypeFirstBlock || type > kItmTypeLastBlock) {
    ItmSetValue(ctx, setting_id, std::strtoul(text, nullptr, 10));
    return;
  }
  size_t field = ItmDescSize(row->descriptor);
  SecretBlock local(field);
  if (!local.bytes) return;
  size_t n = strnlen(text, field - 1);
  std::memcpy(local.bytes, text, n);
  ItmSetValue(ctx, setting_id, reinterpret_cast<uintptr_t>(local.bytes));
}

// The owner of the job: the spooler's user of the job, else the thread's user. "UNKNOWN"
// (exactly) is what the spooler reports when it does not know, and counts as none.
bool HasOwnerName(HANDLE printer, DWORD job_id) {
  DWORD needed = 0;
  GetJobW(printer, job_id, 1, nullptr, 0, &needed);
  if (needed >= sizeof(JOB_INFO_1W)) {
    SecretBlock block(needed);
    if (block.bytes && GetJobW(printer, job_id, 1, block.bytes, needed, &needed)) {
      const auto* job = reinterpret_cast<const JOB_INFO_1W*>(block.bytes);
      if (job->pUserName && job->pUserName[0] &&
          std::u16string_view(job->pUserName) != kUnknownOwner)
        return true;
    }
  }
  WCHAR user[kOwnerNameChars + 1] = {};
  DWORD size = kOwnerNameChars + 1;
  return GetUserNameW(user, &size) && user[0] != 0;
}

// Everything the fetch holds, released in reverse order whatever step it stopped at.
struct PluginSession {
  PlgJcModule m;
  JcItemsTable* items = nullptr;
  JcConvertTable* convert = nullptr;
  ~PluginSession() {
    if (m.dispose && items) m.dispose(items);
    if (m.dispose && convert) m.dispose(convert);
    PlgJcReleaseModule(&m);
  }
};

}  // namespace

int GrRunJobInfoPlugin(DriverContext* ctx, HANDLE printer, DWORD job_id) {
  if (CapIsExtInterfaceOn()) GrFetchJobStrings(ctx, printer, job_id, kGrJobInfoMask);
  return 1;
}

int GrFetchJobStrings(DriverContext* ctx, HANDLE printer, DWORD job_id, uint32_t mask) {
  if (!ctx || !printer) return 0;
  PluginSession s;
  if (!PlgJcLoadModule(printer, &s.m)) return 0;
  const PFN_JCGetInterface get = s.m.get;

  void* table = nullptr;
  if (get(kJcVersionItems, &table) != 0 || !table) return 0;
  s.items = static_cast<JcItemsTable*>(table);
  table = nullptr;
  // Without the conversion table nothing is fetched: the password could not be stored right.
  if (get(kJcVersionConvert, &table) != 0 || !table) return 0;
  s.convert = static_cast<JcConvertTable*>(table);

  // The owner is only required, not passed on: the plug-in finds the user itself.
  if (!HasOwnerName(printer, job_id)) return 0;

  if (!s.items->open || !s.items->getItem) return 0;
  HANDLE connection = nullptr;
  if (s.items->open(s.m.info->pPrinterName, &connection) != 0) return 0;
  for (const JobStringRow& row : kJobStringRows) {
    if (!(mask & row.bit) || row.settingId == 0) continue;
    char text[kConvertBufferBytes] = {};
    DWORD needed = 0;
    if (!GrGetJobStringItem(kJcVersionItems, s.items, connection, row.item, kJcItemKindText,
                            row.bufferBytes, text, &needed))
      continue;
    if (row.item == kJcItemAuthPassword) {
      // The stored password is the conversion's result, not the text the plug-in answered; a
      // failed conversion stores nothing.
      char out[kGrAuthPasswordBytes] = {};
      if (GrConvertAuthPassword(printer, out, s.convert, s.items, connection) == 0)
        StoreText(ctx, row.settingId, out);
      Wipe(out, sizeof out);
    } else {
      StoreText(ctx, row.settingId, text);
    }
    Wipe(text, sizeof text);
  }
  if (s.items->close) s.items->close(connection);
  return 1;
}

int GrGetJobStringItem(DWORD version, const JcItemsTable* table, HANDLE connection, DWORD item,
                       DWORD kind, DWORD buffer_size, char* ansi_out, DWORD* needed) {
  (void)version;  // only the items interface (517) has this read
  if (!table || !table->getItem || !ansi_out || !needed || buffer_size < 2 * sizeof(WCHAR))
    return 0;
  *needed = 0;
  DWORD result = table->getItem(connection, item, kind, nullptr, 0, needed);
  if (result == kJcNoValue || *needed == 0) return 0;
  if (result != kJcOk && result != kJcMoreData) return 0;
  SecretBlock wide(buffer_size);
  if (!wide.bytes) return 0;
  auto* text = reinterpret_cast<WCHAR*>(wide.bytes);
  if (ReadItem(table, connection, item, *needed, buffer_size, text) != 0) return 0;
  // The setting's field is half the wide buffer, terminator included.
  int half = static_cast<int>(buffer_size / 2);
  EnvWideToAnsi(ansi_out, static_cast<size_t>(half), text, half);
  return 1;
}

int32_t GrGetPluginItem(const JcItemsTable* table, DWORD item, DWORD buffer_size, WCHAR* buffer,
                        HANDLE connection) {
  if (!table || !table->getItemFlags || !table->getItem || !buffer ||
      buffer_size < sizeof(WCHAR))
    return -1;
  buffer[buffer_size / sizeof(WCHAR) - 1] = 0;
  DWORD flags = 0;
  DWORD result = table->getItemFlags(connection, item, &flags);
  if (result != 0) return static_cast<int32_t>(result);
  if (!(flags & kJcItemFlagHasValue)) return -1;
  DWORD needed = 0;
  result = table->getItem(connection, item, kJcItemKindText, nullptr, 0, &needed);
  if ((result != kJcOk && result != kJcMoreData) || needed == 0) return -1;
  return ReadItem(table, connection, item, needed, buffer_size, buffer);
}

int GrIsAuthSecureMode(HANDLE printer) {
  DWORD mode = 0;
  return EnvGetPrinterData(printer, &mode, sizeof mode, kSecureModeValue) && (mode & 1) ? 1 : 0;
}

namespace {

// Converts input through an open context: size query, then into a block of that size + 1.
// The block is owned by the caller's SecretBlock; -1 on any failure.
int64_t ConvertOnce(const JcConvertTable* t, HANDLE h, const void* input, DWORD length,
                    SecretBlock& out) {
  DWORD len = 0;
  DWORD result = t->convert(h, input, length, nullptr, 0, &len);
  if ((result != kJcOk && result != kJcMoreData) || len > kConvertMaxBytes) return -1;
  if (!out.Allocate(len + 1)) return -1;
  DWORD got = 0;
  if (t->convert(h, input, length, out.bytes, len + 1, &got) != 0 || got > len + 1) return -1;
  return got;
}

}  // namespace

int32_t GrConvertAuthPassword(HANDLE printer, char* out, const JcConvertTable* convert,
                              const JcItemsTable* items, HANDLE connection) {
  if (!out || !convert || !convert->open || !convert->close || !convert->convert || !items)
    return -1;
  out[0] = 0;
  DWORD mode = GrIsAuthSecureMode(printer) ? kJcModeSecure : kJcModePlain;
  HANDLE h = nullptr;
  DWORD opened = convert->open(mode, &h);
  if (opened != 0) return static_cast<int32_t>(opened);

  if (mode == kJcModeSecure) {
    WCHAR user[kAuthPairBufferBytes / sizeof(WCHAR)] = {};
    WCHAR key[kAuthPairBufferBytes / sizeof(WCHAR)] = {};
    int32_t r = GrGetPluginItem(items, kJcItemAuthUser, sizeof user, user, connection);
    if (r == 0) r = GrGetPluginItem(items, kJcItemAuthKey, sizeof key, key, connection);
    if (r == 0) {
      JcAuthPair pair{user, key};
      r = convert->setParams
              ? static_cast<int32_t>(convert->setParams(h, kJcParamAuthPair, &pair, sizeof pair))
              : -1;
    }
    Wipe(user, sizeof user);
    Wipe(key, sizeof key);
    if (r != 0) {
      convert->close(h);
      return r;
    }
  }

  WCHAR password[kAuthPasswordWideBytes / sizeof(WCHAR)] = {};
  int32_t r = GrGetPluginItem(items, kJcItemAuthPassword, sizeof password, password, connection);
  if (r != 0) {
    Wipe(password, sizeof password);
    convert->close(h);
    return r;
  }
  char ansi[kConvertBufferBytes] = {};
  EnvWideToAnsi(ansi, sizeof ansi, password, sizeof ansi);
  Wipe(password, sizeof password);

  SecretBlock encoded;
  int64_t length = ConvertOnce(convert, h, ansi, static_cast<DWORD>(strnlen(ansi, sizeof ansi)),
                               encoded);
  Wipe(ansi, sizeof ansi);
  convert->close(h);
  if (length < 0) return -1;
  if (length == 0) return 0;

  HANDLE h2 = nullptr;
  if (convert->open(kJcModeDecode, &h2) != 0) return -1;
  unsigned char decoded[kConvertBufferBytes] = {};
  DWORD got = 0;
  DWORD result = convert->convert(h2, encoded.bytes, static_cast<DWORD>(length), decoded,
                                  sizeof decoded, &got);
  convert->close(h2);
  if (result != 0 || got > sizeof decoded) {
    Wipe(decoded, sizeof decoded);
    return -1;
  }
  // The output holds 256 bytes and a zero, whatever the conversion produced.
  size_t n = got < kGrAuthPasswordBytes - 1 ? got : kGrAuthPasswordBytes - 1;
  std::memcpy(out, decoded, n);
  out[n] = 0;
  Wipe(decoded, sizeof decoded);
  return 0;
}
