// System information: version and version checks, folders and names, locales, clocks and
// ticks, the Windows-style environment and MulDiv.
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <filesystem>
#include <cstdlib>
#include <memory>
#include <string>

#include "tests/support/test_machine.h"
#include "vxp/errors.h"
#include "vxp/file.h"
#include "vxp/machine.h"
#include "vxp/system.h"

namespace {

using vrax_test::MachineTest;

// ---- Version ----

TEST_F(MachineTest, VersionComesFromTheMachine) {
  // The record starts zeroed, and its size field has to be set before the call: the size is what
  // tells GetVersionExW whether the short OSVERSIONINFOW or the longer OSVERSIONINFOEXW lies
  // behind the pointer. The cast works because both records begin with the same fields.
  OSVERSIONINFOEXW ex{};
  ex.dwOSVersionInfoSize = sizeof ex;
  ASSERT_TRUE(GetVersionExW(reinterpret_cast<LPOSVERSIONINFOW>(&ex)));
  EXPECT_EQ(ex.dwMajorVersion, 5u);
  EXPECT_EQ(ex.dwMinorVersion, 2u);
  EXPECT_EQ(ex.dwBuildNumber, 3790u);
  EXPECT_EQ(ex.dwPlatformId, VER_PLATFORM_WIN32_NT);
  EXPECT_EQ(std::u16string(ex.szCSDVersion), u"Service Pack 2");
  EXPECT_EQ(ex.wServicePackMajor, 2);
  EXPECT_EQ(ex.wProductType, VER_NT_WORKSTATION);
  EXPECT_EQ(ex.wSuiteMask, 0);

  // The suite mask is derived from two machine values. With TerminalServer at 1 on a workstation
  // the mask holds the terminal and the single-user bit; once ProductType is 3, a server, the
  // single-user bit goes and the terminal bit stays. Repeating the call after each write also
  // proves that a change shows at once in the same process.
  ASSERT_TRUE(VxpSetMachineValue("TerminalServer", "1"));
  ASSERT_TRUE(GetVersionExW(reinterpret_cast<LPOSVERSIONINFOW>(&ex)));
  EXPECT_EQ(ex.wSuiteMask, VER_SUITE_TERMINAL | VER_SUITE_SINGLEUSERTS);
  ASSERT_TRUE(VxpSetMachineValue("ProductType", "3"));
  ASSERT_TRUE(GetVersionExW(reinterpret_cast<LPOSVERSIONINFOW>(&ex)));
  EXPECT_EQ(ex.wSuiteMask, VER_SUITE_TERMINAL);

  // The short record is filled without touching what lies behind it.
  ASSERT_TRUE(VxpSetMachineValue("OSMajorVersion", "6"));
  ASSERT_TRUE(VxpSetMachineValue("CSDVersion", ""));
  // The memory is that of the long record, but the size announces the short one. wServicePackMajor
  // is the first field behind the short record, so the marker 77 survives only if the call stops
  // where the announced size ends. The major version was changed to 6 just before, which proves
  // that the short part was filled.
  OSVERSIONINFOEXW plain{};
  plain.dwOSVersionInfoSize = sizeof(OSVERSIONINFOW);
  plain.wServicePackMajor = 77;
  ASSERT_TRUE(GetVersionExW(reinterpret_cast<LPOSVERSIONINFOW>(&plain)));
  EXPECT_EQ(plain.dwMajorVersion, 6u);
  EXPECT_EQ(plain.szCSDVersion[0], 0);
  EXPECT_EQ(plain.wServicePackMajor, 77);

  OSVERSIONINFOW bad{};
  // 200 is neither the size of the short record (276 bytes) nor that of the long one (284), so the
  // call has to refuse it instead of guessing a layout.
  bad.dwOSVersionInfoSize = 200;
  // The last error is cleared first, here and in the tests below, so that the code read back must
  // come from the call under test and not from an earlier failure.
  SetLastError(0);
  EXPECT_FALSE(GetVersionExW(&bad));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
  EXPECT_FALSE(GetVersionExW(nullptr));
}

// The shift of a field is three times the bit position of its type flag. VER_MINORVERSION is bit 0
// and stays at shift 0, VER_MAJORVERSION is bit 1 and goes to shift 3, VER_SUITENAME is bit 6 and
// goes to shift 18. The function is pure arithmetic, so the test needs no machine.
TEST(SystemVersion, ConditionMaskPlacesThreeBitsPerField) {
  EXPECT_EQ(VerSetConditionMask(0, VER_MINORVERSION, VER_EQUAL), 1ull);
  EXPECT_EQ(VerSetConditionMask(0, VER_MAJORVERSION, VER_GREATER_EQUAL), 3ull << 3);
  EXPECT_EQ(VerSetConditionMask(0, VER_SUITENAME, VER_AND), 6ull << 18);
  EXPECT_EQ(VerSetConditionMask(0, VER_PRODUCT_TYPE, VER_OR), 7ull << 21);
  // A type mask with two flags puts the same condition into both fields: VER_LESS is 4, which
  // gives 4 << 3 for the major and 4 for the minor version, 36 together.
  EXPECT_EQ(VerSetConditionMask(0, VER_MAJORVERSION | VER_MINORVERSION, VER_LESS),
            (4ull << 3) | 4ull);
  EXPECT_EQ(VerSetConditionMask(5, VER_BUILDNUMBER, 0), 5ull);  // no condition: unchanged
  // Setting again replaces, it does not OR.
  EXPECT_EQ(VerSetConditionMask(VerSetConditionMask(0, VER_PLATFORMID, VER_OR), VER_PLATFORMID,
                                VER_EQUAL),
            1ull << 9);
}

// One row of the table below. The three strings describe the machine and are written to
// machine.ini; the type mask selects the fields to test; the rest builds the request and its
// condition mask. A condition of 0 leaves its field of the mask without a condition.
struct VerifyCase {
  const char* machine_major;
  const char* machine_minor;
  const char* terminal_server;
  DWORD type_mask;
  // other_cond serves four fields at once: build number, platform, product type and suite. A row
  // that tests one of them names it in type_mask, and the other three get the same condition
  // without being selected.
  BYTE major_cond, minor_cond, sp_cond, other_cond;
  DWORD major, minor, sp, build, platform;
  BYTE product;
  WORD suite;
  BOOL expected;
};

// Each row sets up the machine, builds a request with a condition mask and compares the answer.
// The machine's value stands on the left of the comparison and the requested one on the right:
// VER_LESS with a requested major version of 6 is true on a 5.2 machine, since 5 < 6.
TEST_F(MachineTest, VerifyVersionInfoComparesAsWindowsDocuments) {
  constexpr DWORD kMMS = VER_MAJORVERSION | VER_MINORVERSION | VER_SERVICEPACKMAJOR;
  constexpr BYTE GE = VER_GREATER_EQUAL;
  // Version parts are compared from major to minor to service pack, and the first difference
  // decides. Machine 5.2 SP2 against 5.2 SP3 ties on 5 and 2 and then fails on 2 >= 3, while 6.0
  // against 5.1 SP3 is settled by 6 > 5. For suites VER_AND wants all the requested bits and
  // VER_OR is content with one, so terminal plus datacenter fails the first and passes the second
  // on a terminal server.
  const VerifyCase cases[] = {
      // Machine 5.2 SP2 unless said.
      {"5", "2", "0", kMMS, GE, GE, GE, 0, 5, 1, 1, 0, 0, 0, 0, TRUE},
      {"5", "2", "0", kMMS, GE, GE, GE, 0, 5, 2, 2, 0, 0, 0, 0, TRUE},
      {"5", "2", "0", kMMS, GE, GE, GE, 0, 5, 2, 3, 0, 0, 0, 0, FALSE},
      {"5", "2", "0", kMMS, GE, GE, GE, 0, 6, 0, 0, 0, 0, 0, 0, FALSE},
      {"6", "0", "0", kMMS, GE, GE, GE, 0, 5, 1, 3, 0, 0, 0, 0, TRUE},  // major decides
      {"5", "1", "0", kMMS, GE, GE, GE, 0, 5, 0, 4, 0, 0, 0, 0, TRUE},  // minor decides
      {"5", "2", "0", VER_MAJORVERSION, VER_EQUAL, 0, 0, 0, 5, 0, 0, 0, 0, 0, 0, TRUE},
      {"5", "2", "0", VER_MAJORVERSION, VER_LESS, 0, 0, 0, 6, 0, 0, 0, 0, 0, 0, TRUE},
      {"5", "2", "0", VER_MAJORVERSION, VER_GREATER, 0, 0, 0, 5, 0, 0, 0, 0, 0, 0, FALSE},
      // The major's condition supersedes the minor's: 5.2 is not >= 5.3, whatever minor says.
      {"5", "2", "0", VER_MAJORVERSION | VER_MINORVERSION, GE, VER_LESS_EQUAL, 0, 0, 5, 3, 0, 0,
       0, 0, 0, FALSE},
      {"5", "2", "0", VER_MINORVERSION, 0, VER_GREATER, 0, 0, 0, 1, 0, 0, 0, 0, 0, TRUE},
      {"5", "2", "0", VER_BUILDNUMBER, 0, 0, 0, GE, 0, 0, 0, 3790, 0, 0, 0, TRUE},
      {"5", "2", "0", VER_BUILDNUMBER, 0, 0, 0, VER_GREATER, 0, 0, 0, 3790, 0, 0, 0, FALSE},
      {"5", "2", "0", VER_PLATFORMID, 0, 0, 0, VER_EQUAL, 0, 0, 0, 0, 2, 0, 0, TRUE},
      {"5", "2", "0", VER_PLATFORMID, 0, 0, 0, VER_EQUAL, 0, 0, 0, 0, 1, 0, 0, FALSE},
      {"5", "2", "0", VER_PRODUCT_TYPE, 0, 0, 0, VER_EQUAL, 0, 0, 0, 0, 0, 1, 0, TRUE},
      {"5", "2", "0", VER_PRODUCT_TYPE, 0, 0, 0, VER_GREATER, 0, 0, 0, 0, 0, 1, 0, FALSE},
      {"5", "2", "0", VER_SUITENAME, 0, 0, 0, VER_AND, 0, 0, 0, 0, 0, 0, VER_SUITE_TERMINAL, FALSE},
      {"5", "2", "1", VER_SUITENAME, 0, 0, 0, VER_AND, 0, 0, 0, 0, 0, 0, VER_SUITE_TERMINAL, TRUE},
      {"5", "2", "1", VER_SUITENAME, 0, 0, 0, VER_AND, 0, 0, 0, 0, 0, 0,
       VER_SUITE_TERMINAL | VER_SUITE_DATACENTER, FALSE},
      {"5", "2", "1", VER_SUITENAME, 0, 0, 0, VER_OR, 0, 0, 0, 0, 0, 0,
       VER_SUITE_TERMINAL | VER_SUITE_DATACENTER, TRUE},
  };
  // These live outside the loop because they carry over from row to row. They start empty, a value
  // that no row uses, so the first row writes all three keys and later rows write just what
  // differs.
  std::string major, minor, ts;  // what machine.ini holds, to write only changes
  // The held text is updated before the write is known to have worked. That does no harm here,
  // because a failed write returns false to ASSERT_TRUE and ends the test. With no declared return
  // type, both return statements must have the same type, so this compiles only while
  // VxpSetMachineValue returns the type of TRUE.
  auto set = [](std::string& held, const char* key, const char* value) {
    if (held != value) {
      held = value;
      return VxpSetMachineValue(key, value);
    }
    return TRUE;
  };
  for (size_t i = 0; i < sizeof cases / sizeof cases[0]; ++i) {
    const VerifyCase& c = cases[i];
    SCOPED_TRACE(i);
    ASSERT_TRUE(set(major, "OSMajorVersion", c.machine_major));
    ASSERT_TRUE(set(minor, "OSMinorVersion", c.machine_minor));
    ASSERT_TRUE(set(ts, "TerminalServer", c.terminal_server));
    OSVERSIONINFOEXW req{};
    req.dwOSVersionInfoSize = sizeof req;
    req.dwMajorVersion = c.major;
    req.dwMinorVersion = c.minor;
    req.wServicePackMajor = static_cast<WORD>(c.sp);
    req.dwBuildNumber = c.build;
    req.dwPlatformId = c.platform;
    req.wProductType = c.product;
    req.wSuiteMask = c.suite;
    // The mask has to start at 0, as each call replaces just the fields it names. For the first
    // row VER_GREATER_EQUAL (3) lands at shift 3 for major, 0 for minor and 15 for the service
    // pack: 24 + 3 + 98304 = 98331.
    ULONGLONG mask = 0;
    mask = VerSetConditionMask(mask, VER_MAJORVERSION, c.major_cond);
    mask = VerSetConditionMask(mask, VER_MINORVERSION, c.minor_cond);
    mask = VerSetConditionMask(mask, VER_SERVICEPACKMAJOR, c.sp_cond);
    // In the suite rows this also puts VER_AND into the build number's field, a condition that is
    // refused when the build number is tested (see VerifyVersionInfoRefusesBadMasks). Those rows
    // still expect an answer, so conditions of fields outside type_mask must be ignored and not
    // checked.
    mask = VerSetConditionMask(
        mask, VER_BUILDNUMBER | VER_PLATFORMID | VER_PRODUCT_TYPE | VER_SUITENAME, c.other_cond);
    SetLastError(0);
    EXPECT_EQ(VerifyVersionInfoW(&req, c.type_mask, mask), c.expected);
    // FALSE alone does not tell a version that does not match from a call with bad arguments. The
    // error does: ERROR_OLD_WIN_VERSION here, ERROR_INVALID_PARAMETER in the next test.
    if (!c.expected) {
      EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_OLD_WIN_VERSION));
    }
  }
}

