// Text: code pages (through glibc iconv), DBCS lead bytes, charset info, UTF-16 string helpers
// and a bounded formatter over char16_t.
#pragma once

#include <cstdarg>

#include "vxp/types.h"

#define CP_ACP 0u
#define CP_OEMCP 1u
#define CP_MACCP 2u
#define CP_THREAD_ACP 3u
#define CP_SYMBOL 42u
#define CP_UTF8 65001u
#define MB_PRECOMPOSED 0x00000001u
#define MB_COMPOSITE 0x00000002u
#define MB_USEGLYPHCHARS 0x00000004u
#define MB_ERR_INVALID_CHARS 0x00000008u
#define WC_DISCARDNS 0x00000010u
#define WC_SEPCHARS 0x00000020u
#define WC_DEFAULTCHAR 0x00000040u
#define WC_ERR_INVALID_CHARS 0x00000080u
#define WC_COMPOSITECHECK 0x00000200u
#define WC_NO_BEST_FIT_CHARS 0x00000400u

// Code pages known to the platform: 437 737 775 850 852 857 866 874 932 936 949 950
// 1250-1258 1361 20127 28591 65001. Others fail with ERROR_INVALID_PARAMETER.
VXP_API int MultiByteToWideChar(UINT code_page, DWORD flags, LPCSTR src, int src_bytes,
                                LPWSTR dst, int dst_chars);
VXP_API int WideCharToMultiByte(UINT code_page, DWORD flags, LPCWSTR src, int src_chars,
                                LPSTR dst, int dst_bytes, LPCSTR default_char,
                                LPBOOL used_default_char);
// The machine's ANSI and OEM code pages (machine.ini).
VXP_API UINT GetACP();
VXP_API UINT GetOEMCP();
VXP_API BOOL IsDBCSLeadByte(BYTE test_char);
VXP_API BOOL IsDBCSLeadByteEx(UINT code_page, BYTE test_char);

// ---- Character sets ----
#define ANSI_CHARSET 0
#define DEFAULT_CHARSET 1
#define SYMBOL_CHARSET 2
#define SHIFTJIS_CHARSET 128
#define HANGEUL_CHARSET 129
#define HANGUL_CHARSET 129
#define JOHAB_CHARSET 130
#define GB2312_CHARSET 134
#define CHINESEBIG5_CHARSET 136
#define GREEK_CHARSET 161
#define TURKISH_CHARSET 162
#define VIETNAMESE_CHARSET 163
#define HEBREW_CHARSET 177
#define ARABIC_CHARSET 178
#define BALTIC_CHARSET 186
#define RUSSIAN_CHARSET 204
#define THAI_CHARSET 222
#define EASTEUROPE_CHARSET 238
#define OEM_CHARSET 255

#define TCI_SRCCHARSET 1u
#define TCI_SRCCODEPAGE 2u
#define TCI_SRCFONTSIG 3u

// Unicode subset bits (fsUsb) and code-page bits (fsCsb) a font covers.
struct FONTSIGNATURE {
  DWORD fsUsb[4];  //  0
  DWORD fsCsb[2];  // 16
};
VXP_CHECK_SIZE(FONTSIGNATURE, 24);
VXP_CHECK_OFFSET(FONTSIGNATURE, fsCsb, 16);

struct CHARSETINFO {
  UINT ciCharset;     //  0
  UINT ciACP;         //  4
  FONTSIGNATURE fs;   //  8: fsCsb[0] holds the one code-page bit of this pair
};
using LPCHARSETINFO = CHARSETINFO*;
VXP_CHECK_SIZE(CHARSETINFO, 32);
VXP_CHECK_OFFSET(CHARSETINFO, ciACP, 4);
VXP_CHECK_OFFSET(CHARSETINFO, fs, 8);

// TCI_SRCCHARSET / TCI_SRCCODEPAGE: the value itself travels in the pointer (as Windows
// callers cast it); TCI_SRCFONTSIG: src points at an fsCsb[0] mask. FALSE when not listed.
VXP_API BOOL TranslateCharsetInfo(DWORD* src, LPCHARSETINFO charset_info, DWORD flags);

// ---- Kernel-style conversions in the ANSI code page ----
using NTSTATUS = LONG;
#ifndef STATUS_SUCCESS
#define STATUS_SUCCESS static_cast<NTSTATUS>(0)
#endif
#ifndef STATUS_INVALID_PARAMETER
#define STATUS_INVALID_PARAMETER static_cast<NTSTATUS>(0xC000000DL)
#endif
// Both convert as much as fits (whole characters), never terminate on their own, report the
// bytes written and return STATUS_SUCCESS even when the output was cut.
VXP_API NTSTATUS RtlMultiByteToUnicodeN(WCHAR* dst, ULONG dst_max_bytes, ULONG* dst_bytes,
                                        const CHAR* src, ULONG src_bytes);
VXP_API NTSTATUS RtlUnicodeToMultiByteN(CHAR* dst, ULONG dst_max_bytes, ULONG* dst_bytes,
                                        const WCHAR* src, ULONG src_bytes);

