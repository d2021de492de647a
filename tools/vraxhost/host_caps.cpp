// vraxhost printer caps NAME: what a printer offers, the way an application learns it, through
// the spooler's DeviceCapabilitiesW (the printer's driver answers; the host reads no model
// description). Each list is asked twice, its count and then its entries into a buffer of
// that count, and the two answers must agree. Prints sizes in millimetres and dpi.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "tools/vraxhost/host.h"
#include "vxp/printui.h"
#include "vxp/spool.h"

namespace host {
namespace {

// Element widths of the named lists, in characters.
constexpr size_t kPaperNameChars = 64;
constexpr size_t kBinNameChars = 24;
constexpr size_t kMediaNameChars = 64;

class Capabilities {
 public:
  explicit Capabilities(std::u16string printer) : printer_(std::move(printer)) {}

  int Value(WORD index) const {
    return DeviceCapabilitiesW(printer_.c_str(), nullptr, index, nullptr, nullptr);
  }

  // The entries of a list, `per` elements of T each. Empty when the driver lists none; false
  // (with a message) when the count and the filled list disagree.
  template <class T>
  bool List(WORD index, const char* what, size_t per, std::vector<T>& out) {
    out.clear();
    int count = Value(index);
    if (count <= 0) return true;
    out.assign(size_t(count) * per, T{});
    int again =
        DeviceCapabilitiesW(printer_.c_str(), nullptr, index, reinterpret_cast<LPWSTR>(out.data()),
                            nullptr);
    if (again != count) {
      std::fprintf(stderr, "vraxhost: printer caps: the driver counts %d %s, then lists %d\n",
                   count, what, again);
      return false;
    }
    return true;
  }

 private:
  std::u16string printer_;
};

// Tenths of a millimetre as "210.0".
std::string Millimetres(long tenths) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%s%ld.%ld", tenths < 0 ? "-" : "", std::labs(tenths) / 10,
                std::labs(tenths) % 10);
  return buf;
}

// The name in slot i of a list of fixed-width names (terminated within its slot, or cut).
std::string Name(const std::vector<WCHAR>& names, size_t width, size_t i) {
  if ((i + 1) * width > names.size()) return "?";
  std::u16string s;
  for (size_t k = 0; k < width && names[i * width + k]; ++k) s.push_back(names[i * width + k]);
  return Narrow(s.c_str());
}

const char* YesNo(int answer) {
  return answer < 0 ? "not reported" : answer ? "yes" : "no";
}

// A packed extent answer: width in the low word, length in the high word.
std::string Extent(int answer) {
  auto u = static_cast<unsigned>(answer);
  return Millimetres(long(u & 0xFFFF)) + " x " + Millimetres(long(u >> 16)) + " mm";
}

std::string DriverName(HANDLE printer) {
  DWORD needed = 0;
  GetPrinterW(printer, 2, nullptr, 0, &needed);
  std::vector<BYTE> info(needed);
  if (!needed || !GetPrinterW(printer, 2, info.data(), needed, &needed)) return "?";
  return Narrow(reinterpret_cast<PRINTER_INFO_2W*>(info.data())->pDriverName);
}

}  // namespace

