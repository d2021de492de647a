// The merge of an incoming device mode into a context of the sample printer: which parts of
// the incoming device mode are taken (same model and version, older version, another model, a
// short public part), the public field checks, the kept members, the locks and the build
// differences. The incoming device mode is always an exact-size heap block.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "common/base/context.h"
#include "common/items/dm_defaults.h"
#include "common/items/dm_fields.h"
#include "common/items/dm_layout.h"
#include "common/items/itm_ids.h"
#include "common/items/itm_store.h"
#include "common/items/itm_table.h"
#include "common/store/env_paths.h"
#include "tests/support/test_machine.h"
#include "tests/store/context_fixture.h"
#include "ui64/engine/common/ui_services.h"
#include "ui64/pages/common/pg_services.h"

namespace {

// Passes no text buffer, so this suits number items; form names are read through ItmGetItemText
// instead.
uint64_t Get(DriverContext* ctx, uint32_t id) { return ItmGetValue(ctx, id, nullptr); }
// Keeps the low 16 bits and reads them as signed, so an item holding 0xFFFD compares equal to -3
// however the store widened it.
int16_t GetI16(DriverContext* ctx, uint32_t id) { return static_cast<int16_t>(Get(ctx, id)); }
uint32_t Fields(DriverContext* ctx) { return static_cast<uint32_t>(Get(ctx, kItmId_dmFields)); }

// ---- A recording module: counts events and may answer the print-quality question ----
std::vector<std::pair<uint32_t, uint64_t>> g_events;  // code, record value (52: flags)
// Zero is the mark for no answer, so a test cannot make the module answer with the value 0 itself.
uint64_t g_qualityAnswer = 0;                         // 0: leave the value

// Stores the event code with the merge flags as they stood when the event was sent, which lets a
// test tell them from the flags left in the context afterwards. Other events get the value 0. A
// quality question is answered by writing into the caller's record, not through the return value,
// which is 0 either way.
int RecordEvent(DriverContext*, uint32_t code, void* record, void*) {
  uint64_t value = 0;
  if (code == kUcfEvMergeDone && record) value = static_cast<UcfMergeRecord*>(record)->mergeFlags;
  if (code == kUcfEvQualityValue && record && g_qualityAnswer)
    static_cast<UcfQualityValueRecord*>(record)->value = g_qualityAnswer;
  g_events.emplace_back(code, value);
  return 0;
}
int NoFunc(DriverContext*, uint16_t, void*) { return 0; }
const UcfModule kRecorder[1] = {{0, nullptr, NoFunc, PgNoControlHandler, RecordEvent}};

// Each test starts from an incoming device mode that is a byte copy of the context's own, so
// model, version and area header match until the test changes them. A difference after the merge
// then comes from what the test wrote.
class DmMergeTest : public env_test::OpenContextTest {
 protected:
  // The base class has to run first because it provides the context. The recorder then replaces
  // the modules set up there, and the event list is cleared after that so that events sent while
  // modules are exchanged do not count.
  void SetUp() override {
    OpenContextTest::SetUp();
    UiTermUcfModules(ctx_);
    UiInitUcfModulesFrom(ctx_, kRecorder, 1);
    g_events.clear();
    g_qualityAnswer = 0;
    const auto* own = reinterpret_cast<const uint8_t*>(DmGetDevmode(ctx_));
    in_.assign(own, own + DmGetDevmodeSize());
  }
  // The pointer is worked out anew on each call. Do not hold it across an assign to the vector,
  // which may move the block.
  DEVMODEW* In() { return reinterpret_cast<DEVMODEW*>(in_.data()); }
  // Writes an item of the device mode at its offset (byte, 16- and 32-bit items).
  void Put(uint32_t id, uint32_t value) {
    // The row gives both offset and size, so a test does not depend on the layout. The copy takes
    // the low bytes of a 32-bit value, which needs a little-endian machine and an item of at most
    // four bytes. A failed ASSERT leaves this helper but not the calling test.
    const SettingItem* row = ItmFindById(ctx_, id);
    ASSERT_NE(row, nullptr);
    const size_t size = row->descriptor & kItmSizeMask;
    ASSERT_LE(row->offset + size, in_.size());
    memcpy(in_.data() + row->offset, &value, size);
  }
  int Merge(uint32_t flags) { return DmMergeDevmode(ctx_, In(), flags); }
  // The comparison yields 0 or 1, so adding it counts the matching events.
  int Events(uint32_t code) const {
    int n = 0;
    for (const auto& e : g_events) n += e.first == code;
    return n;
  }

