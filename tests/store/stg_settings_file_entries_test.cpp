// Settings files and the stored entries they select: a plain load stores the selected custom
// sizes, stamp and quality entry; a plain save writes their stored forms and gives the current
// settings back; a quality file with a foreign header is rebuilt from the driver's copy; and
// applying a quality entry changes nothing outside the quality class.
#include "common/store/stg_settings_file.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "common/base/context.h"
#include "common/items/dm_layout.h"
#include "common/items/itm_ids.h"
#include "common/items/itm_store.h"
#include "common/items/itm_table.h"
#include "common/store/env_context_cache.h"
#include "common/store/env_paths.h"
#include "common/store/stg_free_size.h"
#include "common/store/stg_quality.h"
#include "common/store/stg_stamps.h"
#include "tests/store/stg_list_fixture.h"
#include "tests/support/sample_printer.h"

namespace {

constexpr WCHAR kPlainFile[] = u"C:\\_vrax\\moved.vst";
// Quality entries 0-2 of the list; the names differ from every shipped file.
constexpr const WCHAR* kQualityFiles[] = {u"C:\\_vrax\\q0.vsr", u"C:\\_vrax\\q1.vsr",
                                          u"C:\\_vrax\\q2.vsr"};
constexpr uint64_t kFirstMacroShown = 135;

class EntriesTest : public list_test::ListTest {
 protected:
  // A new context with the default settings; the cases keep to their own stored entries.
  void Fresh() {
    EnvReleaseContextWithType(ctx_, kEnvReleaseDestroy);
    EnvPurgeContextCache(1);
    ctx_ = EnvCreateContext(printer_, printer_, kEnvFlagUi);
    ASSERT_NE(ctx_, nullptr);
    ItmSetValue(ctx_, kItmId_vdmLanguageID, 1);
  }
  uint64_t Get(uint32_t id) { return ItmGetValue(ctx_, id, nullptr); }
  void Set(uint32_t id, uint64_t value) { ItmSetValue(ctx_, id, value); }
  void SetText(uint32_t id, const WCHAR* text) {
    ItmSetItemText(ctx_, ItmFindById(ctx_, id), text);
  }
  const WCHAR* Ini() { return EnvGetSettingsIniPath(ctx_); }
  const WCHAR* DriverSection() { return EnvGetDriverName(ctx_); }
  const WCHAR* PrinterSection() { return EnvGetPrinterSectionName(ctx_); }

