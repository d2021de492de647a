// Field accessors: named getters and setters of the settings that are read very often (trays,
// paper, finishing) and of the fixed device-mode words code must reach without the store (the
// private header, the state bytes, a few packed flag words). Owns the slot of each cached
// getter in the WorkBlock and the device-mode positions of the fixed words. Validates and
// notifies nothing beyond what the setting store does; never reads or writes a device mode
// beyond the sizes its own dmSize and dmDriverExtra declare.
#pragma once

#include <cstddef>
#include <cstdint>

#include "common/items/itm_ids.h"
#include "vxp/types.h"

struct DriverContext;

// ---- Family A: cached getters ----
// Each getter keeps the row of its item in its own WorkBlock slot after the first lookup
// (rows never move during a context's life); a context without a WorkBlock looks the item up
// on every call. The value is the stored value, as ItmGetValue gives it.
//
// The one list of the getters, in slot order. CACHED(Name, field): DmGet<Name> reads the item
// kItmId_<field> and keeps its row in slot kDmSlot<Name>; LOOKUP(Name, field): DmGet<Name>
// looks its item up on every call and has no slot. The slots, the declarations, the slot
// table and the definitions are all expanded from it.
#define DM_FIELD_GETTERS(CACHED, LOOKUP)                       \
  CACHED(Orientation, dmOrientation)                           \
  CACHED(DefaultSource, dmDefaultSource)                       \
  CACHED(VdmCoverInputTray, vdmCoverInputTray)                 \
  CACHED(VdmMPInputTray, vdmMPInputTray)                       \
  LOOKUP(VdmBackCoverInputTray, vdmBackCoverInputTray)         \
  LOOKUP(WdmChapterTray, wdmChapterTray)                       \
  LOOKUP(VdmReverseCoverInputTray, vdmReverseCoverInputTray)   \
  CACHED(VdmFuncSelectStaple, vdmFuncSelectStaple)             \
  CACHED(VdmStapleType, vdmStapleType)                         \
  CACHED(VdmFuncSelectPunch, vdmFuncSelectPunch)               \
  CACHED(VdmPunchType, vdmPunchType)                           \
  CACHED(VdmFuncSelectNup, vdmFuncSelectNup)                   \
  CACHED(VdmNUPType, vdmNUPType)                               \
  CACHED(VdmFuncSelectDuplex, vdmFuncSelectDuplex)             \
  CACHED(VdmDuplexType, vdmDuplexType)                         \
  CACHED(VdmTray1Paper, vdmTray1Paper)                         \
  CACHED(VdmTray2Paper, vdmTray2Paper)                         \
  CACHED(VdmTray3Paper, vdmTray3Paper)                         \
  CACHED(VdmTray4Paper, vdmTray4Paper)                         \
  CACHED(VdmTray5Paper, vdmTray5Paper)                         \
  CACHED(VdmTray6Paper, vdmTray6Paper)                         \
  CACHED(VdmTray7Paper, vdmTray7Paper)                         \
  CACHED(VdmTray26PaperLCT1, vdmTray26PaperLCT1)               \
  CACHED(VdmTray28PaperManual, vdmTray28PaperManual)           \
  CACHED(VdmTray29PaperMulti, vdmTray29PaperMulti)             \
  CACHED(VdmTray30PaperExt1, vdmTray30PaperExt1)               \
  CACHED(VdmTray15Paper, vdmTray15Paper)                       \
  CACHED(VdmTray16Paper, vdmTray16Paper)                       \
  CACHED(VdmTray17Paper, vdmTray17Paper)                       \
  CACHED(VdmTray18Paper, vdmTray18Paper)                       \
  CACHED(VdmTray19Paper, vdmTray19Paper)                       \
  CACHED(VdmTray20Paper, vdmTray20Paper)                       \
  CACHED(VdmTrayOrient0, vdmTrayOrient0)                       \
  CACHED(VdmTrayOrient1, vdmTrayOrient1)                       \
  CACHED(VdmTrayOrient2, vdmTrayOrient2)                       \
  CACHED(VdmTrayOrient3, vdmTrayOrient3)                       \
  CACHED(VdmTrayOrient4, vdmTrayOrient4)                       \
  CACHED(VdmTrayOrient5, vdmTrayOrient5)                       \
  CACHED(VdmTrayOrient6, vdmTrayOrient6)                       \
  CACHED(VdmTrayOrient25, vdmTrayOrient25)                     \
  CACHED(VdmTrayOrient27, vdmTrayOrient27)                     \
  CACHED(VdmTrayOrient28, vdmTrayOrient28)                     \
  CACHED(VdmTrayOrient29, vdmTrayOrient29)                     \
  CACHED(VdmTrayOrient14, vdmTrayOrient14)                     \
  CACHED(VdmTrayOrient15, vdmTrayOrient15)                     \
  CACHED(VdmTrayOrient16, vdmTrayOrient16)                     \
  CACHED(VdmTrayOrient17, vdmTrayOrient17)                     \
  CACHED(VdmTrayOrient18, vdmTrayOrient18)                     \
  CACHED(VdmTrayOrient19, vdmTrayOrient19)                     \
  CACHED(VdmTrayLock0, vdmTrayLock0)                           \
  CACHED(VdmTrayLock1, vdmTrayLock1)                           \
  CACHED(VdmTrayLock2, vdmTrayLock2)                           \
  CACHED(VdmTrayLock3, vdmTrayLock3)                           \
  CACHED(VdmTrayLock4, vdmTrayLock4)                           \
  CACHED(VdmTrayLock5, vdmTrayLock5)                           \
  CACHED(VdmTrayLock6, vdmTrayLock6)                           \
  CACHED(VdmTrayLock25, vdmTrayLock25)                         \
  CACHED(VdmTrayLock27, vdmTrayLock27)                         \
  CACHED(VdmTrayLock28, vdmTrayLock28)                         \
  CACHED(VdmTrayLock14, vdmTrayLock14)                         \
  CACHED(VdmTrayLock15, vdmTrayLock15)                         \
  CACHED(VdmTrayLock16, vdmTrayLock16)                         \
  CACHED(VdmTrayLock17, vdmTrayLock17)                         \
  CACHED(VdmTrayLock18, vdmTrayLock18)                         \
  CACHED(VdmTrayLock19, vdmTrayLock19)                         \
  CACHED(VdmSourceOptionTypeManual, vdmSourceOptionTypeManual) \
  CACHED(VdmSourceOptionTypeMulti, vdmSourceOptionTypeMulti)   \
  CACHED(VdmSourceOptionTypeLCT1, vdmSourceOptionTypeLCT1)