TEST_F(MachineTest, VerifyVersionInfoRefusesBadMasks) {
  OSVERSIONINFOEXW req{};
  req.dwOSVersionInfoSize = sizeof req;
  // This mask has a condition for the major version and for nothing else, so it turns invalid as
  // soon as a row also selects the build number.
  ULONGLONG ge = VerSetConditionMask(0, VER_MAJORVERSION, VER_GREATER_EQUAL);
  // Conditions have to suit their field. A suite is a set of bits and takes VER_AND or VER_OR, so
  // VER_EQUAL is refused; a build number is ordered and takes a comparison, so VER_AND is refused.
  // The first row shows that an empty type mask is an error too, not a test that trivially passes.
  struct {
    LPOSVERSIONINFOEXW info;
    DWORD type_mask;
    ULONGLONG mask;
  } cases[] = {
      {&req, 0, ge},                                        // nothing to test
      {&req, VER_MAJORVERSION, 0},                          // no condition at all
      {&req, VER_MAJORVERSION | VER_BUILDNUMBER, ge},       // build has no condition
      {&req, VER_SUITENAME, VerSetConditionMask(0, VER_SUITENAME, VER_EQUAL)},
      {&req, VER_BUILDNUMBER, VerSetConditionMask(0, VER_BUILDNUMBER, VER_AND)},
      {nullptr, VER_MAJORVERSION, ge},
  };
  for (const auto& c : cases) {
    SetLastError(0);
    EXPECT_FALSE(VerifyVersionInfoW(c.info, c.type_mask, c.mask));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  }
}

