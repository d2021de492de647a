// Field accessors: the cached getters of often-read settings, the state bytes, the fixed
// device-mode words and the resolution accessors. Owns the slot table of the cached getters
// (slot -> item id; the WorkBlock keeps a row pointer per slot). Adds no rule to the store: the
// state-byte setters write one byte and mark nothing, as the environment they record is not a
// user's change. Never touches a device-mode byte that the device mode's own dmSize and
// dmDriverExtra do not declare.
#include "common/items/dm_fields.h"

#include <cassert>
#include <cstring>

#include "common/base/context.h"
#include "common/items/dm_layout.h"
#include "common/items/itm_store.h"
#include "common/items/itm_table.h"
#include "vxp/system.h"

namespace {

// The item of each cached getter's slot, in DmAccessorSlot order.
#define DM_SLOT_ITEM(name, field) kItmId_##field,
constexpr uint32_t kSlotItems[kDmSlotCount] = {DM_FIELD_GETTERS(DM_SLOT_ITEM, DM_NO_ROW)};
#undef DM_SLOT_ITEM
static_assert(kDmSlotCount == kWorkAccessorSlots, "one WorkBlock slot per cached getter");

uint64_t Cached(const DriverContext* ctx, DmAccessorSlot slot) {
  // Slots come only from the getter list, so each indexes both the slot table and the
  // WorkBlock's rows.
  assert(slot >= 0 && slot < kDmSlotCount);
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
#define DM_CACHED(name, field) \
  uint64_t DmGet##name(const DriverContext* ctx) { return Cached(ctx, kDmSlot##name); }
#define DM_LOOKUP(name, field)                        \
  uint64_t DmGet##name(const DriverContext* ctx) {    \
    return ItmGetValue(ctx, kItmId_##field, nullptr); \
  }
DM_FIELD_GETTERS(DM_CACHED, DM_LOOKUP)
#undef DM_CACHED
#undef DM_LOOKUP

// ---- Families B and C ----
// X names the state item kItmId_vdm<X>.
#define DM_STATE_SET(X) \
  void DmSetVdm##X(DriverContext* ctx, uint32_t value) { SetState(ctx, kItmId_vdm##X, value); }
#define DM_STATE_GET(X) \
  uint32_t DmGetVdm##X(const DriverContext* ctx) { return GetState(ctx, kItmId_vdm##X); }
#define DM_STATE_WRITE(X)                               \
  void DmWriteVdm##X(DEVMODEW* devmode, uint32_t value) { \
    WriteState(devmode, kItmId_vdm##X, value);            \
  }
#define DM_STATE_READ(X) \
  uint32_t DmReadVdm##X(const DEVMODEW* devmode) { return ReadState(devmode, kItmId_vdm##X); }
#define DM_STATE_TO(X, v) \
  void DmSetVdm##X##To##v(DriverContext* ctx) { DmSetVdm##X(ctx, v); }
#define DM_STATE_ALL(X) DM_STATE_SET(X) DM_STATE_GET(X) DM_STATE_WRITE(X) DM_STATE_READ(X)

DM_STATE_SET(PLInstalled)
DM_STATE_ALL(CallSrc)
DM_STATE_ALL(OSKind)
DM_STATE_SET(BatchInst)
DM_STATE_WRITE(BatchInst)
DM_STATE_READ(BatchInst)
DM_STATE_ALL(PrintLog)
DM_STATE_ALL(BiDirect)
DM_STATE_ALL(NoPermission)
DM_STATE_SET(PresentUIMode)
DM_STATE_GET(PresentUIMode)
DM_STATE_SET(BidiSupport)
DM_STATE_ALL(ServerClientMode)
DM_STATE_SET(UserCodeFIX)
DM_STATE_SET(UserCodeGet)
DM_STATE_GET(UserCodeGet)
DM_STATE_SET(JBInstalled)
DM_STATE_SET(PropertyType)
DM_STATE_WRITE(PropertyType)
DM_STATE_READ(PropertyType)
DM_STATE_SET(UserCodeDLL)
DM_STATE_ALL(TSE)
DM_STATE_ALL(Admin)
DM_STATE_ALL(BidiFunc)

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

void ApiSetVdmOSKind(DriverContext* ctx) {
  if (!ctx) return;
  OSVERSIONINFOW version{};
  version.dwOSVersionInfoSize = sizeof version;
  if (!GetVersionExW(&version)) return;
  if (version.dwPlatformId == VER_PLATFORM_WIN32_NT) {
    if (version.dwMajorVersion >= 5)
      DmSetVdmOSKindTo2(ctx);
    else
      DmSetVdmOSKindTo1(ctx);
    return;
  }
#if !defined(VRAX_BUILD_UI)
  if (version.dwPlatformId == VER_PLATFORM_WIN32_WINDOWS) {
    if (version.dwMinorVersion != 0)
      DmSetVdmOSKindTo3(ctx);
    else
      DmSetVdmOSKindTo0(ctx);
  }
#endif
}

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

int DmReadVdmZcomMember(const DEVMODEW* devmode, uint8_t out[32]) {
  if (!devmode || !out || devmode->dmSize != kDmPublicSize ||
      devmode->dmDriverExtra != kDmPrivateSize) {
    return 0;
  }
  // The block opens with the 8-byte mark and the version byte.
  static_assert(kDmOffZcomMember == kDmOffZcomBlock + 9);
  std::memcpy(out, reinterpret_cast<const uint8_t*>(devmode) + kDmOffZcomMember, 32);
  return 1;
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
  return LowSigned(ItmGetValue(ctx, kItmId_dmPrintQuality, nullptr));
}
void DmSetPrintQuality(DriverContext* ctx, int32_t value) {
  ItmSetValue(ctx, kItmId_dmPrintQuality, static_cast<uint32_t>(value));
}
void DmSetYResolution(DriverContext* ctx, int32_t value) {
  ItmSetValue(ctx, kItmId_dmYResolution, static_cast<uint32_t>(value));
}
int32_t DmGetDstResolutionW(const DriverContext* ctx) {
  return LowSigned(ItmGetValue(ctx, kItmId_vdmDstResolutionW, nullptr));
}
void DmSetDstResolutionW(DriverContext* ctx, int32_t value) {
  ItmSetValue(ctx, kItmId_vdmDstResolutionW, static_cast<uint32_t>(value));
}
int32_t DmGetDstResolutionH(const DriverContext* ctx) {
  return LowSigned(ItmGetValue(ctx, kItmId_vdmDstResolutionH, nullptr));
}
void DmSetDstResolutionH(DriverContext* ctx, int32_t value) {
  ItmSetValue(ctx, kItmId_vdmDstResolutionH, static_cast<uint32_t>(value));
}

int32_t CapGetResolutionOverride(const DriverContext*) { return 0; }
