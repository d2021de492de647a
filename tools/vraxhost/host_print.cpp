// vraxhost print: prints the built-in test page, a text file or a PNG or JPEG image to an installed
// printer through the drawing host, and writes each page as a PNG (the driver's bands in raster
// mode, the engine's own rendering in vector mode).
#include <cctype>
#include <cstdio>
#include <string>
#include <vector>

#include "tools/drawhost/dh_host.h"
#include "tools/vraxhost/host.h"

namespace host {
namespace {

struct Source {
  std::string file;  // empty: the test page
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
  if (src->file.empty()) return DhBuildTestPage(page, doc);
  if (EndsWith(src->file, ".png") || EndsWith(src->file, ".jpg") || EndsWith(src->file, ".jpeg"))
    return DhBuildImageDocument(src->file, page, doc);
  return DhBuildTextDocument(src->file, page, doc);
}

}  // namespace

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
