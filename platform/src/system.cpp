// System information of the stand-in machine: version and version checks, folders, names,
// locales, clocks and ticks, the Windows-style environment and MulDiv. Owns the process's
// environment block and the tick override. Reads machine.ini only; never writes it and never
// touches the Linux environment.
#include <time.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "platform/src/internal.h"
#include "vxp/system.h"
#include "vxp/text.h"

using vxp::Fail;
using vxp::AnsiToWide;
using vxp::Guarded;
using vxp::WideToAnsi;

namespace {

// Both the stored text and the fallback go through the UTF-8 conversion, so a default passed here
// must itself be UTF-8.
std::u16string MachineText(std::string_view key, std::string_view def) {
  return vxp::Utf8ToUtf16(vxp::MachineGetString(key, def));
}

std::u16string UserName() { return MachineText("UserName", "user"); }
std::u16string ComputerName() { return MachineText("ComputerName", "VRAXHOST"); }

const char16_t kWindowsDir[] = u"C:\\WINDOWS";
const char16_t kSystemDir[] = u"C:\\WINDOWS\\system32";

// The Windows convention for "copy a path out": length on success, size needed when short.
UINT CopyPathOut(std::u16string_view s, LPWSTR buffer, UINT size) {
  // Nothing is written when the buffer is short. For the 19 characters of C:\WINDOWS\system32 a
  // size of 19 returns 20 (the terminator counted), while a size of 20 copies the path and returns
  // 19. A result below the size passed in therefore means success.
  if (!buffer || size <= s.size()) return static_cast<UINT>(s.size() + 1);
  std::memcpy(buffer, s.data(), s.size() * sizeof(WCHAR));
  // The view carries no promise of a terminator, so it is added by hand; the size check above left
  // room for it.
  buffer[s.size()] = 0;
  return static_cast<UINT>(s.size());
}

}  // namespace

// ---- Version ----

VXP_API BOOL GetVersionExW(LPOSVERSIONINFOW info) {
  if (!info) return Fail(ERROR_INVALID_PARAMETER);
  // The caller must set this field before the call: it is what tells which of the two structures
  // the pointer refers to.
  DWORD size = info->dwOSVersionInfoSize;
  if (size != sizeof(OSVERSIONINFOW) && size != sizeof(OSVERSIONINFOEXW))
    return Fail(ERROR_INSUFFICIENT_BUFFER);
  return Guarded<BOOL>(FALSE, [&]() -> BOOL {
    info->dwMajorVersion = static_cast<DWORD>(vxp::MachineGetInt("OSMajorVersion", 5));
    info->dwMinorVersion = static_cast<DWORD>(vxp::MachineGetInt("OSMinorVersion", 2));
    info->dwBuildNumber = static_cast<DWORD>(vxp::MachineGetInt("OSBuildNumber", 3790));
    info->dwPlatformId =
        static_cast<DWORD>(vxp::MachineGetInt("PlatformId", VER_PLATFORM_WIN32_NT));
    // The service pack text and the numeric service pack fields below come from separate settings,
    // so a machine that changes one has to change the other as well.
    std::u16string csd = MachineText("CSDVersion", "Service Pack 2");
    VxpWcsCopy(info->szCSDVersion, 128, csd.c_str());
    // The larger structure begins with the fields of the smaller one, so the common part is
    // already filled in. The rest may be written only when the caller declared the larger size, as
    // it lies beyond the end of the smaller structure.
    if (size == sizeof(OSVERSIONINFOEXW)) {
      auto* ex = reinterpret_cast<OSVERSIONINFOEXW*>(info);
      ex->wServicePackMajor = static_cast<WORD>(vxp::MachineGetInt("ServicePackMajor", 2));
      ex->wServicePackMinor = static_cast<WORD>(vxp::MachineGetInt("ServicePackMinor", 0));
      ex->wProductType = static_cast<BYTE>(vxp::MachineGetInt("ProductType", VER_NT_WORKSTATION));
      WORD suite = 0;
      if (vxp::MachineGetInt("TerminalServer", 0) != 0) {
        suite |= VER_SUITE_TERMINAL;
        // A workstation serves one interactive session at a time.
        if (ex->wProductType == VER_NT_WORKSTATION) suite |= VER_SUITE_SINGLEUSERTS;
      }
      ex->wSuiteMask = suite;
      ex->wReserved = 0;
    }
    return TRUE;
  });
}

// Stores one condition per version field in a packed mask, three bits a slot, with the slot number
// equal to the field's bit number. VER_MAJORVERSION is bit 1, so VER_GREATER_EQUAL (3) lands at
// shift 3 and gives 0x18. Several bits in type_mask set several slots to the same condition.
VXP_API ULONGLONG VerSetConditionMask(ULONGLONG condition_mask, DWORD type_mask,
                                      BYTE condition) {
  condition &= VER_CONDITION_MASK;
  // Zero stands for "no condition set", which VerifyVersionInfoW refuses for a requested field, so
  // a zero condition leaves the mask as it was.
  if (condition == 0) return condition_mask;
  for (int bit = 0; bit < 8; ++bit) {
    if (!(type_mask & (1u << bit))) continue;
    int shift = bit * VER_NUM_BITS_PER_CONDITION_MASK;
    // The slot is emptied first; otherwise a second call for the same field would mix both
    // conditions, 1 and 2 giving 3.
    condition_mask &= ~(ULONGLONG{VER_CONDITION_MASK} << shift);
    condition_mask |= ULONGLONG{condition} << shift;
  }
  return condition_mask;
}

namespace {

// The reverse of VerSetConditionMask: mask 0x18 with VER_MAJORVERSION gives 3. Exactly one bit
// must be set in type_bit, as counting the trailing zeros of 0 is undefined.
int ConditionOf(DWORDLONG mask, DWORD type_bit) {
  int bit = __builtin_ctz(type_bit);
  return static_cast<int>((mask >> (bit * VER_NUM_BITS_PER_CONDITION_MASK)) & VER_CONDITION_MASK);
}

// -1: bad condition for a number.
int Meets(DWORD sys, DWORD req, int cond) {
  // The system's value is the left operand: VER_GREATER asks whether the machine is newer than the
  // request. VER_AND and VER_OR make sense for suite bits only and end in the default.
  switch (cond) {
    case VER_EQUAL: return sys == req;
    case VER_GREATER: return sys > req;
    case VER_GREATER_EQUAL: return sys >= req;
    case VER_LESS: return sys < req;
    case VER_LESS_EQUAL: return sys <= req;
    default: return -1;
  }
}

}  // namespace