int CmdPrinterCaps(const Options& opt, const std::vector<std::string>& args) {
  if (args.size() != 1) {
    std::fprintf(stderr, "vraxhost: printer caps needs a printer name\n");
    return kExitUsage;
  }
  if (!UseMachine(opt)) return kExitFailed;
  const std::string& name = args[0];
  HANDLE printer = OpenForUse(name);
  if (!printer) return kExitFailed;
  const std::string driver = DriverName(printer);
  ClosePrinter(printer);

  Capabilities caps(Wide(name));
  const int public_size = caps.Value(DC_SIZE);
  if (public_size < 0) {
    std::fprintf(stderr, "vraxhost: printer caps: the printer's driver answers no capabilities\n");
    return kExitFailed;
  }
  std::vector<WORD> papers, bins;
  std::vector<POINT> sizes;
  std::vector<WCHAR> paper_names, bin_names, media;
  std::vector<LONG> resolutions;
  std::vector<DWORD> nup;
  if (!caps.List(DC_PAPERS, "papers", 1, papers) ||
      !caps.List(DC_PAPERSIZE, "paper sizes", 1, sizes) ||
      !caps.List(DC_PAPERNAMES, "paper names", kPaperNameChars, paper_names) ||
      !caps.List(DC_BINS, "paper sources", 1, bins) ||
      !caps.List(DC_BINNAMES, "paper source names", kBinNameChars, bin_names) ||
      !caps.List(DC_ENUMRESOLUTIONS, "resolutions", 2, resolutions) ||
      !caps.List(DC_MEDIAREADY, "loaded media", kMediaNameChars, media) ||
      !caps.List(DC_NUP, "pages-per-sheet values", 1, nup))
    return kExitFailed;

  std::printf("printer %s (%s)\n", name.c_str(), driver.c_str());
  if (papers.empty()) {
    std::printf("papers: none\n");
  } else {
    std::printf("papers (%zu):\n", papers.size());
    if (sizes.size() != papers.size())
      std::printf("  (the driver lists %zu sizes for them)\n", sizes.size());
    for (size_t i = 0; i < papers.size(); ++i) {
      std::string size = i < sizes.size() ? Millimetres(sizes[i].x) + " x " +
                                                Millimetres(sizes[i].y) + " mm"
                                          : "?";
      std::printf("  %-5u %-13s %s\n", unsigned(papers[i]),
                  Name(paper_names, kPaperNameChars, i).c_str(), size.c_str());
    }
  }
  if (bins.empty()) {
    std::printf("paper sources: none\n");
  } else {
    std::printf("paper sources (%zu):\n", bins.size());
    for (size_t i = 0; i < bins.size(); ++i)
      std::printf("  %-5u %s\n", unsigned(bins[i]), Name(bin_names, kBinNameChars, i).c_str());
  }
  std::string line;
  for (size_t i = 0; i + 1 < resolutions.size(); i += 2)
    line += (line.empty() ? "" : ", ") + std::to_string(resolutions[i]) + " x " +
            std::to_string(resolutions[i + 1]) + " dpi";
  std::printf("resolutions: %s\n", line.empty() ? "none" : line.c_str());
  line.clear();
  for (size_t i = 0; i * kMediaNameChars < media.size(); ++i)
    line += (line.empty() ? "" : ", ") + Name(media, kMediaNameChars, i);
  std::printf("media loaded: %s\n", line.empty() ? "none" : line.c_str());
  std::printf("duplex: %s\n", YesNo(caps.Value(DC_DUPLEX)));
  std::printf("collate: %s\n", YesNo(caps.Value(DC_COLLATE)));
  std::printf("staple: %s\n", YesNo(caps.Value(DC_STAPLE)));
  line.clear();
  for (DWORD pages : nup) line += (line.empty() ? "" : ", ") + std::to_string(pages);
  std::printf("pages per sheet: %s\n", line.empty() ? "none" : line.c_str());
  const int copies = caps.Value(DC_COPIES);
  if (copies > 0)
    std::printf("copies: up to %d\n", copies);
  else
    std::printf("copies: not reported\n");
  const int angle = caps.Value(DC_ORIENTATION);
  if (angle > 0)
    std::printf("landscape: turned %d degrees\n", angle);
  else
    std::printf("landscape: %s\n", angle == 0 ? "none" : "not reported");
  const int smallest = caps.Value(DC_MINEXTENT), largest = caps.Value(DC_MAXEXTENT);
  if (smallest == -1 || largest == -1)
    std::printf("custom sizes: not reported\n");
  else
    std::printf("custom sizes: %s to %s\n", Extent(smallest).c_str(), Extent(largest).c_str());
  std::printf("colour: %s\n", YesNo(caps.Value(DC_COLORDEVICE)));
  const int ppm = caps.Value(DC_PRINTRATEPPM);
  if (ppm > 0)
    std::printf("print rate: %d pages per minute\n", ppm);
  else
    std::printf("print rate: %s\n", ppm == 0 ? "not stated" : "not reported");
  std::printf("device mode: %d + %d bytes, version 0x%X, driver 0x%X\n", public_size,
              caps.Value(DC_EXTRA), unsigned(caps.Value(DC_VERSION)),
              unsigned(caps.Value(DC_DRIVER)));
  return kExitOk;
}

}  // namespace host