// ---- Folders and names ----

TEST(SystemFolders, ReturnLengthOrNeededSize) {
  WCHAR buf[64];
  // On success the result is the length without the terminator, 10 + 1 + 8 = 19 for this path.
  // When the buffer is short, it is the size needed with the terminator. A caller therefore knows
  // that the call worked if the result is smaller than the capacity it passed.
  EXPECT_EQ(GetSystemDirectoryW(buf, 64), 19u);
  EXPECT_EQ(std::u16string(buf), u"C:\\WINDOWS\\system32");
  EXPECT_EQ(GetWindowsDirectoryW(buf, 64), 10u);
  EXPECT_EQ(std::u16string(buf), u"C:\\WINDOWS");
  EXPECT_EQ(GetSystemWindowsDirectoryW(buf, 11), 10u);  // exactly fits
  // The marker shows that a call with too little room leaves the buffer alone and does not store a
  // cut path.
  buf[0] = u'#';
  EXPECT_EQ(GetWindowsDirectoryW(buf, 10), 11u);  // one short: the size needed
  EXPECT_EQ(buf[0], u'#');
  EXPECT_EQ(GetSystemDirectoryW(nullptr, 0), 20u);
}

TEST_F(MachineTest, UserAndComputerNames) {
  WCHAR buf[32];
  // size goes in as the capacity and comes out as a count, so it has to be set again before each
  // call. What it counts differs by function: GetUserNameW includes the terminator on success,
  // GetComputerNameW does not.
  DWORD size = 32;
  ASSERT_TRUE(GetUserNameW(buf, &size));
  EXPECT_EQ(std::u16string(buf), u"user");
  EXPECT_EQ(size, 5u);  // with the terminator
  ASSERT_TRUE(VxpSetMachineValue("UserName", "Alice"));
  // "Alice" needs 5 characters and a terminator, so 5 is short by one. The failed call puts the
  // needed 6 into size.
  size = 5;
  SetLastError(0);
  EXPECT_FALSE(GetUserNameW(buf, &size));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
  EXPECT_EQ(size, 6u);
  EXPECT_FALSE(GetUserNameW(buf, nullptr));

  size = 32;
  ASSERT_TRUE(GetComputerNameW(buf, &size));
  EXPECT_EQ(std::u16string(buf), u"VRAXHOST");
  EXPECT_EQ(size, 8u);  // without the terminator
  // VRAXHOST has 8 characters, so 8 leaves no room for the terminator, although 8 is also the
  // count a successful call reports. The needed size comes back as 9, and the error is
  // ERROR_BUFFER_OVERFLOW where GetUserNameW gives ERROR_INSUFFICIENT_BUFFER.
  size = 8;
  SetLastError(0);
  EXPECT_FALSE(GetComputerNameW(buf, &size));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_BUFFER_OVERFLOW));
  EXPECT_EQ(size, 9u);

  // The usual two calls: the first has no buffer and learns the size, the second fills a string of
  // that size.
  size = 0;
  EXPECT_FALSE(GetUserProfileDirectoryW(nullptr, nullptr, &size));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
  std::u16string dir(size, u'#');
  ASSERT_TRUE(GetUserProfileDirectoryW(nullptr, dir.data(), &size));
  // size included the terminator, so dir holds one character more than the path. Going through
  // c_str() ends the comparison at the terminator; comparing dir itself would fail on the extra
  // character.
  EXPECT_EQ(std::u16string(dir.c_str()), u"C:\\Documents and Settings\\Alice");
}