  std::vector<uint8_t> in_;
};

// The usual flags of a merge in these tests. Cases that need a further bit add it to this value,
// and the merge is expected to leave the flags it was given in the work area.
constexpr uint32_t kDocSheet = 0x02000008;

// Flags of 0x2 alone ask for no part of the device mode. The call still answers 1, but the
// settings stay equal byte for byte and even the flags of an earlier merge remain; 0x1234 is a
// marker that shows this. The 5 copies are there to be noticed if the merge took anything.
TEST_F(DmMergeTest, NothingAskedChangesNothing) {
  ctx_->work->mergeFlags = 0x1234;
  const std::vector<uint8_t> before(ctx_->settings, ctx_->settings + DmGetSettingsSize());
  Put(kItmId_dmCopies, 5);
  EXPECT_EQ(Merge(0x2), 1);
  EXPECT_EQ(ctx_->work->mergeFlags, 0x1234u);
  EXPECT_EQ(memcmp(ctx_->settings, before.data(), before.size()), 0);
}

// The margin is a private item, so finding 123 in the context proves that the private part was
// copied. The convert version is read before the merge because it must be unchanged, whatever its
// value was.
TEST_F(DmMergeTest, SameVersionTakesThePrivatePart) {
  const uint64_t convert = Get(ctx_, kItmId_wdmConvertVersion);
  Put(kItmId_vdmMarginOdd, 123);
  EXPECT_EQ(Merge(kDocSheet), 1);
  EXPECT_EQ(ctx_->work->mergeFlags, kDocSheet);
  EXPECT_EQ(GetI16(ctx_, kItmId_vdmMarginOdd), 123);
  EXPECT_EQ(Get(ctx_, kItmId_wdmConvertVersion), convert) << "no convert script";
  EXPECT_EQ(Events(kUcfEvMergeDone), 1);
  // The loop below would pass on an empty list, so the list is checked first.
  ASSERT_FALSE(g_events.empty());
  for (const auto& e : g_events)
    if (e.first == kUcfEvMergeDone) {
      EXPECT_EQ(e.second, kDocSheet);
    }
}

// The private version goes in as 318 and must come out as 322. Three items show the steps: the
// script resets the N-up type from 1 to 0, the margin 123 survives the conversion, and the batch
// item ends as the context's 1 although 0 came in.
TEST_F(DmMergeTest, OlderVersionIsUpgradedOnTheWay) {
  const uint32_t v318 = 318;
  memcpy(in_.data() + kDmOffPrivVersion, &v318, sizeof v318);
  Put(kItmId_vdmNUPType, 1);
  Put(kItmId_vdmMarginOdd, 123);
  DmWriteVdmBatchInst(In(), 0);
  EXPECT_EQ(Merge(kDocSheet), 1);
  uint32_t version = 0;
  memcpy(&version, ctx_->settings + kDmOffPrivVersion, sizeof version);
  EXPECT_EQ(version, 322u);
  EXPECT_EQ(Get(ctx_, kItmId_wdmConvertVersion), 322u) << "the script ran on the context";
  EXPECT_EQ(Get(ctx_, kItmId_vdmNUPType), 0u) << "the script's single-up step";
  EXPECT_EQ(GetI16(ctx_, kItmId_vdmMarginOdd), 123);
  EXPECT_EQ(Get(ctx_, kItmId_vdmBatchInst), 1u) << "a kept member";
  EXPECT_TRUE(DmCheckAreaHeader(ctx_->settings));
}

// The incoming model is 145 and the context's is 144. Orientation 2 and 5 copies cross over since
// their field bits are set, while the private margin stays 0 and the machine id stays 144.
TEST_F(DmMergeTest, AnotherModelGivesOnlyItsPublicPart) {
  Put(kItmId_vdmMachineID, 145);
  In()->dmFields = DM_ORIENTATION | DM_COPIES;
  In()->dmOrientation = 2;
  In()->dmCopies = 5;
  Put(kItmId_vdmMarginOdd, 123);
  EXPECT_EQ(Merge(kDocSheet), 1);
  EXPECT_EQ(GetI16(ctx_, kItmId_dmOrientation), 2);
  EXPECT_EQ(GetI16(ctx_, kItmId_dmCopies), 5);
  EXPECT_EQ(GetI16(ctx_, kItmId_vdmMarginOdd), 0);
  EXPECT_EQ(Get(ctx_, kItmId_vdmMachineID), 144u);
}

// Our model and version, but a private size word the store would refuse: the context keeps
// its own private part and takes the public fields.
TEST_F(DmMergeTest, PrivatePartWithABrokenAreaHeaderIsNotTaken) {
  // If this size word were copied with the private part, the area header check on the context
  // further down would fail.
  const uint32_t wrong_size = 1000;
  memcpy(in_.data() + kDmOffPrivSize, &wrong_size, sizeof wrong_size);
  Put(kItmId_vdmMarginOdd, 123);
  In()->dmFields = DM_COPIES;
  In()->dmCopies = 5;
  EXPECT_EQ(Merge(kDocSheet), 1);
  EXPECT_TRUE(DmCheckAreaHeader(ctx_->settings));
  EXPECT_EQ(GetI16(ctx_, kItmId_dmCopies), 5);
  EXPECT_EQ(GetI16(ctx_, kItmId_vdmMarginOdd), 0);
}

// Sizes are in tenths of a millimetre and the custom size in dots. The expected dots fit a
// conversion at 600 dpi, cut to a whole number and then doubled: 2970 * 600 / 254 is 7015.7, so
// 7015 and then 14030. Converting straight at 1200 dpi would give 14031. The width goes from 2100
// to 4960 and 9920.
TEST_F(DmMergeTest, TypedPaperSize) {
  In()->dmFields = DM_PAPERSIZE | DM_PAPERLENGTH | DM_PAPERWIDTH;
  In()->dmPaperSize = 256;
  In()->dmPaperLength = 2970;
  In()->dmPaperWidth = 2100;
  EXPECT_EQ(Merge(kDocSheet), 1);
  EXPECT_EQ(GetI16(ctx_, kItmId_dmPaperSize), 256);
  // The id stays 256 but its field bit goes off, leaving the length and width bits to describe the
  // paper.
  EXPECT_EQ(Fields(ctx_) & (DM_PAPERSIZE | DM_PAPERLENGTH | DM_PAPERWIDTH),
            DM_PAPERLENGTH | DM_PAPERWIDTH);
  EXPECT_EQ(Get(ctx_, kItmId_vdmPaperFreeSizeLength), 14030u);
  EXPECT_EQ(Get(ctx_, kItmId_vdmPaperFreeSizeWidth), 9920u);
  EXPECT_EQ(Events(kUcfEvCustomPaperIn), 1);
  // The merge's last step hands the custom size to the source items.
  EXPECT_EQ(Get(ctx_, kItmId_wdmSrcFreeSizeLength), 14030u);
  EXPECT_EQ(Get(ctx_, kItmId_wdmSrcFreeSizeWidth), 9920u);
}

// The size is taken in either build, and 2000 by 1500 becomes 9448 by 7086 dots. Just the paper id
// differs: the renderer build switches it to the custom id 256, the others leave 9.
TEST_F(DmMergeTest, TypedSizeWithoutPaperBitKeepsTheIdExceptInTheRenderer) {
  In()->dmFields = DM_PAPERLENGTH | DM_PAPERWIDTH;
  In()->dmPaperSize = 9;
  In()->dmPaperLength = 2000;
  In()->dmPaperWidth = 1500;
  EXPECT_EQ(Merge(kDocSheet), 1);
#if defined(VRAX_BUILD_GR)
  EXPECT_EQ(GetI16(ctx_, kItmId_dmPaperSize), 256);
#else
  EXPECT_EQ(GetI16(ctx_, kItmId_dmPaperSize), 9);
#endif
  EXPECT_EQ(Get(ctx_, kItmId_vdmPaperFreeSizeLength), 9448u);
  EXPECT_EQ(Get(ctx_, kItmId_vdmPaperFreeSizeWidth), 7086u);
}

#if defined(VRAX_BUILD_GR)
// Only the orientation comes in: the renderer turns the custom size the context holds. The
// custom size in dots comes with the incoming private part as 111 by 222.
TEST_F(DmMergeTest, RendererTurnsAHeldCustomSizeForLandscape) {
  constexpr uint32_t kTyped = DM_PAPERLENGTH | DM_PAPERWIDTH;
  // In the first row 2970 by 2100 is exchanged to 2100 by 2970 and the dots are worked out again
  // as 9920 by 14030. Where no exchange takes place, as in portrait or with a width of 0, the dots
  // stay at the incoming 111 by 222, so these odd numbers show that the recalculation was skipped.
  struct Case {
    const char* what;
    uint32_t fields;  // the context's dmFields besides the orientation
    int16_t paper, orientation, length, width;
    int16_t out_length, out_width;
    uint32_t dots_length, dots_width;
  } cases[] = {
      {"typed size, landscape", kTyped, 256, 2, 2970, 2100, 2100, 2970, 9920, 14030},
      {"typed size, portrait", kTyped, 256, 1, 2970, 2100, 2970, 2100, 111, 222},
      {"typed size without a width", kTyped, 256, 2, 2970, 0, 2970, 0, 111, 222},
      // A standard paper takes the model's dimensions, which already follow the orientation.
      {"standard paper", kTyped | DM_PAPERSIZE, 9, 2, 1000, 500, 2100, 2970, 111, 222},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The dots go into the incoming copy because the merge brings its private part over the
    // context's. The public sizes are set in the context, since the incoming field bits ask for
    // the orientation alone.
    Put(kItmId_vdmPaperFreeSizeLength, 111);
    Put(kItmId_vdmPaperFreeSizeWidth, 222);
    In()->dmFields = DM_ORIENTATION;
    In()->dmOrientation = c.orientation;
    ItmSetValue(ctx_, kItmId_dmFields, c.fields | DM_ORIENTATION);
    ItmSetValue(ctx_, kItmId_dmPaperSize, static_cast<uint64_t>(c.paper));
    ItmSetValue(ctx_, kItmId_dmPaperLength, static_cast<uint64_t>(c.length));
    ItmSetValue(ctx_, kItmId_dmPaperWidth, static_cast<uint64_t>(c.width));
    EXPECT_EQ(Merge(kDocSheet), 1);
    EXPECT_EQ(GetI16(ctx_, kItmId_dmPaperLength), c.out_length);
    EXPECT_EQ(GetI16(ctx_, kItmId_dmPaperWidth), c.out_width);
    EXPECT_EQ(Get(ctx_, kItmId_vdmPaperFreeSizeLength), c.dots_length);
    EXPECT_EQ(Get(ctx_, kItmId_vdmPaperFreeSizeWidth), c.dots_width);
  }
}
#endif

// The cases put both ends of the range, 1 and 1000, beside values outside it: 0, -5 and 5000
// become 100. The field bit is expected off for accepted values too, so 1000 is taken and DM_SCALE
// is still clear.
TEST_F(DmMergeTest, ScaleOutOfRangeTakesTheDefaultAndItsBitIsCleared) {
  struct Case { int16_t in, out; } cases[] = {{5000, 100}, {0, 100}, {1000, 1000}, {-5, 100}, {1, 1}};
  for (const Case& c : cases) {
    In()->dmFields = DM_SCALE;
    In()->dmScale = c.in;
    EXPECT_EQ(Merge(kDocSheet), 1);
    EXPECT_EQ(GetI16(ctx_, kItmId_dmScale), c.out) << c.in;
    EXPECT_FALSE(Fields(ctx_) & DM_SCALE) << c.in;
  }
}

// Negative values are the Windows quality codes, not resolutions; here -3 and -1 both become 600.
// The vertical resolution must follow the quality, and both field bits end up set although the
// request carries just one of them.
TEST_F(DmMergeTest, PrintQuality) {
  // dst: the destination resolution, which the model's feature holds to its options 600 and
  // 1200.
  struct Case { int16_t in, out; uint64_t answer; int16_t dst; } cases[] = {
      {1200, 1200, 0, 1200}, {-3, 600, 0, 600}, {-1, 600, 0, 600},
      {700, 700, 0, 600},    // nobody answers: the value stays, the feature keeps 600
      {700, 600, 600, 600},  // a module answers
  };
  for (const Case& c : cases) {
    // Has to be set before the merge, since the recorder reads it while the merge is running.
    g_qualityAnswer = c.answer;
    In()->dmFields = DM_PRINTQUALITY;
    In()->dmPrintQuality = c.in;
    EXPECT_EQ(Merge(kDocSheet), 1);
    EXPECT_EQ(GetI16(ctx_, kItmId_dmPrintQuality), c.out) << c.in;
    EXPECT_EQ(GetI16(ctx_, kItmId_dmYResolution), c.out) << c.in;
    EXPECT_EQ(GetI16(ctx_, kItmId_vdmDstResolutionW), c.dst) << c.in;
    EXPECT_EQ(Fields(ctx_) & (DM_PRINTQUALITY | DM_YRESOLUTION), DM_PRINTQUALITY | DM_YRESOLUTION);
  }
}

TEST_F(DmMergeTest, CollateFollowsTheRequestWhenSortingIsAvailable) {
  In()->dmFields = DM_COLLATE;
  In()->dmCollate = 1;
  EXPECT_EQ(Merge(kDocSheet), 1);
  EXPECT_EQ(GetI16(ctx_, kItmId_dmCollate), 1);
  EXPECT_TRUE(Fields(ctx_) & DM_COLLATE);
}

// The context holds method 3 and the incoming device mode 5, so the result tells which side won.
// The lock gives 3 unless flag 0x10000 or the incoming preview bit is present; without a lock the
// incoming 5 is taken like other private items.
TEST_F(DmMergeTest, LockedPrintMethodWinsUnlessPreviewOrCallerKeepsIt) {
  struct Case { const char* what; uint32_t lock; uint32_t preview; uint32_t flags; uint64_t out; } cases[] = {
      {"locked", 1, 0, kDocSheet, 3},
      {"caller keeps the incoming", 1, 0, kDocSheet | 0x10000, 5},
      {"preview", 1, 1, kDocSheet, 5},
      {"not locked", 0, 0, kDocSheet, 5},
  };
  for (const Case& c : cases) {
    // The lock is set in the context before the copy is made, so both sides carry the same lock.
    // The method is put back to 3 because the previous case may have left 5.
    ItmSetValue(ctx_, kItmId_vdmLock000InfoBitPrintType, c.lock);
    ItmSetValue(ctx_, kItmId_vdmLockPrnMethod, 3);
    ItmSetValue(ctx_, kItmId_vdmFunc2SelectPreviewFlag, 0);
    const auto* own = reinterpret_cast<const uint8_t*>(DmGetDevmode(ctx_));
    in_.assign(own, own + DmGetDevmodeSize());
    Put(kItmId_vdmLockPrnMethod, 5);
    if (c.preview) {
      const SettingItem* row = ItmFindById(ctx_, kItmId_vdmFunc2SelectPreviewFlag);
      // On a little-endian machine the fourth byte holds bits 24 to 31, so 0x80 there is bit 31.
      // The OR leaves the other bits of the word as they were.
      in_[row->offset + 3] |= 0x80;  // bit 31 of its word
    }
    EXPECT_EQ(Merge(c.flags), 1);
    EXPECT_EQ(Get(ctx_, kItmId_vdmLockPrnMethod), c.out) << c.what;
  }
}

// Both members differ in the incoming device mode, and the merge must bring back the context's
// values after taking the private part. The front value is read before the merge because it is
// compared with itself, not with a fixed number.
TEST_F(DmMergeTest, KeptMembersComeFromTheContext) {
  const uint32_t front = DmReadVdmFrontFunc(DmGetDevmode(ctx_));
  DmWriteVdmCallSrc(In(), 0);
  DmWriteVdmFrontFunc(In(), 0x55);
  EXPECT_EQ(Merge(kDocSheet), 1);
  EXPECT_EQ(Get(ctx_, kItmId_vdmCallSrc), 1u);
  EXPECT_EQ(DmReadVdmFrontFunc(DmGetDevmode(ctx_)), front);
}

// The flags are the usual ones plus 0x00020000, and the context is marked as an image form job.
// The incoming scale selection 1 and output paper 9 must then give way to 0 and 1024.
TEST_F(DmMergeTest, ImageFormJob) {
  ItmSetValue(ctx_, kItmId_wdmImageFormJob, 1);
  Put(kItmId_vdmFuncSelectScale, 1);
  Put(kItmId_vdmOutPaperSize, 9);
  EXPECT_EQ(Merge(0x02020008), 1);
  EXPECT_EQ(Get(ctx_, kItmId_vdmFuncSelectScale), 0u);
  EXPECT_EQ(GetI16(ctx_, kItmId_vdmOutPaperSize), 1024);
  EXPECT_EQ(Get(ctx_, kItmId_vdmExtOutput2A4Fit), 0u);
}

TEST_F(DmMergeTest, CommonSettingsRequestOnlyInTheUiBuild) {
  // Only the builds without the UI compare against this, hence the attribute that silences the
  // unused warning in the UI build.
  [[maybe_unused]] const uint64_t duplex = Get(ctx_, kItmId_vdmFuncSelectDuplex);
  // These are plain byte offsets into the device mode, not item lookups, so they must be kept in
  // step with the layout by hand.
  in_[285] = 1;  // kind: apply
  in_[286] = 1;  // present
  in_[287] = 3;  // duplex, short edge
  EXPECT_EQ(Merge(kDocSheet), 1);
#if defined(VRAX_BUILD_UI)
  // The request's 3 turns into the item value 1. The added flag 0x40000000 must also be in the
  // recorded event, which means it was raised before the merge announced its end.
  EXPECT_EQ(Get(ctx_, kItmId_vdmFuncSelectDuplex), 1u);
  EXPECT_TRUE(ctx_->work->mergeFlags & 0x40000000u);
  for (const auto& e : g_events)
    if (e.first == kUcfEvMergeDone) {
      EXPECT_EQ(e.second, kDocSheet | 0x40000000u);
    }
#else
  EXPECT_EQ(Get(ctx_, kItmId_vdmFuncSelectDuplex), duplex);
  EXPECT_EQ(ctx_->work->mergeFlags, kDocSheet);
#endif
}

// Both merges run without an incoming device mode, which is accepted and answers 1. The item is
// set to 0 while the file says 1: the usual flags leave 0, and 0x04000008 brings the stored 1
// back.
TEST_F(DmMergeTest, StoredItemsComeBackForTheConversionWork) {
  // The printer's stored copy of an area-1 item wins with the conversion flags only.
  const std::u16string ini = EnvGetSettingsIniPath(ctx_);
  vrax_test::TestMachine::WriteFile(machine_.Map(ini.c_str()), "[Sample]\r\nACT_PROOFPRINT=1\r\n");
  ItmSetValue(ctx_, kItmId_vdmActionProof, 0);
  EXPECT_EQ(DmMergeDevmode(ctx_, nullptr, kDocSheet), 1);
  EXPECT_EQ(Get(ctx_, kItmId_vdmActionProof), 0u);
  EXPECT_EQ(DmMergeDevmode(ctx_, nullptr, 0x04000008), 1);
  EXPECT_EQ(ctx_->work->mergeFlags, 0x04000008u);
  EXPECT_EQ(Get(ctx_, kItmId_vdmActionProof), 1u);
}

// A public part shorter than ours: the fields it does not hold are not requested.
TEST_F(DmMergeTest, OldShortDeviceModeAsksOnlyForWhatItHolds) {
  // 188 bytes end exactly where dmICMMethod begins in DEVMODEW, so the block has the older fields
  // and nothing behind them. A read of the ICM method would leave the heap block.
  std::vector<uint8_t> old(188, 0);
  auto* d = reinterpret_cast<DEVMODEW*>(old.data());
  d->dmSpecVersion = 0x320;
  d->dmSize = 188;
  d->dmDriverExtra = 0;
  // The ICM bit is claimed on purpose although the field lies outside dmSize; the merge has to
  // drop the request and go by the size.
  d->dmFields = DM_ORIENTATION | DM_ICMMETHOD;
  d->dmOrientation = 2;
  const uint32_t icm = static_cast<uint32_t>(Get(ctx_, kItmId_dmICMMethod));
  // The bit is compared with its earlier state, because the merge must neither set nor clear it
  // for a field that did not come in.
  const bool had_bit = Fields(ctx_) & DM_ICMMETHOD;
  EXPECT_EQ(DmMergeDevmode(ctx_, d, kDocSheet), 1);
  EXPECT_EQ(GetI16(ctx_, kItmId_dmOrientation), 2);
  EXPECT_EQ(Get(ctx_, kItmId_dmICMMethod), icm);
  EXPECT_EQ((Fields(ctx_) & DM_ICMMETHOD) != 0, had_bit);
  EXPECT_TRUE(DmCheckAreaHeader(ctx_->settings));
}

// A form name without a terminator gives 31 characters.
TEST_F(DmMergeTest, FormNameIsBoundedAndAnEmptyCurrentNameStaysEmpty) {
  In()->dmFields = DM_FORMNAME;
  for (WCHAR& c : In()->dmFormName) c = u'x';  // no terminator
  EXPECT_EQ(Merge(kDocSheet), 1);
  // Longer than the 32 characters of dmFormName, so a result of 31 comes from the merge's own
  // limit and not from this buffer.
  WCHAR name[40] = {};
  ItmGetItemText(ctx_, ItmFindById(ctx_, kItmId_dmFormName), name, 40);
  EXPECT_EQ(std::u16string(name), std::u16string(31, u'x'));
  EXPECT_TRUE(Fields(ctx_) & DM_FORMNAME);

  ItmSetItemText(ctx_, ItmFindById(ctx_, kItmId_dmFormName), u"");
  // The first merge and the emptied name changed the context, so the incoming copy is taken again
  // before the second half.
  const auto* own = reinterpret_cast<const uint8_t*>(DmGetDevmode(ctx_));
  in_.assign(own, own + DmGetDevmodeSize());
  In()->dmFields = DM_FORMNAME;
  std::u16string(u"Letter").copy(In()->dmFormName, 6);
  EXPECT_EQ(Merge(kDocSheet), 1);
  ItmGetItemText(ctx_, ItmFindById(ctx_, kItmId_dmFormName), name, 40);
  EXPECT_EQ(std::u16string(name), u"") << "an empty current name is never filled by a merge";
  EXPECT_FALSE(Fields(ctx_) & DM_FORMNAME);
}

}  // namespace