// Asks GetVersionExW for the machine's version and tests it in three groups: the version chain,
// the independent numbers and the suite bits. All requested groups must hold. A malformed request
// fails with ERROR_INVALID_PARAMETER, a well-formed one that does not hold with
// ERROR_OLD_WIN_VERSION.
VXP_API BOOL VerifyVersionInfoW(LPOSVERSIONINFOEXW info, DWORD type_mask,
                                DWORDLONG condition_mask) {
  if (!info || type_mask == 0 || condition_mask == 0 || (type_mask & ~0xFFu))
    return Fail(ERROR_INVALID_PARAMETER);
  // Each requested field needs a condition of its own, even the lower chain fields whose condition
  // is not used for the comparison later.
  for (int bit = 0; bit < 8; ++bit)
    if ((type_mask & (1u << bit)) && ConditionOf(condition_mask, 1u << bit) == 0)
      return Fail(ERROR_INVALID_PARAMETER);
  OSVERSIONINFOEXW sys{};
  sys.dwOSVersionInfoSize = sizeof sys;
  if (!GetVersionExW(reinterpret_cast<LPOSVERSIONINFOW>(&sys))) return FALSE;

  bool ok = true;
  // Major, minor, service pack major and minor form one version number: walk them from the
  // top while they are equal; the first that differs decides, under the condition of the
  // highest one requested.
  const struct {
    DWORD bit;
    DWORD sys, req;
  } chain[] = {
      {VER_MAJORVERSION, sys.dwMajorVersion, info->dwMajorVersion},
      {VER_MINORVERSION, sys.dwMinorVersion, info->dwMinorVersion},
      {VER_SERVICEPACKMAJOR, sys.wServicePackMajor, info->wServicePackMajor},
      {VER_SERVICEPACKMINOR, sys.wServicePackMinor, info->wServicePackMinor},
  };
  int chain_cond = 0;
  // -2 means no requested field has differed so far. It is kept apart from the -1 by which Meets
  // reports a bad condition.
  int decided = -2;
  for (const auto& f : chain) {
    if (!(type_mask & f.bit)) continue;
    // Only the condition of the first requested field counts. With 5.2 SP2 on the machine and 5.1
    // SP3 requested under VER_GREATER_EQUAL, the majors tie, minor 2 beats 1 and the walk ends
    // there, so the lower service pack does not spoil the result.
    if (chain_cond == 0) chain_cond = ConditionOf(condition_mask, f.bit);
    if (f.sys != f.req) {
      decided = Meets(f.sys, f.req, chain_cond);
      break;
    }
  }
  if (chain_cond != 0) {
    // Comparing two equal numbers gives the answer for a tie: true for VER_EQUAL,
    // VER_GREATER_EQUAL and VER_LESS_EQUAL, false for VER_GREATER and VER_LESS.
    if (decided == -2) decided = Meets(0, 0, chain_cond);  // all equal
    if (decided < 0) return Fail(ERROR_INVALID_PARAMETER);
    ok = ok && decided;
  }

  const struct {
    DWORD bit;
    DWORD sys, req;
  } plain[] = {
      {VER_BUILDNUMBER, sys.dwBuildNumber, info->dwBuildNumber},
      {VER_PLATFORMID, sys.dwPlatformId, info->dwPlatformId},
      {VER_PRODUCT_TYPE, sys.wProductType, info->wProductType},
  };
  // These fields are independent of each other, each under its own condition. The loop goes on
  // after a mismatch so that a bad condition in a later field is still reported as a bad parameter
  // and not as an old version.
  for (const auto& f : plain) {
    if (!(type_mask & f.bit)) continue;
    int r = Meets(f.sys, f.req, ConditionOf(condition_mask, f.bit));
    if (r < 0) return Fail(ERROR_INVALID_PARAMETER);
    ok = ok && r;
  }
  if (type_mask & VER_SUITENAME) {
    int cond = ConditionOf(condition_mask, VER_SUITENAME);
    WORD want = info->wSuiteMask, have = sys.wSuiteMask;
    // VER_AND wants all the requested suite bits, VER_OR at least one. An empty request therefore
    // passes under VER_AND and fails under VER_OR.
    if (cond == VER_AND) {
      ok = ok && (have & want) == want;
    } else if (cond == VER_OR) {
      ok = ok && (have & want) != 0;
    } else {
      return Fail(ERROR_INVALID_PARAMETER);
    }
  }
  return ok ? TRUE : Fail(ERROR_OLD_WIN_VERSION);
}

// ---- Folders and names ----

VXP_API UINT GetSystemDirectoryW(LPWSTR buffer, UINT size) {
  return CopyPathOut(kSystemDir, buffer, size);
}

// The same answer as GetSystemWindowsDirectoryW: the machine has no separate Windows directory per
// user.
VXP_API UINT GetWindowsDirectoryW(LPWSTR buffer, UINT size) {
  return CopyPathOut(kWindowsDir, buffer, size);
}

VXP_API UINT GetSystemWindowsDirectoryW(LPWSTR buffer, UINT size) {
  return CopyPathOut(kWindowsDir, buffer, size);
}

// The size counts the terminator both on success and on failure: the default name "user" gives 5
// either way. GetComputerNameW differs on success.
VXP_API BOOL GetUserNameW(LPWSTR buffer, LPDWORD size) {
  if (!size) return Fail(ERROR_INVALID_PARAMETER);
  return Guarded<BOOL>(FALSE, [&]() -> BOOL {
    std::u16string name = UserName();
    DWORD need = static_cast<DWORD>(name.size() + 1);
    if (!buffer || *size < need) {
      *size = need;
      return Fail(ERROR_INSUFFICIENT_BUFFER);
    }
    std::memcpy(buffer, name.c_str(), need * sizeof(WCHAR));
    *size = need;
    return TRUE;
  });
}

// On success the size excludes the terminator, when the buffer is short it includes it: "VRAXHOST"
// reports 8 after a copy and 9 with the error. The error code also differs from the one
// GetUserNameW sets, so the two cannot share their copying code as it stands.
VXP_API BOOL GetComputerNameW(LPWSTR buffer, LPDWORD size) {
  if (!size) return Fail(ERROR_INVALID_PARAMETER);
  return Guarded<BOOL>(FALSE, [&]() -> BOOL {
    std::u16string name = ComputerName();
    if (!buffer || *size <= name.size()) {
      *size = static_cast<DWORD>(name.size() + 1);
      return Fail(ERROR_BUFFER_OVERFLOW);
    }
    std::memcpy(buffer, name.c_str(), (name.size() + 1) * sizeof(WCHAR));
    *size = static_cast<DWORD>(name.size());
    return TRUE;
  });
}

