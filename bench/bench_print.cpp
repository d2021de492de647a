// The whole print path as a person runs it: `vraxhost print PRINTER --test-page [--raster]` as a
// child process, from its start to its exit (the last byte is on the printer's port by then),
// on a machine made once with the sample printer. Counters: pages a second, bytes of job stream
// a page, the child's processor time a page and its peak resident size (getrusage of the
// child, in MB). For the raster mode's reference, a plain copy of one page's bytes of the
// raster job between two buffers.
// Each run's job is removed from the store afterwards so the disk does not fill.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

extern char** environ;

namespace {

namespace fs = std::filesystem;

constexpr int kTestPagePages = 2;

// Runs the host with the arguments, output discarded; the exit status and the child's usage.
int RunHost(const std::vector<std::string>& args, rusage* usage) {
  std::vector<std::string> all = {VRAX_HOST_EXE};
  all.insert(all.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (std::string& a : all) argv.push_back(a.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  pid_t pid = 0;
  const int err = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (err != 0) return -1;
  int status = 0;
  rusage own{};
  if (wait4(pid, &status, 0, usage ? usage : &own) != pid) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// A machine folder with the sample printer, made once by the host itself.
struct HostMachine {
  std::string root;
  HostMachine() {
    std::string pattern = (fs::temp_directory_path() / "vrax-bench-print.XXXXXX").string();
    if (!mkdtemp(pattern.data())) std::abort();
    root = pattern + "/machine";
    if (RunHost({"machine", "init", root}, nullptr) != 0 ||
        RunHost({"--machine", root, "printer", "add", "P"}, nullptr) != 0)
      std::abort();
  }
  ~HostMachine() {
    std::error_code ignored;
    fs::remove_all(fs::path(root).parent_path(), ignored);
  }
  std::string Jobs() const { return root + "/spooler/local/jobs"; }
  // The size of the stored job data, and removes every job.
  uintmax_t TakeJobs() const {
    uintmax_t bytes = 0;
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(Jobs(), ec)) {
      if (e.path().extension() == ".spl") bytes += e.file_size(ec);
      if (e.path().filename() != "next.id") fs::remove(e.path(), ec);
    }
    return bytes;
  }
};

HostMachine& Machine() {
  static HostMachine machine;
  return machine;
}

uintmax_t g_raster_page_bytes = 0;  // one raster page's job bytes, for the copy's reference

void PrintTestPage(benchmark::State& state, bool raster) {
  HostMachine& m = Machine();
  m.TakeJobs();
  std::vector<std::string> args = {"--machine", m.root, "print", "P", "--test-page"};
  if (raster) args.push_back("--raster");
  long peak_kb = 0;
  uintmax_t bytes = 0;
  double cpu_s = 0;
  for (auto _ : state) {
    rusage usage{};
    if (RunHost(args, &usage) != 0) {
      state.SkipWithError("vraxhost print failed");
      return;
    }
    state.PauseTiming();
    peak_kb = std::max(peak_kb, usage.ru_maxrss);
    cpu_s += double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
             double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
    bytes = m.TakeJobs();
    state.ResumeTiming();
  }
  state.counters["pages/s"] =
      benchmark::Counter(double(kTestPagePages) * state.iterations(), benchmark::Counter::kIsRate);
  state.counters["bytes/page"] = double(bytes) / kTestPagePages;
  state.counters["peak_MB"] = double(peak_kb) / 1024;
  // The child's own processor time: what the pages cost whatever else the machine runs.
  state.counters["cpu_ms/page"] =
      state.iterations() ? cpu_s * 1000 / (double(state.iterations()) * kTestPagePages) : 0;
  if (raster) g_raster_page_bytes = bytes / kTestPagePages;
}

void BM_PrintVector600(benchmark::State& state) { PrintTestPage(state, false); }
void BM_PrintRaster600(benchmark::State& state) { PrintTestPage(state, true); }

// A plain copy of one raster page's job bytes between two buffers: the floor the raster mode is
// measured against (runs after the raster benchmark, which measures the page's size).
void BM_PlainCopyOfARasterPage(benchmark::State& state) {
  const size_t size = g_raster_page_bytes ? size_t(g_raster_page_bytes) : size_t(1) << 26;
  std::vector<char> from(size, 1), to(size, 0);
  for (auto _ : state) {
    std::memcpy(to.data(), from.data(), size);
    benchmark::DoNotOptimize(to.data());
    benchmark::ClobberMemory();
  }
  state.counters["pages/s"] = benchmark::Counter(double(state.iterations()),
                                                 benchmark::Counter::kIsRate);
  state.counters["bytes/page"] = double(size);
}

BENCHMARK(BM_PrintVector600)->Unit(benchmark::kMillisecond)->MinTime(2.0)->UseRealTime();
BENCHMARK(BM_PrintRaster600)->Unit(benchmark::kMillisecond)->MinTime(2.0)->UseRealTime();
BENCHMARK(BM_PlainCopyOfARasterPage)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
