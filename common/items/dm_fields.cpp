// Field accessors: the cached getters of often-read settings, the state bytes, the fixed
// device-mode words and the resolution accessors. Owns the slot table of the cached getters
// (slot -> item id; the WorkBlock keeps a row pointer per slot). Adds no rule to the store: the
// state-byte setters write one byte and mark nothing, as the environment they record is not a
// user's change. Never touches a device-mode byte that the device mode's own dmSize and
// dmDriverExtra do not declare.
#include "common/items/dm_fields.h"

#include <cstring>

#include "common/base/context.h"
#include "common/items/dm_layout.h"
#include "common/items/itm_store.h"
#include "common/items/itm_table.h"

namespace {

// The item of each cached getter's slot, in DmAccessorSlot order.
constexpr uint32_t kSlotItems[kDmSlotCount] = {
    7, 13, 125, 123,                               // orientation, source, cover, MP tray
    63, 121, 62, 120, 56, 92, 58, 94,              // finishing, N-up, duplex
    10175, 10176, 10177, 10178, 10179, 10180, 10181,  // vdmTray1Paper .. 7
    10200, 10202, 10203, 10204,                    // LCT1, manual, multi, ext1 paper
    10189, 10190, 10191, 10192, 10193, 10194,      // vdmTray15Paper .. 20
    10143, 10144, 10145, 10146, 10147, 10148, 10149,  // vdmTrayOrient0 .. 6
    10168, 10170, 10171, 10172,                    // vdmTrayOrient25, 27, 28, 29
    10157, 10158, 10159, 10160, 10161, 10162,      // vdmTrayOrient14 .. 19
    10239, 10240, 10241, 10242, 10243, 10244, 10245,  // vdmTrayLock0 .. 6
    10264, 10266, 10267,                           // vdmTrayLock25, 27, 28
    10253, 10254, 10255, 10256, 10257, 10258,      // vdmTrayLock14 .. 19
    10021, 10022, 10018,                           // source option types
};
static_assert(kDmSlotCount == kWorkAccessorSlots, "one WorkBlock slot per cached getter");
static_assert(kSlotItems[kDmSlotTray26PaperLCT1] == 10200 && kSlotItems[kDmSlotTray15Paper] == 10189);
static_assert(kSlotItems[kDmSlotTrayOrient0] == 10143 && kSlotItems[kDmSlotTrayOrient25] == 10168);
static_assert(kSlotItems[kDmSlotTrayOrient14] == 10157 && kSlotItems[kDmSlotTrayLock0] == 10239);
static_assert(kSlotItems[kDmSlotTrayLock25] == 10264 && kSlotItems[kDmSlotTrayLock14] == 10253);
static_assert(kSlotItems[kDmSlotSourceOptionTypeManual] == 10021);
static_assert(kSlotItems[kDmSlotSourceOptionTypeLCT1] == 10018);

uint64_t Cached(const DriverContext* ctx, DmAccessorSlot slot) {
  uint32_t id = kSlotItems[slot];
  if (!ctx || !ctx->work) return ItmGetValue(ctx, id, nullptr);
  const SettingItem*& kept = ctx->work->accessorRows[slot];
  if (kept) return ItmGetItemValue(ctx, kept);
  SettingItem* row = nullptr;
  uint64_t value = ItmGetValue(ctx, id, &row);
  kept = row;
  return value;
}

// ---- State bytes ----
size_t StateOffset(uint32_t item) { return kDmOffStateBytes + (item - kDmFirstStateItem); }

// The context's settings buffer always has the full settings size, so the fixed position of a
// state byte lies inside it.
void SetState(DriverContext* ctx, uint32_t item, uint32_t value) {
  if (ctx && ctx->settings) ctx->settings[StateOffset(item)] = static_cast<uint8_t>(value);
}

uint32_t GetState(const DriverContext* ctx, uint32_t item) {
  return ctx && ctx->settings ? ctx->settings[StateOffset(item)] : 0;
}

// True when the device mode declares at least the bytes [at, at + width).
bool Holds(const DEVMODEW* devmode, size_t at, size_t width) {
  return devmode && size_t{devmode->dmSize} + devmode->dmDriverExtra >= at + width;
}

uint8_t* Bytes(DEVMODEW* devmode) { return reinterpret_cast<uint8_t*>(devmode); }
const uint8_t* Bytes(const DEVMODEW* devmode) {
  return reinterpret_cast<const uint8_t*>(devmode);
}

uint32_t ReadWord(const DEVMODEW* devmode, size_t at, size_t width) {
  if (!Holds(devmode, at, width)) return 0;
  uint32_t value = 0;
  memcpy(&value, Bytes(devmode) + at, width);  // little-endian host, as the layout
  return value;
}

void WriteWord(DEVMODEW* devmode, size_t at, size_t width, uint32_t value) {
  if (Holds(devmode, at, width)) memcpy(Bytes(devmode) + at, &value, width);
}

void WriteState(DEVMODEW* devmode, uint32_t item, uint32_t value) {
  WriteWord(devmode, StateOffset(item), 1, value & 0xFF);
}

uint32_t ReadState(const DEVMODEW* devmode, uint32_t item) {
  return ReadWord(devmode, StateOffset(item), 1);
}

// Sets or clears the bits of mask in the support word as the value has them.
uint32_t WriteSupportBits(DEVMODEW* devmode, uint32_t mask, uint32_t value) {
  if (!Holds(devmode, kDmOffSupportFunc2, 4)) return 0;
  uint32_t word = ReadWord(devmode, kDmOffSupportFunc2, 4);
  word = (word & ~mask) | (value & mask);
  WriteWord(devmode, kDmOffSupportFunc2, 4, word);
  return word;
}

int32_t LowSigned(uint64_t value) {
  return static_cast<int32_t>(static_cast<uint32_t>(value));
}

}  // namespace

