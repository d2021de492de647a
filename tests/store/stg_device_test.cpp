// The device settings store on the sample printer: the action word migrating from its old
// keys, saves that write only what changed (and everything when forced), the packed lock
// groups, field-name passes carrying only the chapter items, the contexts that never read the
// ini, remote loads, reported write failures, the shared "Tray7" value name, the custom media
// list, and the settings surviving a new process.
#include "common/store/stg_device.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "common/base/context.h"
#include "common/items/itm_ids.h"
#include "common/items/itm_store.h"
#include "common/items/itm_table.h"
#include "common/model/mdl_load.h"
#include "common/store/env_context.h"
#include "common/store/env_context_cache.h"
#include "common/store/env_paths.h"
#include "common/store/stg_item_io.h"
#include "tests/store/context_fixture.h"
#include "tests/support/build_paths.h"
#include "tests/support/sample_printer.h"
#include "tests/support/test_machine.h"
#include "ui64/engine/common/ui_services.h"
#include "ui64/pages/common/pg_module_hooks.h"
#include "vxp/errors.h"
#include "vxp/machine.h"
#include "vxp/profile.h"
#include "vxp/spool.h"

namespace {

struct ContextDeleter {
  void operator()(DriverContext* ctx) const { EnvReleaseContextWithType(ctx, kEnvReleaseDestroy); }
};
using ContextPtr = std::unique_ptr<DriverContext, ContextDeleter>;

std::string Narrow(const std::u16string& wide) {
  std::string out;
  for (char16_t c : wide) out.push_back(static_cast<char>(c));
  return out;
}

// The host program's standard output (and errors) for these arguments.
std::string RunHost(const std::string& args) {
  std::string cmd = std::string(VRAX_HOST_EXE) + " " + args + " 2>&1";
  std::string out;
  FILE* p = popen(cmd.c_str(), "r");
  if (!p) return out;
  char buf[4096];
  size_t n;
  while ((n = fread(buf, 1, sizeof(buf), p)) > 0) out.append(buf, n);
  pclose(p);
  return out;
}

// The first line holding the text; empty when none does.
std::string LineOf(const std::string& text, const std::string& what) {
  size_t at = text.find(what);
  if (at == std::string::npos) return "";
  size_t begin = text.rfind('\n', at);
  begin = begin == std::string::npos ? 0 : begin + 1;
  return text.substr(begin, text.find('\n', at) - begin);
}

class StgDeviceTest : public env_test::ContextTest {
 protected:
  ContextPtr NewContext(uint16_t mode = kEnvModeUi, uint32_t flags = kEnvFlagUi) {
    ContextPtr ctx(EnvCreateContextWithFlags(printer_, printer_, mode, flags));
    EXPECT_NE(ctx, nullptr);
    return ctx;
  }
  // The stored printer-data value (of the sample printer unless named); empty when missing.
  std::vector<uint8_t> Stored(const WCHAR* name, HANDLE printer = nullptr) {
    if (!printer) printer = printer_;
    DWORD needed = 0, type = 0;
    GetPrinterDataW(printer, const_cast<LPWSTR>(name), &type, nullptr, 0, &needed);
    std::vector<uint8_t> data(needed);
    if (needed == 0 || GetPrinterDataW(printer, const_cast<LPWSTR>(name), &type, data.data(),
                                       needed, &needed) != ERROR_SUCCESS)
      data.clear();
    return data;
  }
  void Put(const WCHAR* name, std::vector<uint8_t> bytes) {
    ASSERT_EQ(SetPrinterDataW(printer_, const_cast<LPWSTR>(name), REG_BINARY, bytes.data(),
                              static_cast<DWORD>(bytes.size())),
              static_cast<DWORD>(ERROR_SUCCESS));
  }
  // The Windows path of the settings ini (a context knows it).
  std::u16string SettingsIni() {
    if (ini_.empty()) {
      ContextPtr ctx = NewContext();
      ini_ = EnvGetSettingsIniPath(ctx.get());
    }
    return ini_;
  }
  // Replaces the settings ini with these bytes.
  void WriteIni(const std::string& bytes) {
    vrax_test::TestMachine::WriteFile(machine_.Map(SettingsIni().c_str()), bytes);
  }
  // The value of a key of the printer's section; "(missing)" when absent.
  std::string IniValue(const char16_t* key) {
    WCHAR buf[256] = {};
    GetPrivateProfileStringW(kPrinter, key, u"(missing)", buf, 256, SettingsIni().c_str());
    return Narrow(buf);
  }
  static const SettingItem& Row(DriverContext* ctx, uint32_t id) {
    SettingItem* row = ItmFindById(ctx, id);
    EXPECT_NE(row, nullptr) << id;
    static SettingItem none{};
    return row ? *row : none;
  }

