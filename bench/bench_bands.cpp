// Raster-page and image-writer benchmarks on a PDEV of the sample printer of a fresh stand-in
// machine, in process, its job writer bound to a write entry that only counts the bytes handed
// to it (the spool library's side costs nothing here):
// - an A4 page at 600 dpi in raster mode, 24 bits: from the page start and the first band to
//   the last byte written (the last band ends the page and writes it out);
// - the same number of bytes copied by memcpy between two buffers of the page's size: the limit
//   a band writer cannot beat (it must at least read the band once and write it once); and the
//   same copy with the driver's working set (one band into a 1 MiB buffer, band after band),
//   which stays in the cache as the driver's does;
// - bitmaps through the image writers: a 24-bit bitmap sent as it is, a 32-bit one converted
//   through a temporary, and a 24-bit one reduced to half on the host.
// Figures are reported, never asserted; compare the bytes per second of each with the copy's.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "bench/bench_machine.h"
#include "common/store/env_process.h"
#include "gr64/gr_document.h"
#include "gr64/gr_image.h"
#include "gr64/gr_pdev.h"
#include "gr64/gr_surface.h"
#include "vxp/eng.h"

namespace {

constexpr char16_t kPrinter[] = u"Bench";
constexpr int32_t kA4Width = 4960;   // 600 dpi
constexpr int32_t kA4Length = 7016;

uint64_t g_written = 0;

BOOL CountBytes(HANDLE, LPVOID, DWORD count, LPDWORD written) {
  g_written += count;
  *written = count;
  return TRUE;
}

int g_module_tag = 0;

// One PDEV of the sample printer, made once for the whole run.
struct Machine {
  BenchMachine machine{kPrinter, "/tmp/vrax-bench-bands.XXXXXX"};
  GrPdev* pdev = nullptr;
  Machine() {
    // The renderer refuses a PDEV without its module handle: attach as a loaded module would.
    EnvProcessAttach(reinterpret_cast<HINSTANCE>(&g_module_tag));
    GDIINFO gdi{};
    DEVINFO devinfo{};
    pdev = static_cast<GrPdev*>(DrvEnablePDEV(nullptr, nullptr, 0, nullptr, sizeof gdi,
                                              reinterpret_cast<ULONG*>(&gdi), sizeof devinfo,
                                              &devinfo, nullptr, nullptr, machine.printer));
    if (!pdev) std::abort();
    DrvCompletePDEV(pdev, reinterpret_cast<HDEV>(this));
    GrJobWriter& w = pdev->writer;
    // A module handle no loader knows: page starts and ends find no entry in it.
    w.spoolLibrary = reinterpret_cast<HMODULE>(&g_module_tag);
    w.spoolHandle = this;
    w.writeEntry = &CountBytes;
    pdev->color = kGrColorColour;
    pdev->colorMachine = 1;
    pdev->colorProcess = 2;
    pdev->emfSpoolSwitch = 0;
    pdev->printableDots[0] = pdev->bandPageSize[0] = kA4Width;
    pdev->printableDots[1] = pdev->bandPageSize[1] = kA4Length;
  }
  ~Machine() {
    pdev->writer.writeEntry = nullptr;
    pdev->writer.spoolHandle = nullptr;
    pdev->writer.spoolLibrary = nullptr;  // never freed as a library
    DrvDisablePDEV(pdev);
    EnvProcessDetach();
  }
};

Machine& TheMachine() {
  static Machine machine;
  return machine;
}

// The bytes of an A4 raster page's bands: 14 bands of 512 rows of 4960 24-bit pixels.
uint64_t PageImageBytes() {
  const GrBandSize band = GrBandGeometry(kA4Width, kA4Length, BMF_24BPP);
  const uint64_t bands = (kA4Length + band.height - 1) / band.height;
  return bands * band.bytes;
}

double Minimum(const std::vector<double>& v) { return *std::min_element(v.begin(), v.end()); }

// One raster page: the bands the engine would have drawn, shipped and written out.
void BM_RasterA4Page(benchmark::State& state) {
  GrPdev* pdev = TheMachine().pdev;
  pdev->rasterMode = 1;
  HSURF surface = DrvEnableSurface(pdev);
  SURFOBJ* band = surface ? EngLockSurface(surface) : nullptr;
  if (!band) {
    state.SkipWithError("no band surface");
    return;
  }
  band->dhpdev = pdev;
  // One page: false when the page did not start or a band failed.
  auto page = [band]() {
    if (!DrvStartPage(band)) return false;
    POINTL origin{};
    BOOL ok = DrvStartBanding(band, &origin);
    while (ok && origin.x != -1) ok = DrvNextBand(band, &origin);
    return ok != FALSE;
  };
  // A first page untimed: the band's and the buffer's memory is touched once.
  bool ok = page();
  uint64_t written = 0;
  for (auto _ : state) {
    if (!ok) break;
    g_written = 0;
    ok = page();
    written = g_written;
  }
  if (!ok) state.SkipWithError("a page failed");
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * PageImageBytes()));
  state.counters["job_bytes"] = static_cast<double>(written);
  EngUnlockSurface(band);
  DrvDisableSurface(pdev);
}

