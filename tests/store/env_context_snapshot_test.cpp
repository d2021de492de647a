// A context whose model-default walk was served by a reset snapshot holds exactly what one
// built the long way holds: for the bare printer, for one with stored device settings, after
// the model file changed (and the process dropped its images), on a second machine, and
// across threads.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "common/base/context.h"
#include "common/items/dm_defaults.h"
#include "common/items/dm_layout.h"
#include "common/items/itm_ids.h"
#include "common/items/itm_store.h"
#include "common/items/itm_table.h"
#include "common/model/mdl_load.h"
#include "common/store/env_context.h"
#include "common/store/env_memory.h"
#include "common/store/env_spooler.h"
#include "common/store/stg_device.h"
#include "ui64/engine/common/ui_services.h"
#include "tests/store/context_fixture.h"
#include "tests/support/sample_printer.h"
#include "tests/support/test_machine.h"
#include "vxp/machine.h"
#include "vxp/spool.h"

namespace reset_snapshot_test {

struct ContextDeleter {
  void operator()(DriverContext* ctx) const { EnvReleaseContextWithType(ctx, kEnvReleaseDestroy); }
};
using ContextPtr = std::unique_ptr<DriverContext, ContextDeleter>;

// What a context holds after construction, pointers left out.
struct Held {
  std::vector<uint8_t> settings, saved, printerDefault;
  std::vector<SettingItem> rows;
  std::u16string scratch, language, driver, model;
  uint32_t stateFlags = 0;
  int32_t changed = 0;
};

std::vector<uint8_t> Bytes(const uint8_t* p) {
  return p ? std::vector<uint8_t>(p, p + DmGetSettingsSize()) : std::vector<uint8_t>();
}

Held Take(const DriverContext* ctx) {
  Held h;
  const WorkBlock* w = ctx->work;
  h.settings = Bytes(ctx->settings);
  h.saved = Bytes(w->savedSettings);
  h.printerDefault = Bytes(w->printerDefaultSettings);
  for (int64_t k = 0; k < ctx->itemTable->count; ++k) {
    SettingItem row = ctx->itemTable->rows[k];
    row.refs = nullptr;
    h.rows.push_back(row);
  }
  h.scratch.assign(w->scratchText, w->scratchText + kWorkScratchChars);
  h.language = w->languageSection;
  h.driver = w->driverName;
  h.model = w->modelName;
  h.stateFlags = w->stateFlags;
  h.changed = w->settingsChanged;
  return h;
}

void ExpectSame(const Held& a, const Held& b) {
  EXPECT_EQ(a.settings, b.settings);
  EXPECT_EQ(a.saved, b.saved);
  EXPECT_EQ(a.printerDefault, b.printerDefault);
  ASSERT_EQ(a.rows.size(), b.rows.size());
  for (size_t k = 0; k < a.rows.size(); ++k) {
    EXPECT_EQ(memcmp(&a.rows[k], &b.rows[k], sizeof(SettingItem)), 0) << "row of item "
                                                                      << a.rows[k].id;
  }
  EXPECT_EQ(a.scratch, b.scratch);
  EXPECT_EQ(a.language, b.language);
  EXPECT_EQ(a.driver, b.driver);
  EXPECT_EQ(a.model, b.model);
  EXPECT_EQ(a.stateFlags, b.stateFlags);
  EXPECT_EQ(a.changed, b.changed);
}

class ResetSnapshotTest : public env_test::ContextTest {
 protected:
  void SetUp() override {
    env_test::ContextTest::SetUp();
    DmForgetResetSnapshots();
  }
  void TearDown() override {
    DmUseResetSnapshots(1);
    DmForgetResetSnapshots();
    env_test::ContextTest::TearDown();
  }

  Held Build(HANDLE printer, bool snapshots) {
    DmUseResetSnapshots(snapshots ? 1 : 0);
    ContextPtr ctx(EnvCreateContext(printer, printer, kEnvFlagUi));
    DmUseResetSnapshots(1);
    EXPECT_NE(ctx, nullptr);
    return ctx ? Take(ctx.get()) : Held{};
  }

