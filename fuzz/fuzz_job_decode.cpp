// libFuzzer target: arbitrary bytes as a job stream, decoded and listed as text and as JSON. Any
// crash or sanitizer report is a finding, and so is a broken promise of the reader: an error
// offset beyond the input, a clean result whose records do not cover the input exactly, a
// listing without its last line, or a JSON listing whose brackets and quotes do not balance.
// No files and no machine: the reader only reads bytes.
//
// Seed: fuzz/seeds/job.seed, a small clean job (see fuzz/seeds/README.md), for example
//   mkdir corpus && cp fuzz/seeds/job.seed corpus/
//   fuzz_job_decode -max_len=65536 corpus
#include <cstddef>
#include <cstdint>
#include <string>

#include "tools/jobdecode/jd_reader.h"

namespace {

void Check(bool ok) {
  if (!ok) __builtin_trap();
}

// Brackets nest and close outside strings, strings close, escapes are followed by a character.
bool Balanced(const std::string& json) {
  std::string open;
  bool in_string = false;
  for (size_t i = 0; i < json.size(); ++i) {
    char c = json[i];
    if (static_cast<unsigned char>(c) >= 0x80) return false;  // the listing is ASCII
    if (in_string) {
      if (static_cast<unsigned char>(c) < 0x20) return false;
      if (c == '\\') {
        if (++i == json.size()) return false;
      } else if (c == '"') {
        in_string = false;
      }
      continue;
    }
    if (c == '"') {
      in_string = true;
    } else if (c == '{' || c == '[') {
      open += c;
    } else if (c == '}' || c == ']') {
      if (open.empty() || open.back() != (c == '}' ? '{' : '[')) return false;
      open.pop_back();
    }
  }
  return !in_string && open.empty();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  JdResult result;
  bool clean = JdDecode(data, size, &result);
  Check(clean == !result.malformed);
  if (clean) {
    uint64_t covered = 0;
    for (const JdRecord& r : result.records) covered += kJdRecordHeaderSize + r.length;
    Check(covered == size);
  } else {
    Check(result.error_offset <= size);
  }
  std::string text = JdListText(data, size, result);
  Check(!text.empty() && text.back() == '\n');
  Check(text.rfind(clean ? "clean: " : "malformed at 0x") != std::string::npos);
  Check(Balanced(JdListJson(data, size, result)));
  return 0;
}
