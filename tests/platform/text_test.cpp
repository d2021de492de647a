// Code pages, lead bytes, charset info, string helpers and the bounded formatter.
#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/test_machine.h"
#include "vxp/errors.h"
#include "vxp/machine.h"
#include "vxp/text.h"

namespace {

using vrax_test::MachineTest;

// The first call has no buffer and returns the size, the second converts. The length is passed
// explicitly, so the result carries no terminator. A failed or empty conversion gives an empty
// string, which the caller then sees as a mismatch.
std::u16string ToWide(UINT cp, const std::string& bytes) {
  int n = MultiByteToWideChar(cp, 0, bytes.data(), static_cast<int>(bytes.size()), nullptr, 0);
  std::u16string w(static_cast<size_t>(n > 0 ? n : 0), u'\0');
  if (n > 0) MultiByteToWideChar(cp, 0, bytes.data(), static_cast<int>(bytes.size()), w.data(), n);
  return w;
}

// used_default is null unless a caller wants it, because a UTF-8 conversion refuses a pointer
// there (see BadConversionCallsFailCleanly). Both calls get it, so the value left in it is that of
// the second, real conversion.
std::string ToBytes(UINT cp, const std::u16string& w, BOOL* used_default = nullptr) {
  int n = WideCharToMultiByte(cp, 0, w.data(), static_cast<int>(w.size()), nullptr, 0, nullptr,
                              used_default);
  std::string b(static_cast<size_t>(n > 0 ? n : 0), '\0');
  if (n > 0)
    WideCharToMultiByte(cp, 0, w.data(), static_cast<int>(w.size()), b.data(), n, nullptr,
                        used_default);
  return b;
}

// ---- Code pages ----

struct RoundTripCase {
  // The text and the bytes must be an exact pair, since a row is checked in both directions. Both
  // are turned into strings up to their first zero, so a row cannot contain an embedded one.
  UINT cp;
  const char16_t* text;
  const char* bytes;
};

TEST_F(MachineTest, CodePagesRoundTrip) {
  // The rows with trail byte 0x5C matter for paths: that byte is the code of the backslash, and a
  // converter that took single bytes for ASCII would split the character. The plain ASCII rows and
  // the last one go together: text that is all ASCII comes through byte for byte, but one euro
  // sign is enough to need the table.
  const RoundTripCase cases[] = {
      {932, u"日本語", "\x93\xFA\x96\x7B\x8C\xEA"},
      {932, u"ｶﾀｶﾅ", "\xB6\xC0\xB6\xC5"},                   // half-width katakana: one byte each
      {932, u"表示ソフト", "\x95\x5C\x8E\xA6\x83\x5C\x83\x74\x83\x67"},  // trail byte 0x5C
      {932, u"A①～\\", "A\x87\x40\x81\x60\x5C"},
      {936, u"中文", "\xD6\xD0\xCE\xC4"},
      {949, u"한국", "\xC7\xD1\xB1\xB9"},
      {950, u"中文", "\xA4\xA4\xA4\xE5"},
      {1252, u"€Šœ\u00A0Ÿ", "\x80\x8A\x9C\xA0\x9F"},
      {1252, u"\u0081\u008D\u008F\u0090\u009D", "\x81\x8D\x8F\x90\x9D"},  // unassigned: C1
      {1250, u"Łódź", "\xA3\xF3\x64\x9F"},
      {1251, u"Привет", "\xCF\xF0\xE8\xE2\xE5\xF2"},
      {65001, u"é€\U0001F600", "\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80"},
      // Plain ASCII, control characters, backslash and tilde included, is kept as it is.
      {1252, u"Name=Value 42\t\x01\x7F", "Name=Value 42\t\x01\x7F"},
      {932, u"C:\\Path~1\\x.ini", "C:\\Path~1\\x.ini"},
      {949, u"key_09", "key_09"},
      {20127, u"~ \x1F", "~ \x1F"},
      {437, u"ASCII", "ASCII"},
      {1252, u"abc€", "abc\x80"},  // one character past ASCII: the whole text is converted
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.cp);
    EXPECT_EQ(ToBytes(c.cp, c.text), std::string(c.bytes));
    EXPECT_EQ(ToWide(c.cp, c.bytes), std::u16string(c.text));
  }
}

TEST_F(MachineTest, AnsiCodePageComesFromTheMachine) {
  EXPECT_EQ(GetACP(), 1252u);
  EXPECT_EQ(GetOEMCP(), 437u);
  // The ANSI and the OEM page are separate machine values, and both must be set. CP_ACP and
  // CP_OEMCP are then resolved through them, and IsDBCSLeadByte follows the ANSI page: 0x93 is a
  // lead byte in 932.
  ASSERT_TRUE(VxpSetMachineValue("ANSICodePage", "932"));
  ASSERT_TRUE(VxpSetMachineValue("OEMCodePage", "932"));
  EXPECT_EQ(GetACP(), 932u);
  EXPECT_EQ(ToWide(CP_ACP, "\x93\xFA"), u"日");
  EXPECT_EQ(ToBytes(CP_OEMCP, u"日"), "\x93\xFA");
  EXPECT_TRUE(IsDBCSLeadByte(0x93));
}

struct LeadCase {
  UINT cp;
  BYTE b;
  BOOL lead;
};