// The documents folder moved out of the profile's "My Documents" with version 6.
TEST_F(MachineTest, DocumentsFolderFollowsTheVersion) {
  ASSERT_TRUE(VxpSetMachineValue("UserName", "Alice"));
  const struct {
    const char* major;
    const char16_t* folder;
  } cases[] = {
      {"5", u"C:\\Documents and Settings\\Alice\\My Documents"},
      {"6", u"C:\\Users\\Alice\\Documents"},
  };
  // Both rows run on the same machine root and change just the major version between calls, so the
  // folder has to be worked out from the current version each time. A path remembered from the
  // first call would fail the second row.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.major);
    ASSERT_TRUE(VxpSetMachineValue("OSMajorVersion", c.major));
    WCHAR path[MAX_PATH] = {};
    EXPECT_EQ(SHGetFolderPathW(nullptr, CSIDL_PERSONAL, nullptr, SHGFP_TYPE_CURRENT, path), S_OK);
    EXPECT_EQ(std::u16string(path), std::u16string(c.folder));
  }
  WCHAR path[MAX_PATH] = {};
  // This function reports through its return value, so no last error is read. A folder id other
  // than CSIDL_PERSONAL and a null output buffer are both refused with E_INVALIDARG.
  EXPECT_EQ(SHGetFolderPathW(nullptr, 0x001a, nullptr, SHGFP_TYPE_CURRENT, path), E_INVALIDARG);
  EXPECT_EQ(SHGetFolderPathW(nullptr, CSIDL_PERSONAL, nullptr, SHGFP_TYPE_CURRENT, nullptr),
            E_INVALIDARG);
}

// ---- Locales ----

struct LocaleCase {
  // The low word is the language id: the primary language in its low ten bits and the sublanguage
  // above them, so 0x0411 is primary 0x11 with sublanguage 1. A sort id may stand above the low
  // word, as in 0x00010411.
  LCID lcid;
  LCTYPE type;
  const char16_t* expected;
};

TEST_F(MachineTest, LocaleInfoTable) {
  // Answers are text even where the value is a number, such as "1252" or "0409". Some rows check
  // how the arguments are taken apart: 0x0007 has sublanguage 0 and still finds a country,
  // 0x00010411 must be looked up by its low word, and LOCALE_NOUSEROVERRIDE is a flag to be
  // removed from the type before the lookup.
  const LocaleCase cases[] = {
      {0x0409, LOCALE_SISO639LANGNAME, u"en"},      {0x0409, LOCALE_SISO3166CTRYNAME, u"US"},
      {0x0409, LOCALE_IMEASURE, u"1"},              {0x0409, LOCALE_IDEFAULTANSICODEPAGE, u"1252"},
      {0x0409, LOCALE_ILANGUAGE, u"0409"},          {0x0409, LOCALE_SENGLANGUAGE, u"English"},
      {0x0409, LOCALE_ICOUNTRY, u"1"},              {0x0409, LOCALE_IPAPERSIZE, u"1"},
      {0x0809, LOCALE_IMEASURE, u"0"},              {0x0809, LOCALE_SISO3166CTRYNAME, u"GB"},
      {0x0411, LOCALE_SISO639LANGNAME, u"ja"},      {0x0411, LOCALE_IDEFAULTANSICODEPAGE, u"932"},
      {0x0411, LOCALE_ICOUNTRY, u"81"},             {0x0411, LOCALE_IPAPERSIZE, u"9"},
      {0x0804, LOCALE_IDEFAULTANSICODEPAGE, u"936"}, {0x0804, LOCALE_SISO3166CTRYNAME, u"CN"},
      {0x0404, LOCALE_IDEFAULTANSICODEPAGE, u"950"}, {0x0404, LOCALE_SISO3166CTRYNAME, u"TW"},
      {0x0412, LOCALE_IDEFAULTANSICODEPAGE, u"949"}, {0x0419, LOCALE_IDEFAULTANSICODEPAGE, u"1251"},
      {0x0419, LOCALE_IDEFAULTCODEPAGE, u"866"},    {0x0408, LOCALE_IDEFAULTANSICODEPAGE, u"1253"},
      {0x041F, LOCALE_IDEFAULTANSICODEPAGE, u"1254"}, {0x0427, LOCALE_IDEFAULTANSICODEPAGE, u"1257"},
      {0x041E, LOCALE_IDEFAULTANSICODEPAGE, u"874"}, {0x0405, LOCALE_IDEFAULTANSICODEPAGE, u"1250"},
      {0x040E, LOCALE_SENGLANGUAGE, u"Hungarian"},  {0x0407, LOCALE_IMEASURE, u"0"},
      {0x040C, LOCALE_ILANGUAGE, u"040c"},          {0x0C0A, LOCALE_SISO639LANGNAME, u"es"},
      {0x0409, LOCALE_SLANGUAGE, u"English (United States)"},
      {0x0007, LOCALE_SISO3166CTRYNAME, u"DE"},     // neutral sublanguage: the first German
      {0x00010411, LOCALE_SISO639LANGNAME, u"ja"},  // a sort id does not matter
      {0x0409, LOCALE_SISO639LANGNAME | LOCALE_NOUSEROVERRIDE, u"en"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.lcid);
    SCOPED_TRACE(c.type);
    WCHAR buf[64];
    int n = GetLocaleInfoW(c.lcid, c.type, buf, 64);
    // An ASSERT and not an EXPECT: after a failure buf may never have been written, and the next
    // line would read it up to a terminator that may not exist.
    ASSERT_GT(n, 0);
    EXPECT_EQ(std::u16string(buf), std::u16string(c.expected));
    EXPECT_EQ(static_cast<size_t>(n), std::u16string(c.expected).size() + 1);
  }
}

TEST_F(MachineTest, EveryDriverLanguageHasALocale) {
  // Primary and sublanguage ids of the driver's nineteen user-interface languages.
  const WORD langs[] = {0x0411, 0x0409, 0x0405, 0x0406, 0x0407, 0x0C0A, 0x040C,
                        0x0410, 0x040E, 0x0413, 0x0414, 0x0415, 0x0416, 0x040B,
                        0x041D, 0x0804, 0x0404, 0x0412, 0x0419};
  for (WORD l : langs) {
    WCHAR iso[8];
    // All these languages have a two-letter code, so the count with the terminator is 3. An id
    // missing from the locale table returns 0, and std::hex prints it in the form used in the list
    // above.
    EXPECT_EQ(GetLocaleInfoW(l, LOCALE_SISO639LANGNAME, iso, 8), 3) << std::hex << l;
  }
}

