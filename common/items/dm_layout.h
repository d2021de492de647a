// The settings buffer and the device-mode layout: the three areas of a context's settings, the
// private header of the device mode, their sizes and the address of an item inside them.
// Owns every byte position of that layout. Never trusts the area header of a buffer: a device
// mode copied in from an application brings its own header, so an address is only handed out
// after the header has been checked and the item lies inside its area.
#pragma once

#include <cstddef>
#include <cstdint>

#include "vxp/types.h"

struct DriverContext;
struct ModelRecord;
struct SettingItem;

// ---- Sizes ----
constexpr uint32_t kDmPublicSize = 220;     // DEVMODEW, its dmSize
constexpr uint32_t kDmPrivateSize = 1016;   // VdmPrivate, dmDriverExtra
constexpr uint32_t kDmDevmodeSize = 1236;   // area 1
constexpr uint32_t kDmArea2Size = 5264;
constexpr uint32_t kDmArea3Size = 3572;
constexpr uint32_t kDmSettingsSize = 10072;
constexpr uint16_t kDmArea1Offset = 0;
constexpr uint16_t kDmArea2Offset = 1236;
constexpr uint16_t kDmArea3Offset = 6500;
static_assert(kDmPublicSize + kDmPrivateSize == kDmDevmodeSize);
static_assert(kDmArea2Offset == kDmDevmodeSize);
static_assert(kDmArea3Offset == kDmArea2Offset + kDmArea2Size);
static_assert(kDmArea3Offset + kDmArea3Size == kDmSettingsSize);

// The area numbers an item's descriptor carries; 0 means the item has no storage.
enum SettingArea : uint32_t {
  kAreaNone = 0,
  kAreaDevmode = 1,
  kAreaWork = 2,
  kAreaState = 3,
};

constexpr uint32_t kDmPrivTag = 0x76697270;   // the four characters "priv"
constexpr uint32_t kDmPrivVersion = 322;      // major 3, minor 22
constexpr char kDmSignature[4] = {'V', 'R', 'A', 'X'};

#pragma pack(push, 1)
// Device-mode bytes 349-366: which layout the private part has and where the areas start.
struct VdmAreaHeader {
  uint32_t tag;            // 349 "priv"
  uint32_t privateSize;    // 353 1016
  uint32_t version;        // 357 322
  uint16_t areaOffset[3];  // 361, 363, 365: 0, 1236, 6500 from the buffer start
};

// The head of the private part (device-mode bytes 220-367); the private fields follow at 368.
struct VdmPrivateHeader {
  char signature[4];        // 220 "VRAX", no terminator
  uint32_t vdmBindery;      // 224 hand-off mode; bit 0 = pass-through
  char vdmIniFileName[16];  // 228 ANSI
  char vdmiCDCVerStr[16];   // 244 ANSI
  char vdmiZPJLVerStr[16];  // 260 ANSI
  uint8_t zcomBlock[73];    // 276 the common-settings block
  VdmAreaHeader areas;      // 349
  uint8_t unused;           // 367, 0
};

// Area 1 as a whole: the public record, then the private part.
struct VdmDevmode {
  DEVMODEW pub;
  VdmPrivateHeader priv;
  uint8_t fields[kDmDevmodeSize - kDmPublicSize - 148];  // 368-1235 the vdm* fields
};
#pragma pack(pop)

VXP_CHECK_SIZE(VdmAreaHeader, 18);
VXP_CHECK_OFFSET(VdmAreaHeader, privateSize, 4);
VXP_CHECK_OFFSET(VdmAreaHeader, version, 8);
VXP_CHECK_OFFSET(VdmAreaHeader, areaOffset, 12);
VXP_CHECK_SIZE(VdmPrivateHeader, 148);
VXP_CHECK_OFFSET(VdmPrivateHeader, vdmBindery, 4);
VXP_CHECK_OFFSET(VdmPrivateHeader, vdmIniFileName, 8);
VXP_CHECK_OFFSET(VdmPrivateHeader, vdmiCDCVerStr, 24);
VXP_CHECK_OFFSET(VdmPrivateHeader, vdmiZPJLVerStr, 40);
VXP_CHECK_OFFSET(VdmPrivateHeader, zcomBlock, 56);
VXP_CHECK_OFFSET(VdmPrivateHeader, areas, 129);
VXP_CHECK_OFFSET(VdmPrivateHeader, unused, 147);
VXP_CHECK_SIZE(VdmDevmode, kDmDevmodeSize);
VXP_CHECK_OFFSET(VdmDevmode, priv, 220);
VXP_CHECK_OFFSET(VdmDevmode, fields, 368);

