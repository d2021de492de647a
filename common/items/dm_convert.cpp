// Device-mode versions and conversion: public versions by size, the copies across public
// versions, DrvConvertDevMode's standard modes, the identity and version tests, the convert
// script and the private header. Owns no state. Every access to a device mode is bounded by
// the sizes that device mode declares (dmSize, dmDriverExtra) and by the caller's buffer size;
// offsets read from a device mode are never followed.
#include "common/items/dm_convert.h"

#include <algorithm>
#include <cstring>

#include "common/base/context.h"
#include "common/items/dm_layout.h"
#include "common/items/itm_store.h"
#include "common/items/itm_table.h"
#include "common/model/mdl_transact.h"
#include "vxp/errors.h"

namespace {

uint8_t* Bytes(DEVMODEW* devmode) { return reinterpret_cast<uint8_t*>(devmode); }
const uint8_t* Bytes(const DEVMODEW* devmode) {
  return reinterpret_cast<const uint8_t*>(devmode);
}

// The record the driver's expectations come from: the template context's, else the build's.
const ModelRecord* DriverRecord() {
  const DriverContext* tmpl = ItmGetTemplateContext();
  return tmpl && tmpl->modelRecord ? tmpl->modelRecord : &g_EnvModelRecord;
}

// Reads width bytes at offset of the private part (device mode + its dmSize); false when the
// private part is shorter than that, so a short or foreign device mode is never over-read.
bool ReadPrivate(const DEVMODEW* devmode, uint32_t offset, uint32_t width, uint32_t* out) {
  *out = 0;
  if (!devmode || uint64_t{offset} + width > devmode->dmDriverExtra) return false;
  memcpy(out, Bytes(devmode) + devmode->dmSize + offset, width);  // little-endian, as stored
  return true;
}

bool Is351(const DEVMODEW* devmode) { return DmGetPublicVersion(devmode) == kDmPublicVersion351; }

// Copies min(both dmSize) public bytes; the destination keeps its dmSpecVersion (by its own
// size), driver version and both sizes. Returns the count.
int CopyPublic(const DEVMODEW* source, DEVMODEW* destination) {
  const uint16_t public_version = DmGetPublicVersion(destination);
  const uint16_t driver_version = destination->dmDriverVersion;
  const uint16_t size = destination->dmSize;
  const uint16_t extra = destination->dmDriverExtra;
  const uint16_t count = std::min(size, source->dmSize);
  memmove(destination, source, count);
  destination->dmSpecVersion = public_version;
  destination->dmDriverVersion = driver_version;
  destination->dmSize = size;
  destination->dmDriverExtra = extra;
  return count;
}

// Copies min(both dmDriverExtra) private bytes, each side at its own dmSize. source_size and
// source_extra are the source's sizes as read before the public copy (the two may alias).
int CopyPrivate(const DEVMODEW* source, uint16_t source_size, uint16_t source_extra,
                DEVMODEW* destination) {
  const uint16_t count = std::min(destination->dmDriverExtra, source_extra);
  memmove(Bytes(destination) + destination->dmSize, Bytes(source) + source_size, count);
  if (count == kDmPrivateSize) DmSetAreaOffsets(destination);
  return count;
}

// The driver-type rule: record value 0 or 1 asks vdmDriverType to equal it; others ask nothing.
bool DriverTypeHolds(const DEVMODEW* devmode, const ModelRecord* record) {
  if (record->driverType != 0 && record->driverType != 1) return true;
  uint32_t type;
  return ReadPrivate(devmode, kDmPrivOffDriverType, 1, &type) && type == record->driverType;
}

// The identity checks in one walk; each flag adds one field to compare.
bool MatchesModel(const DEVMODEW* devmode, bool check_size, bool check_version) {
  if (!devmode) return false;
  const ModelRecord* record = DriverRecord();
  uint32_t tag, machine;
  if (!ReadPrivate(devmode, kDmPrivOffTag, 4, &tag) ||
      tag != static_cast<uint32_t>(record->privateTag)) {
    return false;
  }
  if (check_size) {
    uint32_t size;
    if (!ReadPrivate(devmode, kDmPrivOffSize, 4, &size) || size != kDmPrivateSize) return false;
  }
  if (check_version) {
    uint32_t version;
    if (!ReadPrivate(devmode, kDmPrivOffVersion, 4, &version) ||
        version != record->devmodeVersion) {
      return false;
    }
  }
  if (!ReadPrivate(devmode, kDmPrivOffMachineID, 1, &machine) || machine != record->modelNumber) {
    return false;
  }
  return DriverTypeHolds(devmode, record);
}

}  // namespace