uint32_t DmGetAccessorSlotItem(int slot) {
  return slot >= 0 && slot < kDmSlotCount ? kSlotItems[slot] : 0;
}

// ---- Family A ----
#define DM_CACHED(name, slot) \
  uint64_t name(const DriverContext* ctx) { return Cached(ctx, slot); }

DM_CACHED(DmGetOrientation, kDmSlotOrientation)
DM_CACHED(DmGetDefaultSource, kDmSlotDefaultSource)
DM_CACHED(DmGetVdmCoverInputTray, kDmSlotCoverInputTray)
DM_CACHED(DmGetVdmMPInputTray, kDmSlotMPInputTray)
DM_CACHED(DmGetVdmFuncSelectStaple, kDmSlotFuncSelectStaple)
DM_CACHED(DmGetVdmStapleType, kDmSlotStapleType)
DM_CACHED(DmGetVdmFuncSelectPunch, kDmSlotFuncSelectPunch)
DM_CACHED(DmGetVdmPunchType, kDmSlotPunchType)
DM_CACHED(DmGetVdmFuncSelectNup, kDmSlotFuncSelectNup)
DM_CACHED(DmGetVdmNUPType, kDmSlotNUPType)
DM_CACHED(DmGetVdmFuncSelectDuplex, kDmSlotFuncSelectDuplex)
DM_CACHED(DmGetVdmDuplexType, kDmSlotDuplexType)
DM_CACHED(DmGetVdmTray1Paper, kDmSlotTray1Paper)
DM_CACHED(DmGetVdmTray2Paper, static_cast<DmAccessorSlot>(kDmSlotTray1Paper + 1))
DM_CACHED(DmGetVdmTray3Paper, static_cast<DmAccessorSlot>(kDmSlotTray1Paper + 2))
DM_CACHED(DmGetVdmTray4Paper, static_cast<DmAccessorSlot>(kDmSlotTray1Paper + 3))
DM_CACHED(DmGetVdmTray5Paper, static_cast<DmAccessorSlot>(kDmSlotTray1Paper + 4))
DM_CACHED(DmGetVdmTray6Paper, static_cast<DmAccessorSlot>(kDmSlotTray1Paper + 5))
DM_CACHED(DmGetVdmTray7Paper, static_cast<DmAccessorSlot>(kDmSlotTray1Paper + 6))
DM_CACHED(DmGetVdmTray26PaperLCT1, kDmSlotTray26PaperLCT1)
DM_CACHED(DmGetVdmTray28PaperManual, kDmSlotTray28PaperManual)
DM_CACHED(DmGetVdmTray29PaperMulti, kDmSlotTray29PaperMulti)
DM_CACHED(DmGetVdmTray30PaperExt1, kDmSlotTray30PaperExt1)
DM_CACHED(DmGetVdmTray15Paper, kDmSlotTray15Paper)
DM_CACHED(DmGetVdmTray16Paper, static_cast<DmAccessorSlot>(kDmSlotTray15Paper + 1))
DM_CACHED(DmGetVdmTray17Paper, static_cast<DmAccessorSlot>(kDmSlotTray15Paper + 2))
DM_CACHED(DmGetVdmTray18Paper, static_cast<DmAccessorSlot>(kDmSlotTray15Paper + 3))
DM_CACHED(DmGetVdmTray19Paper, static_cast<DmAccessorSlot>(kDmSlotTray15Paper + 4))
DM_CACHED(DmGetVdmTray20Paper, static_cast<DmAccessorSlot>(kDmSlotTray15Paper + 5))
DM_CACHED(DmGetVdmTrayOrient0, kDmSlotTrayOrient0)
DM_CACHED(DmGetVdmTrayOrient1, static_cast<DmAccessorSlot>(kDmSlotTrayOrient0 + 1))
DM_CACHED(DmGetVdmTrayOrient2, static_cast<DmAccessorSlot>(kDmSlotTrayOrient0 + 2))
DM_CACHED(DmGetVdmTrayOrient3, static_cast<DmAccessorSlot>(kDmSlotTrayOrient0 + 3))
DM_CACHED(DmGetVdmTrayOrient4, static_cast<DmAccessorSlot>(kDmSlotTrayOrient0 + 4))
DM_CACHED(DmGetVdmTrayOrient5, static_cast<DmAccessorSlot>(kDmSlotTrayOrient0 + 5))
DM_CACHED(DmGetVdmTrayOrient6, static_cast<DmAccessorSlot>(kDmSlotTrayOrient0 + 6))
DM_CACHED(DmGetVdmTrayOrient25, kDmSlotTrayOrient25)
DM_CACHED(DmGetVdmTrayOrient27, kDmSlotTrayOrient27)
DM_CACHED(DmGetVdmTrayOrient28, kDmSlotTrayOrient28)
DM_CACHED(DmGetVdmTrayOrient29, kDmSlotTrayOrient29)
DM_CACHED(DmGetVdmTrayOrient14, kDmSlotTrayOrient14)
DM_CACHED(DmGetVdmTrayOrient15, static_cast<DmAccessorSlot>(kDmSlotTrayOrient14 + 1))
DM_CACHED(DmGetVdmTrayOrient16, static_cast<DmAccessorSlot>(kDmSlotTrayOrient14 + 2))
DM_CACHED(DmGetVdmTrayOrient17, static_cast<DmAccessorSlot>(kDmSlotTrayOrient14 + 3))
DM_CACHED(DmGetVdmTrayOrient18, static_cast<DmAccessorSlot>(kDmSlotTrayOrient14 + 4))
DM_CACHED(DmGetVdmTrayOrient19, static_cast<DmAccessorSlot>(kDmSlotTrayOrient14 + 5))
DM_CACHED(DmGetVdmTrayLock0, kDmSlotTrayLock0)
DM_CACHED(DmGetVdmTrayLock1, static_cast<DmAccessorSlot>(kDmSlotTrayLock0 + 1))
DM_CACHED(DmGetVdmTrayLock2, static_cast<DmAccessorSlot>(kDmSlotTrayLock0 + 2))
DM_CACHED(DmGetVdmTrayLock3, static_cast<DmAccessorSlot>(kDmSlotTrayLock0 + 3))
DM_CACHED(DmGetVdmTrayLock4, static_cast<DmAccessorSlot>(kDmSlotTrayLock0 + 4))
DM_CACHED(DmGetVdmTrayLock5, static_cast<DmAccessorSlot>(kDmSlotTrayLock0 + 5))
DM_CACHED(DmGetVdmTrayLock6, static_cast<DmAccessorSlot>(kDmSlotTrayLock0 + 6))
DM_CACHED(DmGetVdmTrayLock25, kDmSlotTrayLock25)
DM_CACHED(DmGetVdmTrayLock27, kDmSlotTrayLock27)
DM_CACHED(DmGetVdmTrayLock28, kDmSlotTrayLock28)
DM_CACHED(DmGetVdmTrayLock14, kDmSlotTrayLock14)
DM_CACHED(DmGetVdmTrayLock15, static_cast<DmAccessorSlot>(kDmSlotTrayLock14 + 1))
DM_CACHED(DmGetVdmTrayLock16, static_cast<DmAccessorSlot>(kDmSlotTrayLock14 + 2))
DM_CACHED(DmGetVdmTrayLock17, static_cast<DmAccessorSlot>(kDmSlotTrayLock14 + 3))
DM_CACHED(DmGetVdmTrayLock18, static_cast<DmAccessorSlot>(kDmSlotTrayLock14 + 4))
DM_CACHED(DmGetVdmTrayLock19, static_cast<DmAccessorSlot>(kDmSlotTrayLock14 + 5))
DM_CACHED(DmGetVdmSourceOptionTypeManual, kDmSlotSourceOptionTypeManual)
DM_CACHED(DmGetVdmSourceOptionTypeMulti, kDmSlotSourceOptionTypeMulti)
DM_CACHED(DmGetVdmSourceOptionTypeLCT1, kDmSlotSourceOptionTypeLCT1)
#undef DM_CACHED