TEST_F(MachineTest, LocaleDefaultsAndErrors) {
  // The machine value is decimal: 1041 is 0x0411. The five getters below, user and system alike,
  // all answer from this one value.
  ASSERT_TRUE(VxpSetMachineValue("LCID", "1041"));
  EXPECT_EQ(GetUserDefaultLCID(), 0x0411u);
  EXPECT_EQ(GetSystemDefaultLCID(), 0x0411u);
  EXPECT_EQ(GetUserDefaultLangID(), 0x0411);
  EXPECT_EQ(GetSystemDefaultLangID(), 0x0411);
  EXPECT_EQ(GetUserDefaultUILanguage(), 0x0411);
  WCHAR buf[16];
  // The two pseudo locales are not table entries; they have to be resolved to the machine's locale
  // first, which gives "ja" here and code page "932" below. The counts 3 and 4 include the
  // terminator.
  EXPECT_EQ(GetLocaleInfoW(LOCALE_USER_DEFAULT, LOCALE_SISO639LANGNAME, buf, 16), 3);
  EXPECT_EQ(std::u16string(buf), u"ja");
  EXPECT_EQ(GetLocaleInfoW(LOCALE_SYSTEM_DEFAULT, LOCALE_IDEFAULTANSICODEPAGE, buf, 16), 4);

  EXPECT_EQ(GetLocaleInfoW(0x0409, LOCALE_SENGLANGUAGE, nullptr, 0), 8);  // size needed
  buf[0] = u'#';
  SetLastError(0);
  EXPECT_EQ(GetLocaleInfoW(0x0409, LOCALE_SENGLANGUAGE, buf, 7), 0);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
  // The error code names the argument at fault: an unknown locale is ERROR_INVALID_PARAMETER, an
  // unknown type ERROR_INVALID_FLAGS, a null buffer with a size ERROR_INVALID_PARAMETER again.
  // Neighbouring checks expect different codes, so a stale one would be noticed without clearing
  // it in between.
  EXPECT_EQ(GetLocaleInfoW(0x0999, LOCALE_SENGLANGUAGE, buf, 16), 0);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  EXPECT_EQ(GetLocaleInfoW(0x0409, 0x7777, buf, 16), 0);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_FLAGS));
  EXPECT_EQ(GetLocaleInfoW(0x0409, LOCALE_SENGLANGUAGE, nullptr, 16), 0);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));

  // LOCALE_RETURN_NUMBER: a DWORD in two characters.
  DWORD cp = 0;
  // The capacity and the result still count characters although the target is a DWORD: 4 bytes are
  // 2 characters. A capacity of 1 is therefore too short, and a type whose value is a word, such
  // as LOCALE_SENGLANGUAGE, cannot be asked for as a number.
  EXPECT_EQ(GetLocaleInfoW(0x0411, LOCALE_IDEFAULTANSICODEPAGE | LOCALE_RETURN_NUMBER,
                           reinterpret_cast<LPWSTR>(&cp), 2),
            2);
  EXPECT_EQ(cp, 932u);
  EXPECT_EQ(GetLocaleInfoW(0x0411, LOCALE_IDEFAULTANSICODEPAGE | LOCALE_RETURN_NUMBER, buf, 1), 0);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
  EXPECT_EQ(GetLocaleInfoW(0x0411, LOCALE_SENGLANGUAGE | LOCALE_RETURN_NUMBER, buf, 2), 0);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_FLAGS));
}

// ---- Clocks ----

bool SameTime(const SYSTEMTIME& a, const SYSTEMTIME& b) {
  // The weekday is compared as well, so the callers also check the weekday that the platform
  // computes from the date.
  return a.wYear == b.wYear && a.wMonth == b.wMonth && a.wDayOfWeek == b.wDayOfWeek &&
         a.wDay == b.wDay && a.wHour == b.wHour && a.wMinute == b.wMinute &&
         a.wSecond == b.wSecond && a.wMilliseconds == b.wMilliseconds;
}

TEST_F(MachineTest, FixedClockAndTimeZoneBias) {
  ASSERT_TRUE(VxpSetMachineValue("FixedTime", "2024-02-29 23:59:58.250"));
  // The bias is in minutes and is subtracted from UTC to get local time: 23:59:58 minus -540
  // minutes is 08:59:58 on the next day. The date is chosen so that this step also crosses from a
  // leap day into March and moves the weekday from 4 to 5.
  ASSERT_TRUE(VxpSetMachineValue("TimeZoneBias", "-540"));  // UTC+9
  SYSTEMTIME st, lt;
  GetSystemTime(&st);
  EXPECT_TRUE(SameTime(st, SYSTEMTIME{2024, 2, 4, 29, 23, 59, 58, 250}));  // a Thursday
  GetLocalTime(&lt);
  EXPECT_TRUE(SameTime(lt, SYSTEMTIME{2024, 3, 5, 1, 8, 59, 58, 250}));

  FILETIME ft, from_st, local, back;
  // With a fixed clock two separate readings must agree to the last unit, so the FILETIME from the
  // clock can be compared exactly with the one converted from st.
  GetSystemTimeAsFileTime(&ft);
  ASSERT_TRUE(SystemTimeToFileTime(&st, &from_st));
  EXPECT_EQ(ft.dwLowDateTime, from_st.dwLowDateTime);
  EXPECT_EQ(ft.dwHighDateTime, from_st.dwHighDateTime);
  // Converting to local file time has to apply the same bias as GetLocalTime, and going back has
  // to restore the original 64-bit value exactly.
  ASSERT_TRUE(FileTimeToLocalFileTime(&ft, &local));
  SYSTEMTIME via_local;
  ASSERT_TRUE(FileTimeToSystemTime(&local, &via_local));
  EXPECT_TRUE(SameTime(via_local, lt));
  ASSERT_TRUE(LocalFileTimeToFileTime(&local, &back));
  EXPECT_EQ(back.dwLowDateTime, ft.dwLowDateTime);
  EXPECT_EQ(back.dwHighDateTime, ft.dwHighDateTime);

  // Without milliseconds, and a malformed value falls back to the real clock.
  ASSERT_TRUE(VxpSetMachineValue("FixedTime", "2001-09-09 01:46:40"));
  GetSystemTime(&st);
  EXPECT_TRUE(SameTime(st, SYSTEMTIME{2001, 9, 0, 9, 1, 46, 40, 0}));  // a Sunday
  // The text has the right shape, but February has no 30th day. Its year is 2023 so that the check
  // for 2024 or later fails if the impossible date, or the 2001 value set before it, is still in
  // use.
  ASSERT_TRUE(VxpSetMachineValue("FixedTime", "2023-02-30 00:00:00"));
  GetSystemTime(&st);
  EXPECT_GE(st.wYear, 2024);
  ASSERT_TRUE(VxpSetMachineValue("FixedTime", ""));
  GetSystemTime(&st);
  EXPECT_GE(st.wYear, 2024);
}

