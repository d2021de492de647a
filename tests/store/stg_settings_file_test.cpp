// Settings files: the header accepted and refused (versions, machine, language, quiet loads),
// what each kind of write carries, the passwords no file carries, the tray lock, round trips
// (also from one printer to another), bad files changing nothing, the bounded section buffer,
// the printer-name buffer put back on every path, and the build differences.
#include "common/store/stg_settings_file.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "common/base/context.h"
#include "common/items/dm_layout.h"
#include "common/items/itm_ids.h"
#include "common/items/itm_store.h"
#include "common/items/itm_table.h"
#include "common/store/env_context.h"
#include "common/store/env_datafolder.h"
#include "common/store/env_paths.h"
#include "common/store/stg_ini_image.h"
#include "tests/plugins/plugin_fixture.h"
#include "tests/store/context_fixture.h"
#include "tests/support/sample_printer.h"
#include "tests/support/test_machine.h"
#include "vxp/errors.h"
#include "vxp/profile.h"
#include "ui64/setup/common/inst_services.h"
#include "vxp/user.h"

namespace {

using vrax_test::TestMachine;

// Releases a context through the destroy path of EnvReleaseContextWithType, so a ContextPtr ends
// its context on each way out of a test, including the early return of a failed ASSERT. unique_ptr
// does not run the deleter for a null pointer.
struct ContextDeleter {
  void operator()(DriverContext* ctx) const { EnvReleaseContextWithType(ctx, kEnvReleaseDestroy); }
};
using ContextPtr = std::unique_ptr<DriverContext, ContextDeleter>;

// Paths as the driver code sees them. The functions under test get them unchanged, while Bytes and
// Write go through machine_.Map to reach the same file on the host.
constexpr WCHAR kFile[] = u"C:\\WINDOWS\\test.vst";
constexpr WCHAR kFile2[] = u"C:\\WINDOWS\\other.vst";
// A plain save heads its section with this text instead of the printer name, which is why a plain
// file of one printer can be read on another.
constexpr char kDriverSection[] = "[NORVANE VX-C4500 VRAX]";

// A plain load of a complete plain file answers 0: a plain read asks for vdmDiskSpace and the
// watermark tile items, which a plain write never writes. Callers go by the file result.
constexpr int kPlainLoadAnswer = 0;

#if defined(VRAX_BUILD_UI)
// Lets one set of expectations serve both builds at run time: refusals show a message box only in
// the UI build, and the watermark tile items travel with the stamp flags only outside it.
constexpr bool kUiBuild = true;
#else
constexpr bool kUiBuild = false;
#endif

// Casts each unit to one byte, so it suits ASCII text such as item and printer names. A null
// pointer gives an empty string.
std::string Narrow(const WCHAR* wide) {
  std::string out;
  for (; wide && *wide; ++wide) out.push_back(static_cast<char>(*wide));
  return out;
}

// Holds one context on printer_, named "Sample", which most tests change, save and load again. The
// helpers fall into two groups: Get, Set and their text forms work on items in memory, while
// Bytes, Write, Keys and Patch work on the raw file, so file contents are checked without the
// reader under test.
class StgSettingsFileTest : public env_test::ContextTest {
 protected:
  // The base class goes first because the context is opened on its printer. The data folder must
  // exist before any plain save, since such a save also writes the extension text there. Clearing
  // the recorded boxes lets each test count from zero.
  void SetUp() override {
    env_test::ContextTest::SetUp();
    ctx_ = NewContext(printer_);
    ASSERT_EQ(EnvCreateContextDataFolder(ctx_.get()), 1);  // where the export text goes
    VxpClearRecordedMessageBoxes();
  }
  // The context is released while the test machine still stands. The buffer limit and the merge
  // hook are set without a context and so would outlast it; left in place they would change the
  // tests that run next.
  void TearDown() override {
    ctx_.reset();
    StgSetSectionBufferLimitForTest(0);
    StgSetFileLoadMergeHookForTest(nullptr);
    env_test::ContextTest::TearDown();
  }
  // Fixes the language at 1, because a plain load compares VstLanguage with it and the language
  // section name "us" follows from it. The null check is an EXPECT, since ASSERT cannot be used in
  // a function that returns a value.
  ContextPtr NewContext(HANDLE printer) {
    ContextPtr ctx(EnvCreateContextWithFlags(printer, printer, kEnvModeUi, kEnvFlagUi));
    EXPECT_NE(ctx, nullptr);
    if (ctx) ItmSetValue(ctx.get(), kItmId_vdmLanguageID, 1);  // "us"
    return ctx;
  }
  uint64_t Get(uint32_t id, DriverContext* ctx = nullptr) {
    return ItmGetValue(ctx ? ctx : ctx_.get(), id, nullptr);
  }
  void Set(uint32_t id, uint64_t v) { ItmSetValue(ctx_.get(), id, v); }
  std::string Text(uint32_t id, DriverContext* ctx = nullptr) {
    WCHAR buf[300] = {};
    DriverContext* c = ctx ? ctx : ctx_.get();
    ItmGetItemText(c, ItmFindById(c, id), buf, 300);
    return Narrow(buf);
  }
  void SetText(uint32_t id, const WCHAR* text) {
    ItmSetItemText(ctx_.get(), ItmFindById(ctx_.get(), id), text);
  }
  std::string Bytes(const WCHAR* path) { return TestMachine::ReadFile(machine_.Map(path)); }
  void Write(const WCHAR* path, const std::string& bytes) {
    TestMachine::WriteFile(machine_.Map(path), bytes);
  }
  // The settings buffer as bytes, to see that nothing changed.
  std::vector<uint8_t> Settings() {
    // Returns a copy, so a snapshot taken before a load stays as it was and can be compared byte
    // for byte afterwards.
    return std::vector<uint8_t>(ctx_->settings, ctx_->settings + DmGetSettingsSize());
  }
  // The keys of a section, in file order.
  std::vector<std::string> Keys(const WCHAR* path, const std::string& section) {
    // Returns an empty list both for a missing section and for one without keys. A line such as
    // "dmCopies=7" yields "dmCopies"; lines without '=' are passed over.
    std::vector<std::string> keys;
    std::string text = Bytes(path);
    size_t at = text.find("[" + section + "]\r\n");
    if (at == std::string::npos) return keys;
    at = text.find('\n', at) + 1;
    // The section ends at the next line that begins with '['. A '[' inside a value does not end
    // it, because at always stands on the start of a line.
    while (at < text.size() && text[at] != '[') {
      size_t end = text.find('\n', at);
      std::string line = text.substr(at, end - at);
      size_t eq = line.find('=');
      if (eq != std::string::npos) keys.push_back(line.substr(0, eq));
      // A last line without a newline has end equal to npos; substr has then already taken the
      // rest of the text, and at is moved to the end to stop the loop.
      at = end == std::string::npos ? text.size() : end + 1;
    }
    return keys;
  }
  // Looks up the key by the item's own name from the table and compares whole names, so an item
  // whose name merely begins another key is not found by mistake.
  bool HasKey(const WCHAR* path, const std::string& section, uint32_t id) {
    std::string name = Narrow(ItmGetName(ctx_.get(), id));
    for (const std::string& k : Keys(path, section))
      if (k == name) return true;
    return false;
  }
  // A plain save of the test context as the base of a patched file.
  std::string SaveBase(const WCHAR* path = kFile) {
    // Flags 0 make this a plain save, which puts the items under the driver section and rewrites
    // the extension text in the data folder as well.
    EXPECT_EQ(StgSaveSettingsFile(printer_, path, 0, ctx_.get()), 1);
    return Bytes(path);
  }
  // text with the first line starting with `line_start` replaced by `replacement` (empty:
  // removed).
  static std::string Patch(std::string text, const std::string& line_start,
                           const std::string& replacement) {
    // The leading newline ties the match to the start of a line, so "VstMachine=" cannot match in
    // the middle of one. The very first line of the text therefore cannot be patched; in a saved
    // file that is the section heading.
    size_t at = text.find("\n" + line_start);
    EXPECT_NE(at, std::string::npos) << line_start;
    if (at == std::string::npos) return text;
    ++at;
    size_t end = text.find('\n', at) + 1;
    // The replaced span includes the old line end, so a replacement has to bring its own CR LF,
    // and an empty one removes the line without leaving a blank line behind.
    text.replace(at, end - at, replacement.empty() ? "" : replacement + "\r\n");
    return text;
  }
  // A null buffer of length 0 asks for the number of recorded boxes without copying any.
  static uint32_t Boxes() { return VxpGetRecordedMessageBoxes(nullptr, 0); }

