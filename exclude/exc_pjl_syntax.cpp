// The line syntax of the settings session: "@PJL SET name = value \r\n", byte for byte.
#include "exclude/exc_pjl.h"

#include <cstddef>
#include <cstring>

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t'; }
bool EndsToken(char c) { return c == '\0' || c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

const char* SkipBlanks(const char* p) {
  while (IsBlank(*p)) ++p;
  return p;
}

// Compares the next bytes with `word`; a NUL in the text stops the comparison as a mismatch.
bool StartsWith(const char* p, const char* word) {
  for (; *word; ++p, ++word) {
    if (*p != *word) return false;
  }
  return true;
}

// The run of token bytes at p, stopping one past the longest token a buffer holds.
size_t TokenLength(const char* p) {
  size_t n = 0;
  while (n <= static_cast<size_t>(kExcTokenChars) && !EndsToken(p[n])) ++n;
  return n;
}

}  // namespace

int32_t ExcCopyToken(const char* text, char* out) {
  if (out) out[0] = '\0';
  if (!text) return 0;
  const size_t n = TokenLength(text);
  if (n > static_cast<size_t>(kExcTokenChars)) return -1;
  if (out) {
    std::memcpy(out, text, n);
    out[n] = '\0';
  }
  return static_cast<int32_t>(n);
}

int32_t ExcParseSetLine(const char* text, char* name, char* value) {
  // Callers that want only one of the tokens may pass null for the other.
  char scratch_name[kExcTokenBuffer];
  char scratch_value[kExcTokenBuffer];
  if (!name) name = scratch_name;
  if (!value) value = scratch_value;
  name[0] = '\0';
  value[0] = '\0';
  if (!text) return 0;

  const char* p = SkipBlanks(text);
  if (*p == '\0') return 0;
  if (!StartsWith(p, "@PJL")) return -1;
  p = SkipBlanks(p + 4);
  if (!StartsWith(p, "SET")) return -1;
  p = SkipBlanks(p + 3);

  const int32_t name_length = ExcCopyToken(p, name);
  if (name_length < 0) return -1;
  p = SkipBlanks(p + name_length);
  if (*p != '=') {
    name[0] = '\0';
    return -1;
  }
  p = SkipBlanks(p + 1);

  const int32_t value_length = ExcCopyToken(p, value);
  if (value_length < 0) {
    name[0] = '\0';
    return -1;
  }
  p = SkipBlanks(p + value_length);
  const ptrdiff_t consumed = p - text + 2;
  if (p[0] != '\r' || p[1] != '\n' || consumed > INT32_MAX) {
    name[0] = '\0';
    value[0] = '\0';
    return -1;
  }
  return static_cast<int32_t>(consumed);
}

int32_t ExcFindLineValue(const char* text, const char* name, char* value) {
  char line_name[kExcTokenBuffer];
  char line_value[kExcTokenBuffer];
  if (value) value[0] = '\0';
  if (!text || !name) return -1;
  ptrdiff_t offset = 0;
  for (;;) {
    const int32_t n = ExcParseSetLine(text + offset, line_name, line_value);
    if (n <= 0) return -1;
    if (std::strcmp(line_name, name) == 0) {
      if (value) std::memcpy(value, line_value, std::strlen(line_value) + 1);
      return static_cast<int32_t>(offset);
    }
    if (offset > INT32_MAX - n) return -1;
    offset += n;
  }
}

int ExcParseDecimal(const char* text, int32_t* value) {
  if (!text || !value) return 0;
  const char* p = text;
  const bool negative = *p == '-';
  if (*p == '-' || *p == '+') ++p;
  if (*p < '0' || *p > '9') return 0;
  // Accumulate the magnitude in 64 bits; stop as soon as it leaves the int32 range.
  const int64_t limit = negative ? -static_cast<int64_t>(INT32_MIN) : INT32_MAX;
  int64_t magnitude = 0;
  for (; *p; ++p) {
    if (*p < '0' || *p > '9') return 0;
    magnitude = magnitude * 10 + (*p - '0');
    if (magnitude > limit) return 0;
  }
  *value = static_cast<int32_t>(negative ? -magnitude : magnitude);
  return 1;
}
