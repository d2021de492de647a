// The capability pseudo-item dispatcher: one row per id of 723-914, naming the rule and its
// argument. Ids without a row answer 0. Never writes a setting itself; only the resolution
// check's rule (835) rewrites the resolution items, as that rule does for every caller.
#include "common/items/cap_pseudo.h"

#include "common/items/cap_feed.h"
#include "common/items/cap_finisher.h"
#include "common/items/cap_paper_limits.h"
#include "common/items/cap_tray_rules.h"
#include "common/items/itm_ids.h"

namespace {

// Answers a capability id by finding its row in a table fixed at compile time and handing the
// context to the rule that row names. The index turns the row list into a direct lookup, and the
// switch in CapGetPseudoItemValue then picks the call by the row's kind. The meaning of a row's
// two arguments depends on that kind, so the enum, the rows and the switch have to change
// together. No result is kept: each read runs the rule again on the current settings.
enum Kind : uint8_t {
  kNone = 0,
  kFinisher,        // a = family, b = rule
  kPrintOrient,     // R
  kSameSize,        // a = bin
  kForceFeed,       // a = the feed edge that answers 1
  kResolutionOver,  // the page does not fit: the resolution must come down
  kSamePaper,       // a = the item naming the other tray
  kFitNeeded,
  kSizeClass,       // a = class
  kFoldFeed,        // a = flag
};

// Brace initialization rejects a constant that does not fit its field, so an id, bin code or item
// id above 65535 stops the build instead of being cut short.
struct Row {
  uint16_t id;
  Kind kind;
  uint16_t a;
  uint16_t b;
};

// Finisher rows, in the id order of each family.
#define FIN(id, fam, rule) {id, kFinisher, fam, rule}

// Row order does not matter to the lookup, but each id should appear once. The rule can't be
// derived from the id by arithmetic: families skip rules they lack, and FinBF has its two extra
// rules at 789 and 790, ahead of its staple rows.
constexpr Row kRows[] = {
    FIN(723, kCapFin2000Or3000, kCapPortSet), FIN(724, kCapFin2000Or3000, kCapLandSet),
    FIN(725, kCapFin2000Or3000, kCapStapleSupportSize),
    FIN(726, kCapFin2000Or3000, kCapPunchTypeSupport),
    FIN(727, kCapFin2000Or3000, kCapStapleTypeSupport),
    FIN(728, kCapFin2000Or3000, kCapPunchSupportSize),
    FIN(729, kCapFin2000Or3000, kCapNAEUPunchSupportSize),
    FIN(730, kCapFin1Dom, kCapPortSet), FIN(731, kCapFin1Dom, kCapLandSet),
    FIN(732, kCapFin1Dom, kCapStapleSupportSize), FIN(733, kCapFin1Dom, kCapPunchTypeSupport),
    FIN(734, kCapFin1Dom, kCapStapleTypeSupport), FIN(735, kCapFin1Dom, kCapPunchSupportSize),
    FIN(736, kCapFin1Dom, kCapNAEUPunchSupportSize),
    FIN(739, kCapType14, kCapPortSet), FIN(740, kCapType14, kCapLandSet),
    FIN(741, kCapType14, kCapStapleSupportSize), FIN(742, kCapType14, kCapStapleTypeSupport),
    {747, kSameSize, 287, 0}, {748, kSameSize, 288, 0}, {749, kSameSize, 289, 0},
    {750, kSameSize, 290, 0}, {751, kSameSize, 295, 0}, {752, kSameSize, 296, 0},
    FIN(755, kCapFin1000, kCapPortSet), FIN(756, kCapFin1000, kCapLandSet),
    FIN(757, kCapFin1000, kCapStapleSupportSize), FIN(758, kCapFin1000, kCapStapleTypeSupport),
    FIN(759, kCapFin50, kCapPortSet), FIN(760, kCapFin50, kCapLandSet),
    FIN(761, kCapFin50, kCapStapleSupportSize), FIN(762, kCapFin50, kCapPunchTypeSupport),
    FIN(763, kCapFin50, kCapStapleTypeSupport), FIN(764, kCapFin50, kCapPunchSupportSize),
    FIN(765, kCapFin50, kCapNAEUPunchSupportSize),
    FIN(771, kCapType15, kCapPortSet), FIN(772, kCapType15, kCapLandSet),
    FIN(773, kCapType15, kCapStapleSupportSize), FIN(774, kCapType15, kCapStapleTypeSupport),
    FIN(775, kCapFinDom, kCapPortSet), FIN(776, kCapFinDom, kCapLandSet),
    FIN(777, kCapFinDom, kCapStapleSupportSize), FIN(778, kCapFinDom, kCapPunchTypeSupport),
    FIN(779, kCapFinDom, kCapStapleTypeSupport), FIN(780, kCapFinDom, kCapPunchSupportSize),
    FIN(781, kCapFinDom, kCapNAEUPunchSupportSize),
    FIN(787, kCapFinBF, kCapPortSet), FIN(788, kCapFinBF, kCapLandSet),
    FIN(789, kCapFinBF, kCapFinBFPortSetLetterA4), FIN(790, kCapFinBF, kCapFinBFPortSetPosD),
    FIN(791, kCapFinBF, kCapStapleSupportSize), FIN(792, kCapFinBF, kCapStapleTypeSupport),
    FIN(795, kCapFin100, kCapPortSet), FIN(796, kCapFin100, kCapLandSet),
    FIN(797, kCapFin100, kCapStapleSupportSize), FIN(798, kCapFin100, kCapPunchTypeSupport),
    FIN(799, kCapFin100, kCapStapleTypeSupport), FIN(800, kCapFin100, kCapPunchSupportSize),
    FIN(801, kCapFin100, kCapNAEUPunchSupportSize),
    FIN(803, kCapFinMF, kCapPortSet), FIN(804, kCapFinMF, kCapLandSet),
    FIN(805, kCapFinMF, kCapStapleSupportSize), FIN(806, kCapFinMF, kCapPunchTypeSupport),
    FIN(807, kCapFinMF, kCapStapleTypeSupport), FIN(808, kCapFinMF, kCapPunchSupportSize),
    FIN(809, kCapFinMF, kCapNAEUPunchSupportSize),
    FIN(811, kCapModelFin, kCapPortSet), FIN(812, kCapModelFin, kCapLandSet),
    FIN(813, kCapModelFin, kCapStapleSupportSize), FIN(814, kCapModelFin, kCapPunchTypeSupport),
    FIN(815, kCapModelFin, kCapStapleTypeSupport), FIN(816, kCapModelFin, kCapPunchSupportSize),
    FIN(817, kCapModelFin, kCapNAEUPunchSupportSize),
    {819, kPrintOrient, 0, 0},
    {820, kSameSize, 7, 0}, {821, kSameSize, 1, 0}, {822, kSameSize, 3, 0},
    {823, kSameSize, 2, 0},
    {824, kSameSize, 256, 0},  // intended: the same rule as 829
    {825, kSameSize, 11, 0}, {826, kSameSize, 4, 0},
    {827, kForceFeed, kCapFeedPortrait, 0}, {828, kForceFeed, kCapFeedLandscape, 0},
    {829, kSameSize, 256, 0}, {830, kSameSize, 261, 0}, {832, kSameSize, 262, 0},
    {833, kSameSize, 263, 0},
    {835, kResolutionOver, 0, 0},
    {836, kSamePaper, kItmId_vdmCoverInputTray, 0},
    {837, kSamePaper, kItmId_vdmMPInputTray, 0},
    {838, kSamePaper, kItmId_vdmBackCoverInputTray, 0},
    {839, kSamePaper, kItmId_wdmChapterTray, 0},
    {840, kSamePaper, kItmId_vdmReverseCoverInputTray, 0},
    {841, kFitNeeded, 0, 0},
    {842, kSizeClass, 1, 0}, {843, kSizeClass, 2, 0}, {844, kSizeClass, 3, 0},
    {845, kFoldFeed, 1, 0}, {846, kFoldFeed, 0, 0},
};
#undef FIN

// The table indexed by id - 723, built once from the rows.
struct Index {
  // One slot per id, 914 - 723 + 1 = 192 in all. A slot that no row fills stays null, which is how
  // gaps such as 737 and the ids after 846 are recognized.
  const Row* rows[kCapPseudoLast - kCapPseudoFirst + 1] = {};
  constexpr Index() {
    // A second row with the same id would silently replace the first. Example: id 756 goes to slot
    // 33.
    for (const Row& r : kRows) rows[r.id - kCapPseudoFirst] = &r;
  }
};
// Being constexpr, the index is built by the compiler, so a row id outside 723-914 is a build
// error rather than a stray write. It points into kRows, which therefore must keep static storage.
constexpr Index kIndex;

}  // namespace