uint64_t DmGetVdmBackCoverInputTray(const DriverContext* ctx) {
  return ItmGetValue(ctx, 127, nullptr);
}

uint64_t DmGetWdmChapterTray(const DriverContext* ctx) { return ItmGetValue(ctx, 1003, nullptr); }

uint64_t DmGetVdmReverseCoverInputTray(const DriverContext* ctx) {
  return ItmGetValue(ctx, 408, nullptr);
}

// ---- Families B and C ----
#define DM_STATE_SET(X, item) \
  void DmSetVdm##X(DriverContext* ctx, uint32_t value) { SetState(ctx, item, value); }
#define DM_STATE_GET(X, item) \
  uint32_t DmGetVdm##X(const DriverContext* ctx) { return GetState(ctx, item); }
#define DM_STATE_WRITE(X, item) \
  void DmWriteVdm##X(DEVMODEW* devmode, uint32_t value) { WriteState(devmode, item, value); }
#define DM_STATE_READ(X, item) \
  uint32_t DmReadVdm##X(const DEVMODEW* devmode) { return ReadState(devmode, item); }
#define DM_STATE_TO(X, v) \
  void DmSetVdm##X##To##v(DriverContext* ctx) { DmSetVdm##X(ctx, v); }
#define DM_STATE_ALL(X, item) \
  DM_STATE_SET(X, item) DM_STATE_GET(X, item) DM_STATE_WRITE(X, item) DM_STATE_READ(X, item)

