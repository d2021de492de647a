// The exports that need no session: the driver device mode in the ANSI layout and the path of
// the driver's settings ini file.
#include <algorithm>
#include <cstring>

#include "common/items/dm_layout.h"
#include "common/store/env_context.h"
#include "common/store/env_context_cache.h"
#include "common/store/env_memory.h"
#include "common/store/env_os.h"
#include "common/store/env_paths.h"
#include "exclude/api_internal.h"
#include "exclude/exc_session.h"
#include "vraxapi.h"
#include "vraxapi_session.h"
#include "vxp/spool.h"
#include "vxp/text.h"

namespace {

// Wide layout: names of 32 characters; the ANSI layout has 32 bytes for each.
constexpr uint32_t kNameBytesA = 32;
// Here and below, the wide offsets count 64 bytes for each 32-character name and the ANSI ones 32.
// The field after the device name moves from 64 to 32, and the one after the form name from 166 to
// 102.
constexpr uint32_t kWideSpecVersion = 64;   // dmSpecVersion
constexpr uint32_t kWideSize = 68;          // dmSize
constexpr uint32_t kWideFormName = 102;     // dmFormName
constexpr uint32_t kWideAfterForm = 166;    // dmLogPixels
constexpr uint32_t kAnsiSpecVersion = 32;
constexpr uint32_t kAnsiSize = 36;
constexpr uint32_t kAnsiDriverExtra = 38;
constexpr uint32_t kAnsiFormName = 70;
constexpr uint32_t kAnsiAfterForm = 102;
// Both layouts hold these fields in the same order and width: wide bytes 64 to 101 land on ANSI
// bytes 32 to 69, so one copy moves them.
constexpr uint32_t kFixedFieldBytes = 38;   // dmSpecVersion up to and with dmCollate
constexpr int32_t kServedType = 1;
constexpr int kIniPathBytes = 260;

uint16_t ReadWord(const uint8_t* p) {
  uint16_t v = 0;
  std::memcpy(&v, p, sizeof(v));
  return v;
}

void WriteWord(uint8_t* p, uint16_t v) { std::memcpy(p, &v, sizeof(v)); }

// Returns 0 when the device mode was written, 1 when the buffer is missing or too small, and -1 on
// failure.
int32_t GetDriverDevmode(const char* printer_name, int32_t type, int32_t buffer_size,
                         void* devmode, int32_t* size) {
  // The wide block takes the larger of the two sizes, while the size told to the caller comes from
  // the device mode size alone, less what the names lose in ANSI.
  const uint32_t wide_size = std::max<uint32_t>(DmGetDevmodeSize(), VRAXAPI_DEVMODE_COPY_SIZE);
  const int32_t needed = static_cast<int32_t>(DmGetDevmodeSize() - kExcDevmodeNameShrink);
  if (size) *size = needed;
  // The size is reported and the buffer judged before the type, so a size query with a null buffer
  // gets 1 for whatever type it passes.
  if (buffer_size < needed || !devmode) return 1;
  if (type != kServedType) return -1;

  HANDLE printer = nullptr;
  if (!ExcOpenPrinterByName(printer_name, &printer)) return -1;
  int32_t result = -1;
  DriverContext* ctx = EnvCreateContext(printer, printer, kEnvFlagSession);
  auto* wide = static_cast<uint8_t*>(EnvAllocZeroed(static_cast<int32_t>(wide_size)));
  if (ctx && wide) {
    int32_t got = -1;
    {
      // The context never went through Enable: it has a handle only for this call.
      ApiTemporaryHandle handle(ctx);
      got = VRAXDrvGetDevmode(handle.get(), type, wide);
    }
    // Only -1 from the call counts as failure. The caller's buffer is first touched in the
    // conversion, so a failed fetch leaves it as it was.
    if (got != -1 && ExcConvertDevmodeToAnsi(wide, wide_size, printer_name,
                                             static_cast<uint8_t*>(devmode),
                                             static_cast<uint32_t>(needed)))
      result = 0;
  }
  EnvFreeMemory(wide);
  if (ctx) {
    // The context was created on the printer handle, so it is released before that handle is
    // closed.
    EnvReleaseContext(ctx);
    EnvPurgeContextCache(1);
  }
  ClosePrinter(printer);
  return result;
}

// Returns 0 with the path copied, 1 when the buffer is missing or too small, with the needed bytes
// in size, and -1 on failure, with size left at 0.
int32_t GetIniFileName(const char* printer_name, int32_t buffer_size, char* buffer,
                       int32_t* size) {
  if (size) *size = 0;
  HANDLE printer = nullptr;
  if (!ExcOpenPrinterByName(printer_name, &printer)) return -1;
  WCHAR path[kEnvPathChars] = {};
  // On a terminal server every user has settings of their own.
  const int mode = EnvIsTerminalServer(printer) ? 1 : 0;
  const int made = EnvMakeSettingsIniPathForPrinter(path, kEnvPathChars, mode, printer);
  // Closed before the result is looked at, so the failure return below leaks no handle.
  ClosePrinter(printer);
  if (!made) return -1;
  path[kEnvPathChars - 1] = 0;
  int32_t needed = 0;
  char ansi[kIniPathBytes] = {};
  if (path[0]) {
    // A source length of -1 converts the terminator too, so the count includes the NUL: a path of
    // 20 single-byte characters needs 21. A path that does not fit the 260 bytes converts to 0 and
    // fails.
    needed = WideCharToMultiByte(CP_ACP, 0, path, -1, ansi, kIniPathBytes, nullptr, nullptr);
    if (needed <= 0) return -1;
  }
  if (size) *size = needed;
  // An empty path is a success with size 0, and the buffer is left untouched.
  if (needed == 0) return 0;
  if (!buffer || buffer_size < needed) return 1;
  std::memcpy(buffer, ansi, static_cast<size_t>(needed));
  return 0;
}

}  // namespace