uint16_t DmGetPublicVersion(const DEVMODEW* devmode) {
  if (!devmode) return 0;
  switch (devmode->dmSize) {
    case kDmPublicSize351: return kDmPublicVersion351;
    case kDmPublicSize400: return kDmPublicVersion400;
    case kDmPublicSize: return kDmPublicVersion401;
    default: return devmode->dmSpecVersion;
  }
}

int DmCopyDevmodeAcrossVersions(const DEVMODEW* source, DEVMODEW* destination) {
  if (!source || !destination) return -1;
  if (DmGetPublicVersion(source) == 0 || DmGetPublicVersion(destination) == 0) return -1;
  if (source->dmSize < kDmMinPublicSize || destination->dmSize < kDmMinPublicSize) return -1;
  // Only our own public size or an NT 3.51 device mode is carried across; a 212-byte (0x400)
  // device mode is not.
  if (source->dmSize != kDmPublicSize && !Is351(source)) return -1;
  const uint16_t source_size = source->dmSize;
  const uint16_t source_extra = source->dmDriverExtra;
  const int public_count = CopyPublic(source, destination);
  return public_count + CopyPrivate(source, source_size, source_extra, destination);
}

int DmCopyDevmodeInto(const DEVMODEW* source, DEVMODEW* destination) {
  if (!source || !destination) return -1;
  if (Is351(source)) return DmCopyDevmodeAcrossVersions(source, destination);
  if (source->dmSize < kDmMinPublicSize || destination->dmSize < kDmMinPublicSize) return -1;
  const uint16_t source_size = source->dmSize;
  const uint16_t source_extra = source->dmDriverExtra;
  const uint16_t source_driver_version = source->dmDriverVersion;
  const int public_count = CopyPublic(source, destination);
  // The merge goes on with this public part and its own private part when refused here.
  if (source_extra != kDmPrivateSize || source_driver_version != destination->dmDriverVersion) {
    return -1;
  }
  return public_count + CopyPrivate(source, source_size, source_extra, destination);
}

int DmCopyDevmodeToBuffer(const DEVMODEW* source, const DEVMODEW* reference,
                          DEVMODEW* destination, uint32_t capacity) {
  if (!destination) return -1;
  if (!source || source->dmSize < kDmMinPublicSize) return 0;
  if (!reference) {
    const uint32_t total = uint32_t{source->dmSize} + source->dmDriverExtra;
    if (total > capacity) return 0;
    memmove(destination, source, total);
    return 1;
  }
  const bool ref_public = reference->dmSize < source->dmSize;
  const bool ref_private = reference->dmDriverExtra < source->dmDriverExtra;
  const uint16_t public_version = ref_public ? reference->dmSpecVersion : source->dmSpecVersion;
  const uint16_t size = ref_public ? reference->dmSize : source->dmSize;
  const uint16_t driver_version =
      ref_private ? reference->dmDriverVersion : source->dmDriverVersion;
  const uint16_t extra = ref_private ? reference->dmDriverExtra : source->dmDriverExtra;
  // Decide before writing: sizes the buffer cannot hold leave it untouched.
  if (size < kDmMinPublicSize || uint32_t{size} + extra > capacity) return 0;
  destination->dmSpecVersion = public_version;
  destination->dmSize = size;
  destination->dmDriverVersion = driver_version;
  destination->dmDriverExtra = extra;
  return DmCopyDevmodeAcrossVersions(source, destination) > 0 ? 1 : 0;
}

int DmConvertDevmodeStandard(const WCHAR* /*printer_name*/, const DEVMODEW* input,
                             DEVMODEW* output, LONG* size, DWORD mode) {
  if (!size) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return kDmConvertFailed;
  }
  switch (mode) {
    case CDM_CONVERT: {
      // The output keeps the sizes its caller prepared; the buffer must hold them.
      if (output) {
        const LONG needed = LONG{output->dmSize} + output->dmDriverExtra;
        if (*size >= needed && DmCopyDevmodeAcrossVersions(input, output) > 0) {
          *size = needed;
          return kDmConvertDone;
        }
      }
      SetLastError(ERROR_INVALID_PARAMETER);
      return kDmConvertFailed;
    }
    case CDM_CONVERT351: {
      const LONG needed = LONG{kDmPublicSize351} + static_cast<LONG>(kDmPrivateSize);
      if (!output || *size < needed) {
        *size = needed;
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return kDmConvertFailed;
      }
      output->dmSpecVersion = kDmPublicVersion351;
      output->dmSize = kDmPublicSize351;
      output->dmDriverVersion = kDmDriverVersion351;
      output->dmDriverExtra = static_cast<WORD>(kDmPrivateSize);
      if (DmCopyDevmodeAcrossVersions(input, output) < 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return kDmConvertFailed;
      }
      *size = needed;
      return kDmConvertDone;
    }
    case CDM_DRIVER_DEFAULT: {
      const LONG needed = static_cast<LONG>(kDmDevmodeSize);
      if (!output || *size < needed) {
        *size = needed;
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return kDmConvertFailed;
      }
      *size = needed;
      return kDmConvertNotHere;
    }
    default:
      return kDmConvertNotHere;
  }
}