TEST_F(MachineTest, LeadBytesPerCodePage) {
  // Page 932 has two lead byte ranges, 0x81 to 0x9F and 0xE0 to 0xFC, and the rows test both sides
  // of their edges. Between them lie the one-byte katakana such as 0xB6. UTF-8 is not a
  // double-byte page, so 0xE3 is no lead byte although it starts a longer sequence.
  const LeadCase cases[] = {
      {932, 0x80, FALSE}, {932, 0x81, TRUE},  {932, 0x9F, TRUE},  {932, 0xA0, FALSE},
      {932, 0xB6, FALSE}, {932, 0xDF, FALSE}, {932, 0xE0, TRUE},  {932, 0xFC, TRUE},
      {932, 0xFD, FALSE}, {932, 0x5C, FALSE}, {936, 0x80, FALSE}, {936, 0x81, TRUE},
      {936, 0xFE, TRUE},  {936, 0xFF, FALSE}, {949, 0xB0, TRUE},  {950, 0xA4, TRUE},
      {950, 0x7F, FALSE}, {1252, 0x81, FALSE}, {1251, 0xE0, FALSE}, {65001, 0xE3, FALSE},
  };
  for (const auto& c : cases) EXPECT_EQ(IsDBCSLeadByteEx(c.cp, c.b), c.lead) << c.cp << " " << int(c.b);
  EXPECT_FALSE(IsDBCSLeadByte(0x81));  // the machine's page is 1252
  SetLastError(0);
  // FALSE is also the normal answer for a single byte, so the last error is what marks the unknown
  // page.
  EXPECT_FALSE(IsDBCSLeadByteEx(12345, 0x81));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
}

TEST_F(MachineTest, TwoCallSizesAndShortBuffers) {
  // -1 counts the terminator, an explicit length does not.
  EXPECT_EQ(MultiByteToWideChar(932, 0, "\x93\xFA" "A", -1, nullptr, 0), 3);
  // The literal is written in two pieces because a hex escape takes all the hex digits that
  // follow: without the break the A would be read as part of \xFA. Three bytes make two characters
  // here, and three with the terminator above.
  EXPECT_EQ(MultiByteToWideChar(932, 0, "\x93\xFA" "A", 3, nullptr, 0), 2);
  EXPECT_EQ(WideCharToMultiByte(932, 0, u"日A", -1, nullptr, 0, nullptr, nullptr), 4);
  EXPECT_EQ(WideCharToMultiByte(932, 0, u"日A", 2, nullptr, 0, nullptr, nullptr), 3);

  WCHAR w[4] = {u'#', u'#', u'#', u'#'};
  // The array has 4 units but the call is told 3, which is exactly enough for two characters and
  // the terminator. The marker in the fourth shows that nothing is written past the stated size.
  EXPECT_EQ(MultiByteToWideChar(932, 0, "\x93\xFA" "A", -1, w, 3), 3);
  EXPECT_EQ(std::u16string(w), u"日A");
  EXPECT_EQ(w[3], u'#');
  std::fill(w, w + 4, u'#');
  SetLastError(0);
  EXPECT_EQ(MultiByteToWideChar(932, 0, "abcdef", -1, w, 2), 0);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
  EXPECT_EQ(w[2], u'#');

  // A cut output never ends in half a double-byte character.
  char b[4] = {'#', '#', '#', '#'};
  SetLastError(0);
  // The A takes one of the two bytes, and the next character needs two. The call fails and leaves
  // the second byte as it was instead of storing a lone lead byte. With 4 bytes, 1 + 2 + 1 for the
  // terminator fit exactly below.
  EXPECT_EQ(WideCharToMultiByte(932, 0, u"A日本", -1, b, 2, nullptr, nullptr), 0);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
  EXPECT_EQ(b[0], 'A');
  EXPECT_EQ(b[1], '#');
  EXPECT_EQ(WideCharToMultiByte(932, 0, u"A日", -1, b, 4, nullptr, nullptr), 4);
  EXPECT_STREQ(b, "A\x93\xFA");
}

struct InvalidCase {
  UINT cp;
  // The length is taken with strlen, so a sequence with a zero byte cannot be put into this table.
  const char* bytes;
  const char16_t* lenient;  // without MB_ERR_INVALID_CHARS
};

TEST_F(MachineTest, InvalidInputFlagRefusesWhatLenientModeReplaces) {
  // Lenient mode replaces as little as it can. A cut UTF-8 sequence such as E2 82 becomes one
  // U+FFFD and the x behind it is kept, while in an encoded surrogate each of the three bytes is
  // replaced. In 932 a lead byte with a bad trail byte costs one replacement, and the trail byte
  // is read again as a character of its own, here a space.
  const InvalidCase cases[] = {
      {65001, "a\xC3", u"a\uFFFD"},             // cut sequence
      {65001, "\xC0\xAF", u"\uFFFD\uFFFD"},     // overlong
      {65001, "\xED\xA0\x80", u"\uFFFD\uFFFD\uFFFD"},  // encoded surrogate
      {65001, "\xF4\x90\x80\x80", u"\uFFFD\uFFFD\uFFFD\uFFFD"},  // above U+10FFFF
      {65001, "\xE2\x82x", u"\uFFFDx"},
      {932, "\x81", u"\u30FB"},                 // lead byte at the end
      {932, "\x81\x20", u"\u30FB "},            // bad trail byte is read again
      {20127, "a\xE9", u"a?"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.bytes);
    int len = static_cast<int>(std::strlen(c.bytes));
    WCHAR w[16];
    SetLastError(0);
    // With the flag the same bytes make the whole call fail, so a caller can tell damaged input
    // from text that really contains a replacement character.
    EXPECT_EQ(MultiByteToWideChar(c.cp, MB_ERR_INVALID_CHARS, c.bytes, len, w, 16), 0);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NO_UNICODE_TRANSLATION));
    int n = MultiByteToWideChar(c.cp, 0, c.bytes, len, w, 16);
    EXPECT_EQ(std::u16string(w, static_cast<size_t>(n > 0 ? n : 0)), std::u16string(c.lenient));
  }
  // The unassigned 1252 positions are valid characters, not errors.
  WCHAR w[2];
  EXPECT_EQ(MultiByteToWideChar(1252, MB_ERR_INVALID_CHARS, "\x81", 1, w, 2), 1);
}

