// Sizes and addresses of the settings buffer, and the private header of a fresh device mode.
// Owns the check of the area header. Never follows an area offset read from a buffer: once the
// header is verified the fixed offsets are used, so no byte an application wrote can move an
// access outside the buffer. Never writes outside the header bytes it names.
#include "common/items/dm_layout.h"

#include <cstring>

#include "common/base/context.h"
#include "common/items/dm_convert.h"
#include "common/items/itm_table.h"

namespace {

uint16_t ReadU16(const uint8_t* p) {
  uint16_t v;
  memcpy(&v, p, sizeof v);
  return v;
}

uint32_t ReadU32(const uint8_t* p) {
  uint32_t v;
  memcpy(&v, p, sizeof v);
  return v;
}

void WriteU16(uint8_t* p, uint16_t v) { memcpy(p, &v, sizeof v); }
void WriteU32(uint8_t* p, uint32_t v) { memcpy(p, &v, sizeof v); }

constexpr uint16_t kAreaOffsets[3] = {kDmArea1Offset, kDmArea2Offset, kDmArea3Offset};
constexpr uint32_t kAreaSizes[3] = {kDmDevmodeSize, kDmArea2Size, kDmArea3Size};

// Public sizes of the device-mode versions the driver accepts; only these may place the
// private part (anything else would put it past area 1).
bool IsKnownPublicSize(uint16_t size) { return size == 188 || size == 212 || size == 220; }

}  // namespace

uint32_t DmGetPublicSize() { return kDmPublicSize; }
uint32_t DmGetPrivateSize() { return kDmPrivateSize; }
uint32_t DmGetDevmodeSize() { return kDmDevmodeSize; }
uint32_t DmGetArea2Size() { return kDmArea2Size; }
uint32_t DmGetArea3Size() { return kDmArea3Size; }
uint32_t DmGetSettingsSize() { return kDmSettingsSize; }

uint32_t DmGetAreaSize(uint32_t area) {
  return area >= kAreaDevmode && area <= kAreaState ? kAreaSizes[area - 1] : 0;
}

void DmWritePrivateHeader(uint8_t* settings, const ModelRecord* model) {
  if (!settings) return;
  if (!model) model = &g_EnvModelRecord;
  WriteU16(settings + offsetof(DEVMODEW, dmSize), static_cast<uint16_t>(kDmPublicSize));
  WriteU16(settings + offsetof(DEVMODEW, dmDriverExtra), static_cast<uint16_t>(kDmPrivateSize));
  memcpy(settings + kDmOffSignature, kDmSignature, sizeof kDmSignature);
  WriteU32(settings + kDmOffBindery, 0);
  WriteU32(settings + kDmOffPrivTag, static_cast<uint32_t>(model->privateTag));
  WriteU32(settings + kDmOffPrivSize, kDmPrivateSize);
  WriteU32(settings + kDmOffPrivVersion, model->devmodeVersion);
  for (int i = 0; i < 3; ++i) WriteU16(settings + kDmOffAreaOffsets + 2 * i, kAreaOffsets[i]);
}

bool DmCheckAreaHeader(const uint8_t* settings) {
  if (!settings) return false;
  if (ReadU32(settings + kDmOffPrivTag) != kDmPrivTag) return false;
  if (ReadU32(settings + kDmOffPrivSize) != kDmPrivateSize) return false;
  // A version the version rule takes as it is (ours, or a newer one of the same model) keeps
  // our layout; an older one is only readable once its upgrade has raised the word. Every item
  // access checks the header, so our own version is taken without the rule's arithmetic.
  static_assert(kDmPrivVersion / 100 >= 3);
  const uint32_t version = ReadU32(settings + kDmOffPrivVersion);
  if (version != kDmPrivVersion &&
      DmCompareVersion(version, kDmPrivVersion) != kDmVersionSameOrNewer) {
    return false;
  }
  return memcmp(settings + kDmOffAreaOffsets, kAreaOffsets, sizeof kAreaOffsets) == 0;
}

const uint8_t* DmGetAreaBase(const uint8_t* settings, uint32_t area) {
  if (DmGetAreaSize(area) == 0 || !DmCheckAreaHeader(settings)) return nullptr;
  return settings + kAreaOffsets[area - 1];
}

uint8_t* DmGetAreaBase(uint8_t* settings, uint32_t area) {
  return const_cast<uint8_t*>(DmGetAreaBase(static_cast<const uint8_t*>(settings), area));
}

const uint8_t* DmGetItemAddress(const uint8_t* settings, uint32_t area, uint32_t offset,
                                uint32_t size) {
  const uint8_t* base = DmGetAreaBase(settings, area);
  if (!base) return nullptr;
  // 64-bit sum: a huge offset cannot wrap around into the area. The address itself must lie
  // inside the area even for an empty item.
  uint32_t area_size = DmGetAreaSize(area);
  if (offset >= area_size || uint64_t{offset} + size > area_size) return nullptr;
  return base + offset;
}

uint8_t* DmGetItemAddress(uint8_t* settings, uint32_t area, uint32_t offset, uint32_t size) {
  return const_cast<uint8_t*>(
      DmGetItemAddress(static_cast<const uint8_t*>(settings), area, offset, size));
}

const uint8_t* DmGetItemAddress(const uint8_t* settings, const SettingItem* row) {
  if (!row || row->offset > UINT32_MAX) return nullptr;
  return DmGetItemAddress(settings, ItmDescArea(row->descriptor),
                          static_cast<uint32_t>(row->offset), ItmDescSize(row->descriptor));
}

uint8_t* DmGetItemAddress(uint8_t* settings, const SettingItem* row) {
  return const_cast<uint8_t*>(DmGetItemAddress(static_cast<const uint8_t*>(settings), row));
}

DEVMODEW* DmGetDevmode(const DriverContext* ctx) {
  return ctx ? reinterpret_cast<DEVMODEW*>(ctx->settings) : nullptr;
}

uint8_t* DmGetPrivatePart(const DriverContext* ctx) {
  if (!ctx || !ctx->settings) return nullptr;
  uint16_t public_size = ReadU16(ctx->settings + offsetof(DEVMODEW, dmSize));
  return IsKnownPublicSize(public_size) ? ctx->settings + public_size : nullptr;
}

uint8_t* DmGetPrivate(const DriverContext* ctx) { return DmGetPrivatePart(ctx); }

uint8_t* DmGetFixedPrivate(DEVMODEW* devmode) {
  return devmode ? reinterpret_cast<uint8_t*>(devmode) + kDmPublicSize : nullptr;
}

const uint8_t* DmGetFixedPrivate(const DEVMODEW* devmode) {
  return devmode ? reinterpret_cast<const uint8_t*>(devmode) + kDmPublicSize : nullptr;
}

uint8_t* DmGetArea2(const DriverContext* ctx) {
  return ctx ? DmGetAreaBase(ctx->settings, kAreaWork) : nullptr;
}

uint8_t* DmGetArea3(const DriverContext* ctx) {
  return ctx ? DmGetAreaBase(ctx->settings, kAreaState) : nullptr;
}
