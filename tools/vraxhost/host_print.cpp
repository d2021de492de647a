// vraxhost print and printer print: print the built-in test page, a text file or a PNG or JPEG
// image to an installed printer through the drawing host. `print` plays application, spooler and
// engine with the device mode a print dialog would hand over and leaves the job in the
// spooler's store and on the printer's port (optionally also as a file and decoded to PNG);
// `printer print` prints with the printer's defaults and writes what the engine drew.
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tools/drawhost/dh_host.h"
#include "tools/jobdecode/jd_reader.h"
#include "tools/vraxhost/host.h"
#include "vxp/spool.h"

namespace host {
namespace {

struct Source {
  std::string file;     // empty: the test page
  bool reset = false;   // the document with ResetDC between its pages
};

bool EndsWith(const std::string& s, const char* tail) {
  std::string t = tail;
  if (s.size() < t.size()) return false;
  for (size_t i = 0; i < t.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(s[s.size() - t.size() + i])) != t[i]) return false;
  return true;
}

DWORD Build(const DhPageGeometry& page, void* context, DhDocument& doc) {
  const auto* src = static_cast<const Source*>(context);
  if (src->reset) return DhBuildResetDocument(page, doc);
  if (src->file.empty()) return DhBuildTestPage(page, doc);
  if (EndsWith(src->file, ".png") || EndsWith(src->file, ".jpg") || EndsWith(src->file, ".jpeg"))
    return DhBuildImageDocument(src->file, page, doc);
  return DhBuildTextDocument(src->file, page, doc);
}

// Checks that the document can be read before any job is made.
bool Readable(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  struct stat st;
  return in && stat(path.c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
}

// The job the spool library opened for the application's job `app_job`, by the spooler's note
// on it: other processes print documents of the same name at the same time. 0 while none.
DWORD DriverJob(HANDLE printer, DWORD app_job) { return VxpFindJobOfSource(printer, app_job); }

std::string JobDataPath(HANDLE printer, DWORD job) {
  char path[4096] = {};
  DWORD n = job ? VxpGetJobDataPath(printer, job, path, sizeof path) : 0;
  return n && n < sizeof path ? std::string(path, n) : std::string();
}

long long FileSize(const std::string& path) {
  struct stat st;
  return !path.empty() && stat(path.c_str(), &st) == 0 ? static_cast<long long>(st.st_size) : 0;
}

const char kPrintUsage[] =
    "usage: vraxhost print PRINTER [--test-page | --reset-document | FILE] [--raster] [-o JOB]\n"
    "                      [--png DIR]"
    "                      [-O field=value]...\n";

struct PrintArgs {
  std::string printer;
  Source src;
  bool raster = false;
  std::string job_out, png_dir;
  std::vector<FieldOverride> overrides;
};

// False (with the message printed) on bad usage.
bool ParsePrintArgs(const std::vector<std::string>& args, PrintArgs& a) {
  bool test_page = false;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    auto value = [&](std::string& into) {
      if (i + 1 >= args.size() || !into.empty()) return false;
      into = args[++i];
      return !into.empty();
    };
    bool ok = true;
    if (arg == "--test-page") {
      test_page = true;
    } else if (arg == "--reset-document") {
      a.src.reset = true;
    } else if (arg == "--raster") {
      a.raster = true;
    } else if (arg == "-o") {
      ok = value(a.job_out);
    } else if (arg == "--png") {
      ok = value(a.png_dir);
    } else if (arg == "-O") {
      std::string pair;
      ok = value(pair);
      const size_t eq = pair.find('=');
      ok = ok && eq != std::string::npos && eq > 0;
      if (ok) a.overrides.push_back({pair.substr(0, eq), pair.substr(eq + 1)});
      else std::fprintf(stderr, "vraxhost: print: -O takes field=value\n");
    } else if (!arg.empty() && arg[0] != '-' && a.printer.empty()) {
      a.printer = arg;
    } else if (!arg.empty() && arg[0] != '-' && a.src.file.empty()) {
      a.src.file = arg;
    } else {
      ok = false;
    }
    if (!ok) {
      std::fprintf(stderr, "vraxhost: print: unexpected '%s'\n%s", arg.c_str(), kPrintUsage);
      return false;
    }
  }
  if (a.printer.empty() || int(test_page) + int(a.src.reset) + int(!a.src.file.empty()) > 1) {
    std::fputs(kPrintUsage, stderr);
    return false;
  }
  return true;
}

// Ends the application's document on every path: the spool library's job holds the pages; the
// application's own stays empty and is dropped.
struct AppJob {
  HANDLE printer = nullptr;
  DWORD id = 0;
  ~AppJob() {
    if (id) AbortPrinter(printer);
    if (printer) ClosePrinter(printer);
  }
};

}  // namespace

