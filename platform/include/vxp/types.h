// ABI types of the platform stand-in: the LLP64 widths and fixed-layout records the driver was
// written against. Every record with a fixed layout is checked here by size and offsets; never
// reorder a member.
#pragma once

#include <cstddef>
#include <cstdint>

#if defined(VXP_BUILDING)
// Default visibility keeps these symbols exported even when the library is built with hidden
// visibility, and C linkage keeps their names unmangled.
#define VXP_API extern "C" __attribute__((visibility("default")))
#else
#define VXP_API extern "C"
#endif
// Entry points of the driver libraries and plug-ins: the names the platform finds with dlsym.
#define VRAX_EXPORT extern "C" __attribute__((visibility("default")))

using BYTE = uint8_t;
using WORD = uint16_t;
using DWORD = uint32_t;
using UINT = uint32_t;
using INT = int32_t;
using LONG = int32_t;
using ULONG = uint32_t;
using SHORT = int16_t;
using USHORT = uint16_t;
using BOOL = int32_t;
using BOOLEAN = uint8_t;
using CHAR = char;
using UCHAR = uint8_t;
using WCHAR = char16_t;
using LONGLONG = int64_t;
using ULONGLONG = uint64_t;
using DWORDLONG = uint64_t;
using LONG_PTR = intptr_t;
using ULONG_PTR = uintptr_t;
using INT_PTR = intptr_t;
using UINT_PTR = uintptr_t;
using DWORD_PTR = uintptr_t;
using SIZE_T = size_t;
using LPARAM = LONG_PTR;
using WPARAM = UINT_PTR;
using LRESULT = LONG_PTR;
using HRESULT = LONG;
using LCID = DWORD;
using LANGID = WORD;
using ATOM = WORD;
using ACCESS_MASK = DWORD;
using REGSAM = ACCESS_MASK;

using LPVOID = void*;
using LPCVOID = const void*;
using PVOID = void*;
using LPBYTE = BYTE*;
using PBYTE = BYTE*;
using LPDWORD = DWORD*;
using PDWORD = DWORD*;
using LPLONG = LONG*;
using PLONG = LONG*;
using LPWORD = WORD*;
using LPBOOL = BOOL*;
using LPSTR = CHAR*;
using LPCSTR = const CHAR*;
using LPWSTR = WCHAR*;
using LPCWSTR = const WCHAR*;
using PWSTR = WCHAR*;
using PCWSTR = const WCHAR*;

using HANDLE = void*;
using PHANDLE = HANDLE*;
using LPHANDLE = HANDLE*;
// Left incomplete here. Each tag makes a distinct pointer type, so passing an HKEY where an
// HMODULE is wanted fails to compile, while HANDLE, being void*, accepts either.
struct VxpModuleTag;
using HMODULE = VxpModuleTag*;
using HINSTANCE = HMODULE;
struct VxpKeyTag;
using HKEY = VxpKeyTag*;
using PHKEY = HKEY*;
using HGLOBAL = HANDLE;
using HLOCAL = HANDLE;
using HRSRC = HANDLE;
struct VxpWndTag;
using HWND = VxpWndTag*;
using HDC = HANDLE;
using HFILE = INT;
// A generic function pointer; void(void) so that casting it to the real type is warning-free.
using FARPROC = void (*)();

#define TRUE 1
// BOOL is a 32-bit int, so test results against FALSE rather than TRUE: GetMessageW, for one, can
// return -1.
#define FALSE 0
#define MAX_PATH 260
// Goes through LONG_PTR so that all 64 bits are set. It is not null, so a null test does not catch
// it.
#define INVALID_HANDLE_VALUE (reinterpret_cast<HANDLE>(static_cast<LONG_PTR>(-1)))
#define INVALID_FILE_SIZE (static_cast<DWORD>(0xFFFFFFFF))
// This is 0xFFFFFFFF. Widened to a signed 64-bit value it becomes 4294967295, not -1, so compare
// it while still a DWORD.
#define INVALID_SET_FILE_POINTER (static_cast<DWORD>(-1))
#define INVALID_FILE_ATTRIBUTES (static_cast<DWORD>(-1))
#define HFILE_ERROR (static_cast<HFILE>(-1))
#define INFINITE 0xFFFFFFFFu

