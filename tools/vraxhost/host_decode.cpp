// vraxhost decode: lists a job stream (a file the renderer sent to the spool library, for
// example a stored job's data file) record by record and command by command, and says where the
// first malformed byte is.
#include <cerrno>
#include <cstdio>
#include <string>
#include <vector>

#include "tools/jobdecode/jd_reader.h"
#include "tools/vraxhost/host.h"
#include "vxp/errors.h"

namespace host {
namespace {

// False with errno set when the file cannot be opened or read (a folder cannot be read).
bool ReadWholeFile(const std::string& path, std::vector<uint8_t>* bytes) {
  FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return false;
  uint8_t buf[65536];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) bytes->insert(bytes->end(), buf, buf + n);
  bool ok = !std::ferror(f);
  int saved = errno;
  std::fclose(f);
  errno = saved;
  return ok;
}

}  // namespace

int CmdDecode(const Options&, const std::vector<std::string>& args) {
  std::string path;
  bool json = false;
  JdOptions options;
  for (const std::string& a : args) {
    if (a == "--json") {
      json = true;
    } else if (a == "--raw-after-header") {
      options.raw_after_header = true;
    } else if (path.empty() && !a.empty() && a[0] != '-') {
      path = a;
    } else {
      std::fprintf(stderr,
                   "vraxhost: decode: unexpected '%s'\n"
                   "usage: vraxhost decode JOB [--json] [--raw-after-header]\n",
                   a.c_str());
      return kExitUsage;
    }
  }
  if (path.empty()) {
    std::fputs("usage: vraxhost decode JOB [--json] [--raw-after-header]\n", stderr);
    return kExitUsage;
  }
  std::vector<uint8_t> bytes;
  if (!ReadWholeFile(path, &bytes)) {
    unsigned long code = errno == ENOENT   ? ERROR_FILE_NOT_FOUND
                         : errno == EACCES ? ERROR_ACCESS_DENIED
                                           : ERROR_READ_FAULT;
    ReportError(path, code);
    return kExitUsage;
  }
  JdResult result;
  bool clean = JdDecode(bytes.data(), bytes.size(), &result, options);
  std::string listing = json ? JdListJson(bytes.data(), bytes.size(), result)
                             : JdListText(bytes.data(), bytes.size(), result);
  std::fwrite(listing.data(), 1, listing.size(), stdout);
  return clean ? kExitOk : kExitFailed;
}

}  // namespace host
