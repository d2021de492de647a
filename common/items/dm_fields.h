// Field accessors: named getters and setters of the settings that are read very often (trays,
// paper, finishing) and of the fixed device-mode words code must reach without the store (the
// private header, the state bytes, a few packed flag words). Owns the slot of each cached
// getter in the WorkBlock and the device-mode positions of the fixed words. Validates and
// notifies nothing beyond what the setting store does; never reads or writes a device mode
// beyond the sizes its own dmSize and dmDriverExtra declare.
#pragma once

#include <cstddef>
#include <cstdint>

#include "vxp/types.h"

struct DriverContext;

// ---- Family A: cached getters ----
// Each getter keeps the row of its item in its own WorkBlock slot after the first lookup
// (rows never move during a context's life); a context without a WorkBlock looks the item up
// on every call. The value is the stored value, as ItmGetValue gives it.
enum DmAccessorSlot : int {
  kDmSlotOrientation,
  kDmSlotDefaultSource,
  kDmSlotCoverInputTray,
  kDmSlotMPInputTray,
  kDmSlotFuncSelectStaple,
  kDmSlotStapleType,
  kDmSlotFuncSelectPunch,
  kDmSlotPunchType,
  kDmSlotFuncSelectNup,
  kDmSlotNUPType,
  kDmSlotFuncSelectDuplex,
  kDmSlotDuplexType,
  kDmSlotTray1Paper,  // .. Tray7Paper
  kDmSlotTray26PaperLCT1 = kDmSlotTray1Paper + 7,
  kDmSlotTray28PaperManual,
  kDmSlotTray29PaperMulti,
  kDmSlotTray30PaperExt1,
  kDmSlotTray15Paper,  // .. Tray20Paper
  kDmSlotTrayOrient0 = kDmSlotTray15Paper + 6,  // .. TrayOrient6
  kDmSlotTrayOrient25 = kDmSlotTrayOrient0 + 7,
  kDmSlotTrayOrient27,
  kDmSlotTrayOrient28,
  kDmSlotTrayOrient29,
  kDmSlotTrayOrient14,  // .. TrayOrient19
  kDmSlotTrayLock0 = kDmSlotTrayOrient14 + 6,  // .. TrayLock6
  kDmSlotTrayLock25 = kDmSlotTrayLock0 + 7,
  kDmSlotTrayLock27,
  kDmSlotTrayLock28,
  kDmSlotTrayLock14,  // .. TrayLock19
  kDmSlotSourceOptionTypeManual = kDmSlotTrayLock14 + 6,
  kDmSlotSourceOptionTypeMulti,
  kDmSlotSourceOptionTypeLCT1,
  kDmSlotCount,
};

// The item a slot keeps; 0 for a number outside 0..kDmSlotCount-1.
uint32_t DmGetAccessorSlotItem(int slot);

uint64_t DmGetOrientation(const DriverContext* ctx);             // 7
uint64_t DmGetDefaultSource(const DriverContext* ctx);           // 13
uint64_t DmGetVdmCoverInputTray(const DriverContext* ctx);       // 125
uint64_t DmGetVdmMPInputTray(const DriverContext* ctx);          // 123
// These three look their item up on every call.
uint64_t DmGetVdmBackCoverInputTray(const DriverContext* ctx);   // 127
uint64_t DmGetWdmChapterTray(const DriverContext* ctx);          // 1003
uint64_t DmGetVdmReverseCoverInputTray(const DriverContext* ctx);  // 408

uint64_t DmGetVdmFuncSelectStaple(const DriverContext* ctx);     // 63
uint64_t DmGetVdmStapleType(const DriverContext* ctx);           // 121
uint64_t DmGetVdmFuncSelectPunch(const DriverContext* ctx);      // 62
uint64_t DmGetVdmPunchType(const DriverContext* ctx);            // 120
uint64_t DmGetVdmFuncSelectNup(const DriverContext* ctx);        // 56
uint64_t DmGetVdmNUPType(const DriverContext* ctx);              // 92
uint64_t DmGetVdmFuncSelectDuplex(const DriverContext* ctx);     // 58
uint64_t DmGetVdmDuplexType(const DriverContext* ctx);           // 94