  void AddQualityEntries() {
    for (const WCHAR* file : kQualityFiles) ASSERT_EQ(StgAddQualityEntry(file, u"q", ctx_), 1);
  }
  void SelectMacro(int32_t n) {
    Set(kItmId_vdmUseUserMacro, 1);
    ItmSetShownValue(ctx_, kItmId_vdmUserPrintMacro, kFirstMacroShown + n);
  }
  void SelectStamp(uint64_t n) {
    Set(kItmId_vdmFuncSelectWaterMark, 1);
    Set(kItmId_vdmWmID, n);
  }
  std::vector<uint8_t> Settings() {
    return std::vector<uint8_t>(ctx_->settings, ctx_->settings + DmGetSettingsSize());
  }
};

// One selected entry: how it is selected, the key the plain file and the store share, and where
// its stored form is kept.
struct EntryCase {
  const char* what;
  std::function<void()> select;
  const WCHAR* file_key;  // in the plain file
  const WCHAR* store_key;  // in the stored entry
  std::function<const WCHAR*()> store_file;
  const WCHAR* store_section;  // null: the printer's section
};

TEST_F(EntriesTest, PlainLoadStoresTheSelectedEntries) {
  const EntryCase cases[] = {
      {"output custom size 6", [this] { Set(kItmId_vdmOutPaperSize, 390); },
       u"wdmFreeSizeWidth", u"wdmFreeSizeWidth", [this] { return Ini(); },
       u"FreeSize6us"},
      // The source size of the paper becomes entry 3 and is stored under the current keys.
      {"paper custom size 3", [this] { Set(kItmId_dmPaperSize, 387); },
       u"wdmSrcFreeSizeWidth", u"wdmFreeSizeWidth", [this] { return Ini(); },
       u"FreeSize3us"},
      {"stamp 1 of 3",
       [this] {
         for (int32_t i = 0; i < 3; ++i) ASSERT_EQ(StgSaveStamp(ctx_, i), 1);
         SelectStamp(1);
       },
       u"wdmWmChar", u"wdmWmChar", [this] { return Ini(); }, u"Stamp1us"},
      {"quality entry 2",
       [this] {
         AddQualityEntries();
         SelectMacro(2);
       },
       u"vdmDstResolutionW", u"vdmDstResolutionW", [] { return kQualityFiles[2]; },
       nullptr},
  };
  const WCHAR* kLoaded = u"7777";
  for (const EntryCase& c : cases) {
    SCOPED_TRACE(c.what);
    Fresh();
    c.select();
    ASSERT_EQ(StgSaveSettingsFile(printer_, kPlainFile, 0, ctx_), 1);
    Write(kPlainFile, DriverSection(), c.file_key, kLoaded);
    const WCHAR* store = c.store_file();
    const WCHAR* section = c.store_section ? c.store_section : PrinterSection();
    ASSERT_NE(Read(store, section, c.store_key), kLoaded);

    StgLoadSettingsFile(printer_, kPlainFile, 0, ctx_);
    EXPECT_EQ(StgGetFileResult(ctx_), kStgFileOk);
    EXPECT_EQ(Read(store, section, c.store_key), kLoaded);
  }
}

TEST_F(EntriesTest, PlainLoadOfAStampBeyondTheListStoresItAsTheNextOne) {
  ASSERT_EQ(StgGetStampCount(ctx_), 0);
  SelectStamp(5);
  ASSERT_EQ(StgSaveSettingsFile(printer_, kPlainFile, 0, ctx_), 1);
  Write(kPlainFile, DriverSection(), u"wdmWmChar", u"Loaded");

  StgLoadSettingsFile(printer_, kPlainFile, 0, ctx_);
  EXPECT_EQ(StgGetFileResult(ctx_), kStgFileOk);
  EXPECT_EQ(Get(kItmId_vdmWmID), 0u);
  EXPECT_EQ(StgGetStampCount(ctx_), 1);
  EXPECT_EQ(Read(Ini(), u"Stamp0us", u"wdmWmChar"), u"Loaded");
  EXPECT_EQ(Read(Ini(), u"Stamp5us", u"wdmWmChar", u"(none)"), u"(none)");
}

TEST_F(EntriesTest, RefusedOrForeignFileStoresNothing) {
  AddQualityEntries();
  SelectMacro(1);
  SelectStamp(0);
  Set(kItmId_vdmOutPaperSize, 390);
  ASSERT_EQ(StgSaveSettingsFile(printer_, kPlainFile, 0, ctx_), 1);
  Write(kPlainFile, DriverSection(), u"VstMachine", u"143");
  const std::u16string stamps = ReadLanguage(u"StampCount", u"(none)");

  StgLoadSettingsFile(printer_, kPlainFile, 0, ctx_);
  EXPECT_EQ(StgGetFileResult(ctx_), kStgFileHeaderMismatch);
  EXPECT_EQ(ReadLanguage(u"StampCount", u"(none)"), stamps);
  EXPECT_EQ(Read(Ini(), u"FreeSize6us", u"wdmFreeSizeWidth", u"(none)"), u"(none)");
  EXPECT_EQ(Read(kQualityFiles[1], PrinterSection(), u"vdmDstResolutionW", u"(none)"),
            u"(none)");
}

// Each case stores a value, leaves another in the current settings and saves: the file holds
// the stored one, the settings the current one.
TEST_F(EntriesTest, PlainSaveWritesTheStoredFormsAndKeepsTheSettings) {
  struct SaveCase {
    const char* what;
    std::function<void()> store_and_select;
    uint32_t item;
    const WCHAR* stored;
  };
  const SaveCase cases[] = {
      {"output custom size 6",
       [this] {
         Write(Ini(), u"FreeSize6us", u"wdmFreeSizeWidth", u"5555");
         Set(kItmId_vdmOutPaperSize, 390);
       },
       kItmId_wdmFreeSizeWidth, u"5555"},
      // Custom size 3 is stored as every custom size is, under the current keys; the file
      // carries it as the source size of the paper.
      {"paper custom size 3",
       [this] {
         Write(Ini(), u"FreeSize3us", u"wdmFreeSizeWidth", u"6666");
         Set(kItmId_dmPaperSize, 387);
       },
       kItmId_wdmSrcFreeSizeWidth, u"6666"},
      {"stamp 1",
       [this] {
         Write(Ini(), u"Stamp1us", u"VstVersion", u"322");
         Write(Ini(), u"Stamp1us", u"wdmWmChar", u"5151");
         SelectStamp(1);
       },
       kItmId_wdmWmChar, u"5151"},
      {"quality entry 2",
       [this] {
         AddQualityEntries();
         Set(kItmId_vdmDstResolutionW, 600);
         ASSERT_EQ(StgSaveQuality(ctx_, 2), 1);
         SelectMacro(2);
       },
       kItmId_vdmDstResolutionW, u"600"},
  };
  for (const SaveCase& c : cases) {
    SCOPED_TRACE(c.what);
    Fresh();
    c.store_and_select();
    if (HasFatalFailure()) return;
    // The current value differs from the stored one; 1200 is valid for every item here.
    Set(c.item, 1200);
    const std::vector<uint8_t> before = Settings();

    ASSERT_EQ(StgSaveSettingsFile(printer_, kPlainFile, 0, ctx_), 1);
    EXPECT_EQ(Read(kPlainFile, DriverSection(), ItmGetName(ctx_, c.item)), c.stored);
    EXPECT_EQ(Settings(), before);
  }
}

TEST_F(EntriesTest, QualityFileWithAForeignHeaderIsRebuiltFromTheDriverCopy) {
  // The driver ships QX19Q01.vsq (resolution 1200); the user's copy claims another model.
  const WCHAR* file = u"C:\\_vrax\\QX19Q01.vsr";
  Write(file, PrinterSection(), u"VstVersion", u"322");
  Write(file, PrinterSection(), u"VstMachine", u"143");
  Write(file, PrinterSection(), u"VstLanguage", u"1");
  Write(file, PrinterSection(), u"vdmDstResolutionW", u"300");
  Set(kItmId_vdmDstResolutionW, 600);

  EXPECT_EQ(StgLoadSettingsFile(printer_, file, kStgFileQuality, ctx_), 1);
  EXPECT_EQ(StgGetFileResult(ctx_), kStgFileHeaderMismatch);
  EXPECT_EQ(Get(kItmId_vdmDstResolutionW), 600u);  // the rebuilt file is not loaded
  EXPECT_EQ(Read(file, PrinterSection(), u"VstMachine"), u"144");

  StgLoadSettingsFile(printer_, file, kStgFileQuality, ctx_);
  EXPECT_EQ(StgGetFileResult(ctx_), kStgFileOk);
  EXPECT_EQ(Get(kItmId_vdmDstResolutionW), 1200u);
}

TEST_F(EntriesTest, QualityFileWithoutADriverCopyIsLeftAsItIs) {
  const WCHAR* file = u"C:\\_vrax\\own.vsr";
  Write(file, PrinterSection(), u"VstMachine", u"143");
  Write(file, PrinterSection(), u"vdmDstResolutionW", u"300");

  EXPECT_EQ(StgLoadSettingsFile(printer_, file, kStgFileQuality, ctx_), 1);
  EXPECT_EQ(StgGetFileResult(ctx_), kStgFileHeaderMismatch);
  EXPECT_EQ(Read(file, PrinterSection(), u"VstMachine"), u"143");
  EXPECT_EQ(Read(file, PrinterSection(), u"vdmDstResolutionW"), u"300");
  const std::u16string driver_copy = vrax_test::SampleDriverDirectory() + u"\\own.vsq";
  EXPECT_FALSE(std::filesystem::exists(machine_.Map(driver_copy.c_str())));
}

// Applying a quality entry compares the whole settings before and after: only items of the
// quality class may differ.
TEST_F(EntriesTest, QualityApplyChangesOnlyQualityItems) {
  const SettingItemTable& table = *ctx_->itemTable;
  std::vector<uint32_t> quality;
  for (int64_t k = 0; k < table.count; ++k)
    if (table.rows[k].stateBits & kItmStateQualityMask) quality.push_back(table.rows[k].id);
  ASSERT_EQ(quality.size(), 28u);

  // Entry 0 holds other resolutions than the current settings.
  AddQualityEntries();
  // The apply also sets the entry's list name, which the save keeps as it is now.
  SetText(kItmId_wdmUserSetName, u"q");
  Set(kItmId_vdmDstResolutionW, 600);
  Set(kItmId_vdmDstResolutionH, 600);
  ASSERT_EQ(StgSaveQuality(ctx_, 0), 1);
  Set(kItmId_vdmDstResolutionW, 1200);
  Set(kItmId_vdmDstResolutionH, 1200);
  // Items outside the class written into the file must not be taken.
  Write(kQualityFiles[0], PrinterSection(), u"dmCopies", u"7");
  Write(kQualityFiles[0], PrinterSection(), u"wdmWmChar", u"Not a quality item");

  const std::vector<uint8_t> before = Settings();
  // The values of the class as they are before, to put back after the apply.
  struct Kept {
    uint32_t id;
    bool text;
    uint64_t value;
    std::u16string chars;
  };
  std::vector<Kept> kept;
  for (uint32_t id : quality) {
    SettingItem* row = ItmFindById(ctx_, id);
    const uint32_t type = ItmDescType(row->descriptor);
    Kept k{id, type == 10 || type == 11, Get(id), {}};
    if (k.text) k.chars = Text(id);
    kept.push_back(k);
  }

  EXPECT_EQ(StgApplyQuality(ctx_, 0), 1);
  EXPECT_EQ(StgGetFileResult(ctx_), kStgFileOk);
  EXPECT_EQ(Get(kItmId_vdmDstResolutionW), 600u);
  EXPECT_EQ(Get(kItmId_vdmDstResolutionH), 600u);
  for (const Kept& k : kept) {
    if (k.text) SetText(k.id, k.chars.c_str());
    else Set(k.id, k.value);
  }
  const std::vector<uint8_t> after = Settings();
  ASSERT_EQ(after.size(), before.size());
  size_t first_difference = 0;
  while (first_difference < after.size() && after[first_difference] == before[first_difference])
    ++first_difference;
  EXPECT_EQ(first_difference, after.size()) << "a byte outside the quality class changed";
}

}  // namespace