// The token is ignored, so the path is that of the configured user whichever token is passed.
// Sizes follow GetUserNameW, with the terminator counted in both outcomes.
VXP_API BOOL GetUserProfileDirectoryW(HANDLE token, LPWSTR dir, LPDWORD size) {
  (void)token;
  if (!size) return Fail(ERROR_INVALID_PARAMETER);
  return Guarded<BOOL>(FALSE, [&]() -> BOOL {
    std::u16string path = u"C:\\Documents and Settings\\" + UserName();
    DWORD need = static_cast<DWORD>(path.size() + 1);
    if (!dir || *size < need) {
      *size = need;
      return Fail(ERROR_INSUFFICIENT_BUFFER);
    }
    std::memcpy(dir, path.c_str(), need * sizeof(WCHAR));
    *size = need;
    return TRUE;
  });
}

VXP_API HRESULT SHGetFolderPathW(HWND owner, int folder, HANDLE token, DWORD flags,
                                 LPWSTR path) {
  (void)owner;
  (void)token;
  (void)flags;
  // Only the personal documents folder is known. The create flag is masked off so that it is
  // accepted, but no folder is made.
  if (!path || (folder & ~CSIDL_FLAG_CREATE) != CSIDL_PERSONAL) return E_INVALIDARG;
  return Guarded<HRESULT>(E_FAIL, [&]() -> HRESULT {
    const bool nt6 = vxp::MachineGetInt("OSMajorVersion", 5) >= 6;
    const std::u16string dir = nt6 ? u"C:\\Users\\" + UserName() + u"\\Documents"
                                   : u"C:\\Documents and Settings\\" + UserName() +
                                         u"\\My Documents";
    // The interface has no size parameter; the caller's buffer is taken to hold MAX_PATH
    // characters, terminator included, so a path of exactly MAX_PATH characters is already too
    // long.
    if (dir.size() >= MAX_PATH) return E_FAIL;
    std::memcpy(path, dir.c_str(), (dir.size() + 1) * sizeof(WCHAR));
    return S_OK;
  });
}

// ---- Locales ----
namespace {

// One locale's answers for GetLocaleInfoW, looked up by FindLocale. The strings must stay plain
// ASCII, because they are widened byte by byte without any code page conversion.
struct LocaleRow {
  // The low ten bits are the primary language and the upper six the sublanguage: 0x0809 is
  // language 0x09 with sublanguage 2.
  LANGID lang;
  const char* iso639;
  const char* iso3166;
  WORD ansi_cp;
  WORD oem_cp;
  BYTE measure;     // 0 metric, 1 US
  BYTE paper;       // DMPAPER_LETTER 1 or DMPAPER_A4 9
  WORD country;     // telephone country code
  const char* language;
  const char* country_name;
  const char* abbrev;
};

// The locales a driver in Western and Central European, Cyrillic, Greek, Turkish, Baltic,
// Japanese, Chinese, Korean and Thai markets meets. The first row of a primary language is
// the one a neutral sublanguage finds.
const LocaleRow kLocales[] = {
    {0x0411, "ja", "JP", 932, 932, 0, 9, 81, "Japanese", "Japan", "JPN"},
    {0x0409, "en", "US", 1252, 437, 1, 1, 1, "English", "United States", "ENU"},
    {0x0809, "en", "GB", 1252, 850, 0, 9, 44, "English", "United Kingdom", "ENG"},
    {0x0C09, "en", "AU", 1252, 850, 0, 9, 61, "English", "Australia", "ENA"},
    {0x1009, "en", "CA", 1252, 850, 0, 1, 2, "English", "Canada", "ENC"},
    {0x0405, "cs", "CZ", 1250, 852, 0, 9, 420, "Czech", "Czech Republic", "CSY"},
    {0x0406, "da", "DK", 1252, 850, 0, 9, 45, "Danish", "Denmark", "DAN"},
    {0x0407, "de", "DE", 1252, 850, 0, 9, 49, "German", "Germany", "DEU"},
    {0x0807, "de", "CH", 1252, 850, 0, 9, 41, "German", "Switzerland", "DES"},
    {0x0C07, "de", "AT", 1252, 850, 0, 9, 43, "German", "Austria", "DEA"},
    {0x0C0A, "es", "ES", 1252, 850, 0, 9, 34, "Spanish", "Spain", "ESN"},
    {0x040A, "es", "ES", 1252, 850, 0, 9, 34, "Spanish", "Spain", "ESP"},
    {0x080A, "es", "MX", 1252, 850, 0, 1, 52, "Spanish", "Mexico", "ESM"},
    {0x040C, "fr", "FR", 1252, 850, 0, 9, 33, "French", "France", "FRA"},
    {0x080C, "fr", "BE", 1252, 850, 0, 9, 32, "French", "Belgium", "FRB"},
    {0x0C0C, "fr", "CA", 1252, 850, 0, 1, 2, "French", "Canada", "FRC"},
    {0x0410, "it", "IT", 1252, 850, 0, 9, 39, "Italian", "Italy", "ITA"},
    {0x040E, "hu", "HU", 1250, 852, 0, 9, 36, "Hungarian", "Hungary", "HUN"},
    {0x0413, "nl", "NL", 1252, 850, 0, 9, 31, "Dutch", "Netherlands", "NLD"},
    {0x0813, "nl", "BE", 1252, 850, 0, 9, 32, "Dutch", "Belgium", "NLB"},
    {0x0414, "nb", "NO", 1252, 850, 0, 9, 47, "Norwegian", "Norway", "NOR"},
    {0x0814, "nn", "NO", 1252, 850, 0, 9, 47, "Norwegian", "Norway", "NON"},
    {0x0415, "pl", "PL", 1250, 852, 0, 9, 48, "Polish", "Poland", "PLK"},
    {0x0416, "pt", "BR", 1252, 850, 0, 9, 55, "Portuguese", "Brazil", "PTB"},
    {0x0816, "pt", "PT", 1252, 850, 0, 9, 351, "Portuguese", "Portugal", "PTG"},
    {0x040B, "fi", "FI", 1252, 850, 0, 9, 358, "Finnish", "Finland", "FIN"},
    {0x041D, "sv", "SE", 1252, 850, 0, 9, 46, "Swedish", "Sweden", "SVE"},
    {0x0804, "zh", "CN", 936, 936, 0, 9, 86, "Chinese", "People's Republic of China", "CHS"},
    {0x0404, "zh", "TW", 950, 950, 0, 9, 886, "Chinese", "Taiwan", "CHT"},
    {0x0C04, "zh", "HK", 950, 950, 0, 9, 852, "Chinese", "Hong Kong S.A.R.", "ZHH"},
    {0x1004, "zh", "SG", 936, 936, 0, 9, 65, "Chinese", "Singapore", "ZHI"},
    {0x0412, "ko", "KR", 949, 949, 0, 9, 82, "Korean", "Korea", "KOR"},
    {0x0419, "ru", "RU", 1251, 866, 0, 9, 7, "Russian", "Russia", "RUS"},
    {0x0422, "uk", "UA", 1251, 866, 0, 9, 380, "Ukrainian", "Ukraine", "UKR"},
    {0x0402, "bg", "BG", 1251, 866, 0, 9, 359, "Bulgarian", "Bulgaria", "BGR"},
    {0x0408, "el", "GR", 1253, 737, 0, 9, 30, "Greek", "Greece", "ELL"},
    {0x041F, "tr", "TR", 1254, 857, 0, 9, 90, "Turkish", "Turkey", "TRK"},
    {0x0425, "et", "EE", 1257, 775, 0, 9, 372, "Estonian", "Estonia", "ETI"},
    {0x0426, "lv", "LV", 1257, 775, 0, 9, 371, "Latvian", "Latvia", "LVI"},
    {0x0427, "lt", "LT", 1257, 775, 0, 9, 370, "Lithuanian", "Lithuania", "LTH"},
    {0x041B, "sk", "SK", 1250, 852, 0, 9, 421, "Slovak", "Slovakia", "SKY"},
    {0x0424, "sl", "SI", 1250, 852, 0, 9, 386, "Slovenian", "Slovenia", "SLV"},
    {0x041A, "hr", "HR", 1250, 852, 0, 9, 385, "Croatian", "Croatia", "HRV"},
    {0x0418, "ro", "RO", 1250, 852, 0, 9, 40, "Romanian", "Romania", "ROM"},
    {0x041E, "th", "TH", 874, 874, 0, 9, 66, "Thai", "Thailand", "THA"},
    {0x007F, "iv", "IV", 1252, 437, 0, 9, 1, "Invariant Language", "Invariant Country", "IVL"},
};

// The default 1033 is 0x0409, US English. A configured id without a row in kLocales is still
// returned here, but GetLocaleInfoW then fails for the default locales.
LCID MachineLcid() { return static_cast<LCID>(vxp::MachineGetInt("LCID", 1033)); }

// Returns a row of the static table, or null for an id it cannot serve. The default and neutral
// ids are first replaced by the machine's own, which then passes through the same checks as an id
// given by the caller.
const LocaleRow* FindLocale(LCID lcid) {
  if (lcid == LOCALE_USER_DEFAULT || lcid == LOCALE_SYSTEM_DEFAULT || lcid == LOCALE_NEUTRAL)
    lcid = MachineLcid();
  if (lcid >> 20) return nullptr;  // only the sort id may sit above the language id
  LANGID lang = LANGIDFROMLCID(lcid);
  // The exact match has to come first: the invariant locale 0x007F has a neutral sublanguage too,
  // and a request such as 0x0809 must not end at the first English row.
  for (const auto& r : kLocales)
    if (r.lang == lang) return &r;
  // A bare language takes the first row in table order: 0x0009 finds 0x0409, and 0x000A finds
  // 0x0C0A because that row stands before 0x040A. Reordering the rows changes these answers. An
  // unknown sublanguage such as 0x2009 is not replaced by a relative and gives null.
  if (SUBLANGID(lang) == SUBLANG_NEUTRAL) {
    for (const auto& r : kLocales)
      if (PRIMARYLANGID(r.lang) == PRIMARYLANGID(lang)) return &r;
  }
  return nullptr;
}

}  // namespace