// The primary language takes the low 10 bits and the sublanguage the bits above: MAKELANGID(9, 1)
// is 0x400 | 9 = 0x0409. p is not masked, so a value above 0x3FF would run into s.
#define MAKELANGID(p, s) ((static_cast<WORD>(s) << 10) | static_cast<WORD>(p))
#define MAKELCID(lgid, srtid) ((static_cast<DWORD>(srtid) << 16) | static_cast<DWORD>(lgid))
#define LOWORD(l) (static_cast<WORD>(static_cast<DWORD_PTR>(l) & 0xffff))
// Takes bits 16 to 31 even of a 64-bit value: 0x12345678 gives 0x1234. The result is unsigned, so
// a packed coordinate of -1 reads as 65535 until it is cast to SHORT.
#define HIWORD(l) (static_cast<WORD>((static_cast<DWORD_PTR>(l) >> 16) & 0xffff))
#define LOBYTE(w) (static_cast<BYTE>(static_cast<DWORD_PTR>(w) & 0xff))
#define HIBYTE(w) (static_cast<BYTE>((static_cast<DWORD_PTR>(w) >> 8) & 0xff))
// The WORD cast drops everything above 16 bits, which is what makes IS_INTRESOURCE recognise the
// result. The pointer carries a number and must not be dereferenced.
#define MAKEINTRESOURCEW(i) (reinterpret_cast<LPWSTR>(static_cast<ULONG_PTR>(static_cast<WORD>(i))))
// Id 32512 is 0x7F00, and shifting it right by 16 leaves 0. A null pointer passes this test as
// well, so check for null first where it has its own meaning.
#define IS_INTRESOURCE(r) ((reinterpret_cast<ULONG_PTR>(r) >> 16) == 0)

#define VXP_CHECK_SIZE(T, n) static_assert(sizeof(T) == (n), #T " has the wrong size")
#define VXP_CHECK_OFFSET(T, m, n) static_assert(offsetof(T, m) == (n), #T "::" #m " is misplaced")

struct POINT { LONG x; LONG y; };
using POINTL = POINT;
using LPPOINT = POINT*;
struct SIZE { LONG cx; LONG cy; };
using SIZEL = SIZE;
using LPSIZE = SIZE*;
// right and bottom are exclusive, so the width is right - left and the height bottom - top.
struct RECT { LONG left; LONG top; LONG right; LONG bottom; };
using RECTL = RECT;
using LPRECT = RECT*;
using LPCRECT = const RECT*;
VXP_CHECK_SIZE(POINT, 8);
VXP_CHECK_SIZE(SIZE, 8);
VXP_CHECK_SIZE(RECT, 16);

// Low half first, with only 4-byte alignment. Combine the halves through a ULARGE_INTEGER instead
// of casting the pointer to a 64-bit one.
struct FILETIME { DWORD dwLowDateTime; DWORD dwHighDateTime; };
using LPFILETIME = FILETIME*;
VXP_CHECK_SIZE(FILETIME, 8);

struct SYSTEMTIME {
  WORD wYear;
  WORD wMonth;
  // Sits between month and day, so a positional initializer must supply it or the day lands in the
  // wrong member.
  WORD wDayOfWeek;
  WORD wDay;
  WORD wHour;
  WORD wMinute;
  WORD wSecond;
  WORD wMilliseconds;
};
using LPSYSTEMTIME = SYSTEMTIME*;
VXP_CHECK_SIZE(SYSTEMTIME, 16);

// The halves by name at top level and in `u`, as code for either form expects.
union LARGE_INTEGER {
  // Low half first matches a little-endian QuadPart: 0x100000002 reads as LowPart 2, HighPart 1.
  // HighPart is signed because it carries the sign: -1 reads as 0xFFFFFFFF and -1.
  struct { DWORD LowPart; LONG HighPart; };
  struct { DWORD LowPart; LONG HighPart; } u;
  LONGLONG QuadPart;
};
using PLARGE_INTEGER = LARGE_INTEGER*;
VXP_CHECK_SIZE(LARGE_INTEGER, 8);
VXP_CHECK_OFFSET(LARGE_INTEGER, HighPart, 4);