TEST_F(MachineTest, UnmappableCharactersUseTheDefaultCharacter) {
  // The flag starts as TRUE so that the first conversion, which replaces nothing, has to clear it.
  // An implementation that only ever sets it would fail here.
  BOOL used = TRUE;
  EXPECT_EQ(ToBytes(1252, u"a", &used), "a");
  EXPECT_FALSE(used);
  EXPECT_EQ(ToBytes(1252, u"aあ€", &used), "a?\x80");
  EXPECT_TRUE(used);
  // The emoji is a surrogate pair of two units but one character, so it gives one question mark
  // and not two.
  EXPECT_EQ(ToBytes(1252, u"\U0001F600", &used), "?");  // one default for a whole pair
  char b[8];
  used = FALSE;
  // The caller's default character takes the place of the question mark. Page 1251 is Cyrillic and
  // has no é, so x* comes out.
  EXPECT_EQ(WideCharToMultiByte(1251, 0, u"xé", 2, b, 8, "*", &used), 2);
  EXPECT_EQ(std::string(b, 2), "x*");
  EXPECT_TRUE(used);
  // A double-byte default character of the target page.
  EXPECT_EQ(WideCharToMultiByte(932, 0, u"é", 1, b, 8, "\x81\x45", nullptr), 2);
  EXPECT_EQ(std::string(b, 2), "\x81\x45");
  // UTF-8: lone surrogates become U+FFFD, or fail with WC_ERR_INVALID_CHARS.
  EXPECT_EQ(ToBytes(65001, u"\xD800x"), "\xEF\xBF\xBDx");
  SetLastError(0);
  EXPECT_EQ(WideCharToMultiByte(65001, WC_ERR_INVALID_CHARS, u"\xD800", 1, b, 8, nullptr, nullptr), 0);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NO_UNICODE_TRANSLATION));
}

struct BadCallCase {
  const char* what;
  int result;
  DWORD error;
};

TEST_F(MachineTest, BadConversionCallsFailCleanly) {
  char b[8];
  WCHAR w[8];
  BOOL used;
  // The calls run while the table is being built, in the order of the rows, so the table stores
  // their results. In UTF-8 each character can be encoded, which leaves no use for a default
  // character or a used flag; passing either is an error.
  const BadCallCase cases[] = {
      {"null source", MultiByteToWideChar(1252, 0, nullptr, 3, w, 8), ERROR_INVALID_PARAMETER},
      {"zero length", MultiByteToWideChar(1252, 0, "a", 0, w, 8), ERROR_INVALID_PARAMETER},
      {"length -2", MultiByteToWideChar(1252, 0, "a", -2, w, 8), ERROR_INVALID_PARAMETER},
      {"null dst with size", MultiByteToWideChar(1252, 0, "a", 1, nullptr, 8), ERROR_INVALID_PARAMETER},
      {"unknown page", MultiByteToWideChar(4242, 0, "a", 1, w, 8), ERROR_INVALID_PARAMETER},
      {"utf-8 flags", MultiByteToWideChar(65001, MB_PRECOMPOSED, "a", 1, w, 8), ERROR_INVALID_FLAGS},
      {"unknown flag", MultiByteToWideChar(1252, 0x100, "a", 1, w, 8), ERROR_INVALID_FLAGS},
      {"utf-8 default", WideCharToMultiByte(65001, 0, u"a", 1, b, 8, "?", nullptr), ERROR_INVALID_PARAMETER},
      {"utf-8 used", WideCharToMultiByte(65001, 0, u"a", 1, b, 8, nullptr, &used), ERROR_INVALID_PARAMETER},
      {"negative size", WideCharToMultiByte(1252, 0, u"a", 1, b, -1, nullptr, nullptr), ERROR_INVALID_PARAMETER},
      {"wc unknown flag", WideCharToMultiByte(1252, 0x8000, u"a", 1, b, 8, nullptr, nullptr), ERROR_INVALID_FLAGS},
  };
  // Each call ran before its error was read back; re-run to check the last error one by one.
  for (const auto& c : cases) EXPECT_EQ(c.result, 0) << c.what;
  // The last error holds just the latest failure, so the calls are repeated singly with the error
  // cleared before each.
  SetLastError(0);
  EXPECT_EQ(MultiByteToWideChar(4242, 0, "a", 1, w, 8), 0);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  SetLastError(0);
  EXPECT_EQ(MultiByteToWideChar(65001, MB_PRECOMPOSED, "a", 1, w, 8), 0);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_FLAGS));
  SetLastError(0);
  EXPECT_EQ(WideCharToMultiByte(65001, 0, u"a", 1, b, 8, "?", nullptr), 0);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
}