VXP_API LCID GetUserDefaultLCID() { return MachineLcid(); }
VXP_API LCID GetSystemDefaultLCID() { return MachineLcid(); }
VXP_API LANGID GetUserDefaultLangID() { return LANGIDFROMLCID(MachineLcid()); }
VXP_API LANGID GetSystemDefaultLangID() { return LANGIDFROMLCID(MachineLcid()); }
VXP_API LANGID GetUserDefaultUILanguage() { return LANGIDFROMLCID(MachineLcid()); }

// Each type yields a text, a number or both; the number is then returned in binary or printed as
// decimal. The result counts WCHARs including the terminator, and 0 means failure. A size of 0
// asks for the length needed and writes nothing.
VXP_API int GetLocaleInfoW(LCID locale, LCTYPE type, LPWSTR data, int size) {
  if (size < 0 || (!data && size)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  const LocaleRow* r = FindLocale(locale);
  if (!r) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  bool as_number = type & LOCALE_RETURN_NUMBER;
  // The modifier flags are taken off after LOCALE_RETURN_NUMBER has been noted, since the switch
  // compares the bare type.
  type &= ~(LOCALE_NOUSEROVERRIDE | LOCALE_USE_CP_ACP | LOCALE_RETURN_NUMBER);
  char text[96];
  // The -1 left by the text-only types is how the code below tells that no binary form exists; a
  // real value may be 0, as metric is.
  long number = -1;  // set for the numeric types
  switch (type) {
    case LOCALE_ILANGUAGE:
    case LOCALE_IDEFAULTLANGUAGE:
      number = r->lang;
      // Language ids are written as four hexadecimal digits, "0409" for US English, unlike the
      // other numbers, which are printed in decimal.
      std::snprintf(text, sizeof text, "%04x", r->lang);
      break;
    case LOCALE_SLANGUAGE:
      std::snprintf(text, sizeof text, "%s (%s)", r->language, r->country_name);
      break;
    case LOCALE_SABBREVLANGNAME: std::snprintf(text, sizeof text, "%s", r->abbrev); break;
    case LOCALE_ICOUNTRY:
    case LOCALE_IDEFAULTCOUNTRY: number = r->country; break;
    case LOCALE_IDEFAULTCODEPAGE: number = r->oem_cp; break;
    case LOCALE_IDEFAULTANSICODEPAGE: number = r->ansi_cp; break;
    case LOCALE_IMEASURE: number = r->measure; break;
    case LOCALE_IPAPERSIZE: number = r->paper; break;
    case LOCALE_SISO639LANGNAME: std::snprintf(text, sizeof text, "%s", r->iso639); break;
    case LOCALE_SISO3166CTRYNAME: std::snprintf(text, sizeof text, "%s", r->iso3166); break;
    case LOCALE_SENGLANGUAGE: std::snprintf(text, sizeof text, "%s", r->language); break;
    case LOCALE_SENGCOUNTRY: std::snprintf(text, sizeof text, "%s", r->country_name); break;
    default:
      SetLastError(ERROR_INVALID_FLAGS);
      return 0;
  }
  if (as_number) {
    if (number < 0) {
      SetLastError(ERROR_INVALID_FLAGS);
      return 0;
    }
    // The size is in WCHARs even for a binary answer, so a DWORD takes 2 of them.
    constexpr int kChars = sizeof(DWORD) / sizeof(WCHAR);
    if (size == 0) return kChars;
    if (size < kChars) {
      SetLastError(ERROR_INSUFFICIENT_BUFFER);
      return 0;
    }
    DWORD v = static_cast<DWORD>(number);
    // Copied bytewise because a WCHAR buffer need not be aligned for a DWORD.
    std::memcpy(data, &v, sizeof v);
    return kChars;
  }
  // The two language types already hold their hexadecimal text; printing the number over it would
  // turn "0409" into "1033".
  if (type != LOCALE_ILANGUAGE && type != LOCALE_IDEFAULTLANGUAGE && number >= 0)
    std::snprintf(text, sizeof text, "%ld", number);
  size_t len = std::strlen(text);
  int need = static_cast<int>(len + 1);
  if (size == 0) return need;
  if (size < need) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return 0;
  }
  // The loop runs up to and including len so that the terminator is copied as well.
  for (size_t i = 0; i <= len; ++i) data[i] = static_cast<unsigned char>(text[i]);
  return need;
}