  ContextPtr ctx_;
};

// ---- header ---------------------------------------------------------------------------------

TEST_F(StgSettingsFileTest, HeaderDecidesWhetherAPlainFileLoadsAndARefusedFileChangesNothing) {
  // The file carries 7 copies and the context is set to 3 before each load, so the value
  // afterwards tells whether the file was taken.
  Set(kItmId_dmCopies, 7);
  const std::string base = SaveBase();
  struct Case {
    const char* name;
    const char* line;         // start of the line replaced
    const char* replacement;  // "" removes it
    uint32_t flags;
    int32_t file_result;
  };
  // The accepted versions are 300 to 399. Language 65537 is 0x10001, whose low 16 bits are 1, the
  // language of the context, so that file loads. The first row writes a line the load does not
  // compare and serves as the accepted reference.
  const Case cases[] = {
      {"unchanged", "VstOSKind=", "VstOSKind=1", 0, 0},
      {"version 300", "VstVersion=", "VstVersion=300", 0, 0},
      {"version 399", "VstVersion=", "VstVersion=399", 0, 0},
      {"version 299", "VstVersion=", "VstVersion=299", 0, 1},
      {"version 400", "VstVersion=", "VstVersion=400", 0, 1},
      {"version removed", "VstVersion=", "", 0, 1},
      {"version 65535 counts as absent", "VstVersion=", "VstVersion=65535", 0, 1},
      {"machine 143", "VstMachine=", "VstMachine=143", 0, 1},
      {"other language", "VstLanguage=", "VstLanguage=0", 0, 1},
      {"language compared in 16 bits", "VstLanguage=", "VstLanguage=65537", 0, 0},
      {"OS kind not compared", "VstOSKind=", "VstOSKind=9", 0, 0},
      {"quiet, machine 143", "VstMachine=", "VstMachine=143", kStgFileQuiet, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case patches the untouched base, so one case's header change does not carry over into
    // the next.
    Write(kFile, Patch(base, c.line, c.replacement));
    Set(kItmId_dmCopies, 3);
    const auto before = Settings();
    VxpClearRecordedMessageBoxes();
    // The answer reads the opposite way from what one might expect: an accepted plain file answers
    // 0 and a file refused for its header answers 1. StgGetFileResult is what tells the two apart.
    EXPECT_EQ(StgLoadSettingsFile(printer_, kFile, c.flags, ctx_.get()),
              c.file_result == 0 ? kPlainLoadAnswer : 1);
    EXPECT_EQ(StgGetFileResult(ctx_.get()), c.file_result);
    if (c.file_result == 0) {
      EXPECT_EQ(Get(kItmId_dmCopies), 7u);
      // A plain load sets the low byte of the preset number to 255 whatever the file holds; the
      // upper bits are masked off because they are not part of this check.
      EXPECT_EQ(Get(kItmId_vdmPresetNo) & 0xFF, 255u);
      EXPECT_EQ(Boxes(), 0u);
    } else {
      EXPECT_TRUE(Settings() == before) << "a refused file changed the settings";
      const bool shown = kUiBuild && !(c.flags & kStgFileQuiet);
      EXPECT_EQ(Boxes(), shown ? 1u : 0u);
    }
    // The section name is passed by way of the context's printer-name buffer, so the real name has
    // to be back after accepted and refused loads alike.
    EXPECT_EQ(Narrow(EnvGetPrinterName(ctx_.get())), "Sample");
  }
}

TEST_F(StgSettingsFileTest, SmallHeaderFunctions) {
  const struct {
    uint16_t a;
    int same;
  } series[] = {{300, 1}, {399, 1}, {299, 0}, {400, 0}, {0xFFFF, 0}};
  // Versions belong to one series when their hundreds agree: with 322 that takes in 300 and 399
  // and leaves out 299 and 400. The value 0xFFFF belongs to none.
  for (const auto& s : series) EXPECT_EQ(StgIsSameVersionSeries(s.a, 322), s.same) << s.a;

  const struct {
    uint32_t flags;
    StgHeaderKeys keys;
  } keys[] = {{0x2, StgHeaderKeys::kAll},         {0x22, StgHeaderKeys::kVersionOnly},
              {0x82, StgHeaderKeys::kVersionOnly}, {0x202, StgHeaderKeys::kNone},
              {0xA, StgHeaderKeys::kNone},         {0x12, StgHeaderKeys::kAll},
              {0x802, StgHeaderKeys::kAll}};
  // The flags decide how many header lines a write puts first. 0x22 and 0x82 give the version
  // alone, 0x202 and 0xA give none, and the other rows give the four lines. The write test below
  // sees the same split in real files.
  for (const auto& k : keys) EXPECT_EQ(StgHeaderKeysOf(k.flags), k.keys) << k.flags;

  // Both sections sit in one file, so the result depends on the name in the context: "Sample"
  // finds 322, while "Other" finds 65535, which counts as no version.
  Write(kFile, "[Sample]\r\nVstVersion=322\r\n[Other]\r\nVstVersion=65535\r\n");
  EXPECT_EQ(StgHasVstVersion(kFile, ctx_.get()), 1);
  {
    StgPrinterNameScope other(ctx_.get(), u"Other");
    EXPECT_EQ(StgHasVstVersion(kFile, ctx_.get()), 0);
  }
  Write(kFile, "[Sample]\r\nx=1\r\n");
  EXPECT_EQ(StgHasVstVersion(kFile, ctx_.get()), 0);
}

// ---- filters -----------------------------------------------------------------------------------

TEST_F(StgSettingsFileTest, ItemFiltersAtTheirBoundaries) {
  // id, non-header, plain-read, not-credential, not-notify-support, not-notify, not-stored-job
  struct Row {
    uint32_t id;
    int non_header, plain_read, not_cred, not_support, not_notify, not_stored;
  };
  // The ids stand on both sides of the filters' edges, for example 5 and 6 for header items, or
  // 683 and 684, 696 and 697, 1248 and 1249 for plain reads. When a range in a filter moves, the
  // row on the edge has to move with it.
  const Row rows[] = {
      {1, 0, 0, 1, 1, 1, 1},     {5, 0, 0, 1, 1, 1, 1},     {6, 1, 1, 1, 1, 1, 1},
      {207, 1, 0, 1, 1, 1, 0},   {530, 1, 1, 1, 1, 0, 1},   {562, 1, 1, 1, 0, 0, 1},
      {608, 1, 0, 1, 1, 1, 0},   {681, 1, 1, 1, 1, 1, 0},   {683, 1, 0, 1, 1, 1, 0},
      {684, 1, 1, 1, 1, 1, 1},   {696, 1, 1, 1, 1, 1, 1},   {697, 1, 0, 1, 1, 1, 1},
      {915, 1, 1, 1, 1, 1, 1},   {1113, 1, 1, 0, 1, 1, 1},  {1116, 1, 1, 0, 1, 1, 1},
      {1248, 1, 1, 1, 1, 1, 1},  {1249, 1, 0, 1, 1, 1, 1},  {1542, 1, 0, 1, 1, 1, 1},
      {1543, 1, 1, 1, 1, 1, 1},  {10001, 1, 0, 1, 1, 1, 1}, {10434, 1, 0, 1, 1, 1, 1},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.id);
    const SettingItem* row = ItmFindById(ctx_.get(), r.id);
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(StgIsNonHeaderItem(row), r.non_header);
    EXPECT_EQ(StgIsPlainReadItem(row), r.plain_read);
    EXPECT_EQ(StgIsNotAuthCredentialItem(row), r.not_cred);
    EXPECT_EQ(StgIsNotJobNotifySupportItem(row), r.not_support);
    EXPECT_EQ(StgIsNotJobNotifyItem(row), r.not_notify);
    EXPECT_EQ(StgIsNotStoredJobItem(row), r.not_stored);
  }
  EXPECT_EQ(StgIsPlainReadItem(nullptr), 0);
  // Among the extension ids, 10354 and 10355 form a gap between 10353 and 10356, and 10417 is the
  // one id between 10386 and 10418 here that is not an authentication lock item. Id 0 has no row,
  // so the extension filter is given null and must answer 0.
  const struct {
    uint32_t id;
    int ext, lock_info, auth_lock;
  } ids[] = {{10000, 0, 1, 0}, {10001, 0, 1, 0}, {10011, 0, 1, 0}, {10012, 1, 1, 0},
             {10353, 1, 1, 0}, {10354, 0, 1, 0}, {10355, 0, 1, 0}, {10356, 1, 1, 0},
             {10386, 1, 1, 1}, {10417, 1, 1, 0}, {10418, 1, 1, 1}, {10434, 1, 1, 1},
             {1201, 0, 0, 0},  {1216, 0, 0, 0},  {1217, 0, 1, 0},  {0, 0, 0, 1}};
  for (const auto& i : ids) {
    SCOPED_TRACE(i.id);
    EXPECT_EQ(StgIsExtensionFileItem(i.id ? ItmFindById(ctx_.get(), i.id) : nullptr), i.ext);
    EXPECT_EQ(StgIsNotLockInfoItem(i.id), i.lock_info);
    EXPECT_EQ(StgIsAuthLockFileItem(i.id), i.auth_lock);
  }
}

// ---- what writes carry ----------------------------------------------------------------------------

TEST_F(StgSettingsFileTest, EachKindOfWriteCarriesItsItems) {
  const uint32_t cols[] = {kItmId_dmCopies,        kItmId_dmDefaultSource,
                           kItmId_vdmDstResolutionW, kItmId_wdmWmCharName,
                           kItmId_vdmWmID,          kItmId_wdmWmLinePitch,
                           kItmId_vdmJOBPassword,   kItmId_vdmPausePrintFileName,
                           kItmId_vdmDiskSpace,     kItmId_vdmSupportFunc2SelectJobComplete,
                           kItmId_dmDeviceName,     kItmId_wdmFreeSizeName,
                           kItmId_vdmPrinterMemory};
  const bool tile = !kUiBuild;  // the tile items ride with stamps outside the UI build
  // The carried flags follow the order of cols. For example, 0x6 adds the pause file name and the
  // disk space to what 0x2 writes, 0x12 leaves just the resolution of this list, and 0x802 writes
  // to a section of its own instead of the printer's.
  struct Row {
    uint32_t flags;
    const char* section;
    size_t header_keys;
    bool carried[13];
  } rows[] = {
      {0x2, "Sample", 4, {1, 1, 1, 1, 1, 0, 0, 0, 0, 1, 1, 1, 0}},
      {0x8002, "Sample", 4, {1, 1, 1, 1, 1, 0, 0, 0, 0, 1, 1, 1, 0}},
      {0x6, "Sample", 4, {1, 1, 1, 1, 1, 0, 0, 1, 1, 1, 1, 1, 0}},
      {0x20006, "Sample", 4, {0, 1, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0}},
      {0x2006, "Sample", 4, {0, 1, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0}},
      {0x12, "Sample", 4, {0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
      {0x22, "Sample", 1, {0, 0, 0, 1, 1, tile, 0, 0, 0, 0, 0, 0, 0}},
      {0x102, "Sample", 4, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1}},
      {0x802, "VRAXVsdSection", 4, {0, 1, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0}},
  };
  const std::string header[] = {"VstVersion", "VstMachine", "VstLanguage", "VstOSKind"};
  for (const Row& r : rows) {
    SCOPED_TRACE(r.flags);
    // Starting from an empty file keeps keys left by an earlier row from counting as carried by
    // this one.
    Write(kFile, "");
    ASSERT_EQ(StgTransferSettingItems(printer_, kFile, r.flags, ctx_.get()), 1);
    const auto keys = Keys(kFile, r.section);
    ASSERT_GE(keys.size(), r.header_keys);
    for (size_t i = 0; i < r.header_keys; ++i) EXPECT_EQ(keys[i], header[i]);
    // A shorter header must really stop there: for 0x22 the second key may not be VstMachine but
    // has to be the first item.
    if (r.header_keys < 4) {
      EXPECT_NE(keys[r.header_keys], header[r.header_keys]);
    }
    for (size_t c = 0; c < 13; ++c)
      EXPECT_EQ(HasKey(kFile, r.section, cols[c]), r.carried[c]) << "item " << cols[c];
    for (const std::string& k : keys) {
      // Fails for a key made of digits alone, and for an empty key, since the search returns npos
      // for both.
      EXPECT_FALSE(k.find_first_not_of("0123456789") == std::string::npos) << k;
      EXPECT_NE(k, "vdmIniFileName");
      EXPECT_NE(k, "wdmLock000Info");
      EXPECT_NE(k, "wdmAuthenticationPassword");
    }
  }
  // Custom sizes: exactly the five current or source items.
  Write(kFile, "");
  // The comparison covers the order as well as the set of keys. 0x82 puts the version before the
  // five current sizes, while 0x202 starts straight with the five source sizes.
  ASSERT_EQ(StgTransferSettingItems(printer_, kFile, 0x82, ctx_.get()), 1);
  EXPECT_EQ(Keys(kFile, "Sample"),
            (std::vector<std::string>{"VstVersion", "wdmFreeSizeName", "wdmFreeSizeWidth",
                                      "wdmFreeSizeLength", "wdmFreeSizeTray", "wdmFreeSizeOrient"}));
  Write(kFile, "");
  ASSERT_EQ(StgTransferSettingItems(printer_, kFile, 0x202, ctx_.get()), 1);
  EXPECT_EQ(Keys(kFile, "Sample"),
            (std::vector<std::string>{"wdmSrcFreeSizeName", "wdmSrcFreeSizeWidth",
                                      "wdmSrcFreeSizeLength", "wdmSrcFreeSizeTray",
                                      "wdmSrcFreeSizeOrient"}));
}

TEST_F(StgSettingsFileTest, PlainSaveWritesTheDriverSectionTheLockBitsAndTheExtensionText) {
  // The extension text must show 0 for this item while the settings keep the 3, so the check
  // further down can tell a value changed for the file from one changed in memory.
  Set(kItmId_vdmFontTableNum, 3);
  SaveBase();
  const auto keys = Keys(kFile, "NORVANE VX-C4500 VRAX");
  ASSERT_FALSE(keys.empty());
  for (uint32_t id : {kItmId_vdmJOBPassword, kItmId_vdmPausePrintFileName,
                      kItmId_vdmDiskSpace, kItmId_vdmPrintAndSaveFileName,
                      kItmId_wdmWmLinePitch, kItmId_wdmWmSecretPattern, kItmId_wdmLock000Info})
    EXPECT_FALSE(HasKey(kFile, "NORVANE VX-C4500 VRAX", id)) << id;
  for (uint32_t id : {kItmId_vdmLockInfoLockInfo, kItmId_vdmLock000InfoBitTray,
                      kItmId_vdmLockDstResolutionBoth})
    EXPECT_TRUE(HasKey(kFile, "NORVANE VX-C4500 VRAX", id)) << id;
  EXPECT_NE(Bytes(kFile).find("vdmLockInfoLockInfo=0\r\n"), std::string::npos);
  EXPECT_EQ(Keys(kFile, "Sample").size(), 0u);

  // The combined lock value is worked out for the file: with the tray bit set the file says 1,
  // where it said 0 before, yet the item in the settings keeps the value it had.
  Set(kItmId_vdmLock000InfoBitTray, 1);
  const uint64_t own = Get(kItmId_vdmLockInfoLockInfo);
  SaveBase();
  EXPECT_NE(Bytes(kFile).find("vdmLockInfoLockInfo=1\r\n"), std::string::npos);
  EXPECT_EQ(Get(kItmId_vdmLockInfoLockInfo), own);

  WCHAR text_path[kEnvPathChars] = {};
  EnvMakeDataFolderPath(text_path, kEnvPathChars, u"QX00C172.txt", ctx_.get());
  const std::string text = Bytes(text_path);
  EXPECT_NE(text.find("[VRAXPrnSection]"), std::string::npos);
  EXPECT_NE(text.find("vdmFontTableNum=0\r\n"), std::string::npos);
  EXPECT_NE(text.find("wdmPrintPostTray1Name="), std::string::npos);
  EXPECT_EQ(text.find("vdmServerLogCode="), std::string::npos);
  EXPECT_EQ(text.find("vdmLogCode="), std::string::npos);
  EXPECT_EQ(Get(kItmId_vdmFontTableNum), 3u);

  // The path argument has no effect on where the text goes; the result is read back from the data
  // folder path built above.
  ASSERT_EQ(StgExportSettingsText(printer_, u"ignored", 0, ctx_.get()), 1);
  const auto vsd = Keys(text_path, "VRAXVsdSection");
  // The first four keys are the header, so more than four are needed for the loop below to check
  // at least one item.
  ASSERT_GT(vsd.size(), 4u);
  EXPECT_EQ(vsd[0], "VstVersion");
  for (size_t i = 4; i < vsd.size(); ++i) {
    // The file holds names and not ids, so the row is found by scanning the table for the same
    // field name. Rows without a name are skipped, and the row found must have a preset bit set.
    SettingItem* row = nullptr;
    for (int64_t r = 0; r < ctx_->itemTable->count && !row; ++r) {
      SettingItem* candidate = &ctx_->itemTable->rows[r];
      if (candidate->refs && candidate->refs->fieldName &&
          Narrow(candidate->refs->fieldName) == vsd[i])
        row = candidate;
    }
    ASSERT_NE(row, nullptr) << vsd[i];
    EXPECT_NE(row->stateBits & kItmStatePresetMask, 0u) << vsd[i];
  }
  EXPECT_NE(Bytes(text_path).find("[VRAXPrnSection]"), std::string::npos);
  EXPECT_EQ(Narrow(EnvGetPrinterName(ctx_.get())), "Sample");
}

TEST_F(StgSettingsFileTest, NoWrittenFileHoldsAPasswordOrKey) {
  // Each secret has a text of its own, so a failure names the item that got into a file. They are
  // set before the first write, and the kinds of write then run on the same context.
  const struct {
    uint32_t id;
    const WCHAR* text;
    const char* narrow;
  } secrets[] = {
      {kItmId_vdmJOBPassword, u"PWjob207", "PWjob207"},
      {kItmId_vdmStoredPassword, u"PWsto208", "PWsto208"},
      {kItmId_vdmSavePrintPassword, u"PWsav610", "PWsav610"},
      {kItmId_vdmPrintAndSavePassword, u"PWpas682", "PWpas682"},
      {kItmId_wdmAuthenticationPassword, u"AuthPw1113", "AuthPw1113"},
      {kItmId_wdmAuthenticationNetworkKey, u"NetKey1114", "NetKey1114"},
      {kItmId_wdmChkAuthenticationPassword, u"ChkPw1115", "ChkPw1115"},
      {kItmId_wdmChkAuthenticationNetworkKey, u"ChkKey1116", "ChkKey1116"},
  };
  for (const auto& s : secrets) SetText(s.id, s.text);
  std::vector<const WCHAR*> files;
  for (uint32_t flags : {0u, 0x4u, 0x20004u, 0x10u, 0x20u, 0x80u, 0x10000u}) {
    EXPECT_EQ(StgSaveSettingsFile(printer_, kFile, flags, ctx_.get()), 1) << flags;
  }
  for (uint32_t flags : {0x102u, 0x202u, 0x6u})
    EXPECT_EQ(StgTransferSettingItems(printer_, kFile2, flags, ctx_.get()), 1) << flags;
  EXPECT_EQ(StgExportSettingsText(printer_, nullptr, 0, ctx_.get()), 1);
  EXPECT_EQ(StgWritePrnSectionItems(nullptr, kStgFileLanguageDefaults, ctx_.get()), 1);

  std::vector<std::string> contents = {Bytes(kFile), Bytes(kFile2)};
  // Walks the whole mapped drive and not just the two named files, because saves and exports also
  // write to the data folder.
  for (const auto& e : std::filesystem::recursive_directory_iterator(machine_.Map(u"C:\\")))
    if (e.is_regular_file()) contents.push_back(TestMachine::ReadFile(e.path().string()));
  for (const auto& s : secrets)
    for (const std::string& c : contents) EXPECT_EQ(c.find(s.narrow), std::string::npos) << s.narrow;

  // Nor is one taken from a file.
  Write(kFile, "[Sample]\r\nVstVersion=322\r\nVstMachine=144\r\nVstLanguage=1\r\n"
               "vdmJOBPassword=Injected\r\n");
  // The two reads look in different sections, the printer's for the preset load and [us] for 0x9,
  // so the injected key is placed under each in turn. The password set at the start has to survive
  // both.
  StgLoadSettingsFile(printer_, kFile, kStgFilePreset, ctx_.get());
  Write(kFile, "[us]\r\nvdmJOBPassword=Injected\r\n");
  StgTransferSettingItems(printer_, kFile, 0x9, ctx_.get());
  EXPECT_EQ(Text(kItmId_vdmJOBPassword), "PWjob207");
}

// The defaults files (the driver folder's default settings file, the data folder's text)
// are read by every user: a user code goes in empty, under its key, and stays in the settings.
TEST_F(StgSettingsFileTest, DefaultsFilesCarryNoUserCode) {
  // The two codes reach files by different routes: the first lies in the item range written under
  // [us], the second in the items written to the data folder text.
  SetText(kItmId_vdmDllLogCode, u"UC273DLL");
  SetText(kItmId_vdmLogCode, u"UC003LOG");
  const uint32_t flags = kStgFileWrite | kStgFileLanguageDefaults;
  EXPECT_EQ(StgTransferItemRange(kFile, flags, ctx_.get(), u"us", kItmId_vdmServerLogCode,
                                 kItmLastExtId),
            1);
  EXPECT_EQ(StgWritePrnSectionItems(nullptr, kStgFileLanguageDefaults, ctx_.get()), 1);
  std::vector<std::string> contents = {Bytes(kFile)};
  for (const auto& e : std::filesystem::recursive_directory_iterator(machine_.Map(u"C:\\")))
    if (e.is_regular_file()) contents.push_back(TestMachine::ReadFile(e.path().string()));
  for (const std::string& c : contents) {
    EXPECT_EQ(c.find("UC273DLL"), std::string::npos);
    EXPECT_EQ(c.find("UC003LOG"), std::string::npos);
  }
  WCHAR value[32] = {};
  // The default text separates a missing key from an empty value: an empty result proves the key
  // was written with nothing after it.
  GetPrivateProfileStringW(u"us", ItmGetName(ctx_.get(), kItmId_vdmDllLogCode), u"(missing)",
                           value, 32, kFile);
  EXPECT_EQ(std::u16string(value), u"");
  EXPECT_EQ(Text(kItmId_vdmDllLogCode), "UC273DLL");
}

// ---- reads ---------------------------------------------------------------------------------------

TEST_F(StgSettingsFileTest, EachKindOfReadTakesItsItems) {
  // Each value differs from the one the context gets before the read, so a single comparison shows
  // whether the item was taken.
  const std::string body =
      "dmCopies=9\r\ndmDefaultSource=15\r\nvdmDstResolutionW=1200\r\nwdmUserSetType=3\r\n"
      "wdmWmLinePitch=40\r\nvdmDiskSpace=77\r\nvdmSupportFunc2SelectJobComplete=0\r\n"
      "vdmPresetNo=5\r\n";
  const std::string header = "VstVersion=322\r\nVstMachine=144\r\nVstLanguage=1\r\n";
  const uint32_t cols[] = {kItmId_dmCopies,        kItmId_dmDefaultSource,
                           kItmId_vdmDstResolutionW, kItmId_wdmUserSetType,
                           kItmId_wdmWmLinePitch,  kItmId_vdmDiskSpace,
                           kItmId_vdmSupportFunc2SelectJobComplete};
  const uint64_t file_values[] = {9, 15, 1200, 3, 40, 77, 0};
  const uint64_t own_values[] = {2, 2, 2, 2, 2, 2, 1};
  const bool tile = !kUiBuild;
  // The taken flags follow cols. 0x11 takes the resolution and the user set type, 0x1011 just the
  // latter. The job-complete support item is not taken by any row. A preset number of 255 is put
  // there by the read itself, while 0x9 takes the file's 5.
  struct Row {
    uint32_t flags;
    const char* section;
    bool taken[7];
    int preset_no;  // -1: unchanged
  } rows[] = {
      {0x1, "Sample", {1, 1, 1, 1, 1, 1, 0}, 255},
      {0x8001, "Sample", {1, 1, 1, 1, 1, 1, 0}, 255},
      {0x5, "Sample", {0, 1, 0, 0, 0, 0, 0}, -1},
      {0x11, "Sample", {0, 0, 1, 1, 0, 0, 0}, -1},
      {0x1011, "Sample", {0, 0, 0, 1, 0, 0, 0}, -1},
      {0x21, "Sample", {0, 0, 0, 0, tile, 0, 0}, -1},
      {0x9, "us", {1, 1, 1, 1, 1, 1, 0}, 5},
      {0x2011, "us", {0, 0, 1, 1, 0, 0, 0}, -1},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.flags);
    // A new context for each row keeps values and changed marks from an earlier read out of this
    // one. After the swap, fresh holds the old context and reset releases it.
    ContextPtr fresh = NewContext(printer_);
    ctx_.swap(fresh);
    fresh.reset();
    for (uint32_t id : cols) Set(id, 2);
    Set(kItmId_vdmSupportFunc2SelectJobComplete, 1);
    Set(kItmId_vdmPresetNo, 1);
    Write(kFile, "[" + std::string(r.section) + "]\r\n" + header + body);
    StgTransferSettingItems(printer_, kFile, r.flags, ctx_.get());
    EXPECT_EQ(StgGetFileResult(ctx_.get()), 0);
    for (size_t c = 0; c < 7; ++c)
      EXPECT_EQ(Get(cols[c]), r.taken[c] ? file_values[c] : own_values[c]) << "item " << cols[c];
    EXPECT_EQ(Get(kItmId_vdmPresetNo) & 0xFF, r.preset_no < 0 ? 1u : uint64_t(r.preset_no));
  }
  // Taken items are marked; a missing key answers 0 but the others are taken.
  EXPECT_EQ(ItmFindById(ctx_.get(), kItmId_vdmDstResolutionW)->stateBits & kItmStateChangedMask,
            1u);
  EXPECT_EQ(ctx_->work->settingsChanged, 1);
}

// ---- locks ---------------------------------------------------------------------------------------

TEST_F(StgSettingsFileTest, TrayLockRefusesAFileWithAnotherOrNoSource) {
  Set(kItmId_dmDefaultSource, 7);
  const std::string base = SaveBase();
  // With the tray lock on, the file must name the same source as the settings; a missing key and
  // an empty value count as different. The answer is 0 for loaded and refused files alike, so
  // file_result is the column that separates them.
  struct Case {
    const char* name;
    bool lock;
    const char* replacement;  // for the dmDefaultSource line; nullptr keeps it
    uint32_t flags;
    int answer;
    int32_t file_result;
  } cases[] = {
      {"same source", true, nullptr, 0, kPlainLoadAnswer, 0},
      {"other source", true, "dmDefaultSource=3", 0, 0, 3},
      {"key removed", true, "", 0, 0, 3},
      {"empty value", true, "dmDefaultSource=", 0, 0, 3},
      {"no lock", false, "dmDefaultSource=3", 0, kPlainLoadAnswer, 0},
      {"quiet load still checks", true, "dmDefaultSource=3", kStgFileQuiet, 0, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Write(kFile, c.replacement ? Patch(base, "dmDefaultSource=", c.replacement) : base);
    // Restored for each case because the unlocked one loads source 3. The preset number is set to
    // 1 so that a load that went on to write its 255 would show up in the snapshot.
    Set(kItmId_dmDefaultSource, 7);
    Set(kItmId_vdmLock000InfoBitTray, c.lock ? 1 : 0);
    Set(kItmId_vdmPresetNo, 1);
    const auto before = Settings();
    VxpClearRecordedMessageBoxes();
    EXPECT_EQ(StgLoadSettingsFile(printer_, kFile, c.flags, ctx_.get()), c.answer);
    EXPECT_EQ(StgGetFileResult(ctx_.get()), c.file_result);
    if (c.file_result == kStgFileLockedDiffers) {
      EXPECT_TRUE(Settings() == before);
      // Unlike a refused header, a lock refusal shows its box in the UI build even for a quiet
      // load.
      ASSERT_EQ(Boxes(), kUiBuild ? 1u : 0u);
      if (kUiBuild) {
        VxpMessageBoxRecord box{};
        VxpGetRecordedMessageBoxes(&box, 1);
        EXPECT_NE(Narrow(box.text).find("test.vst"), std::string::npos);
      }
    } else {
      EXPECT_EQ(Boxes(), 0u);
      EXPECT_EQ(Get(kItmId_dmDefaultSource), c.replacement ? 3u : 7u);
    }
  }
  // A plain read never takes the lock bits.
  Set(kItmId_dmDefaultSource, 7);
  Set(kItmId_vdmLock000InfoBitTray, 1);
  // The source in this file is still 7, so the lock check passes and the load runs to its end; the
  // bit stays 1 although the file says 0.
  Write(kFile, Patch(base, "vdmLock000InfoBitTray=", "vdmLock000InfoBitTray=0"));
  StgLoadSettingsFile(printer_, kFile, 0, ctx_.get());
  EXPECT_EQ(StgGetFileResult(ctx_.get()), 0);
  EXPECT_EQ(Get(kItmId_vdmLock000InfoBitTray), 1u);
}

// ---- round trips -----------------------------------------------------------------------------------

TEST_F(StgSettingsFileTest, PlainFileRoundTripsEveryCarriedItem) {
  // Items a plain file leaves out or a plain load resets; the loaded context keeps its own.
  auto kept = [](uint32_t id) {
    // Both ends of each range belong to it. Items in these ranges are compared with an untouched
    // context, the others with the one that was saved, so an item that starts or stops being
    // carried must be moved here too.
    const std::pair<uint32_t, uint32_t> ranges[] = {
        {1, 5},       {37, 37},     {207, 208},   {562, 563},   {608, 610},
        {681, 683},   {697, 914},   {1022, 1032}, {1113, 1116}, {1201, 1216},
        {1249, 99999}};
    for (const auto& r : ranges)
      if (id >= r.first && id <= r.second) return true;
    return false;
  };
  DriverContext* a = ctx_.get();
  std::vector<uint32_t> checked;
  // Gives each named item that has storage a value tied to its id, so that two items swapped on
  // the way are likely to be noticed. The language is left alone because the load compares it with
  // the header.
  for (int64_t r = 0; r < a->itemTable->count; ++r) {
    SettingItem* row = &a->itemTable->rows[r];
    const auto id = static_cast<uint32_t>(row->id);
    // The chapter count belongs to the chapter store, whose save ends it at the first empty
    // chapter: an arbitrary count does not survive the write.
    if (!row->refs || !row->refs->fieldName || id == kItmId_vdmLanguageID ||
        id == kItmId_wdmChapterNum || !ItmGetItemAddress(a, row))
      continue;
    const uint32_t type = ItmDescType(row->descriptor);
    if (type == 10 || type == 11) {
      char narrow[16];
      std::snprintf(narrow, sizeof narrow, "T%u", id);
      WCHAR text[16] = {};
      const uint32_t size = ItmDescSize(row->descriptor);
      // Cuts the text to the item's size and leaves room for the terminator: with size 4, "T915"
      // is stored as "T91".
      for (uint32_t c = 0; narrow[c] && c + 1 < size && c < 15; ++c) text[c] = narrow[c];
      ItmSetItemText(a, row, text);
    } else if (type >= 16 && type <= 47) {
      ItmSetItemValue(a, row, id % 2);
    } else if (type >= 1 && type <= 6) {
      // Gives 1 to 97 and never zero, so a number that was not carried does not pass as an empty
      // one; id 100, for example, gets 4.
      ItmSetItemValue(a, row, (id % 97) + 1);
    } else {
      continue;
    }
    checked.push_back(id);
  }
  ASSERT_EQ(StgTransferSettingItems(printer_, kFile, kStgFileWrite, a), 1);
  ContextPtr b = NewContext(printer_);
  ASSERT_EQ(StgTransferSettingItems(printer_, kFile, kStgFileRead, b.get()), kPlainLoadAnswer);
  ASSERT_EQ(StgGetFileResult(b.get()), 0);
  // A third context that reads nothing shows what b held before the read, which is what the
  // left-out items must still hold.
  ContextPtr fresh = NewContext(printer_);
  size_t compared = 0;
  for (uint32_t id : checked) {
    SettingItem* row_a = ItmFindById(a, id);
    SettingItem* row_b = ItmFindById(b.get(), id);
    const uint32_t type = ItmDescType(row_a->descriptor);
    const bool text = type == 10 || type == 11;
    if (kept(id)) {
      // Skipped because the plain read sets the preset number itself, so it matches neither
      // context.
      if (id == kItmId_vdmPresetNo) continue;
      if (text) {
        EXPECT_EQ(Text(id, b.get()), Text(id, fresh.get())) << id;
      } else {
        EXPECT_EQ(ItmGetItemValue(b.get(), row_b), Get(id, fresh.get())) << id;
      }
    } else {
      ++compared;
      if (text) {
        EXPECT_EQ(Text(id, b.get()), Text(id, a)) << id;
      } else {
        // Compares with what the first context really holds and not with the number given to it,
        // so a value adjusted when it was set does not count as a failure.
        EXPECT_EQ(ItmGetItemValue(b.get(), row_b), ItmGetItemValue(a, row_a)) << id;
      }
    }
  }
  // Guards against a test that passes because its filters left next to nothing to compare.
  EXPECT_GT(compared, 500u);
}

TEST_F(StgSettingsFileTest, PlainFileOfOnePrinterLoadsOnAnother) {
  ASSERT_TRUE(vrax_test::InstallSamplePrinter(u"Sample2"));
  HANDLE other = Open(u"Sample2");
  Set(kItmId_dmCopies, 7);
  Set(kItmId_dmOrientation, 2);
  Set(kItmId_dmColor, 2);
  SaveBase();
  ContextPtr b = NewContext(other);
  EXPECT_EQ(StgLoadSettingsFile(other, kFile, 0, b.get()), kPlainLoadAnswer);
  EXPECT_EQ(StgGetFileResult(b.get()), 0);
  EXPECT_EQ(Get(kItmId_dmCopies, b.get()), 7u);
  EXPECT_EQ(Get(kItmId_dmOrientation, b.get()), 2u);
  EXPECT_EQ(Get(kItmId_dmColor, b.get()), 2u);
  EXPECT_EQ(Narrow(EnvGetPrinterName(b.get())), "Sample2");
  // The missing closing bracket is deliberate in effect: the search covers both [Sample] and
  // [Sample2], and neither printer may head a section.
  EXPECT_EQ(Bytes(kFile).find("[Sample"), std::string::npos);
  EXPECT_EQ(Bytes(kFile).find(kDriverSection), 0u);
}

TEST_F(StgSettingsFileTest, LanguageSectionSaveLoadsAsPresetItems) {
  Set(kItmId_dmDefaultSource, 7);
  ASSERT_EQ(StgSaveSettingsFile(printer_, kFile, kStgFileSaveToLanguage, ctx_.get()), 1);
  EXPECT_EQ(Bytes(kFile).find("[us]\r\nVstVersion=322\r\n"), 0u);
  EXPECT_EQ(Narrow(EnvGetPrinterName(ctx_.get())), "Sample");
  // Moves the setting away from the saved 7, so the 7 found after the load can only come from the
  // [us] section.
  Set(kItmId_dmDefaultSource, 1);
  StgLoadSettingsFile(printer_, kFile, kStgFileLanguageSection | kStgFilePreset, ctx_.get());
  EXPECT_EQ(StgGetFileResult(ctx_.get()), 0);
  EXPECT_EQ(Get(kItmId_dmDefaultSource), 7u);
}

// ---- bad files and the bounded buffer ----------------------------------------------------------------

TEST_F(StgSettingsFileTest, BadFileChangesNothing) {
  Set(kItmId_dmCopies, 7);
  const std::string base = SaveBase();
  Set(kItmId_dmCopies, 3);
  std::string binary;
  for (int i = 0; i < 256; ++i) binary.push_back(static_cast<char>(i));
  std::string with_nul = base;
  // The zero byte lands after "dmC", inside the key. The cases hold std::string and not char
  // pointers, since a C string would end at that byte.
  with_nul.insert(with_nul.find("dmCopies=") + 3, 1, '\0');
  std::string utf16 = "\xFF\xFE";
  // Appends a zero byte after each character, which with the two leading bytes makes little-endian
  // UTF-16 of the same settings.
  for (char c : base) utf16 += std::string(1, c) + '\0';
  // Adding 7 to this offset cuts the file after "VstMach", so the header line is left without its
  // '=' and value.
  const size_t machine = base.find("VstMachine=");
  struct Case {
    const char* name;
    std::string bytes;
    int answer;
    int32_t file_result;
  } cases[] = {
      {"empty", "", 1, 1},
      {"binary", binary, 1, 1},
      {"NUL inside an item line", with_nul, 1, 1},
      {"cut inside the header", base.substr(0, machine + 7), 1, 1},
      {"cut inside the last line", base.substr(0, base.size() - 3), 1, 1},
      {"line without '='", Patch(base, "dmCopies=", "garbage"), 1, 1},
      {"UTF-16", utf16, 1, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Write(kFile, c.bytes);
    const auto before = Settings();
    EXPECT_EQ(StgLoadSettingsFile(printer_, kFile, 0, ctx_.get()), c.answer);
    EXPECT_EQ(StgGetFileResult(ctx_.get()), c.file_result);
    EXPECT_TRUE(Settings() == before);
    EXPECT_EQ(Narrow(EnvGetPrinterName(ctx_.get())), "Sample");
  }
  const auto before = Settings();
  // A file that cannot be opened is told apart from a malformed one: it answers 0 with its own
  // file result, where the cases above give 1 for both.
  EXPECT_EQ(StgLoadSettingsFile(printer_, u"C:\\nofolder\\x.vst", 0, ctx_.get()), 0);
  EXPECT_EQ(StgGetFileResult(ctx_.get()), kStgFileUnreadable);
  EXPECT_TRUE(Settings() == before);

  // A file cut exactly at a line end is a shorter valid file: what it holds is loaded.
  const size_t cut = base.find("\r\n", base.find("dmCopies=")) + 2;
  Write(kFile, base.substr(0, cut));
  EXPECT_EQ(StgLoadSettingsFile(printer_, kFile, 0, ctx_.get()), 0);
  EXPECT_EQ(StgGetFileResult(ctx_.get()), 0);
  EXPECT_EQ(Get(kItmId_dmCopies), 7u);
}

TEST_F(StgSettingsFileTest, OverLongSectionIsRefusedAndNothingIsWritten) {
  const std::string old = "[Other]\r\na=1\r\n";
  Write(kFile, old);
  WCHAR text_path[kEnvPathChars] = {};
  EnvMakeDataFolderPath(text_path, kEnvPathChars, u"QX00C172.txt", ctx_.get());
  // Removed first so that the check after the failed save shows the text was not created, and does
  // not just find one from before.
  std::filesystem::remove(machine_.Map(text_path));
  // 512 is too small for the section a plain save builds, so the save must fail before it touches
  // either file. Setting the limit to 0 afterwards brings back the normal size, and the same save
  // then succeeds.
  StgSetSectionBufferLimitForTest(512);
  EXPECT_EQ(StgSaveSettingsFile(printer_, kFile, 0, ctx_.get()), 0);
  EXPECT_EQ(StgGetFileResult(ctx_.get()), static_cast<int32_t>(ERROR_INSUFFICIENT_BUFFER));
  EXPECT_EQ(Bytes(kFile), old);
  EXPECT_FALSE(std::filesystem::exists(machine_.Map(text_path)));
  EXPECT_EQ(Narrow(EnvGetPrinterName(ctx_.get())), "Sample");
  StgSetSectionBufferLimitForTest(0);
  EXPECT_EQ(StgSaveSettingsFile(printer_, kFile, 0, ctx_.get()), 1);
  EXPECT_EQ(StgGetFileResult(ctx_.get()), 0);
}

TEST_F(StgSettingsFileTest, FailedRewriteFailsTheSaveAndKeepsTheOldFile) {
  const std::string old = "[Other]\r\na=1\r\n";
  Write(kFile, old);
  StgFailIniWriteAt(1);
  EXPECT_EQ(StgSaveSettingsFile(printer_, kFile, 0, ctx_.get()), 0);
  // Switched off right after the call because TearDown does not do it. The check before it is an
  // EXPECT, so this line is reached even when that check fails.
  StgFailIniWriteAt(0);
  EXPECT_EQ(Bytes(kFile), old);
  EXPECT_EQ(Narrow(EnvGetPrinterName(ctx_.get())), "Sample");
}

TEST_F(StgSettingsFileTest, PrinterNameScopeRefusesALongNameAndNests) {
  std::u16string long_name(300, u'x');
  {
    // A refused scope leaves the name as it is and must not disturb it at its end either. Scopes
    // end in reverse order: inner brings back "Outer", outer brings back "Sample", and the refused
    // one ends last.
    StgPrinterNameScope refused(ctx_.get(), long_name.c_str());
    EXPECT_FALSE(refused.ok());
    EXPECT_EQ(Narrow(EnvGetPrinterName(ctx_.get())), "Sample");
    StgPrinterNameScope outer(ctx_.get(), u"Outer");
    {
      StgPrinterNameScope inner(ctx_.get(), u"Inner");
      EXPECT_EQ(Narrow(EnvGetPrinterName(ctx_.get())), "Inner");
    }
    EXPECT_EQ(Narrow(EnvGetPrinterName(ctx_.get())), "Outer");
  }
  EXPECT_EQ(Narrow(EnvGetPrinterName(ctx_.get())), "Sample");
}

// ---- build differences ---------------------------------------------------------------------------------

int g_adjust_during_merge = -1;
uint32_t g_merge_flags = 0;
// Takes the place of the merge and notes the adjust mode while the load is under way, a state that
// cannot be seen once the load has put it back. The results go to globals because the hook is a
// plain function.
int RecordMerge(DriverContext* ctx, DEVMODEW*, uint32_t flags) {
  g_adjust_during_merge = static_cast<int>(ItmGetValue(ctx, kItmId_vdmAdjustMode, nullptr));
  g_merge_flags = flags;
  return 1;
}

TEST_F(StgSettingsFileTest, AdjustModeDuringTheMergeOfAPlainLoad) {
  StgSetFileLoadMergeHookForTest(RecordMerge);
  for (int adjust : {1, 0}) {
    SCOPED_TRACE(adjust);
    Set(kItmId_vdmAdjustMode, static_cast<uint64_t>(adjust));
    SaveBase();
    // No adjust mode used here is -1, so the value still being there after the load means the hook
    // was not called.
    g_adjust_during_merge = -1;
    StgLoadSettingsFile(printer_, kFile, 0, ctx_.get());
    ASSERT_EQ(StgGetFileResult(ctx_.get()), 0);
#if defined(VRAX_BUILD_EXC)
    // In this build the mode is switched to 0 for the merge and put back afterwards: with a saved
    // mode of 1 the hook sees 0, and the item reads 1 again after the load.
    EXPECT_EQ(g_adjust_during_merge, 0);
#else
    EXPECT_EQ(g_adjust_during_merge, adjust);
#endif
    EXPECT_EQ(g_merge_flags, 0x10000008u);
    EXPECT_EQ(Get(kItmId_vdmAdjustMode), static_cast<uint64_t>(adjust));
  }
}

TEST_F(StgSettingsFileTest, PlainLoadKeepsOSKindAndSpecialItems) {
  // The file carries 9 and the context then gets 5, so the 5 after the load shows that the item
  // was kept. The OS kind works the same way, with 1 in the file and 2 in the context.
  Set(kItmId_wdmSpecial1, 9);
  const std::string base = SaveBase();
  Set(kItmId_wdmSpecial1, 5);
  Set(kItmId_vdmOSKind, 2);
  Write(kFile, Patch(base, "VstOSKind=", "VstOSKind=1"));
  StgLoadSettingsFile(printer_, kFile, 0, ctx_.get());
  ASSERT_EQ(StgGetFileResult(ctx_.get()), 0);
  EXPECT_EQ(Get(kItmId_wdmSpecial1), 5u);
  EXPECT_EQ(Get(kItmId_vdmOSKind), 2u);
  EXPECT_EQ(DmGetDevmode(ctx_.get())->dmFields & DM_MEDIATYPE, 0u);
}

}  // namespace

namespace {

TEST_F(StgSettingsFileTest, PlainLoadExchangesJobInformationOnlyInTheUiBuild) {
  // Saved before the fake library is installed, so the log checked below holds nothing from the
  // save.
  SaveBase();
  plugin_test::FakeLibrary jc;
  ASSERT_TRUE(jc.Install(machine_, vrax_test::SampleDriverDirectory() + u"\\NRVJC64.DLL",
                         "NRVJC64.so"));
  auto set_value = jc.Get<FakeJcSetValueFn>(kFakeJcSetValueName);
  ASSERT_NE(set_value, nullptr);
  // The plug-in holds 4321 and the settings 1111, so the user code after the load shows which way
  // it was passed.
  set_value(u"Sample", 1, u"4321");
  SetText(kItmId_vdmUserCode, u"1111");
  StgLoadSettingsFile(printer_, kFile, 0, ctx_.get());
  ASSERT_EQ(StgGetFileResult(ctx_.get()), 0);
#if defined(VRAX_BUILD_UI)
  // The user code comes from the plug-in; every identity value but the fax data and the user
  // code goes to it, each in its whole field.
  EXPECT_EQ(jc.Log(),
            "get 517;open Sample;flags 1;item 1;item 1;set 2 1 34;set 3 1 18;set 4 1 18;"
            "set 5 1 34;set 8 1 18;set 9 1 258;set 10 1 386;set 11 1 66;close;dispose 517;");
  EXPECT_EQ(Text(kItmId_vdmUserCode), "4321");
#else
  EXPECT_EQ(jc.Log(), "");
#endif
  // A refused file exchanges nothing.
  FakeResetFn reset = jc.Get<FakeResetFn>(kFakeResetName);
  ASSERT_NE(reset, nullptr);
  // Clears what the accepted load logged, so any entry found afterwards comes from the refused
  // file, whose machine 143 fails the header check.
  reset();
  Write(kFile, "[NORVANE VX-C4500 VRAX]\r\nVstVersion=322\r\nVstMachine=143\r\n");
  StgLoadSettingsFile(printer_, kFile, kStgFileQuiet, ctx_.get());
  EXPECT_EQ(jc.Log(), "");
}

}  // namespace