  std::u16string ini_;
};

const std::vector<uint8_t> kSentinel = {0xA5, 0x5A, 0xA5, 0x5A};

// ---- The action word ----

TEST_F(StgDeviceTest, ActionWordComesFromVdmActionOrMigratesFromTheOldKeys) {
  struct Case {
    const char* ini;
    uint64_t security, proof, overlay;
    uint32_t word_bits;  // of bits 0, 1, 2, 4, 5, 6 of the "vdmAction" written or kept
  } cases[] = {
      // No "vdmAction": the old keys are read and the packed value written.
      {"[Sample]\r\nACT_SECUREPRINT=1\r\nACT_FORMOVERLAY=1\r\n", 1, 0, 1, 0x41},
      // "vdmAction" present: the old keys are ignored.
      {"[Sample]\r\nvdmAction=2\r\nACT_SECUREPRINT=1\r\n", 0, 1, 0, 0x02},
      // A fresh printer: nothing stored, the word written all the same.
      {"", 0, 0, 0, 0x00},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.ini);
    WriteIni(c.ini);
    ContextPtr ctx = NewContext();
    EXPECT_EQ(ItmGetValue(ctx.get(), kItmId_vdmActionSecurity, nullptr), c.security);
    EXPECT_EQ(ItmGetValue(ctx.get(), kItmId_vdmActionProof, nullptr), c.proof);
    EXPECT_EQ(ItmGetValue(ctx.get(), kItmId_vdmActionOverlay, nullptr), c.overlay);
    std::string word = IniValue(u"vdmAction");
    ASSERT_NE(word, "(missing)");
    EXPECT_EQ(std::stoul(word) & 0x77u, c.word_bits);
    // The word written is the word the context holds.
    uint16_t held = 0;
    std::memcpy(&held, ItmGetItemAddress(ctx.get(), &Row(ctx.get(), kItmId_vdmActionSecurity)), 2);
    EXPECT_EQ(std::stoul(word), held);
  }
}

// ---- Saving only what changed ----

TEST_F(StgDeviceTest, SecondSaveWritesNothingAndForceRewritesEverything) {
  ContextPtr ctx = NewContext();
  ASSERT_NE(ctx, nullptr);
  // Right after creation nothing differs from the saved copy.
  Put(u"RAM", kSentinel);
  Put(u"vdmLockInfo", kSentinel);
  EXPECT_EQ(StgSaveItems(printer_, ctx.get(), kStgClassDevice, 0), 1);
  EXPECT_EQ(Stored(u"RAM"), kSentinel);
  EXPECT_EQ(Stored(u"vdmLockInfo"), kSentinel);

  // A change is written; after the apply refreshes the saved copy, a second save writes nothing.
  ItmSetValue(ctx.get(), kItmId_vdmPrinterMemory, 256);
  EXPECT_EQ(StgSaveItems(printer_, ctx.get(), kStgClassDevice, 0), 1);
  EXPECT_EQ(Stored(u"RAM"), (std::vector<uint8_t>{0x00, 0x01, 0x00, 0x00}));
  EXPECT_EQ(Stored(u"vdmLockInfo"), kSentinel) << "an unchanged lock group was rewritten";
  EnvDupContextFontTables(ctx.get());
  Put(u"RAM", kSentinel);
  EXPECT_EQ(StgSaveItems(printer_, ctx.get(), kStgClassDevice, 0), 1);
  EXPECT_EQ(Stored(u"RAM"), kSentinel);

  // Bit 31 writes every stored device item again, the lock groups too.
  Put(u"Tray1Paper", {0xA5, 0x5A});
  EXPECT_EQ(StgSaveItems(printer_, ctx.get(), kStgClassDevice, kStgSaveForce), 1);
  EXPECT_EQ(Stored(u"RAM"), (std::vector<uint8_t>{0x00, 0x01, 0x00, 0x00}));
  EXPECT_EQ(Stored(u"vdmLockInfo"), (std::vector<uint8_t>{0, 0, 0, 0}));
  EXPECT_NE(Stored(u"Tray1Paper"), (std::vector<uint8_t>{0xA5, 0x5A}));
}