uint64_t DmGetVdmTray1Paper(const DriverContext* ctx);           // 10175 ..
uint64_t DmGetVdmTray2Paper(const DriverContext* ctx);
uint64_t DmGetVdmTray3Paper(const DriverContext* ctx);
uint64_t DmGetVdmTray4Paper(const DriverContext* ctx);
uint64_t DmGetVdmTray5Paper(const DriverContext* ctx);
uint64_t DmGetVdmTray6Paper(const DriverContext* ctx);
uint64_t DmGetVdmTray7Paper(const DriverContext* ctx);           // .. 10181
uint64_t DmGetVdmTray26PaperLCT1(const DriverContext* ctx);      // 10200
uint64_t DmGetVdmTray28PaperManual(const DriverContext* ctx);    // 10202
uint64_t DmGetVdmTray29PaperMulti(const DriverContext* ctx);     // 10203
uint64_t DmGetVdmTray30PaperExt1(const DriverContext* ctx);      // 10204
uint64_t DmGetVdmTray15Paper(const DriverContext* ctx);          // 10189 ..
uint64_t DmGetVdmTray16Paper(const DriverContext* ctx);
uint64_t DmGetVdmTray17Paper(const DriverContext* ctx);
uint64_t DmGetVdmTray18Paper(const DriverContext* ctx);
uint64_t DmGetVdmTray19Paper(const DriverContext* ctx);
uint64_t DmGetVdmTray20Paper(const DriverContext* ctx);          // .. 10194

uint64_t DmGetVdmTrayOrient0(const DriverContext* ctx);          // 10143 ..
uint64_t DmGetVdmTrayOrient1(const DriverContext* ctx);
uint64_t DmGetVdmTrayOrient2(const DriverContext* ctx);
uint64_t DmGetVdmTrayOrient3(const DriverContext* ctx);
uint64_t DmGetVdmTrayOrient4(const DriverContext* ctx);
uint64_t DmGetVdmTrayOrient5(const DriverContext* ctx);
uint64_t DmGetVdmTrayOrient6(const DriverContext* ctx);          // .. 10149
uint64_t DmGetVdmTrayOrient25(const DriverContext* ctx);         // 10168
uint64_t DmGetVdmTrayOrient27(const DriverContext* ctx);         // 10170
uint64_t DmGetVdmTrayOrient28(const DriverContext* ctx);         // 10171
uint64_t DmGetVdmTrayOrient29(const DriverContext* ctx);         // 10172
uint64_t DmGetVdmTrayOrient14(const DriverContext* ctx);         // 10157 ..
uint64_t DmGetVdmTrayOrient15(const DriverContext* ctx);
uint64_t DmGetVdmTrayOrient16(const DriverContext* ctx);
uint64_t DmGetVdmTrayOrient17(const DriverContext* ctx);
uint64_t DmGetVdmTrayOrient18(const DriverContext* ctx);
uint64_t DmGetVdmTrayOrient19(const DriverContext* ctx);         // .. 10162

uint64_t DmGetVdmTrayLock0(const DriverContext* ctx);            // 10239 ..
uint64_t DmGetVdmTrayLock1(const DriverContext* ctx);
uint64_t DmGetVdmTrayLock2(const DriverContext* ctx);
uint64_t DmGetVdmTrayLock3(const DriverContext* ctx);
uint64_t DmGetVdmTrayLock4(const DriverContext* ctx);
uint64_t DmGetVdmTrayLock5(const DriverContext* ctx);
uint64_t DmGetVdmTrayLock6(const DriverContext* ctx);            // .. 10245
uint64_t DmGetVdmTrayLock25(const DriverContext* ctx);           // 10264
uint64_t DmGetVdmTrayLock27(const DriverContext* ctx);           // 10266
uint64_t DmGetVdmTrayLock28(const DriverContext* ctx);           // 10267
uint64_t DmGetVdmTrayLock14(const DriverContext* ctx);           // 10253 ..
uint64_t DmGetVdmTrayLock15(const DriverContext* ctx);
uint64_t DmGetVdmTrayLock16(const DriverContext* ctx);
uint64_t DmGetVdmTrayLock17(const DriverContext* ctx);
uint64_t DmGetVdmTrayLock18(const DriverContext* ctx);
uint64_t DmGetVdmTrayLock19(const DriverContext* ctx);           // .. 10258

uint64_t DmGetVdmSourceOptionTypeManual(const DriverContext* ctx);  // 10021
uint64_t DmGetVdmSourceOptionTypeMulti(const DriverContext* ctx);   // 10022
uint64_t DmGetVdmSourceOptionTypeLCT1(const DriverContext* ctx);    // 10018