int CmdPrintJob(const Options& opt, const std::vector<std::string>& args) {
  PrintArgs a;
  if (!ParsePrintArgs(args, a)) return kExitUsage;
  if (!a.src.file.empty() && !Readable(a.src.file)) {
    ReportError("cannot read " + a.src.file,
                errno == ENOENT ? ERROR_FILE_NOT_FOUND : ERROR_ACCESS_DENIED);
    return kExitFailed;
  }
  if (!UseMachine(opt)) return kExitFailed;
  AppJob app;
  app.printer = OpenForUse(a.printer);
  if (!app.printer) return kExitFailed;
  if (a.raster) a.overrides.insert(a.overrides.begin(), {"vdmImagePrint", "1"});
  DhOptions options;
  options.documentEvents = true;  // as GDI does for an application: the driver's events too
  if (!DialogDevmode(app.printer, a.overrides, options.devmode)) return kExitFailed;

  const std::string base = a.src.reset             ? std::string("Reset document")
                           : a.src.file.empty() ? std::string("Test page")
                               : std::filesystem::path(a.src.file).filename().string();
  const std::u16string document = Wide(base);
  DOC_INFO_1W doc{const_cast<LPWSTR>(document.c_str()), nullptr, const_cast<LPWSTR>(u"RAW")};
  app.id = StartDocPrinterW(app.printer, 1, reinterpret_cast<LPBYTE>(&doc));
  if (!app.id) {
    ReportError("starting a document on \"" + a.printer + "\"", GetLastError());
    return kExitFailed;
  }
  options.job_id = app.id;
  // Progress only for a person watching: a pipe or a log gets the summary alone.
  const bool terminal = isatty(STDERR_FILENO) == 1;
  DWORD job = 0;
  if (terminal)
    options.progress = [&](ULONG pages) {
      if (!job) job = DriverJob(app.printer, app.id);
      std::fprintf(stderr, "\rprinting: %lu page(s), %lld bytes", static_cast<unsigned long>(pages),
                   FileSize(JobDataPath(app.printer, job)));
      std::fflush(stderr);
    };
  std::u16string printer = Wide(a.printer);
  DhResult result;
  const DhStatus status = DhPrint(printer.c_str(), &Build, &a.src, options, result);
  if (terminal) std::fputc('\n', stderr);
  if (status != DH_OK) {
    ReportError("printing to \"" + a.printer + "\": " + DhStatusText(result.status) + " (" +
                    result.what + ")",
                result.error);
    return kExitFailed;
  }
  if (!job) job = DriverJob(app.printer, app.id);
  const std::string data = JobDataPath(app.printer, job);
  if (data.empty()) {
    ReportError("the printed job is not in the spooler's store", GetLastError());
    return kExitFailed;
  }
  std::printf("%u page(s) printed in %s mode: job %lu, %lld bytes\n", result.pages,
              result.raster ? "raster" : "vector", static_cast<unsigned long>(job),
              FileSize(data));
  std::printf("  stored as %s\n", data.c_str());
  for (const std::string& call : result.calls) std::printf("  engine: %s\n", call.c_str());
  if (!a.job_out.empty()) {
    std::error_code ec;
    const std::filesystem::path parent = std::filesystem::path(a.job_out).parent_path();
    if (!parent.empty()) std::filesystem::create_directories(parent, ec);
    if (!ec)
      std::filesystem::copy_file(data, a.job_out,
                               std::filesystem::copy_options::overwrite_existing, ec);
    if (ec) {
      std::fprintf(stderr, "vraxhost: print: cannot write %s: %s\n", a.job_out.c_str(),
                   ec.message().c_str());
      return kExitFailed;
    }
    std::printf("  written to %s\n", a.job_out.c_str());
  }
  if (!a.png_dir.empty()) {
    std::vector<uint8_t> bytes;
    if (!ReadWholeFile(data, &bytes)) {
      ReportError("reading the job " + data,
                  errno == EFBIG ? ERROR_FILE_TOO_LARGE : ERROR_READ_FAULT);
      return kExitFailed;
    }
    JdResult decoded;
    const bool clean = JdDecode(bytes.data(), bytes.size(), &decoded);
    if (!clean)
      std::fprintf(stderr, "vraxhost: print: the job is malformed at byte %llu: %s\n",
                   static_cast<unsigned long long>(decoded.error_offset),
                   decoded.error_reason.c_str());
    std::fflush(stdout);
    if (!WriteDecodedPages(bytes, decoded, a.png_dir, "print") || !clean) return kExitFailed;
  }
  return kExitOk;
}

int CmdPrint(const Options& opt, const std::vector<std::string>& args) {
  std::string name, out = "page";
  Source src;
  std::vector<std::string> plain;
  for (size_t i = 0; i < args.size(); ++i) {
    if (args[i] == "--out") {
      if (i + 1 >= args.size()) {
        std::fprintf(stderr, "vraxhost: --out needs a value\n");
        return kExitUsage;
      }
      out = args[++i];
    } else {
      plain.push_back(args[i]);
    }
  }
  if (plain.empty() || plain.size() > 2) {
    std::fprintf(stderr, "vraxhost: printer print needs a printer name and at most one file\n");
    return kExitUsage;
  }
  name = plain[0];
  if (plain.size() == 2) src.file = plain[1];
  if (!UseMachine(opt)) return kExitFailed;
  std::u16string printer = Wide(name);
  DhOptions options;
  options.png_prefix = out;
  DhResult result;
  if (DhPrint(printer.c_str(), &Build, &src, options, result) != DH_OK) {
    ReportError(
        "printing to \"" + name + "\": " + DhStatusText(result.status) + " (" + result.what + ")",
        result.error);
    return kExitFailed;
  }
  std::printf("%u page(s) printed in %s mode\n", result.pages, result.raster ? "raster" : "vector");
  for (const std::string& image : result.images) std::printf("  %s\n", image.c_str());
  return kExitOk;
}

}  // namespace host
