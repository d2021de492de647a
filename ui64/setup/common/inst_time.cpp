// Install times and driver versions as the install check compares them: a stamp is read as a
// date and compared as a time (text comparison would order a malformed stamp anywhere), a
// version as two numbers.
#include "ui64/setup/common/inst_events.h"
#include "vxp/system.h"
#include "vxp/text.h"

namespace {

// value of count decimal digits at text; false when one is not a digit.
bool ReadDigits(const WCHAR* text, int count, int* value) {
  int v = 0;
  for (int i = 0; i < count; ++i) {
    if (text[i] < u'0' || text[i] > u'9') return false;
    v = v * 10 + (text[i] - u'0');
  }
  *value = v;
  return true;
}

bool IsLeapYear(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

int DaysInMonth(int year, int month) {
  static constexpr int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return month == 2 && IsLeapYear(year) ? 29 : kDays[month - 1];
}

// Reads "<digits>" up to stop or the terminator; false for an empty run, more than five digits
// or any other character. Never reads past the terminator.
bool ReadVersionPart(const WCHAR* begin, const WCHAR* end, uint32_t* value) {
  if (begin == end || end - begin > 5) return false;
  uint32_t v = 0;
  for (const WCHAR* p = begin; p != end; ++p) {
    if (*p < u'0' || *p > u'9') return false;
    v = v * 10 + static_cast<uint32_t>(*p - u'0');
  }
  *value = v;
  return true;
}

// "major.minor", split at the last '.'.
bool ReadVersion(const WCHAR* text, uint32_t* major, uint32_t* minor) {
  if (!text) return false;
  const WCHAR* end = text;
  const WCHAR* point = nullptr;
  while (*end) {
    if (*end == u'.') point = end;
    ++end;
  }
  if (!point) return false;
  return ReadVersionPart(text, point, major) && ReadVersionPart(point + 1, end, minor);
}

}  // namespace

int InstParseInstallTime(const WCHAR* text, uint64_t* out) {
  if (out) *out = 0;
  if (!text || !out) return 0;
  // The digits are checked one field at a time, so a terminator inside the 14 stops the read.
  int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
  if (!ReadDigits(text, 4, &year) || !ReadDigits(text + 4, 2, &month) ||
      !ReadDigits(text + 6, 2, &day) || !ReadDigits(text + 8, 2, &hour) ||
      !ReadDigits(text + 10, 2, &minute) || !ReadDigits(text + 12, 2, &second))
    return 0;
  if (year < 1601 || year > 30827 || month < 1 || month > 12 || day < 1 ||
      day > DaysInMonth(year, month) || hour > 23 || minute > 59 || second > 59)
    return 0;
  SYSTEMTIME t = {};
  t.wYear = static_cast<WORD>(year);
  t.wMonth = static_cast<WORD>(month);
  t.wDay = static_cast<WORD>(day);
  t.wHour = static_cast<WORD>(hour);
  t.wMinute = static_cast<WORD>(minute);
  t.wSecond = static_cast<WORD>(second);
  FILETIME ft = {};
  if (!SystemTimeToFileTime(&t, &ft)) return 0;
  *out = (static_cast<uint64_t>(ft.dwHighDateTime) << 32) | ft.dwLowDateTime;
  return 1;
}

int InstIsOlderDriverVersion(const WCHAR* copy_version, const WCHAR* driver_version) {
  uint32_t copy_major = 0, copy_minor = 0, driver_major = 0, driver_minor = 0;
  // A version that cannot be read counts as older: a needless rebuild costs a copy, a missed
  // one keeps stale settings.
  if (!ReadVersion(copy_version, &copy_major, &copy_minor) ||
      !ReadVersion(driver_version, &driver_major, &driver_minor))
    return 1;
  if (copy_major != driver_major) return copy_major < driver_major ? 1 : 0;
  return copy_minor < driver_minor ? 1 : 0;
}

int InstFormatInstallTime(const SYSTEMTIME& t, WCHAR out[kInstTimeChars + 1]) {
  const int written = VxpFormatW(out, kInstTimeChars + 1, kInstTimeFormat, t.wYear, t.wMonth,
                                 t.wDay, t.wHour, t.wMinute, t.wSecond);
  if (written != static_cast<int>(kInstTimeChars)) {
    out[0] = 0;
    return 0;
  }
  return 1;
}