// ---- Family B: the state bytes ----
// Private items 705-722, one unsigned byte each at device-mode bytes 1218-1235, recording the
// environment of the call. DmSetVdm<X>/DmGetVdm<X> work on the context's current settings
// directly (no change mark, no notification); DmWriteVdm<X>/DmReadVdm<X> on any device mode of
// the driver's layout. Without settings, or for a device mode whose declared sizes do not
// reach the byte, a read gives 0 and a write does nothing.
enum DmStateItem : uint32_t {
  kItmIdPLInstalled = 705,       // a second companion job application is installed
  kItmIdCallSrc = 706,           // 0 an application, 1 a property sheet
  kItmIdOSKind = 707,            // 0 Windows 95, 1 NT 4.0, 2 2000 or later, 3 Windows 98
  kItmIdBatchInst = 708,         // installed by batch installation
  kItmIdPrintLog = 709,
  kItmIdBiDirect = 710,
  kItmIdNoPermission = 711,      // the user may not change the printer's settings
  kItmIdPresentUIMode = 712,     // 0 tab pages, 1 preset page
  kItmIdBidiSupport = 713,
  kItmIdServerClientMode = 714,  // 0 server, 1 client
  kItmIdUserCodeFIX = 715,
  kItmIdUserCodeGet = 716,
  kItmIdJBInstalled = 717,       // the companion job-binding application is installed
  kItmIdPropertyType = 718,      // 0 document, 1 printer
  kItmIdUserCodeDLL = 719,
  kItmIdTSE = 720,               // terminal server
  kItmIdAdmin = 721,             // the user is an administrator
  kItmIdBidiFunc = 722,          // flags of the bidirectional printer information
};
constexpr uint32_t kDmFirstStateItem = kItmIdPLInstalled;
constexpr uint32_t kDmStateByteCount = 18;

// vdmOSKind values.
constexpr uint32_t kDmOSKindWin95 = 0;
constexpr uint32_t kDmOSKindNT4 = 1;
constexpr uint32_t kDmOSKindWin2000 = 2;
constexpr uint32_t kDmOSKindWin98 = 3;

void DmSetVdmPLInstalled(DriverContext* ctx, uint32_t value);

void DmSetVdmCallSrc(DriverContext* ctx, uint32_t value);
uint32_t DmGetVdmCallSrc(const DriverContext* ctx);
void DmWriteVdmCallSrc(DEVMODEW* devmode, uint32_t value);
uint32_t DmReadVdmCallSrc(const DEVMODEW* devmode);

void DmSetVdmOSKind(DriverContext* ctx, uint32_t value);
uint32_t DmGetVdmOSKind(const DriverContext* ctx);
void DmWriteVdmOSKind(DEVMODEW* devmode, uint32_t value);
uint32_t DmReadVdmOSKind(const DEVMODEW* devmode);

void DmSetVdmBatchInst(DriverContext* ctx, uint32_t value);
void DmWriteVdmBatchInst(DEVMODEW* devmode, uint32_t value);
uint32_t DmReadVdmBatchInst(const DEVMODEW* devmode);

void DmSetVdmPrintLog(DriverContext* ctx, uint32_t value);
uint32_t DmGetVdmPrintLog(const DriverContext* ctx);
void DmWriteVdmPrintLog(DEVMODEW* devmode, uint32_t value);
uint32_t DmReadVdmPrintLog(const DEVMODEW* devmode);

void DmSetVdmBiDirect(DriverContext* ctx, uint32_t value);
uint32_t DmGetVdmBiDirect(const DriverContext* ctx);
void DmWriteVdmBiDirect(DEVMODEW* devmode, uint32_t value);
uint32_t DmReadVdmBiDirect(const DEVMODEW* devmode);

void DmSetVdmNoPermission(DriverContext* ctx, uint32_t value);
uint32_t DmGetVdmNoPermission(const DriverContext* ctx);
void DmWriteVdmNoPermission(DEVMODEW* devmode, uint32_t value);
uint32_t DmReadVdmNoPermission(const DEVMODEW* devmode);

void DmSetVdmPresentUIMode(DriverContext* ctx, uint32_t value);
uint32_t DmGetVdmPresentUIMode(const DriverContext* ctx);

void DmSetVdmBidiSupport(DriverContext* ctx, uint32_t value);

void DmSetVdmServerClientMode(DriverContext* ctx, uint32_t value);
uint32_t DmGetVdmServerClientMode(const DriverContext* ctx);
void DmWriteVdmServerClientMode(DEVMODEW* devmode, uint32_t value);
uint32_t DmReadVdmServerClientMode(const DEVMODEW* devmode);