TEST_F(MachineTest, ConversionsAreSafeAcrossThreads) {
  std::vector<std::thread> threads;
  std::vector<int> bad(4, 0);
  for (int t = 0; t < 4; ++t) {
    // t is captured by value because the loop variable changes and goes away while the thread
    // runs. bad is shared by reference, but it has its full size from the start and each thread
    // writes only its own element, so no lock is needed.
    threads.emplace_back([t, &bad] {
      // Odd threads use a double-byte page and even ones a single-byte page, so two different
      // tables are in use at the same time.
      UINT cp = t % 2 ? 932 : 1251;
      std::u16string text = t % 2 ? u"日本語ｶﾀｶﾅ表" : u"Привет мир";
      for (int i = 0; i < 300; ++i)
        if (ToWide(cp, ToBytes(cp, text)) != text) ++bad[t];
    });
  }
  // The counters may be read only after all threads have been joined. A thread object that is
  // destroyed unjoined would also end the program.
  for (auto& th : threads) th.join();
  for (int b : bad) EXPECT_EQ(b, 0);
}

// ---- Kernel-style conversions ----

TEST_F(MachineTest, RtlConversionsUseTheAnsiPageAndCutOnCharacters) {
  ASSERT_TRUE(VxpSetMachineValue("ANSICodePage", "932"));
  WCHAR w[8] = {};
  // 99 cannot be the true count, so the check below proves that the call wrote it.
  ULONG got = 99;
  // These functions measure the wide side in bytes. Two characters come back as 4, and the
  // capacity is sizeof w and not its number of elements.
  EXPECT_EQ(RtlMultiByteToUnicodeN(w, sizeof w, &got, "\x93\xFA" "A", 3), STATUS_SUCCESS);
  EXPECT_EQ(got, 4u);
  EXPECT_EQ(std::u16string(w, 2), u"日A");
  // A short output is cut without an error status; an odd byte capacity holds whole units.
  WCHAR one[2] = {u'#', u'#'};
  // Three bytes hold one whole unit of two bytes, and the odd byte stays unused. The status is
  // still STATUS_SUCCESS, so a caller has to look at the count to notice the cut.
  EXPECT_EQ(RtlMultiByteToUnicodeN(one, 3, &got, "ab", 2), STATUS_SUCCESS);
  EXPECT_EQ(got, 2u);
  EXPECT_EQ(one[0], u'a');
  EXPECT_EQ(one[1], u'#');

  char b[4] = {'#', '#', '#', '#'};
  EXPECT_EQ(RtlUnicodeToMultiByteN(b, 4, &got, u"日本語", 6), STATUS_SUCCESS);
  EXPECT_EQ(got, 4u);
  EXPECT_EQ(std::string(b, 4), "\x93\xFA\x96\x7B");
  char c3[3] = {'#', '#', '#'};
  // The first character fills two of the three bytes. The second would need two more, so the last
  // byte keeps its marker and the count is 2.
  EXPECT_EQ(RtlUnicodeToMultiByteN(c3, 3, &got, u"日本", 4), STATUS_SUCCESS);
  EXPECT_EQ(got, 2u);  // the second character does not fit whole
  EXPECT_EQ(c3[2], '#');
  // A null output is an error when a capacity is given. With capacity 0, as in the next call,
  // there is nothing to write, and the count pointer may be null.
  EXPECT_EQ(RtlUnicodeToMultiByteN(nullptr, 4, &got, u"a", 2), STATUS_INVALID_PARAMETER);
  EXPECT_EQ(RtlMultiByteToUnicodeN(w, 0, nullptr, "a", 1), STATUS_SUCCESS);
}

// ---- Charset info ----

struct CharsetCase {
  UINT cp;
  UINT charset;
};

TEST(TextCharset, TranslatesBetweenCodePagesAndCharsets) {
  const CharsetCase cases[] = {
      {1252, ANSI_CHARSET},        {932, SHIFTJIS_CHARSET},   {949, HANGEUL_CHARSET},
      {936, GB2312_CHARSET},       {950, CHINESEBIG5_CHARSET}, {1253, GREEK_CHARSET},
      {1254, TURKISH_CHARSET},     {1255, HEBREW_CHARSET},    {1256, ARABIC_CHARSET},
      {1257, BALTIC_CHARSET},      {1251, RUSSIAN_CHARSET},   {874, THAI_CHARSET},
      {1250, EASTEUROPE_CHARSET},
  };
  for (const auto& c : cases) {
    CHARSETINFO ci;
    // The first parameter is declared as a pointer, but for a code page or a charset the number
    // itself is passed in it. Going through uintptr_t widens it to pointer size first. Only with
    // TCI_SRCFONTSIG does it point to a real value, as further down.
    ASSERT_TRUE(TranslateCharsetInfo(reinterpret_cast<DWORD*>(static_cast<uintptr_t>(c.cp)), &ci,
                                     TCI_SRCCODEPAGE)) << c.cp;
    EXPECT_EQ(ci.ciCharset, c.charset);
    EXPECT_EQ(ci.ciACP, c.cp);
    CHARSETINFO back;
    ASSERT_TRUE(TranslateCharsetInfo(reinterpret_cast<DWORD*>(static_cast<uintptr_t>(c.charset)),
                                     &back, TCI_SRCCHARSET));
    EXPECT_EQ(back.ciACP, c.cp);
    // The signature found by the first lookup is fed back as the key of the third. The three ways
    // into the table must therefore lead to the same row.
    DWORD sig = ci.fs.fsCsb[0];
    CHARSETINFO by_sig;
    ASSERT_TRUE(TranslateCharsetInfo(&sig, &by_sig, TCI_SRCFONTSIG));
    EXPECT_EQ(by_sig.ciACP, c.cp);
  }
  CHARSETINFO ci;
  SetLastError(0);
  // Four ways to be refused: a code page that has no charset, a null result, a null signature
  // pointer and an unknown kind of source.
  EXPECT_FALSE(TranslateCharsetInfo(reinterpret_cast<DWORD*>(uintptr_t{437}), &ci, TCI_SRCCODEPAGE));
  EXPECT_FALSE(TranslateCharsetInfo(reinterpret_cast<DWORD*>(uintptr_t{1252}), nullptr, TCI_SRCCODEPAGE));
  EXPECT_FALSE(TranslateCharsetInfo(nullptr, &ci, TCI_SRCFONTSIG));
  EXPECT_FALSE(TranslateCharsetInfo(reinterpret_cast<DWORD*>(uintptr_t{1252}), &ci, 9));
}