// ---- Packed lock groups ----

TEST_F(StgDeviceTest, LockGroupsAreStoredAsOneWordEachAndReadBack) {
  {
    ContextPtr ctx = NewContext();
    ASSERT_NE(ctx, nullptr);
    ItmSetValue(ctx.get(), kItmId_vdmLockInfoLockInfo, 1);
    ItmSetValue(ctx.get(), kItmId_vdmLock000InfoBitDefault + 1, 1);  // the tray lock
    EXPECT_EQ(StgSaveItems(printer_, ctx.get(), kStgClassDevice, kStgSaveForce), 1);
  }
  EXPECT_EQ(Stored(u"vdmLockInfo"), (std::vector<uint8_t>{1, 0, 0, 0}));
  EXPECT_EQ(Stored(u"vdmLock000InfoBit"), (std::vector<uint8_t>{2}));
  EXPECT_EQ(Stored(u"vdmLock001InfoBit"), (std::vector<uint8_t>{0}));

  EnvPurgeContextCache(1);
  ContextPtr again = NewContext();
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(ItmGetValue(again.get(), kItmId_vdmLockInfoLockInfo, nullptr), 1u);
  EXPECT_EQ(ItmGetValue(again.get(), kItmId_vdmLock000InfoBitDefault + 1, nullptr), 1u);
  EXPECT_EQ(ItmGetValue(again.get(), kItmId_vdmLock000InfoBitDefault, nullptr), 0u);
  EXPECT_EQ(ItmGetValue(again.get(), kItmId_vdmLock001InfoBitColor, nullptr), 0u);
}

// ---- Field-name mode ----

TEST_F(StgDeviceTest, FieldNamePassCarriesOnlyTheChapterItems) {
  WriteIni("[Sample]\r\nwdmChapterKind=2\r\nwdmChapterUseTray8=3\r\nwdmOvlPath=C:\\x\r\n");
  ContextPtr ctx = NewContext();
  ASSERT_NE(ctx, nullptr);
  EXPECT_EQ(StgLoadItems(printer_, ctx.get(), kStgClassWork, kStgModeFieldNames), 1);
  EXPECT_EQ(ItmGetValue(ctx.get(), kItmId_wdmChapterKind, nullptr), 2u);
  EXPECT_EQ(ItmGetValue(ctx.get(), kItmId_wdmChapterUseTray8, nullptr), 3u);
  for (uint32_t id = kItmId_wdmChapterNum; id <= kItmId_wdmChapterUseTray8; ++id) {
    const SettingItem& row = Row(ctx.get(), id);
    EXPECT_EQ(row.storeKind, kItmStoreIni) << id;
    ASSERT_NE(row.key, nullptr) << id;
    EXPECT_EQ(std::u16string(row.key), std::u16string(row.refs->fieldName)) << id;
  }
  // Items of other modules keep their keys and stores, in every class.
  EXPECT_EQ(std::u16string(Row(ctx.get(), kItmId_wdmOvlPath).key), u"OverlayDataPath");
  EXPECT_EQ(std::u16string(Row(ctx.get(), kItmId_vdmPrinterMemory).key), u"RAM");
  EXPECT_EQ(Row(ctx.get(), kItmId_vdmPrinterMemory).storeKind, kItmStoreArea);
  WCHAR path[16] = {};
  ItmGetItemText(ctx.get(), &Row(ctx.get(), kItmId_wdmOvlPath), path, 16);
  EXPECT_NE(std::u16string(path), u"C:\\x");
}

TEST_F(StgDeviceTest, SavingWorkItemsAlsoWritesTheChapterItemsUnderFieldNames) {
  WriteIni("");
  ContextPtr ctx = NewContext();
  ASSERT_NE(ctx, nullptr);
  ItmSetValue(ctx.get(), kItmId_wdmChapterKind, 3);
  ItmSetValue(ctx.get(), kItmId_wdmChapterMax, 9);
  EXPECT_EQ(StgSaveDevmodeAndWorkItems(printer_, ctx.get()), 1);
  EXPECT_EQ(IniValue(u"wdmChapterKind"), "3");
  EXPECT_EQ(IniValue(u"ChapterMax"), "9");
  EXPECT_EQ(IniValue(u"wdmChapterMax"), "(missing)");
  EXPECT_EQ(IniValue(u"wdmOvlPath"), "(missing)");
  EXPECT_EQ(std::u16string(Row(ctx.get(), kItmId_wdmChapterMax).key), u"ChapterMax");
}