struct SECURITY_ATTRIBUTES {
  DWORD nLength;
  LPVOID lpSecurityDescriptor;
  BOOL bInheritHandle;
};
using LPSECURITY_ATTRIBUTES = SECURITY_ATTRIBUTES*;
// Holds only with 8-byte pointers: 4 bytes and 4 of padding, the pointer, then 4 bytes and 4 of
// tail padding.
VXP_CHECK_SIZE(SECURITY_ATTRIBUTES, 24);

#define CCHDEVICENAME 32
#define CCHFORMNAME 32

// The public device mode. The driver's private part follows it in the same allocation; dmSize
// and dmDriverExtra say how much of each the sender wrote.
struct DEVMODEW {
  WCHAR dmDeviceName[CCHDEVICENAME];  //   0
  WORD dmSpecVersion;                 //  64
  WORD dmDriverVersion;               //  66
  // The private part starts dmSize bytes from the start of the record, which need not be
  // sizeof(DEVMODEW). With dmSize 220 and dmDriverExtra 100 the whole block is 320 bytes.
  WORD dmSize;                        //  68
  WORD dmDriverExtra;                 //  70
  // DM_* bits saying which members hold meaningful values; set the matching bit when filling one
  // in.
  DWORD dmFields;                     //  72
  union {
    struct {
      SHORT dmOrientation;            //  76
      SHORT dmPaperSize;              //  78
      SHORT dmPaperLength;            //  80
      SHORT dmPaperWidth;             //  82
      SHORT dmScale;                  //  84
      SHORT dmCopies;                 //  86
      SHORT dmDefaultSource;          //  88
      SHORT dmPrintQuality;           //  90
    };
    // The display view of the same 16 bytes as the eight printer SHORTs above. Writing
    // dmPosition.x overwrites dmOrientation and dmPaperSize.
    struct {
      POINTL dmPosition;
      DWORD dmDisplayOrientation;
      DWORD dmDisplayFixedOutput;
    };
  };
  SHORT dmColor;                      //  92
  SHORT dmDuplex;                     //  94
  SHORT dmYResolution;                //  96
  SHORT dmTTOption;                   //  98
  SHORT dmCollate;                    // 100
  WCHAR dmFormName[CCHFORMNAME];      // 102
  WORD dmLogPixels;                   // 166
  DWORD dmBitsPerPel;                 // 168
  DWORD dmPelsWidth;                  // 172
  DWORD dmPelsHeight;                 // 176
  union {
    DWORD dmDisplayFlags;             // 180
    DWORD dmNup;
  };
  DWORD dmDisplayFrequency;           // 184
  // A record whose dmSize is 188 ends just before this member, so check dmSize before reading from
  // here on.
  DWORD dmICMMethod;                  // 188 (dmSpecVersion 0x0400 and later)
  DWORD dmICMIntent;                  // 192
  DWORD dmMediaType;                  // 196
  DWORD dmDitherType;                 // 200
  DWORD dmReserved1;                  // 204
  DWORD dmReserved2;                  // 208
  DWORD dmPanningWidth;               // 212 (dmSpecVersion 0x0401 and later)
  DWORD dmPanningHeight;              // 216
};
using PDEVMODEW = DEVMODEW*;
using LPDEVMODEW = DEVMODEW*;
// The widest alignment is 4 and 220 is a multiple of it, so there is no tail padding and private
// data can follow directly.
VXP_CHECK_SIZE(DEVMODEW, 220);
VXP_CHECK_OFFSET(DEVMODEW, dmSpecVersion, 64);
VXP_CHECK_OFFSET(DEVMODEW, dmDriverVersion, 66);
VXP_CHECK_OFFSET(DEVMODEW, dmSize, 68);
VXP_CHECK_OFFSET(DEVMODEW, dmDriverExtra, 70);
VXP_CHECK_OFFSET(DEVMODEW, dmFields, 72);
// offsetof reaches members of the anonymous union and structs as if they were direct members of
// DEVMODEW.
VXP_CHECK_OFFSET(DEVMODEW, dmOrientation, 76);
VXP_CHECK_OFFSET(DEVMODEW, dmPaperSize, 78);
VXP_CHECK_OFFSET(DEVMODEW, dmPaperLength, 80);
VXP_CHECK_OFFSET(DEVMODEW, dmPaperWidth, 82);
VXP_CHECK_OFFSET(DEVMODEW, dmScale, 84);
VXP_CHECK_OFFSET(DEVMODEW, dmCopies, 86);
VXP_CHECK_OFFSET(DEVMODEW, dmDefaultSource, 88);
VXP_CHECK_OFFSET(DEVMODEW, dmPrintQuality, 90);
VXP_CHECK_OFFSET(DEVMODEW, dmColor, 92);
VXP_CHECK_OFFSET(DEVMODEW, dmDuplex, 94);
VXP_CHECK_OFFSET(DEVMODEW, dmYResolution, 96);
VXP_CHECK_OFFSET(DEVMODEW, dmTTOption, 98);
VXP_CHECK_OFFSET(DEVMODEW, dmCollate, 100);
// Pins the odd-looking start at 102; 32 characters of 2 bytes then end at 166, where dmLogPixels
// follows without padding.
VXP_CHECK_OFFSET(DEVMODEW, dmFormName, 102);
VXP_CHECK_OFFSET(DEVMODEW, dmLogPixels, 166);
VXP_CHECK_OFFSET(DEVMODEW, dmBitsPerPel, 168);
VXP_CHECK_OFFSET(DEVMODEW, dmPelsWidth, 172);
VXP_CHECK_OFFSET(DEVMODEW, dmPelsHeight, 176);
VXP_CHECK_OFFSET(DEVMODEW, dmDisplayFlags, 180);
VXP_CHECK_OFFSET(DEVMODEW, dmDisplayFrequency, 184);
VXP_CHECK_OFFSET(DEVMODEW, dmICMMethod, 188);
VXP_CHECK_OFFSET(DEVMODEW, dmICMIntent, 192);
VXP_CHECK_OFFSET(DEVMODEW, dmMediaType, 196);
VXP_CHECK_OFFSET(DEVMODEW, dmDitherType, 200);
VXP_CHECK_OFFSET(DEVMODEW, dmReserved1, 204);
VXP_CHECK_OFFSET(DEVMODEW, dmReserved2, 208);
VXP_CHECK_OFFSET(DEVMODEW, dmPanningWidth, 212);
VXP_CHECK_OFFSET(DEVMODEW, dmPanningHeight, 216);