int DmIsSameModelSizeAndVersion(const DEVMODEW* devmode, const void* /*unused*/) {
  return MatchesModel(devmode, true, true) ? 1 : 0;
}

int DmIsSameModel(const DEVMODEW* devmode, const void* /*unused*/) {
  return MatchesModel(devmode, false, false) ? 1 : 0;
}

int DmIsSameModelAndSize(const DEVMODEW* devmode, const void* /*unused*/) {
  return MatchesModel(devmode, true, false) ? 1 : 0;
}

int DmCompareVersion(uint32_t devmode_version, uint32_t driver_version) {
  const uint32_t a_major = devmode_version / 100;
  const uint32_t b_major = driver_version / 100;
  // Private parts before major 3 never carried a layout we can convert.
  if (a_major < 3 && b_major < 3) return kDmVersionForeign;
  if (a_major == b_major) {
    return devmode_version % 100 < driver_version % 100 ? kDmVersionUpgradable
                                                         : kDmVersionSameOrNewer;
  }
  return a_major > b_major ? kDmVersionSameOrNewer : kDmVersionForeign;
}

int DmCheckVersion(const DEVMODEW* devmode) {
  if (!devmode) return kDmVersionNoDevmode;
  uint32_t version;
  if (!ReadPrivate(devmode, kDmPrivOffVersion, 4, &version)) return kDmVersionForeign;
  return DmCompareVersion(version, DriverRecord()->devmodeVersion);
}

int DmUpgradeVersion(const DEVMODEW* devmode, DriverContext* ctx) {
  if (!ctx || DmCheckVersion(devmode) != kDmVersionUpgradable) return 0;
  uint32_t from_version;
  ReadPrivate(devmode, kDmPrivOffVersion, 4, &from_version);  // readable: the check passed
  const uint32_t driver_version = DriverRecord()->devmodeVersion;
  // Raised before the script runs, and even without a script: the setting store hands out no
  // address while the area header names an older version, so a script run on the old word
  // could change nothing.
  if (uint8_t* priv = DmGetPrivatePart(ctx)) {
    memcpy(priv + kDmPrivOffVersion, &driver_version, sizeof driver_version);
  }
  return DmRunConvertScript(from_version, driver_version, ctx);
}

int DmRunConvertScript(uint32_t from_version, uint32_t to_version, DriverContext* ctx) {
  const SymbolEntry* symbol = ItmFindSymbolByName(kDmConvertScriptSymbol);
  if (!ctx || !symbol || symbol->value == 0) return 0;
  // The counter is our own: a script can end the run early but never skip a step.
  for (uint64_t step = uint64_t{from_version} + 1; step <= to_version; ++step) {
    ItmSetValue(ctx, kItmId_wdmConvertVersion, step);
    MdlRunItemChangeTransacts(symbol->value, 0, ctx);
    if ((ItmGetValue(ctx, kItmId_wdmConvertVersion, nullptr) & 0xFFFFFFFFu) >= to_version) break;
  }
  return 1;
}

void DmInitPrivateHeader(DEVMODEW* devmode, const DriverContext* ctx) {
  if (!devmode) return;
  const ModelRecord* record = ctx && ctx->modelRecord ? ctx->modelRecord : DriverRecord();
  DmWritePrivateHeader(Bytes(devmode), record);
}

void DmSetAreaOffsets(DEVMODEW* devmode) {
  if (!devmode) return;
  constexpr uint16_t kOffsets[3] = {kDmArea1Offset, kDmArea2Offset, kDmArea3Offset};
  if (kDmPrivOffAreaOffsets + sizeof kOffsets > devmode->dmDriverExtra) return;
  memcpy(Bytes(devmode) + devmode->dmSize + kDmPrivOffAreaOffsets, kOffsets, sizeof kOffsets);
}