// ---- Clocks ----
namespace {

constexpr ULONGLONG kTicksPerSecond = 10000000ULL;          // FILETIME units
constexpr ULONGLONG kEpochDelta = 11644473600ULL;           // 1601-01-01 to 1970-01-01, s
constexpr ULONGLONG kTicksPerDay = 86400ULL * kTicksPerSecond;

// Days since 1601-01-01 of a Gregorian date, and back.
int64_t DaysFromCivil(int y, unsigned m, unsigned d) {
  // Years are counted from March, which puts the leap day at the very end. January and February
  // therefore belong to the year before.
  y -= m <= 2;
  // An era is 400 years, after which the Gregorian calendar repeats; the subtraction makes the
  // division round down for negative years.
  const int64_t era = (y >= 0 ? y : y - 399) / 400;
  const unsigned yoe = static_cast<unsigned>(y - era * 400);
  // The day within the March-based year. The fraction gives the days before each month: 0 for
  // March, 31 for April, 61 for May.
  const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  const int64_t days_since_0000_03_01 = era * 146097 + static_cast<int64_t>(doe);
  // The offset makes 1601-01-01 day 0. That date counts as year 1600 here, so era 4 gives 4 *
  // 146097 = 584388 days, and 306 more lead from March to January: 584694.
  return days_since_0000_03_01 - 584694;  // 1601-01-01
}

// Undoes DaysFromCivil in the same March-based count. Day 0 gives era 4 and day 306 of it, hence
// month index 10, which is January, and the year 1600 + 1.
void CivilFromDays(int64_t days, int& y, unsigned& m, unsigned& d) {
  int64_t z = days + 584694;
  const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const unsigned doe = static_cast<unsigned>(z - era * 146097);
  // The corrections take out the leap days before dividing by 365. The last term matters only on
  // the final day of an era: for doe 146096 it gives 145999 / 365 = 399, where 146000 would give
  // 400.
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const unsigned mp = (5 * doy + 2) / 153;
  d = doy - (153 * mp + 2) / 5 + 1;
  // Month indexes 0 to 9 are March to December, 10 and 11 are January and February, for which the
  // next line gives back the year taken off by the March count.
  m = mp < 10 ? mp + 3 : mp - 9;
  y = static_cast<int>(yoe + era * 400 + (m <= 2));
}

bool LeapYear(int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

// Checks the fields and turns them into ticks since 1601; ticks is left alone on failure. The day
// of the week is not looked at. The last year accepted, 30827, keeps the result below 2^63, the
// limit that Shift and FileTimeToSystemTime enforce.
bool ToTicks(const SYSTEMTIME& st, ULONGLONG& ticks) {
  static const unsigned kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (st.wYear < 1601 || st.wYear > 30827 || st.wMonth < 1 || st.wMonth > 12 || st.wDay < 1 ||
      st.wHour > 23 || st.wMinute > 59 || st.wSecond > 59 || st.wMilliseconds > 999)
    return false;
  unsigned dim = kDays[st.wMonth - 1] + (st.wMonth == 2 && LeapYear(st.wYear) ? 1 : 0);
  if (st.wDay > dim) return false;
  int64_t days = DaysFromCivil(st.wYear, st.wMonth, st.wDay);
  // The days are widened before the multiplication, which would not fit in 32 bits. One
  // millisecond is 10000 ticks, so 1601-01-02 00:00:00.001 gives 864000000000 + 10000.
  ticks = static_cast<ULONGLONG>(days) * kTicksPerDay +
          ((st.wHour * 60ULL + st.wMinute) * 60ULL + st.wSecond) * kTicksPerSecond +
          st.wMilliseconds * 10000ULL;
  return true;
}

void FromTicks(ULONGLONG ticks, SYSTEMTIME& st) {
  ULONGLONG days = ticks / kTicksPerDay;
  ULONGLONG rest = ticks % kTicksPerDay;
  int y;
  unsigned m, d;
  CivilFromDays(static_cast<int64_t>(days), y, m, d);
  st.wYear = static_cast<WORD>(y);
  st.wMonth = static_cast<WORD>(m);
  st.wDay = static_cast<WORD>(d);
  // Sunday is 0, so day 0, a Monday, must give 1.
  st.wDayOfWeek = static_cast<WORD>((days + 1) % 7);  // 1601-01-01 was a Monday
  st.wHour = static_cast<WORD>(rest / (3600 * kTicksPerSecond));
  st.wMinute = static_cast<WORD>(rest / (60 * kTicksPerSecond) % 60);
  st.wSecond = static_cast<WORD>(rest / kTicksPerSecond % 60);
  st.wMilliseconds = static_cast<WORD>(rest / 10000 % 1000);
}

ULONGLONG FromFileTime(const FILETIME& ft) {
  // Widened before the shift, as shifting a 32-bit value by 32 is undefined.
  return (ULONGLONG{ft.dwHighDateTime} << 32) | ft.dwLowDateTime;
}

FILETIME ToFileTime(ULONGLONG t) {
  return FILETIME{static_cast<DWORD>(t), static_cast<DWORD>(t >> 32)};
}

// Now, UTC, in FILETIME units: the machine's frozen clock when it has one.
ULONGLONG NowTicks() {
  // The setting is looked up on each call, and the clock it gives stands still: repeated calls
  // return the same time until the setting changes.
  std::string fixed = vxp::MachineGetString("FixedTime", "");
  if (!fixed.empty()) {
    unsigned y = 0, mo = 0, d = 0, h = 0, mi = 0, s = 0, ms = 0;
    int n = std::sscanf(fixed.c_str(), "%u-%u-%u %u:%u:%u.%u", &y, &mo, &d, &h, &mi, &s, &ms);
    SYSTEMTIME st{};
    st.wYear = static_cast<WORD>(y);
    st.wMonth = static_cast<WORD>(mo);
    st.wDay = static_cast<WORD>(d);
    st.wHour = static_cast<WORD>(h);
    st.wMinute = static_cast<WORD>(mi);
    st.wSecond = static_cast<WORD>(s);
    // The milliseconds are optional, so six converted fields are enough and the seventh counts
    // only when it was read.
    st.wMilliseconds = static_cast<WORD>(n == 7 ? ms : 0);
    ULONGLONG t;
    // The year is tested before its cut to 16 bits can matter: 67537 would otherwise pass as 2001.
    // A text that does not parse or names no real date falls through to the system clock instead
    // of failing.
    if (n >= 6 && y < 65536 && ms < 1000 && ToTicks(st, t)) return t;
  }
  struct timespec ts;
  clock_gettime(CLOCK_REALTIME, &ts);
  return (static_cast<ULONGLONG>(ts.tv_sec) + kEpochDelta) * kTicksPerSecond +
         static_cast<ULONGLONG>(ts.tv_nsec) / 100;
}

// UTC = local + bias, with the bias in minutes.
int64_t BiasTicks() {
  // Widened before multiplying. A zone one hour ahead of UTC has a bias of -60, which gives
  // -36000000000 ticks; going to local time subtracts this value, coming back adds it.
  return static_cast<int64_t>(vxp::MachineGetInt("TimeZoneBias", 0)) * 60 *
         static_cast<int64_t>(kTicksPerSecond);
}

// Shifts a FILETIME value; false when it leaves the FILETIME range.
bool Shift(ULONGLONG t, int64_t by, ULONGLONG& out) {
  // Values with the top bit set would turn negative in the signed addition. Below that, a sum that
  // overflows or falls before 1601 is refused too, and out stays untouched.
  if (t >= (1ULL << 63)) return false;
  int64_t r;
  if (__builtin_add_overflow(static_cast<int64_t>(t), by, &r) || r < 0) return false;
  out = static_cast<ULONGLONG>(r);
  return true;
}

}  // namespace

VXP_API void GetSystemTimeAsFileTime(LPFILETIME time) {
  if (time) *time = ToFileTime(NowTicks());
}

VXP_API void GetSystemTime(LPSYSTEMTIME time) {
  if (time) FromTicks(NowTicks(), *time);
}

VXP_API void GetLocalTime(LPSYSTEMTIME time) {
  if (!time) return;
  ULONGLONG local;
  // If the bias would push the time out of range, UTC is returned, since this function has no way
  // to report an error.
  if (!Shift(NowTicks(), -BiasTicks(), local)) local = NowTicks();
  FromTicks(local, *time);
}

VXP_API BOOL SystemTimeToFileTime(const SYSTEMTIME* system_time, LPFILETIME file_time) {
  if (!system_time || !file_time) return Fail(ERROR_INVALID_PARAMETER);
  ULONGLONG t;
  if (!ToTicks(*system_time, t)) return Fail(ERROR_INVALID_PARAMETER);
  *file_time = ToFileTime(t);
  return TRUE;
}

VXP_API BOOL FileTimeToSystemTime(const FILETIME* file_time, LPSYSTEMTIME system_time) {
  if (!file_time || !system_time) return Fail(ERROR_INVALID_PARAMETER);
  ULONGLONG t = FromFileTime(*file_time);
  // The same upper limit as in Shift, so a value the local time conversions refuse is not broken
  // down into a date either.
  if (t >= (1ULL << 63)) return Fail(ERROR_INVALID_PARAMETER);
  FromTicks(t, *system_time);
  return TRUE;
}

VXP_API BOOL FileTimeToLocalFileTime(const FILETIME* file_time, LPFILETIME local_time) {
  if (!file_time || !local_time) return Fail(ERROR_INVALID_PARAMETER);
  ULONGLONG out;
  // The bias is subtracted here and added in LocalFileTimeToFileTime, so the two undo each other
  // as long as the setting stays the same and both results are in range.
  if (!Shift(FromFileTime(*file_time), -BiasTicks(), out)) return Fail(ERROR_INVALID_PARAMETER);
  *local_time = ToFileTime(out);
  return TRUE;
}

VXP_API BOOL LocalFileTimeToFileTime(const FILETIME* local_time, LPFILETIME file_time) {
  if (!local_time || !file_time) return Fail(ERROR_INVALID_PARAMETER);
  ULONGLONG out;
  if (!Shift(FromFileTime(*local_time), BiasTicks(), out)) return Fail(ERROR_INVALID_PARAMETER);
  *file_time = ToFileTime(out);
  return TRUE;
}

// ---- Ticks ----
namespace {

// Two independent counters: one set by the program through VxpSetTickCount, one started from the
// machine's settings. Each field holds the next value to hand out, so the first call returns the
// starting value itself.
struct TickState {
  std::mutex lock;  // guards everything below
  bool override_on = false;
  ULONGLONG override_next = 0;
  DWORD override_step = 0;
  std::string machine_key;  // the TickCount|TickStep the machine counter started from
  ULONGLONG machine_next = 0;
};
TickState& Ticks() {
  static TickState* s = new TickState;  // outlives every static destructor
  return *s;
}

// The next tick of the in-process override, when it is on. Called under s.lock.
bool OverrideTickLocked(TickState& s, ULONGLONG& v) {
  if (!s.override_on) return false;
  v = s.override_next;
  s.override_next += s.override_step;
  return true;
}

// Picks the tick source: the override, then the configured counter, then the real time since boot.
// The first two advance on each call and not with time. GetTickCount and GetTickCount64 draw from
// the same counter, so a call to either moves both.
ULONGLONG NextTick() {
  TickState& s = Ticks();
  ULONGLONG v = 0;
  {
    // The in-process override wins: machine.ini is not looked at while it is on.
    std::lock_guard<std::mutex> g(s.lock);
    if (OverrideTickLocked(s, v)) return v;
  }
  std::string fixed = vxp::MachineGetString("TickCount", "");
  std::lock_guard<std::mutex> g(s.lock);
  // Checked again because the lock was free while the setting was read, and VxpSetTickCount may
  // have switched the override on meanwhile.
  if (OverrideTickLocked(s, v)) return v;
  if (!fixed.empty()) {
    long step = vxp::MachineGetInt("TickStep", 0);
    std::string key = fixed + "|" + std::to_string(step);
    // The counter restarts only when one of the two settings changes. With TickCount 1000 and
    // TickStep 10 the calls give 1000, 1010, 1020; changing the step to 5 starts again at 1000.
    if (key != s.machine_key) {
      s.machine_key = key;
      // Base 0 lets the setting be written in decimal, in hexadecimal with 0x or in octal with a
      // leading 0.
      s.machine_next = std::strtoull(fixed.c_str(), nullptr, 0);
    }
    v = s.machine_next;
    s.machine_next += static_cast<ULONGLONG>(step);
    return v;
  }
  // Forgetting the key makes the counter start over if the same settings come back later.
  s.machine_key.clear();
  struct timespec ts;
  // This clock also counts time spent suspended, unlike the monotonic one used by
  // QueryPerformanceCounter.
  clock_gettime(CLOCK_BOOTTIME, &ts);
  return static_cast<ULONGLONG>(ts.tv_sec) * 1000 + static_cast<ULONGLONG>(ts.tv_nsec) / 1000000;
}

}  // namespace

// Keeps the low 32 bits, so real ticks wrap to 0 after about 49.7 days; callers should compare by
// unsigned difference.
VXP_API DWORD GetTickCount() { return static_cast<DWORD>(NextTick()); }
VXP_API ULONGLONG GetTickCount64() { return NextTick(); }

VXP_API void VxpSetTickCount(DWORD value, DWORD step) {
  TickState& s = Ticks();
  std::lock_guard<std::mutex> g(s.lock);
  s.override_on = true;
  // The counter is wider than the value: after 0xFFFFFFFF with step 1, GetTickCount gives 0 while
  // GetTickCount64 gives 0x100000000.
  s.override_next = value;
  s.override_step = step;
}

VXP_API void VxpClearTickOverride() {
  TickState& s = Ticks();
  std::lock_guard<std::mutex> g(s.lock);
  // The configured counter was not advanced while the override was on, so it carries on where it
  // stopped if its settings are unchanged.
  s.override_on = false;
}

VXP_API BOOL QueryPerformanceFrequency(LARGE_INTEGER* frequency) {
  if (!frequency) return Fail(ERROR_INVALID_PARAMETER);
  frequency->QuadPart = static_cast<LONGLONG>(kTicksPerSecond);  // 100 ns units
  return TRUE;
}

VXP_API BOOL QueryPerformanceCounter(LARGE_INTEGER* count) {
  if (!count) return Fail(ERROR_INVALID_PARAMETER);
  struct timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  // The unit must stay the one QueryPerformanceFrequency reports. Neither the tick override nor
  // the fixed clock affects this counter, so measured intervals remain real.
  count->QuadPart = static_cast<LONGLONG>(ts.tv_sec) * static_cast<LONGLONG>(kTicksPerSecond) +
                    ts.tv_nsec / 100;
  return TRUE;
}

// ---- Environment ----
namespace {

struct EnvState {
  std::mutex lock;  // guards everything below
  bool built = false;
  std::string root;  // the machine the block was made from
  // Kept in order of insertion and searched in sequence. Names are unique without regard to case,
  // because SetEnvironmentVariableW changes an existing entry before it would add one.
  std::vector<std::pair<std::u16string, std::u16string>> vars;
};
EnvState& Env() {
  static EnvState* s = new EnvState;
  return *s;
}

// (Re)makes the block when the process first asks or has switched machines (tests do).
void EnsureEnvLocked(EnvState& s) {
  std::string root = vxp::MachineRoot();
  // The caller holds s.lock. On a switch of machines the whole block is replaced, which also drops
  // variables the program had set. A changed user or computer name under the same root is not
  // picked up.
  if (s.built && root == s.root) return;
  s.built = true;
  s.root = root;
  s.vars.clear();
  std::u16string user = UserName(), computer = ComputerName();
  std::u16string profile = u"C:\\Documents and Settings\\" + user;
  const std::pair<const char16_t*, std::u16string> init[] = {
      {u"ALLUSERSPROFILE", u"C:\\Documents and Settings\\All Users"},
      {u"APPDATA", profile + u"\\Application Data"},
      {u"CommonProgramFiles", u"C:\\Program Files\\Common Files"},
      {u"COMPUTERNAME", computer},
      {u"ComSpec", u"C:\\WINDOWS\\system32\\cmd.exe"},
      {u"HOMEDRIVE", u"C:"},
      {u"HOMEPATH", u"\\Documents and Settings\\" + user},
      {u"OS", u"Windows_NT"},
      {u"PATH", u"C:\\WINDOWS\\system32;C:\\WINDOWS"},
      {u"PATHEXT", u".COM;.EXE;.BAT;.CMD"},
      {u"PROCESSOR_ARCHITECTURE", u"AMD64"},
      {u"ProgramFiles", u"C:\\Program Files"},
      {u"SystemDrive", u"C:"},
      {u"SystemRoot", kWindowsDir},
      {u"TEMP", u"C:\\WINDOWS\\Temp"},
      {u"TMP", u"C:\\WINDOWS\\Temp"},
      {u"USERDOMAIN", computer},
      {u"USERNAME", user},
      {u"USERPROFILE", profile},
      {u"windir", kWindowsDir},
  };
  for (const auto& kv : init) s.vars.emplace_back(kv.first, kv.second);
}

// The value of a variable, or false.
bool EnvLookup(std::u16string_view name, std::u16string& value) {
  EnvState& s = Env();
  std::lock_guard<std::mutex> g(s.lock);
  EnsureEnvLocked(s);
  for (const auto& kv : s.vars)
    if (vxp::WEqualNoCase(kv.first, name)) {
      // Copied out under the lock, so callers can use the value after another thread has changed
      // or erased the variable.
      value = kv.second;
      return true;
    }
  return false;
}

bool ValidName(const WCHAR* name) {
  // '=' only leads the hidden per-drive variables ("=C:").
  if (!name || !name[0]) return false;
  // Starting at index 1 lets "=C:" through while "A=B" is refused.
  for (size_t i = 1; name[i]; ++i)
    if (name[i] == u'=') return false;
  return true;
}

}  // namespace

VXP_API DWORD GetEnvironmentVariableW(LPCWSTR name, LPWSTR buffer, DWORD size) {
  return Guarded<DWORD>(0, [&]() -> DWORD {
    if (!name) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return 0;
    }
    std::u16string value;
    if (!EnvLookup(name, value)) {
      SetLastError(ERROR_ENVVAR_NOT_FOUND);
      return 0;
    }
    // For the value "abc" a size of 3 returns 4 and writes nothing, while a size of 4 copies it
    // and returns 3, so the terminator counts only in the needed size.
    if (!buffer || size <= value.size()) return static_cast<DWORD>(value.size() + 1);
    std::memcpy(buffer, value.c_str(), (value.size() + 1) * sizeof(WCHAR));
    if (value.empty()) SetLastError(ERROR_SUCCESS);  // 0 is also the failure value
    return static_cast<DWORD>(value.size());
  });
}

