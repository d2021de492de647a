// Model image benchmarks on the sample model description and on a synthetic one of about
// 1 MB in the same vocabulary: compile throughput (parse, build, relocate) in bytes of model
// per second, loading from the cache file (opens, times, read, verify, relocate) against a
// plain read of the same bytes, apart and turn about, the verifier alone, a hit in the process
// cache, and every Judge of the sample's rules evaluated on a context. Owns one temporary
// stand-in machine, removed at the end. Figures are reported, never asserted.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "common/base/context.h"
#include "common/items/dm_layout.h"
#include "common/items/itm_table.h"
#include "common/model/mdl_eval.h"
#include "common/model/mdl_image.h"
#include "common/model/mdl_load.h"
#include "common/model/mdl_query.h"
#include "vxp/file.h"
#include "vxp/machine.h"
#include "vxp/sync.h"

namespace {

constexpr const WCHAR* kSampleModel = u"C:\\BENCH\\QX19M170.VMD";
constexpr const WCHAR* kSampleCache = u"C:\\BENCH\\QX19M170.BCS";
constexpr const WCHAR* kSynthModel = u"C:\\BENCH\\QX19S999.VMD";
constexpr const WCHAR* kSynthCache = u"C:\\BENCH\\QX19S999.BCS";

std::string ReadLinux(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

// The sample followed by numbered Judges, command strings, rule blocks and Exclusive records
// until the text reaches `bytes`.
std::string SyntheticModel(const std::string& sample, size_t bytes) {
  std::string text = sample;
  char line[1024];
  for (int n = 100; text.size() < bytes && n < 60000; ++n) {
    int length = std::snprintf(line, sizeof line,
                  "*Judge %d=J%d: QLX_OptionFinMF == 1 && (QLX_PrintQuality >= 1200 || "
                  "QLX_IDC_PRESET_CHOICE_COLOR == IDS_COLOR_MONOCHROME)\r\n"
                  "*CommandString %d: \"@PJL SET FINISHER%d=ON<0D><0A>\"\r\n"
                  "*Action %d=A%d: { {QLX_IDC_EDIT_CHOICE_FUNCSELECTDUPLEX 0} "
                  "{QLX_IDC_EDIT_CHOICE_NUPTYPE IDB_NUP_0_P} }\r\n"
                  "*Transact %d=T%d: { {J%d A%d} {NULL A%d} }\r\n"
                  "*Item %d=I%d: { {IDB_E_STP_1_A_P J%d NULL NULL} {IDB_E_STP_2L_P NULL J%d "
                  "NULL} }\r\n"
                  "*Exclusive: { {QLX_IDC_FINISH_CHOICE_STAPLETYPE J%d NULL I%d NULL T%d "
                  "NULL NULL} }\r\n",
                  n, n, n, n, n, n, n, n, n, n, n, n, n, n, n, n, n, n);
    // A cut block would leave a brace open and swallow the rest of the text as one value.
    if (length <= 0 || static_cast<size_t>(length) >= sizeof line) std::abort();
    text += line;
  }
  return text;
}

bool WriteWindowsFile(const WCHAR* path, const std::string& bytes) {
  HANDLE file = CreateFileW(path, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  DWORD written = 0;
  bool ok = WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
  CloseHandle(file);
  return ok && written == bytes.size();
}

struct Machine {
  std::string root;
  size_t sampleBytes = 0;
  size_t synthBytes = 0;
  Machine() {
    char pattern[] = "/tmp/vrax-bench-model.XXXXXX";
    if (mkdtemp(pattern) == nullptr || !VxpCreateMachine(pattern)) std::abort();
    root = pattern;
    VxpSetMachineRoot(pattern);
    CreateDirectoryW(u"C:\\BENCH", nullptr);
    std::filesystem::path source = VRAX_SOURCE_DIR;
    std::string sample = ReadLinux((source / "data" / "QX19M170.VMD").string());
    if (sample.empty()) std::abort();
    std::string synth = SyntheticModel(sample, size_t{1} << 20);
    sampleBytes = sample.size();
    synthBytes = synth.size();
    if (!WriteWindowsFile(kSampleModel, sample) || !WriteWindowsFile(kSynthModel, synth)) {
      std::abort();
    }
    // Leaves both cache files behind, current.
    for (const WCHAR* model : {kSampleModel, kSynthModel}) {
      ModelImage* image = MdlCompileModelFile(nullptr, model, 1);
      if (image == nullptr) std::abort();
      MdlFreeImage(image);
    }
  }
  ~Machine() {
    MdlFreeModelCache();
    std::error_code ignored;
    std::filesystem::remove_all(root, ignored);
  }
};

Machine& TheMachine() {
  static Machine machine;
  return machine;
}

const WCHAR* ModelOf(const benchmark::State& state) {
  return state.range(0) == 0 ? kSampleModel : kSynthModel;
}
const WCHAR* CacheOf(const benchmark::State& state) {
  return state.range(0) == 0 ? kSampleCache : kSynthCache;
}
size_t ModelBytes(const benchmark::State& state) {
  return state.range(0) == 0 ? TheMachine().sampleBytes : TheMachine().synthBytes;
}

void Label(benchmark::State& state) {
  state.SetLabel(state.range(0) == 0 ? "sample" : "synthetic 1 MB");
}

// Parse, build and relocate from the model file (no cache file written).
void BM_Compile(benchmark::State& state) {
  TheMachine();
  for (auto _ : state) {
    ModelImage* image = MdlCompileModelFile(nullptr, ModelOf(state), 0);
    if (image == nullptr) state.SkipWithError("compile failed");
    MdlFreeImage(image);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * ModelBytes(state)));
  Label(state);
}

// The cache file path of a load: both files looked at, times compared, read, verified and
// relocated (the loader's MdlLoadRelocatedBcsFile).
void BM_LoadCacheFile(benchmark::State& state) {
  TheMachine();
  uint32_t bytes = 0;
  for (auto _ : state) {
    ModelImage* image = MdlLoadRelocatedBcsFile(ModelOf(state));
    if (image == nullptr) {
      state.SkipWithError("no cache file");
      break;
    }
    bytes = MdlImageSize(image);
    MdlFreeImage(image);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * bytes);
  state.counters["image_bytes"] = bytes;
  Label(state);
}

// A plain read of the same cache file bytes: open, size, read, close. Returns the size.
uint32_t PlainRead(const WCHAR* path, std::vector<char>& buffer) {
  HANDLE file = CreateFileW(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  LARGE_INTEGER size{};
  GetFileSizeEx(file, &size);
  auto bytes = static_cast<uint32_t>(size.QuadPart);
  buffer.resize(bytes);
  DWORD read = 0;
  ReadFile(file, buffer.data(), bytes, &read, nullptr);
  CloseHandle(file);
  benchmark::DoNotOptimize(buffer.data());
  return bytes;
}

void BM_PlainReadCacheFile(benchmark::State& state) {
  TheMachine();
  std::vector<char> buffer;
  uint32_t bytes = 0;
  for (auto _ : state) bytes = PlainRead(CacheOf(state), buffer);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * bytes);
  Label(state);
}

// Load and plain read taken turn about in one loop, so both see the same machine state: the
// ratio the load target is stated in, steadier than two separate runs on a busy machine.
void BM_LoadAgainstPlainRead(benchmark::State& state) {
  TheMachine();
  using Clock = std::chrono::steady_clock;
  std::vector<char> buffer;
  Clock::duration load{}, plain{};
  for (auto _ : state) {
    Clock::time_point start = Clock::now();
    PlainRead(CacheOf(state), buffer);
    Clock::time_point middle = Clock::now();
    ModelImage* image = MdlLoadRelocatedBcsFile(ModelOf(state));
    if (image == nullptr) {
      state.SkipWithError("no cache file");
      break;
    }
    MdlFreeImage(image);
    Clock::time_point end = Clock::now();
    plain += middle - start;
    load += end - middle;
  }
  auto micros = [&state](Clock::duration total) {
    return std::chrono::duration<double, std::micro>(total).count() /
           static_cast<double>(std::max<int64_t>(state.iterations(), 1));
  };
  state.counters["load_us"] = micros(load);
  state.counters["plain_us"] = micros(plain);
  state.counters["ratio"] = plain.count() > 0 ? static_cast<double>(load.count()) /
                                                    static_cast<double>(plain.count())
                                              : 0.0;
  Label(state);
}

// The verifier alone, on the unrelocated bytes.
void BM_VerifyImage(benchmark::State& state) {
  TheMachine();
  ModelImage* image = MdlLoadBcsFile(ModelOf(state));
  if (image == nullptr) {
    state.SkipWithError("no cache file");
    return;
  }
  uint32_t bytes = MdlImageSize(image);
  for (auto _ : state) benchmark::DoNotOptimize(MdlVerifyImage(image, bytes, nullptr));
  MdlFreeImage(image);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * bytes);
  Label(state);
}

// A load whose path is in the process cache (a few other models cached before it).
void BM_ProcessCacheHit(benchmark::State& state) {
  TheMachine();
  MdlFreeModelCache();
  if (MdlLoadModelImageFromPath(nullptr, kSynthModel) == nullptr ||
      MdlLoadModelImageFromPath(nullptr, kSampleModel) == nullptr) {
    state.SkipWithError("load failed");
    return;
  }
  for (auto _ : state) benchmark::DoNotOptimize(MdlLoadModelImageFromPath(nullptr, kSampleModel));
  MdlFreeModelCache();
}

// Every distinct Judge the sample's Exclusive records, their Item entries, change Transacts
// and Alerts name, evaluated on a context with default settings.
void BM_SampleJudges(benchmark::State& state) {
  TheMachine();
  auto work = std::make_unique<WorkBlock>();
  std::vector<uint8_t> settings(kDmSettingsSize, 0);
  DmWritePrivateHeader(settings.data(), nullptr);
  DriverContext ctx{};
  ctx.itemTable = ItmCopyItemTable();
  ctx.settings = settings.data();
  ctx.work = work.get();
  MdlAllocEvalStack(&ctx);
  ModelImage* image = MdlCompileModelFile(nullptr, kSampleModel, 0);
  ctx.modelImage = image;
  std::set<uint64_t> judges;
  for (const ExclusiveRecord* record = image != nullptr ? image->header.exclusives : nullptr;
       record != nullptr;) {
    ImgExclusive r = MdlImgRead<ImgExclusive>(record);
    judges.insert({r.hideJudge, r.greyJudge, r.lockJudge});
    for (uint64_t entry = r.itemRules; entry != 0;) {
      ImgItemRule e = MdlImgRead<ImgItemRule>(reinterpret_cast<const void*>(entry));
      judges.insert({e.hideJudge, e.greyJudge, e.lockJudge});
      entry = e.next;
    }
    for (uint64_t entry = r.changeTransacts; entry != 0;) {
      ImgTransact e = MdlImgRead<ImgTransact>(reinterpret_cast<const void*>(entry));
      judges.insert(e.judge);
      entry = e.next;
    }
    for (uint64_t entry = r.alertList; entry != 0;) {
      ImgAlert e = MdlImgRead<ImgAlert>(reinterpret_cast<const void*>(entry));
      judges.insert(e.judge);
      entry = e.next;
    }
    record = reinterpret_cast<const ExclusiveRecord*>(static_cast<uintptr_t>(r.next));
  }
  judges.erase(0);
  for (auto _ : state) {
    for (uint64_t judge : judges) {
      benchmark::DoNotOptimize(
          MdlEvalJudge(reinterpret_cast<const JudgeCode*>(static_cast<uintptr_t>(judge)), &ctx));
    }
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * judges.size()));
  state.counters["judges"] = static_cast<double>(judges.size());
  MdlFreeEvalStack(&ctx);
  ItmFreeItemTable(ctx.itemTable);
  MdlFreeImage(image);
}

}  // namespace

BENCHMARK(BM_Compile)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LoadCacheFile)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PlainReadCacheFile)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LoadAgainstPlainRead)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_VerifyImage)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ProcessCacheHit);
BENCHMARK(BM_SampleJudges);

BENCHMARK_MAIN();
