// vraxhost printer properties: a printer's (or a document's) property sheet opened with no
// screen, scripted, rendered page by page.
#include <cstdio>

#include "tools/vraxhost/host.h"

namespace host {

// Placeholder until the command is built.
int CmdPrinterProperties(const Options&, const std::vector<std::string>&) {
  std::fputs("vraxhost: printer properties: not available yet\n", stderr);
  return kExitUsage;
}

}  // namespace host