struct TimeCase {
  // The weekday is 0 in all rows whatever the date really falls on, for example on Tuesday
  // 2000-02-29. The conversion must therefore ignore this field on input.
  SYSTEMTIME st;
  bool valid;
};

TEST(SystemClock, SystemTimeAndFileTimeConvert) {
  FILETIME ft;
  SYSTEMTIME epoch{1970, 1, 0, 1, 0, 0, 0, 0};
  ASSERT_TRUE(SystemTimeToFileTime(&epoch, &ft));
  // A FILETIME counts units of 100 ns from the start of 1601. From there to 1970 are 11644473600
  // seconds, and times ten million that is the expected number. The high half is widened before
  // the shift, since shifting a 32-bit value by 32 is undefined.
  EXPECT_EQ((ULONGLONG{ft.dwHighDateTime} << 32) | ft.dwLowDateTime, 116444736000000000ull);

  // The rows sit on the edges of the range, with 1601 and 30827 as the first and last accepted
  // years. 2000 is a leap year and 1900 is not, because a year divisible by 100 must also be
  // divisible by 400. Month 0, day 0, hour 24, minute 60 and millisecond 1000 are errors and are
  // not carried over into the next field.
  const TimeCase cases[] = {
      {{1601, 1, 0, 1, 0, 0, 0, 0}, true},      {{2000, 2, 0, 29, 12, 0, 0, 0}, true},
      {{2100, 12, 0, 31, 23, 59, 59, 999}, true}, {{30827, 12, 0, 31, 23, 59, 59, 999}, true},
      {{1600, 12, 0, 31, 0, 0, 0, 0}, false},   {{2023, 2, 0, 29, 0, 0, 0, 0}, false},
      {{1900, 2, 0, 29, 0, 0, 0, 0}, false},    {{2024, 13, 0, 1, 0, 0, 0, 0}, false},
      {{2024, 0, 0, 1, 0, 0, 0, 0}, false},     {{2024, 4, 0, 31, 0, 0, 0, 0}, false},
      {{2024, 1, 0, 1, 24, 0, 0, 0}, false},    {{2024, 1, 0, 1, 0, 60, 0, 0}, false},
      {{2024, 1, 0, 1, 0, 0, 0, 1000}, false},  {{2024, 1, 0, 0, 0, 0, 0, 0}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.st.wYear);
    SetLastError(0);
    EXPECT_EQ(SystemTimeToFileTime(&c.st, &ft), c.valid ? TRUE : FALSE);
    if (!c.valid) {
      EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
      continue;
    }
    // The round trip starts from the ft just produced, which is why refused rows have left the
    // loop before this point. The weekday is not compared, as the rows do not hold the true one.
    SYSTEMTIME back;
    ASSERT_TRUE(FileTimeToSystemTime(&ft, &back));
    EXPECT_EQ(back.wYear, c.st.wYear);
    EXPECT_EQ(back.wMonth, c.st.wMonth);
    EXPECT_EQ(back.wDay, c.st.wDay);
    EXPECT_EQ(back.wHour, c.st.wHour);
    EXPECT_EQ(back.wMilliseconds, c.st.wMilliseconds);
  }
  // The top bit of the 64-bit value is set, which would be a negative number if read as signed.
  // Such a time is refused.
  FILETIME huge{0, 0x80000000u};
  SYSTEMTIME st;
  EXPECT_FALSE(FileTimeToSystemTime(&huge, &st));
  EXPECT_FALSE(FileTimeToSystemTime(nullptr, &st));
  EXPECT_FALSE(SystemTimeToFileTime(&epoch, nullptr));
  FILETIME zero{0, 0}, out;
  EXPECT_TRUE(FileTimeToLocalFileTime(&zero, &out));  // bias 0 without a machine
}

// Ticks: the override is process-wide, so every test leaves it cleared.
class TickTest : public MachineTest {
 protected:
  // The test framework also runs this when an ASSERT has ended the test early, so a failing test
  // cannot pass its fixed tick count on to the next one.
  void TearDown() override { VxpClearTickOverride(); }
};

TEST_F(TickTest, OverrideReturnsValueThenSteps) {
  // The first argument is the next reading and the second is added after each reading.
  // GetTickCount and GetTickCount64 draw on the same counter, which gives 100, 110 and then 120
  // below.
  VxpSetTickCount(100, 10);
  EXPECT_EQ(GetTickCount(), 100u);
  EXPECT_EQ(GetTickCount(), 110u);
  EXPECT_EQ(GetTickCount64(), 120u);
  // 0xFFFFFFF0 + 0x20 is 0x100000010, and the low 32 bits of that are 0x10.
  VxpSetTickCount(0xFFFFFFF0u, 0x20);  // the 32-bit count wraps, as after 49.7 days
  EXPECT_EQ(GetTickCount(), 0xFFFFFFF0u);
  EXPECT_EQ(GetTickCount(), 0x10u);
  // A step of 0 stops the clock, so repeated readings stay the same.
  VxpSetTickCount(7, 0);
  EXPECT_EQ(GetTickCount(), 7u);
  EXPECT_EQ(GetTickCount(), 7u);
}

TEST_F(TickTest, MachineTickCountAndRealClock) {
  ASSERT_TRUE(VxpSetMachineValue("TickCount", "5000"));
  ASSERT_TRUE(VxpSetMachineValue("TickStep", "7"));
  EXPECT_EQ(GetTickCount(), 5000u);
  EXPECT_EQ(GetTickCount(), 5007u);
  // The override hides the machine's counter without moving it. Two readings took that counter
  // from 5000 to 5014, the reading of the override does not count, and so 5014 is what comes next
  // after clearing.
  VxpSetTickCount(1, 1);  // the in-process override wins
  EXPECT_EQ(GetTickCount(), 1u);
  VxpClearTickOverride();
  EXPECT_EQ(GetTickCount(), 5014u);
  ASSERT_TRUE(VxpSetMachineValue("TickCount", ""));
  // The two variables are initialised from left to right, so a is the earlier reading. Equal
  // values are allowed because both can fall into the same millisecond.
  ULONGLONG a = GetTickCount64(), b = GetTickCount64();
  EXPECT_LE(a, b);
  EXPECT_GT(a, 5014u);  // milliseconds since boot, not the machine's count

  LARGE_INTEGER f, c1, c2;
  ASSERT_TRUE(QueryPerformanceFrequency(&f));
  // Ten million counts per second, so one count is 100 ns.
  EXPECT_EQ(f.QuadPart, 10000000);
  ASSERT_TRUE(QueryPerformanceCounter(&c1));
  ASSERT_TRUE(QueryPerformanceCounter(&c2));
  EXPECT_LE(c1.QuadPart, c2.QuadPart);
  EXPECT_FALSE(QueryPerformanceCounter(nullptr));
}

