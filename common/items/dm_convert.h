// Device-mode versions and conversion: the public version (dmSpecVersion) a device mode's
// size implies, the copies that carry a device mode from one public version to another while
// the destination keeps its own sizes, the standard conversion behind the spooler's
// DrvConvertDevMode, the tests that decide whether a private part was written for this model,
// size and version, the private header of a fresh device mode and the stepwise upgrade of an
// older private part through the model description's convert script. Owns no state. Never
// reads or writes a byte of a device mode beyond what its own dmSize and dmDriverExtra declare
// (nor past a caller's buffer size): a short or foreign device mode is "not ours", never
// over-read.
#pragma once

#include <cstdint>

#include "common/items/itm_ids.h"
#include "vxp/printui.h"  // CDM_* modes
#include "vxp/types.h"

struct DriverContext;

// Public versions (dmSpecVersion) by size.
constexpr uint16_t kDmPublicVersion351 = 0x320;  // dmSize 188, and the NT 3.51 conversion
constexpr uint16_t kDmPublicVersion400 = 0x400;  // dmSize 212
constexpr uint16_t kDmPublicVersion401 = 0x401;  // dmSize 220
constexpr uint16_t kDmPublicSize351 = 188;
constexpr uint16_t kDmPublicSize400 = 212;
// The driver version the NT 3.51 conversion writes into its output.
constexpr uint16_t kDmDriverVersion351 = 0x350;
// Smallest dmSize that still holds the size fields themselves (through dmDriverExtra); a
// device mode declaring less cannot be copied without its private part overlapping them.
constexpr uint16_t kDmMinPublicSize = 72;

// Positions inside the private part (from device mode + dmSize).
constexpr uint32_t kDmPrivOffTag = 129;
constexpr uint32_t kDmPrivOffSize = 133;
constexpr uint32_t kDmPrivOffVersion = 137;
constexpr uint32_t kDmPrivOffAreaOffsets = 141;
constexpr uint32_t kDmPrivOffMachineID = 148;   // u8 vdmMachineID
constexpr uint32_t kDmPrivOffDriverType = 591;  // u8 vdmDriverType

// The symbol naming the model description's convert-script item.
inline constexpr char kDmConvertScriptSymbol[] = "QLX_ConvertDevmode";


// Results of DmConvertDevmodeStandard.
constexpr int kDmConvertFailed = 0;
constexpr int kDmConvertDone = 1;
constexpr int kDmConvertNotHere = 2;

// Results of DmCheckVersion and DmCompareVersion.
constexpr int kDmVersionNoDevmode = -1;
constexpr int kDmVersionSameOrNewer = 0;
constexpr int kDmVersionUpgradable = 1;
constexpr int kDmVersionForeign = 2;

// ---- Public versions ----
// 0x320 for dmSize 188, 0x400 for 212, 0x401 for 220, else the stored dmSpecVersion; 0 for a
// missing device mode.
uint16_t DmGetPublicVersion(const DEVMODEW* devmode);

// ---- Copies ----
// Copies the public part (min of both dmSize) and the private part (min of both
// dmDriverExtra) from source to destination; the destination keeps its dmSpecVersion (by its
// own size), driver version, dmSize and dmDriverExtra. Writes the area offsets when a whole
// private part was copied. Returns the bytes copied, -1 when a side is missing, a dmSpecVersion
// is 0, a dmSize is below kDmMinPublicSize, or the source is neither 220 bytes nor says 0x320.
int DmCopyDevmodeAcrossVersions(const DEVMODEW* source, DEVMODEW* destination);
// As DmCopyDevmodeAcrossVersions for a 0x320 source. Any other source's public part is copied
// whatever its size (from kDmMinPublicSize on, on both sides); its private part only when its
// dmDriverExtra is 1016 and its dmDriverVersion equals the destination's, else -1 with the
// public part already copied.
int DmCopyDevmodeInto(const DEVMODEW* source, DEVMODEW* destination);
// The spooler-side copy of a result device mode into a caller's buffer of capacity bytes.
// Without a reference the whole source is copied; with one, the destination takes the smaller
// of the two public and private sizes (with their dmSpecVersion and dmDriverVersion) and the
// copy runs across versions. 1 copied, 0 refused (also when the bytes do not fit in capacity;
// nothing is written then), -1 without a destination.
int DmCopyDevmodeToBuffer(const DEVMODEW* source, const DEVMODEW* reference,
                          DEVMODEW* destination, uint32_t capacity);

// ---- Standard conversion ----
// DrvConvertDevMode modes 1, 2 and 4; size is the output buffer's size in bytes, compared
// signed. 0 failed with the thread's last error set, 1 converted, 2 not converted here (the
// caller builds the default device mode or handles the mode). A too small buffer always
// receives the needed size.
int DmConvertDevmodeStandard(const WCHAR* printer_name, const DEVMODEW* input, DEVMODEW* output,
                             LONG* size, DWORD mode);

// ---- Identity (expectations from the template context's model record) ----
// 1 when tag, private size, private version, vdmMachineID and the driver-type rule match.
int DmIsSameModelSizeAndVersion(const DEVMODEW* devmode, const void* unused = nullptr);
// 1 when tag, vdmMachineID and the driver-type rule match.
int DmIsSameModel(const DEVMODEW* devmode, const void* unused = nullptr);
// 1 when tag, private size, vdmMachineID and the driver-type rule match.
int DmIsSameModelAndSize(const DEVMODEW* devmode, const void* unused = nullptr);

// ---- Versions (major * 100 + minor) ----
// 0 same or newer, 1 same major and older minor (upgradable), 2 not upgradable.
int DmCompareVersion(uint32_t devmode_version, uint32_t driver_version);
// The device mode's private version against the driver's; -1 without a device mode, 2 when
// the private part is too short to hold the version.
int DmCheckVersion(const DEVMODEW* devmode);
// When the device mode is upgradable, runs the convert script on the context's current
// settings (the caller has made the device mode those settings) and raises their private
// version to the driver's. 1 when the script ran, 0 otherwise.
int DmUpgradeVersion(const DEVMODEW* devmode, DriverContext* ctx);
// Runs the convert-script item once per version step after from_version up to to_version,
// with wdmConvertVersion holding the step; the script may end the run early by raising
// wdmConvertVersion to to_version or more. 1 when the script item exists, else 0.
int DmRunConvertScript(uint32_t from_version, uint32_t to_version, DriverContext* ctx);

// ---- Private header ----
// Writes the header of a fresh device mode in the driver's layout (the buffer holds at least
// 1236 bytes): dmSize 220, dmDriverExtra 1016, the signature, vdmBindery 0, tag, private size,
// version (the context's model record, else the build's) and the three area offsets.
void DmInitPrivateHeader(DEVMODEW* devmode, const DriverContext* ctx);
// Writes only the three area offsets into the private part at the device mode's own dmSize;
// nothing when its private part is too short to hold them.
void DmSetAreaOffsets(DEVMODEW* devmode);
