// Install times read as dates and ordered as times, driver versions ordered as numbers, and the
// stamp's 14 digits.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "ui64/setup/common/inst_events.h"
#include "vxp/types.h"

namespace {

struct TimeCase {
  const char* name;
  const WCHAR* text;
  bool parses;
};

TEST(InstallTimeTest, ReadsOnlyValidFourteenDigitDates) {
  const TimeCase kCases[] = {
      {"plain stamp", u"20080601120000", true},
      {"text after the digits", u"20080601120000xyz", true},
      {"leap day", u"20080229120000", true},
      {"thirteen digits", u"2008060112000", false},
      {"separators", u"2008-06-01 12:0", false},
      {"month 13", u"20081301120000", false},
      {"month 0", u"20080001120000", false},
      {"30 February", u"20080230120000", false},
      {"29 February of a common year", u"20070229120000", false},
      {"31 April", u"20080431120000", false},
      {"hour 24", u"20080601240000", false},
      {"minute 60", u"20080601126000", false},
      {"second 60", u"20080601120060", false},
      {"before the file-time epoch", u"16001231235959", false},
      {"empty", u"", false},
  };
  for (const TimeCase& c : kCases) {
    SCOPED_TRACE(c.name);
    uint64_t time = 12345;
    EXPECT_EQ(InstParseInstallTime(c.text, &time), c.parses ? 1 : 0);
    if (c.parses) {
      EXPECT_NE(time, 0u);
    } else {
      EXPECT_EQ(time, 0u);
    }
  }
  uint64_t time = 1;
  EXPECT_EQ(InstParseInstallTime(nullptr, &time), 0);
  EXPECT_EQ(time, 0u);
}

uint64_t Time(const WCHAR* text) {
  uint64_t time = 0;
  EXPECT_EQ(InstParseInstallTime(text, &time), 1);
  return time;
}

TEST(InstallTimeTest, OrdersAsTimes) {
  // A later day with an earlier hour is later.
  EXPECT_GT(Time(u"20080602090000"), Time(u"20080601120000"));
  EXPECT_EQ(Time(u"20080601120000"), Time(u"20080601120000xyz"));
  EXPECT_LT(Time(u"20081231235959"), Time(u"20090101000000"));
  // One second apart is one second of file time.
  EXPECT_EQ(Time(u"20080601120001") - Time(u"20080601120000"), 10000000u);
}

TEST(InstallTimeTest, StopsAtTheTerminatorInsideTheDigits) {
  // Exactly the characters given, on the heap: a read past the terminator is an ASan fault.
  const WCHAR text[] = u"2008060112";
  auto copy = std::make_unique<WCHAR[]>(sizeof text / sizeof(WCHAR));
  std::memcpy(copy.get(), text, sizeof text);
  uint64_t time = 0;
  EXPECT_EQ(InstParseInstallTime(copy.get(), &time), 0);
}

struct VersionCase {
  const WCHAR* copy;
  bool older;
};

TEST(InstallVersionTest, ComparesMajorAndMinorAsNumbers) {
  const VersionCase kCases[] = {
      {u"7.59", true},  {u"7.60", false}, {u"7.61", false}, {u"8.00", false},
      {u"6.99", true},  {u"7.6", true},   {u"10.00", false},
      // Not comparable: counted as older so the copy is rebuilt.
      {u"760", true},   {u"", true},      {u"7.", true},    {u"x.60", true},
      {u".60", true},   {u"7.6a", true},  {u"7.123456", true},
  };
  for (const VersionCase& c : kCases) {
    SCOPED_TRACE(std::string(c.copy, c.copy + std::char_traits<char16_t>::length(c.copy)));
    EXPECT_EQ(InstIsOlderDriverVersion(c.copy, u"7.60"), c.older ? 1 : 0);
  }
  EXPECT_EQ(InstIsOlderDriverVersion(nullptr, u"7.60"), 1);
  EXPECT_EQ(InstIsOlderDriverVersion(u"7.60", u"bad"), 1);
  // Split at the last point.
  EXPECT_EQ(InstIsOlderDriverVersion(u"1.7.59", u"1.7.60"), 1);
}

TEST(InstallVersionTest, ReadsNoCharacterPastEitherTerminator) {
  const WCHAR text[] = u"7.60";
  auto a = std::make_unique<WCHAR[]>(5);
  auto b = std::make_unique<WCHAR[]>(5);
  std::memcpy(a.get(), text, sizeof text);
  std::memcpy(b.get(), text, sizeof text);
  EXPECT_EQ(InstIsOlderDriverVersion(a.get(), b.get()), 0);
}

TEST(InstallTimeTest, FormatsFourteenDigitsThatReadBack) {
  SYSTEMTIME t = {};
  t.wYear = 2008;
  t.wMonth = 6;
  t.wDay = 3;
  t.wHour = 9;
  t.wMinute = 5;
  t.wSecond = 7;
  WCHAR out[kInstTimeChars + 1];
  std::memset(out, 0x55, sizeof out);
  ASSERT_EQ(InstFormatInstallTime(t, out), 1);
  EXPECT_EQ(std::u16string(out), u"20080603090507");
  uint64_t time = 0;
  EXPECT_EQ(InstParseInstallTime(out, &time), 1);

  // A year of five digits does not fit the stamp: refused, never cut.
  t.wYear = 10000;
  EXPECT_EQ(InstFormatInstallTime(t, out), 0);
  EXPECT_EQ(out[0], 0);
}

}  // namespace
