// Construction and release of driver contexts on the sample printer: creation flags and
// modes, partial contexts, the failed model load, the saved copy's own font lists, the
// release types, a construction failing at each of its steps, and a long create/release loop.
#include <gtest/gtest.h>

#include <cstring>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "common/items/dm_layout.h"
#include "common/items/itm_stack.h"
#include "common/items/itm_store.h"
#include "common/items/itm_table.h"
#include "common/model/mdl_load.h"
#include "common/store/env_context.h"
#include "common/store/env_context_cache.h"
#include "common/store/env_memory.h"
#include "common/store/env_model_list.h"
#include "common/store/env_paths.h"
#include "common/store/stg_device.h"
#include "tests/store/context_fixture.h"
#include "vxp/file.h"

namespace {

using env_test::ContextTest;

// The template every context copies carries the build's record and a zero-filled work block;
// no context shares either with it.
TEST(EnvTemplateContext, HoldsStaticRecordAndZeroWorkBlock) {
  const DriverContext* tpl = ItmGetTemplateContext();
  EXPECT_EQ(tpl->modelRecord, &g_EnvModelRecord);
  ASSERT_NE(tpl->work, nullptr);
  WorkBlock zero;
  memset(&zero, 0, sizeof zero);
  EXPECT_EQ(memcmp(tpl->work, &zero, sizeof zero), 0);
  EXPECT_EQ(tpl->printer, nullptr);
  EXPECT_EQ(tpl->modelImage, nullptr);
  EXPECT_EQ(tpl->settings, nullptr);
}

constexpr int kDeviceFontRow = 68;
constexpr int kFontSubstRow = 128;

// Gives the current settings a list of rows, each byte set to fill; returns the block.
uint8_t* GiveList(DriverContext* ctx, uint32_t count_id, uint32_t buffer_id, int rows,
                  int row_bytes, uint8_t fill) {
  auto* block = static_cast<uint8_t*>(EnvAllocZeroed(rows * row_bytes));
  memset(block, fill, static_cast<size_t>(rows) * row_bytes);
  uint32_t handle = ItmAttachFontBuffer(ctx, block);
  ItmSetValue(ctx, count_id, static_cast<uint64_t>(rows));
  ItmSetValue(ctx, buffer_id, handle);
  return block;
}

// All three lists: device fonts 2 rows of 0x11, option fonts 1 row of 0x22, substitution 3
// rows of 0x33.
void GiveAllLists(DriverContext* ctx, uint8_t* blocks[3]) {
  blocks[0] = GiveList(ctx, kItmId_vdmDeviceFontNum, kItmId_vdmDeviceFont, 2, kDeviceFontRow, 0x11);
  blocks[1] = GiveList(ctx, kItmId_vdmOptionFontNum, kItmId_vdmOptionFont, 1, kDeviceFontRow, 0x22);
  blocks[2] = GiveList(ctx, kItmId_vdmFontTableNum, kItmId_vdmFontTable, 3, kFontSubstRow, 0x33);
}

bool AllBytes(const void* block, size_t bytes, uint8_t value) {
  const auto* p = static_cast<const uint8_t*>(block);
  for (size_t k = 0; k < bytes; ++k)
    if (p[k] != value) return false;
  return true;
}

void* SavedList(const DriverContext* ctx, uint32_t buffer_id) {
  return ItmGetFontBuffer(ctx, static_cast<uint32_t>(ItmGetSavedValue(ctx, buffer_id, nullptr)));
}

TEST_F(ContextTest, CreationFlagsAreStoredAsTheCallerKind) {
  struct Case {
    uint32_t flags;
    int32_t sharedSwitch;
    uint32_t stored;
  } cases[] = {
      {kEnvFlagRenderer, 0, kEnvFlagRendererStored},
      {kEnvFlagUi, 0, kEnvFlagUi},
      {kEnvFlagUi, 1, 0x80040000u},
      {kEnvFlagDevcaps, 0, kEnvFlagDevcaps},
      // The switch is added first, so the renderer's flag no longer stands alone.
      {kEnvFlagRenderer, 1, kEnvFlagRenderer | kEnvCreateSharedFolder},
  };
  for (const Case& c : cases) {
    g_EnvSharedFolderSwitch = c.sharedSwitch;
    DriverContext* ctx = EnvCreateContext(printer_, printer_, c.flags);
    ASSERT_NE(ctx, nullptr);
    EXPECT_EQ(ctx->work->creationFlags, c.stored) << std::hex << c.flags << " " << c.sharedSwitch;
    EnvReleaseContextWithType(ctx, kEnvReleaseDestroy);
  }
}

// The install-event switch belongs to the thread that runs the event: a context another thread
// builds meanwhile keeps its own data folder, and the switch is back off when the scope ends,
// however it ends.
TEST_F(ContextTest, InstallEventScopeIsPerThreadAndRestored) {
  auto flags_of_new_context = [this] {
    DriverContext* ctx = EnvCreateContext(printer_, printer_, kEnvFlagUi);
    if (!ctx) return 0u;
    const uint32_t flags = ctx->work->creationFlags;
    EnvReleaseContextWithType(ctx, kEnvReleaseDestroy);
    return flags;
  };
  ASSERT_EQ(g_EnvSharedFolderSwitch, 0);
  {
    EnvSharedFolderScope outer;
    { EnvSharedFolderScope inner; }
    EXPECT_EQ(flags_of_new_context(), kEnvFlagUi | kEnvCreateSharedFolder);
    uint32_t other_thread = 0;
    std::thread([&] { other_thread = flags_of_new_context(); }).join();
    EXPECT_EQ(other_thread, kEnvFlagUi);
  }
  EXPECT_EQ(g_EnvSharedFolderSwitch, 0);
  try {
    EnvSharedFolderScope scope;
    throw std::runtime_error("install step");
  } catch (const std::runtime_error&) {
  }
  EXPECT_EQ(g_EnvSharedFolderSwitch, 0);
  EXPECT_EQ(flags_of_new_context(), kEnvFlagUi);
}

TEST_F(ContextTest, ModeWordSetsMutexAdminAndMode) {
  struct Case {
    uint16_t mode;
    int32_t mutex;
    int32_t admin;
    uint16_t contextMode;
    bool full;
  } cases[] = {
      {kEnvModeUi, 1, 1, kEnvModeUi, true},
      {kEnvModeNoMutex | kEnvModeNoAdminCheck, 0, 0, kEnvModeUi, true},
      {kEnvModeNoMutex, 0, 1, kEnvModeUi, true},
      {kEnvModeNoAdminCheck, 1, 0, kEnvModeUi, true},
      {kEnvModeHelpLanguage, 1, 1, kEnvModeHelpLanguage, true},
      {kEnvLastFullMode, 1, 1, kEnvLastFullMode, true},
      {kEnvModeLoadDevice | kEnvModeRecordDriverName, 1, 1, kEnvModeRecordDriverName, true},
      {kEnvLastFullMode + 1, 1, 1, kEnvLastFullMode + 1, false},
      {kEnvModeNoMutex | kEnvModeNoAdminCheck | kEnvModeMask, 0, 0, kEnvModeMask, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode);
    DriverContext* ctx = EnvCreateContextWithFlags(printer_, printer_, c.mode, kEnvFlagUi);
    ASSERT_NE(ctx, nullptr);
    const WorkBlock* w = ctx->work;
    EXPECT_EQ(w->useGlobalMutex, c.mutex);
    EXPECT_EQ(w->adminCheck, c.admin);
    EXPECT_EQ(w->contextMode, c.contextMode);
    EXPECT_EQ(ctx->modelImage != nullptr, c.full);
    EXPECT_EQ(ctx->settings != nullptr, c.full);
    // Every context has a whole WorkBlock, whatever its mode.
    EXPECT_EQ(std::u16string(w->languageSection), u"us");
    EXPECT_NE(w->ucfModules, nullptr);
    EXPECT_NE(w->savedSettings, nullptr);
    EXPECT_NE(w->printerDefaultSettings, nullptr);
    for (uint8_t* level : w->stackBuffers) EXPECT_NE(level, nullptr);
    EnvReleaseContextWithType(ctx, kEnvReleaseDestroy);
  }
}

TEST_F(ContextTest, FullContextOwnsItsCopiesAndSharesTheRest) {
  DriverContext* ctx = EnvCreateContext(printer_, printer_, kEnvFlagUi);
  ASSERT_NE(ctx, nullptr);
  const DriverContext* tpl = ItmGetTemplateContext();
  EXPECT_EQ(ctx->printer, printer_);
  EXPECT_EQ(ctx->printer2, printer_);
  EXPECT_EQ(ctx->pageId, 0u);
  ASSERT_NE(ctx->itemTable, nullptr);
  EXPECT_NE(ctx->itemTable, tpl->itemTable);
  EXPECT_EQ(static_cast<int16_t>(ctx->itemTable->count), kItmItemCount);
  EXPECT_EQ(ctx->symbols, tpl->symbols);
  EXPECT_EQ(ctx->options1, tpl->options1);
  EXPECT_EQ(ctx->messages, tpl->messages);
  ASSERT_NE(ctx->modelRecord, nullptr);
  EXPECT_NE(ctx->modelRecord, &g_EnvModelRecord);
  EXPECT_EQ(ctx->modelRecord->modelNumber, g_EnvModelRecord.modelNumber);
  EXPECT_EQ(ctx->resModule1, nullptr);
  EXPECT_TRUE(DmCheckAreaHeader(ctx->settings));
  EXPECT_NE(ctx->work->evalStack, nullptr);
  // The printer record was cached at creation, and the saved copy is the loaded settings.
  EXPECT_EQ(std::u16string(ctx->work->printerName), u"Sample");
  EXPECT_EQ(std::u16string(ctx->work->driverName), vrax_test::kSampleDriverName);
  EXPECT_NE(EnvFindModelListEntry(ctx, ctx->work->driverName), nullptr);
  EXPECT_EQ(ctx->work->modelFlags, 0u);
  EXPECT_EQ(ctx->work->connectionState, 2);
  // The saved copy holds its own duplicates of the loaded font lists: equal but for their
  // buffer handles.
  std::vector<uint8_t> saved(ctx->work->savedSettings,
                             ctx->work->savedSettings + DmGetSettingsSize());
  for (uint32_t id : {kItmId_vdmDeviceFont, kItmId_vdmOptionFont, kItmId_vdmFontTable}) {
    const SettingItem* row = ItmFindById(ctx, id);
    ASSERT_NE(row, nullptr);
    memcpy(DmGetItemAddress(saved.data(), row), ItmGetItemAddress(ctx, row),
           ItmDescSize(row->descriptor));
  }
  EXPECT_EQ(memcmp(saved.data(), ctx->settings, DmGetSettingsSize()), 0);
  EnvReleaseContextWithType(ctx, kEnvReleaseDestroy);
}

TEST_F(ContextTest, ContextFromCallersPrinterRecordLeavesTheRecordAlone) {
  PRINTER_INFO_2W info = {};
  std::u16string name = u"Sample", driver = vrax_test::kSampleDriverName;
  info.pPrinterName = name.data();
  info.pDriverName = driver.data();
  DriverContext* ctx = EnvCreateContextFromPrinterInfo(printer_, printer_, kEnvFlagUi, &info);
  ASSERT_NE(ctx, nullptr);
  EXPECT_EQ(std::u16string(ctx->work->printerName), u"Sample");
  EXPECT_EQ(info.pPrinterName, name.data());
  EnvReleaseContextWithType(ctx, kEnvReleaseDestroy);
}

TEST_F(ContextTest, MissingModelGivesNullAndParksNothing) {
  MdlFreeModelCache();
  std::u16string dir = vrax_test::SampleDriverDirectory();
  ASSERT_TRUE(DeleteFileW((dir + u"\\QX19M170.VMD").c_str()));
  DeleteFileW((dir + u"\\QX19M170.BCS").c_str());
  EXPECT_EQ(EnvCreateContext(printer_, printer_, kEnvFlagUi), nullptr);
  EXPECT_EQ(Live(), 0);
  EXPECT_EQ(EnvCountCachedContexts(0), 0);
  // A partial context needs no model.
  DriverContext* ctx = EnvCreateContextWithFlags(printer_, printer_, 4, kEnvFlagUi);
  ASSERT_NE(ctx, nullptr);
  EnvReleaseContextWithType(ctx, kEnvReleaseDestroy);
}

TEST_F(ContextTest, SavedCopyKeepsItsOwnFontLists) {
  DriverContext* ctx = EnvCreateContext(printer_, printer_, kEnvFlagUi);
  ASSERT_NE(ctx, nullptr);
  uint8_t* current[3];
  GiveAllLists(ctx, current);
  ASSERT_EQ(EnvDupContextFontTables(ctx), 1);
  struct List {
    uint32_t countId, bufferId;
    uint64_t rows;
    int rowBytes;
    uint8_t fill;
  } lists[] = {{kItmId_vdmDeviceFontNum, kItmId_vdmDeviceFont, 2, kDeviceFontRow, 0x11},
               {kItmId_vdmOptionFontNum, kItmId_vdmOptionFont, 1, kDeviceFontRow, 0x22},
               {kItmId_vdmFontTableNum, kItmId_vdmFontTable, 3, kFontSubstRow, 0x33}};
  for (int k = 0; k < 3; ++k) {
    const List& l = lists[k];
    void* saved = SavedList(ctx, l.bufferId);
    ASSERT_NE(saved, nullptr);
    EXPECT_NE(saved, current[k]);
    EXPECT_EQ(ItmGetSavedValue(ctx, l.countId, nullptr), l.rows);
    memset(current[k], 0x7F, l.rows * l.rowBytes);  // changing the current list...
  }
  StgFreeFontTableBuffers(ctx);  // ...and freeing it
  for (const List& l : lists) {
    EXPECT_EQ(ItmGetValue(ctx, l.bufferId, nullptr), 0u);
    void* saved = SavedList(ctx, l.bufferId);
    ASSERT_NE(saved, nullptr);
    EXPECT_TRUE(AllBytes(saved, l.rows * l.rowBytes, l.fill));
  }
  EXPECT_EQ(EnvFreeContextFontTables(ctx), 1);
  for (const List& l : lists) EXPECT_EQ(SavedList(ctx, l.bufferId), nullptr);
  EnvReleaseContextWithType(ctx, kEnvReleaseDestroy);
}

TEST_F(ContextTest, DuplicateNeverReadsPastTheListBlock) {
  DriverContext* ctx = EnvCreateContext(printer_, printer_, kEnvFlagUi);
  ASSERT_NE(ctx, nullptr);
  GiveList(ctx, kItmId_vdmDeviceFontNum, kItmId_vdmDeviceFont, 2, kDeviceFontRow, 0x11);
  ItmSetValue(ctx, kItmId_vdmDeviceFontNum, 50);  // the count claims more rows than the block has
  // The option fonts loaded from the model lose their buffer; their count stays.
  ItmFreeFontBuffer(ctx, static_cast<uint32_t>(ItmGetValue(ctx, kItmId_vdmOptionFont, nullptr)));
  ItmSetValue(ctx, kItmId_vdmOptionFont, 0);
  ASSERT_EQ(EnvDupContextFontTables(ctx), 1);
  EXPECT_EQ(ItmGetSavedValue(ctx, kItmId_vdmDeviceFontNum, nullptr), 2u);
  // A list without a buffer is kept as count 0 and no buffer.
  EXPECT_EQ(ItmGetSavedValue(ctx, kItmId_vdmOptionFontNum, nullptr), 0u);
  EXPECT_EQ(ItmGetSavedValue(ctx, kItmId_vdmOptionFont, nullptr), 0u);
  // A second copy replaces the first copy's lists instead of losing them.
  ASSERT_EQ(EnvDupContextFontTables(ctx), 1);
  EXPECT_NE(SavedList(ctx, kItmId_vdmDeviceFont), nullptr);
  EnvReleaseContextWithType(ctx, kEnvReleaseDestroy);
}

TEST_F(ContextTest, FontTableCallsWithoutSavedCopyAnswerZero) {
  EXPECT_EQ(EnvDupContextFontTables(nullptr), 0);
  EXPECT_EQ(EnvFreeContextFontTables(nullptr), 0);
  DriverContext bare = {};
  EXPECT_EQ(EnvDupContextFontTables(&bare), 0);
  EXPECT_EQ(EnvFreeContextFontTables(&bare), 0);
  // A partial context has a saved copy but no settings: nothing to copy, still 1.
  DriverContext* ctx = EnvCreateContextWithFlags(printer_, printer_, 4, kEnvFlagUi);
  ASSERT_NE(ctx, nullptr);
  EXPECT_EQ(EnvDupContextFontTables(ctx), 1);
  EnvReleaseContextWithType(ctx, kEnvReleaseDestroy);
}

TEST_F(ContextTest, ReleaseTypeOneLeavesTheCurrentListsToTheCaller) {
  DriverContext* ctx = EnvCreateContext(printer_, printer_, kEnvFlagUi);
  ASSERT_NE(ctx, nullptr);
  uint8_t* current[3];
  GiveAllLists(ctx, current);
  ASSERT_EQ(EnvDupContextFontTables(ctx), 1);
  EnvReleaseContextWithType(ctx, kEnvReleaseKeepFonts);
  EXPECT_EQ(Live(), 0);
  EXPECT_EQ(EnvCountCachedContexts(0), 0);
  // Still ours: readable, and freed here exactly once (the sanitizer build checks both).
  EXPECT_TRUE(AllBytes(current[0], 2 * kDeviceFontRow, 0x11));
  EXPECT_TRUE(AllBytes(current[1], kDeviceFontRow, 0x22));
  EXPECT_TRUE(AllBytes(current[2], 3 * kFontSubstRow, 0x33));
  for (uint8_t* block : current) EnvFreeMemory(block);
}

TEST_F(ContextTest, EveryReleaseTypeFreesEachListOnce) {
  // Lists in the current settings, in the saved copy, replaced in a transaction and kept as
  // the replaced substitution table: the sanitizer build reports a double free or a leak.
  for (int type : {kEnvReleasePark, kEnvReleaseParkDevcaps, kEnvReleaseDestroy, 2, 7}) {
    SCOPED_TRACE(type);
    DriverContext* ctx = EnvCreateContext(printer_, printer_, kEnvFlagUi);
    ASSERT_NE(ctx, nullptr);
    uint8_t* current[3];
    GiveAllLists(ctx, current);
    ASSERT_EQ(EnvDupContextFontTables(ctx), 1);
    uint32_t old_table = static_cast<uint32_t>(ItmGetValue(ctx, kItmId_vdmFontTable, nullptr));
    ItmKeepReplacedFontTable(ctx, old_table, 3);
    uint8_t* in_force =
        GiveList(ctx, kItmId_vdmFontTableNum, kItmId_vdmFontTable, 1, kFontSubstRow, 0x44);
    ASSERT_EQ(ItmPushSettings(ctx), 1);
    EnvReleaseContextWithType(ctx, type);
    EnvPurgeContextCache(1);
    EXPECT_EQ(Live(), 0);
    if (type != kEnvReleasePark && type != kEnvReleaseParkDevcaps &&
        type != kEnvReleaseDestroy) {
      // The lists in force are the caller's; the kept 0x33 table went with the context.
      EXPECT_TRUE(AllBytes(in_force, kFontSubstRow, 0x44));
      EnvFreeMemory(current[0]);
      EnvFreeMemory(current[1]);
      EnvFreeMemory(in_force);
    }
  }
}

TEST_F(ContextTest, ConstructionFailingAtEachStepFreesEverything) {
  struct Case {
    uint16_t mode;
    int minSteps;  // allocation steps a construction of this mode takes at least
  } cases[] = {{0, 12}, {4, 9}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode);
    int failures = 0;
    bool completed = false;
    for (int n = 1; n < 500 && !completed; ++n) {
      EnvFailContextStep(n);
      DriverContext* ctx = EnvCreateContextWithFlags(printer_, printer_, c.mode, kEnvFlagUi);
      bool pending = EnvContextFailurePending() != 0;
      EnvFailContextStep(0);
      EXPECT_EQ(EnvCountCachedContexts(0), 0);
      if (!ctx) {
        EXPECT_FALSE(pending);
        EXPECT_EQ(Live(), 0) << "step " << n;
        ++failures;
        continue;
      }
      EnvReleaseContextWithType(ctx, kEnvReleaseDestroy);
      completed = pending;
    }
    EXPECT_TRUE(completed);
    EXPECT_GE(failures, c.minSteps);
  }
}

