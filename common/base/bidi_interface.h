// The operations record the bidirectional printer library (qx4man64.dll) fills in when the
// driver initialises it, and the codes the driver asks it for. The library is not ours: the
// layout below is the one our side and our test fake agree on; only the calls, the data codes
// and the bits are relied on. Shared by the driver's query and the fake library. A failing call
// answers FALSE and leaves its reason in the thread's last error; the driver checks every slot
// before it calls it (a null slot counts as a failed call).
#pragma once

#include <cstdint>

#include "vxp/types.h"

inline constexpr WCHAR kBidiLibraryFile[] = u"qx4man64.dll";  // in the driver directory
constexpr char kBidiInitializeName[] = "NorvaneInitializeBidiApiV2W";

// Byte layout (72 bytes): a word of the library's own, then slots 0-7 at offsets 8-64.
struct BidiApiOps {
  uint64_t libraryWord;  // never read by the driver
  // 0: a printer handle for the printer; supported non-zero when the printer answers queries.
  BOOL (*open)(LPCWSTR printer, HANDLE* printer_handle, int32_t* supported);
  // 1: ends the printer handle (and the query made on it).
  BOOL (*close)(HANDLE printer_handle);
  // 2: starts a query of the kinds in flags (kBidiQueryFull or kBidiQueryShort).
  BOOL (*startQuery)(HANDLE printer_handle, HANDLE* query, DWORD flags, DWORD* unused);
  // 3: begins a second-level request (code kBidiRequestSecondLevel, one = 1).
  BOOL (*beginRequest)(HANDLE printer_handle, HANDLE* request, uint16_t code, DWORD one);
  // 4: the printer's model name into chars wide characters.
  BOOL (*getModelName)(HANDLE printer_handle, DWORD zero, LPWSTR buffer, DWORD chars);
  void* slot5;  // never called
  // 6: one data code of a query. A null buffer only reports the size needed; otherwise the
  // count of entries (u32 each) copied, or -1.
  int32_t (*getData)(HANDLE query, DWORD code, void* buffer, DWORD size, DWORD* needed);
  // 7: one item of a second-level request; a null buffer reports the size needed.
  BOOL (*getSecondLevel)(HANDLE request, uint16_t code, DWORD item, void* buffer, DWORD size,
                         DWORD* needed);
};
static_assert(sizeof(BidiApiOps) == 72);

// The library's only export: fills the record; FALSE is a failure.
using PFN_BidiInitialize = BOOL (*)(BidiApiOps* ops);

// Query kinds (slot 2): the full printer information, or the versions only.
constexpr DWORD kBidiQueryFull = 0x2011C;
constexpr DWORD kBidiQueryShort = 0x104;

// Data codes of slot 6.
enum : DWORD {
  kBidiDataTrays = 1,            // tray codes, u32 each
  kBidiDataOptions = 2,          // installed option codes, u32 each
  kBidiDataSystemVersion = 8,    // text bytes, not necessarily terminated
  kBidiDataMemory = 11,          // bytes of memory, one u32
  kBidiDataTrayPaper = 20,       // paper code per tray
  kBidiDataTrayMedia = 21,       // media code per tray
  kBidiDataTrayAttributes = 23,  // kBidiTray* bits per tray
};

// The second-level request and its items (slot 7).
constexpr uint16_t kBidiRequestSecondLevel = 15;
enum : DWORD {
  kBidiItemEmulationVersion = 2,  // text bytes
  kBidiItemMemoryType = 0x102,    // u32: 1 or 2
  kBidiItemOther = 0x103,         // text bytes
};

// Tray attribute bits (data code 23).
constexpr DWORD kBidiTrayLocked = 0x1;
constexpr DWORD kBidiTrayCoverDefault = 0x4;
constexpr DWORD kBidiTrayMPDefault = 0x8;
constexpr DWORD kBidiTrayChapter1 = 0x20;
constexpr DWORD kBidiTrayChapter2 = 0x40;
constexpr DWORD kBidiTrayChapter3 = 0x80;
constexpr DWORD kBidiTrayReverseCoverDefault = 0x200;

// Bits of the function byte vdmBidiFunc the query leaves: which defaults the printer reported.
constexpr uint8_t kBidiFuncCover = 0x1;
constexpr uint8_t kBidiFuncMP = 0x2;
constexpr uint8_t kBidiFuncSep1 = 0x4;
constexpr uint8_t kBidiFuncSep2 = 0x8;
constexpr uint8_t kBidiFuncSep3 = 0x10;
constexpr uint8_t kBidiFuncReverseCover = 0x40;