// ---- Windows string functions ----

TEST(TextStrings, LengthsCopiesAndComparisons) {
  EXPECT_EQ(lstrlenW(nullptr), 0);
  EXPECT_EQ(lstrlenW(u"abc"), 3);
  EXPECT_EQ(lstrlenA(nullptr), 0);
  WCHAR w[4] = {u'#', u'#', u'#', u'#'};
  // The count includes the terminator, so 3 leaves room for two characters.
  EXPECT_EQ(lstrcpynW(w, u"abcdef", 3), w);
  EXPECT_EQ(std::u16string(w), u"ab");
  EXPECT_EQ(w[3], u'#');
  EXPECT_EQ(lstrcpynW(w, u"x", 0), w);
  EXPECT_EQ(w[0], u'a');  // nothing written for 0
  EXPECT_EQ(lstrcpynW(nullptr, u"x", 3), nullptr);
  char a[3];
  EXPECT_STREQ(lstrcpynA(a, "hello", 3), "he");

  EXPECT_EQ(lstrcmpW(u"abc", u"abd"), -1);
  EXPECT_EQ(lstrcmpW(u"abc", u"ABC"), 1);
  // ß is the same on both sides and just the other letters differ in case, so the strings are
  // equal without turning ß into SS.
  EXPECT_EQ(lstrcmpiW(u"Straße", u"STRAßE"), 0);
  EXPECT_EQ(lstrcmpiW(u"Привет", u"ПРИВЕТ"), 0);
  // The underscore (0x5F) lies between the upper-case and the lower-case letters. It sorts before
  // a (0x61) but would sort after A (0x41), so folding to upper case would turn this order round.
  EXPECT_LT(lstrcmpiW(u"_x", u"ax"), 0);  // folded to lower case, as sorting expects
  EXPECT_LT(lstrcmpiW(u"ab", u"ABC"), 0);
  EXPECT_EQ(lstrcmpiW(nullptr, nullptr), 0);
  // A null string sorts before an empty one, and two nulls are equal.
  EXPECT_LT(lstrcmpiW(nullptr, u""), 0);
  EXPECT_EQ(lstrcmpiA("Hello", "hELLO"), 0);
  EXPECT_GT(lstrcmpA("b", "a"), 0);
}

TEST(TextStrings, CaseMappingAndCompareString) {
  // The text is an array and not a pointer to a literal, since it is changed in place. The mapping
  // goes unit by unit and keeps the length, which is why ß stays: its upper-case form would need
  // two letters.
  WCHAR s[] = u"Grüße, Σ ю ｗ";
  EXPECT_EQ(CharUpperW(s), s);
  EXPECT_EQ(std::u16string(s), u"GRÜßE, Σ Ю Ｗ");
  EXPECT_EQ(CharLowerW(s), s);
  EXPECT_EQ(std::u16string(s), u"grüße, σ ю ｗ");
  // A pointer with only a low word is one character.
  auto one = reinterpret_cast<LPWSTR>(uintptr_t{u'q'});
  // For a single character there is no string to change, so the mapped character comes back in the
  // same form, as a pointer value.
  EXPECT_EQ(reinterpret_cast<uintptr_t>(CharUpperW(one)), uintptr_t{u'Q'});
  WCHAR buf[] = u"abcd";
  EXPECT_EQ(CharUpperBuffW(buf, 2), 2u);
  EXPECT_EQ(std::u16string(buf), u"ABcd");

  EXPECT_EQ(CompareStringW(0x409, NORM_IGNORECASE, u"Letter", -1, u"LETTER", -1), CSTR_EQUAL);
  EXPECT_EQ(CompareStringW(0x409, 0, u"Letter", -1, u"LETTER", -1), CSTR_GREATER_THAN);
  // A length of 2 compares just "A4" and leaves out the rest, while -1 means up to the terminator.
  EXPECT_EQ(CompareStringW(0x409, 0, u"A4xx", 2, u"A4", -1), CSTR_EQUAL);
  EXPECT_EQ(CompareStringW(0x409, 0, u"A4", -1, u"A5", -1), CSTR_LESS_THAN);
  SetLastError(0);
  // The CSTR_ results are 1, 2 and 3, so 0 is free to mean failure, and the last error gives the
  // reason.
  EXPECT_EQ(CompareStringW(0x409, 0, nullptr, -1, u"A5", -1), 0);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  EXPECT_EQ(CompareStringW(0x409, 0x40000000, u"a", -1, u"a", -1), 0);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_FLAGS));
}

