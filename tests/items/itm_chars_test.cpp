// Character rules: every typed-character rule with characters it accepts and refuses (in this
// build and with wide characters switched on), the character-set code of each ANSI code page,
// the authentication text mask and the decimal comma of the display languages.
#include <gtest/gtest.h>

#include <cstdint>

#include "common/items/cap_switches.h"
#include "common/items/itm_chars.h"
#include "tests/items/rules_context.h"
#include "tests/support/test_machine.h"
#include "vxp/machine.h"

namespace {

using rules_test::RulesContext;

// One character under one rule, with the answer expected for each setting of the wide-character
// switch.
struct CharCase {
  WCHAR c;
  int kind;
  int narrow;  // this build: printable ASCII, ':' refused by names
  int wide;    // build feature 2: up to 0xFF, ':' allowed in names
};

TEST(ItmTextChars, EveryRuleAcceptsAndRefuses) {
  const CharCase cases[] = {
      {u'A', kItmCharsName, 1, 1},   {u'A', kItmCharsPlain, 1, 1},
      {u' ', kItmCharsName, 1, 1},   {u'~', kItmCharsName, 1, 1},
      {u':', kItmCharsName, 0, 1},   {u':', kItmCharsPlain, 1, 1},
      {u'"', kItmCharsName, 0, 0},   {u'"', kItmCharsPlain, 1, 1},
      {8, kItmCharsName, 1, 1},      {8, kItmCharsPlain, 1, 1},     // backspace
      {0, kItmCharsName, 0, 0},      {0x1F, kItmCharsPlain, 0, 0},
      {u'\t', kItmCharsPlain, 0, 0}, {u'\r', kItmCharsName, 0, 0},
      {0x7F, kItmCharsName, 0, 1},   {0x7F, kItmCharsPlain, 0, 1},
      {0xE9, kItmCharsName, 0, 1},   {0xE9, kItmCharsPlain, 0, 1},  // é
      {0xFF, kItmCharsPlain, 0, 1},  {0x100, kItmCharsPlain, 0, 0},
      {0x3042, kItmCharsName, 0, 0}, {0xFF1A, kItmCharsPlain, 0, 0},
      {u'A', 0, 0, 0},               {u'A', 3, 0, 0},
      {8, 0, 0, 0},                  {u'A', -1, 0, 0},
  };
  // The last check in the loop lets the build decide about wide characters and expects the narrow
  // answer. That holds just while the feature is off, so the test stops here if it is on.
  ASSERT_EQ(CapHasBuildFeature(kCapFeatureWideChars), 0);
  for (const CharCase& c : cases) {
    SCOPED_TRACE(testing::Message() << "char " << static_cast<int>(c.c) << " kind " << c.kind);
    // The third argument states the switch directly, so both sets of answers can be tested in one
    // build. A colon in a name, for example, is refused with 0 and accepted with 1.
    EXPECT_EQ(ItmCheckTextChar(c.c, c.kind, 0), c.narrow);
    EXPECT_EQ(ItmCheckTextChar(c.c, c.kind, 1), c.wide);
    EXPECT_EQ(ItmIsTextCharAllowed(c.c, c.kind), c.narrow);
  }
}

TEST(ItmTextChars, PlainKindTakesEveryPrintableAsciiCharacter) {
  // The range is 0x20 to 0x7E. It stops before 0x7F, which the narrow rules refuse.
  for (WCHAR c = 0x20; c < 0x7F; ++c) {
    EXPECT_EQ(ItmIsTextCharAllowed(c, kItmCharsPlain), 1) << static_cast<int>(c);
    // Names refuse two printable characters, the double quote and the colon. The plain kind takes
    // both.
    const int name = (c == u'"' || c == u':') ? 0 : 1;
    EXPECT_EQ(ItmIsTextCharAllowed(c, kItmCharsName), name) << static_cast<int>(c);
  }
}

class ItmCharSets : public vrax_test::MachineTest {};

TEST_F(ItmCharSets, CodeOfEachAnsiCodePage) {
  // The mapping is not one to one: 949 and 1361 both give the Korean code. Pages without a code of
  // their own give kItmCharSetNone.
  const struct {
    const char* codePage;
    uint32_t code;
  } cases[] = {
      {"932", kItmCharSetShiftJis}, {"1252", kItmCharSetAnsi},   {"1250", kItmCharSetEastEurope},
      {"1253", kItmCharSetGreek},   {"1251", kItmCharSetRussian}, {"1254", kItmCharSetTurkish},
      {"1257", kItmCharSetBaltic},  {"936", kItmCharSetGb2312},   {"950", kItmCharSetBig5},
      {"1255", kItmCharSetHebrew},  {"1256", kItmCharSetArabic},  {"874", kItmCharSetThai},
      {"949", kItmCharSetKorean},   {"1361", kItmCharSetKorean},
      {"1258", kItmCharSetNone},    // Vietnamese: a character set the printer does not know
      {"437", kItmCharSetNone},     // no character set at all
  };
  for (const auto& c : cases) {
    // If the value could not be set, the next line would be answered for the page of the previous
    // round, so the test stops. The code must also follow each new page, so a result kept from the
    // first call would fail.
    ASSERT_TRUE(VxpSetMachineValue("ANSICodePage", c.codePage));
    EXPECT_EQ(ItmGetAnsiCharSetCode(), c.code) << c.codePage;
  }
}

TEST_F(ItmCharSets, AuthCharSetsStoreTheAnsiCode) {
  ASSERT_TRUE(VxpSetMachineValue("ANSICodePage", "932"));
  RulesContext rc;
  ItmSetAuthCharSets(&rc.ctx, kItmAuthUserName);
  EXPECT_EQ(rc.Get(kItmId_vdmAuthUserNameCharSet), kItmCharSetShiftJis);
  // The mask named the user name alone, so the password's code must still be 0.
  EXPECT_EQ(rc.Get(kItmId_vdmAuthPasswordCharSet), 0u);

  ASSERT_TRUE(VxpSetMachineValue("ANSICodePage", "1251"));
  // With both bits given, the user name's earlier Shift JIS code is replaced as well: the call
  // overwrites and does not just fill empty items.
  ItmSetAuthCharSets(&rc.ctx, kItmAuthUserName | kItmAuthPassword);
  EXPECT_EQ(rc.Get(kItmId_vdmAuthUserNameCharSet), kItmCharSetRussian);
  EXPECT_EQ(rc.Get(kItmId_vdmAuthPasswordCharSet), kItmCharSetRussian);

  ItmSetCharSetCode(&rc.ctx, 1527);  // wdmMedia1NameCharSet
  EXPECT_EQ(rc.Get(1527), kItmCharSetRussian);
  ItmSetCharSetCode(nullptr, 1527);  // no context: nothing
}

class ItmAuthMask : public vrax_test::MachineTest {};

TEST_F(ItmAuthMask, FilledTextsUnderTheModes) {
  // The mask has 1 for the user name, 2 for the password and 4 for the key. The result keeps the
  // bits that were asked for, have a text and count in the current mode. Asking for 5 with
  // everything filled gives 1 + 4 = 5, and without secure mode asking for 7 loses the 4 and gives
  // 3.
  const struct {
    int mode;
    int secure;
    const char16_t* user;
    const char16_t* password;
    const char16_t* key;
    uint32_t which;
    uint32_t expected;
  } cases[] = {
      {1, 0, u"alice", u"", u"", 7, 1},          // a user name, no password, not secure
      {0, 1, u"alice", u"pw", u"key", 7, 0},     // authentication off
      {1, 1, u"alice", u"pw", u"key", 7, 7},
      {1, 0, u"alice", u"pw", u"key", 7, 3},     // the key counts only in secure mode
      {1, 1, u"", u"", u"key", 7, 4},
      {1, 1, u"alice", u"pw", u"key", 2, 2},     // only what was asked
      {1, 1, u"alice", u"pw", u"key", 5, 5},
      {1, 1, u"alice", u"pw", u"key", 0, 0},
      {1, 1, u"", u"", u"", 7, 0},
  };
  for (const auto& c : cases) {
    // A new context for each row keeps texts from an earlier row out of the ones that expect empty
    // items.
    RulesContext rc;
    rc.Set(kItmId_vdmPrnFuncAuthenticationMode, c.mode);
    rc.Set(kItmId_vdmPrnFuncAuthenticationSecureMode, c.secure);
    rc.SetText(kItmId_wdmAuthenticationUserName, c.user);
    rc.SetText(kItmId_wdmAuthenticationPassword, c.password);
    rc.SetText(kItmId_wdmAuthenticationNetworkKey, c.key);
    EXPECT_EQ(ItmGetAuthTextMask(&rc.ctx, c.which), c.expected)
        << "mode " << c.mode << " secure " << c.secure << " which " << c.which;
  }
  EXPECT_EQ(ItmGetAuthTextMask(nullptr, 7), 0u);
}

TEST_F(ItmAuthMask, LongestTextsAreSeen) {
  RulesContext rc;
  rc.Set(kItmId_vdmPrnFuncAuthenticationMode, 1);
  rc.Set(kItmId_vdmPrnFuncAuthenticationSecureMode, 1);
  // Texts that fill their items to the last byte before the terminator.
  rc.SetText(kItmId_wdmAuthenticationUserName, std::u16string(128, u'u'));
  rc.SetText(kItmId_wdmAuthenticationPassword, std::u16string(192, u'p'));
  rc.SetText(kItmId_wdmAuthenticationNetworkKey, std::u16string(40, u'k'));
  EXPECT_EQ(ItmGetAuthTextMask(&rc.ctx, 7), 7u);
}

TEST(ItmDecimalComma, LanguagesTwoToFifteen) {
  RulesContext rc;
  // The loop runs past both ends of the range, so 1 and 16 are checked as refused next to 2 and 15
  // as accepted.
  for (uint32_t language = 0; language <= 20; ++language) {
    rc.Set(kItmId_vdmLanguageID, language);
    EXPECT_EQ(ItmUsesDecimalComma(&rc.ctx), language >= 2 && language <= 15 ? 1 : 0) << language;
  }
  // Without a context there is no language to read, and the answer is 0, the same as for a
  // language with a decimal point.
  EXPECT_EQ(ItmUsesDecimalComma(nullptr), 0);
}

}  // namespace