VXP_API DWORD GetEnvironmentVariableA(LPCSTR name, LPSTR buffer, DWORD size) {
  return Guarded<DWORD>(0, [&]() -> DWORD {
    if (!name) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return 0;
    }
    std::u16string value;
    if (!EnvLookup(AnsiToWide(name), value)) {
      SetLastError(ERROR_ENVVAR_NOT_FOUND);
      return 0;
    }
    std::string a = WideToAnsi(value);
    // Measured after the conversion, since the ANSI text may have a different number of bytes than
    // the value has UTF-16 units.
    if (!buffer || size <= a.size()) return static_cast<DWORD>(a.size() + 1);
    std::memcpy(buffer, a.c_str(), a.size() + 1);
    if (a.empty()) SetLastError(ERROR_SUCCESS);
    return static_cast<DWORD>(a.size());
  });
}

VXP_API BOOL SetEnvironmentVariableW(LPCWSTR name, LPCWSTR value) {
  if (!ValidName(name)) return Fail(ERROR_INVALID_PARAMETER);
  return Guarded<BOOL>(FALSE, [&]() -> BOOL {
    EnvState& s = Env();
    std::lock_guard<std::mutex> g(s.lock);
    EnsureEnvLocked(s);
    std::u16string_view n(name);
    for (auto it = s.vars.begin(); it != s.vars.end(); ++it) {
      if (!vxp::WEqualNoCase(it->first, n)) continue;
      // Null deletes, whereas an empty string is kept as a variable with an empty value.
      if (value) {
        it->second = value;  // the name keeps the case it was first given
      } else {
        s.vars.erase(it);
      }
      // Leaving at once matters after the erase, which invalidates the iterator; names are unique,
      // so no second match is left to handle.
      return TRUE;
    }
    // Reached only when no variable has this name. Deleting a variable that does not exist counts
    // as success.
    if (value) s.vars.emplace_back(std::u16string(n), std::u16string(value));
    return TRUE;
  });
}