// ---- Vxp helpers ----

TEST(TextVxp, CopyCutsAndTerminatesAtEveryCapacity) {
  const std::u16string src = u"abcde";
  // The source has 5 characters, so the copy is whole from capacity 6 on. Below that the result is
  // FALSE and the buffer still holds a terminated beginning: capacity 3 gives "ab".
  for (size_t cap = 1; cap <= src.size() + 2; ++cap) {
    std::vector<WCHAR> buf(cap, u'#');
    BOOL ok = VxpWcsCopy(buf.data(), cap, src.c_str());
    EXPECT_EQ(ok, cap > src.size() ? TRUE : FALSE) << cap;
    EXPECT_EQ(std::u16string(buf.data()), src.substr(0, cap - 1));
  }
  WCHAR w[1] = {u'#'};
  // With capacity 0 there is no room even for a terminator, so nothing is written. A null source
  // is copied as empty text and counts as success.
  EXPECT_FALSE(VxpWcsCopy(w, 0, u"a"));
  EXPECT_EQ(w[0], u'#');
  EXPECT_TRUE(VxpWcsCopy(w, 1, nullptr));
  EXPECT_EQ(w[0], 0);
  WCHAR n[4];
  // The limit of 2 ends the text before the buffer does. That is what the caller asked for and not
  // a cut, so the result is TRUE.
  EXPECT_TRUE(VxpWcsCopyN(n, 4, u"abcdef", 2));
  EXPECT_EQ(std::u16string(n), u"ab");
  char a[3];
  EXPECT_FALSE(VxpStrCopy(a, 3, "abc"));
  EXPECT_STREQ(a, "ab");
}

TEST(TextVxp, CatLengthAndCompare) {
  WCHAR w[6] = u"ab";
  EXPECT_TRUE(VxpWcsCat(w, 6, u"cd"));
  // Four characters are in place and the buffer holds five with the terminator, so just the e is
  // added. The result is FALSE, but the part that fitted is kept.
  EXPECT_FALSE(VxpWcsCat(w, 6, u"efg"));
  EXPECT_EQ(std::u16string(w), u"abcde");
  WCHAR unterminated[3] = {u'x', u'y', u'z'};
  // There is no terminator within the stated capacity, so there is no end to append to. The call
  // fails and puts a terminator into the last unit, which makes the array usable as a string at
  // the price of the z.
  EXPECT_FALSE(VxpWcsCat(unterminated, 3, u"q"));
  EXPECT_EQ(std::u16string(unterminated), u"xy");
  EXPECT_EQ(VxpWcsLen(nullptr), 0u);
  EXPECT_EQ(VxpWcsNLen(u"abcdef", 4), 4u);
  EXPECT_EQ(VxpWcsCmpNoCase(u"QX19D172.INI", u"qx19d172.ini"), 0);
  EXPECT_LT(VxpWcsCmpNoCase(u"a", u"B"), 0);
  EXPECT_GT(VxpWcsCmp(u"b", u"B"), 0);
  EXPECT_LT(VxpWcsCmp(nullptr, u"a"), 0);
}

struct ToLongCase {
  const char16_t* text;
  int base;
  LONG value;
  // The number of characters the parser used, blanks and sign included, measured from the end
  // pointer. 0 means that no number was found.
  size_t used;
};

TEST(TextVxp, ToLongParsesLikeStrtol) {
  // Base 0 takes the base from the prefix: 0x1F is 31 and 010 is octal 8. In 0xg no hex digit
  // follows the prefix, so just the 0 counts and one character is used. Too large numbers are held
  // at the 32-bit limits, yet all their digits are consumed. A base of 1 is invalid and uses
  // nothing.
  const ToLongCase cases[] = {
      {u"  42xyz", 10, 42, 4},      {u"-17", 10, -17, 3},          {u"+8", 0, 8, 2},
      {u"0x1F", 0, 31, 4},          {u"0x1F", 16, 31, 4},          {u"010", 0, 8, 3},
      {u"0xg", 0, 0, 1},            {u"ff", 16, 255, 2},           {u"abc", 10, 0, 0},
      {u"99999999999", 10, INT32_MAX, 11}, {u"-99999999999", 10, INT32_MIN, 12},
      {u"-2147483648", 10, INT32_MIN, 11}, {u"", 10, 0, 0},         {u"7", 1, 0, 0},
  };
  for (const auto& c : cases) {
    const WCHAR* end = nullptr;
    EXPECT_EQ(VxpWcsToLong(c.text, &end, c.base), c.value) << std::string(c.text, c.text + VxpWcsLen(c.text));
    EXPECT_EQ(static_cast<size_t>(end - c.text), c.used);
  }
  EXPECT_EQ(VxpWcsToLong(nullptr, nullptr, 10), 0);
}

// ---- Formatter ----