  // The long way, the context that leaves a snapshot, and one served by it: all the same.
  // A new context walks every item (for settings of its own, or for its printer default's
  // copy), and the work items when its settings start from the printer's stored default device
  // mode: how many walks of each the served context took from a snapshot, where given.
  void ExpectShortcutMatches(HANDLE printer, int64_t item_walks = 1, int64_t work_walks = -1) {
    const Held long_way = Build(printer, false);
    const Held first = Build(printer, true);
    const int64_t uses = DmResetSnapshotUses();
    const int64_t work_uses = DmWorkSnapshotUses();
    const Held served = Build(printer, true);
    EXPECT_EQ(DmResetSnapshotUses(), uses + item_walks) << "the item walk's snapshot";
    if (work_walks >= 0) {
      EXPECT_EQ(DmWorkSnapshotUses(), work_uses + work_walks) << "the work items' snapshot";
    }
    ExpectSame(long_way, first);
    ExpectSame(long_way, served);
  }
};

TEST_F(ResetSnapshotTest, BarePrinterMatchesTheLongWay) { ExpectShortcutMatches(printer_); }

TEST_F(ResetSnapshotTest, StoredDefaultDeviceModeMatchesTheLongWay) {
  // A printer default with settings of its own: the work items are walked from it.
  {
    ContextPtr ctx(EnvCreateContext(printer_, printer_, kEnvFlagUi));
    ASSERT_NE(ctx, nullptr);
    ItmSetValue(ctx.get(), kItmId_dmOrientation, 2);
    PRINTER_INFO_2W* info = static_cast<PRINTER_INFO_2W*>(EnvGetPrinterInfo(printer_, 2));
    ASSERT_NE(info, nullptr);
    info->pDevMode = DmGetDevmode(ctx.get());
    info->pSecurityDescriptor = nullptr;
    ASSERT_TRUE(SetPrinterW(printer_, 2, reinterpret_cast<BYTE*>(info), 0));
    EnvFreeMemory(info);
  }
  ASSERT_EQ(UiHasPrinterDefaultDevmode(printer_), 1);
#if defined(VRAX_BUILD_GR)
  ExpectShortcutMatches(printer_, 0, 0);  // the renderer's build does not walk the work items
#else
  ExpectShortcutMatches(printer_, 0, 1);
#endif
  ContextPtr ctx(EnvCreateContext(printer_, printer_, kEnvFlagUi));
  ASSERT_NE(ctx, nullptr);
#if !defined(VRAX_BUILD_GR)
  EXPECT_EQ(ItmGetValue(ctx.get(), kItmId_dmOrientation, nullptr), 2u);
#endif
}

TEST_F(ResetSnapshotTest, StoredDeviceSettingsStillApplyAfterTheCopy) {
  {
    ContextPtr ctx(EnvCreateContext(printer_, printer_, kEnvFlagUi));
    ASSERT_NE(ctx, nullptr);
    ItmSetValue(ctx.get(), kItmId_vdmPrinterMemory, 256);
    ItmSetValue(ctx.get(), kItmId_vdmPrnMethod, 1);
    ASSERT_EQ(StgSaveItems(printer_, ctx.get(), kStgClassDevice, kStgSaveForce), 1);
  }
  ExpectShortcutMatches(printer_);
  ContextPtr ctx(EnvCreateContext(printer_, printer_, kEnvFlagUi));
  ASSERT_NE(ctx, nullptr);
  EXPECT_EQ(ItmGetValue(ctx.get(), kItmId_vdmPrinterMemory, nullptr), 256u);
}

TEST_F(ResetSnapshotTest, ChangedModelFileGivesTheNewModelsDefaults) {
  const Held before = Build(printer_, true);
  Build(printer_, true);  // served by the snapshot of the old image
  ContextPtr portrait(EnvCreateContext(printer_, printer_, kEnvFlagUi));
  ASSERT_NE(portrait, nullptr);
  EXPECT_EQ(ItmGetValue(portrait.get(), kItmId_dmOrientation, nullptr), 1u);
  portrait.reset();
  // The model now defaults to landscape; its cache file goes, and the process drops its
  // images, as a driver upgrade does.
  const std::u16string dir = vrax_test::SampleDriverDirectory();
  const std::string vmd = machine_.Map((dir + u"\\QX19M170.VMD").c_str());
  std::string text = vrax_test::TestMachine::ReadFile(vmd);
  const std::string from = "*DefaultQLX_RADIOLIST_1: IDC_ORIENTATION_PORTRAIT";
  const size_t at = text.find(from);
  ASSERT_NE(at, std::string::npos);
  text.replace(at, from.size(), "*DefaultQLX_RADIOLIST_1: IDC_ORIENTATION_LANDSCAPE");
  vrax_test::TestMachine::WriteFile(vmd, text);
  std::remove(machine_.Map((dir + u"\\QX19M170.BCS").c_str()).c_str());
  MdlFreeModelCache();
  const Held long_way = Build(printer_, false);
  ExpectShortcutMatches(printer_);
  ExpectSame(long_way, Build(printer_, true));
  EXPECT_NE(before.settings, long_way.settings);
  ContextPtr landscape(EnvCreateContext(printer_, printer_, kEnvFlagUi));
  ASSERT_NE(landscape, nullptr);
  EXPECT_EQ(ItmGetValue(landscape.get(), kItmId_dmOrientation, nullptr), 2u);
}

TEST_F(ResetSnapshotTest, SecondMachineGetsItsOwnStrings) {
  Build(printer_, true);  // a snapshot taken on the first machine
  auto other = std::make_unique<vrax_test::TestMachine>();  // now the current machine
  ASSERT_TRUE(vrax_test::InstallSamplePrinter(u"Other"));
  HANDLE printer = vrax_test::OpenSamplePrinter(u"Other");
  ASSERT_NE(printer, nullptr);
  const int64_t uses = DmResetSnapshotUses();
  const Held served = Build(printer, true);
  EXPECT_EQ(DmResetSnapshotUses(), uses + 1);
  MdlFreeModelCache();
  const Held long_way = Build(printer, false);
  ExpectSame(long_way, served);
  ExpectShortcutMatches(printer);
  ClosePrinter(printer);
  MdlFreeModelCache();
  other.reset();
  VxpSetMachineRoot(machine_.root().c_str());
}

TEST_F(ResetSnapshotTest, ThreadsBuildingAtOnceGetTheSameContext) {
  const Held long_way = Build(printer_, false);
  std::vector<Held> got(4);
  std::vector<std::thread> threads;
  for (size_t t = 0; t < got.size(); ++t) {
    threads.emplace_back([&, t] {
      for (int round = 0; round < 3; ++round) {
        ContextPtr ctx(EnvCreateContext(printer_, printer_, kEnvFlagUi));
        if (ctx) got[t] = Take(ctx.get());
      }
    });
  }
  for (auto& th : threads) th.join();
  for (const Held& h : got) ExpectSame(long_way, h);
}

}  // namespace reset_snapshot_test