// The chapter module's answer: every item but 996-1009 is skipped, and the broadcast ends.
TEST(ChapterStoreAnswer, SkipsAllButTheChapterItems) {
  struct Case {
    uint32_t event;
    uint64_t id;
    int answer;
    uint64_t skip;
  } cases[] = {
      {kUcfEvStoreLoadItem, kItmId_wdmChapterNum - 1, 1, 1},
      {kUcfEvStoreLoadItem, kItmId_wdmChapterNum, 1, 0},
      {kUcfEvStoreSaveItem, kItmId_wdmChapterUseTray8, 1, 0},
      {kUcfEvStoreSaveItem, kItmId_wdmChapterUseTray8 + 1, 1, 1},
      {kUcfEvStoreSaveItem, kItmId_vdmPrinterMemory, 1, 1},
      {kUcfEvStoreLoaded, kItmId_wdmChapterNum, 0, 7},  // other events: untouched
  };
  for (const Case& c : cases) {
    SettingItem row{};
    row.id = c.id;
    UcfStoreItemRecord record = {kStgModeFieldNames, &row, 7};
    EXPECT_EQ(PgChapterEventHook(nullptr, c.event, &record, nullptr), c.answer) << c.id;
    EXPECT_EQ(record.skip, c.skip) << c.id;
  }
  EXPECT_EQ(PgChapterEventHook(nullptr, kUcfEvStoreLoadItem, nullptr, nullptr), 0);
}

// A module that keeps every item in a field-name pass: the control fields at the end of the
// device mode are still never read.
int KeepEverything(DriverContext*, uint32_t, void*, void*) { return 0; }

TEST_F(StgDeviceTest, ControlFieldsAreNeverReadEvenInFieldNameMode) {
  WriteIni("[Sample]\r\nvdmIniFileName=HACKED\r\nvdmiCDCVerStr=HACKED\r\n");
  ContextPtr ctx = NewContext();
  ASSERT_NE(ctx, nullptr);
  const UcfModule keep = {0, nullptr, nullptr, nullptr, KeepEverything};
  UiTermUcfModules(ctx.get());
  UiInitUcfModulesFrom(ctx.get(), &keep, 1);
  std::vector<uint8_t> before(ItmGetItemAddress(ctx.get(), &Row(ctx.get(), kItmId_vdmIniFileName)),
                              ItmGetItemAddress(ctx.get(), &Row(ctx.get(), kItmId_vdmIniFileName)) + 32);
  EXPECT_EQ(StgLoadItems(printer_, ctx.get(), kStgClassDevmode, kStgModeFieldNames), 1);
  const uint8_t* after = ItmGetItemAddress(ctx.get(), &Row(ctx.get(), kItmId_vdmIniFileName));
  EXPECT_EQ(std::memcmp(before.data(), after, before.size()), 0);
  UiTermUcfModules(ctx.get());
  UiInitUcfModules(ctx.get());
}

// ---- Contexts that never read the ini; remote loads ----