VxpFormatArg I(LONG v) { VxpFormatArg a{}; a.kind = VXP_ARG_INT; a.value.i = v; return a; }
// The helpers pair the kind with the matching value member. The formatter goes by the kind to
// decide what it may read, so the two must not drift apart.
VxpFormatArg U(DWORD v) { VxpFormatArg a{}; a.kind = VXP_ARG_UINT; a.value.u = v; return a; }
VxpFormatArg I64(LONGLONG v) { VxpFormatArg a{}; a.kind = VXP_ARG_INT64; a.value.i64 = v; return a; }
// The pointer is stored and the text is not copied, so it has to outlive the call. The tables here
// pass literals.
VxpFormatArg W(const WCHAR* s) { VxpFormatArg a{}; a.kind = VXP_ARG_WSTR; a.value.ws = s; return a; }
VxpFormatArg A(const char* s) { VxpFormatArg a{}; a.kind = VXP_ARG_ASTR; a.value.as = s; return a; }

struct FormatCase {
  const char16_t* fmt;
  std::vector<VxpFormatArg> args;
  const char16_t* expected;
};

TEST_F(MachineTest, FormatterDirectivesFlagsAndSizes) {
  // A precision switches off zero padding, so %08.3d of 7 is padded with blanks, and %.0d of 0
  // prints nothing. The h sizes cut the value: 70000 - 65536 = 4464. A 64-bit argument keeps its
  // full value even under %d, because its kind carries the size. A negative star width means left
  // alignment. %n and %q are not directives here: they are copied as text and take no argument.
  const FormatCase cases[] = {
      {u"%d|%i|%u", {I(-5), I(7), U(4000000000u)}, u"-5|7|4000000000"},
      {u"%5d|%-5d|%05d|%+d|% d", {I(42), I(42), I(-42), I(3), I(3)}, u"   42|42   |-0042|+3| 3"},
      {u"%x|%X|%#x|%#X|%#x|%o|%#o", {U(255), U(255), U(255), U(255), U(0), U(8), U(8)},
       u"ff|FF|0xff|0XFF|0|10|010"},
      {u"%.3d|%.0d|%8.3d|%08.3d", {I(7), I(0), I(-7), I(7)}, u"007||    -007|     007"},
      {u"%u", {I(-1)}, u"4294967295"},
      {u"%d", {U(0xFFFFFFFFu)}, u"-1"},
      {u"%hd|%hu|%hhd", {I(70000), I(-1), I(300)}, u"4464|65535|44"},
      {u"%I64d|%lld|%d", {I64(-5000000000LL), I64(1LL << 40), I64(5000000000LL)},
       u"-5000000000|1099511627776|5000000000"},
      {u"%ld|%lu|%lx", {I(-2), U(3), U(0xABCu)}, u"-2|3|abc"},
      {u"[%s][%ls][%ws][%-4s][%4s][%.2s]", {W(u"ab"), W(u"cd"), W(u"ef"), W(u"x"), W(u"y"), W(u"long")},
       u"[ab][cd][ef][x   ][   y][lo]"},
      {u"[%S][%hs][%.3hs]", {A("ansi"), A("\xE9t\xE9"), A("abcdef")}, u"[ansi][été][abc]"},
      {u"[%s][%S]", {W(nullptr), A(nullptr)}, u"[(null)][(null)]"},
      {u"%c%c%C", {I(u'Ж'), I(u'!'), I(0xE9)}, u"Ж!é"},
      {u"%*d|%-*d|%.*s", {I(4), I(1), I(-3), I(2), I(2), W(u"xyz")}, u"   1|2  |xy"},
      {u"100%% %q %", {}, u"100% %q %"},
      {u"%n%d", {I(1)}, u"%n1"},
      {u"%s%%s", {W(u"a")}, u"a%s"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.fmt, c.fmt + VxpWcsLen(c.fmt)));
    WCHAR out[128];
    int n = VxpFormatArgsW(out, 128, c.fmt, c.args.data(), c.args.size());
    EXPECT_EQ(std::u16string(out), std::u16string(c.expected));
    EXPECT_EQ(n, static_cast<int>(VxpWcsLen(c.expected)));
  }
}

// An argument of the wrong kind is used up but prints nothing, not even the padding of %10s. A
// wrong kind for a star width is ignored, and the next argument is still formatted, giving <5>.
// For strings the kind of the argument decides and not the letter, so %S prints wide text
// properly.
TEST(TextFormat, MissingOrMismatchedArgumentsPrintNothing) {
  // Formats come from resources: a %s given a number must never be read as a pointer.
  const FormatCase cases[] = {
      {u"<%s>", {I(0x1234)}, u"<>"},
      {u"<%d|%s|%d>", {I(1)}, u"<1||>"},
      {u"<%s %s %s %s>", {W(u"a")}, u"<a   >"},
      {u"<%d>", {W(u"text")}, u"<>"},
      {u"<%c>", {A("x")}, u"<>"},
      {u"<%10s>", {I(5)}, u"<>"},
      {u"<%*d>", {W(u"w"), I(5)}, u"<5>"},
      {u"<%S>", {W(u"wide for ansi")}, u"<wide for ansi>"},
  };
  for (const auto& c : cases) {
    WCHAR out[64];
    VxpFormatArgsW(out, 64, c.fmt, c.args.data(), c.args.size());
    EXPECT_EQ(std::u16string(out), std::u16string(c.expected));
  }
  WCHAR out[16];
  // The count says 5 but the array is null. The formatter has to treat this as having no
  // arguments, and the literal characters a, b and c remain.
  EXPECT_EQ(VxpFormatArgsW(out, 16, u"a%sb%dc", nullptr, 5), 3);
  EXPECT_EQ(std::u16string(out), u"abc");
}