// ---- Environment ----

struct EnvCase {
  const char16_t* name;
  const char16_t* value;
};

TEST_F(MachineTest, EnvironmentStartsFromTheMachine) {
  // Each test has a fresh machine root, and the block is made anew from it.
  ASSERT_TRUE(VxpSetMachineValue("UserName", "Bob"));
  // Both names are written before the first lookup, since variables such as USERPROFILE, APPDATA
  // and COMPUTERNAME are built from them.
  ASSERT_TRUE(VxpSetMachineValue("ComputerName", "PC01"));
  const EnvCase cases[] = {
      {u"SystemRoot", u"C:\\WINDOWS"},
      {u"SYSTEMROOT", u"C:\\WINDOWS"},
      {u"windir", u"C:\\WINDOWS"},
      {u"SystemDrive", u"C:"},
      {u"USERPROFILE", u"C:\\Documents and Settings\\Bob"},
      {u"username", u"Bob"},
      {u"COMPUTERNAME", u"PC01"},
      {u"TEMP", u"C:\\WINDOWS\\Temp"},
      {u"TMP", u"C:\\WINDOWS\\Temp"},
      {u"Path", u"C:\\WINDOWS\\system32;C:\\WINDOWS"},
      {u"ALLUSERSPROFILE", u"C:\\Documents and Settings\\All Users"},
      {u"APPDATA", u"C:\\Documents and Settings\\Bob\\Application Data"},
  };
  for (const auto& c : cases) {
    WCHAR buf[128];
    DWORD n = GetEnvironmentVariableW(c.name, buf, 128);
    // The result is the length without the terminator and is used as the string's length. A
    // variable that is missing returns 0 and so compares as an empty string, without reading the
    // uninitialised buffer.
    EXPECT_EQ(std::u16string(buf, n), std::u16string(c.value));
  }
}

TEST_F(MachineTest, EnvironmentSetGetDeleteAndSizes) {
  WCHAR buf[16];
  SetLastError(0);
  EXPECT_EQ(GetEnvironmentVariableW(u"VRAX_NOPE", buf, 16), 0u);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ENVVAR_NOT_FOUND));

  // The name is stored in mixed case and then read in upper and lower case: lookups ignore case.
  ASSERT_TRUE(SetEnvironmentVariableW(u"Vrax_Test", u"value"));
  EXPECT_EQ(GetEnvironmentVariableW(u"VRAX_TEST", buf, 16), 5u);
  EXPECT_EQ(std::u16string(buf), u"value");
  buf[0] = u'#';
  // The value has 5 characters and needs 6 with the terminator. A short buffer gets the needed
  // size as the result and is left as it was, in contrast to the length 5 that a successful call
  // returns.
  EXPECT_EQ(GetEnvironmentVariableW(u"vrax_test", buf, 5), 6u);  // short: size needed
  EXPECT_EQ(buf[0], u'#');
  EXPECT_EQ(GetEnvironmentVariableW(u"vrax_test", nullptr, 0), 6u);
  char a[16];
  EXPECT_EQ(GetEnvironmentVariableA("VRAX_TEST", a, 16), 5u);
  EXPECT_STREQ(a, "value");
  EXPECT_EQ(GetEnvironmentVariableA("VRAX_TEST", a, 3), 6u);

  ASSERT_TRUE(SetEnvironmentVariableW(u"VRAX_TEST", u""));
  // A result of 0 can mean an empty value or a missing variable, and just the last error tells
  // them apart. It is preset to an unrelated code here, so the call itself has to set
  // ERROR_SUCCESS for the check to pass.
  SetLastError(ERROR_INVALID_DATA);
  EXPECT_EQ(GetEnvironmentVariableW(u"VRAX_TEST", buf, 16), 0u);  // empty, but there
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SUCCESS));
  // A null value deletes the variable, whatever the case of the name; an empty string keeps it.
  ASSERT_TRUE(SetEnvironmentVariableW(u"vrax_test", nullptr));
  EXPECT_EQ(GetEnvironmentVariableW(u"VRAX_TEST", buf, 16), 0u);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ENVVAR_NOT_FOUND));
  ASSERT_TRUE(SetEnvironmentVariableA("VRAX_A", "x"));
  EXPECT_EQ(GetEnvironmentVariableW(u"vrax_a", buf, 16), 1u);

  // The equals sign separates name and value in an environment block, so a name must not contain
  // one. Empty and null names are refused as well.
  EXPECT_FALSE(SetEnvironmentVariableW(u"A=B", u"x"));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  EXPECT_FALSE(SetEnvironmentVariableW(u"", u"x"));
  EXPECT_FALSE(SetEnvironmentVariableW(nullptr, u"x"));
  EXPECT_EQ(GetEnvironmentVariableW(nullptr, buf, 16), 0u);

  // The Linux environment is a different thing, both ways.
  EXPECT_EQ(std::getenv("Vrax_Test"), nullptr);
  ::setenv("VRAX_LINUX_ONLY", "1", 1);
  EXPECT_EQ(GetEnvironmentVariableW(u"VRAX_LINUX_ONLY", buf, 16), 0u);
  ::unsetenv("VRAX_LINUX_ONLY");
}

struct ExpandCase {
  const char16_t* src;
  const char16_t* expected;
};

