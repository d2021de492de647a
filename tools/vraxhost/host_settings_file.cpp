// vraxhost: a printer's settings saved into and loaded from a settings file, as the file
// buttons of the settings sheets do (a plain save and a plain load). FILE is a Linux path; the
// driver works on a scratch file of the machine, which is removed afterwards. Never prints a
// setting's value: the file may hold codes.
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "common/base/context.h"
#include "common/items/dm_layout.h"
#include "common/store/env_context.h"
#include "common/store/stg_settings_file.h"
#include "tools/vraxhost/host.h"
#include "vxp/errors.h"
#include "vxp/machine.h"
#include "vxp/spool.h"

namespace host {
namespace {

// The largest settings file taken: the driver reads it as an ini file, and the platform reads
// no ini file larger than this.
constexpr size_t kMaxSettingsFileBytes = size_t(64) << 20;

// The scratch file being worked on, for the signal handler (a fixed buffer: nothing is
// allocated there).
char g_scratch[4096];

void RemoveScratchAndDie(int sig) {
  if (g_scratch[0]) ::unlink(g_scratch);
  std::signal(sig, SIG_DFL);
  std::raise(sig);
}

// Scratch files of earlier runs that were killed outright (no handler runs then): their process
// is gone.
void RemoveStaleScratch(const std::filesystem::path& temp) {
  std::error_code ec;
  for (const auto& e : std::filesystem::directory_iterator(temp, ec)) {
    const std::string name = e.path().filename().string();
    if (name.rfind("vraxhost-", 0) != 0 || name.size() < 14 ||
        name.compare(name.size() - 4, 4, ".vst") != 0)
      continue;
    const std::string digits = name.substr(9, name.size() - 13);
    if (digits.empty() || digits.size() > 9 ||
        digits.find_first_not_of("0123456789") != std::string::npos)
      continue;
    const pid_t pid = static_cast<pid_t>(std::stol(digits));
    if (pid != getpid() && ::kill(pid, 0) != 0 && errno == ESRCH)
      std::filesystem::remove(e.path(), ec);
  }
}

// The scratch file in the machine: its Windows path and where it lies on Linux; removed when
// the command ends, also when it is ended by a signal.
class ScratchFile {
 public:
  ScratchFile() {
    windows_ = u"C:\\WINDOWS\\Temp\\vraxhost-" + Wide(std::to_string(getpid())) + u".vst";
    char linux_path[4096] = {};
    if (VxpMapPath(windows_.c_str(), linux_path, sizeof linux_path)) linux_ = linux_path;
    if (!linux_.empty() && linux_.size() < sizeof g_scratch) {
      std::error_code ec;
      const std::filesystem::path temp = std::filesystem::path(linux_).parent_path();
      std::filesystem::create_directories(temp, ec);
      RemoveStaleScratch(temp);
      std::memcpy(g_scratch, linux_.c_str(), linux_.size() + 1);
      for (int sig : {SIGTERM, SIGINT, SIGHUP, SIGPIPE}) std::signal(sig, &RemoveScratchAndDie);
    } else {
      linux_.clear();
    }
  }
  ~ScratchFile() {
    std::error_code ec;
    if (!linux_.empty()) std::filesystem::remove(linux_, ec);
    g_scratch[0] = '\0';
  }
  ScratchFile(const ScratchFile&) = delete;
  ScratchFile& operator=(const ScratchFile&) = delete;
  bool ok() const { return !linux_.empty(); }
  const char16_t* windows() const { return windows_.c_str(); }
  const std::string& linux_path() const { return linux_; }

