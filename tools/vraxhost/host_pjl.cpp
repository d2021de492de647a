// vraxhost pjl NAME [--values VAR...]: a settings session on the printer as an outside
// application holds one. The host loads VRAXEXC.DLL from the printer's driver folder, resolves
// the session exports by name, hands the lines of standard input up to the first empty line in
// as the base configuration, then each later line as one update, and prints what the session
// answers: the result codes, the dependent changes, the final base and the values each variable
// may take. Never trusts the length of an input line: longer lines are refused, not cut.
#include <cstdio>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "tools/vraxhost/host.h"
#include "vraxapi_session.h"
#include "vxp/module.h"
#include "vxp/spool.h"
#include "vxp/text.h"

namespace host {
namespace {

// Longest input line taken, without its line end; the session's own name and value tokens are
// far shorter, so nothing a session accepts is lost.
constexpr size_t kMaxLine = 1024;

struct Session {
  VRAXEXC_PFN_GetExclusive getExclusive = nullptr;
  VRAXEXC_PFN_FreeExclusive freeExclusive = nullptr;
  VRAXEXC_PFN_SetCommandBase setCommandBase = nullptr;
  VRAXEXC_PFN_UpdateCommand updateCommand = nullptr;
  VRAXEXC_PFN_GetCommandBase getCommandBase = nullptr;
  VRAXEXC_PFN_GetCommandChange getCommandChange = nullptr;
  VRAXEXC_PFN_GetCommandValue getCommandValue = nullptr;
};

struct Input {
  std::string base;                  // the base lines, each ending in CR LF
  std::vector<std::string> updates;  // one line each, ending in CR LF
};

// Reads standard input into the base and the updates. An LF-only line end becomes CR LF, as the
// session's lines need it. False, with the reason printed, for a line longer than kMaxLine or
// one holding a NUL byte (the session takes C strings, so the rest would be lost silently).
bool ReadInput(std::FILE* in, Input* input) {
  bool in_base = true;
  std::string line;
  int number = 0;
  for (;;) {
    line.clear();
    int c = 0;
    while ((c = std::fgetc(in)) != EOF && c != '\n') {
      if (c == 0) {
        std::fprintf(stderr, "vraxhost: pjl: line %d holds a NUL byte\n", number + 1);
        return false;
      }
      if (line.size() > kMaxLine) {
        std::fprintf(stderr, "vraxhost: pjl: line %d is longer than %zu bytes\n", number + 1,
                     kMaxLine);
        return false;
      }
      line.push_back(static_cast<char>(c));
    }
    if (c == EOF && line.empty()) return true;
    ++number;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.size() > kMaxLine) {
      std::fprintf(stderr, "vraxhost: pjl: line %d is longer than %zu bytes\n", number, kMaxLine);
      return false;
    }
    if (line.empty()) {
      in_base = false;  // the first empty line ends the base; later ones are passed over
    } else if (in_base) {
      input->base += line + "\r\n";
    } else {
      input->updates.push_back(line + "\r\n");
    }
    if (c == EOF) return true;
  }
}

// A line as printed: without its CR LF, other control bytes escaped.
std::string Shown(const std::string& line) {
  std::string out;
  for (size_t i = 0; i < line.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(line[i]);
    if (c == '\r' && i + 1 < line.size() && line[i + 1] == '\n') {
      ++i;
      continue;
    }
    if (c >= 0x20 && c != 0x7F) {
      out += static_cast<char>(c);
    } else {
      char esc[8];
      std::snprintf(esc, sizeof esc, "\\x%02X", c);
      out += esc;
    }
  }
  return out;
}

// Splits a text of CR LF lines into its lines (without the line ends).
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  size_t at = 0;
  while (at < text.size()) {
    size_t end = text.find("\r\n", at);
    if (end == std::string::npos) end = text.size();
    if (end > at) lines.push_back(Shown(text.substr(at, end - at)));
    at = end + 2;
  }
  return lines;
}

// Asks a text export twice, as an application does: the size first, then into a buffer of
// exactly that size. The result code of the second call (or of the first when it failed).
template <class Ask>
int32_t AskText(Ask ask, std::string* text) {
  text->clear();
  int32_t size = 0;
  char probe[1] = {};
  int32_t rc = ask(0, probe, &size);
  if (rc < 0 || size <= 0) return rc;
  std::vector<char> buffer(static_cast<size_t>(size));
  rc = ask(size, buffer.data(), &size);
  if (rc == 0) text->assign(buffer.data(), buffer.size());
  return rc;
}

// Prints the pending change list; false when the session failed to hand it over.
bool PrintChanges(const Session& api, VRAXEXC_SESSION* session) {
  std::string text;
  const int32_t rc = AskText(
      [&](int32_t n, char* b, int32_t* s) { return api.getCommandChange(session, n, b, s); },
      &text);
  if (rc != 0) {
    std::printf("changes: %d\n", rc);
    return false;
  }
  for (const std::string& line : Lines(text.c_str())) std::printf("change: %s\n", line.c_str());
  return true;
}

