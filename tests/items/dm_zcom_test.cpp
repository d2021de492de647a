// The common-settings block: each request byte turned into items in the device mode handed
// back while the context's own settings stay as they were, the reset and refresh kinds, the
// Transacts a request runs, the capability bytes and the available-option lists they use.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <utility>
#include <vector>

#include "common/items/dm_fields.h"
#include "common/items/dm_zcom.h"
#include "common/items/itm_ids.h"
#include "tests/items/rules_context.h"
#include "tests/model/mdl_eval_fixture.h"

namespace {

using rules_test::RulesContext;
using Settings = std::vector<std::pair<uint32_t, uint64_t>>;
using Request = std::vector<std::pair<int, uint8_t>>;

constexpr size_t kRequestAt = 285;
// The capability bytes start right after the 32 request bytes: 285 + 32 = 317. Moving one block
// means moving the other.
constexpr size_t kCapsAt = 317;

// Gives a context's device mode the declared sizes of a whole driver device mode.
void MakeWhole(DriverContext& ctx) {
  // A request is ignored when the device mode declares too few private bytes, so a test that
  // expects changes needs these sizes. They must be set before HandIn, because the copy carries
  // them along.
  ItmSetValue(&ctx, kItmId_dmSize, kDmPublicSize);
  ItmSetValue(&ctx, kItmId_dmDriverExtra, kDmPrivateSize);
}

// The device mode an application hands in: a copy of the context's settings with a request.
struct Handed {
  // The vector owns the memory that dm() points into, so the pointer is good just as long as the
  // vector is neither resized nor destroyed.
  std::vector<uint8_t> bytes;
  DEVMODEW* dm() { return reinterpret_cast<DEVMODEW*>(bytes.data()); }
};

// Clears the 32 request bytes of the copy, then writes a kind of 1 in byte 0 and the present mark
// in byte 1. The context itself is not touched, so its settings can be compared before and after a
// request.
Handed HandIn(const DriverContext& ctx, const Request& request) {
  Handed d{std::vector<uint8_t>(ctx.settings, ctx.settings + kDmSettingsSize)};
  std::memset(d.bytes.data() + kRequestAt, 0, 32);
  d.bytes[kRequestAt + 0] = 1;
  d.bytes[kRequestAt + 1] = kDmZcomPresent;
  // The caller's pairs are written last and may replace the two defaults: {1, 0} removes the
  // present mark, and {0, kDmZcomKindReset} chooses another kind.
  for (const auto& [at, v] : request) d.bytes[kRequestAt + at] = v;
  return d;
}

// An item of the handed device mode, read through the store's own rules.
uint32_t ItemOf(DriverContext& ctx, Handed& d, uint32_t id) {
  // The context is pointed at the handed bytes for one read and then put back. Without the
  // restore, later reads and the comparison of the context's settings would look at the wrong
  // buffer.
  uint8_t* own = ctx.settings;
  ctx.settings = d.bytes.data();
  // The cast keeps the low 32 bits, so a stored -1 reads as 0xFFFFFFFF, the form the expected
  // values use.
  const auto v = static_cast<uint32_t>(ItmGetValue(&ctx, id, nullptr));
  ctx.settings = own;
  return v;
}

// A snapshot of what a request must leave alone: a copy of all settings bytes and the work area's
// state flags. The bytes are copied, so a later write to the context cannot change the snapshot.
struct Frozen {
  std::vector<uint8_t> settings;
  uint32_t state;
};
Frozen Freeze(const DriverContext& ctx) {
  return {std::vector<uint8_t>(ctx.settings, ctx.settings + kDmSettingsSize),
          ctx.work->stateFlags};
}

// One request together with the context it starts from and the items it must produce. Items not
// listed in the expectations are not checked.
struct RequestCase {
  const char* what;
  // Pairs of a byte position within the 32-byte request block and the value to put there.
  Request request;
  // Some requests depend on what is set here. Output tray request 14 gives tray 0 with no
  // finisher, but tray 5 with the finisher that has one bin, and request 15 then gives 65535.
  Settings context;                               // set in the context before the copy
  // A request value with no translation ends as all ones in the width of the item: 255 for
  // vdmDuplexType, 65535 for vdmStapleType and 0xFFFFFFFF for the signed vdmOutPaperSize.
  std::vector<std::pair<uint32_t, uint32_t>> expect;  // items of the handed device mode
};

TEST(ZcomRequest, EachRequestByteSetsItsItemsInTheHandedDeviceModeOnly) {
  constexpr uint32_t kAllOnes16 = 0xFFFFFFFFu;  // a 16-bit signed -1 as the store reads it
  // Request bytes 10 and 11 form one 16-bit number, low byte first. Preset 16385 is 0x4001, so
  // byte 10 is 0x01 and byte 11 is 0x40, and the scale becomes 67. With 250 in byte 10 and byte 11
  // left at zero, the number is taken as the percentage itself. The private and public duplex
  // items use different codes: short edge is vdmDuplexType 2 with dmDuplex 2, while long edge is
  // vdmDuplexType 1 with dmDuplex 3, and dmDuplex 1 means off.
  const RequestCase cases[] = {
      {"duplex off", {{2, 1}}, {{kItmId_vdmBindery, 7}},
       {{kItmId_vdmFuncSelectDuplex, 0}, {kItmId_dmDuplex, 1}, {kItmId_vdmBindery, 0}}},
      {"duplex short edge", {{2, 3}}, {{kItmId_vdmBindery, 7}, {kItmId_dmOrientation, 1}},
       {{kItmId_vdmFuncSelectDuplex, 1}, {kItmId_vdmDuplexType, 2}, {kItmId_dmDuplex, 2},
        {kItmId_vdmBindery, 0}}},
      {"duplex long edge", {{2, 2}}, {{kItmId_dmOrientation, 1}},
       {{kItmId_vdmDuplexType, 1}, {kItmId_dmDuplex, 3}}},
      {"duplex unknown", {{2, 9}}, {},
       {{kItmId_vdmFuncSelectDuplex, 1}, {kItmId_vdmDuplexType, 255}}},
      {"sort 2", {{3, 2}}, {}, {{kItmId_vdmFuncSelectSort, 1}, {kItmId_vdmSortType, 1},
                                {kItmId_dmCollate, 1}}},
      {"sort 3", {{3, 3}}, {}, {{kItmId_vdmSortType, 4}, {kItmId_dmCollate, 1}}},
      {"sort 4", {{3, 4}}, {}, {{kItmId_vdmSortType, 6}, {kItmId_dmCollate, 1}}},
      {"sort off", {{3, 1}}, {{kItmId_vdmFuncSelectSort, 1}, {kItmId_dmCollate, 1}},
       {{kItmId_vdmFuncSelectSort, 0}, {kItmId_dmCollate, 0}}},
      {"no sort byte: collation follows the switch", {}, {{kItmId_vdmFuncSelectSort, 1}},
       {{kItmId_dmCollate, 1}}},
      {"punch", {{4, 3}}, {}, {{kItmId_vdmFuncSelectPunch, 1}, {kItmId_vdmPunchType, 2}}},
      {"staple 2", {{5, 2}}, {}, {{kItmId_vdmFuncSelectStaple, 1}, {kItmId_vdmStapleType, 34}}},
      {"staple 3", {{5, 3}}, {}, {{kItmId_vdmStapleType, 33}}},
      {"staple 6", {{5, 6}}, {}, {{kItmId_vdmStapleType, 50}}},
      {"staple 7", {{5, 7}}, {}, {{kItmId_vdmStapleType, 49}}},
      {"staple 8", {{5, 8}}, {}, {{kItmId_vdmStapleType, 65}}},
      {"staple 9", {{5, 9}}, {}, {{kItmId_vdmStapleType, 67}}},
      {"staple 10", {{5, 10}}, {}, {{kItmId_vdmStapleType, 66}}},
      {"staple 11", {{5, 11}}, {}, {{kItmId_vdmStapleType, 50}}},
      {"staple 12", {{5, 12}}, {}, {{kItmId_vdmStapleType, 49}}},
      {"staple 13", {{5, 13}}, {}, {{kItmId_vdmFuncSelectStaple, 1}, {kItmId_vdmStapleType, 65535}}},
      {"staple off", {{5, 1}}, {{kItmId_vdmFuncSelectStaple, 1}}, {{kItmId_vdmFuncSelectStaple, 0}}},
      {"tray 1", {{6, 1}}, {{kItmId_vdmOutputTrayID, 9}}, {{kItmId_vdmOutputTrayID, 0}}},
      {"tray 2", {{6, 2}}, {}, {{kItmId_vdmOutputTrayID, 2}}},
      {"tray 3", {{6, 3}}, {}, {{kItmId_vdmOutputTrayID, 13}}},
      {"tray 4", {{6, 4}}, {}, {{kItmId_vdmOutputTrayID, 4}}},
      {"tray 5", {{6, 5}}, {}, {{kItmId_vdmOutputTrayID, 15}}},
      {"tray 13", {{6, 13}}, {}, {{kItmId_vdmOutputTrayID, 23}}},
      {"tray 16", {{6, 16}}, {}, {{kItmId_vdmOutputTrayID, 14}}},
      {"tray 17", {{6, 17}}, {}, {{kItmId_vdmOutputTrayID, 1}}},
      {"tray 18", {{6, 18}}, {}, {{kItmId_vdmOutputTrayID, 65535}}},
      {"second bin, no finisher", {{6, 14}}, {{kItmId_vdmOutputTrayID, 9}},
       {{kItmId_vdmOutputTrayID, 0}}},
      {"first bin, no finisher", {{6, 15}}, {{kItmId_vdmOutputTrayID, 9}},
       {{kItmId_vdmOutputTrayID, 0}}},
      {"second bin of a one-bin finisher", {{6, 14}},
       {{kItmId_vdmOutputOptionTypeFin1000, 1}}, {{kItmId_vdmOutputTrayID, 5}}},
      {"first bin of a one-bin finisher", {{6, 15}},
       {{kItmId_vdmOutputOptionTypeFin1000, 1}}, {{kItmId_vdmOutputTrayID, 65535}}},
      {"second bin: the first finisher in table order", {{6, 14}},
       {{kItmId_vdmOutputOption2TypeFin100, 1}, {kItmId_vdmOutputOptionTypeFinBF, 1}},
       {{kItmId_vdmOutputTrayID, 34}}},
      {"first bin: the first finisher in table order", {{6, 15}},
       {{kItmId_vdmOutputOption2TypeFin100, 1}, {kItmId_vdmOutputOptionTypeFinBF, 1}},
       {{kItmId_vdmOutputTrayID, 33}}},
      {"resolution 400", {{7, 1}}, {},
       {{kItmId_vdmDstResolutionW, 400}, {kItmId_vdmDstResolutionH, 400},
        {kItmId_dmPrintQuality, 400}, {kItmId_dmYResolution, 400}}},
      {"resolution 600", {{7, 2}}, {}, {{kItmId_vdmDstResolutionW, 600}, {kItmId_dmPrintQuality, 600}}},
      {"resolution 1200", {{7, 3}}, {},
       {{kItmId_vdmDstResolutionW, 1200}, {kItmId_dmYResolution, 1200}}},
      {"resolution unknown", {{7, 4}}, {},
       {{kItmId_vdmDstResolutionW, kAllOnes16}, {kItmId_vdmDstResolutionH, kAllOnes16},
        {kItmId_dmPrintQuality, kAllOnes16}, {kItmId_dmYResolution, kAllOnes16}}},
      {"print area 1", {{8, 1}}, {{kItmId_vdmExtPrintArea, 1}}, {{kItmId_vdmExtPrintArea, 0}}},
      {"print area 2", {{8, 2}}, {}, {{kItmId_vdmExtPrintArea, 1}}},
      {"print area 3", {{8, 3}}, {}, {{kItmId_vdmExtPrintArea, 255}}},
      {"scale preset 67", {{10, 16385 & 0xFF}, {11, 16385 >> 8}}, {},
       {{kItmId_vdmScaleH, 67}, {kItmId_vdmScaleV, 67}, {kItmId_vdmFuncSelectScale, 1},
        {kItmId_vdmScaleType, 1}}},
      {"scale preset 100", {{10, 16390 & 0xFF}, {11, 16390 >> 8}}, {},
       {{kItmId_vdmScaleH, 100}, {kItmId_vdmScaleV, 100}}},
      {"scale preset 115", {{10, 16391 & 0xFF}, {11, 16391 >> 8}}, {},
       {{kItmId_vdmScaleH, 115}, {kItmId_vdmScaleV, 115}}},
      {"scale percentage", {{10, 250}}, {}, {{kItmId_vdmScaleH, 250}, {kItmId_vdmScaleV, 250}}},
      {"2-up portrait", {{12, 2}}, {{kItmId_dmOrientation, 1}},
       {{kItmId_vdmFuncSelectNup, 1}, {kItmId_vdmNUPPOSTKind, 1}, {kItmId_vdmNUPType, 1}}},
      {"2-up landscape", {{12, 2}}, {{kItmId_dmOrientation, 2}}, {{kItmId_vdmNUPType, 3}}},
      {"2-up, orientation 0 is not portrait", {{12, 2}}, {{kItmId_dmOrientation, 0}},
       {{kItmId_vdmNUPType, 3}}},
      {"4-up", {{12, 5}}, {}, {{kItmId_vdmNUPPOSTKind, 2}, {kItmId_vdmNUPType, 34}}},
      {"N-up unknown", {{12, 9}}, {}, {{kItmId_vdmNUPPOSTKind, 255}, {kItmId_vdmNUPType, 65535}}},
      {"N-up off", {{12, 1}}, {{kItmId_vdmFuncSelectNup, 1}}, {{kItmId_vdmFuncSelectNup, 0}}},
      {"paper 1", {{13, 1}}, {}, {{kItmId_vdmOutPaperSize, 8}}},
      {"paper 4", {{13, 4}}, {}, {{kItmId_vdmOutPaperSize, 70}}},
      {"paper 10", {{13, 10}}, {}, {{kItmId_vdmOutPaperSize, 43}}},
      {"paper 13", {{13, 13}}, {}, {{kItmId_vdmOutPaperSize, 267}}},
      {"paper 15", {{13, 15}}, {}, {{kItmId_vdmOutPaperSize, 66}}},
      {"paper 16", {{13, 16}}, {}, {{kItmId_vdmOutPaperSize, kAllOnes16}}},
      {"paper 18", {{13, 18}}, {}, {{kItmId_vdmOutPaperSize, 269}}},
      {"paper 19", {{13, 19}}, {}, {{kItmId_vdmOutPaperSize, kAllOnes16}}},
  };
  for (const RequestCase& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case gets a new context, so options such as an installed finisher do not carry over
    // into the next one.
    RulesContext rc;
    MakeWhole(rc.ctx);
    // The context is filled before HandIn copies it, so the handed device mode starts from the
    // same values. Set afterwards, they would be missing from the copy the request works on.
    for (const auto& [id, v] : c.context) rc.Set(id, v);
    Handed d = HandIn(rc.ctx, c.request);
    // The snapshot comes after all the setup, so any difference found later was made by the
    // request.
    const Frozen before = Freeze(rc.ctx);
    EXPECT_EQ(DmApplyZcomRequest(&rc.ctx, d.dm()), 1);
    for (const auto& [id, v] : c.expect) EXPECT_EQ(ItemOf(rc.ctx, d, id), v) << "item " << id;
    const Frozen after = Freeze(rc.ctx);
    EXPECT_TRUE(after.settings == before.settings) << "the context changed";
    // The state flags have to match as well, so whatever the request does to them on the way must
    // be undone by the time it returns.
    EXPECT_EQ(after.state, before.state);
  }
}

TEST(ZcomRequest, NoRequestOrAShortDeviceModeChangesNothing) {
  RulesContext rc;
  MakeWhole(rc.ctx);
  // Byte 1 loses the present mark while byte 2 still asks for short-edge duplex. Unchanged bytes
  // therefore show that the mark is tested before any request byte is acted on.
  Handed absent = HandIn(rc.ctx, {{1, 0}, {2, 3}});
  const std::vector<uint8_t> absent_before = absent.bytes;
  // The answer is 1, since having no request is not a failure.
  EXPECT_EQ(DmApplyZcomRequest(&rc.ctx, absent.dm()), 1);
  EXPECT_TRUE(absent.bytes == absent_before);

  // A device mode that declares fewer private bytes is never read at the request's offset.
  rc.Set(kItmId_dmDriverExtra, 1000);
  Handed short_dm = HandIn(rc.ctx, {{2, 3}});
  const std::vector<uint8_t> short_before = short_dm.bytes;
  // A device mode that is too short also counts as having no request: the call succeeds and the
  // duplex byte is not acted on.
  EXPECT_EQ(DmApplyZcomRequest(&rc.ctx, short_dm.dm()), 1);
  EXPECT_TRUE(short_dm.bytes == short_before);
  uint8_t out[32] = {};
  // The reader answers 0 where the apply call answers 1, because it has no block to give. A null
  // device mode is answered the same way.
  EXPECT_EQ(DmReadVdmZcomMember(short_dm.dm(), out), 0);
  EXPECT_EQ(DmReadVdmZcomMember(nullptr, out), 0);
}

TEST(ZcomRequest, ResetAndRefreshKinds) {
  RulesContext rc;
  MakeWhole(rc.ctx);
  rc.Set(kItmId_dmCopies, 5);
  // Reset: the handed device mode receives the context's (reset) device mode.
  Handed reset = HandIn(rc.ctx, {{0, kDmZcomKindReset}});
  // One byte of the copy is flipped so that it differs from the context. Without this the
  // comparison below could pass even if nothing had been copied.
  reset.bytes[100] ^= 0x5A;
  EXPECT_EQ(DmApplyZcomRequest(&rc.ctx, reset.dm()), 1);
  // The comparison is with the context as it stands after the call, over the device mode part of
  // the settings.
  EXPECT_EQ(std::memcmp(reset.bytes.data(), rc.ctx.settings, kDmDevmodeSize), 0);
  // Refresh: fails while the printer cannot be asked, the handed device mode untouched.
  Handed refresh = HandIn(rc.ctx, {{0, kDmZcomKindRefresh}});
  refresh.bytes[100] ^= 0x5A;
  const std::vector<uint8_t> refresh_before = refresh.bytes;
  // Here the flipped byte must remain, which shows that a refresh that fails has not copied the
  // context over the handed device mode first.
  EXPECT_EQ(DmApplyZcomRequest(&rc.ctx, refresh.dm()), 0);
  EXPECT_TRUE(refresh.bytes == refresh_before);
  // Reset, reload, refresh: the reset copy stays when the refresh fails.
  Handed reload = HandIn(rc.ctx, {{0, kDmZcomKindResetReloadRefresh}});
  reload.bytes[100] ^= 0x5A;
  // A return of 0 does not mean the device mode is unchanged for this kind: the reset step has
  // already written to it before the refresh fails.
  EXPECT_EQ(DmApplyZcomRequest(&rc.ctx, reload.dm()), 0);
  EXPECT_EQ(std::memcmp(reload.bytes.data(), rc.ctx.settings, kDmDevmodeSize), 0);
}

TEST(ZcomRequest, ApplyItemAnswersTheItemsMaskBit) {
  RulesContext rc;
  // The answer is the item's bit in a mask, not a plain success flag: vdmBindery has bit 0 and
  // vdmExtPrintArea has bit 18, so 1u here is a bit that happens to look like a yes.
  EXPECT_EQ(DmApplyZcomItem(&rc.ctx, kItmId_vdmBindery, 5), 1u);
  EXPECT_EQ(rc.Get(kItmId_vdmBindery), 5u);
  EXPECT_EQ(DmApplyZcomItem(&rc.ctx, kItmId_vdmExtPrintArea, 1), 1u << 18);
  // An answer of 0 goes with nothing stored: the item has no bit here and keeps its value of 0.
  EXPECT_EQ(DmApplyZcomItem(&rc.ctx, kItmId_vdmScaleV, 5), 0u);
  EXPECT_EQ(rc.Get(kItmId_vdmScaleV), 0u);
}

TEST(ZcomRequest, TheRequestRunsTheChangedItemsTransactsOnTheHandedCopy) {
  // The model ties a Transact to the duplex switch. When the switch changes, OnDuplex runs the
  // action LongEdge, which sets the duplex type to 1.
  eval_test::ModelContext m({
      "*Action 1=LongEdge: { QLX_IDC_EDIT_CHOICE_DUPLEXTYPE 1 }",
      "*Transact 1=OnDuplex: { {NULL LongEdge} }",
      "*Exclusive: { {QLX_IDC_EDIT_CHOICE_FUNCSELECTDUPLEX NULL NULL NULL NULL OnDuplex NULL "
      "NULL} }",
      "*OpenUI *QLX_IDC_EDIT_CHOICE_FUNCSELECTDUPLEX: Boolean",
      "*CloseUI: *QLX_IDC_EDIT_CHOICE_FUNCSELECTDUPLEX",
  });
  MakeWhole(m.ctx);
  m.Set(kItmId_dmOrientation, 1);
  // Request byte 2 asks for short edge, which by itself gives type 2 and dmDuplex 2 for this
  // orientation, as the table of requests shows. The Transact then replaces type 2 with 1.
  Handed d = HandIn(m.ctx, {{2, 3}});
  const Frozen before = Freeze(m.ctx);
  EXPECT_EQ(DmApplyZcomRequest(&m.ctx, d.dm()), 1);
  EXPECT_EQ(ItemOf(m.ctx, d, kItmId_vdmDuplexType), 1u);  // the Transact chose long edge
  // The public field reads 3, the code for long edge, so it has to be worked out after the
  // Transact has run. Derived earlier, it would still be 2 and disagree with vdmDuplexType.
  EXPECT_EQ(ItemOf(m.ctx, d, kItmId_dmDuplex), 3u);
  // The Transact works on the handed copy too, so its change must not reach the context's
  // settings.
  EXPECT_TRUE(Freeze(m.ctx).settings == before.settings);
}

// ---- Capability bytes ----

std::array<uint8_t, 32> Caps(const DriverContext& ctx) {
  std::array<uint8_t, 32> caps{};
  std::memcpy(caps.data(), ctx.settings + kCapsAt, 32);
  return caps;
}

TEST(ZcomCaps, CapabilityBytesFollowTheInstalledOptions) {
  using Bytes = std::vector<std::pair<int, uint8_t>>;
  // Byte 10: without a model the resolution list falls back to the model's 600 dpi.
  const Bytes base = {{2, 0x05}, {3, 3}, {7, 0x02}, {10, 0x02}, {11, 1}, {12, 0x3F}, {13, 0xB7},
                      {14, 0x0D}, {17, 1}};
  struct Case {
    const char* what;
    Settings settings;
    Bytes changed;  // over the base
  };
  // The changed bytes are whole values, not bits to add. Finisher 100 turns byte 2 from 0x05 into
  // 0x07, which adds bit 1 and keeps the two bits that are there without any option.
  const Case cases[] = {
      {"nothing installed", {}, {}},
      {"duplex unit", {{kItmId_vdmSourceOptionTypeDuplex, 1}}, {{1, 7}}},
      {"finisher 100: shift sorting", {{kItmId_vdmOutputOption2TypeFin100, 1}}, {{2, 0x07}}},
      {"punch unit", {{kItmId_vdmOutputOptionTypePunch, 1}}, {{4, 0x07}}},
      {"finisher MF staples",
       {{kItmId_vdmOutOption2SupportFinMF, 1}, {kItmId_vdmOutputOption2TypeFinMF, 1}},
       {{2, 0x07}, {5, 0xC3}, {6, 0x07}}},
      {"finisher 100 with punch: its own punch codes have no bits",
       {{kItmId_vdmOutputOption2TypeFin100, 1}, {kItmId_vdmOutputOptionTypePunch, 1}},
       {{2, 0x07}, {4, 0x07}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    RulesContext rc;
    for (const auto& [id, v] : c.settings) rc.Set(id, v);
    // The request bytes are filled with a pattern so that the zeros found at the end prove that
    // writing the capabilities also clears the request block.
    std::memset(rc.ctx.settings + kRequestAt, 0xAA, 32);
    ASSERT_EQ(DmWriteZcomCaps(&rc.ctx), 1);
    std::array<uint8_t, 32> want{};
    for (const auto& [at, v] : base) want[at] = v;
    // The changes go on top of the base, so this loop has to run second. Bytes named in neither
    // list must be zero, as the whole block is compared.
    for (const auto& [at, v] : c.changed) want[at] = v;
    EXPECT_EQ(Caps(rc.ctx), want);
    const std::array<uint8_t, 32> zero{};
    EXPECT_EQ(std::memcmp(rc.ctx.settings + kRequestAt, zero.data(), 32), 0);
  }
}

// The Item entry hides the tray OUTSIDE while the judge FinisherOn holds, that is, while
// QLX_OptionFinMF is 1. The other trays have no rule and stay available. The strings behind this
// list live as long as the constant, so it can be passed to a context in any test.
const std::initializer_list<const char*> kTrayModel = {
    "*Judge 1=FinisherOn: QLX_OptionFinMF == 1",
    "*Item 1: { {IDS_OUTTRAY_OUTSIDE FinisherOn NULL NULL} }",
    "*Exclusive: { QLX_IDC_PRESET_CHOICE_OUTPUTTRAYID NULL NULL Item1 NULL NULL NULL NULL }",
    "*OpenUI *QLX_IDC_PRESET_CHOICE_OUTPUTTRAYID: PickOne",
    "*QLX_IDC_PRESET_CHOICE_OUTPUTTRAYID IDS_OUTTRAY_PRINTER_DEFAULT: \"DEFAULT\"",
    "*QLX_IDC_PRESET_CHOICE_OUTPUTTRAYID IDS_OUTTRAY_OUTSIDE: \"OUTSIDE\"",
    "*QLX_IDC_PRESET_CHOICE_OUTPUTTRAYID IDS_OUTTRAY_MAILBOX4: \"MAILBOX4\"",
    "*QLX_IDC_PRESET_CHOICE_OUTPUTTRAYID IDS_OUTTRAY_SHIFT: \"SHIFT\"",
    "*CloseUI: *QLX_IDC_PRESET_CHOICE_OUTPUTTRAYID",
    "*OpenUI *QLX_OptionFinMF: Boolean",
    "*CloseUI: *QLX_OptionFinMF",
    "*OpenUI *QLX_IDC_EDIT_CHOICE_FUNCSELECTDUPLEX: Boolean",
    "*CloseUI: *QLX_IDC_EDIT_CHOICE_FUNCSELECTDUPLEX",
};

// Asks twice: with no buffer the call returns the number of trays, and the second call fills a
// buffer of that size. Both calls must see the same settings, or the count would no longer fit.
std::vector<uint32_t> Trays(DriverContext& ctx) {
  const int32_t n = ItmListAvailableOutputTrays(&ctx, nullptr);
  // This covers an empty list and the -1 that means the feature cannot be listed, and it keeps a
  // negative number from becoming a huge vector size.
  if (n <= 0) return {};
  std::vector<ItmOptionValue> values(static_cast<size_t>(n));
  EXPECT_EQ(ItmListAvailableOutputTrays(&ctx, values.data()), n);
  return std::vector<uint32_t>(values.begin(), values.end());
}

TEST(ZcomCaps, OutputTraysAreTheOptionsNotHiddenNow) {
  eval_test::ModelContext m(kTrayModel);
  m.Set(kItmId_vdmOutputOption2TypeFinMF, 0);
  // The trays come in the order of the model's options, not by number: default 0, outside 4,
  // mailbox 13 and shift 3.
  EXPECT_EQ(Trays(m.ctx), (std::vector<uint32_t>{0, 4, 13, 3}));
  ASSERT_EQ(DmWriteZcomCaps(&m.ctx), 1);
  // 0x0F has bit 3 set for tray 4, the tray that request value 4 selects. Once the finisher hides
  // that tray, the byte drops by 0x08 to 0x07.
  EXPECT_EQ(Caps(m.ctx)[7], 0x0F);
  EXPECT_EQ(Caps(m.ctx)[8], 0x00);

  m.Set(kItmId_vdmOutputOption2TypeFinMF, 1);
  EXPECT_EQ(Trays(m.ctx), (std::vector<uint32_t>{0, 13, 3}));
  ASSERT_EQ(DmWriteZcomCaps(&m.ctx), 1);
  EXPECT_EQ(Caps(m.ctx)[7], 0x07);  // tray 3 has no bit; tray 2's bit is always set

  // A bounded call writes no more than it is given room for.
  ItmOptionValue two[3] = {7, 7, 7};
  // The result is the number of options available, 3, not the 2 written, so a caller can tell that
  // its buffer was too small.
  EXPECT_EQ(ItmListAvailableOptionsN(&m.ctx, two, 2, kItmId_vdmOutputTrayID), 3);
  EXPECT_EQ(two[2], 7);
  // Not a PickOne feature, or no feature at all.
  EXPECT_EQ(ItmListAvailableOptions(&m.ctx, nullptr, kItmId_vdmFuncSelectDuplex), -1);
  EXPECT_EQ(ItmListAvailableOptions(&m.ctx, nullptr, kItmId_vdmSortType), -1);
}

TEST(ZcomBlock, InitWritesTheStringsAndTheBuildsMark) {
  RulesContext rc;
  ModelRecord record{};
  record.settingsIniName = u"QX19D170.ini";
  record.zcomCdcVersion = u"01.00";
  record.zcomZpjlVersion = u"01.00";
  rc.ctx.modelRecord = &record;
  // The pattern covers both blocks, 32 request bytes and 32 capability bytes, so the 64 zeros
  // checked at the end must have been written by the call.
  std::memset(rc.ctx.settings + kRequestAt, 0xAA, 64);
  DmInitZcomBlock(&rc.ctx);
  // The record is a local that is destroyed before the context, so the pointer is cleared as soon
  // as the call is done.
  rc.ctx.modelRecord = nullptr;
  const char* at = reinterpret_cast<const char*>(rc.ctx.settings);
  // The record holds 16-bit strings, while the block holds them as single bytes with a terminator.
  // Each of the three has a field of 16 bytes: 228, 244 and 260.
  EXPECT_STREQ(at + 228, "QX19D170.ini");
  EXPECT_STREQ(at + 244, "01.00");
  EXPECT_STREQ(at + 260, "01.00");
#if defined(VRAX_BUILD_UI)
  // ZCOMMON takes 7 characters and a terminator, 276 to 283. The version byte follows at 284 and
  // the request block at 285, so a longer mark would run into them.
  EXPECT_STREQ(at + 276, "ZCOMMON");
  EXPECT_EQ(rc.ctx.settings[284], kDmZcomVersion);
#else
  EXPECT_STREQ(at + 276, "");
  EXPECT_EQ(rc.ctx.settings[284], 0);
#endif
  const std::vector<uint8_t> zero(64, 0);
  EXPECT_EQ(std::memcmp(rc.ctx.settings + kRequestAt, zero.data(), 64), 0);
}

}  // namespace