void DmSetVdmUserCodeFIX(DriverContext* ctx, uint32_t value);

void DmSetVdmUserCodeGet(DriverContext* ctx, uint32_t value);
uint32_t DmGetVdmUserCodeGet(const DriverContext* ctx);

void DmSetVdmJBInstalled(DriverContext* ctx, uint32_t value);

void DmSetVdmPropertyType(DriverContext* ctx, uint32_t value);
void DmWriteVdmPropertyType(DEVMODEW* devmode, uint32_t value);
uint32_t DmReadVdmPropertyType(const DEVMODEW* devmode);

void DmSetVdmUserCodeDLL(DriverContext* ctx, uint32_t value);

void DmSetVdmTSE(DriverContext* ctx, uint32_t value);
uint32_t DmGetVdmTSE(const DriverContext* ctx);
void DmWriteVdmTSE(DEVMODEW* devmode, uint32_t value);
uint32_t DmReadVdmTSE(const DEVMODEW* devmode);

void DmSetVdmAdmin(DriverContext* ctx, uint32_t value);
uint32_t DmGetVdmAdmin(const DriverContext* ctx);
void DmWriteVdmAdmin(DEVMODEW* devmode, uint32_t value);
uint32_t DmReadVdmAdmin(const DEVMODEW* devmode);

void DmSetVdmBidiFunc(DriverContext* ctx, uint32_t value);
uint32_t DmGetVdmBidiFunc(const DriverContext* ctx);
void DmWriteVdmBidiFunc(DEVMODEW* devmode, uint32_t value);
uint32_t DmReadVdmBidiFunc(const DEVMODEW* devmode);

// ---- Family C: fixed setters (DmSetVdm<X> with 0 or 1) ----
void DmSetVdmCallSrcTo0(DriverContext* ctx);
void DmSetVdmCallSrcTo1(DriverContext* ctx);
void DmSetVdmBatchInstTo0(DriverContext* ctx);
void DmSetVdmBatchInstTo1(DriverContext* ctx);
void DmSetVdmPrintLogTo0(DriverContext* ctx);
void DmSetVdmPrintLogTo1(DriverContext* ctx);
void DmSetVdmBiDirectTo0(DriverContext* ctx);
void DmSetVdmBiDirectTo1(DriverContext* ctx);
void DmSetVdmNoPermissionTo0(DriverContext* ctx);
void DmSetVdmNoPermissionTo1(DriverContext* ctx);
void DmSetVdmPresentUIModeTo0(DriverContext* ctx);
void DmSetVdmPresentUIModeTo1(DriverContext* ctx);
void DmSetVdmBidiSupportTo0(DriverContext* ctx);
void DmSetVdmBidiSupportTo1(DriverContext* ctx);
void DmSetVdmServerClientModeTo0(DriverContext* ctx);
void DmSetVdmServerClientModeTo1(DriverContext* ctx);
void DmSetVdmUserCodeFIXTo0(DriverContext* ctx);
void DmSetVdmUserCodeFIXTo1(DriverContext* ctx);
void DmSetVdmUserCodeGetTo0(DriverContext* ctx);
void DmSetVdmUserCodeGetTo1(DriverContext* ctx);
void DmSetVdmJBInstalledTo0(DriverContext* ctx);
void DmSetVdmJBInstalledTo1(DriverContext* ctx);
void DmSetVdmPLInstalledTo0(DriverContext* ctx);
void DmSetVdmPLInstalledTo1(DriverContext* ctx);
void DmSetVdmPropertyTypeTo0(DriverContext* ctx);
void DmSetVdmPropertyTypeTo1(DriverContext* ctx);
void DmSetVdmUserCodeDLLTo0(DriverContext* ctx);
void DmSetVdmUserCodeDLLTo1(DriverContext* ctx);
// vdmOSKind: NT 4.0 and 2000 or later in every build; Windows 95 and 98 only in the non-UI
// builds, which can be loaded by applications of those systems' settings.
void DmSetVdmOSKindTo1(DriverContext* ctx);
void DmSetVdmOSKindTo2(DriverContext* ctx);
#if !defined(VRAX_BUILD_UI)
void DmSetVdmOSKindTo0(DriverContext* ctx);
void DmSetVdmOSKindTo3(DriverContext* ctx);
#endif