// The names of the "@PJL SET name = value" lines of a text, in order, each once (a base may
// repeat a line thousands of times; each name's values are asked once).
std::vector<std::string> Names(const std::string& text) {
  std::vector<std::string> names;
  std::set<std::string> seen;
  for (const std::string& line : Lines(text)) {
    const size_t at = line.find(" SET ");
    if (at == std::string::npos) continue;
    const size_t start = line.find_first_not_of(' ', at + 5);
    if (start == std::string::npos) continue;
    const size_t end = line.find_first_of(" =", start);
    std::string name = line.substr(start, end == std::string::npos ? end : end - start);
    if (seen.insert(name).second) names.push_back(std::move(name));
  }
  return names;
}

// The NUL-separated list of a value listing, joined by blanks; "(none)" when empty.
std::string ValueList(const std::string& list) {
  std::string out;
  size_t at = 0;
  while (at < list.size() && list[at] != '\0') {
    const size_t end = list.find('\0', at);
    if (!out.empty()) out += ' ';
    out += Shown(list.substr(at, end - at));
    if (end == std::string::npos) break;
    at = end + 1;
  }
  return out.empty() ? "(none)" : out;
}

int Run(const Session& api, const char* printer_name, const Input& input,
        const std::vector<std::string>& asked) {
  VRAXEXC_SESSION* session = api.getExclusive(printer_name);
  if (!session) {
    std::fprintf(stderr, "vraxhost: pjl: the session could not be opened\n");
    return kExitFailed;
  }
  int exit_code = kExitOk;
  int32_t size = 0;
  const int32_t base_rc = api.setCommandBase(session, input.base.c_str(), &size);
  std::printf("base: %d\n", base_rc);
  if (base_rc < 0) {
    // -1 a malformed line, -2 a base without the page size, layout, paper or tray: nothing
    // later can be applied.
    std::fprintf(stderr, "vraxhost: pjl: the base was refused: %s\n",
                 base_rc == -2 ? "it lacks the page size, layout, paper or tray lines"
                               : "a line of it is malformed");
    api.freeExclusive(session);
    return kExitFailed;
  }
  if (base_rc == 1 && !PrintChanges(api, session)) exit_code = kExitFailed;

  for (const std::string& line : input.updates) {
    const int32_t rc = api.updateCommand(session, line.c_str(), &size);
    std::printf("update %s: %d\n", Shown(line).c_str(), rc);
    if (rc < 0) exit_code = kExitFailed;
    if (rc == 1 && !PrintChanges(api, session)) exit_code = kExitFailed;
  }

  std::string base;
  if (AskText([&](int32_t n, char* b, int32_t* s) { return api.getCommandBase(session, n, b, s); },
              &base) != 0) {
    exit_code = kExitFailed;
  }
  for (const std::string& line : Lines(base.c_str())) std::printf("base: %s\n", line.c_str());

  const std::vector<std::string> names = asked.empty() ? Names(base.c_str()) : asked;
  for (const std::string& name : names) {
    for (int32_t selectable : {0, 1}) {
      std::string list;
      const int32_t rc = AskText(
          [&](int32_t n, char* b, int32_t* s) {
            return api.getCommandValue(session, name.c_str(), selectable, n, b, s);
          },
          &list);
      if (rc < 0) exit_code = kExitFailed;
      std::printf("%s %s: %s\n", selectable ? "selectable" : "values", name.c_str(),
                  rc == 0 ? ValueList(list).c_str() : ("error " + std::to_string(rc)).c_str());
    }
  }
  api.freeExclusive(session);
  return exit_code;
}

}  // namespace

int CmdPjl(const Options& opt, const std::vector<std::string>& args) {
  if (args.empty() || args[0].empty() || args[0][0] == '-') {
    std::fprintf(stderr, "vraxhost: pjl needs a printer name\n");
    return kExitUsage;
  }
  std::vector<std::string> asked;
  for (size_t i = 1; i < args.size(); ++i) {
    if (i == 1 && args[i] == "--values") continue;
    if (i == 1 || args[i].empty() || args[i][0] == '-') {
      std::fprintf(stderr, "vraxhost: pjl: unexpected '%s' (only --values NAME...)\n",
                   args[i].c_str());
      return kExitUsage;
    }
    asked.push_back(args[i]);
  }
  if (args.size() > 1 && asked.empty()) {
    std::fprintf(stderr, "vraxhost: pjl: --values needs at least one name\n");
    return kExitUsage;
  }
  Input input;
  if (!ReadInput(stdin, &input)) return kExitFailed;

  if (!UseMachine(opt)) return kExitFailed;
  ExcLibrary library(args[0], "pjl");
  if (!library.ok()) return kExitFailed;
  Session api;
  // Every export is looked up, so each missing one is reported.
  bool resolved = true;
  resolved &= library.Resolve("ExcGetExclusive", api.getExclusive);
  resolved &= library.Resolve("ExcFreeExclusive", api.freeExclusive);
  resolved &= library.Resolve("ExcSetCommandBase", api.setCommandBase);
  resolved &= library.Resolve("ExcUpdateCommand", api.updateCommand);
  resolved &= library.Resolve("ExcGetCommandBase", api.getCommandBase);
  resolved &= library.Resolve("ExcGetCommandChange", api.getCommandChange);
  resolved &= library.Resolve("ExcGetCommandValue", api.getCommandValue);
  if (!resolved) return kExitFailed;
  return Run(api, library.printerName(), input, asked);
}

}  // namespace host
