// User codes on the sample printer: codes a print server manages taken from printer data (cut
// to eight characters, unreadable values counting as empty), the user-code ini created on first
// use, a new printer starting from the last used code, existing entries read as stored, the
// idle store's entry points, and printer connections left alone. Every code here is made up.
#include "common/store/stg_user_code.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "common/base/context.h"
#include "common/items/dm_layout.h"
#include "common/items/itm_ids.h"
#include "common/items/itm_store.h"
#include "common/items/itm_table.h"
#include "common/store/env_context.h"
#include "common/store/env_paths.h"
#include "tests/store/context_fixture.h"
#include "tests/store/env_test_context.h"
#include "tests/support/test_machine.h"
#include "vxp/profile.h"
#include "vxp/spool.h"

namespace {

// Lets a context go at the end of its scope, also when a failed ASSERT leaves the test early.
struct ContextDeleter {
  void operator()(DriverContext* ctx) const { EnvReleaseContextWithType(ctx, kEnvReleaseDestroy); }
};
using ContextPtr = std::unique_ptr<DriverContext, ContextDeleter>;

// Values a test sets before the call, so that "left alone" is told from "cleared".
constexpr uint64_t kUseBefore = 2;
// Seven characters, below the eight at which the items cut a code, so the untouched value reads
// back whole.
constexpr char16_t kCodeBefore[] = u"OLDCODE";
// Differs from kCodeBefore, so one code item copied into the other would be noticed.
constexpr char16_t kDllCodeBefore[] = u"OLDDLL";
// No row expects 5 as a value read, so finding it means the item was not written.
constexpr uint64_t kFixBefore = 5;

// The marker of a key the ini must not hold.
constexpr char16_t kMissing[] = u"?";

struct PrinterValue {
  const char16_t* name;
  // A string with its own length, because values may hold zero bytes. A single zero byte has to be
  // built with an explicit length of 1; from a plain literal it would be empty.
  std::string bytes;
};

struct IniKey {
  const char16_t* section;  // null: the printer's section
  const char16_t* key;
  const char16_t* value;    // kMissing: the key must be absent
};

// One row: the printer data and ini before the call, then the answer, items and ini expected after
// it. Null and -1 in the expected items mean that the value set by Preset must still be there.
struct UserCodeCase {
  const char* what;
  std::vector<PrinterValue> printerData;
  const char* iniBefore;  // null: no ini file
  int answer;
  uint64_t use;
  const char16_t* code;
  const char16_t* dllCode;  // null: left alone
  int64_t fix;              // -1: left alone
  bool iniAbsentAfter;
  // Needs iniBefore to be set, since the file is compared with that text.
  bool iniBytesUnchanged;
  std::vector<IniKey> iniAfter;
};

class StgUserCodeTest : public env_test::ContextTest {
 protected:
  // The check here does not stop the test, because a function that returns a value cannot use
  // ASSERT. Callers have to test the pointer themselves before using it.
  ContextPtr NewContext() {
    ContextPtr ctx(EnvCreateContextWithFlags(printer_, printer_, kEnvModeUi, kEnvFlagUi));
    EXPECT_NE(ctx, nullptr);
    return ctx;
  }
  std::u16string IniPath(DriverContext* ctx) {
    WCHAR path[kEnvPathChars];
    EnvMakeDataFolderPath(path, kEnvPathChars, kStgUserCodeIni, ctx);
    return path;
  }
  std::u16string Text(DriverContext* ctx, uint32_t id) {
    // Cleared first, so the result is an empty string if nothing is written to the buffer.
    WCHAR buf[64] = {};
    ItmGetItemText(ctx, ItmFindById(ctx, id), buf, 64);
    return buf;
  }
  void SetText(DriverContext* ctx, uint32_t id, const char16_t* text) {
    ItmSetItemText(ctx, ItmFindById(ctx, id), text);
  }
  // Has to run after the context is made and before the call under test, because the "left alone"
  // checks compare with these values.
  void Preset(DriverContext* ctx) {
    ItmSetValue(ctx, kItmId_vdmLogCodeUse, kUseBefore);
    SetText(ctx, kItmId_vdmLogCode, kCodeBefore);
    SetText(ctx, kItmId_vdmDllLogCode, kDllCodeBefore);
    ItmSetValue(ctx, kItmId_vdmUserCodeFIX, kFixBefore);
  }
  std::u16string IniValue(const std::u16string& ini, const char16_t* section, const char16_t* key) {
    WCHAR buf[300] = {};
    // The marker is the default, so an absent key reads as "?" while a key stored without a value
    // reads as empty. The rows tell these two apart, as with UserCodeFIX and UserCodeString.
    GetPrivateProfileStringW(section, key, kMissing, buf, 300, ini.c_str());
    return buf;
  }
  void SetData(const PrinterValue& v) {
    // A copy, because the call takes a pointer to writable bytes. A failed ASSERT leaves only this
    // helper; the caller goes on with the test marked as failed.
    std::string bytes = v.bytes;
    ASSERT_EQ(SetPrinterDataW(printer_, const_cast<LPWSTR>(v.name), REG_BINARY,
                              reinterpret_cast<LPBYTE>(bytes.data()),
                              static_cast<DWORD>(bytes.size())),
              0u);
  }
  // Copies the whole settings block, so a comparison also catches changes to items that a test
  // does not name.
  std::vector<uint8_t> Settings(DriverContext* ctx) {
    return std::vector<uint8_t>(ctx->settings, ctx->settings + DmGetSettingsSize());
  }
};

TEST_F(StgUserCodeTest, CodeComesFromPrinterDataOrTheIni) {
  // The explicit length 9 keeps the terminator: eight characters and a zero byte, the largest code
  // value that the rows expect to be readable.
  const std::string nine("AB12CD34\0", 9);
  const UserCodeCase cases[] = {
      {"a server-managed code is taken from printer data and the ini is not touched",
       {{u"ServerUse", "\x01"}, {u"UserCodeUse", "\x01"}, {u"UserCode", nine}},
       nullptr, 1, 1, u"AB12CD34", nullptr, -1, true, false, {}},
      {"nine bytes without a terminator give eight characters",
       {{u"ServerUse", "\x01"}, {u"UserCodeUse", "\x01"}, {u"UserCode", "ABCDEFGHI"}},
       nullptr, 1, 1, u"ABCDEFGH", nullptr, -1, true, false, {}},
      {"a short code value is read whole",
       {{u"ServerUse", "\x01"}, {u"UserCode", std::string("4711\0", 5)}},
       nullptr, 1, 0, u"4711", nullptr, -1, true, false, {}},
      {"unreadable switch and code count as 0 and empty",
       {{u"ServerUse", "\x01"}}, nullptr, 1, 0, u"", nullptr, -1, true, false, {}},
      {"a code larger than nine bytes counts as unreadable",
       {{u"ServerUse", "\x01"}, {u"UserCodeUse", std::string("\x01\0", 2)}, {u"UserCode", "0123456789"}},
       nullptr, 1, 0, u"", nullptr, -1, true, false, {}},
      {"ServerUse 0 goes to the ini, which is created",
       {{u"ServerUse", std::string("\0", 1)}}, nullptr, 1, 0, u"", u"", 0, false, false,
       {{nullptr, u"UserCode", u"0"}, {nullptr, u"UserCodeString", u""}}},
      {"a four-byte ServerUse does not fit its byte and counts as missing",
       {{u"ServerUse", std::string("\x01\0\0\0", 4)}}, nullptr, 1, 0, u"", u"", 0, false, false,
       {{nullptr, u"UserCode", u"0"}}},
      {"no ini: created with the switch off and empty codes",
       {}, nullptr, 1, 0, u"", u"", 0, false, false,
       {{nullptr, u"UserCode", u"0"},
        {nullptr, u"UserCodeString", u""},
        {u"NORVANE UserCode", u"MRUUserCode", u""},
        {nullptr, u"UserCodeFIX", kMissing}}},
      {"a printer without an entry takes over the last used code, switched off",
       {}, "[NORVANE UserCode]\r\nMRUUserCode=MRU00001\r\n", 1, 0, u"MRU00001", u"MRU00001", 0,
       false, false,
       {{nullptr, u"UserCode", u"0"},
        {nullptr, u"UserCodeString", u"MRU00001"},
        {u"NORVANE UserCode", u"MRUUserCode", u"MRU00001"}}},
      {"an existing entry is read as stored and the file is not written",
       {}, "[Sample]\r\nUserCode=1\r\nUserCodeString=4711\r\nUserCodeFIX=1\r\n", 1, 1, u"4711",
       u"4711", 1, false, true, {}},
      {"an empty switch means no entry yet: the stored code is replaced by the last used",
       {}, "[Sample]\r\nUserCode=\r\nUserCodeString=old\r\n", 1, 0, u"", u"", 0, false, false,
       {{nullptr, u"UserCode", u"0"}, {nullptr, u"UserCodeString", u""}}},
      {"a long stored code is cut to eight characters by the items",
       {}, "[Sample]\r\nUserCode=1\r\nUserCodeString=123456789012\r\n", 1, 1, u"12345678",
       u"12345678", 0, false, true, {}},
  };
  for (const UserCodeCase& c : cases) {
    SCOPED_TRACE(c.what);
    // Each row gets its own context, so items read for one row cannot reach the next.
    ContextPtr ctx = NewContext();
    ASSERT_NE(ctx, nullptr);
    const std::u16string ini = IniPath(ctx.get());
    ASSERT_FALSE(ini.empty());
    const std::string file = machine_.Map(ini.c_str());
    // Removing a file that does not exist is no error, so the first row needs no special case. The
    // folder is made sure of next, so a row differs from another by the file alone.
    std::filesystem::remove(file);
    std::filesystem::create_directories(std::filesystem::path(file).parent_path());
    // Printer data stays with the printer, not the context. A ServerUse left by an earlier row
    // would send the ini rows down the server-managed path. The results are ignored, as a value
    // may not exist.
    for (const char16_t* name : {u"ServerUse", u"UserCodeUse", u"UserCode"}) {
      DeletePrinterDataW(printer_, const_cast<LPWSTR>(name));
    }
    for (const PrinterValue& v : c.printerData) SetData(v);
    if (c.iniBefore) vrax_test::TestMachine::WriteFile(file, c.iniBefore);
    Preset(ctx.get());

    EXPECT_EQ(StgReadPrinterUserCode(ctx.get()), c.answer);
    EXPECT_EQ(ItmGetValue(ctx.get(), kItmId_vdmLogCodeUse, nullptr), c.use);
    EXPECT_EQ(Text(ctx.get(), kItmId_vdmLogCode), c.code);
    EXPECT_EQ(Text(ctx.get(), kItmId_vdmDllLogCode), c.dllCode ? c.dllCode : kDllCodeBefore);
    // The sign is tested before the cast, so -1 selects the preset value 5 and is not compared as
    // a huge unsigned number.
    EXPECT_EQ(ItmGetValue(ctx.get(), kItmId_vdmUserCodeFIX, nullptr),
              c.fix < 0 ? kFixBefore : static_cast<uint64_t>(c.fix));
    EXPECT_EQ(!std::filesystem::exists(file), c.iniAbsentAfter);
    if (c.iniBytesUnchanged) {
      EXPECT_EQ(vrax_test::TestMachine::ReadFile(file), c.iniBefore);
    }
    for (const IniKey& k : c.iniAfter) {
      // A null section stands for the printer's own name, which is the section that holds its
      // entry; the last used code has a section of its own.
      EXPECT_EQ(IniValue(ini, k.section ? k.section : kPrinter, k.key), k.value)
          << "key " << std::string(k.key, k.key + std::char_traits<char16_t>::length(k.key));
    }
  }
}

TEST_F(StgUserCodeTest, IdleStoreAnswersAtOnceAndChangesNothing) {
  ContextPtr ctx = NewContext();
  ASSERT_NE(ctx, nullptr);
  const std::u16string ini = IniPath(ctx.get());
  // With no file at the start, the check after the calls shows that none of the four entry points
  // creates one.
  std::filesystem::remove(machine_.Map(ini.c_str()));
  Preset(ctx.get());
  const std::vector<uint8_t> before = Settings(ctx.get());

  // The answers differ although nothing is done: the first two calls report 1, the last two 0.
  EXPECT_EQ(StgInitUserCodeStore(ctx.get()), 1);
  EXPECT_EQ(StgUpdateUserCode(ctx.get()), 1);
  EXPECT_EQ(StgApplyProviderUserCode(ctx.get()), 0);
  EXPECT_EQ(StgSaveUserCodeStore(ctx.get()), 0);

  EXPECT_EQ(Settings(ctx.get()), before);
  EXPECT_FALSE(std::filesystem::exists(machine_.Map(ini.c_str())));
  DWORD type = 0, needed = 0;
  EXPECT_NE(GetPrinterDataW(printer_, const_cast<LPWSTR>(u"UserCode"), &type, nullptr, 0, &needed),
            0u)
      << "no printer data written";
}

TEST_F(StgUserCodeTest, PrinterConnectionIsLeftAlone) {
  std::u16string name = u"Office", port = u"LPT1:", driver = vrax_test::kSampleDriverName;
  // Zeroed, so members not set below are null or 0. The strings it points to are locals that have
  // to outlive the call that adds the printer.
  PRINTER_INFO_2W pi{};
  pi.pPrinterName = name.data();
  pi.pPortName = port.data();
  pi.pDriverName = driver.data();
  ASSERT_TRUE(VxpAddServerPrinter(u"SERVER", &pi));
  std::u16string full = u"\\\\SERVER\\Office";
  // Made without the driver's connection set-up, so any file found below is the reader's.
  const BOOL skipped = VxpSkipDriverSetUp(TRUE);
  AddPrinterConnectionW(full.data());
  VxpSkipDriverSetUp(skipped);
  HANDLE remote = Open(full.c_str());
  ASSERT_NE(remote, nullptr);
  // Even a code the connection's own data would offer is not taken on the client.
  std::string on = "\x01";
  SetPrinterDataW(remote, const_cast<LPWSTR>(u"ServerUse"), REG_BINARY,
                  reinterpret_cast<LPBYTE>(on.data()), 1);

  env_test::TestContext tc(remote, true);
  Preset(tc.get());
  // Taken after Preset, so the comparison covers the preset items along with the rest of the
  // settings.
  const std::vector<uint8_t> before = tc.settings();
  EXPECT_EQ(StgReadPrinterUserCode(tc.get()), 0);
  EXPECT_EQ(tc.settings(), before);
  WCHAR ini[kEnvPathChars];
  EnvMakeDataFolderPath(ini, kEnvPathChars, kStgUserCodeIni, tc.get());
  // The path may come back empty for a connection; then there is no file name to look for.
  if (ini[0]) {
    EXPECT_FALSE(std::filesystem::exists(machine_.Map(ini)));
  }
}

// Both the reader and its ini loader have to refuse null themselves, as each is called here
// directly.
TEST_F(StgUserCodeTest, NullContextIsRefused) {
  EXPECT_EQ(StgReadPrinterUserCode(nullptr), 0);
  EXPECT_EQ(StgLoadUserCodeFromIni(nullptr), 0);
}

}  // namespace
