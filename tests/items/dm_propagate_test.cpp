// Change propagation: the public duplex by switch, type and orientation (with the custom
// function's hold), media type and the resolution pair, change Transacts of one and all items,
// the chapter revalidation event, and the custom paper's tray.
#include <gtest/gtest.h>

#include <cstdint>

#include "common/base/context.h"
#include "common/items/dm_propagate.h"
#include "common/items/dm_item_rules.h"
#include "common/items/itm_ids.h"
#include "tests/model/mdl_eval_fixture.h"
#include "ui64/engine/common/ui_services.h"

namespace {

using eval_test::ItemOf;
using eval_test::ModelContext;

// The type picks the binding edge and the orientation decides which public value names it. Types
// 1, 17 and 20 give 3 in orientation 1 and 2 in orientation 2; types 2, 18 and 22 give the
// reverse. So type 17 turned to orientation 2 moves from 3 to 2.
TEST(Propagate, PublicDuplexFollowsSwitchTypeAndOrientation) {
  const struct {
    uint64_t on, customFunc, before, type, orientation, after;
  } kCases[] = {
      {0, 0, 3, 1, 1, 1},    // switch off: simplex whatever the type
      {0, 1, 3, 18, 2, 1},
      {1, 0, 1, 0, 1, 1},    // type 0 is no duplex
      {1, 0, 1, 0, 2, 1},
      {1, 0, 1, 1, 1, 3},
      {1, 0, 1, 1, 2, 2},
      {1, 0, 1, 17, 1, 3},
      {1, 0, 1, 17, 2, 2},
      {1, 0, 1, 20, 1, 3},
      {1, 0, 1, 20, 2, 2},
      {1, 0, 1, 18, 1, 2},
      {1, 0, 1, 18, 2, 3},
      {1, 0, 1, 2, 1, 2},
      {1, 0, 1, 22, 2, 3},
      {1, 1, 1, 17, 1, 1},   // the custom function keeps a simplex public field
      {1, 1, 0, 18, 2, 0},
      {1, 1, 2, 17, 1, 3},   // but not a duplex one
      {1, 1, 3, 18, 1, 2},
  };
  for (const auto& k : kCases) {
    SCOPED_TRACE(testing::Message() << "on " << k.on << " custom " << k.customFunc << " before "
                                    << k.before << " type " << k.type << " orientation "
                                    << k.orientation);
    // A new context for each row keeps one row's dmDuplex from becoming the next row's starting
    // value.
    ModelContext m;
    m.Set(kItmId_vdmFuncSelectDuplex, k.on);
    m.Set(kItmId_wdmCustomFunc0, k.customFunc);
    // The starting value matters when wdmCustomFunc0 is 1: 0 or 1 is kept as it stands, while 2 or
    // 3 is worked out again from type and orientation.
    m.Set(kItmId_dmDuplex, k.before);
    m.Set(kItmId_vdmDuplexType, k.type);
    m.Set(kItmId_dmOrientation, k.orientation);
    DmSyncPublicDuplex(nullptr, &m.ctx);
    EXPECT_EQ(m.Get(kItmId_dmDuplex), k.after);
  }
  DmSyncPublicDuplex(nullptr, nullptr);  // no context: nothing to do
}

TEST(Propagate, MediaTypeAndResolutionsMirror) {
  ModelContext m;
  m.Set(kItmId_vdmMediaType, 280);
  DmSyncPublicMediaType(nullptr, &m.ctx);
  EXPECT_EQ(m.Get(kItmId_dmMediaType), 280u);

  const struct {
    uint64_t quality, useUserMacro, macroBefore, macroAfter;
  } kQuality[] = {
      {600, 0, 0, kDmBalanceMacroStandard},
      {1200, 0, 0, kDmBalanceMacroHigh},
      {1200, 1, 5, 5},  // a macro the user chose stays
  };
  for (const auto& k : kQuality) {
    SCOPED_TRACE(k.quality);
    ModelContext q;
    q.Set(kItmId_dmPrintQuality, k.quality);
    q.Set(kItmId_vdmUseUserMacro, k.useUserMacro);
    // The third row starts at 5, so a macro rewritten for 1200 in spite of vdmUseUserMacro would
    // show, while the resolutions must still follow the quality.
    q.Set(kItmId_vdmBalanceMacro, k.macroBefore);
    DmSyncResolutionFromQuality(nullptr, &q.ctx);
    EXPECT_EQ(q.Get(kItmId_dmYResolution), k.quality);
    EXPECT_EQ(q.Get(kItmId_vdmDstResolutionW), k.quality);
    EXPECT_EQ(q.Get(kItmId_vdmDstResolutionH), k.quality);
    EXPECT_EQ(q.Get(kItmId_vdmBalanceMacro), k.macroAfter);
  }

  ModelContext r;
  r.Set(kItmId_vdmDstResolutionW, 1200);
  // The height starts out different from the width, so reading 1200 back from all three items
  // shows that the width is the source and that the old 600 in height and quality is overwritten.
  r.Set(kItmId_vdmDstResolutionH, 600);
  r.Set(kItmId_dmPrintQuality, 600);
  DmSyncQualityFromResolution(nullptr, &r.ctx);
  EXPECT_EQ(r.Get(kItmId_vdmDstResolutionH), 1200u);
  EXPECT_EQ(r.Get(kItmId_dmPrintQuality), 1200u);
  EXPECT_EQ(r.Get(kItmId_dmYResolution), 1200u);
}

constexpr const char* kCopies = "QLX_IDC_PRESET_EDIT_COPIES";
constexpr const char* kColor = "QLX_IDC_PRESET_CHOICE_COLOR";

// The Exclusive row ties the colour item to Transact1, which runs Action1, which puts 7 into the
// copies item. Copies is set to 1 before each group of calls, so a 7 can only come from a Transact
// that ran.
TEST(Propagate, ChangeTransactsOfOneAndAllItems) {
  ModelContext m({
      "*Action 1: { {QLX_IDC_PRESET_EDIT_COPIES 7} }",
      "*Transact 1: { {NULL Action1} }",
      "*Exclusive: { {QLX_IDC_PRESET_CHOICE_COLOR NULL NULL NULL NULL Transact1 NULL NULL} }",
      "*OpenUI *QLX_IDC_PRESET_EDIT_COPIES: Numeric",
      "*NumericValue: 0 \"1 1 1 999 1 10\"",
      "*CloseUI: *QLX_IDC_PRESET_EDIT_COPIES",
      "*OpenUI *QLX_IDC_PRESET_CHOICE_COLOR: PickOne",
      "*QLX_IDC_PRESET_CHOICE_COLOR IDS_COLOR_MONOCHROME: \"MONO\"",
      "*CloseUI: *QLX_IDC_PRESET_CHOICE_COLOR",
  });
  ASSERT_NE(m.ctx.modelImage, nullptr);
  const uint32_t copies = ItemOf(kCopies);
  m.Set(copies, 1);
  // The result is the size of the item table, not the number of Transacts that ran.
  EXPECT_EQ(DmRunAllItemChangeTransacts(&m.ctx), static_cast<int32_t>(m.ctx.itemTable->count));
  EXPECT_EQ(m.Get(copies), 7u);

  m.Set(copies, 1);
  EXPECT_EQ(DmRunItemChangeTransacts(&m.ctx, copies), 0);  // a node without Transacts
  EXPECT_EQ(m.Get(copies), 1u);
  // The result is 0 here too, though the Transact runs; only the copies value tells this call from
  // the one before it.
  EXPECT_EQ(DmRunItemChangeTransacts(&m.ctx, ItemOf(kColor)), 0);
  EXPECT_EQ(m.Get(copies), 7u);

  m.Set(copies, 1);
  EXPECT_EQ(DmRunItemChangeTransacts(&m.ctx, kItmId_dmDuplex), 0);  // no node
  EXPECT_EQ(DmRunItemChangeTransacts(&m.ctx, 0x7FFFFFFF), 0);      // no item
  EXPECT_EQ(m.Get(copies), 1u);
  EXPECT_EQ(DmRunAllItemChangeTransacts(nullptr), 0);
}

// The record starts as a non-null marker that is never dereferenced, so a null seen later must
// have been passed in by the event.
struct SeenEvent {
  int calls = 0;
  uint32_t code = 0;
  void* record = reinterpret_cast<void*>(1);
} g_seen;

// Counts calls whatever their code, so a single counted call also rules out other events.
int RecordEvent(DriverContext*, uint32_t code, void* record, void*) {
  ++g_seen.calls;
  g_seen.code = code;
  g_seen.record = record;
  return 0;
}

TEST(Propagate, ChaptersRevalidateThroughTheirEvent) {
  UcfModule table[1] = {};
  table[0].event = RecordEvent;
  ModelContext m;
  UiInitUcfModulesFrom(&m.ctx, table, 1);
  // Cleared after the modules are set up, so that only events raised by the revalidation are
  // counted.
  g_seen = SeenEvent{};
  ItmRevalidateChapters(&m.ctx);
  EXPECT_EQ(g_seen.calls, 1);
  EXPECT_EQ(g_seen.code, static_cast<uint32_t>(kUcfEvChaptersRevalidate));
  EXPECT_EQ(g_seen.record, nullptr);
}

// Mode 0 returns the tray, mode 1 writes it to dmDefaultSource and returns 1, and mode 2 returns 0
// and leaves the source alone. Paper 9 is not a custom size, so it gives 0 and keeps the source at
// 4 even in mode 1.
TEST(Propagate, CustomPaperTray) {
  const struct {
    int32_t paper, mode, result;
    uint64_t source;
  } kCases[] = {
      {256, 0, 7, 4},   // from the typed-size items into record 10
      {256, 1, 1, 7},
      {256, 2, 0, 4},
      {390, 0, 5, 4},   // a stored size keeps its record
      {9, 0, 0, 4},
      {9, 1, 0, 4},
  };
  for (const auto& k : kCases) {
    SCOPED_TRACE(testing::Message() << k.paper << " mode " << k.mode);
    ModelContext m;
    // Stored sizes count from paper 384, so paper 390 uses slot 6 and must return 5 rather than
    // the typed tray 7.
    m.ctx.work->freeSizes[6].tray = 5;
    m.Set(kItmId_vdmPaperFreeSizeTray, 7);
    // Differs from both trays, so a write to the source cannot go unnoticed.
    m.Set(kItmId_dmDefaultSource, 4);
    EXPECT_EQ(DmGetCustomPaperTray(&m.ctx, k.paper, k.mode), k.result);
    EXPECT_EQ(m.Get(kItmId_dmDefaultSource), k.source);
  }
}

}  // namespace