 private:
  std::u16string windows_;
  std::string linux_;
};

// Copies at most limit bytes; false (errno EFBIG when the source holds more) otherwise. A
// device or pipe is read up to the limit and no further.
bool CopyFileBytes(const std::string& from, const std::string& to, size_t limit) {
  std::ifstream in(from, std::ios::binary);
  if (!in) return false;
  std::ofstream out(to, std::ios::binary | std::ios::trunc);
  if (!out) return false;
  std::vector<char> buf(65536);
  size_t total = 0;
  while (in) {
    in.read(buf.data(), std::streamsize(buf.size()));
    const size_t n = size_t(in.gcount());
    if (n == 0) break;
    if (n > limit - total) {
      errno = EFBIG;
      return false;
    }
    total += n;
    out.write(buf.data(), std::streamsize(n));
    if (!out) return false;
  }
  if (in.bad()) return false;
  out.flush();
  return static_cast<bool>(out);
}

// Stores the context's device mode as the printer's default.
bool StoreDefaultDevmode(HANDLE printer, DriverContext* ctx) {
  DWORD needed = 0;
  GetPrinterW(printer, 2, nullptr, 0, &needed);
  if (needed == 0) return false;
  std::vector<uint8_t> info(needed);
  if (!GetPrinterW(printer, 2, info.data(), needed, &needed)) return false;
  auto* pi = reinterpret_cast<PRINTER_INFO_2W*>(info.data());
  const DEVMODEW* loaded = DmGetDevmode(ctx);
  if (!loaded) return false;
  std::vector<uint8_t> devmode(DmGetDevmodeSize());
  std::memcpy(devmode.data(), loaded, devmode.size());
  pi->pDevMode = reinterpret_cast<DEVMODEW*>(devmode.data());
  return SetPrinterW(printer, 2, info.data(), 0) != 0;
}

struct Setup {
  HANDLE printer = nullptr;
  ~Setup() {
    if (printer) ClosePrinter(printer);
  }
};

int Open(const Options& opt, const std::vector<std::string>& args, const char* verb,
         Setup& setup) {
  if (args.size() != 2) {
    std::fprintf(stderr, "vraxhost: printer %s needs a printer name and a file\n", verb);
    return kExitUsage;
  }
  if (!UseMachine(opt)) return kExitFailed;
  std::u16string name = Wide(args[0]);
  PRINTER_DEFAULTSW pd{nullptr, nullptr, PRINTER_ALL_ACCESS};
  if (!OpenPrinterW(name.data(), &setup.printer, &pd)) {
    setup.printer = nullptr;
    ReportError("printer \"" + args[0] + "\"", GetLastError());
    return kExitFailed;
  }
  return kExitOk;
}

}  // namespace

HostContext::HostContext(void* printer)
    : ctx_(EnvCreateContextWithFlags(printer, nullptr, kEnvModeUi, kEnvFlagSession)) {}

HostContext::~HostContext() {
  if (ctx_) EnvReleaseContextWithType(ctx_, kEnvReleaseDestroy);
}

int CmdPrinterExport(const Options& opt, const std::vector<std::string>& args) {
  Setup setup;
  if (int rc = Open(opt, args, "export", setup)) return rc;
  HostContext ctx(setup.printer);
  ScratchFile scratch;
  if (!ctx.get() || !scratch.ok()) {
    ReportError("cannot prepare the settings of \"" + args[0] + "\"", GetLastError());
    return kExitFailed;
  }
  if (!StgSaveSettingsFile(setup.printer, scratch.windows(), 0, ctx.get())) {
    ReportError("cannot write " + args[1], static_cast<unsigned long>(StgGetFileResult(ctx.get())));
    return kExitFailed;
  }
  if (!CopyFileBytes(scratch.linux_path(), args[1], kMaxSettingsFileBytes)) {
    std::fprintf(stderr, "vraxhost: cannot write %s\n", args[1].c_str());
    return kExitFailed;
  }
  std::printf("exported the settings of \"%s\" to %s\n", args[0].c_str(), args[1].c_str());
  return kExitOk;
}

int CmdPrinterImport(const Options& opt, const std::vector<std::string>& args) {
  Setup setup;
  if (int rc = Open(opt, args, "import", setup)) return rc;
  HostContext ctx(setup.printer);
  ScratchFile scratch;
  if (!ctx.get() || !scratch.ok()) {
    ReportError("cannot prepare the settings of \"" + args[0] + "\"", GetLastError());
    return kExitFailed;
  }
  errno = 0;
  if (!CopyFileBytes(args[1], scratch.linux_path(), kMaxSettingsFileBytes)) {
    if (errno == EFBIG)
      std::fprintf(stderr, "vraxhost: %s is larger than a settings file can be (%zu MiB)\n",
                   args[1].c_str(), kMaxSettingsFileBytes >> 20);
    else
      std::fprintf(stderr, "vraxhost: cannot read %s\n", args[1].c_str());
    return kExitFailed;
  }
  StgLoadSettingsFile(setup.printer, scratch.windows(), 0, ctx.get());
  switch (StgGetFileResult(ctx.get())) {
    case kStgFileOk:
      break;
    case kStgFileHeaderMismatch:
      std::fprintf(stderr,
                   "vraxhost: %s does not match this printer (model, language or version) or "
                   "is not a settings file\n",
                   args[1].c_str());
      return kExitFailed;
    case kStgFileUnreadable:
      std::fprintf(stderr, "vraxhost: cannot read %s\n", args[1].c_str());
      return kExitFailed;
    case kStgFileLockedDiffers:
      std::fprintf(stderr, "vraxhost: %s differs from the values the administrator locked\n",
                   args[1].c_str());
      return kExitFailed;
    default:
      ReportError("cannot load " + args[1],
                  static_cast<unsigned long>(StgGetFileResult(ctx.get())));
      return kExitFailed;
  }
  if (!StoreDefaultDevmode(setup.printer, ctx.get())) {
    ReportError("cannot store the settings of \"" + args[0] + "\"", GetLastError());
    return kExitFailed;
  }
  std::printf("imported %s into \"%s\"\n", args[1].c_str(), args[0].c_str());
  return kExitOk;
}

}  // namespace host