bool ExcConvertDevmodeToAnsi(const uint8_t* wide, uint32_t wide_size, const char* printer_name,
                             uint8_t* ansi, uint32_t ansi_size) {
  // These minimum sizes cover every fixed offset used below and keep the two subtractions in the
  // tail limit from wrapping around.
  if (!wide || !ansi || wide_size < kWideAfterForm || ansi_size < kAnsiAfterForm) return false;
  std::memcpy(ansi + kAnsiSpecVersion, wide + kWideSpecVersion, kFixedFieldBytes);
  const uint16_t wide_dm_size = ReadWord(wide + kWideSize);
  // The block copy brought the wide dmSize along, so it is replaced here. With a shrink of 64, a
  // dmSize of 220 becomes 156; one not above the shrink becomes 0.
  WriteWord(ansi + kAnsiSize,
            wide_dm_size > kExcDevmodeNameShrink
                ? static_cast<uint16_t>(wide_dm_size - kExcDevmodeNameShrink)
                : 0);

  // The rest of the public part and the private part, as far as the sizes the device mode
  // states reach, and never past either block.
  const uint32_t stated = static_cast<uint32_t>(ReadWord(ansi + kAnsiSize)) +
                          ReadWord(ansi + kAnsiDriverExtra);
  // An ANSI dmSize of 156 with 1000 bytes of driver data states 1156 bytes, of which 1054 lie
  // after offset 102. Both words are read from the ANSI block, so the copy and the size correction
  // must come first.
  uint32_t tail = stated > kAnsiAfterForm ? stated - kAnsiAfterForm : 0;
  tail = std::min({tail, ansi_size - kAnsiAfterForm, wide_size - kWideAfterForm});
  std::memcpy(ansi + kAnsiAfterForm, wide + kWideAfterForm, tail);

  // Converted whole, then cut to the field: a form name of 32 characters keeps them all.
  WCHAR form[kNameBytesA] = {};
  std::memcpy(form, wide + kWideFormName, sizeof(form));
  int form_chars = 0;
  while (form_chars < static_cast<int>(kNameBytesA) && form[form_chars]) ++form_chars;
  // Two bytes for each character leave room for a double-byte code page.
  char form_a[kNameBytesA * 2] = {};
  int form_bytes = form_chars ? WideCharToMultiByte(CP_ACP, 0, form, form_chars, form_a,
                                                    static_cast<int>(sizeof(form_a)), nullptr,
                                                    nullptr)
                              : 0;
  if (form_bytes < 0) form_bytes = 0;
  // Cleared first so that a shorter name is padded with zeros. A name that fills all 32 bytes ends
  // up without a NUL.
  std::memset(ansi + kAnsiFormName, 0, kNameBytesA);
  std::memcpy(ansi + kAnsiFormName, form_a,
              std::min<size_t>(static_cast<size_t>(form_bytes), kNameBytesA));

  // The device name comes from the caller's printer name, not from the wide block. At most 31
  // bytes are copied, so the cleared field keeps its NUL; a null name leaves it empty.
  std::memset(ansi, 0, kNameBytesA);
  if (printer_name)
    std::memcpy(ansi, printer_name, strnlen(printer_name, kNameBytesA - 1));
  return true;
}

VRAX_EXPORT int32_t ExcGetDriverDevmode(const char* printerName, int32_t type, int32_t bufferSize,
                                        void* devmode, int32_t* size) {
  return ApiGuarded<int32_t>(-1, [&] {
    return GetDriverDevmode(printerName, type, bufferSize, devmode, size);
  });
}

VRAX_EXPORT int32_t ExcGetIniFileName(const char* printerName, int32_t bufferSize, char* buffer,
                                      int32_t* size) {
  return ApiGuarded<int32_t>(-1, [&] {
    return GetIniFileName(printerName, bufferSize, buffer, size);
  });
}
