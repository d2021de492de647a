// Languages and text conversion: every row of the language table by number, code and Windows
// language id, the file-name and help-file languages, and the ANSI/wide conversions under the
// code pages 1252 and 932.
#include "common/store/env_lang.h"

#include <gtest/gtest.h>

#include <cstring>

#include <memory>

#include <string>

#include "common/store/env_identity.h"
#include "common/store/env_prndata.h"
#include "tests/store/env_test_context.h"
#include "tests/support/sample_printer.h"
#include "tests/support/test_machine.h"
#include "vxp/machine.h"

namespace {

std::u16string W(const WCHAR* s) { return s ? std::u16string(s) : std::u16string(u"(null)"); }

// The table as the driver's resource and help files know it, written out independently.
struct Row {
  uint16_t number;
  uint16_t primary;
  uint16_t sub;
  const WCHAR* code;
  const WCHAR* upper;
};
const Row kRows[] = {
    {0, 0x11, 0, u"jp", u"JP"},  {1, 0x09, 0, u"us", u"US"},  {2, 0x05, 0, u"cz", u"CZ"},
    {3, 0x06, 0, u"dn", u"DN"},  {4, 0x07, 0, u"gm", u"GM"},  {5, 0x0A, 0, u"sp", u"SP"},
    {6, 0x0C, 0, u"fr", u"FR"},  {7, 0x10, 0, u"it", u"IT"},  {8, 0x0E, 0, u"hn", u"HN"},
    {9, 0x13, 0, u"dt", u"DT"},  {10, 0x14, 0, u"nw", u"NW"}, {11, 0x15, 0, u"pl", u"PL"},
    {12, 0x16, 0, u"pr", u"PR"}, {13, 0x0B, 0, u"fn", u"FN"}, {14, 0x1D, 0, u"sw", u"SW"},
    {16, 0x04, 2, u"cs", u"CS"}, {17, 0x04, 1, u"ct", u"CT"}, {18, 0x12, 0, u"kr", u"KR"},
    {15, 0x19, 0, u"ru", u"RU"},
};

TEST(EnvLanguageTable, RowsInLookupOrder) {
  const LanguageEntry* table = EnvGetLanguageTable();
  ASSERT_NE(table, nullptr);
  for (int i = 0; i < kEnvLanguageCount; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(table[i].number, kRows[i].number);
    EXPECT_EQ(table[i].primaryLangId, kRows[i].primary);
    EXPECT_EQ(table[i].subLangId, kRows[i].sub);
    EXPECT_EQ(W(table[i].code), W(kRows[i].code));
  }
  const LanguageEntry& end = table[kEnvLanguageCount];
  EXPECT_EQ(end.number, 0xFFFF);
  EXPECT_EQ(end.primaryLangId, 0xFFFF);
  EXPECT_EQ(end.code, nullptr);
}

TEST(EnvLanguageTable, EveryRowByNumberCodeAndLangId) {
  for (const Row& r : kRows) {
    SCOPED_TRACE(std::to_string(r.number));
    EXPECT_EQ(EnvIsLanguageInTable(r.number), 1);
    EXPECT_EQ(EnvIsLanguageInTable(r.number + 0x10000u), 1);  // 16-bit compare
    uint16_t sub = 0xEE;
    EXPECT_EQ(EnvGetLangIdOfLanguage(r.number, &sub), r.primary);
    EXPECT_EQ(sub, r.sub);
    EXPECT_EQ(EnvGetLangIdOfLanguage(r.number + 0x300u, nullptr), r.primary);  // low 8 bits
    EXPECT_EQ(EnvGetPrimaryLangId(r.number), r.primary);

    EXPECT_EQ(EnvFindLanguageByCode(r.code), r.number);
    EXPECT_EQ(EnvFindLanguageByCode(r.upper), r.number);
    EXPECT_EQ(W(EnvNormalizeLanguageCode(r.upper)), W(r.code));

    // By Windows language id, as a user locale gives it.
    EXPECT_EQ(EnvFindLanguageByLangId(r.primary, r.sub), r.number);
    LCID lcid = static_cast<LCID>(r.primary | (r.sub << 10));
    EXPECT_EQ(EnvGetLanguageOfLcid(lcid), r.number);
    EXPECT_EQ(EnvGetLanguageOfLcid(lcid | 0x20000u), r.number);  // sort id ignored
  }
}

TEST(EnvLanguageTable, Misses) {
  EXPECT_EQ(EnvFindLanguageByCode(u"JP"), 0);
  EXPECT_EQ(EnvFindLanguageByCode(u"xx"), 1);
  EXPECT_EQ(EnvFindLanguageByCode(u"u"), 1);
  EXPECT_EQ(EnvFindLanguageByCode(u"usa"), 1);
  EXPECT_EQ(EnvFindLanguageByCode(nullptr), 1);
  EXPECT_EQ(W(EnvNormalizeLanguageCode(u"xx")), u"us");
  EXPECT_EQ(W(EnvNormalizeLanguageCode(nullptr)), u"us");

  EXPECT_EQ(EnvIsLanguageInTable(19), 0);
  EXPECT_EQ(EnvIsLanguageInTable(0xFFFF), 0);
  uint16_t sub = 0xEE;
  EXPECT_EQ(EnvGetLangIdOfLanguage(19, &sub), 0);
  EXPECT_EQ(sub, 0);

  // A sublanguage must be named by the row: German (Germany) finds nothing, Chinese with
  // sublanguage 0 finds the first Chinese row.
  struct Case {
    uint16_t primary, sub, number;
  };
  const Case cases[] = {{0x07, 1, 0xFFFF}, {0x04, 0, 16}, {0x04, 3, 0xFFFF},
                        {0x09, 1, 0xFFFF}, {0x2A, 0, 0xFFFF}};
  for (const Case& c : cases)
    EXPECT_EQ(EnvFindLanguageByLangId(c.primary, c.sub), c.number) << c.primary << " " << c.sub;
}

class EnvUserLanguageTest : public vrax_test::MachineTest {};

TEST_F(EnvUserLanguageTest, FromTheUserLocale) {
  struct Case {
    const char* lcid;
    uint16_t number;
  };
  const Case cases[] = {{"2052", 16},     // 0x0804 Chinese (simplified): "cs"
                        {"1028", 17},     // 0x0404 Chinese (traditional): "ct"
                        {"1031", 0xFFFF}, // 0x0407 German (Germany)
                        {"1041", 0xFFFF}, // 0x0411 Japanese (Japan): sublanguage 1
                        {"17", 0},        // 0x0011 Japanese, neutral
                        {"1033", 0xFFFF}};
  for (const Case& c : cases) {
    ASSERT_TRUE(VxpSetMachineValue("LCID", c.lcid));
    EXPECT_EQ(EnvGetUserDefaultLanguage(), c.number) << c.lcid;
  }
}

TEST(EnvLanguageFiles, LanguageOfFileName) {
  struct Case {
    const WCHAR* name;
    uint16_t number;
    const WCHAR* code;
  };
  const Case cases[] = {
      {u"QX19R1us.HLP", 1, u"us"},
      {u"VRAXfr.hlp", 6, u"fr"},
      {u"C:\\help\\QX19R1JP.chm", 0, u"jp"},
      {u"ruhelp.r.hlp", 1, u"us"},    // ".r" before the last '.'
      {u"guideRU.x", 15, u"ru"},
      {u"x.hlp", 1, u"us"},           // fewer than two characters
      {u"C:\\ab\\c.hlp", 1, u"us"},   // the folder's letters do not count
      {u"C:\\a.b\\helpcs", 1, u"us"}, // the folder's '.' is not an extension
      {u"noextension", 1, u"us"},
      {u"QX19R1xx.hlp", 1, u"us"},
      {u"", 1, u"us"},
      {nullptr, 1, u"us"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(EnvLanguageOfFileName(c.name), c.number) << static_cast<bool>(c.name);
    EXPECT_EQ(W(EnvLanguageCodeOfFileName(c.name)), W(c.code));
  }
}

// ---- Languages of a context ----

TEST(EnvContextLanguage, CodeOfLanguageSetting) {
  env_test::TestContext ctx(nullptr, true);
  struct Case {
    uint8_t id;
    const WCHAR* code;
  };
  const Case cases[] = {{15, u"ru"}, {19, u"us"}, {0, u"jp"}, {16, u"cs"}, {18, u"kr"},
                        {1, u"us"},  {255, u"us"}};
  constexpr size_t kLanguageIdOffset = 578;  // vdmLanguageID in the device mode
  for (const Case& c : cases) {
    ctx.settings()[kLanguageIdOffset] = c.id;
    EXPECT_EQ(W(EnvGetLanguageCode(ctx.get())), W(c.code)) << int(c.id);
    EXPECT_EQ(W(EnvGetContextLanguageCode(ctx.get())), W(c.code)) << int(c.id);
  }
  EXPECT_EQ(W(EnvGetLanguageCode(nullptr)), u"us");
  env_test::TestContext partial;  // no settings
  EXPECT_EQ(W(EnvGetLanguageCode(partial.get())), u"us");
}

class EnvHelpLanguageTest : public vrax_test::MachineTest {
 protected:
  HANDLE Install(const char16_t* help) {
    vrax_test::SamplePrinterOptions options;
    options.helpFile = help;
    if (!vrax_test::InstallSamplePrinter(u"Sample", options)) return nullptr;
    printer_ = vrax_test::OpenSamplePrinter(u"Sample");
    return printer_;
  }
  void TearDown() override {
    if (printer_) ClosePrinter(printer_);
  }
  HANDLE printer_ = nullptr;
};

TEST_F(EnvHelpLanguageTest, DriverHelpFile) {
  ASSERT_NE(Install(u"QX19R1fr.HLP"), nullptr);
  env_test::TestContext ctx(printer_);
  EXPECT_EQ(EnvGetDriverHelpLanguage(ctx.get()), 6);
  EXPECT_EQ(W(EnvGetDriverHelpLanguageCode(ctx.get())), u"fr");
  EXPECT_EQ(W(ctx.work().scratchText), u"QX19R1fr.HLP");  // read into the scratch text
  env_test::TestContext none;  // no printer: no driver record
  EXPECT_EQ(EnvGetDriverHelpLanguage(none.get()), 1);
  EXPECT_EQ(W(EnvGetDriverHelpLanguageCode(none.get())), u"us");
  EXPECT_EQ(EnvGetDriverHelpLanguage(nullptr), 1);
}

TEST_F(EnvHelpLanguageTest, NoDriverHelpFile) {
  ASSERT_NE(Install(u""), nullptr);
  env_test::TestContext ctx(printer_);
  EXPECT_EQ(EnvGetDriverHelpLanguage(ctx.get()), 1);
  EXPECT_EQ(W(EnvGetDriverHelpLanguageCode(ctx.get())), u"us");
}

TEST_F(EnvHelpLanguageTest, PrinterHelpFileName) {
  ASSERT_NE(Install(u"QX19R1us.HLP"), nullptr);
  env_test::TestContext ctx(printer_);
  // Nothing stored yet.
  EXPECT_EQ(EnvGetPrinterHelpLanguage(ctx.get()), 1);
  EXPECT_EQ(W(EnvGetPrinterHelpLanguageCode(ctx.get())), u"us");
  const WCHAR name[] = u"QX19R1sp.hlp";
  ASSERT_EQ(EnvSetPrinterDataString(printer_, name, sizeof name, kEnvHelpFileValue), 1);
  EXPECT_EQ(EnvGetPrinterHelpLanguage(ctx.get()), 5);
  EXPECT_EQ(W(EnvGetPrinterHelpLanguageCode(ctx.get())), u"sp");
  const WCHAR odd[] = u"help";
  ASSERT_EQ(EnvSetPrinterDataString(printer_, odd, sizeof odd, kEnvHelpFileValue), 1);
  EXPECT_EQ(EnvGetPrinterHelpLanguage(ctx.get()), 1);
  EXPECT_EQ(W(EnvGetPrinterHelpLanguageCode(ctx.get())), u"us");
}

// ---- ANSI and wide text ----

class EnvConvertTest : public vrax_test::MachineTest {
 protected:
  void CodePage(const char* cp) { ASSERT_TRUE(VxpSetMachineValue("ANSICodePage", cp)); }
};

TEST_F(EnvConvertTest, Cp1252BothWays) {
  CodePage("1252");
  const char ansi[] = "Gr\xFC\xDF" "e \x80";
  WCHAR wide[16];
  EXPECT_EQ(EnvAnsiToWide(wide, 16, ansi, 0), wide);
  EXPECT_EQ(W(wide), u"Grüße €");
  char back[16];
  EXPECT_EQ(EnvWideToAnsi(back, sizeof back, wide, 0), back);
  EXPECT_EQ(std::string(back), std::string(ansi));
}

TEST_F(EnvConvertTest, Cp932BothWays) {
  CodePage("932");
  const char ansi[] = "\x93\xFA\x96\x7B\x8C\xEA" "A";  // 日本語A in Shift-JIS
  WCHAR wide[16];
  EnvAnsiToWide(wide, 16, ansi, 0);
  EXPECT_EQ(W(wide), u"日本語A");
  char back[16];
  EnvWideToAnsi(back, sizeof back, wide, 0);
  EXPECT_EQ(std::string(back), std::string(ansi));

  // Four wide characters need eight bytes: "the wide length + 1" would be too small, so the
  // whole-text form uses the capacity it is given.
  char exact[8];
  EnvWideToAnsi(exact, sizeof exact, u"日本語", 0);
  EXPECT_EQ(std::string(exact), std::string("\x93\xFA\x96\x7B\x8C\xEA"));

  // A cut falls between characters, never inside one, and the output stays terminated.
  struct Case {
    int length;
    const char* expect;
  };
  const Case cases[] = {{1, ""}, {2, ""}, {3, "\x93\xFA"}, {4, "\x93\xFA"},
                        {5, "\x93\xFA\x96\x7B"}, {7, "\x93\xFA\x96\x7B\x8C\xEA"}};
  for (const Case& c : cases) {
    char out[16];
    for (char& ch : out) ch = '#';
    EnvWideToAnsi(out, sizeof out, u"日本語", c.length);
    EXPECT_EQ(std::string(out), std::string(c.expect)) << c.length;
    for (int i = static_cast<int>(std::string(c.expect).size()); i < c.length; ++i) {
      EXPECT_EQ(out[i], 0) << i;
    }
    EXPECT_EQ(out[c.length], '#') << c.length;
  }
}

// A fixed-size field without a terminator (a 9-byte user code) is read no further than its
// size: the source sits in a heap block of exactly 9 bytes, so a read past it is a fault.
TEST_F(EnvConvertTest, AnsiToWideReadsNoFurtherThanTheLength) {
  CodePage("1252");
  std::unique_ptr<char[]> field(new char[9]);
  std::memcpy(field.get(), "123456789", 9);
  WCHAR out[16];
  EnvAnsiToWide(out, 16, field.get(), 9);
  EXPECT_EQ(W(out), W(u"12345678"));
  EnvAnsiToWide(out, 9, field.get(), 0);  // no length: the capacity bounds the read too
  EXPECT_EQ(W(out), W(u"12345678"));
}

// Length 4 with a longer source gives three characters and a terminator; nothing is written
// past the smaller of length and capacity.
TEST_F(EnvConvertTest, AnsiToWideBounds) {
  CodePage("1252");
  struct Case {
    int length;
    size_t capacity;
    const WCHAR* expect;
  };
  const Case cases[] = {{4, 16, u"abc"},    {0, 16, u"abcdefgh"}, {-3, 16, u"abcdefgh"},
                        {9, 16, u"abcdefgh"}, {20, 16, u"abcdefgh"}, {0, 5, u"abcd"},
                        {12, 3, u"ab"},     {1, 16, u""}};
  for (const Case& c : cases) {
    WCHAR out[20];
    for (WCHAR& ch : out) ch = u'#';
    EnvAnsiToWide(out, c.capacity, "abcdefgh", c.length);
    EXPECT_EQ(W(out), W(c.expect)) << c.length << " " << c.capacity;
    size_t limit = c.length < 1 ? 9 : static_cast<size_t>(c.length);
    if (limit > c.capacity) limit = c.capacity;
    for (size_t i = limit; i < 20; ++i) EXPECT_EQ(out[i], u'#') << i;
  }
  WCHAR out[4] = {u'#', u'#', u'#', u'#'};
  EnvAnsiToWide(out, 4, nullptr, 0);
  EXPECT_EQ(out[0], 0);
  EXPECT_EQ(EnvAnsiToWide(nullptr, 4, "a", 0), nullptr);
  out[0] = u'#';
  EnvAnsiToWide(out, 0, "a", 0);
  EXPECT_EQ(out[0], u'#');
}

// Length 0 converts the whole text with its terminator; the used bytes are zero-filled.
TEST_F(EnvConvertTest, WideToAnsiBounds) {
  CodePage("1252");
  struct Case {
    int length;
    size_t capacity;
    const char* expect;
    size_t zeroed;  // bytes that must be zero after the text
  };
  const Case cases[] = {{0, 16, "abcdefgh", 16}, {9, 16, "abcdefgh", 9}, {4, 16, "abc", 4},
                        {20, 6, "abcde", 6},     {1, 16, "", 1}};
  for (const Case& c : cases) {
    char out[24];
    for (char& ch : out) ch = '#';
    EnvWideToAnsi(out, c.capacity, u"abcdefgh", c.length);
    std::string text(out);
    EXPECT_EQ(text, std::string(c.expect)) << c.length;
    for (size_t i = text.size(); i < c.zeroed; ++i) EXPECT_EQ(out[i], 0) << c.length << " " << i;
    for (size_t i = c.zeroed; i < sizeof out; ++i) EXPECT_EQ(out[i], '#') << c.length << " " << i;
  }
  char out[4] = {'#', '#', '#', '#'};
  EnvWideToAnsi(out, 4, nullptr, 0);
  EXPECT_EQ(std::string(out, 4), std::string(4, '\0'));
  EXPECT_EQ(EnvWideToAnsi(nullptr, 4, u"a", 0), nullptr);
}

TEST_F(EnvConvertTest, NotTheShell) {
  // The test program runs as the platform's host program, not explorer.exe.
  EXPECT_EQ(EnvIsExplorerProcess(), 0);
}

}  // namespace
