// Paper limits, the forced resolution with and without the administrator's lock, the size
// classes and fold rules, the manual-tray tests and the capability pseudo-item dispatcher.
#include <gtest/gtest.h>

#include <cstdint>
#include <utility>
#include <vector>

#include "common/items/cap_feed.h"
#include "common/items/cap_finisher.h"
#include "common/items/cap_paper_limits.h"
#include "common/items/cap_pseudo.h"
#include "common/items/cap_tray_rules.h"
#include "common/items/itm_ids.h"
#include "tests/items/rules_context.h"

namespace {

using rules_test::RulesContext;
using Settings = std::vector<std::pair<uint32_t, uint64_t>>;

// Writes the pairs in list order, so a later pair for an item replaces an earlier one. The table
// tests rely on this: they apply shared defaults first and the case's own settings second.
void Apply(RulesContext& c, const Settings& settings) {
  for (auto [id, v] : settings) c.Set(id, v);
}

// ---- Forced resolution ----

struct ResolutionCase {
  // Printed when an expectation fails, because the loop reports many rows from one line of code.
  const char* name;
  Settings settings;
  // Selector 0 rows keep the current resolution in the quality item, selector 1 rows in the width
  // item. The mode matters under a lock to 1200 when the old value was 300: with a destination
  // length of 32125, mode 0 expects 600 and mode 1 expects 0.
  int selector, mode;
  // 0 means that nothing is forced; otherwise this is the resolution to fall back to, 600 in these
  // rows.
  uint16_t expected;
};

// Short aliases keep each table row readable. The lock needs both of its items: the bit switches
// it on and the code picks the value, 4 for 1200 and 3 for 600. Codes 0 and 99 count as no lock
// even with the bit set, and a code without the bit has no effect.
constexpr uint32_t kQ = kItmId_dmPrintQuality, kW = kItmId_vdmDstResolutionW,
                   kLs = kItmId_vdmLoadShare, kOut = kItmId_vdmOutPaperSize,
                   kDstL = kItmId_vdmDstPaperLengthDot, kDstW = kItmId_vdmDstPaperWidthDot,
                   kSrcL = kItmId_vdmSrcPaperLengthDot, kSrcW = kItmId_vdmSrcPaperWidthDot,
                   kScale = kItmId_vdmFuncSelectScale, kScaleType = kItmId_vdmScaleType,
                   kH = kItmId_vdmScaleH, kV = kItmId_vdmScaleV, kNup = kItmId_vdmFuncSelectNup,
                   kKind = kItmId_vdmNUPPOSTKind, kNupType = kItmId_vdmNUPType,
                   kLockBit = kItmId_vdmLock000InfoBitResolution,
                   kLockCode = kItmId_vdmLockDstResolutionBoth;

// Paper only matters at 1200 dpi: at 600, or at quality -3 (stored as 65533), even a length of
// 90000 forces nothing. At 1200 a destination side may reach 32124 dots, and 32125 forces 600.
// Load share 3 or 16 lowers the limit to 30708. When the output size is 1024, the source sides are
// measured, so a source length of 32125 forces 600 although the destination stays at 10000.
TEST(CapLimits, ForcedResolution) {
  // The load share 3 rows also enlarge the source. Scaling 20000x15000 by 150/200 percent gives
  // 30000x30000, which fits 30708; a V of 205 gives 30750, which does not. Scale type 1 applies H
  // to both sides, and type 2 skips scaling but still lets the poster rule run. A poster needs
  // kind 9 and a count above 0 in the low bits of the NUP type: count 1 doubles the length (16000
  // becomes 32000, too long), count 2 doubles the width. An H of 40000 is read as a negative
  // 16-bit number, so its product stays below the limit.
  const ResolutionCase kCases[] = {
      {"600 dpi, huge dst", {{kW, 600}, {kDstL, 90000}}, 1, 1, 0},
      {"-3 quality, huge dst", {{kQ, static_cast<uint16_t>(-3)}, {kDstL, 90000}}, 0, 0, 0},
      {"dst L 32124", {{kW, 1200}, {kDstL, 32124}}, 1, 1, 0},
      {"dst L 32125", {{kW, 1200}, {kDstL, 32125}}, 1, 1, 600},
      {"dst W 32125", {{kW, 1200}, {kDstW, 32125}}, 1, 1, 600},
      {"same as document, src L 32125", {{kW, 1200}, {kOut, 1024}, {kSrcL, 32125}}, 1, 1, 600},
      {"same as document, src 32124",
       {{kW, 1200}, {kOut, 1024}, {kSrcL, 32124}, {kSrcW, 32124}},
       1,
       1,
       0},
      {"ls2 dst 32125", {{kQ, 1200}, {kLs, 2}, {kDstL, 32125}}, 0, 0, 600},
      {"ls3 at the plain limit",
       {{kQ, 1200}, {kLs, 3}, {kDstL, 30708}, {kDstW, 30708}, {kSrcL, 30708}, {kSrcW, 30708}},
       0,
       0,
       0},
      {"ls3 dst 30709", {{kQ, 1200}, {kLs, 3}, {kDstL, 30709}}, 0, 0, 600},
      {"ls16 dst 30709", {{kQ, 1200}, {kLs, 16}, {kDstL, 30709}}, 0, 0, 600},
      {"poster n=1 20000x16000",
       {{kW, 1200},
        {kLs, 3},
        {kSrcW, 20000},
        {kSrcL, 16000},
        {kNup, 1},
        {kKind, 9},
        {kNupType, 0x8001}},
       1,
       1,
       600},
      {"poster n=1 15000x15000 doubles the length",
       {{kW, 1200},
        {kLs, 3},
        {kSrcW, 15000},
        {kSrcL, 15000},
        {kNup, 1},
        {kKind, 9},
        {kNupType, 0x8001}},
       1,
       1,
       0},
      {"poster n=2 15000x10000",
       {{kW, 1200},
        {kLs, 3},
        {kSrcW, 15000},
        {kSrcL, 10000},
        {kNup, 1},
        {kKind, 9},
        {kNupType, 0x8002}},
       1,
       1,
       0},
      {"poster n=2 16000x10000",
       {{kW, 1200},
        {kLs, 3},
        {kSrcW, 16000},
        {kSrcL, 10000},
        {kNup, 1},
        {kKind, 9},
        {kNupType, 0x8002}},
       1,
       1,
       600},
      {"kind 8 is no poster",
       {{kW, 1200},
        {kLs, 3},
        {kSrcW, 20000},
        {kSrcL, 16000},
        {kNup, 1},
        {kKind, 8},
        {kNupType, 0x8001}},
       1,
       1,
       0},
      {"NUP type 0x8000 is no poster",
       {{kW, 1200},
        {kLs, 3},
        {kSrcW, 20000},
        {kSrcL, 16000},
        {kNup, 1},
        {kKind, 9},
        {kNupType, 0x8000}},
       1,
       1,
       0},
      {"scale 150/200",
       {{kW, 1200}, {kLs, 3}, {kSrcW, 20000}, {kSrcL, 15000}, {kScale, 1}, {kH, 150}, {kV, 200}},
       1,
       1,
       0},
      {"scale 150/205",
       {{kW, 1200}, {kLs, 3}, {kSrcW, 20000}, {kSrcL, 15000}, {kScale, 1}, {kH, 150}, {kV, 205}},
       1,
       1,
       600},
      {"scale type 1 ignores V",
       {{kW, 1200},
        {kLs, 3},
        {kSrcW, 20000},
        {kSrcL, 15000},
        {kScale, 1},
        {kScaleType, 1},
        {kH, 150},
        {kV, 205}},
       1,
       1,
       0},
      {"scale type 2 ignores 400/400",
       {{kW, 1200},
        {kLs, 3},
        {kSrcW, 20000},
        {kSrcL, 15000},
        {kScale, 1},
        {kScaleType, 2},
        {kH, 400},
        {kV, 400}},
       1,
       1,
       0},
      {"scale type 2 leaves the poster",
       {{kW, 1200},
        {kLs, 3},
        {kSrcW, 20000},
        {kSrcL, 16000},
        {kScale, 1},
        {kScaleType, 2},
        {kNup, 1},
        {kKind, 9},
        {kNupType, 0x8001}},
       1,
       1,
       600},
      {"scale wins over the poster",
       {{kW, 1200},
        {kLs, 3},
        {kSrcW, 20000},
        {kSrcL, 16000},
        {kScale, 1},
        {kH, 100},
        {kV, 100},
        {kNup, 1},
        {kKind, 9},
        {kNupType, 0x8001}},
       1,
       1,
       0},
      // Products beyond 32 bits: a wrapped product would look small and "fit".
      {"scale overflow",
       {{kW, 1200},
        {kLs, 3},
        {kSrcW, 70000},
        {kSrcL, 50},
        {kScale, 1},
        {kScaleType, 1},
        {kH, 32767}},
       1,
       1,
       600},
      {"poster overflow",
       {{kW, 1200},
        {kLs, 3},
        {kSrcW, 70000},
        {kSrcL, 70000},
        {kNup, 1},
        {kKind, 9},
        {kNupType, 0x8000 + 32767}},
       1,
       1,
       600},
      {"negative scale",
       {{kW, 1200},
        {kLs, 3},
        {kSrcW, 20000},
        {kSrcL, 15000},
        {kScale, 1},
        {kScaleType, 1},
        {kH, 40000}},
       1,
       1,
       0},
      {"lock 1200, was 1200, mode 0",
       {{kLockBit, 1}, {kLockCode, 4}, {kQ, 1200}, {kDstL, 32125}},
       0,
       0,
       600},
      {"lock 1200, was 1200, mode 1",
       {{kLockBit, 1}, {kLockCode, 4}, {kQ, 1200}, {kDstL, 32125}},
       0,
       1,
       600},
      {"lock 1200, was 600, mode 0",
       {{kLockBit, 1}, {kLockCode, 4}, {kQ, 600}, {kDstL, 32125}},
       0,
       0,
       0},
      {"lock 1200, was 600, mode 1",
       {{kLockBit, 1}, {kLockCode, 4}, {kQ, 600}, {kDstL, 32125}},
       0,
       1,
       0},
      {"lock 1200, was 300, mode 0",
       {{kLockBit, 1}, {kLockCode, 4}, {kQ, 300}, {kDstL, 32125}},
       0,
       0,
       600},
      {"lock 1200, was 300, mode 1",
       {{kLockBit, 1}, {kLockCode, 4}, {kQ, 300}, {kDstL, 32125}},
       0,
       1,
       0},
      {"lock 600, was 1200, mode 0",
       {{kLockBit, 1}, {kLockCode, 3}, {kQ, 1200}, {kDstL, 32125}},
       0,
       0,
       0},
      {"lock 600, was 1200, mode 1",
       {{kLockBit, 1}, {kLockCode, 3}, {kQ, 1200}, {kDstL, 32125}},
       0,
       1,
       0},
      {"lock 600, was 300, mode 0",
       {{kLockBit, 1}, {kLockCode, 3}, {kQ, 300}, {kDstL, 32125}},
       0,
       0,
       0},
      {"lock code 0 is no lock",
       {{kLockBit, 1}, {kLockCode, 0}, {kQ, 1200}, {kDstL, 32125}},
       0,
       0,
       600},
      {"lock code 99 is no lock",
       {{kLockBit, 1}, {kLockCode, 99}, {kQ, 1200}, {kDstL, 32125}},
       0,
       0,
       600},
      {"lock bit clear", {{kLockCode, 4}, {kQ, 600}, {kDstL, 32125}}, 0, 0, 0},
      {"lock, selector 1, was 1200",
       {{kLockBit, 1}, {kLockCode, 4}, {kW, 1200}, {kDstL, 32125}},
       1,
       1,
       600},
      {"lock, selector 1, was 600",
       {{kLockBit, 1}, {kLockCode, 4}, {kW, 600}, {kDstL, 32125}},
       1,
       1,
       0},
  };
  for (const ResolutionCase& k : kCases) {
    RulesContext c;
    // Defaults that stay below both limits on each side, so a forced 600 can only come from what
    // the row changes. They must go in before the row, or they would overwrite its sizes.
    Apply(c, {{kOut, 9}, {kDstW, 10000}, {kDstL, 10000}, {kSrcW, 10000}, {kSrcL, 10000}});
    Apply(c, k.settings);
    EXPECT_EQ(CapComputeForcedResolution(&c.ctx, k.selector, k.mode), k.expected) << k.name;
    // Item 835 is compared only for selector 1 with mode 1, the combination its answer corresponds
    // to. It gets a fresh context because resolution queries can write the resolution items back,
    // as the mirror test below shows, and a second query could then start from changed values.
    if (k.selector == 1 && k.mode == 1) {
      RulesContext again;
      // Must stay identical to the defaults above, otherwise item 835 would be judged on different
      // paper than the expected value.
      Apply(again, {{kOut, 9}, {kDstW, 10000}, {kDstL, 10000}, {kSrcW, 10000}, {kSrcL, 10000}});
      Apply(again, k.settings);
      // The item is the inverse of the forced value: a length of 32124 forces nothing and answers
      // 1, while 32125 forces 600 and answers 0.
      EXPECT_EQ(CapGetPseudoItemValue(&again.ctx, 835), k.expected == 0 ? 1 : 0) << k.name;
    }
  }
}

// The target's mirrors follow it: the resolution pair from the quality and the reverse.
TEST(CapLimits, ForcedResolutionMirrorsTheTarget) {
  RulesContext c;
  c.Set(kW, 1200);
  // The return value is ignored on purpose; the call is made for what it writes. Starting from the
  // width item alone, it has to bring the quality, the Y resolution and the height to 1200.
  CapGetForcedResolutionMin(&c.ctx, 1);
  for (uint32_t id : {kQ, kItmId_dmYResolution, kItmId_vdmDstResolutionH})
    EXPECT_EQ(c.Get(id), 1200u) << id;
  // The opposite direction, with selector 0: only the quality is set, and the width has to follow
  // along with the other two.
  RulesContext d;
  d.Set(kQ, 1200);
  CapGetForcedResolution(&d.ctx, 0);
  for (uint32_t id : {kW, kItmId_dmYResolution, kItmId_vdmDstResolutionH})
    EXPECT_EQ(d.Get(id), 1200u) << id;
  // Under a lock the target is the locked value, not the user's. The quality starts at 300, and
  // code 4 has to replace it with 1200 and carry that into the width as well.
  RulesContext locked;
  Apply(locked, {{kLockBit, 1}, {kLockCode, 4}, {kQ, 300}});
  CapGetForcedResolution(&locked.ctx, 0);
  EXPECT_EQ(locked.Get(kQ), 1200u);
  EXPECT_EQ(locked.Get(kW), 1200u);
}

// ---- Size classes, folding and the manual tray ----

TEST(CapTrayRules, SizeClasses) {
  RulesContext c;
  // Size classes exist only for this machine ID; without it each lookup below would answer 0.
  c.Set(kItmId_vdmMachineID, 144);
  // Pairs of paper size and expected class, with 0 for no class. Several rows sit on the edges of
  // ranges: 384 and 393 are in class 3 while 383 and 394 are not, and 448 is in while 449 is out.
  // 512 has no class although its neighbours 513 and 514 do.
  const std::pair<int16_t, uint8_t> kCases[] = {
      {8, 1},   {12, 1},  {3, 1},   {5, 1},   {9, 2},   {1, 2},   {6, 3},   {11, 3},
      {13, 3},  {70, 3},  {88, 3},  {43, 3},  {82, 3},  {7, 3},   {514, 3}, {513, 3},
      {14, 3},  {517, 3}, {93, 3},  {384, 3}, {389, 3}, {393, 3}, {256, 3}, {448, 3},
      {512, 0}, {449, 0}, {394, 0}, {383, 0}, {2, 0},   {0, 0}};
  for (auto [size, cls] : kCases) EXPECT_EQ(CapGetSizeClass(&c.ctx, size), cls) << size;
  RulesContext other;  // another model has no classes and no tray list
  // Size 8 belongs to class 1 on machine 144 and is loaded in tray 1 here, so the zeros below come
  // from the model and not from a missing paper.
  other.Set(kItmId_vdmTray1Paper, 8);
  EXPECT_EQ(CapGetSizeClass(&other.ctx, 8), 0);
  EXPECT_EQ(CapIsPaperInTrayList(&other.ctx, 8, 0), 0);
  EXPECT_EQ(CapIsClassInTrayList(&other.ctx, 1, 0), 0);

  // Being custom and having a class are separate questions: 449 is custom but has no class above.
  const std::pair<int32_t, int> kCustom[] = {{448, 1}, {512, 0}, {256, 1}, {449, 1}, {394, 0}};
  for (auto [size, v] : kCustom) EXPECT_EQ(CapIsCustomPaper(&c.ctx, size), v) << size;
  // Free size is not a synonym for custom either. 256 and 448 are custom but not free, 384 and 393
  // are free, and 449 is both.
  const std::pair<int32_t, int> kFree[] = {{256, 0}, {448, 0}, {449, 1}, {384, 1}, {393, 1}};
  for (auto [size, v] : kFree) EXPECT_EQ(CapIsFreeSizePaper(&c.ctx, size), v) << size;
}

TEST(CapTrayRules, FoldFeed) {
  struct Case {
    const char* name;
    Settings settings;
    // Expected answers in the order they are checked: the print orientation, then items 845, 846,
    // 842, 843 and 844.
    int r, rightLeft, bottom, class1, class2, class3;
  };
  // Tray paper items count from 1 but the tray orientation items count from 0, so the orientation
  // of tray 3 is vdmTrayOrient2 and that of tray 2 is vdmTrayOrient1.
  const uint32_t kT1 = kItmId_vdmTray1Paper, kT2 = kItmId_vdmTray2Paper, kT3 = kItmId_vdmTray3Paper;
  // In the names, "A4/0" means A4 loaded with tray orientation 0. The class columns follow the
  // output paper and not the tray: A5 with Letter in tray 2 is class 3 only. For A4 in tray 3,
  // landscape turns the bottom item off and the right-left item on; adding B4 in tray 2 brings the
  // bottom item back. Any active use of tray 4 clears both fold items, so "A4 from the manual
  // tray" expects 0 where the first row expects a bottom of 1.
  const Case kCases[] = {
      {"A4, tray 3 A4/0, portrait", {{kOut, 9}, {kT3, 9}}, 0, 0, 1, 0, 1, 0},
      {"A4, tray 3 A4/0, landscape",
       {{kOut, 9}, {kT3, 9}, {kItmId_dmOrientation, 2}},
       1,
       1,
       0,
       0,
       1,
       0},
      {"A4, tray 3 A4/0, tray 2 B4/0, landscape",
       {{kOut, 9}, {kT3, 9}, {kT2, 12}, {kItmId_dmOrientation, 2}},
       1,
       1,
       1,
       0,
       1,
       0},
      {"A4, tray 3 A4/1 only", {{kOut, 9}, {kT3, 9}, {kItmId_vdmTrayOrient2, 1}}, 0, 0, 0, 0, 1, 0},
      {"A3, tray 1 A3/0, portrait", {{kOut, 8}, {kT1, 8}}, 0, 0, 1, 1, 0, 0},
      {"A3, tray 1 A3/0, landscape",
       {{kOut, 8}, {kT1, 8}, {kItmId_dmOrientation, 2}},
       1,
       1,
       0,
       1,
       0,
       0},
      {"A5, tray 2 Letter/0", {{kOut, 11}, {kT2, 1}}, 0, 1, 1, 0, 0, 1},
      {"A5, tray 2 Legal/0, landscape",
       {{kOut, 11}, {kT2, 5}, {kItmId_dmOrientation, 2}},
       1,
       1,
       1,
       0,
       0,
       1},
      {"A5, tray 2 Legal/1", {{kOut, 11}, {kT2, 5}, {kItmId_vdmTrayOrient1, 1}}, 0, 0, 0, 0, 0, 1},
      {"A5, nothing of class 1 or 2", {{kOut, 11}}, 0, 0, 0, 0, 0, 1},
      {"512 has no class", {{kOut, 512}, {kT1, 512}}, 0, 0, 0, 0, 0, 0},
      {"A4 from the manual tray",
       {{kOut, 9}, {kT3, 9}, {kItmId_dmDefaultSource, 4}},
       0,
       0,
       0,
       0,
       1,
       0},
      {"cover tray 4, covers off",
       {{kOut, 9}, {kT3, 9}, {kItmId_vdmCoverInputTray, 4}},
       0,
       0,
       1,
       0,
       1,
       0},
      {"cover tray 4, covers on",
       {{kOut, 9}, {kT3, 9}, {kItmId_vdmCoverInputTray, 4}, {kItmId_vdmFuncSelectCover, 1}},
       0,
       0,
       0,
       0,
       1,
       0},
      {"chapter tray 5 uses 4, chapters on",
       {{kOut, 9}, {kT3, 9}, {kItmId_wdmChapterUseTray5, 4}, {kItmId_vdmFuncSelectChapter, 1}},
       0,
       0,
       0,
       0,
       1,
       0},
      {"chapter tray 5 uses 4, chapters off",
       {{kOut, 9}, {kT3, 9}, {kItmId_wdmChapterUseTray5, 4}},
       0,
       0,
       1,
       0,
       1,
       0},
  };
  for (const Case& k : kCases) {
    RulesContext c;
    // Machine 144 enables the classes, and source 1 keeps the manual tray out of use. A default
    // source of 4 would clear the fold items and hide what the rows test, so only the rows about
    // that tray select it.
    Apply(c, {{kItmId_vdmMachineID, 144}, {kItmId_dmOrientation, 1}, {kItmId_dmDefaultSource, 1}});
    Apply(c, k.settings);
    // Adds the row's name to a failure of any of the six checks below.
    SCOPED_TRACE(k.name);
    EXPECT_EQ(CapGetPrintPaperOrient(&c.ctx), k.r);
    EXPECT_EQ(CapGetPseudoItemValue(&c.ctx, 845), k.rightLeft);
    EXPECT_EQ(CapGetPseudoItemValue(&c.ctx, 846), k.bottom);
    EXPECT_EQ(CapGetPseudoItemValue(&c.ctx, 842), k.class1);
    EXPECT_EQ(CapGetPseudoItemValue(&c.ctx, 843), k.class2);
    EXPECT_EQ(CapGetPseudoItemValue(&c.ctx, 844), k.class3);
  }
}

// Each user of the manual tray takes it only while its function is on.
TEST(CapTrayRules, ManualTrayUsers) {
  const struct {
    // A function of 0 marks a user with no switch: the default source counts whenever it is tray
    // 4. Chapter tray 5 is not in this list; the fold table above covers it through item 846.
    uint32_t tray, function;
  } kUsers[] = {
      {kItmId_dmDefaultSource, 0},
      {kItmId_vdmCoverInputTray, kItmId_vdmFuncSelectCover},
      {kItmId_vdmMPInputTray, kItmId_vdmFuncSelectMark},
      {kItmId_vdmBackCoverInputTray, kItmId_vdmFuncSelectBack},
      {kItmId_vdmReverseCoverInputTray, kItmId_vdmFuncSelectReverseCover},
      {kItmId_wdmChapterTray, kItmId_vdmFuncSelectChapter},
      {kItmId_wdmChapterUseTray1, kItmId_vdmFuncSelectChapter},
      {kItmId_wdmChapterUseTray2, kItmId_vdmFuncSelectChapter},
      {kItmId_wdmChapterUseTray3, kItmId_vdmFuncSelectChapter},
      {kItmId_wdmChapterUseTray4, kItmId_vdmFuncSelectChapter},
      {kItmId_wdmChapterUseTray6, kItmId_vdmFuncSelectChapter},
      {kItmId_wdmChapterUseTray7, kItmId_vdmFuncSelectChapter},
  };
  for (const auto& u : kUsers) {
    for (int on = 0; on < 2; ++on) {
      RulesContext c;
      // Set before the tested item, so that exactly one item names tray 4. In the first row both
      // are the same item, and the 4 has to win.
      c.Set(kItmId_dmDefaultSource, 1);
      c.Set(u.tray, 4);
      // Skipped for the default source, whose 0 is a marker and not an item to write.
      if (u.function) c.Set(u.function, static_cast<uint64_t>(on));
      bool used = !u.function || on;
      EXPECT_EQ(CapIsManualTrayUnused(&c.ctx), used ? 0 : 1) << u.tray << " on " << on;
    }
  }
  RulesContext eighth;  // the eighth chapter tray is not one the printer checks
  eighth.Set(kItmId_wdmChapterUseTray8, 4);
  // Chapters are on, so the answer of 1 below comes from the tray being left out of the check and
  // not from its function being off.
  eighth.Set(kItmId_vdmFuncSelectChapter, 1);
  EXPECT_EQ(CapIsManualTrayUnused(&eighth.ctx), 1);
}

// ---- The dispatcher ----

// Ids without a rule answer 0 even where the neighbouring rules hold.
TEST(CapPseudo, IdsWithoutARule) {
  RulesContext c;
  Apply(c, {{kItmId_vdmOutputOption2TypeFinMF, 1},
            {kOut, 9},
            {kItmId_dmDefaultSource, 1},
            {kItmId_vdmTray1Paper, 9},
            {kItmId_dmOrientation, 1},
            {kItmId_vdmStapleType, 0x41}});
  // Proves that the context really satisfies rules next to the ids tested below, such as 803
  // beside 802. Without this, the zeros could simply come from an empty context.
  EXPECT_EQ(CapGetPseudoItemValue(&c.ctx, 803), 1);
  EXPECT_EQ(CapGetPseudoItemValue(&c.ctx, 807), 1);
  // Ties the dispatcher to the finisher rule that 803 stands for, so the two cannot drift apart
  // unnoticed.
  EXPECT_EQ(CapGetPseudoItemValue(&c.ctx, 803), CapGetFinisherRule(&c.ctx, kCapFinMF, kCapPortSet));
  for (uint16_t id : {737, 738, 743, 746, 753, 766, 782, 793, 802, 810, 818, 831, 834, 847, 863,
                      914, 722, 915, 0})
    EXPECT_EQ(CapGetPseudoItemValue(&c.ctx, id), 0) << id;
  // 803 has just answered 1 for a real context, so this 0 is due to the null pointer, which must
  // be tolerated.
  EXPECT_EQ(CapGetPseudoItemValue(nullptr, 803), 0);
  EXPECT_EQ(CapGetPseudoItemValue(&c.ctx, 819), CapGetPrintPaperOrient(&c.ctx));
}

// The fit list is empty, so no output paper ever needs fitting to a listed size.
TEST(CapPseudo, FitPaperNeverNeeded) {
  RulesContext c;
  Apply(c, {{kItmId_vdmFrontFunc, 8},
            {kItmId_vdmExtOutput2A4Fit, 1},
            {kOut, 1025},
            {kItmId_dmPaperSize, 9}});
  EXPECT_EQ(CapGetPseudoItemValue(&c.ctx, 841), 0);
  // Asks the list itself about the paper size set above, so the 0 from item 841 is backed by the
  // empty list.
  EXPECT_EQ(CapIsFitPaperListed(&c.ctx, 9), 0);
}

// 824 and 829 are the same rule: tray 4 holds the output paper.
TEST(CapPseudo, MassTray4Twice) {
  // Twelve combinations in which only the tray's paper may change the answer. Source and lock vary
  // to show that neither choosing another tray nor locking tray 4 affects the rule.
  for (uint64_t paper : {9, 8})
    for (uint64_t source : {256, 1, 7})
      for (uint64_t lock : {0, 1}) {
        RulesContext c;
        Apply(c, {{kItmId_vdmTray4Paper, paper},
                  {kItmId_dmDefaultSource, source},
                  {kItmId_vdmTrayLock3, lock},
                  {kOut, 9}});
        EXPECT_EQ(CapGetPseudoItemValue(&c.ctx, 824), paper == 9 ? 1 : 0);
        // The line above fixes 824 to a known value, so equality fixes 829 as well.
        EXPECT_EQ(CapGetPseudoItemValue(&c.ctx, 829), CapGetPseudoItemValue(&c.ctx, 824));
      }
}

// Only the id of the tray holding the output size answers 1.
TEST(CapPseudo, SameSizeOfTrays15To20) {
  // The ids do not follow the tray order: 747 to 750 are trays 17 to 20, and trays 15 and 16 come
  // after them as 751 and 752.
  const std::pair<uint16_t, uint32_t> kTrays[] = {
      {747, kItmId_vdmTray17Paper}, {748, kItmId_vdmTray18Paper}, {749, kItmId_vdmTray19Paper},
      {750, kItmId_vdmTray20Paper}, {751, kItmId_vdmTray15Paper}, {752, kItmId_vdmTray16Paper}};
  for (auto [id, item] : kTrays) {
    RulesContext c;
    c.Set(kOut, 9);
    // The other five trays get a different size instead of being left unset, so a rule that reads
    // the wrong tray finds a real mismatch.
    for (auto [other, otherItem] : kTrays) c.Set(otherItem, otherItem == item ? 9 : 8);
    // Asks all six ids for each loaded tray, 36 checks in total, so two swapped trays would fail
    // both on the id that should answer 1 and on the one that should not.
    for (auto [other, otherItem] : kTrays)
      EXPECT_EQ(CapGetPseudoItemValue(&c.ctx, other), other == id ? 1 : 0) << id << " " << other;
  }
}

TEST(CapPseudo, FeedEdgeItems) {
  RulesContext c;
  // A stapled A4 job in portrait. With this staple type the required feed edge depends on the
  // orientation, which the steps below change on the same context.
  Apply(c, {{kItmId_vdmOutputOption2TypeFinMF, 1},
            {kOut, 9},
            {kItmId_dmOrientation, 1},
            {kItmId_vdmFuncSelectStaple, 1},
            {kItmId_vdmStapleType, 0x21}});
  EXPECT_EQ(CapGetPseudoItemValue(&c.ctx, 827), 1);
  EXPECT_EQ(CapGetPseudoItemValue(&c.ctx, 828), 0);
  // Only the orientation changes, and the two items have to swap their answers.
  c.Set(kItmId_dmOrientation, 2);
  EXPECT_EQ(CapGetPseudoItemValue(&c.ctx, 827), 0);
  EXPECT_EQ(CapGetPseudoItemValue(&c.ctx, 828), 1);
  c.Set(kItmId_vdmFuncSelectStaple, 0);  // either feed: neither item
  EXPECT_EQ(CapGetPseudoItemValue(&c.ctx, 827) + CapGetPseudoItemValue(&c.ctx, 828), 0);
}

}  // namespace
