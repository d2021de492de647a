// libFuzzer target: arbitrary bytes as a settings file given to the settings-file reader,
// with the load flags of every caller, a tray lock on or off and either code page. Besides
// crashes and sanitizer reports, a finding is: the printer-name buffer not put back, a file
// result the reader never gives, or a refused file (result 1, 2 or 3) that changed the
// settings. A file that loads must save and load again cleanly. Owns one temporary stand-in
// machine with the sample printer and one context for the life of the process.
//
// Input: byte 0 picks the load flags, byte 1 the tray lock, byte 2 the code page (odd: 932),
// the rest is the file.
// Seeds: fuzz/seeds/settings*.vst, for example
//   mkdir corpus && cp fuzz/seeds/settings*.vst corpus/
//   fuzz_settings_file -max_len=65536 corpus
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "common/base/context.h"
#include "common/items/dm_layout.h"
#include "common/items/itm_ids.h"
#include "common/items/itm_store.h"
#include "common/store/env_context.h"
#include "common/store/stg_settings_file.h"
#include "fuzz/fuzz_printer.h"
#include "vxp/errors.h"
#include "vxp/machine.h"
#include "vxp/spool.h"

namespace {

constexpr WCHAR kFile[] = u"C:\\WINDOWS\\fuzz.vst";
constexpr WCHAR kSaved[] = u"C:\\WINDOWS\\fuzz-saved.vst";
constexpr uint32_t kFlags[] = {0,    0x8000, 0x4,   0x8004, 0x20004, 0x10,  0x2010,
                               0x1010, 0x20, 0x80,  0x200,  0x100,   0x8,   0x2004};

std::string g_path;
HANDLE g_printer = nullptr;
DriverContext* g_ctx = nullptr;
unsigned g_code_page = 0;

void Check(bool ok) {
  if (!ok) std::abort();
}

void PutFile(const uint8_t* data, size_t size) {
  FILE* f = std::fopen(g_path.c_str(), "wb");
  Check(f != nullptr);
  if (size) Check(std::fwrite(data, 1, size, f) == size);
  std::fclose(f);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  char pattern[] = "/tmp/vrax-fuzz-settings.XXXXXX";
  g_printer = FuzzInstallSamplePrinter(pattern, u"Sample");
  g_ctx = EnvCreateContextWithFlags(g_printer, g_printer, kEnvModeUi, kEnvFlagUi);
  if (!g_ctx || !g_ctx->settings || !g_ctx->work) std::abort();
  char path[4096];
  DWORD n = VxpMapPath(kFile, path, sizeof path);
  if (n == 0 || n > sizeof path) std::abort();
  g_path = path;
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 3) return 0;
  const uint32_t flags = kFlags[data[0] % (sizeof kFlags / sizeof kFlags[0])];
  unsigned code_page = (data[2] & 1) ? 932 : 1252;
  if (code_page != g_code_page) {
    Check(VxpSetMachineValue("ANSICodePage", code_page == 932 ? "932" : "1252"));
    g_code_page = code_page;
  }
  ItmSetValue(g_ctx, kItmId_vdmLock000InfoBitTray, data[1] & 1);
  PutFile(data + 3, size - 3);

  const uint32_t settings_size = DmGetSettingsSize();
  std::vector<uint8_t> before(g_ctx->settings, g_ctx->settings + settings_size);
  WCHAR name[kWorkPathChars];
  std::memcpy(name, g_ctx->work->printerName, sizeof name);

  const int answer = StgLoadSettingsFile(g_printer, kFile, flags, g_ctx);
  const int32_t result = StgGetFileResult(g_ctx);
  Check(answer == 0 || answer == 1);
  Check(result >= kStgFileOk && result <= kStgFileLockedDiffers);
  Check(std::memcmp(name, g_ctx->work->printerName, sizeof name) == 0);
  if (result != kStgFileOk)
    Check(std::memcmp(before.data(), g_ctx->settings, settings_size) == 0);

  if (result == kStgFileOk && (flags & ~kStgFileQuiet) == 0) {
    // What was loaded saves and loads again.
    ItmSetValue(g_ctx, kItmId_vdmLock000InfoBitTray, 0);
    Check(StgSaveSettingsFile(g_printer, kSaved, 0, g_ctx) == 1);
    StgLoadSettingsFile(g_printer, kSaved, 0, g_ctx);
    Check(StgGetFileResult(g_ctx) == kStgFileOk);
    Check(std::memcmp(name, g_ctx->work->printerName, sizeof name) == 0);
  }
  std::memcpy(g_ctx->settings, before.data(), settings_size);
  return 0;
}