// ---- Family D: other device-mode words (any device mode of the driver's layout) ----
// Positions from the start of the device mode.
constexpr size_t kDmOffMachineID = 368;      // u8 vdmMachineID (35)
constexpr size_t kDmOffNUPPOSTKind = 446;    // u8 vdmNUPPOSTKind (91)
constexpr size_t kDmOffQualityFunc = 576;    // u16, one-bit items 153-168
constexpr size_t kDmOffMachineType = 810;    // u8, vdmMachineTypeColor .. vdmMachineType7
constexpr size_t kDmOffDriverType = 811;     // u8 vdmDriverType (242)
constexpr size_t kDmOffFrontFunc = 852;      // u32 vdmFrontFunc (348)
constexpr size_t kDmOffHidden2Func = 896;    // u32, vdmHidden2Func0 .. 31 (447-478)
constexpr size_t kDmOffSupportFunc2 = 1020;  // u32, items 562-593
constexpr size_t kDmOffLockPrnMethod = 1178; // u8 vdmLockPrnMethod (689)

// Bits of the support word.
constexpr uint32_t kDmSupportJobComplete = 0x1;  // vdmSupportFunc2SelectJobComplete (562)
constexpr uint32_t kDmSupportJobErr = 0x2;       // vdmSupportFunc2SelectJobErr (563)

// The area header words (bytes 349, 353, 357).
uint32_t DmReadPrivateTag(const DEVMODEW* devmode);
uint32_t DmReadPrivateSize(const DEVMODEW* devmode);
uint32_t DmReadPrivateVersion(const DEVMODEW* devmode);

void DmWriteVdmFrontFunc(DEVMODEW* devmode, uint32_t value);
uint32_t DmReadVdmFrontFunc(const DEVMODEW* devmode);
void DmWriteVdmQualityFuncBits(DEVMODEW* devmode, uint32_t bits);  // low 16 bits
uint32_t DmReadVdmQualityFuncBits(const DEVMODEW* devmode);
void DmWriteVdmHidden2FuncBits(DEVMODEW* devmode, uint32_t bits);
uint32_t DmReadVdmHidden2FuncBits(const DEVMODEW* devmode);
// Sets or clears bit 0 of the support word from bit 0 of the value; returns the new word
// (0 when the device mode cannot hold it).
uint32_t DmWriteVdmSupportFunc2SelectJobComplete(DEVMODEW* devmode, uint32_t value);
// Sets or clears bit 1 of the support word from bit 1 of the value; returns the new word.
uint32_t DmWriteVdmSupportFunc2SelectJobErr(DEVMODEW* devmode, uint32_t value);
uint32_t DmReadVdmSupportFunc2SelectBits(const DEVMODEW* devmode);
void DmWriteVdmLockPrnMethod(DEVMODEW* devmode, uint32_t value);
uint32_t DmReadVdmLockPrnMethod(const DEVMODEW* devmode);
uint32_t DmReadVdmMachineID(const DEVMODEW* devmode);
uint32_t DmReadVdmDriverType(const DEVMODEW* devmode);
// Bit 0 vdmMachineTypeColor, bit 1 vdmMachineTypeFeed, bits 2-7 vdmMachineType2 .. 7.
uint32_t DmReadVdmMachineTypeBits(const DEVMODEW* devmode);
uint32_t DmReadVdmNUPPOSTKind(const DEVMODEW* devmode);
// The public dmColor, sign-extended.
int32_t DmReadColor(const DEVMODEW* devmode);

// ---- Family E: resolutions, through the setting store (setters mark and notify) ----
constexpr uint32_t kItmIdPrintQuality = 14;      // dmPrintQuality
constexpr uint32_t kItmIdYResolution = 17;       // dmYResolution
constexpr uint32_t kItmIdDstResolutionW = 38;    // vdmDstResolutionW
constexpr uint32_t kItmIdDstResolutionH = 39;    // vdmDstResolutionH

int32_t DmGetPrintQuality(const DriverContext* ctx);
void DmSetPrintQuality(DriverContext* ctx, int32_t value);
void DmSetYResolution(DriverContext* ctx, int32_t value);
int32_t DmGetDstResolutionW(const DriverContext* ctx);
void DmSetDstResolutionW(DriverContext* ctx, int32_t value);
int32_t DmGetDstResolutionH(const DriverContext* ctx);
void DmSetDstResolutionH(DriverContext* ctx, int32_t value);

// A resolution that must replace dmPrintQuality when non-zero. This driver has none: 0.
int32_t CapGetResolutionOverride(const DriverContext* ctx);