TEST(TextFormat, VarargsFormsReadTheNamedSizes) {
  WCHAR out[128];
  // Here the format alone says how large each argument is. -(1 << 40) does not fit 32 bits, so
  // reading it too short would show, and %hd keeps the low 16 bits of 65537, which is 1.
  EXPECT_EQ(VxpFormatW(out, 128, u"%d %u %I64d %lld %hd %Iu", -1, 5u, -(1LL << 40), 7LL, 65537,
                       size_t{9}),
            static_cast<int>(VxpWcsLen(u"-1 5 -1099511627776 7 1 9")));
  EXPECT_EQ(std::u16string(out), u"-1 5 -1099511627776 7 1 9");
  // The two stars take 5 as the width and 2 as the precision, in this order, before the string:
  // xyz is cut to xy and then padded to 5.
  VxpFormatW(out, 128, u"%s|%S|%hs|%ls|%c|%C|%*.*s", u"wide", "ansi", "hs", u"ls", u'Ω', 'a', 5,
             2, u"xyz");
  EXPECT_EQ(std::u16string(out), u"wide|ansi|hs|ls|Ω|a|   xy");
  VxpFormatW(out, 128, u"%p", reinterpret_cast<void*>(uintptr_t{0xBEEF}));
  EXPECT_EQ(std::u16string(out), u"000000000000BEEF");
  const WCHAR* null_w = nullptr;
  VxpFormatW(out, 128, u"%s", null_w);
  EXPECT_EQ(std::u16string(out), u"(null)");
}

TEST(TextFormat, CutsAndTerminatesAtEveryCapacity) {
  const std::u16string full = u"Copies: 12 of 'Letter'";
  const VxpFormatArg args[] = {I(12), W(u"Letter")};
  // The full text has 22 characters, so capacities 0 to 22 give -1 and a terminated beginning, and
  // 23 is the first that holds all of it.
  for (size_t cap = 0; cap <= full.size() + 1; ++cap) {
    // Exactly cap characters on the heap, so a write past the end is caught.
    std::unique_ptr<WCHAR[]> buf(new WCHAR[cap == 0 ? 1 : cap]);
    int n = VxpFormatArgsW(buf.get(), cap, u"Copies: %d of '%s'", args, 2);
    if (cap <= full.size()) {
      EXPECT_EQ(n, -1) << cap;
    } else {
      EXPECT_EQ(n, static_cast<int>(full.size()));
    }
    if (cap > 0) {
      EXPECT_EQ(std::u16string(buf.get()), full.substr(0, cap - 1)) << cap;
    }
    std::unique_ptr<WCHAR[]> vbuf(new WCHAR[cap == 0 ? 1 : cap]);
    // The variadic form must agree with the array form at each capacity, in the result as well as
    // in the text.
    int vn = VxpFormatW(vbuf.get(), cap, u"Copies: %d of '%s'", 12, u"Letter");
    EXPECT_EQ(vn, n);
    if (cap > 0) {
      EXPECT_EQ(std::u16string(vbuf.get()), full.substr(0, cap - 1));
    }
  }
  // A huge width is cut, not looped through.
  WCHAR out[8];
  // The padding alone would be two thousand million blanks. Seven of them and the terminator fill
  // the buffer, and the digit never gets in.
  EXPECT_EQ(VxpFormatW(out, 8, u"%2000000000d", 1), -1);
  EXPECT_EQ(std::u16string(out), u"       ");
  EXPECT_EQ(VxpFormatW(nullptr, 8, u"x"), -1);
  // A null format still leaves a valid string: the blanks from the call before are replaced by an
  // empty text.
  EXPECT_EQ(VxpFormatW(out, 8, nullptr), -1);
  EXPECT_EQ(out[0], 0);
}

TEST(TextFormat, SecureCrtFormsFollowTheirCountRules) {
  WCHAR out[8];
  EXPECT_EQ(_snwprintf_s(out, 8, _TRUNCATE, u"%s", u"abc"), 3);
  // _TRUNCATE allows the text to be cut to the buffer. Seven characters and the terminator are
  // kept, and -1 reports the cut.
  EXPECT_EQ(_snwprintf_s(out, 8, _TRUNCATE, u"%s", u"abcdefghij"), -1);
  EXPECT_EQ(std::u16string(out), u"abcdefg");
  // Cut at count (smaller than the buffer): the text is kept.
  EXPECT_EQ(_snwprintf_s(out, 8, 3, u"%s", u"abcdef"), -1);
  EXPECT_EQ(std::u16string(out), u"abc");
  EXPECT_EQ(_snwprintf_s(out, 8, 3, u"%s", u"ab"), 2);
  // Does not fit the buffer and count does not allow cutting: emptied.
  EXPECT_EQ(_snwprintf_s(out, 8, 20, u"%s", u"abcdefghij"), -1);
  EXPECT_EQ(out[0], 0);
  EXPECT_EQ(_snwprintf_s(nullptr, 8, _TRUNCATE, u"x"), -1);
}

}  // namespace
