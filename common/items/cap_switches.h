// Build and model switches: which features this build of the driver contains. Owns the
// feature kinds, the build-feature mask, the build flags and the few one-line hooks that exist
// only because a switch is off. Every answer is a constant of the build (the same in all three
// libraries) or read from the context's model flags; nothing here keeps state or writes a
// setting except ItmSetTrayValue, which is a plain store.
#pragma once

#include <cstdint>

struct DriverContext;

// ---- Feature kinds (PgIsFeatureSupported) ----
// The property pages ask by kind; kinds 0-5 are built in.
enum PgFeatureKind : int {
  kPgFeatureAuthentication = 0,  // job-start user authentication and its settings
  kPgFeaturePresets = 1,         // preset page and preset refresh
  kPgFeatureAdminLocks = 2,      // administrator settings locks, printer-default copy
  kPgFeatureDeviceSheet = 3,     // device-sheet options (with build feature 8)
  kPgFeatureMergeOptions = 4,    // merge options (with build feature 10)
  kPgFeatureCustomMedia = 5,     // custom media types (with build feature 12)
};
constexpr int kPgFeatureKindCount = 6;

// ---- Build feature bits (CapHasBuildFeature) ----
// A mask of four 32-bit words; this build sets only bit 7.
constexpr int kCapBuildFeatureWords = 4;
constexpr int kCapBuildFeatureBits = kCapBuildFeatureWords * 32;
constexpr int kCapFeatureJobInfoItems = 0;     // job-information item bits 0x3800
constexpr int kCapFeatureWideChars = 2;        // typed characters up to 0xFF, ':' allowed
constexpr int kCapFeatureManagementSvc = 7;    // management service choice
constexpr int kCapFeatureDeviceSheet = 8;
constexpr int kCapFeatureMergeOptions = 10;
constexpr int kCapFeatureCustomMedia = 12;
constexpr int kCapFeatureBit15 = 15;
// Bits 0-7 are copied into wdmSpecial1Func0..7 when stored settings are loaded.
constexpr int kCapSpecialFuncBits = 8;

// ---- Build flags (ItmIsBuildFlagSet), numbered 1-8 ----
constexpr int kItmBuildFlagPackInstall = 1;    // one-time pack installation step
constexpr int kItmBuildFlagCount = 8;

// 1 for the feature kinds this build contains (0-5), 0 for any other kind. The context and
// the third argument are not consulted: the answer is a constant of the build.
int PgIsFeatureSupported(const DriverContext* ctx, int kind, int unused);

// Bit (bit mod 32) of word (bit / 32) of the build-feature mask; 0 for a bit outside the
// mask (negative or 128 and above).
int CapHasBuildFeature(int bit);
// CapHasBuildFeature(15).
int ItmIsFeatureBit15Set();

// 1 when the mask shares a bit with the model flags of the context's driver (kept in the work
// block when the context was made); 0 without a context or work block.
int CapHasModelFlag(const DriverContext* ctx, uint32_t mask);

// The user-code store: off in every library.
int CapIsUserCodeStoreOn();
// The extension interfaces (common-settings block, UI plug-ins, job-information plug-in): on.
int CapIsExtInterfaceOn();

// The flag of the 8-entry build flag table for index 1-8; 0 outside 1-8.
int ItmIsBuildFlagSet(int index);

// Stores a tray's value as it is (the switch that would store 0 for tray 1 is off).
void ItmSetTrayValue(int tray, uint32_t item_id, uint64_t value, DriverContext* ctx);
// The tray page marks media entries with one common string: 1.
int ItmUseCommonMediaMark();
// A hook slot that does nothing in this build.
void ItmEmptyHook(DriverContext* ctx, uint64_t value);