DM_STATE_SET(PLInstalled, kItmIdPLInstalled)
DM_STATE_ALL(CallSrc, kItmIdCallSrc)
DM_STATE_ALL(OSKind, kItmIdOSKind)
DM_STATE_SET(BatchInst, kItmIdBatchInst)
DM_STATE_WRITE(BatchInst, kItmIdBatchInst)
DM_STATE_READ(BatchInst, kItmIdBatchInst)
DM_STATE_ALL(PrintLog, kItmIdPrintLog)
DM_STATE_ALL(BiDirect, kItmIdBiDirect)
DM_STATE_ALL(NoPermission, kItmIdNoPermission)
DM_STATE_SET(PresentUIMode, kItmIdPresentUIMode)
DM_STATE_GET(PresentUIMode, kItmIdPresentUIMode)
DM_STATE_SET(BidiSupport, kItmIdBidiSupport)
DM_STATE_ALL(ServerClientMode, kItmIdServerClientMode)
DM_STATE_SET(UserCodeFIX, kItmIdUserCodeFIX)
DM_STATE_SET(UserCodeGet, kItmIdUserCodeGet)
DM_STATE_GET(UserCodeGet, kItmIdUserCodeGet)
DM_STATE_SET(JBInstalled, kItmIdJBInstalled)
DM_STATE_SET(PropertyType, kItmIdPropertyType)
DM_STATE_WRITE(PropertyType, kItmIdPropertyType)
DM_STATE_READ(PropertyType, kItmIdPropertyType)
DM_STATE_SET(UserCodeDLL, kItmIdUserCodeDLL)
DM_STATE_ALL(TSE, kItmIdTSE)
DM_STATE_ALL(Admin, kItmIdAdmin)
DM_STATE_ALL(BidiFunc, kItmIdBidiFunc)