// dmFields bits.
#define DM_ORIENTATION 0x00000001u
#define DM_PAPERSIZE 0x00000002u
#define DM_PAPERLENGTH 0x00000004u
#define DM_PAPERWIDTH 0x00000008u
#define DM_SCALE 0x00000010u
#define DM_COPIES 0x00000100u
#define DM_DEFAULTSOURCE 0x00000200u
#define DM_PRINTQUALITY 0x00000400u
#define DM_COLOR 0x00000800u
#define DM_DUPLEX 0x00001000u
#define DM_YRESOLUTION 0x00002000u
#define DM_TTOPTION 0x00004000u
#define DM_COLLATE 0x00008000u
#define DM_FORMNAME 0x00010000u
#define DM_LOGPIXELS 0x00020000u
#define DM_NUP 0x00000040u
#define DM_ICMMETHOD 0x00800000u
#define DM_ICMINTENT 0x01000000u
#define DM_MEDIATYPE 0x02000000u
#define DM_DITHERTYPE 0x04000000u
// A value for dmSpecVersion, not a dmFields bit: OR-ed into dmFields, 0x0401 would read as
// DM_PRINTQUALITY and DM_ORIENTATION.
#define DM_SPECVERSION 0x0401
// Values of dmOrientation and a few of dmPaperSize.
#define DMORIENT_PORTRAIT 1
#define DMORIENT_LANDSCAPE 2
#define DMPAPER_LETTER 1
#define DMPAPER_A4 9
#define DMPAPER_A5 11

// Differs from LARGE_INTEGER in that HighPart and QuadPart are unsigned, so a set top bit means a
// large value, not a negative one.
union ULARGE_INTEGER {
  struct { DWORD LowPart; DWORD HighPart; };
  struct { DWORD LowPart; DWORD HighPart; } u;
  ULONGLONG QuadPart;
};
using PULARGE_INTEGER = ULARGE_INTEGER*;
VXP_CHECK_SIZE(ULARGE_INTEGER, 8);
VXP_CHECK_OFFSET(ULARGE_INTEGER, HighPart, 4);