TEST_F(MachineTest, ExpandEnvironmentStringsTable) {
  ASSERT_TRUE(SetEnvironmentVariableW(u"EMPTY", u""));
  // An unknown name is copied with both of its percent signs, and the scan goes on behind the
  // second: %NOT_SET%%windir% still expands windir. Two percent signs in a row enclose no name, so
  // the first is copied alone and the second may open a variable, which turns %%windir% into
  // %C:\WINDOWS. A percent sign with no partner is plain text.
  const ExpandCase cases[] = {
      {u"%SystemRoot%\\system32", u"C:\\WINDOWS\\system32"},
      {u"%systemdrive%\\_vrax\\QX00C171.ini", u"C:\\_vrax\\QX00C171.ini"},
      {u"%USERNAME%%USERNAME%", u"useruser"},
      {u"%NOT_SET%\\x", u"%NOT_SET%\\x"},
      {u"%NOT_SET%%windir%", u"%NOT_SET%C:\\WINDOWS"},
      {u"100%", u"100%"},
      {u"100%% done", u"100%% done"},
      {u"a%b", u"a%b"},
      {u"%", u"%"},
      {u"%%windir%", u"%C:\\WINDOWS"},
      {u"[%EMPTY%]", u"[]"},
      {u"", u""},
      {u"no variables", u"no variables"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.src, c.src + std::char_traits<char16_t>::length(c.src)));
    WCHAR buf[128];
    DWORD n = ExpandEnvironmentStringsW(c.src, buf, 128);
    EXPECT_EQ(std::u16string(buf), std::u16string(c.expected));
    // Here the count includes the terminator on success too, unlike the result of
    // GetEnvironmentVariableW.
    EXPECT_EQ(n, std::char_traits<char16_t>::length(c.expected) + 1);
  }
}

TEST_F(MachineTest, ExpandEnvironmentStringsNeverWritesPastTheBuffer) {
  const std::u16string full = u"C:\\WINDOWS\\Temp\\x";
  // The full text has 17 characters, so capacities 0 to 17 are too small and 18 is the first that
  // fits. The needed size of 18 is returned in all cases.
  for (DWORD cap = 0; cap <= full.size() + 1; ++cap) {
    // The heap block is exactly as long as the capacity passed, so that a memory checker can see a
    // write behind it. Capacity 0 gets one element, but the call is still told 0.
    std::unique_ptr<WCHAR[]> buf(new WCHAR[cap == 0 ? 1 : cap]);
    if (cap) buf[0] = u'#';
    DWORD n = ExpandEnvironmentStringsW(u"%TEMP%\\x", buf.get(), cap);
    EXPECT_EQ(n, full.size() + 1) << cap;
    if (cap > full.size()) {
      EXPECT_EQ(std::u16string(buf.get()), full);
    } else if (cap > 0) {
      EXPECT_EQ(buf[0], 0) << cap;  // empty, never a cut path
    }
  }
  EXPECT_EQ(ExpandEnvironmentStringsW(u"%TEMP%", nullptr, 0), 16u);
  SetLastError(0);
  EXPECT_EQ(ExpandEnvironmentStringsW(nullptr, nullptr, 0), 0u);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
}

// ---- MulDiv ----

struct MulDivCase {
  int a, b, c, expected;
};

TEST(SystemMath, MulDivRoundsAndRefuses) {
  // The product is rounded to the nearest integer with halves away from zero: 10 * 3 / 4 = 7.5
  // gives 8, and -7.5 gives -8. It needs more than 32 bits on the way, as INT_MAX * 2 / 2 must
  // give INT_MAX. Division by zero and a result that does not fit, such as INT_MIN * -1, return
  // -1. That is also a proper result, for example for -1 * 1 / 2, so a caller cannot tell the two
  // apart by the value.
  const MulDivCase cases[] = {
      {150, 100, 0, -1},        {10, 3, 4, 8},     {-10, 3, 4, -8},    {10, -3, 4, -8},
      {10, 3, -4, -8},          {-10, -3, -4, -8}, {-10, -3, 4, 8},    {1, 1, 2, 1},
      {-1, 1, 2, -1},           {1, 1, 3, 0},      {100, 5, 3, 167},   {0, 5, 7, 0},
      {INT_MAX, 2, 2, INT_MAX}, {INT_MAX, 2, 1, -1}, {INT_MIN, 1, 1, INT_MIN},
      {INT_MIN, -1, 1, -1},     {INT_MAX, INT_MAX, INT_MAX, INT_MAX},
      {300, 50, 72, 208},       {255, 95, 100, 242},
  };
  for (const auto& c : cases)
    EXPECT_EQ(MulDiv(c.a, c.b, c.c), c.expected) << c.a << " * " << c.b << " / " << c.c;
}

}  // namespace

namespace {

// A new machine's user has a profile folder (the per-user copies of the driver's settings are
// made below it), and the profile directory the platform names is that folder.
TEST_F(MachineTest, ANewMachineHasTheUsersProfileFolder) {
  WCHAR dir[MAX_PATH] = {};
  DWORD size = MAX_PATH;
  ASSERT_TRUE(GetUserProfileDirectoryW(nullptr, dir, &size)) << GetLastError();
  // The attributes are a set of bits and others may be set as well, so the directory bit is masked
  // out before the comparison.
  EXPECT_EQ(GetFileAttributesW(dir) & FILE_ATTRIBUTE_DIRECTORY, DWORD(FILE_ATTRIBUTE_DIRECTORY))
      << GetLastError();
  // This check goes through the Linux file system: drive C of the machine is the folder drive/c
  // below its root.
  EXPECT_TRUE(std::filesystem::is_directory(machine_.root() +
                                            "/drive/c/Documents and Settings/All Users"));
}

// Something other than a file at machine.ini (a FIFO) is never waited on: the machine reads as
// its defaults, and a value is not written over it.
TEST_F(MachineTest, AMachineIniThatIsNoFileReadsAsTheDefaults) {
  const std::string ini = machine_.root() + "/machine.ini";
  // machine.ini has to exist and be removed first, as mkfifo fails on a path that is taken.
  ASSERT_EQ(std::remove(ini.c_str()), 0);
  ASSERT_EQ(::mkfifo(ini.c_str(), 0644), 0);
  // Opening a FIFO to read normally blocks until a writer appears. The work runs in a child
  // process so that a hang can be ended by the alarm signal without stopping the test program. The
  // results 1 and 2 tell whether the read or the write went wrong.
  const int status = vrax_test::RunInChild([] {
    alarm(20);  // a hang ends the child, and the test with it
    WCHAR name[64] = {};
    DWORD size = 64;
    if (!GetUserNameW(name, &size) || std::u16string(name) != u"user") return 1;
    if (VxpSetMachineValue("UserName", "other")) return 2;
    return 0;
  });
  EXPECT_EQ(status, 0);
}

}  // namespace
