// vraxhost decode: lists a job stream (a file the renderer sent to the spool library, for
// example a stored job's data file) record by record and command by command, and says where the
// first malformed byte is. With --png it also draws every page the way the printer would print
// it, one PNG a page, so that a person can look at them.
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "tools/jobdecode/jd_reader.h"
#include "tools/jobdecode/jd_render.h"
#include "tools/vraxhost/host.h"
#include "vxp/errors.h"

namespace host {

// A folder cannot be read.
bool ReadWholeFile(const std::string& path, std::vector<uint8_t>* bytes, size_t limit) {
  FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return false;
  struct stat st;
  if (::fstat(::fileno(f), &st) == 0 && S_ISREG(st.st_mode)) {
    const uint64_t size = static_cast<uint64_t>(st.st_size);
    if (size > kMaxJobRegularFileBytes) {
      std::fclose(f);
      errno = EFBIG;
      return false;
    }
    // The file may still grow while it is read: the bound stays.
    limit = static_cast<size_t>(std::max<uint64_t>(limit, kMaxJobRegularFileBytes));
    bytes->reserve(bytes->size() + static_cast<size_t>(size));
  }
  uint8_t buf[65536];
  size_t n;
  bool over = false;
  while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) {
    if (n > limit - std::min(limit, bytes->size())) {
      over = true;
      break;
    }
    bytes->insert(bytes->end(), buf, buf + n);
  }
  bool ok = !over && !std::ferror(f);
  int saved = over ? EFBIG : errno;
  std::fclose(f);
  errno = saved;
  return ok;
}

namespace {

constexpr const char* kUsage =
    "usage: vraxhost decode JOB [--json] [--png DIR] [--raw-after-header]\n";

}  // namespace

bool WriteDecodedPages(const std::vector<uint8_t>& bytes, const JdResult& result,
                       const std::string& dir, const char* who) {
  std::error_code ec;
  std::filesystem::create_directories(dir, ec);
  if (ec) {
    std::fprintf(stderr, "vraxhost: %s: cannot make '%s': %s\n", who, dir.c_str(),
                 ec.message().c_str());
    return false;
  }
  bool ok = true;
  bool drawn =
      JdRenderPages(bytes.data(), bytes.size(), result, JdRenderOptions(), [&](JdPageImage& page) {
        std::string file = dir + "/page-" + std::to_string(page.page) + ".png";
        for (const std::string& note : page.notes)
          std::fprintf(stderr, "vraxhost: %s: page %d: %s\n", who, page.page, note.c_str());
        if (JdWritePng(page, file)) {
          std::fprintf(stderr, "%s\n", file.c_str());
        } else {
          std::fprintf(stderr, "vraxhost: %s: page %d not written to '%s'\n", who, page.page,
                       file.c_str());
          ok = false;
        }
        return true;
      });
  return drawn && ok;
}

int CmdDecode(const Options&, const std::vector<std::string>& args) {
  std::string path, png_dir;
  bool json = false;
  JdOptions options;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (a == "--json") {
      json = true;
    } else if (a == "--raw-after-header") {
      options.raw_after_header = true;
    } else if (a == "--png" && i + 1 < args.size() && png_dir.empty()) {
      png_dir = args[++i];
    } else if (path.empty() && !a.empty() && a[0] != '-') {
      path = a;
    } else {
      std::fprintf(stderr, "vraxhost: decode: unexpected '%s'\n%s", a.c_str(), kUsage);
      return kExitUsage;
    }
  }
  if (path.empty()) {
    std::fputs(kUsage, stderr);
    return kExitUsage;
  }
  std::vector<uint8_t> bytes;
  if (!ReadWholeFile(path, &bytes)) {
    unsigned long code = errno == ENOENT   ? ERROR_FILE_NOT_FOUND
                         : errno == EACCES ? ERROR_ACCESS_DENIED
                         : errno == EFBIG  ? ERROR_FILE_TOO_LARGE
                                           : ERROR_READ_FAULT;
    if (code == ERROR_FILE_TOO_LARGE)
      std::fprintf(stderr,
                   "vraxhost: decode: a job file holds at most %llu MiB, a device or pipe "
                   "%zu MiB\n",
                   static_cast<unsigned long long>(kMaxJobRegularFileBytes >> 20),
                   kMaxJobFileBytes >> 20);
    ReportError(path, code);
    return kExitUsage;
  }
  JdResult result;
  bool clean = JdDecode(bytes.data(), bytes.size(), &result, options);
  std::string listing = json ? JdListJson(bytes.data(), bytes.size(), result)
                             : JdListText(bytes.data(), bytes.size(), result);
  std::fwrite(listing.data(), 1, listing.size(), stdout);
  std::fflush(stdout);
  // A page that cannot be written is a failure of the run, as the usage says (exit 1).
  if (!png_dir.empty() && !WriteDecodedPages(bytes, result, png_dir, "decode")) return kExitFailed;
  return clean ? kExitOk : kExitFailed;
}

}  // namespace host