TEST_F(ContextTest, TenThousandContextsComeAndGoWithoutALeak) {
  for (int k = 0; k < 10000; ++k) {
    DriverContext* ctx = EnvCreateContext(printer_, printer_, kEnvFlagUi);
    ASSERT_NE(ctx, nullptr) << k;
    EnvReleaseContextWithType(ctx, kEnvReleaseDestroy);
  }
  EXPECT_EQ(Live(), 0);
  EXPECT_EQ(MdlCachedImageCount(), 1u);
}

TEST_F(ContextTest, NullReleaseDoesNothing) {
  for (int type : {kEnvReleasePark, kEnvReleaseKeepFonts, kEnvReleaseParkDevcaps,
                   kEnvReleaseDestroy}) {
    EnvDisposeContext(nullptr, type);
  }
  EnvReleaseContext(nullptr);
  EXPECT_EQ(Live(), 0);
}

TEST_F(ContextTest, DupPrinterNameCopiesTheName) {
  WCHAR* name = EnvDupPrinterName(printer_);
  ASSERT_NE(name, nullptr);
  EXPECT_EQ(std::u16string(name), u"Sample");
  EnvFreeMemory(name);
  EXPECT_EQ(EnvDupPrinterName(nullptr), nullptr);
}

}  // namespace
