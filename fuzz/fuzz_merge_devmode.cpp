// libFuzzer target: arbitrary bytes as an incoming device mode merged into a context of the
// sample printer, with the merge flags of every caller. The device mode sits in a heap block
// of exactly the size it declares (at least the 72-byte header), so a read past its declared
// end is a sanitizer report. Besides crashes, a finding is: a merge that does not answer 1,
// settings whose private header no longer checks out, or merge flags other than the caller's
// (the common-settings step may add the clamping bit). Built twice: on the UI build (with the
// common-settings step) and on the interface build (private parts at their own dmSize).
//
// Input: byte 0 picks the flags, byte 1 bit 0 merges without a device mode, the rest is the
// device mode. Seeds: fuzz/seeds/devmode*.seed, for example
//   mkdir corpus && cp fuzz/seeds/devmode*.seed corpus/
//   fuzz_merge_devmode -max_len=4096 corpus
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "common/base/context.h"
#include "common/items/dm_defaults.h"
#include "common/items/dm_layout.h"
#include "common/store/env_context.h"
#include "fuzz/fuzz_printer.h"
#include "vxp/errors.h"
#include "vxp/machine.h"
#include "vxp/spool.h"

namespace {

constexpr uint32_t kFlags[] = {0x02000008, 0x0200000C, 0x02400008, 0x22000008,
                               0x04000008, 0x0400000A, 0x0408000C, 0x08000008,
                               0x01000008, 0x10000008, 0x02020008, 0x0200000A};
constexpr size_t kHeaderSize = 72;  // up to and with dmFields

HANDLE g_printer = nullptr;
DriverContext* g_ctx = nullptr;
std::vector<uint8_t> g_settings;
uint32_t g_state_flags = 0;
uint32_t g_merge_flags = 0;

void Check(bool ok, const char* what) {
  if (!ok) {
    std::fprintf(stderr, "merge invariant broken: %s\n", what);
    std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  char pattern[] = "/tmp/vrax-fuzz-merge.XXXXXX";
  g_printer = FuzzInstallSamplePrinter(pattern, u"Fuzz");
  g_ctx = EnvCreateContext(g_printer, g_printer, kEnvFlagUi);
  if (!g_ctx || !g_ctx->settings || !g_ctx->work) std::abort();
  g_settings.assign(g_ctx->settings, g_ctx->settings + DmGetSettingsSize());
  g_state_flags = g_ctx->work->stateFlags;
  g_merge_flags = g_ctx->work->mergeFlags;
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  const uint32_t flags = kFlags[data[0] % (sizeof kFlags / sizeof kFlags[0])];
  const bool without = data[1] & 1;
  const uint8_t* rest = data + 2;
  const size_t rest_size = size - 2;

  // Exactly the declared size, so ASan's red zone starts where the device mode says it ends.
  // The sizes are read from the zero-padded header, so a short input declares what it holds.
  uint8_t header[kHeaderSize] = {};
  std::memcpy(header, rest, std::min(rest_size, kHeaderSize));
  uint16_t public_size = 0, private_size = 0;
  std::memcpy(&public_size, header + offsetof(DEVMODEW, dmSize), sizeof public_size);
  std::memcpy(&private_size, header + offsetof(DEVMODEW, dmDriverExtra), sizeof private_size);
  const size_t n = std::max<size_t>(size_t{public_size} + private_size, kHeaderSize);
  auto* block = new uint8_t[n];
  std::memset(block, 0, n);
  std::memcpy(block, rest, std::min(n, rest_size));

  const int answer =
      DmMergeDevmode(g_ctx, without ? nullptr : reinterpret_cast<DEVMODEW*>(block), flags);
  Check(answer == 1, "answer");
  Check(DmCheckAreaHeader(g_ctx->settings), "area header");
  Check((g_ctx->work->mergeFlags & ~0x40000000u) == flags, "merge flags");

  std::memcpy(g_ctx->settings, g_settings.data(), g_settings.size());
  g_ctx->work->stateFlags = g_state_flags;
  g_ctx->work->mergeFlags = g_merge_flags;
  delete[] block;
  return 0;
}
