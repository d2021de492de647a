// Settings bundles: the time stamp that names a bundle and its companions.
#include <gtest/gtest.h>

#include <string>

#include "ui64/setup/common/inst_install.h"

namespace {

SYSTEMTIME At(WORD year, WORD month, WORD day, WORD hour, WORD minute, WORD second) {
  SYSTEMTIME t{};
  t.wYear = year;
  t.wMonth = month;
  t.wDay = day;
  t.wHour = hour;
  t.wMinute = minute;
  t.wSecond = second;
  return t;
}

TEST(ScenarioStamp, StampArithmetic) {
  struct Case {
    const char* name;
    SYSTEMTIME time;
    uint64_t seconds;
    std::u16string stamp;
  };
  const Case kCases[] = {
      {"a save", At(2008, 6, 9, 12, 0, 0), 1235476800u, u"KFKK00"},
      {"35 seconds later", At(2008, 6, 9, 12, 0, 35), 1235476835u, u"KFKK0Z"},
      {"beyond 31 bits", At(2036, 10, 25, 3, 14, 8), 2147483648u, u"ZIK0ZK"},
      {"beyond 32 bits", At(2107, 1, 1, 0, 0, 0), 4403289600u, u"0TLS00"},
      {"the first second", At(1970, 1, 1, 0, 0, 0), 0u, u"000000"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(InstGetStampSeconds(c.time), c.seconds);
    WCHAR out[7] = {};
    InstFormatBase36Stamp(InstGetStampSeconds(c.time), out);
    EXPECT_EQ(std::u16string(out), c.stamp);
  }
}

TEST(ScenarioStamp, Base36Steps) {
  struct Case {
    std::u16string name;
    bool up;
    std::u16string expected;
  };
  const Case kCases[] = {
      {u"KFKK0Z", true, u"KFKK10"},  {u"00000Z", true, u"000010"},
      {u"ZZZZZZ", true, u"000000"},  {u"KFKK09", true, u"KFKK0A"},
      {u"KFKK0a", true, u"KFKK0a"},  // not a stamp character: left alone
      {u"KFKK10", false, u"KFKK0Z"}, {u"000000", false, u"ZZZZZZ"},
      {u"KFKK0A", false, u"KFKK09"}, {u"KF-K0A", false, u"KF-K0A"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(std::string(c.name.begin(), c.name.end()) + (c.up ? " up" : " back"));
    std::u16string name = c.name;
    if (c.up)
      InstStepBase36Name(name.data());
    else
      InstStepBase36NameBack(name.data());
    EXPECT_EQ(name, c.expected);
  }
}

TEST(ScenarioStamp, IndexCharacters) {
  EXPECT_EQ(InstIndexCharacter(0), u'0');
  EXPECT_EQ(InstIndexCharacter(9), u'9');
  EXPECT_EQ(InstIndexCharacter(10), u'A');
  EXPECT_EQ(InstIndexCharacter(35), u'Z');
}

}  // namespace
