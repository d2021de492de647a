// vraxhost: a printer's settings saved into and loaded from a settings file, as the file
// buttons of the settings sheets do (a plain save and a plain load). FILE is a Linux path; the
// driver works on a scratch file of the machine, which is removed afterwards. Never prints a
// setting's value: the file may hold codes.
#include <unistd.h>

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

// The scratch file in the machine: its Windows path and where it lies on Linux; removed when
// the command ends.
class ScratchFile {
 public:
  ScratchFile() {
    windows_ = u"C:\\WINDOWS\\Temp\\vraxhost-" + Wide(std::to_string(getpid())) + u".vst";
    char linux_path[4096] = {};
    if (VxpMapPath(windows_.c_str(), linux_path, sizeof linux_path)) linux_ = linux_path;
    if (!linux_.empty()) {
      std::error_code ec;
      std::filesystem::create_directories(std::filesystem::path(linux_).parent_path(), ec);
    }
  }
  ~ScratchFile() {
    std::error_code ec;
    if (!linux_.empty()) std::filesystem::remove(linux_, ec);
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

bool CopyFileBytes(const std::string& from, const std::string& to) {
  std::ifstream in(from, std::ios::binary);
  if (!in) return false;
  std::ofstream out(to, std::ios::binary | std::ios::trunc);
  if (!out) return false;
  out << in.rdbuf();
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
  if (!CopyFileBytes(scratch.linux_path(), args[1])) {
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
  if (!CopyFileBytes(args[1], scratch.linux_path())) {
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
