// Defaults and reset of the settings on the sample printer: a fresh context's device mode,
// the printer's default device mode as the source of fresh settings, and the build
// differences (common-settings mark, companion bytes, work items, locked reset).
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "common/base/context.h"
#include "common/items/dm_convert.h"
#include "common/items/dm_defaults.h"
#include "common/items/dm_layout.h"
#include "common/items/itm_ids.h"
#include "common/items/itm_store.h"
#include "common/items/itm_table.h"
#include "common/store/env_identity.h"
#include "common/store/env_lang.h"
#include "common/store/env_memory.h"
#include "common/store/env_spooler.h"
#include "tests/store/context_fixture.h"
#include "vxp/spool.h"

namespace {

using env_test::OpenContextTest;

// ItmGetValue reads through the context's current settings pointer, so OnBuffer can redirect these
// helpers to another buffer.
uint64_t Get(DriverContext* ctx, uint32_t id) { return ItmGetValue(ctx, id, nullptr); }
int16_t GetI16(DriverContext* ctx, uint32_t id) { return static_cast<int16_t>(Get(ctx, id)); }

std::u16string Text(DriverContext* ctx, uint32_t id) {
  // The zero fill makes an item that writes no text read back as an empty string. The 128 passed
  // on the next line counts characters, not bytes.
  WCHAR buf[128] = {};
  ItmGetItemText(ctx, ItmFindById(ctx, id), buf, 128);
  return std::u16string(buf);
}

template <typename T>
T At(const uint8_t* bytes, size_t offset) {
  T v;
  // Copying byte by byte allows unaligned offsets such as 353 and 357, where a direct 32-bit read
  // would be undefined. There is no bounds check, so offset plus the size of T must lie inside the
  // buffer.
  memcpy(&v, bytes + offset, sizeof v);
  return v;
}

class DmDefaultsTest : public OpenContextTest {
 protected:
  // Stores the device mode as the printer's default (level 2).
  void StoreDefault(const std::vector<uint8_t>& devmode) {
    auto* info = static_cast<PRINTER_INFO_2W*>(EnvGetPrinterInfo(printer_, 2));
    ASSERT_NE(info, nullptr);
    // pDevMode is a non-const pointer, so it gets a writable copy. The vector outlives both
    // SetPrinterW and the release of info, so the pointer stays valid throughout.
    std::vector<uint8_t> copy = devmode;
    info->pDevMode = reinterpret_cast<DEVMODEW*>(copy.data());
    ASSERT_TRUE(SetPrinterW(printer_, 2, reinterpret_cast<LPBYTE>(info), 0)) << GetLastError();
    EnvFreeMemory(info);
  }
  // The context's own device mode with copies 7, as a stored default would hold it.
  std::vector<uint8_t> OwnWithCopies7() {
    const auto* own = reinterpret_cast<const uint8_t*>(DmGetDevmode(ctx_));
    std::vector<uint8_t> dm(own, own + DmGetDevmodeSize());
    const int16_t copies = 7;
    memcpy(dm.data() + offsetof(DEVMODEW, dmCopies), &copies, sizeof copies);
    return dm;
  }
  // Runs a query on a buffer DmCreateDefaultSettings made, as if it were the context's.
  template <typename F>
  auto OnBuffer(uint8_t* settings, F f) {
    // The item getters take a context, not a buffer, so the pointer is swapped while f runs and
    // then put back. f must return a value, and since that is held by value it stays usable after
    // the buffer is freed.
    uint8_t* own = ctx_->settings;
    ctx_->settings = settings;
    auto result = f();
    ctx_->settings = own;
    return result;
  }
};

TEST_F(DmDefaultsTest, FreshDeviceModeHeaderBytes) {
  const auto* dm = reinterpret_cast<const uint8_t*>(DmGetDevmode(ctx_));
  // The device name fills the first 64 bytes (32 wide characters), so the version and size words
  // start here. Public size 220 plus driver extra 1016 gives 1236 bytes, and the private part
  // starts at 220.
  EXPECT_EQ(At<uint16_t>(dm, 64), 0x401);
  EXPECT_EQ(At<uint16_t>(dm, 66), 0x400);
  EXPECT_EQ(At<uint16_t>(dm, 68), 220);
  EXPECT_EQ(At<uint16_t>(dm, 70), 1016);
  EXPECT_EQ(memcmp(dm + 220, "VRAX", 4), 0);
  EXPECT_EQ(At<uint32_t>(dm, 224), 0u) << "vdmBindery";
  // The three strings sit 16 bytes apart (228, 244, 260), ending at 276 where the next block
  // begins. The 12-character file name and its terminator take 13 of those 16.
  EXPECT_STREQ(reinterpret_cast<const char*>(dm + 228), "QX19D170.ini");
  EXPECT_STREQ(reinterpret_cast<const char*>(dm + 244), "01.00");
  EXPECT_STREQ(reinterpret_cast<const char*>(dm + 260), "01.00");
  EXPECT_EQ(memcmp(dm + 349, "priv", 4), 0);
  EXPECT_EQ(At<uint32_t>(dm, 353), 1016u);
  EXPECT_EQ(At<uint32_t>(dm, 357), 322u);
  EXPECT_EQ(dm[368], 144) << "vdmMachineID";
  EXPECT_TRUE(DmCheckAreaHeader(ctx_->settings));
#if defined(VRAX_BUILD_UI)
  // Eight bytes take in the terminator after the seven letters, and the byte at 284 follows
  // directly.
  EXPECT_EQ(memcmp(dm + 276, "ZCOMMON\0", 8), 0);
  EXPECT_EQ(dm[284], 5);
#else
  // Nine zeros span the same bytes the UI build fills: eight for the mark at 276 and one at 284.
  const uint8_t zeros[9] = {};
  EXPECT_EQ(memcmp(dm + 276, zeros, 9), 0) << "only the UI build marks the block";
#endif
}

TEST_F(DmDefaultsTest, FreshPublicFieldsAreTheModelsAndTheBuilds) {
  struct Case { uint32_t id; int64_t value; } cases[] = {
      {kItmId_dmOrientation, 1}, {kItmId_dmPaperSize, 9}, {kItmId_dmScale, 100},
      {kItmId_dmCopies, 1}, {kItmId_dmDefaultSource, 7},
      {kItmId_dmColor, 2},  // the model's default, not the build record's 1
      {kItmId_dmDuplex, 1}, {kItmId_dmTTOption, 3}, {kItmId_dmCollate, 0},
      {kItmId_dmICMMethod, 1}, {kItmId_dmICMIntent, 1}, {kItmId_dmMediaType, 1},
      {kItmId_dmDitherType, 1},
  };
  for (const Case& c : cases) EXPECT_EQ(GetI16(ctx_, c.id), c.value) << "item " << c.id;
  EXPECT_EQ(Text(ctx_, kItmId_dmFormName), u"A4");
  // A field may hold a default without its dmFields bit being set: dmScale is 100 above, yet
  // DM_SCALE is expected clear, as is DM_FORMNAME despite the A4 text.
  const auto fields = static_cast<uint32_t>(Get(ctx_, kItmId_dmFields));
  for (uint32_t bit : {DM_ORIENTATION, DM_PAPERSIZE, DM_COPIES, DM_DEFAULTSOURCE, DM_PRINTQUALITY,
                       DM_COLOR, DM_DUPLEX, DM_YRESOLUTION, DM_TTOPTION, DM_COLLATE})
    EXPECT_TRUE(fields & bit) << std::hex << bit;
  EXPECT_FALSE(fields & DM_SCALE);
  EXPECT_FALSE(fields & DM_FORMNAME) << "the build's form name is a default, not a request";
}

TEST_F(DmDefaultsTest, FreshStateBytesAndWorkItems) {
  EXPECT_EQ(Get(ctx_, kItmId_vdmCallSrc), 1u);
  EXPECT_EQ(Get(ctx_, kItmId_vdmOSKind), 2u) << "the stand-in is NT 5 or later";
  EXPECT_EQ(Get(ctx_, kItmId_vdmBatchInst), 1u);
  EXPECT_EQ(Get(ctx_, kItmId_vdmPrintLog), 0u);
  EXPECT_EQ(Get(ctx_, kItmId_vdmPropertyType), 0u);
  EXPECT_EQ(Text(ctx_, kItmId_wdmDriverVersion), u"7.60");
  // The expected language is asked from the environment rather than fixed, so the check holds
  // whatever language the printer reports.
  EXPECT_EQ(Get(ctx_, kItmId_vdmLanguageID), EnvGetPrinterHelpLanguage(ctx_));
  EXPECT_EQ(Get(ctx_, kItmId_vdmDspLanguageID), EnvGetPrinterHelpLanguage(ctx_));
}

TEST_F(DmDefaultsTest, CompanionBytesOnlyInTheUiBuild) {
  const DWORD count = 1;
  ASSERT_EQ(EnvWriteHklmValue(kEnvBinderyKey, kEnvBinderyValue, &count, sizeof count, REG_DWORD), 1);
  ASSERT_EQ(EnvWriteHklmValue(kEnvPreviewKey, kEnvPreviewValue, &count, sizeof count, REG_DWORD), 1);
  // The context was built before these registry values were written, so the state bytes must be
  // computed again to pick them up.
  DmSetStateBytes(ctx_);
#if defined(VRAX_BUILD_UI)
  const uint64_t expected = 1;
#else
  const uint64_t expected = 0;
#endif
  EXPECT_EQ(Get(ctx_, kItmId_vdmJBInstalled), expected);
  EXPECT_EQ(Get(ctx_, kItmId_vdmPLInstalled), expected);
}

TEST_F(DmDefaultsTest, CreateWithoutContextAndLeavesTheContextsBuffer) {
  EXPECT_EQ(DmCreateDefaultSettings(nullptr, 0), nullptr);
  uint8_t* own = ctx_->settings;
  std::vector<uint8_t> before(own, own + DmGetSettingsSize());
  ItmSetValue(ctx_, kItmId_dmCopies, 5);
  // The snapshot has to follow the change to 5 copies. The context must then keep 5 while the
  // fresh buffer shows 1, which proves the new buffer is built from defaults and not cloned from
  // the context.
  before.assign(own, own + DmGetSettingsSize());
  uint8_t* fresh = DmCreateDefaultSettings(ctx_, 0);
  ASSERT_NE(fresh, nullptr);
  EXPECT_EQ(ctx_->settings, own);
  EXPECT_EQ(memcmp(own, before.data(), before.size()), 0);
  EXPECT_EQ(At<int16_t>(fresh, offsetof(DEVMODEW, dmCopies)), 1);
  // The caller owns the buffer DmCreateDefaultSettings returns and releases it with EnvFreeMemory.
  EnvFreeMemory(fresh);
}

// Which source a fresh buffer takes, by kind and by what the printer stores. Kind 3 resets
// first and still takes a compatible stored device mode over the reset one.
TEST_F(DmDefaultsTest, PrinterDefaultDeviceModeBySourceAndKind) {
  StoreDefault(OwnWithCopies7());
  // Every kind ends with the stored 7 copies, so the kinds are told apart by the driver code,
  // expected for 1 and 3 only.
  struct Case { int kind; int16_t copies; bool otherCode; } cases[] = {
      {0, 7, false}, {1, 7, true}, {2, 7, false}, {3, 7, true},
  };
  for (const Case& c : cases) {
    // The text outlives each fresh buffer because it is kept with the printer. Without this
    // clearing, the code written for kind 1 would still be there when kind 2 expects none.
    ItmSetItemText(ctx_, ItmFindById(ctx_, kItmId_vdmOther), u"");
    uint8_t* fresh = DmCreateDefaultSettings(ctx_, c.kind);
    ASSERT_NE(fresh, nullptr);
    EXPECT_EQ(At<int16_t>(fresh, offsetof(DEVMODEW, dmCopies)), c.copies) << "kind " << c.kind;
    // vdmOther lives with the printer (area 2): fresh buffers start without it, and only a
    // recompute writes the driver code.
    const std::u16string other = OnBuffer(fresh, [&] { return Text(ctx_, kItmId_vdmOther); });
    EXPECT_EQ(!other.empty(), c.otherCode) << "kind " << c.kind;
    const std::u16string version = OnBuffer(fresh, [&] { return Text(ctx_, kItmId_wdmDriverVersion); });
#if defined(VRAX_BUILD_GR)
    // The renderer leaves the work items of a loaded default alone.
    EXPECT_EQ(version, c.kind == 3 ? u"7.60" : u"") << "kind " << c.kind;
#else
    EXPECT_EQ(version, u"7.60") << "kind " << c.kind;
#endif
    EnvFreeMemory(fresh);
  }
}

TEST_F(DmDefaultsTest, IncompatiblePrinterDefaultIsNotUsed) {
  // Two separate mismatches are tried: a private version of 318, and a public part of 212 bytes
  // instead of 220. Copies of 1 rather than 7 show that the stored mode was passed over.
  std::vector<uint8_t> old_version = OwnWithCopies7();
  const uint32_t v318 = 318;
  memcpy(old_version.data() + kDmOffPrivVersion, &v318, sizeof v318);
  std::vector<uint8_t> short_public = OwnWithCopies7();
  const uint16_t size212 = 212;
  memcpy(short_public.data() + offsetof(DEVMODEW, dmSize), &size212, sizeof size212);
  // The length is cut to match the sizes the header now declares, 212 + 1016 = 1228. The bytes
  // themselves are not shifted, so offset 212 still holds the last eight public bytes.
  short_public.resize(212 + 1016);
  for (const auto& stored : {old_version, short_public}) {
    StoreDefault(stored);
    uint8_t* fresh = DmCreateDefaultSettings(ctx_, 0);
    ASSERT_NE(fresh, nullptr);
    EXPECT_EQ(At<int16_t>(fresh, offsetof(DEVMODEW, dmCopies)), 1);
    EXPECT_TRUE(DmCheckAreaHeader(fresh));
    EnvFreeMemory(fresh);
  }
}

TEST_F(DmDefaultsTest, InterfaceBuildResetKeepsLockedSource) {
  ItmSetValue(ctx_, kItmId_vdmLock000InfoBitTray, 1);
  // Source 3 differs from the model's default of 7, so the value after the reset shows whether the
  // lock was honoured.
  ItmSetValue(ctx_, kItmId_dmDefaultSource, 3);
  DmResetToModelDefaults(ctx_);
#if defined(VRAX_BUILD_EXC)
  EXPECT_EQ(GetI16(ctx_, kItmId_dmDefaultSource), 3);
#else
  EXPECT_EQ(GetI16(ctx_, kItmId_dmDefaultSource), 7);
#endif
}

TEST_F(DmDefaultsTest, ResetRestoresChangedFields) {
  // Each value set here differs from its default of 1, so a reset that skipped one of the fields
  // would be noticed.
  ItmSetValue(ctx_, kItmId_dmCopies, 9);
  ItmSetValue(ctx_, kItmId_dmOrientation, 2);
  ItmSetValue(ctx_, kItmId_vdmCallSrc, 0);
  DmResetToDefaults(ctx_);
  EXPECT_EQ(GetI16(ctx_, kItmId_dmCopies), 1);
  EXPECT_EQ(GetI16(ctx_, kItmId_dmOrientation), 1);
  EXPECT_EQ(Get(ctx_, kItmId_vdmCallSrc), 1u);
  EXPECT_EQ(GetI16(ctx_, kItmId_dmSize), 220) << "the header the model walk zeroed is back";
}

// A device mode shorter than ours gets only the fields it holds.
TEST_F(DmDefaultsTest, PublicDefaultsStayWithinTheDeclaredSize) {
  // The last eight bytes are a guard behind the declared 188. The form name ends at 166 and so
  // fits, while dmICMMethod at 188 is the first field that must not be written.
  std::vector<uint8_t> dm(188 + 8, 0xAB);
  auto* d = reinterpret_cast<DEVMODEW*>(dm.data());
  // The size must be set before the call, because the fill pattern would otherwise declare 0xABAB,
  // or 43947 bytes.
  d->dmSize = 188;
  DmSetPublicDefaults(d, ctx_);
  EXPECT_EQ(d->dmSize, 188) << "a short device mode keeps its size";
  EXPECT_EQ(d->dmCopies, 1);
  EXPECT_EQ(std::u16string(d->dmFormName), u"A4");
  for (size_t i = 188; i < dm.size(); ++i) EXPECT_EQ(dm[i], 0xAB) << "byte " << i;
}

}  // namespace