// ---- Windows string functions ----
// Null-safe: a null string has length 0 and sorts first. Comparisons are by code point
// (lstrcmpi after case folding), not linguistic.
VXP_API int lstrlenW(LPCWSTR s);
VXP_API int lstrlenA(LPCSTR s);
// Copies at most max_chars - 1 characters and always terminates; null on a null pointer.
VXP_API LPWSTR lstrcpynW(LPWSTR dst, LPCWSTR src, int max_chars);
VXP_API LPSTR lstrcpynA(LPSTR dst, LPCSTR src, int max_bytes);
VXP_API int lstrcmpW(LPCWSTR a, LPCWSTR b);
VXP_API int lstrcmpiW(LPCWSTR a, LPCWSTR b);
VXP_API int lstrcmpA(LPCSTR a, LPCSTR b);
// ANSI text compares as its ANSI-code-page wide form.
VXP_API int lstrcmpiA(LPCSTR a, LPCSTR b);
// A pointer whose high bits are 0 is a single character, returned converted the same way.
VXP_API LPWSTR CharUpperW(LPWSTR s);
VXP_API LPWSTR CharLowerW(LPWSTR s);
VXP_API DWORD CharUpperBuffW(LPWSTR s, DWORD length);
VXP_API DWORD CharLowerBuffW(LPWSTR s, DWORD length);

#define NORM_IGNORECASE 0x00000001u
#define NORM_IGNORENONSPACE 0x00000002u
#define NORM_IGNORESYMBOLS 0x00000004u
#define SORT_STRINGSORT 0x00001000u
#define NORM_IGNOREKANATYPE 0x00010000u
#define NORM_IGNOREWIDTH 0x00020000u
#define CSTR_LESS_THAN 1
#define CSTR_EQUAL 2
#define CSTR_GREATER_THAN 3
// Code-point order; NORM_IGNORECASE folds case, the other NORM_ flags are accepted and have no
// effect. Lengths of -1 mean "up to the terminator". 0 on failure.
VXP_API int CompareStringW(LCID locale, DWORD flags, LPCWSTR a, int a_chars, LPCWSTR b,
                           int b_chars);

// ---- Our own bounded helpers ----
// Every one takes the destination's capacity in characters (terminator included), always
// terminates when cap > 0, and returns FALSE when the text was cut or an argument is bad.
VXP_API size_t VxpWcsLen(const WCHAR* s);
// Length, looking at no more than max_chars characters.
VXP_API size_t VxpWcsNLen(const WCHAR* s, size_t max_chars);
VXP_API BOOL VxpWcsCopy(WCHAR* dst, size_t cap, const WCHAR* src);
// Copies at most count characters of src.
VXP_API BOOL VxpWcsCopyN(WCHAR* dst, size_t cap, const WCHAR* src, size_t count);
// Appends; a destination without a terminator inside cap is cut at cap - 1 and FALSE returned.
VXP_API BOOL VxpWcsCat(WCHAR* dst, size_t cap, const WCHAR* src);
VXP_API BOOL VxpStrCopy(char* dst, size_t cap, const char* src);
// Ordinal comparisons, <0, 0, >0; null sorts before every string.
VXP_API int VxpWcsCmp(const WCHAR* a, const WCHAR* b);
VXP_API int VxpWcsCmpNoCase(const WCHAR* a, const WCHAR* b);
// wcstol for UTF-16: blanks, sign, base 0 (0x / 0 prefixes), 2-36; saturates at the LONG
// range; end (optional) receives where parsing stopped (s itself when there was no number).
VXP_API LONG VxpWcsToLong(const WCHAR* s, const WCHAR** end, int base);

// ---- Bounded formatter (format.cpp) ----
// Directives: %d %i %u %x %X %o %p %c %C %s %S %% with flags - 0 + space #, width, precision, '*'
// and the sizes h hh l ll L I I32 I64 w. %s %ls %ws are wide strings, %S %hs ANSI strings
// (converted through the ANSI code page), %c a wide character, %C %hc an ANSI one. A null
// string prints "(null)". An unknown directive is copied as text.
// All return the characters written without the terminator, or -1 when the output was cut
// (or an argument is bad); the output is terminated whenever dst is given with cap > 0.
VXP_API int VxpFormatW(WCHAR* dst, size_t cap, const WCHAR* fmt, ...);
VXP_API int VxpFormatVW(WCHAR* dst, size_t cap, const WCHAR* fmt, va_list args);

// For formats that come from resources: the arguments carry their kind, so a directive with
// no argument left, or with an argument of the wrong kind (a number for %s), prints nothing
// and reads nothing. Any string kind serves any string directive, any integer kind any
// integer directive.
enum VxpFormatKind : DWORD {
  VXP_ARG_NONE = 0,
  VXP_ARG_INT = 1,     // value.i
  VXP_ARG_UINT = 2,    // value.u
  VXP_ARG_INT64 = 3,   // value.i64
  VXP_ARG_UINT64 = 4,  // value.u64
  VXP_ARG_WSTR = 5,    // value.ws (may be null)
  VXP_ARG_ASTR = 6,    // value.as (may be null), ANSI code page
};
struct VxpFormatArg {
  DWORD kind;  // 0: VxpFormatKind
  union {
    LONG i;
    DWORD u;
    LONGLONG i64;
    ULONGLONG u64;
    const WCHAR* ws;
    const char* as;
  } value;  // 8
};
VXP_CHECK_SIZE(VxpFormatArg, 16);
VXP_API int VxpFormatArgsW(WCHAR* dst, size_t cap, const WCHAR* fmt, const VxpFormatArg* args,
                           size_t nargs);

// The bounded CRT forms (no unbounded wsprintfW exists here). count is the most characters to
// write, or _TRUNCATE for "as many as fit". Output cut at count returns -1 with the text
// kept; output that does not fit the buffer when count is not _TRUNCATE empties the buffer
// and returns -1.
#define _TRUNCATE (static_cast<size_t>(-1))
VXP_API int _snwprintf_s(WCHAR* buffer, size_t buffer_chars, size_t count, const WCHAR* fmt,
                         ...);
VXP_API int _vsnwprintf_s(WCHAR* buffer, size_t buffer_chars, size_t count, const WCHAR* fmt,
                          va_list args);