// Device-mode byte positions, for code that works on raw bytes.
constexpr size_t kDmOffSignature = offsetof(VdmDevmode, priv);
constexpr size_t kDmOffBindery = kDmOffSignature + offsetof(VdmPrivateHeader, vdmBindery);
constexpr size_t kDmOffIniFileName = kDmOffSignature + offsetof(VdmPrivateHeader, vdmIniFileName);
constexpr size_t kDmOffCdcVersion = kDmOffSignature + offsetof(VdmPrivateHeader, vdmiCDCVerStr);
constexpr size_t kDmOffZpjlVersion = kDmOffSignature + offsetof(VdmPrivateHeader, vdmiZPJLVerStr);
constexpr size_t kDmOffZcomBlock = kDmOffSignature + offsetof(VdmPrivateHeader, zcomBlock);
constexpr size_t kDmOffAreaHeader = kDmOffSignature + offsetof(VdmPrivateHeader, areas);
constexpr size_t kDmOffPrivTag = kDmOffAreaHeader + offsetof(VdmAreaHeader, tag);
constexpr size_t kDmOffPrivSize = kDmOffAreaHeader + offsetof(VdmAreaHeader, privateSize);
constexpr size_t kDmOffPrivVersion = kDmOffAreaHeader + offsetof(VdmAreaHeader, version);
constexpr size_t kDmOffAreaOffsets = kDmOffAreaHeader + offsetof(VdmAreaHeader, areaOffset);
constexpr size_t kDmOffPrivFields = offsetof(VdmDevmode, fields);
constexpr size_t kDmOffStateBytes = 1218;  // items 705-722, one byte each
static_assert(kDmOffBindery == 224 && kDmOffIniFileName == 228 && kDmOffCdcVersion == 244);
static_assert(kDmOffZpjlVersion == 260 && kDmOffZcomBlock == 276 && kDmOffAreaHeader == 349);
static_assert(kDmOffPrivTag == 349 && kDmOffPrivSize == 353 && kDmOffPrivVersion == 357);
static_assert(kDmOffAreaOffsets == 361 && kDmOffPrivFields == 368);

// ---- Sizes, as every allocation and copy must take them ----
uint32_t DmGetPublicSize();
uint32_t DmGetPrivateSize();
uint32_t DmGetDevmodeSize();
uint32_t DmGetArea2Size();
uint32_t DmGetArea3Size();
uint32_t DmGetSettingsSize();
// The size of area 1, 2 or 3; 0 for any other number.
uint32_t DmGetAreaSize(uint32_t area);

// ---- The private header ----
// Writes the header of fresh settings: dmSize 220, dmDriverExtra 1016, the signature,
// vdmBindery 0 and the area header (tag and version from the model record, the build's own
// record when it is null). Everything else is left as it is. Null buffer: nothing.
void DmWritePrivateHeader(uint8_t* settings, const ModelRecord* model);
// True when the area header has our layout: tag "priv", private size 1016, the area offsets
// 0, 1236 and 6500, and a version the version rule takes as it is (322 or newer; an older
// minor is upgraded first). Null: false.
bool DmCheckAreaHeader(const uint8_t* settings);

// ---- Addresses inside a settings buffer of kDmSettingsSize bytes ----
// The base of area 1, 2 or 3; null when the area number is not one of these or the header
// does not check out.
uint8_t* DmGetAreaBase(uint8_t* settings, uint32_t area);
const uint8_t* DmGetAreaBase(const uint8_t* settings, uint32_t area);
// The address of size bytes at offset in the area; null unless the area base is good and the
// address and all size bytes lie inside the area.
uint8_t* DmGetItemAddress(uint8_t* settings, uint32_t area, uint32_t offset, uint32_t size);
const uint8_t* DmGetItemAddress(const uint8_t* settings, uint32_t area, uint32_t offset,
                                uint32_t size);
// The storage of a setting item (for a one-bit item, its whole word); null for a null row, an
// item without storage, or as above.
uint8_t* DmGetItemAddress(uint8_t* settings, const SettingItem* row);
const uint8_t* DmGetItemAddress(const uint8_t* settings, const SettingItem* row);

// ---- The context's device mode ----
// The context's current settings buffer (it starts with the device mode); null without one.
DEVMODEW* DmGetDevmode(const DriverContext* ctx);
// The private part: buffer start plus the buffer's own dmSize, when dmSize is a public size
// the driver knows (188, 212 or 220); null otherwise.
uint8_t* DmGetPrivatePart(const DriverContext* ctx);
uint8_t* DmGetPrivate(const DriverContext* ctx);
// The private part of any device mode in the driver's layout: its start plus 220.
uint8_t* DmGetFixedPrivate(DEVMODEW* devmode);
const uint8_t* DmGetFixedPrivate(const DEVMODEW* devmode);
// The base of area 2 of the context's settings; null as DmGetAreaBase.
uint8_t* DmGetArea2(const DriverContext* ctx);
// The base of area 3 (the work items) of the context's settings; null as DmGetAreaBase. The
// area offset is the checked fixed one, never the word a device mode brought along.
uint8_t* DmGetArea3(const DriverContext* ctx);