TEST_F(StgDeviceTest, IniItemsAreReadOnlyByContextsThatMay) {
  WriteIni("[Sample]\r\nPrnMethod=5\r\n");
  struct Case {
    const char* what;
    uint16_t mode;
    uint32_t flags;
    bool reads;
  } cases[] = {
      {"mode 0", kEnvModeUi, kEnvFlagUi, true},
      {"renderer", kEnvModeUi, kEnvFlagRenderer, true},
      {"device capabilities", kEnvModeUi, kEnvFlagDevcaps, false},
      {"merge without sheets", kEnvModeUi, kEnvFlagMerge, false},
      {"mode 1", kEnvModeHelpLanguage, kEnvFlagUi, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ContextPtr ctx = NewContext(c.mode, c.flags);
    ASSERT_NE(ctx, nullptr);
    ItmSetValue(ctx.get(), kItmId_vdmPrnMethod, 1);
    ItmSetValue(ctx.get(), kItmId_vdmPrinterMemory, 1);
    Put(u"RAM", {0, 2, 0, 0});
    EXPECT_EQ(StgLoadItems(printer_, ctx.get(), kStgClassAll, 0), 1);
    EXPECT_EQ(ItmGetValue(ctx.get(), kItmId_vdmPrnMethod, nullptr), c.reads ? 5u : 1u);
    EXPECT_EQ(ItmGetValue(ctx.get(), kItmId_vdmPrinterMemory, nullptr), 512u);
  }
}

TEST_F(StgDeviceTest, RemoteLoadReadsThePrintServerNotTheLocalValues) {
  ContextPtr ctx = NewContext();
  ASSERT_NE(ctx, nullptr);
  ItmSetValue(ctx.get(), kItmId_vdmPrinterMemory, 1);
  Put(u"RAM", {0, 2, 0, 0});
  // This printer is no server's: the remote source answers nothing, the item stays.
  EXPECT_EQ(StgLoadItemsFromStore(printer_, ctx.get(), kStgClassDevice, kStgModeRemote, nullptr), 1);
  EXPECT_EQ(ItmGetValue(ctx.get(), kItmId_vdmPrinterMemory, nullptr), 1u);
  EXPECT_EQ(StgLoadItemsFromStore(printer_, ctx.get(), kStgClassDevice, 0, nullptr), 1);
  EXPECT_EQ(ItmGetValue(ctx.get(), kItmId_vdmPrinterMemory, nullptr), 512u);
}

// ---- Failures ----

TEST_F(StgDeviceTest, RefusedPrinterDataIsReported) {
  ContextPtr ctx = NewContext();
  ASSERT_NE(ctx, nullptr);
  ItmSetValue(ctx.get(), kItmId_vdmPrinterMemory, 256);
  ASSERT_TRUE(VxpSetPrinterDataRefused(kPrinter, TRUE));
  EXPECT_EQ(StgSaveItems(printer_, ctx.get(), kStgClassDevice, 0), 0);
  EXPECT_EQ(StgSaveItems(printer_, ctx.get(), kStgClassDevice, kStgSaveForce), 0);
  EXPECT_EQ(StgSaveDeviceItemsAndFonts(printer_, ctx.get()), 0);
  // Loading never writes device items one by one, so it still answers 1.
  EXPECT_EQ(StgLoadItems(printer_, ctx.get(), kStgClassDevice, 0), 1);
  ASSERT_TRUE(VxpSetPrinterDataRefused(kPrinter, FALSE));
  EXPECT_NE(Stored(u"RAM"), (std::vector<uint8_t>{0x00, 0x01, 0x00, 0x00}));
  // Nothing took the refused write for done: the next save writes the change.
  EXPECT_EQ(StgSaveDeviceItemsAndFonts(printer_, ctx.get()), 1);
  EXPECT_EQ(Stored(u"RAM"), (std::vector<uint8_t>{0x00, 0x01, 0x00, 0x00}));
}

TEST_F(StgDeviceTest, NullArgumentsAnswerZero) {
  EXPECT_EQ(StgLoadDeviceSettings(nullptr), 0);
  EXPECT_EQ(StgLoadItems(printer_, nullptr, kStgClassAll, 0), 0);
  EXPECT_EQ(StgSaveItems(printer_, nullptr, kStgClassAll, 0), 0);
  EXPECT_EQ(StgLoadPackedItemGroup(printer_, nullptr, nullptr, 1, 5, u"vdmAction", 211, 226), 0);
  EXPECT_EQ(StgSavePackedItemGroup(printer_, nullptr, nullptr, 1, 5, u"vdmAction"), 0);
  EXPECT_EQ(StgLoadCustomMediaList(printer_, nullptr), 0);
  EXPECT_EQ(StgSaveCustomMediaList(printer_, nullptr), 0);
}

// ---- A printer of a print server ----

TEST_F(StgDeviceTest, ServerClientStoresNoUserCodeUseWhileTheServerKeepsTheCodes) {
  std::u16string name = u"Office", port = u"LPT1:", driver = vrax_test::kSampleDriverName;
  PRINTER_INFO_2W pi{};
  pi.pPrinterName = name.data();
  pi.pPortName = port.data();
  pi.pDriverName = driver.data();
  ASSERT_TRUE(VxpAddServerPrinter(u"SERVER", &pi)) << GetLastError();
  std::u16string full = u"\\\\SERVER\\Office";
  AddPrinterConnectionW(full.data());
  HANDLE server = Open(full.c_str());
  ASSERT_NE(server, nullptr);
  struct Case {
    uint64_t serverLogCode;
    bool writesUse;
  } cases[] = {{0, false}, {1, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.serverLogCode);
    ContextPtr ctx(EnvCreateContext(server, server, kEnvFlagUi));
    ASSERT_NE(ctx, nullptr);
    // After the create: a printer's first context stores its initial settings.
    DeletePrinterDataW(server, const_cast<LPWSTR>(u"UserCodeUse"));
    ItmSetValue(ctx.get(), kItmId_vdmServerLogCode, c.serverLogCode);
    ItmSetValue(ctx.get(), kItmId_vdmLogCodeUse, 1);
    EXPECT_EQ(StgSaveItems(server, ctx.get(), kStgClassDevice, kStgSaveForce), 1);
    EXPECT_EQ(Stored(u"ServerUse", server), (std::vector<uint8_t>{uint8_t(c.serverLogCode)}));
    EXPECT_EQ(Stored(u"UserCodeUse", server).empty(), !c.writesUse);
  }
}

// ---- The shared value name ----

// The posting-tray name and the source-option bit both use the value name "Tray7": the save
// writes them in table order, so the 4-byte bit word is what printer data keeps.
TEST_F(StgDeviceTest, Tray7IsOneValueForTheTrayNameAndTheOptionBit) {
  ContextPtr ctx = NewContext();
  ASSERT_NE(ctx, nullptr);
  ItmSetItemText(ctx.get(), ItmFindById(ctx.get(), kItmId_wdmPrintPostTray7Name), u"Bin");
  ItmSetValue(ctx.get(), kItmId_vdmSourceOptionType31, 1);
  EXPECT_EQ(StgSaveItems(printer_, ctx.get(), kStgClassDevice, kStgSaveForce), 1);
  EXPECT_EQ(Stored(u"Tray7"), (std::vector<uint8_t>{1, 0, 0, 0}));
}

// ---- Custom media list ----

TEST_F(StgDeviceTest, CustomMediaListFillsAtMostTheSlotsThereAre) {
  ContextPtr ctx = NewContext();
  ASSERT_NE(ctx, nullptr);
  ItmSetValue(ctx.get(), kItmId_wdmCustomMediaMaxNum, 16);
  std::vector<uint8_t> block(16 * kStgCustomMediaRecordSize, 0);
  for (int n = 0; n < 16; ++n) {
    uint8_t* r = block.data() + n * kStgCustomMediaRecordSize;
    r[0] = static_cast<uint8_t>(n + 2);                // quotient
    r[4] = 1;                                          // character set
    std::memset(r + 8, 'A' + n, kStgCustomMediaNameSize);  // no terminator at all
  }
  Put(u"CustomMediaDataNum", {20, 0});
  Put(u"CustomMediaData", block);
  EXPECT_EQ(StgLoadCustomMediaList(printer_, ctx.get()), 1);
  EXPECT_EQ(ItmGetValue(ctx.get(), kItmId_wdmCustomMediaDataNum, nullptr), 16u);
  EXPECT_EQ(ItmGetValue(ctx.get(), kItmId_wdmCustomMedia1Quot, nullptr), 2u);
  EXPECT_EQ(ItmGetValue(ctx.get(), kItmId_wdmCustomMedia1Quot + 15, nullptr), 17u);
  WCHAR name[300] = {};
  ItmGetItemText(ctx.get(), ItmFindById(ctx.get(), kItmId_wdmCustomMedia1Name), name, 300);
  EXPECT_EQ(std::u16string(name), std::u16string(256, u'A'));

  // Written back: the same records, the names now terminated within the item.
  EXPECT_EQ(StgSaveCustomMediaList(printer_, ctx.get()), 1);
  std::vector<uint8_t> saved = Stored(u"CustomMediaData");
  ASSERT_EQ(saved.size(), block.size());
  EXPECT_EQ(saved[0], 2);
  EXPECT_EQ(saved[8 + 255], 'A');
  EXPECT_EQ(saved[8 + 256], 0);
  EXPECT_EQ(Stored(u"CustomMediaDataNum"), (std::vector<uint8_t>{16, 0}));

  // A missing count: the reset list, and 0.
  ASSERT_EQ(DeletePrinterDataW(printer_, const_cast<LPWSTR>(u"CustomMediaDataNum")),
            static_cast<DWORD>(ERROR_SUCCESS));
  EXPECT_EQ(StgLoadCustomMediaList(printer_, ctx.get()), 0);
  EXPECT_EQ(ItmGetValue(ctx.get(), kItmId_wdmCustomMedia1Quot, nullptr), 1u);
}

// ---- A new process ----

// Another process changes the printer data and the settings ini after a create: the next
// create in this process reads the new values, not what the first create saw.
TEST_F(StgDeviceTest, ChangesOfAnotherProcessAfterACreateAreSeenByTheNext) {
  const std::string ini = machine_.Map(SettingsIni().c_str());
  {
    ContextPtr ctx = NewContext();
    ASSERT_NE(ctx, nullptr);
    ASSERT_NE(ItmGetValue(ctx.get(), kItmId_vdmPrinterMemory, nullptr), 256u);
    ASSERT_EQ(ItmGetValue(ctx.get(), kItmId_vdmActionSecurity, nullptr), 0u);
  }
  EnvPurgeContextCache(1);
  HANDLE printer = printer_;
  int status = vrax_test::RunInChild([&] {
    BYTE ram[4] = {0x00, 0x01, 0x00, 0x00};
    if (SetPrinterDataW(printer, const_cast<LPWSTR>(u"RAM"), REG_BINARY, ram, sizeof ram) !=
        ERROR_SUCCESS)
      return 1;
    vrax_test::TestMachine::WriteFile(ini, "[Sample]\r\nvdmAction=1\r\n");
    return 0;
  });
  ASSERT_EQ(status, 0);
  ContextPtr ctx = NewContext();
  ASSERT_NE(ctx, nullptr);
  EXPECT_EQ(ItmGetValue(ctx.get(), kItmId_vdmPrinterMemory, nullptr), 256u);
  EXPECT_EQ(ItmGetValue(ctx.get(), kItmId_vdmActionSecurity, nullptr), 1u);
}

TEST_F(StgDeviceTest, DeviceSettingsSurviveANewProcess) {
  {
    ContextPtr ctx = NewContext();
    ASSERT_NE(ctx, nullptr);
    ItmSetValue(ctx.get(), kItmId_vdmPrinterMemory, 256);
    ASSERT_EQ(StgSaveItems(printer_, ctx.get(), kStgClassDevice, 0), 1);
  }
  // A parked context or a cached model would otherwise come back from this process's memory.
  EnvPurgeContextCache(1);
  MdlFreeModelCache();
  int status = vrax_test::RunInChild([] {
    HANDLE h = vrax_test::OpenSamplePrinter(u"Sample");
    if (!h) return 2;
    DriverContext* ctx = EnvCreateContext(h, h, kEnvFlagUi);
    int rc = (ctx && ItmGetValue(ctx, kItmId_vdmPrinterMemory, nullptr) == 256) ? 0 : 1;
    if (ctx) EnvReleaseContextWithType(ctx, kEnvReleaseDestroy);
    ClosePrinter(h);
    return rc;
  });
  EXPECT_EQ(status, 0);
  EXPECT_EQ(Stored(u"RAM"), (std::vector<uint8_t>{0x00, 0x01, 0x00, 0x00}));

  // The host program, a process of its own, shows the stored settings by field name and never
  // a user code.
  const char code[] = "SECRET1";
  ASSERT_EQ(SetPrinterDataW(printer_, const_cast<LPWSTR>(u"DllUserCode"), REG_BINARY,
                            reinterpret_cast<LPBYTE>(const_cast<char*>(code)), sizeof(code)),
            static_cast<DWORD>(ERROR_SUCCESS));
  std::string out = RunHost("--machine '" + machine_.root() + "' printer show Sample");
  EXPECT_NE(out.find("Device settings"), std::string::npos) << out;
  std::string line = LineOf(out, "vdmPrinterMemory ");
  EXPECT_NE(line.find("= 256 "), std::string::npos) << out;
  EXPECT_NE(LineOf(out, "vdmDllLogCode ").find("(hidden)"), std::string::npos) << out;
  EXPECT_EQ(out.find("SECRET1"), std::string::npos) << out;
}

// True when the bytes hold the text anywhere, as ANSI or as UTF-16.
bool Holds(const std::vector<uint8_t>& bytes, const std::string& text) {
  std::string narrow(bytes.begin(), bytes.end());
  std::string wide;
  for (char c : text) wide += std::string{c, '\0'};
  return narrow.find(text) != std::string::npos || narrow.find(wide) != std::string::npos;
}

std::string ItemText(DriverContext* ctx, uint32_t id) {
  WCHAR text[64] = {};
  SettingItem* row = ItmFindById(ctx, id);
  if (row) ItmGetItemText(ctx, row, text, 64);
  return Narrow(text);
}

void SetItemText(DriverContext* ctx, uint32_t id, const WCHAR* text) {
  SettingItem* row = ItmFindById(ctx, id);
  ASSERT_NE(row, nullptr) << id;
  ItmSetItemText(ctx, row, text);
}

// Printer data is read by every user of the printer: the device save keeps the copy of the
// user code there only protected for its user, who reads it back; another user gets nothing.
TEST_F(StgDeviceTest, UserCodeReachesPrinterDataOnlyProtected) {
  ASSERT_TRUE(VxpSetMachineValue("UserName", "alice"));
  {
    ContextPtr ctx = NewContext();
    ASSERT_NE(ctx, nullptr);
    SetItemText(ctx.get(), kItmId_vdmDllLogCode, u"K7Q2M9");
    ASSERT_EQ(StgSaveItems(printer_, ctx.get(), kStgClassDevice, kStgSaveForce), 1);
  }
  const std::vector<uint8_t> stored = Stored(u"DllUserCode");
  ASSERT_GT(stored.size(), 9u);
  EXPECT_FALSE(Holds(stored, "K7Q2M9"));

  struct Case {
    const char* user;
    const char* code;
    int read;
  };
  const Case kCases[] = {{"alice", "K7Q2M9", 1}, {"bob", "", 0}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.user);
    ASSERT_TRUE(VxpSetMachineValue("UserName", c.user));
    ContextPtr ctx = NewContext();
    ASSERT_NE(ctx, nullptr);
    SetItemText(ctx.get(), kItmId_vdmDllLogCode, u"");
    EXPECT_EQ(StgReadItemFromPrinterData(printer_, ctx.get(),
                                         ItmFindById(ctx.get(), kItmId_vdmDllLogCode), 0,
                                         nullptr),
              c.read);
    EXPECT_EQ(ItemText(ctx.get(), kItmId_vdmDllLogCode), c.code);
  }
}