// The limit: the page's image bytes copied once.
void BM_PlainCopyOfAPage(benchmark::State& state) {
  const size_t n = PageImageBytes();
  std::vector<uint8_t> from(n, 0xFF), to(n);
  for (auto _ : state) {
    std::memcpy(to.data(), from.data(), n);
    benchmark::DoNotOptimize(to.data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * n));
}

// The same bytes moved the way the band writer moves them: each band's bytes copied into a
// 1 MiB buffer a piece at a time, as the rows go into the command buffer between two writes.
// Unlike the page copy, its working set is one band, as the driver's is.
void BM_PlainCopyBandByBand(benchmark::State& state) {
  const GrBandSize band = GrBandGeometry(kA4Width, kA4Length, BMF_24BPP);
  const size_t bands = static_cast<size_t>(PageImageBytes() / band.bytes);
  constexpr size_t kPiece = 1 << 20;
  std::vector<uint8_t> from(band.bytes, 0xFF), to(kPiece);
  for (auto _ : state) {
    for (size_t b = 0; b < bands; ++b)
      for (size_t at = 0; at < from.size(); at += kPiece) {
        std::memcpy(to.data(), from.data() + at, std::min(kPiece, from.size() - at));
        benchmark::ClobberMemory();
      }
    benchmark::DoNotOptimize(to.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * PageImageBytes()));
}

// A bitmap of the benchmark, in engine memory, locked.
struct Bitmap {
  HSURF handle = nullptr;
  SURFOBJ* so = nullptr;
  Bitmap(LONG cx, LONG cy, ULONG format) {
    handle = reinterpret_cast<HSURF>(
        EngCreateBitmap(SIZEL{cx, cy}, 0, format, BMF_TOPDOWN, nullptr));
    so = handle ? EngLockSurface(handle) : nullptr;
    if (so) std::memset(so->pvBits, 0x5A, so->cjBits);
  }
  ~Bitmap() {
    if (so) EngUnlockSurface(so);
    if (handle) EngDeleteSurface(handle);
  }
};

// A 2000 x 2000 bitmap through the image writers to the written job; bytes per second counted
// in the source bitmap's bytes. range(0): 24 or 32 bits; range(1): 1 for a half-size reduction
// on the host.
void BM_ImageWriter(benchmark::State& state) {
  GrPdev* pdev = TheMachine().pdev;
  pdev->rasterMode = 0;
  const bool reduce = state.range(1) != 0;
  Bitmap image(2000, 2000, state.range(0) == 32 ? BMF_32BPP : BMF_24BPP);
  if (!image.so) {
    state.SkipWithError("no bitmap");
    return;
  }
  RECTL whole{0, 0, 2000, 2000}, half{0, 0, 1000, 1000};
  POINTL at{0, 0};
  for (auto _ : state) {
    int ok;
    if (reduce) {
      // The host reduces only right after a source copy, with enlargements left to the printer.
      pdev->noEnlargementFlag = 1;
      pdev->drawState.ropValid = 1;
      pdev->drawState.rop = 0xCC;
      ok = GrStretchToImage(pdev, nullptr, image.so, nullptr, nullptr, &half, &whole);
    } else {
      ok = GrCopyToImage(pdev, nullptr, image.so, &at, &whole);
    }
    if (!ok || !GrFlushCommandBuffer(&pdev->writer)) {
      state.SkipWithError("the image was not written");
      break;
    }
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * image.so->cjBits));
}

}  // namespace

// Fixed iterations: the copy's and the page's figures come from runs of the same shape.
BENCHMARK(BM_RasterA4Page)->Unit(benchmark::kMillisecond)->Iterations(20)->Repetitions(5)
    ->ComputeStatistics("min", Minimum)->DisplayAggregatesOnly(true);
BENCHMARK(BM_PlainCopyOfAPage)->Unit(benchmark::kMillisecond)->Iterations(20)->Repetitions(5)
    ->ComputeStatistics("min", Minimum)->DisplayAggregatesOnly(true);
BENCHMARK(BM_PlainCopyBandByBand)->Unit(benchmark::kMillisecond)->Iterations(20)
    ->Repetitions(5)->ComputeStatistics("min", Minimum)->DisplayAggregatesOnly(true);
BENCHMARK(BM_ImageWriter)->Unit(benchmark::kMillisecond)->Args({24, 0})->Args({32, 0})
    ->Args({24, 1})->MinTime(1.0);

BENCHMARK_MAIN();
