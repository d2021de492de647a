// Finisher rules: which finisher family is installed, which paper sizes it staples and
// punches, which staple and punch positions the current paper and feed allow, and the feed
// edge a finishing forces. One record per family drives every rule. Capability rules take the
// context, answer 1 or 0 and write no setting.
#pragma once

#include <cstdint>

struct DriverContext;

// Finisher families, in the order the feed-edge rule tries them.
enum CapFamily : int {
  kCapFin2000Or3000 = 0,
  kCapFin1000,
  kCapFinBF,
  kCapType14,
  kCapType15,
  kCapFinMF,
  kCapModelFin,
  kCapFin50,
  kCapFin100,
  kCapFinDom,
  kCapFin1Dom,
  kCapFamilyCount,
};

// The rules each family answers (the pseudo-items of the family, in their id order).
enum CapFinRule : int {
  kCapPortSet = 0,            // the paper and the source's portrait feed suit the family
  kCapLandSet,                // the same for landscape feed (never a portrait-only size)
  kCapStapleSupportSize,      // the output size can be stapled
  kCapPunchTypeSupport,       // the punch position in vdmPunchType is possible now
  kCapStapleTypeSupport,      // the staple position in vdmStapleType is possible now
  kCapPunchSupportSize,       // the output size can be punched
  kCapNAEUPunchSupportSize,   // the size is not one of the family's NA/EU punch sizes
  kCapFinBFPortSetLetterA4,   // FinBF only: A4 or Letter fed portrait-wise
  kCapFinBFPortSetPosD,       // FinBF only: a size the middle staples suit, portrait feed
};

// 1 when any member bit of the family is set.
int32_t CapIsFamilyInstalled(const DriverContext* ctx, CapFamily family);
// 1 when the family handles the size; the extended form adds the sizes it only punches.
int32_t CapIsFamilySize(const DriverContext* ctx, CapFamily family, int32_t size, int extended);
// The value of one rule of one family on the output paper size; 0 for a rule the family does
// not have.
int32_t CapGetFinisherRule(DriverContext* ctx, CapFamily family, CapFinRule rule);

// Feed edges a finishing forces.
constexpr int16_t kCapFeedNone = 0;      // no family, the size is refused or the position unknown
constexpr int16_t kCapFeedPortrait = 1;
constexpr int16_t kCapFeedLandscape = 2;
constexpr int16_t kCapFeedEither = 3;    // stapling off, or a position that works either way
// The feed edge the first installed family forces for the current punch and staple settings.
int16_t CapGetFinishFeedEdge(DriverContext* ctx);

// ---- Finisher output bins ----
// A finisher's two output bins, as vdmOutputTrayID values; kCapNoBin for a bin it lacks.
struct CapFinisherBinRow {
  int16_t finisherItem;   // installed-option item; -1 ends the table
  uint16_t firstBin;
  uint16_t secondBin;
};
constexpr uint16_t kCapNoBin = 65535;
// The row of the first installed finisher (the first whose item is non-zero); with none
// installed, the end row (both bins 0).
const CapFinisherBinRow* CapFindFinisherBinRow(DriverContext* ctx);
// 1 when the code is a real bin of some finisher: its second bin for column ' ', its first bin
// for any other column.
int CapIsFinisherBinCode(uint32_t code, char column);