DM_STATE_TO(CallSrc, 0)
DM_STATE_TO(CallSrc, 1)
DM_STATE_TO(BatchInst, 0)
DM_STATE_TO(BatchInst, 1)
DM_STATE_TO(PrintLog, 0)
DM_STATE_TO(PrintLog, 1)
DM_STATE_TO(BiDirect, 0)
DM_STATE_TO(BiDirect, 1)
DM_STATE_TO(NoPermission, 0)
DM_STATE_TO(NoPermission, 1)
DM_STATE_TO(PresentUIMode, 0)
DM_STATE_TO(PresentUIMode, 1)
DM_STATE_TO(BidiSupport, 0)
DM_STATE_TO(BidiSupport, 1)
DM_STATE_TO(ServerClientMode, 0)
DM_STATE_TO(ServerClientMode, 1)
DM_STATE_TO(UserCodeFIX, 0)
DM_STATE_TO(UserCodeFIX, 1)
DM_STATE_TO(UserCodeGet, 0)
DM_STATE_TO(UserCodeGet, 1)
DM_STATE_TO(JBInstalled, 0)
DM_STATE_TO(JBInstalled, 1)
DM_STATE_TO(PLInstalled, 0)
DM_STATE_TO(PLInstalled, 1)
DM_STATE_TO(PropertyType, 0)
DM_STATE_TO(PropertyType, 1)
DM_STATE_TO(UserCodeDLL, 0)
DM_STATE_TO(UserCodeDLL, 1)
DM_STATE_TO(OSKind, 1)
DM_STATE_TO(OSKind, 2)
#if !defined(VRAX_BUILD_UI)
DM_STATE_TO(OSKind, 0)
DM_STATE_TO(OSKind, 3)
#endif

#undef DM_STATE_SET
#undef DM_STATE_GET
#undef DM_STATE_WRITE
#undef DM_STATE_READ
#undef DM_STATE_TO
#undef DM_STATE_ALL

// ---- Family D ----
uint32_t DmReadPrivateTag(const DEVMODEW* devmode) { return ReadWord(devmode, kDmOffPrivTag, 4); }
uint32_t DmReadPrivateSize(const DEVMODEW* devmode) {
  return ReadWord(devmode, kDmOffPrivSize, 4);
}
uint32_t DmReadPrivateVersion(const DEVMODEW* devmode) {
  return ReadWord(devmode, kDmOffPrivVersion, 4);
}

void DmWriteVdmFrontFunc(DEVMODEW* devmode, uint32_t value) {
  WriteWord(devmode, kDmOffFrontFunc, 4, value);
}
uint32_t DmReadVdmFrontFunc(const DEVMODEW* devmode) {
  return ReadWord(devmode, kDmOffFrontFunc, 4);
}

