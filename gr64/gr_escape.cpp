// Escapes. Every escape checks the sizes its caller passes before it changes anything: a short
// input is ERROR_INVALID_PARAMETER, a short output ERROR_INSUFFICIENT_BUFFER, and the escape
// then gives its own failure answer.
#include "gr64/gr_escape.h"

#include <array>
#include <cstring>
#include <mutex>

#include "common/base/context.h"
#include "common/items/itm_ids.h"
#include "common/items/itm_store.h"
#include "common/items/itm_table.h"
#include "common/store/env_paths.h"
#include "gr64/gr_pdev.h"
#include "gr64/gr_stream.h"
#include "gr64/gr_text.h"
#include "ui64/engine/common/ui_services.h"
#include "vxp/errors.h"

namespace {

constexpr ULONG kFailed = 0xFFFFFFFF;  // SETCOPYCOUNT's and PASSTHROUGH's failure answer
constexpr char kTechnology[] = "VRAX";
constexpr char kCoreVersion[] = "PLUMAX.LIB MASTER 1.27a";
constexpr size_t kLongestJobString = 512;  // room for any job-string field
constexpr size_t kSpoolNameChars = 260;
constexpr ULONG kShiftJisCharset = 0x80;

// The override texts live for the process; escape 122 and the job header of any PDEV reach
// them from their own threads.
std::mutex g_override_lock;
EscTextEntry g_override_table[kGrOverrideRows + 1] = {
    {731, 15000, {}}, {733, 15001, {}}, {735, 15002, {}}, {0, 0, {}}};

ULONG Refuse(DWORD error, ULONG answer) {
  SetLastError(error);
  return answer;
}

uint32_t JobStringItem(ULONG escape) {
  switch (escape) {
    case kGrEscUserCode: return kItmId_vdmUserCode;
    case kGrEscOwnerName: return kItmId_vdmOwnerName;
    case kGrEscJobPassword: return kItmId_vdmJOBPassword;
    case kGrEscUserId: return kItmId_vdmUserID;
    case kGrEscDocumentName: return kItmId_vdmDocumentName;
    case kGrEscTelNo: return kItmId_vdmTelNo;
    case kGrEscStoredPassword: return kItmId_vdmStoredPassword;
    case kGrEscAuthUserName: return kItmId_wdmAuthenticationUserName;
    // The network key comes before the password here, the reverse of their item ids.
    case kGrEscAuthNetworkKey: return kItmId_wdmAuthenticationNetworkKey;
    case kGrEscAuthPassword: return kItmId_wdmAuthenticationPassword;
    default: return 0;
  }
}

// The store copies the item's whole field from the address it is given, so the text goes
// through a zero-filled local of the field's size that ends with a zero.
ULONG SetJobString(DriverContext* ctx, uint32_t item_id, ULONG in_size, const void* in) {
  SettingItem* row = ItmFindById(ctx, item_id);
  if (!row) return Refuse(ERROR_INVALID_PARAMETER, 0);
  size_t field = ItmDescSize(row->descriptor);
  if (field == 0 || field > kLongestJobString) return Refuse(ERROR_INVALID_PARAMETER, 0);
  if (!in || in_size == 0) return ItmSetItemValue(ctx, row, 0) ? 1 : 0;
  std::array<char, kLongestJobString> local{};
  if (in_size >= field) {
    std::memcpy(local.data(), in, field);
  } else {
    if (!std::memchr(in, 0, in_size)) return Refuse(ERROR_INVALID_PARAMETER, 0);
    std::memcpy(local.data(), in, in_size);
  }
  local[field - 1] = 0;
  return ItmSetItemValue(ctx, row, reinterpret_cast<uint64_t>(local.data())) ? 1 : 0;
}

// atoi within the caller's bytes: optional sign, then digits up to the first other byte.
int32_t BoundedNumber(const char* text, ULONG size) {
  ULONG i = 0;
  while (i < size && (text[i] == ' ' || text[i] == '\t')) ++i;
  bool negative = false;
  if (i < size && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  int64_t value = 0;
  for (; i < size && text[i] >= '0' && text[i] <= '9'; ++i) {
    value = value * 10 + (text[i] - '0');
    if (value > INT32_MAX) {
      value = INT32_MAX;
      break;
    }
  }
  return static_cast<int32_t>(negative ? -value : value);
}

ULONG CopyText(const char* text, size_t bytes, ULONG out_size, PVOID out) {
  if (!out) return 0;
  if (out_size < bytes) return Refuse(ERROR_INSUFFICIENT_BUFFER, 0);
  std::memcpy(out, text, bytes);
  return 1;
}

ULONG ReadU16Setting(DriverContext* ctx, uint32_t item_id, ULONG out_size, PVOID out) {
  if (!out) return 1;
  if (out_size < sizeof(uint16_t)) return Refuse(ERROR_INSUFFICIENT_BUFFER, 0);
  auto value = static_cast<uint16_t>(ItmGetValue(ctx, item_id, nullptr));
  std::memcpy(out, &value, sizeof value);
  return 1;
}

ULONG SetCopyCount(GrPdev* pdev, ULONG in_size, PVOID in, ULONG out_size, PVOID out) {
  if (!in || in_size < sizeof(uint32_t)) return Refuse(ERROR_INVALID_PARAMETER, kFailed);
  if (out && out_size < sizeof(int32_t)) return Refuse(ERROR_INSUFFICIENT_BUFFER, kFailed);
  uint32_t asked = 0;
  std::memcpy(&asked, in, sizeof asked);
  // Unsigned on purpose: 0xFFFFFFFF is a huge count and gives the cap.
  int32_t copies = static_cast<int32_t>(asked < kGrMaxCopies ? asked : kGrMaxCopies);
  if (copies < 1) copies = 1;
  pdev->copies = static_cast<int16_t>(copies);
  ItmSetValue(pdev->context, kItmId_dmCopies, static_cast<uint64_t>(copies));
  if (out) std::memcpy(out, &copies, sizeof copies);
  return 1;
}

ULONG PassThrough(GrPdev* pdev, ULONG in_size, PVOID in) {
  uint16_t count = 0;
  if (!in || in_size < sizeof count) return Refuse(ERROR_INVALID_PARAMETER, kFailed);
  std::memcpy(&count, in, sizeof count);
  if (in_size - sizeof count < count) return Refuse(ERROR_INVALID_PARAMETER, kFailed);
  if (!GrPassThrough(&pdev->writer, static_cast<const uint8_t*>(in) + sizeof count, count)) {
    return kFailed;
  }
  return count;
}

ULONG PrintableArea(const GrPdev* pdev, ULONG out_size, PVOID out) {
  if (!out) return 0;
  float area[4] = {static_cast<float>(pdev->printableDots[0]),
                   static_cast<float>(pdev->printableDots[1]), 0.0f, 0.0f};
  if (out_size < sizeof area) return Refuse(ERROR_INSUFFICIENT_BUFFER, 0);
  if (pdev->flags & kGrFlagPageStarted) {
    area[2] = static_cast<float>(pdev->printableOffset[0]);
    area[3] = static_cast<float>(pdev->printableOffset[1]);
  }
  std::memcpy(out, area, sizeof area);
  return 1;
}

// A settings ini path handed in by the application: only a terminated path naming a file
// inside the driver's data folders is taken, and stored resolved.
ULONG SetSettingsIniPath(DriverContext* ctx, ULONG in_size, PVOID in) {
  if (!in || !ctx->work) return Refuse(ERROR_INVALID_PARAMETER, 0);
  WCHAR path[kWorkPathChars] = {};
  size_t units = in_size / sizeof(WCHAR);
  if (units > kWorkPathChars) units = kWorkPathChars;
  std::memcpy(path, in, units * sizeof(WCHAR));
  size_t length = 0;
  while (length < units && path[length] != 0) ++length;
  if (length == units) return Refuse(ERROR_INVALID_PARAMETER, 0);  // not terminated in time
  WCHAR resolved[kWorkPathChars] = {};
  if (!EnvIsPathInDataFolders(ctx, path, resolved, kWorkPathChars)) {
    return Refuse(ERROR_INVALID_PARAMETER, 0);
  }
  std::memcpy(ctx->work->settingsIniPath, resolved, sizeof resolved);
  return 1;
}

ULONG StoreOverrides(ULONG in_size, PVOID in) {
  if (!in) return 1;
  EscTextEntry rows[kGrOverrideRows];
  if (in_size < sizeof rows) return Refuse(ERROR_INVALID_PARAMETER, 0);
  std::memcpy(rows, in, sizeof rows);  // the caller's rows may sit at any address
  std::lock_guard<std::mutex> hold(g_override_lock);
  GrStoreOverrideTexts(g_override_table, rows);
  return 1;
}

ULONG SpoolLibraryName(const GrPdev* pdev, ULONG out_size, PVOID out) {
  if (!out) return 0;
  const WCHAR* name = pdev->spoolLibraryName ? pdev->spoolLibraryName : u"";
  size_t chars = 0;
  while (chars < kSpoolNameChars && name[chars] != 0) ++chars;
  // Converted into a local first: the caller's size is compared with the real length.
  char converted[2 * kSpoolNameChars + 1];
  size_t bytes = GrWideToShiftJis(converted, sizeof converted - 1, name,
                                  static_cast<ULONG>(chars * sizeof(WCHAR)), kShiftJisCharset);
  converted[bytes] = 0;
  return CopyText(converted, bytes + 1, out_size, out);
}

}  // namespace

int GrIsEscapeSupported(const GrPdev* pdev, ULONG escape) {
  switch (escape) {
    case QUERYESCSUPPORT:
    case SETCOPYCOUNT:
    case GETTECHNOLOGY:
    case kGrEscPrintableArea:
    case kGrEscCoreVersion:
    case kGrEscSpoolLibraryName:
      return 1;
    case PASSTHROUGH:
      return pdev && (pdev->passThroughMode & 1) ? 1 : 0;
    default:
      return escape >= kGrEscUserCode && escape <= kGrEscApiUseFlag ? 1 : 0;
  }
}

int GrPassThrough(GrJobWriter* w, const void* bytes, uint32_t count) {
  // On the first page of a pass-through job the flush writes nothing: the raw bytes replace
  // that page's drawing commands, which are discarded.
  if (!GrFlushCommandBuffer(w)) return 0;
  return GrWriteSpool(w, bytes, count);
}

void GrStoreOverrideTexts(EscTextEntry* table, const EscTextEntry* input) {
  // By position: the input's keys and string ids are not compared.
  for (int i = 0; table[i].key != 0; ++i) {
    std::memcpy(table[i].text, input[i].text, sizeof table[i].text);
    table[i].text[kEscTextChars - 1] = 0;
  }
}

int GrGetOverrideText(DriverContext* ctx, uint16_t key, WCHAR* text, int capacity) {
  if (key == 0 || !text || capacity < 1) return 0;
  uint16_t string_id = 0;
  {
    std::lock_guard<std::mutex> hold(g_override_lock);
    for (int i = 0; g_override_table[i].key != 0; ++i) {
      if (g_override_table[i].key == key) string_id = g_override_table[i].stringId;
    }
  }
  if (string_id == 0) return 0;
  // The row is reloaded from the resource module whenever it is used, so a text delivered by
  // escape 122 is replaced here by the module's string (empty without the module).
  WCHAR loaded[kEscTextChars] = {};
  UiLoadString(ctx, string_id, loaded, kEscTextChars, 0);
  std::lock_guard<std::mutex> hold(g_override_lock);
  for (int i = 0; g_override_table[i].key != 0; ++i) {
    if (g_override_table[i].key == key) std::memcpy(g_override_table[i].text, loaded, sizeof loaded);
  }
  int n = 0;
  while (n < capacity - 1 && loaded[n] != 0) {
    text[n] = loaded[n];
    ++n;
  }
  text[n] = 0;
  return 1;
}

ULONG DrvEscape(SURFOBJ* surface, ULONG escape, ULONG in_size, PVOID in, ULONG out_size,
                PVOID out) {
  GrPdev* pdev = GrCheckedSurfacePdev(surface);
  if (!pdev) return 0;
  if (GrIsEscapeSupported(pdev, escape) != 1) return 0;
  DriverContext* ctx = pdev->context;
  switch (escape) {
    case QUERYESCSUPPORT: {
      uint16_t asked = 0;
      if (!in || in_size < sizeof asked) return Refuse(ERROR_INVALID_PARAMETER, 0);
      std::memcpy(&asked, in, sizeof asked);
      // The largest copy count, not 1, for SETCOPYCOUNT.
      if (asked == SETCOPYCOUNT) return kGrMaxCopies;
      return static_cast<ULONG>(GrIsEscapeSupported(pdev, asked));
    }
    case SETCOPYCOUNT:
      return SetCopyCount(pdev, in_size, in, out_size, out);
    case PASSTHROUGH:
      return PassThrough(pdev, in_size, in);
    case GETTECHNOLOGY:
      return CopyText(kTechnology, sizeof kTechnology, out_size, out);
    case kGrEscPrintableArea:
      return PrintableArea(pdev, out_size, out);
    case kGrEscCoreVersion:
      return CopyText(kCoreVersion, sizeof kCoreVersion, out_size, out);
    case kGrEscSpoolLibraryName:
      return SpoolLibraryName(pdev, out_size, out);
    default:
      break;
  }
  if (!ctx) return Refuse(ERROR_INVALID_PARAMETER, 0);
  if (uint32_t item = JobStringItem(escape)) return SetJobString(ctx, item, in_size, in);
  switch (escape) {
    case kGrEscTelLine:
      if (!in) return Refuse(ERROR_INVALID_PARAMETER, 0);
      ItmSetValue(ctx, kItmId_vdmTelLine,
                  static_cast<uint64_t>(BoundedNumber(static_cast<const char*>(in), in_size)));
      return 1;
    case kGrEscDefaultSource:
      return ReadU16Setting(ctx, kItmId_dmDefaultSource, out_size, out);
    case kGrEscPrintMethod:
      return ReadU16Setting(ctx, kItmId_vdmPrnMethod, out_size, out);
    case kGrEscApiUseFlag:
      return ReadU16Setting(ctx, kItmId_vdmAPIUseFlag, out_size, out);
    case kGrEscSettingsIniPath:
      return SetSettingsIniPath(ctx, in_size, in);
    case kGrEscOverrideTexts:
      return StoreOverrides(in_size, in);
    default:
      return 0;
  }
}