// A clear code an older driver left is still read once, and replaced by the protected form;
// the job-information copies kept under field names go the same way.
TEST_F(StgDeviceTest, ClearUserCodeOfAnOlderDriverIsReadOnceAndProtected) {
  struct Case {
    uint32_t id;
    const WCHAR* name;
    bool by_name;
  };
  const Case kCases[] = {{kItmId_vdmDllLogCode, u"DllUserCode", false},
                         {kItmId_vdmUserCode, u"vdmUserCode", true}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(Narrow(c.name));
    Put(c.name, {'O', 'L', 'D', '4', '2', 0});
    ContextPtr ctx = NewContext();
    ASSERT_NE(ctx, nullptr);
    SetItemText(ctx.get(), c.id, u"");
    SettingItem* row = ItmFindById(ctx.get(), c.id);
    ASSERT_EQ(c.by_name ? StgReadItemFromPrinterDataByName(printer_, ctx.get(), row)
                        : StgReadItemFromPrinterData(printer_, ctx.get(), row, 0, nullptr),
              1);
    EXPECT_EQ(ItemText(ctx.get(), c.id), "OLD42");
    const std::vector<uint8_t> after = Stored(c.name);
    EXPECT_GT(after.size(), 9u);
    EXPECT_FALSE(Holds(after, "OLD42"));

    // Written again by name or key: still protected, and read back whole.
    SetItemText(ctx.get(), c.id, u"NEW7");
    ASSERT_EQ(c.by_name ? StgWriteItemToPrinterDataByName(printer_, ctx.get(), row)
                        : StgWriteItemToPrinterData(printer_, ctx.get(), row),
              1);
    EXPECT_FALSE(Holds(Stored(c.name), "NEW7"));
    SetItemText(ctx.get(), c.id, u"");
    ASSERT_EQ(c.by_name ? StgReadItemFromPrinterDataByName(printer_, ctx.get(), row)
                        : StgReadItemFromPrinterData(printer_, ctx.get(), row, 0, nullptr),
              1);
    EXPECT_EQ(ItemText(ctx.get(), c.id), "NEW7");
  }
  // A value that is neither a clear code nor a blob is refused and leaves the item alone.
  Put(u"DllUserCode", std::vector<uint8_t>(40, 0x41));
  ContextPtr ctx = NewContext();
  ASSERT_NE(ctx, nullptr);
  SetItemText(ctx.get(), kItmId_vdmDllLogCode, u"KEEP");
  EXPECT_EQ(StgReadItemFromPrinterData(printer_, ctx.get(),
                                       ItmFindById(ctx.get(), kItmId_vdmDllLogCode), 0, nullptr),
            0);
  EXPECT_EQ(ItemText(ctx.get(), kItmId_vdmDllLogCode), "KEEP");
}

}  // namespace