// A row an expansion leaves out.
#define DM_NO_ROW(name, field)
#define DM_SLOT_ROW(name, field) kDmSlot##name,
enum DmAccessorSlot : int {
  DM_FIELD_GETTERS(DM_SLOT_ROW, DM_NO_ROW)
  kDmSlotCount,
};
#undef DM_SLOT_ROW

// The item a slot keeps; 0 for a number outside 0..kDmSlotCount-1.
uint32_t DmGetAccessorSlotItem(int slot);

#define DM_DECLARE_GETTER(name, field) uint64_t DmGet##name(const DriverContext* ctx);
DM_FIELD_GETTERS(DM_DECLARE_GETTER, DM_DECLARE_GETTER)
#undef DM_DECLARE_GETTER

// ---- Family B: the state bytes ----
// Private items 705-722, one unsigned byte each at device-mode bytes 1218-1235, recording the
// environment of the call. DmSetVdm<X>/DmGetVdm<X> work on the context's current settings
// directly (no change mark, no notification); DmWriteVdm<X>/DmReadVdm<X> on any device mode of
// the driver's layout. Without settings, or for a device mode whose declared sizes do not
// reach the byte, a read gives 0 and a write does nothing.
//
// The state bytes, by item (kItmId_vdm<X>): PLInstalled 705 a second companion job application
// is installed; CallSrc 0 an application, 1 a property sheet; OSKind 0 Windows 95, 1 NT 4.0,
// 2 2000 or later, 3 Windows 98; BatchInst installed by batch installation; PrintLog;
// BiDirect; NoPermission the user may not change the printer's settings; PresentUIMode 0 tab
// pages, 1 preset page; BidiSupport; ServerClientMode 0 server, 1 client; UserCodeFIX;
// UserCodeGet; JBInstalled the companion job-binding application is installed; PropertyType
// 0 document, 1 printer; UserCodeDLL; TSE terminal server; Admin the user is an
// administrator; BidiFunc 722 flags of the bidirectional printer information.
constexpr uint32_t kDmFirstStateItem = kItmId_vdmPLInstalled;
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
// vdmOSKind from the running system's version: NT 5 or later 2, NT 4 1; outside the UI build a
// Windows 9x system gives 3 for a non-zero minor version (98), else 0 (95).
void ApiSetVdmOSKind(DriverContext* ctx);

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
constexpr size_t kDmOffZcomMember = 285;     // 32 bytes vdmZcomMember (702)

// Bits of the support word.
constexpr uint32_t kDmSupportJobComplete = 0x1;  // vdmSupportFunc2SelectJobComplete (562)
constexpr uint32_t kDmSupportJobErr = 0x2;       // vdmSupportFunc2SelectJobErr (563)

// The area header words (bytes 349, 353, 357).
uint32_t DmReadPrivateTag(const DEVMODEW* devmode);
uint32_t DmReadPrivateSize(const DEVMODEW* devmode);
uint32_t DmReadPrivateVersion(const DEVMODEW* devmode);

void DmWriteVdmFrontFunc(DEVMODEW* devmode, uint32_t value);
uint32_t DmReadVdmFrontFunc(const DEVMODEW* devmode);
// Copies the 32-byte common-settings request (vdmZcomMember, byte 285) into out. 1 only for a
// device mode that declares exactly 220 public and 1016 private bytes; 0 (out untouched)
// otherwise, so a short device mode is never read past its end.
int DmReadVdmZcomMember(const DEVMODEW* devmode, uint8_t out[32]);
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
int32_t DmGetPrintQuality(const DriverContext* ctx);
void DmSetPrintQuality(DriverContext* ctx, int32_t value);
void DmSetYResolution(DriverContext* ctx, int32_t value);
int32_t DmGetDstResolutionW(const DriverContext* ctx);
void DmSetDstResolutionW(DriverContext* ctx, int32_t value);
int32_t DmGetDstResolutionH(const DriverContext* ctx);
void DmSetDstResolutionH(DriverContext* ctx, int32_t value);

// A resolution that must replace dmPrintQuality when non-zero. This driver has none: 0.
int32_t CapGetResolutionOverride(const DriverContext* ctx);
