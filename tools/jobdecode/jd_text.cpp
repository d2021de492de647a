// The text records of the job stream: lines at CR LF, PJL commands parsed into command, key
// and value. Used by the listings and by the reader's checks of text records.
#include "tools/jobdecode/jd_reader.h"

namespace {

constexpr char kPjlPrefix[] = "@PJL";

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

// The next word of `s` from `at` (up to a blank or '='); `at` moves past it.
std::string Word(const std::string& s, size_t& at) {
  while (at < s.size() && IsBlank(s[at])) ++at;
  size_t start = at;
  while (at < s.size() && !IsBlank(s[at]) && s[at] != '=') ++at;
  return s.substr(start, at - start);
}

void ParsePjl(JdTextLine& line) {
  const std::string& s = line.text;
  if (s.compare(0, sizeof kPjlPrefix - 1, kPjlPrefix) != 0) return;
  size_t at = sizeof kPjlPrefix - 1;
  if (at < s.size() && !IsBlank(s[at])) return;  // "@PJLX" is not PJL
  line.pjl = true;
  line.command = Word(s, at);
  if (line.command != "SET") return;
  line.key = Word(s, at);
  while (at < s.size() && IsBlank(s[at])) ++at;
  if (at >= s.size() || s[at] != '=') return;
  ++at;
  if (at < s.size() && s[at] == ' ') ++at;
  size_t end = s.size();
  if (end > at && s[end - 1] == ' ') --end;  // the format's blank before CR LF
  line.value = s.substr(at, end - at);
  line.hasValue = true;
}

}  // namespace

std::vector<JdTextLine> JdSplitTextLines(const uint8_t* body, uint32_t length) {
  std::vector<JdTextLine> lines;
  uint32_t i = 0;
  while (i < length) {
    JdTextLine line;
    for (; i < length; ++i) {
      if (body[i] == '\r' && i + 1 < length && body[i + 1] == '\n') {
        i += 2;
        break;
      }
      line.text += static_cast<char>(body[i]);
    }
    ParsePjl(line);
    lines.push_back(std::move(line));
  }
  return lines;
}