VXP_API BOOL SetEnvironmentVariableA(LPCSTR name, LPCSTR value) {
  if (!name) return Fail(ERROR_INVALID_PARAMETER);
  return Guarded<BOOL>(FALSE, [&]() -> BOOL {
    std::u16string n = AnsiToWide(name);
    // Null has to stay null on its way to the wide version, where it means deletion. The check for
    // a valid name is also left to that version.
    if (!value) return SetEnvironmentVariableW(n.c_str(), nullptr);
    std::u16string v = AnsiToWide(value);
    return SetEnvironmentVariableW(n.c_str(), v.c_str());
  });
}

VXP_API DWORD ExpandEnvironmentStringsW(LPCWSTR src, LPWSTR dst, DWORD size) {
  if (!src) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  return Guarded<DWORD>(0, [&]() -> DWORD {
    std::u16string out;
    std::u16string_view s(src);
    size_t i = 0;
    while (i < s.size()) {
      if (s[i] != u'%') {
        out.push_back(s[i++]);
        continue;
      }
      size_t close = s.find(u'%', i + 1);
      std::u16string value;
      // The two signs must enclose at least one character, so "%%" is not a lookup. Each EnvLookup
      // takes the lock by itself, hence two variables in one string may reflect different moments.
      if (close != std::u16string_view::npos && close > i + 1 &&
          EnvLookup(s.substr(i + 1, close - i - 1), value)) {
        // The inserted value is not scanned again, so a percent sign inside it stays as text and a
        // variable that names itself cannot loop.
        out += value;
        i = close + 1;
      } else {
        // Not a variable: keep the '%' and look again from the next one, which may open
        // a real variable ("100%%windir%").
        size_t next = close == std::u16string_view::npos ? s.size() : close;
        // This copies at least the percent sign itself, so the loop moves forward. In
        // "100%%windir%" the first sign is kept and the second opens the variable, giving
        // 100%C:\WINDOWS.
        out.append(s.substr(i, next - i));
        i = next;
      }
    }
    // Unlike GetEnvironmentVariableW, the result includes the terminator on success as well: the
    // 14 characters of 100%C:\WINDOWS return 15.
    size_t need = out.size() + 1;
    if (need > 0xFFFFFFFFu) {
      SetLastError(ERROR_NOT_ENOUGH_MEMORY);
      return 0;
    }
    if (dst && size >= need) {
      std::memcpy(dst, out.c_str(), need * sizeof(WCHAR));
    } else if (dst && size > 0) {
      // A buffer that is too short gets an empty string, not a cut one; the caller notices by a
      // result larger than its size.
      dst[0] = 0;
    }
    return static_cast<DWORD>(need);
  });
}