int32_t CapGetPseudoItemValue(DriverContext* ctx, uint16_t item_id) {
  // The range test has to come before the subtraction below, since an id under 723 would give a
  // negative index.
  if (!ctx || item_id < kCapPseudoFirst || item_id > kCapPseudoLast) return 0;
  const Row* row = kIndex.rows[item_id - kCapPseudoFirst];
  if (!row) return 0;
  switch (row->kind) {
    case kFinisher:
      // The casts undo the storage as plain numbers: 756 gives family kCapFin1000 and rule
      // kCapLandSet.
      return CapGetFinisherRule(ctx, static_cast<CapFamily>(row->a),
                                static_cast<CapFinRule>(row->b));
    case kPrintOrient:
      return CapGetPrintPaperOrient(ctx);
    case kSameSize:
      // Here the argument is the bin code itself, while the kSamePaper rows pass the id of a tray
      // item.
      return CapGetSameSizeOfBin(ctx, row->a);
    case kForceFeed:
      // The comparison is exact, so when the edge is kCapFeedEither (3) or kCapFeedNone (0), both
      // 827 and 828 answer 0.
      return CapGetFinishFeedEdge(ctx) == static_cast<int16_t>(row->a);
    case kResolutionOver:
      // Selector 1 works on vdmDstResolutionW. The call also recomputes the paper geometry, so
      // reading this id changes settings that later rules may read.
      return CapGetForcedResolutionMin(ctx, 1) == 0;
    case kSamePaper:
      return CapGetSamePaperOfTrayItem(ctx, row->a);
    case kFitNeeded:
      return CapGetFitPaperNeeded(ctx);
    case kSizeClass:
      // The narrowing loses nothing, as the rows hold only classes 1 to 3.
      return CapIsOutSizeClass(ctx, static_cast<uint8_t>(row->a));
    case kFoldFeed:
      return CapCanFeedOutSizeClass(ctx, row->a);
    // No row uses this kind; the case keeps the switch complete over the enum and falls to the
    // common 0.
    case kNone:
      break;
  }
  return 0;
}