void DmWriteVdmQualityFuncBits(DEVMODEW* devmode, uint32_t bits) {
  WriteWord(devmode, kDmOffQualityFunc, 2, bits & 0xFFFF);
}
uint32_t DmReadVdmQualityFuncBits(const DEVMODEW* devmode) {
  return ReadWord(devmode, kDmOffQualityFunc, 2);
}

void DmWriteVdmHidden2FuncBits(DEVMODEW* devmode, uint32_t bits) {
  WriteWord(devmode, kDmOffHidden2Func, 4, bits);
}
uint32_t DmReadVdmHidden2FuncBits(const DEVMODEW* devmode) {
  return ReadWord(devmode, kDmOffHidden2Func, 4);
}

uint32_t DmWriteVdmSupportFunc2SelectJobComplete(DEVMODEW* devmode, uint32_t value) {
  return WriteSupportBits(devmode, kDmSupportJobComplete, value);
}
uint32_t DmWriteVdmSupportFunc2SelectJobErr(DEVMODEW* devmode, uint32_t value) {
  return WriteSupportBits(devmode, kDmSupportJobErr, value);
}
uint32_t DmReadVdmSupportFunc2SelectBits(const DEVMODEW* devmode) {
  return ReadWord(devmode, kDmOffSupportFunc2, 4);
}

void DmWriteVdmLockPrnMethod(DEVMODEW* devmode, uint32_t value) {
  WriteWord(devmode, kDmOffLockPrnMethod, 1, value & 0xFF);
}
uint32_t DmReadVdmLockPrnMethod(const DEVMODEW* devmode) {
  return ReadWord(devmode, kDmOffLockPrnMethod, 1);
}

uint32_t DmReadVdmMachineID(const DEVMODEW* devmode) {
  return ReadWord(devmode, kDmOffMachineID, 1);
}
uint32_t DmReadVdmDriverType(const DEVMODEW* devmode) {
  return ReadWord(devmode, kDmOffDriverType, 1);
}
uint32_t DmReadVdmMachineTypeBits(const DEVMODEW* devmode) {
  return ReadWord(devmode, kDmOffMachineType, 1);
}
uint32_t DmReadVdmNUPPOSTKind(const DEVMODEW* devmode) {
  return ReadWord(devmode, kDmOffNUPPOSTKind, 1);
}

int32_t DmReadColor(const DEVMODEW* devmode) {
  return static_cast<int16_t>(ReadWord(devmode, offsetof(DEVMODEW, dmColor), 2));
}

// ---- Family E ----
int32_t DmGetPrintQuality(const DriverContext* ctx) {
  return LowSigned(ItmGetValue(ctx, kItmIdPrintQuality, nullptr));
}
void DmSetPrintQuality(DriverContext* ctx, int32_t value) {
  ItmSetValue(ctx, kItmIdPrintQuality, static_cast<uint32_t>(value));
}
void DmSetYResolution(DriverContext* ctx, int32_t value) {
  ItmSetValue(ctx, kItmIdYResolution, static_cast<uint32_t>(value));
}
int32_t DmGetDstResolutionW(const DriverContext* ctx) {
  return LowSigned(ItmGetValue(ctx, kItmIdDstResolutionW, nullptr));
}
void DmSetDstResolutionW(DriverContext* ctx, int32_t value) {
  ItmSetValue(ctx, kItmIdDstResolutionW, static_cast<uint32_t>(value));
}
int32_t DmGetDstResolutionH(const DriverContext* ctx) {
  return LowSigned(ItmGetValue(ctx, kItmIdDstResolutionH, nullptr));
}
void DmSetDstResolutionH(DriverContext* ctx, int32_t value) {
  ItmSetValue(ctx, kItmIdDstResolutionH, static_cast<uint32_t>(value));
}

int32_t CapGetResolutionOverride(const DriverContext*) { return 0; }