// ---- Arithmetic ----

VXP_API int MulDiv(int a, int b, int c) {
  // -1 reports both a zero divisor and an overflow, and it can also be a true result; no error
  // code is set to tell them apart.
  if (c == 0) return -1;
  // The product of two 32-bit values is at most 2^62 in magnitude, so it fits, as does the
  // rounding addend below.
  int64_t prod = static_cast<int64_t>(a) * b;
  // Round half away from zero on the magnitudes, then restore the sign.
  uint64_t n = prod < 0 ? static_cast<uint64_t>(-(prod + 1)) + 1 : static_cast<uint64_t>(prod);
  // The divisor is widened before its sign is changed, because the magnitude of the smallest int,
  // 2147483648, does not fit in an int.
  uint64_t d = c < 0 ? static_cast<uint64_t>(-static_cast<int64_t>(c)) : static_cast<uint64_t>(c);
  // Adding half the divisor rounds to nearest: 5 * 1 / 2 becomes (5 + 1) / 2 = 3, and -5 * 1 / 2
  // gives -3 by the same magnitudes.
  uint64_t q = (n + d / 2) / d;
  bool neg = (prod < 0) != (c < 0) && q != 0;
  // The negative side reaches one further than the positive, so a magnitude of 2147483648 is
  // accepted only with a minus sign.
  if (neg ? q > 0x80000000ULL : q > 0x7FFFFFFFULL) return -1;
  return neg ? static_cast<int>(-static_cast<int64_t>(q)) : static_cast<int>(q);
}
