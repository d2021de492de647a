// Driver-context benchmarks on the sample printer of a fresh stand-in machine, installed the way
// vraxhost installs it (the spooler has the driver set it up): a cold create and release
// (released with the destroy type, so no parked context is ever reused), and the spooler and
// registry calls a create makes most, alone; a create served by the reuse cache; the merge of
// a full device mode. Owns one temporary machine, removed at the end.
// Figures are reported, never asserted.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "bench/bench_machine.h"
#include "common/items/dm_defaults.h"
#include "common/items/dm_layout.h"
#include "common/store/env_context.h"
#include "common/store/env_context_cache.h"
#include "common/store/env_file.h"
#include "vxp/registry.h"
#include "vxp/spool.h"

namespace {

constexpr char16_t kPrinter[] = u"Bench";

BenchMachine& TheMachine() {
  static BenchMachine machine(kPrinter, "/tmp/vrax-bench-context.XXXXXX");
  return machine;
}

// A full context built and destroyed: the printer record, the driver record, the stored
// settings and printer data, the model image (from the process cache after the first round).
void BM_ColdContext(benchmark::State& state) {
  HANDLE printer = TheMachine().printer;
  EnvPurgeContextCache(1);
  for (auto _ : state) {
    DriverContext* ctx = EnvCreateContext(printer, printer, kEnvFlagUi);
    if (ctx == nullptr) {
      state.SkipWithError("no context");
      break;
    }
    EnvReleaseContextWithType(ctx, kEnvReleaseDestroy);
  }
}

// A context parked by its release and taken again by the next create of the same printer.
// kInOneCall: the round as a driver entry point runs it, one read scope across the create and
// the release, so the printer's and the machine's files are looked at once a call.
template <bool kInOneCall>
void ReuseRounds(benchmark::State& state) {
  HANDLE printer = TheMachine().printer;
  EnvPurgeContextCache(1);
  DriverContext* first = EnvCreateContextWithFlags(printer, printer, kEnvModeReuse, kEnvFlagUi);
  if (first == nullptr) {
    state.SkipWithError("no context");
    return;
  }
  EnvReleaseContext(first);  // parks it; the rounds below take it and park it again
  for (auto _ : state) {
    std::optional<EnvReadScope> call;
    if constexpr (kInOneCall) call.emplace();
    DriverContext* ctx = EnvCreateContextWithFlags(printer, printer, kEnvModeReuse, kEnvFlagUi);
    if (ctx == nullptr) {
      state.SkipWithError("no context");
      break;
    }
    EnvReleaseContext(ctx);
  }
  EnvPurgeContextCache(1);
}

void BM_ContextReuse(benchmark::State& state) { ReuseRounds<false>(state); }
void BM_ContextReuseInOneDriverCall(benchmark::State& state) { ReuseRounds<true>(state); }

// A full device mode merged into a context, with the merge flags of the argument: the
// document sheets (0x02000008) and the spooler's conversion work, which also reads the stored
// items (0x04000008). The incoming device mode is the context's own, with every public field
// the merge knows marked as set.
void BM_MergeFullDevmode(benchmark::State& state) {
  HANDLE printer = TheMachine().printer;
  DriverContext* ctx = EnvCreateContext(printer, printer, kEnvFlagUi);
  if (ctx == nullptr) {
    state.SkipWithError("no context");
    return;
  }
  const DEVMODEW* own = DmGetDevmode(ctx);
  const size_t size = own ? size_t{own->dmSize} + own->dmDriverExtra : 0;
  if (size < sizeof(DEVMODEW) || size > DmGetDevmodeSize()) {
    state.SkipWithError("no device mode");
    EnvReleaseContextWithType(ctx, kEnvReleaseDestroy);
    return;
  }
  std::vector<uint8_t> incoming(reinterpret_cast<const uint8_t*>(own),
                                reinterpret_cast<const uint8_t*>(own) + size);
  reinterpret_cast<DEVMODEW*>(incoming.data())->dmFields = 0x0781FF1F;
  const auto flags = static_cast<uint32_t>(state.range(0));
  for (auto _ : state) {
    if (!DmMergeDevmode(ctx, reinterpret_cast<DEVMODEW*>(incoming.data()), flags)) {
      state.SkipWithError("merge failed");
      break;
    }
  }
  EnvReleaseContextWithType(ctx, kEnvReleaseDestroy);
}

// GetPrinterW level 2, sized then filled, as a create asks for it.
void BM_GetPrinter2(benchmark::State& state) {
  HANDLE printer = TheMachine().printer;
  std::vector<BYTE> buffer;
  for (auto _ : state) {
    DWORD needed = 0;
    GetPrinterW(printer, 2, nullptr, 0, &needed);
    buffer.resize(needed);
    if (!GetPrinterW(printer, 2, buffer.data(), needed, &needed)) state.SkipWithError("failed");
  }
}

// One value of printer data that exists, read into a buffer large enough.
void BM_GetPrinterData(benchmark::State& state) {
  HANDLE printer = TheMachine().printer;
  DWORD one = 1;
  std::u16string key = u"PrinterDriverData", name = u"BenchValue";
  SetPrinterDataExW(printer, key.c_str(), name.c_str(), REG_DWORD,
                    reinterpret_cast<BYTE*>(&one), sizeof one);
  for (auto _ : state) {
    DWORD type = 0, value = 0, needed = 0;
    GetPrinterDataExW(printer, key.c_str(), name.c_str(), &type, reinterpret_cast<BYTE*>(&value),
                      sizeof value, &needed);
    benchmark::DoNotOptimize(value);
  }
}

// Every value of the printer's driver data walked by index, as an undo copy or a listing
// reads it: the cost should follow the number of values, not its square.
void BM_EnumPrinterData(benchmark::State& state) {
  HANDLE printer = TheMachine().printer;
  DWORD name_max = 0, data_max = 0;
  if (EnumPrinterDataW(printer, 0, nullptr, 0, &name_max, nullptr, nullptr, 0, &data_max) !=
      ERROR_SUCCESS) {
    state.SkipWithError("no printer data");
    return;
  }
  std::vector<WCHAR> name(name_max / sizeof(WCHAR) + 1);
  std::vector<BYTE> data(data_max + 1);
  DWORD count = 0;
  for (auto _ : state) {
    count = 0;
    for (DWORD index = 0;; ++index) {
      DWORD name_bytes = 0, type = 0, data_bytes = 0;
      if (EnumPrinterDataW(printer, index, name.data(), static_cast<DWORD>(name.size() * 2),
                           &name_bytes, &type, data.data(), static_cast<DWORD>(data.size()),
                           &data_bytes) != ERROR_SUCCESS)
        break;
      ++count;
    }
  }
  state.counters["values"] = count;
}

// One registry value of the machine hive read through an open key.
void BM_RegQueryValue(benchmark::State& state) {
  TheMachine();
  HKEY key = nullptr;
  if (RegCreateKeyExW(HKEY_LOCAL_MACHINE, u"SOFTWARE\\VraxBench", 0, nullptr, 0, KEY_ALL_ACCESS,
                      nullptr, &key, nullptr) != ERROR_SUCCESS) {
    state.SkipWithError("no key");
    return;
  }
  DWORD one = 1;
  RegSetValueExW(key, u"Value", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&one), sizeof one);
  for (auto _ : state) {
    DWORD type = 0, value = 0, size = sizeof value;
    RegQueryValueExW(key, u"Value", nullptr, &type, reinterpret_cast<BYTE*>(&value), &size);
    benchmark::DoNotOptimize(value);
  }
  RegCloseKey(key);
}

}  // namespace

BENCHMARK(BM_ColdContext)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ContextReuse)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ContextReuseInOneDriverCall)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_MergeFullDevmode)->Arg(0x02000008)->Arg(0x04000008)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_GetPrinter2)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_GetPrinterData)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_EnumPrinterData)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RegQueryValue)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
