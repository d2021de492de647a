// The settings session's exports and session record: through VRAXEXC.DLL as an application
// loads it, and in-process where a hand-made session shows the fault more directly.
#include <algorithm>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "common/items/dm_layout.h"
#include "common/items/itm_ids.h"
#include "common/items/itm_store.h"
#include "common/items/itm_table.h"
#include "common/store/env_os.h"
#include "common/store/env_paths.h"
#include "common/store/stg_stamps.h"
#include "exclude/exc_pjl.h"
#include "tests/api/api_fixture.h"
#include "tests/api/exc_fixture.h"
#include "tests/plugins/plugin_fixture.h"
#include "vxp/machine.h"
#include "vxp/spool.h"
#include "vxp/text.h"

namespace {

constexpr int32_t kAnsiDevmodeSize = 1172;
// A base that names the four variables every base must set.
constexpr char kFullBase[] =
    "@PJL SET APLPAGESIZE = A4 \r\n"
    "@PJL SET APLPAGELAYOUT = PORTRAIT \r\n"
    "@PJL SET PAPER = A4 \r\n"
    "@PJL SET TRAY = TRAY1 \r\n";
constexpr char kBaseWithoutTray[] =
    "@PJL SET APLPAGESIZE = A4 \r\n"
    "@PJL SET APLPAGELAYOUT = PORTRAIT \r\n"
    "@PJL SET PAPER = A4 \r\n";

uint16_t Word(const uint8_t* p) {
  uint16_t v = 0;
  std::memcpy(&v, p, 2);
  return v;
}

std::string Narrow(const std::u16string& wide) {
  char out[600] = {};
  const int n = WideCharToMultiByte(CP_ACP, 0, wide.c_str(), -1, out, sizeof(out), nullptr,
                                    nullptr);
  return n > 0 ? std::string(out) : std::string();
}

}  // namespace

namespace api_test {
namespace {

using ExcExportsTest = ExcLibraryTest;

TEST_F(ExcExportsTest, EverySessionExportResolvesByName) {
  for (const char* name : kExcExportNames) {
    EXPECT_NE(GetProcAddress(exc_, name), nullptr) << name;
  }
}

TEST_F(ExcExportsTest, OpenAndFreeASession) {
  VRAXEXC_SESSION* s = OpenSession();
  ASSERT_NE(s, nullptr);
  CloseSession(s);
  // A second session on the same printer after the first one is gone.
  EXPECT_NE(OpenSession(), nullptr);
  freeExclusive_(nullptr);  // does nothing
}

TEST_F(ExcExportsTest, NoSessionForAPrinterThatCannotBeOpened) {
  EXPECT_EQ(getExclusive_("No Such Printer"), nullptr);
  EXPECT_EQ(getExclusive_(""), nullptr);
  EXPECT_EQ(getExclusive_(nullptr), nullptr);
}

// A null session is -1 in every session export, checked before anything else; with a session,
// a null line is 0 and a null base text -2 after the reset.
TEST_F(ExcExportsTest, NullSessionAndNullTextAnswers) {
  char buffer[64];
  std::memset(buffer, 0x5A, sizeof(buffer));
  int32_t size = 77;
  struct Case {
    const char* name;
    std::function<int32_t(VRAXEXC_SESSION*)> call;
  };
  const Case cases[] = {
      {"SetCommandBase", [&](VRAXEXC_SESSION* s) { return setCommandBase_(s, kFullBase, &size); }},
      {"SetCommandBase null text",
       [&](VRAXEXC_SESSION* s) { return setCommandBase_(s, nullptr, &size); }},
      {"UpdateCommand",
       [&](VRAXEXC_SESSION* s) { return updateCommand_(s, "@PJL SET COPIES = 2 \r\n", &size); }},
      {"UpdateCommand null line",
       [&](VRAXEXC_SESSION* s) { return updateCommand_(s, nullptr, nullptr); }},
      {"GetCommandBase",
       [&](VRAXEXC_SESSION* s) { return getCommandBase_(s, sizeof(buffer), buffer, &size); }},
      {"GetCommandChange",
       [&](VRAXEXC_SESSION* s) { return getCommandChange_(s, sizeof(buffer), buffer, &size); }},
      {"GetCommandValue",
       [&](VRAXEXC_SESSION* s) {
         return getCommandValue_(s, "TRAY", 0, sizeof(buffer), buffer, &size);
       }},
      {"GetPrinterOption",
       [&](VRAXEXC_SESSION* s) {
         return getPrinterOption_(s, "TRAY", sizeof(buffer), buffer, &size);
       }},
      {"GetPrinterValue",
       [&](VRAXEXC_SESSION* s) {
         return getPrinterValue_(s, "MEMORYSIZE", sizeof(buffer), buffer, &size);
       }},
      {"GetWaterMarkList",
       [&](VRAXEXC_SESSION* s) { return getWaterMarkList_(s, 0, sizeof(buffer), buffer, &size); }},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.call(nullptr), -1) << c.name;
  }
  for (char b : buffer) ASSERT_EQ(b, 0x5A) << "a null session wrote the caller's buffer";

  VRAXEXC_SESSION* s = OpenSession();
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(updateCommand_(s, nullptr, &size), 0);
  size = 77;
  EXPECT_EQ(setCommandBase_(s, nullptr, &size), -2);
  EXPECT_EQ(size, 0);
  // The session is still usable and holds no base.
  size = 77;
  EXPECT_EQ(getCommandBase_(s, sizeof(buffer), buffer, &size), 0);
  EXPECT_EQ(size, 0);
  size = 77;
  EXPECT_EQ(getCommandChange_(s, sizeof(buffer), buffer, &size), 0);
  EXPECT_EQ(size, 0);
}

// The device mode in the ANSI layout: exactly 1,172 bytes suffice, one less is too small.
TEST_F(ExcExportsTest, DriverDevmodeSizesAndTypes) {
  struct Case {
    const char* name;
    int32_t bufferSize;
    int32_t type;
    bool devmode;
    int32_t result;
  };
  const Case cases[] = {
      {"exact size", kAnsiDevmodeSize, 1, true, 0},
      {"larger buffer", kAnsiDevmodeSize + 100, 1, true, 0},
      {"one byte short", kAnsiDevmodeSize - 1, 1, true, 1},
      {"size 0", 0, 1, true, 1},
      {"negative size", -1, 1, true, 1},
      {"no device mode", kAnsiDevmodeSize, 1, false, 1},
      {"type 2", kAnsiDevmodeSize, 2, true, -1},
      {"type 0", kAnsiDevmodeSize, 0, true, -1},
  };
  const std::string name = PrinterNameA();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<uint8_t> out(kAnsiDevmodeSize + 200, 0xEE);
    int32_t size = 0;
    EXPECT_EQ(getDriverDevmode_(name.c_str(), c.type, c.bufferSize, c.devmode ? out.data() : nullptr,
                                &size),
              c.result);
    EXPECT_EQ(size, kAnsiDevmodeSize);
    const size_t written = c.result == 0 ? kAnsiDevmodeSize : 0;
    for (size_t i = written; i < out.size(); ++i) ASSERT_EQ(out[i], 0xEE) << "byte " << i;
  }
  // The size pointer is optional.
  std::vector<uint8_t> out(kAnsiDevmodeSize);
  EXPECT_EQ(getDriverDevmode_(name.c_str(), 1, kAnsiDevmodeSize, out.data(), nullptr), 0);
  EXPECT_EQ(getDriverDevmode_("No Such Printer", 1, kAnsiDevmodeSize, out.data(), nullptr), -1);
}

// The ANSI device mode carries the printer's public fields as the wide one from
// VRAXDrvGetDevmode has them, with the shorter header and the driver's private part.
TEST_F(ExcExportsTest, DriverDevmodeMatchesTheWideDevmode) {
  const VRAXAPI_HANDLE h = Enable();
  ASSERT_NE(h, 0u);
  std::vector<uint8_t> wide(VRAXAPI_DEVMODE_COPY_SIZE);
  ASSERT_NE(getDevmode_(h, VRAXAPI_DEVMODE_FROM_PRINTER, wide.data()), -1);
  std::vector<uint8_t> ansi(kAnsiDevmodeSize);
  ASSERT_EQ(getDriverDevmode_(PrinterNameA().c_str(), 1, kAnsiDevmodeSize, ansi.data(), nullptr),
            0);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(ansi.data())), "Sample");
  EXPECT_EQ(Word(&ansi[36]), 156);    // dmSize
  EXPECT_EQ(Word(&ansi[38]), 1016);   // dmDriverExtra
  EXPECT_EQ(Word(&ansi[32]), Word(&wide[64]));  // dmSpecVersion
  EXPECT_EQ(Word(&ansi[44]), Word(&wide[76]));  // dmOrientation
  EXPECT_EQ(Word(&ansi[46]), Word(&wide[78]));  // dmPaperSize
  EXPECT_EQ(Word(&ansi[54]), Word(&wide[86]));  // dmCopies
  // The private part starts with the driver's own header, 220 bytes into the wide one.
  EXPECT_EQ(0, std::memcmp(&ansi[156], &wide[220], 16));
}

TEST_F(ExcExportsTest, DriverDevmodeCutsALongPrinterNameTo31Characters) {
  const std::string name40 = "Printer name of exactly forty characters";
  ASSERT_EQ(name40.size(), 40u);
  const std::u16string wide(name40.begin(), name40.end());
  ASSERT_TRUE(vrax_test::InstallSamplePrinter(wide.c_str()));
  std::vector<uint8_t> ansi(kAnsiDevmodeSize, 0xEE);
  ASSERT_EQ(getDriverDevmode_(name40.c_str(), 1, kAnsiDevmodeSize, ansi.data(), nullptr), 0);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(ansi.data())), name40.substr(0, 31));
  EXPECT_EQ(ansi[31], 0);
}

// The settings ini path: a buffer of exactly its length plus one holds it, one less does not.
TEST_F(ExcExportsTest, IniFileNameTwoCallSizes) {
  const std::string name = PrinterNameA();
  int32_t size = -5;
  EXPECT_EQ(getIniFileName_(name.c_str(), 0, nullptr, &size), 1);
  ASSERT_GT(size, 1);

  // In the printer's data folder (no terminal server), under the settings ini's name.
  WCHAR expected_w[kEnvPathChars] = {};
  ASSERT_TRUE(EnvMakeSettingsIniPathForPrinter(expected_w, kEnvPathChars, 0, printer_));
  const std::string expected = Narrow(expected_w);
  EXPECT_EQ(size, static_cast<int32_t>(expected.size() + 1));

  std::vector<char> out(size + 8, '#');
  int32_t size2 = 0;
  EXPECT_EQ(getIniFileName_(name.c_str(), size - 1, out.data(), &size2), 1);
  EXPECT_EQ(size2, size);
  for (char c : out) ASSERT_EQ(c, '#') << "a short buffer was written";
  EXPECT_EQ(getIniFileName_(name.c_str(), size, out.data(), &size2), 0);
  EXPECT_EQ(std::string(out.data()), expected);
  EXPECT_EQ(out[size], '#');

  EXPECT_EQ(getIniFileName_("No Such Printer", size, out.data(), &size2), -1);
  EXPECT_EQ(getIniFileName_(nullptr, size, out.data(), &size2), -1);
}

// ---- Sessions that need the line syntax and the engine ----

class ExcSessionTextsTest : public ExcLibraryTest {
 protected:
  // A session with the full base applied; null (and the test failed) when the line syntax or
  // the engine refuses the base.
  VRAXEXC_SESSION* BasedSession(int32_t* result = nullptr) {
    VRAXEXC_SESSION* s = OpenSession();
    EXPECT_NE(s, nullptr);
    if (!s) return nullptr;
    int32_t size = 0;
    const int32_t r = setCommandBase_(s, kFullBase, &size);
    if (result) *result = r;
    return r < 0 ? nullptr : s;
  }
};

TEST_F(ExcSessionTextsTest, BaseWithoutTrayIsIncompleteAndKeepsNoBase) {
  VRAXEXC_SESSION* s = OpenSession();
  ASSERT_NE(s, nullptr);
  int32_t size = 55;
  const int32_t r = setCommandBase_(s, kBaseWithoutTray, &size);
  if (r == -1) FAIL() << "needs the line syntax and the engine";
  EXPECT_EQ(r, -2);
  EXPECT_EQ(size, 0);
  char buffer[512];
  size = 55;
  EXPECT_EQ(getCommandBase_(s, sizeof(buffer), buffer, &size), 0);
  EXPECT_EQ(size, 0);

  // Blanks only: no line at all.
  EXPECT_EQ(setCommandBase_(s, "   \t ", &size), -2);
  // A malformed line: -1 at once, and no base is kept.
  EXPECT_EQ(setCommandBase_(s, "@PJL SET TRAY=TRAY1 \r\n", &size), -1);
  size = 55;
  EXPECT_EQ(getCommandBase_(s, sizeof(buffer), buffer, &size), 0);
  EXPECT_EQ(size, 0);
}

TEST_F(ExcSessionTextsTest, FullBaseIsKeptAndHandedBackWhole) {
  int32_t r = 0;
  VRAXEXC_SESSION* s = BasedSession(&r);
  if (!s) FAIL() << "needs the line syntax and the engine";
  EXPECT_TRUE(r == 0 || r == 1);
  int32_t size = 0;
  EXPECT_EQ(getCommandBase_(s, 0, nullptr, &size), 1);
  ASSERT_GT(size, 1);
  std::vector<char> out(size, '#');
  EXPECT_EQ(getCommandBase_(s, size - 1, out.data(), &size), 1);
  EXPECT_EQ(out[0], '#');
  EXPECT_EQ(getCommandBase_(s, size, out.data(), &size), 0);
  EXPECT_EQ(out.back(), '\0');
  EXPECT_NE(std::string(out.data()).find("@PJL SET TRAY = TRAY1 \r\n"), std::string::npos);
}

// A change list is handed over once: a short buffer keeps it, the second full read reports 0.
TEST_F(ExcSessionTextsTest, CommandChangeIsTakenOnce) {
  VRAXEXC_SESSION* s = BasedSession();
  if (!s) FAIL() << "needs the line syntax and the engine";
  char drain[4096];
  int32_t size = 0;
  getCommandChange_(s, sizeof(drain), drain, &size);  // whatever the base itself changed

  // A value the list does not know changes nothing; the change list names the kept value.
  const int32_t r = updateCommand_(s, "@PJL SET TRAY = NOSUCHTRAY \r\n", &size);
  if (r == 0 && size == 0) FAIL() << "needs the change list of the engine";
  ASSERT_EQ(r, 1);
  const int32_t needed = size;
  ASSERT_GT(needed, 1);
  std::vector<char> out(needed, '#');
  EXPECT_EQ(getCommandChange_(s, needed - 1, out.data(), &size), 1);
  EXPECT_EQ(size, needed);
  EXPECT_EQ(out[0], '#');
  EXPECT_EQ(getCommandChange_(s, needed, out.data(), &size), 0);
  EXPECT_EQ(size, needed);
  EXPECT_EQ(std::string(out.data()), "@PJL SET TRAY = TRAY1 \r\n");
  EXPECT_EQ(getCommandChange_(s, needed, out.data(), &size), 0);
  EXPECT_EQ(size, 0);
}

// An update of a variable the base did not name changes nothing, not even the base.
TEST_F(ExcSessionTextsTest, UpdateOfAVariableOutsideTheBaseChangesNothing) {
  VRAXEXC_SESSION* s = BasedSession();
  if (!s) FAIL() << "needs the line syntax and the engine";
  int32_t size = 0;
  char before[4096] = {};
  ASSERT_EQ(getCommandBase_(s, sizeof(before), before, &size), 0);
  for (const char* line : {"@PJL SET DUPLEX = ON \r\n", "@PJL SET NOSUCHNAME = 1 \r\n",
                           "@PJL SET MEMORYSIZE = 64 \r\n"}) {
    SCOPED_TRACE(line);
    size = 9;
    EXPECT_EQ(updateCommand_(s, line, &size), 0);
    EXPECT_EQ(size, 0);
    char after[4096] = {};
    ASSERT_EQ(getCommandBase_(s, sizeof(after), after, &size), 0);
    EXPECT_STREQ(after, before);
  }
  // A malformed update line is an error and changes nothing either.
  EXPECT_EQ(updateCommand_(s, "@pjl set TRAY = TRAY2 \r\n", &size), -1);
}

// The listings follow the two-call protocol; every list ends in two NULs.
TEST_F(ExcSessionTextsTest, CommandValueListTwoCallsAndClosingNul) {
  VRAXEXC_SESSION* s = BasedSession();
  if (!s) FAIL() << "needs the line syntax and the engine";
  int32_t size = 0;
  const int32_t r = getCommandValue_(s, "TRAY", 0, 0, nullptr, &size);
  if (r == 0 && size == 0) FAIL() << "needs the value listings";
  ASSERT_EQ(r, 1);
  ASSERT_GE(size, 3);
  std::vector<char> out(size + 1, '#');
  EXPECT_EQ(getCommandValue_(s, "TRAY", 0, size, out.data(), &size), 0);
  EXPECT_EQ(out[size - 1], '\0');
  EXPECT_EQ(out[size - 2], '\0');
  EXPECT_EQ(out[size], '#');
  EXPECT_EQ(std::string(out.data()), "ALL");  // the first value of TRAY
  // Not a command variable, or no name: nothing.
  EXPECT_EQ(getCommandValue_(s, "MEMORYSIZE", 0, size, out.data(), &size), 0);
  EXPECT_EQ(size, 0);
  EXPECT_EQ(getCommandValue_(s, nullptr, 0, 64, out.data(), &size), 0);
  EXPECT_EQ(size, 0);
}

// The printer's installed option values: the entries whose rules hold, as a NUL-separated list
// closed by one more NUL; only printer-option variables answer.
TEST_F(ExcExportsTest, PrinterOptionListsThePassingEntries) {
  VRAXEXC_SESSION* s = OpenSession();
  ASSERT_NE(s, nullptr);
  // TRAY4 and later need trays the sample printer does not have.
  const std::string expected("ALL\0TRAY1\0TRAY2\0TRAY3\0\0", 23);
  int32_t size = 0;
  EXPECT_EQ(getPrinterOption_(s, "TRAY", 0, nullptr, &size), 1);
  ASSERT_EQ(size, static_cast<int32_t>(expected.size()));
  std::vector<char> out(size + 1, '#');
  EXPECT_EQ(getPrinterOption_(s, "TRAY", size - 1, out.data(), &size), 1);
  EXPECT_EQ(out[0], '#');
  EXPECT_EQ(getPrinterOption_(s, "TRAY", size, out.data(), &size), 0);
  EXPECT_EQ(std::string(out.data(), size), expected);
  EXPECT_EQ(out[size], '#');
  // Not printer options, unknown, or no passing entry (no finisher): nothing.
  for (const char* name : {"APLPAGESIZE", "MEMORYSIZE", "NOSUCHNAME", "OUTBIN"}) {
    SCOPED_TRACE(name);
    size = 9;
    EXPECT_EQ(getPrinterOption_(s, name, static_cast<int32_t>(out.size()), out.data(), &size), 0);
    EXPECT_EQ(size, 0);
  }
}

// A printer-held value: its text with the NUL, under the two-call protocol.
TEST_F(ExcExportsTest, PrinterValueTwoCalls) {
  VRAXEXC_SESSION* s = OpenSession();
  ASSERT_NE(s, nullptr);
  char out[32];
  std::memset(out, '#', sizeof(out));
  int32_t size = 0;
  EXPECT_EQ(getPrinterValue_(s, "TRAYPAPERORIENT1", 8, out, &size), 1);
  EXPECT_EQ(size, 9);
  EXPECT_EQ(out[0], '#');
  EXPECT_EQ(getPrinterValue_(s, "TRAYPAPERORIENT1", 9, out, &size), 0);
  EXPECT_STREQ(out, "PORTRAIT");
  EXPECT_EQ(out[9], '#');
  // A command variable is no printer value.
  EXPECT_EQ(getPrinterValue_(s, "TRAY", sizeof(out), out, &size), 0);
  EXPECT_EQ(size, 0);
}

}  // namespace
}  // namespace api_test

// ---- In-process: the session record on a hand-made session ----

namespace exc_test {
namespace {

using ExcSessionRecordTest = ExcSessionTest;

void SetChange(ExcSession* s, const std::string& text) {
  EnvFreeMemory(s->changeText);
  s->changeLength = static_cast<int32_t>(text.size() + 1);
  s->changeText = static_cast<char*>(EnvAllocZeroed(s->changeLength));
  ASSERT_NE(s->changeText, nullptr);
  text.copy(s->changeText, text.size());
}

// The two-call protocol of both texts: a short (or absent) buffer gets 1 and the needed size,
// and nothing is written or discarded; an exact one gets the text with its NUL.
TEST_F(ExcSessionRecordTest, BaseAndChangeTwoCallProtocol) {
  const std::string base = "@PJL SET TRAY = TRAY1 \r\n";
  const std::string change = "@PJL SET PAPER = A3 \r\n";
  SetBase(base);
  SetChange(&s_, change);
  struct Case {
    const char* name;
    std::function<int32_t(int32_t, char*, int32_t*)> call;
    std::string text;
  };
  const Case cases[] = {
      {"base", [&](int32_t n, char* b, int32_t* sz) { return ExcGetCommandBase(&s_, n, b, sz); },
       base},
      {"change",
       [&](int32_t n, char* b, int32_t* sz) { return ExcGetCommandChange(&s_, n, b, sz); },
       change},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const int32_t needed = static_cast<int32_t>(c.text.size() + 1);
    std::vector<char> out(needed + 4, '#');
    int32_t size = 0;
    EXPECT_EQ(c.call(needed - 1, out.data(), &size), 1);
    EXPECT_EQ(size, needed);
    EXPECT_EQ(c.call(needed, nullptr, &size), 1) << "a null buffer holds nothing";
    for (char b : out) ASSERT_EQ(b, '#');
    EXPECT_EQ(c.call(needed, out.data(), nullptr), 0);
    EXPECT_EQ(std::string(out.data()), c.text);
    EXPECT_EQ(out[needed], '#');
  }
  // The base stays, the change list went with its read.
  EXPECT_EQ(s_.baseLength, static_cast<int32_t>(base.size() + 1));
  EXPECT_EQ(s_.changeLength, 0);
  EXPECT_EQ(s_.changeText, nullptr);
  int32_t size = 9;
  char out[8];
  EXPECT_EQ(ExcGetCommandChange(&s_, sizeof(out), out, &size), 0);
  EXPECT_EQ(size, 0);
}

// A reset forgets the configuration; with a new context the session gets a fresh one.
TEST_F(ExcSessionRecordTest, ResetClearsSlotsTextsAndRenewsTheContext) {
  HoldSlot(13, 1);
  HoldSlot(724, 2);
  SetBase("@PJL SET TRAY = TRAY1 \r\n");
  SetChange(&s_, "@PJL SET TRAY = TRAY2 \r\n");
  ItmSetValue(s_.context, kItmId_dmCopies, 7);

  ASSERT_EQ(ExcResetSession(&s_, 0), 0);
  EXPECT_TRUE(std::all_of(s_.slotSet, s_.slotSet + kExcSlotCount, [](uint8_t b) { return !b; }));
  EXPECT_TRUE(
      std::all_of(s_.slotValue, s_.slotValue + kExcSlotCount, [](int32_t v) { return !v; }));
  EXPECT_EQ(s_.baseText, nullptr);
  EXPECT_EQ(s_.baseLength, 0);
  EXPECT_EQ(s_.changeText, nullptr);
  EXPECT_EQ(s_.changeLength, 0);
  EXPECT_EQ(ItmGetValue(s_.context, kItmId_dmCopies, nullptr), 7u) << "the context was kept";

  ASSERT_EQ(ExcResetSession(&s_, 1), 0);
  ASSERT_NE(s_.context, nullptr);
  EXPECT_NE(ItmGetValue(s_.context, kItmId_dmCopies, nullptr), 7u)
      << "a new context starts from the printer, not from the old settings";
}

// Opening and freeing sessions, and the device-mode export, leave no context alive.
TEST_F(ExcSessionRecordTest, OpenAndFreeLeaveNoContext) {
  const int32_t before = EnvGetLiveContextCount();
  for (int i = 0; i < 3; ++i) {
    VRAXEXC_SESSION* s = ExcGetExclusive("Sample");
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->slotCount, kExcSlotCount);
    ASSERT_NE(s->slotSet, nullptr);
    ASSERT_NE(s->slotValue, nullptr);
    EXPECT_NE(s->context, nullptr);
    EXPECT_EQ(ExcSetCommandBase(s, nullptr, nullptr), -2) << "a reset renews the context";
    EXPECT_NE(s->context, nullptr);
    ExcFreeExclusive(s);
  }
  EXPECT_EQ(ExcGetExclusive("No Such Printer"), nullptr);
  // The device-mode export makes a context of its own for the call and lets it go.
  std::vector<uint8_t> ansi(kAnsiDevmodeSize);
  EXPECT_EQ(ExcGetDriverDevmode("Sample", 1, kAnsiDevmodeSize, ansi.data(), nullptr), 0);
  EXPECT_EQ(EnvGetLiveContextCount(), before);
}

// The watermark listing selects every stamp on the way, and must put the session's device
// mode back as it found it.
TEST_F(ExcSessionRecordTest, WaterMarkListLeavesTheDevmodeAsItWas) {
  std::u16string folder = EnvGetSettingsIniPath(s_.context);
  folder.resize(folder.rfind(u'\\'));
  CreateDirectoryW(folder.c_str(), nullptr);
  DriverContext* ctx = s_.context;
  const struct {
    uint32_t kind;
    const char16_t* name;
  } stamps[] = {{1, u"TEXT ONE"}, {2, u"IMAGE TWO"}, {1, u"TEXT THREE"}};
  for (int i = 0; i < 3; ++i) {
    ItmSetValue(ctx, kItmId_vdmWmKind, stamps[i].kind);
    ItmSetItemText(ctx,
                   ItmFindById(ctx, stamps[i].kind == 2 ? kItmId_wdmWmImageName
                                                        : kItmId_wdmWmCharName),
                   stamps[i].name);
    ASSERT_NE(StgSaveStamp(ctx, i), 0);
  }
  ASSERT_EQ(StgGetStampCount(ctx), 3);
  ItmSetValue(ctx, kItmId_vdmWmKind, 0);
  ItmSetShownValue(ctx, kItmId_vdmWmID, 9);
  ItmSetValue(ctx, kItmId_dmCopies, 3);
  const uint32_t dm_size = DmGetDevmodeSize();
  const std::vector<uint8_t> before(ctx->settings, ctx->settings + dm_size);

  for (int32_t kind : {0, 1}) {
    SCOPED_TRACE(kind);
    int32_t size = 0;
    char out[4096];
    const int32_t r = ExcGetWaterMarkList(&s_, kind, sizeof(out), out, &size);
    if (r == -1) FAIL() << "needs the session texts";
    EXPECT_EQ(r, 0);
    // Two text stamps for kind 0, one image stamp for kind 1: a line each, then the NUL.
    ASSERT_GT(size, 1);
    EXPECT_EQ(out[size - 1], '\0');
    const std::string text(out, size - 1);
    size_t lines = 0;
    for (size_t at = 0; (at = text.find("\r\n", at)) != std::string::npos; at += 2) ++lines;
    EXPECT_EQ(lines, kind == 0 ? 2u : 1u) << text;
    int32_t short_size = 0;
    EXPECT_EQ(ExcGetWaterMarkList(&s_, kind, size - 1, out, &short_size), 1);
    EXPECT_EQ(short_size, size);
    EXPECT_EQ(0, std::memcmp(ctx->settings, before.data(), dm_size));
  }
  // Selecting a stamp does change the device mode: the listing had something to put back.
  StgSelectStamp(ctx, 1);
  EXPECT_NE(0, std::memcmp(ctx->settings, before.data(), dm_size));
}

TEST_F(ExcSessionRecordTest, WaterMarkListWithoutContextIsAnError) {
  DriverContext* ctx = s_.context;
  s_.context = nullptr;
  int32_t size = 5;
  char out[16];
  EXPECT_EQ(ExcGetWaterMarkList(&s_, 0, sizeof(out), out, &size), -1);
  EXPECT_EQ(size, 0);
  s_.context = ctx;
}

// The user code the job-information plug-in holds goes into vdmUserCode when a session context
// opens: at most 8 bytes and the NUL, whatever the code page makes of the characters.
class ExcUserCodeTest : public ExcSessionTest {
 protected:
  void TearDown() override {
    jc_.Release();
    ExcSessionTest::TearDown();
  }
  std::u16string UserCode() const {
    WCHAR text[32] = {};
    ItmGetItemText(s_.context, ItmFindById(s_.context, kItmId_vdmUserCode), text, 32);
    return text;
  }
  plugin_test::FakeLibrary jc_;
};

TEST_F(ExcUserCodeTest, OpeningTakesTheUserCodeOfThePlugin) {
  // Without the plug-in the context keeps its own value.
  ItmSetItemText(s_.context, ItmFindById(s_.context, kItmId_vdmUserCode), u"OWN");
  ASSERT_EQ(ExcOpenSessionContext(&s_, 0), 0);
  const std::u16string own = UserCode();

  ASSERT_TRUE(jc_.Install(machine_, vrax_test::SampleDriverDirectory() + u"\\NRVJC64.DLL",
                          "NRVJC64.so"));
  auto set_value = jc_.Get<FakeJcSetValueFn>(kFakeJcSetValueName);
  ASSERT_NE(set_value, nullptr);
  const struct {
    const char* name;
    const char* codePage;
    const char16_t* held;
    std::u16string expected;
  } cases[] = {
      {"eight characters", "1252", u"12345678", u"12345678"},
      {"short code", "1252", u"42", u"42"},
      // Two bytes a character: only four fit the field.
      {"double-byte code page", "932", u"\u65e5\u672c\u8a9e\u65e5\u672c\u8a9e\u65e5\u672c",
       u"\u65e5\u672c\u8a9e\u65e5"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(VxpSetMachineValue("ANSICodePage", c.codePage));
    set_value(u"Sample", 1, c.held);
    ASSERT_EQ(ExcOpenSessionContext(&s_, 1), 0);
    EXPECT_TRUE(UserCode() == c.expected);
  }
  ASSERT_TRUE(VxpSetMachineValue("ANSICodePage", "1252"));
  // A plug-in with no value leaves the context's own.
  set_value(u"Sample", 1, nullptr);
  ASSERT_EQ(ExcOpenSessionContext(&s_, 0), 0);
  EXPECT_TRUE(UserCode() == own);
}

// ---- The wide device mode into the ANSI layout ----

struct MadeUpDevmode {
  std::vector<uint8_t> wide = std::vector<uint8_t>(1236);
  MadeUpDevmode() {
    for (size_t i = 0; i < wide.size(); ++i) wide[i] = static_cast<uint8_t>(i * 7 + 3);
    SetWord(68, 220);   // dmSize
    SetWord(70, 1016);  // dmDriverExtra
    SetForm(u"Form\u00e9 A4");
  }
  void SetWord(size_t at, uint16_t v) { std::memcpy(&wide[at], &v, 2); }
  void SetForm(const std::u16string& form) {
    std::memset(&wide[102], 0, 64);
    std::memcpy(&wide[102], form.data(), std::min<size_t>(form.size(), 32) * 2);
  }
};

TEST(ExcDevmodeConversionTest, FieldsLandAtTheirAnsiOffsets) {
  ASSERT_EQ(GetACP(), 1252u) << "the expected form name bytes are those of code page 1252";
  MadeUpDevmode w;
  std::vector<uint8_t> a(kAnsiDevmodeSize + 16, 0xEE);
  ASSERT_TRUE(ExcConvertDevmodeToAnsi(w.wide.data(), w.wide.size(), "Sample", a.data(),
                                      kAnsiDevmodeSize));
  EXPECT_EQ(std::memcmp(a.data(), "Sample\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0", 32),
            0);
  // dmSpecVersion up to dmCollate, with dmSize 64 less.
  EXPECT_EQ(Word(&a[36]), 156);
  EXPECT_EQ(Word(&a[38]), 1016);
  EXPECT_EQ(std::memcmp(&a[32], &w.wide[64], 4), 0);
  EXPECT_EQ(std::memcmp(&a[38], &w.wide[70], 32), 0);
  // The form name through the ANSI code page, zero-filled after it.
  const char form[32] = "Form\xe9 A4";
  EXPECT_EQ(std::memcmp(&a[70], form, 32), 0);
  // Everything after the form name, to the end of the private part.
  EXPECT_EQ(std::memcmp(&a[102], &w.wide[166], kAnsiDevmodeSize - 102), 0);
  for (size_t i = kAnsiDevmodeSize; i < a.size(); ++i) ASSERT_EQ(a[i], 0xEE) << "byte " << i;
}

TEST(ExcDevmodeConversionTest, NamesAreCutToTheirFields) {
  MadeUpDevmode w;
  w.SetForm(u"A form name of exactly 32 chars!");
  std::vector<uint8_t> a(kAnsiDevmodeSize, 0xEE);
  const std::string name = "A printer name longer than thirty-one characters";
  ASSERT_TRUE(ExcConvertDevmodeToAnsi(w.wide.data(), w.wide.size(), name.c_str(), a.data(),
                                      kAnsiDevmodeSize));
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(a.data())), name.substr(0, 31));
  EXPECT_EQ(std::memcmp(&a[70], "A form name of exactly 32 chars!", 32), 0);
}

// Sizes the device mode states never carry the copy past either block.
TEST(ExcDevmodeConversionTest, StatedSizesAreBoundedByTheBlocks) {
  const struct {
    const char* name;
    uint16_t dmSize;
    uint16_t driverExtra;
    uint32_t ansiSize;
    size_t tailBytes;  // bytes after the form name that are copied
  } cases[] = {
      {"driver extra too large", 220, 0xFFFF, kAnsiDevmodeSize, kAnsiDevmodeSize - 102},
      {"small caller block", 220, 1016, 300, 300 - 102},
      {"public part only", 220, 0, kAnsiDevmodeSize, 156 - 102},
      {"dmSize below the names", 40, 0, kAnsiDevmodeSize, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    MadeUpDevmode w;
    w.SetWord(68, c.dmSize);
    w.SetWord(70, c.driverExtra);
    std::vector<uint8_t> a(c.ansiSize + 64, 0xEE);
    ASSERT_TRUE(ExcConvertDevmodeToAnsi(w.wide.data(), w.wide.size(), "P", a.data(), c.ansiSize));
    EXPECT_EQ(std::memcmp(&a[102], &w.wide[166], c.tailBytes), 0);
    for (size_t i = 102 + c.tailBytes; i < a.size(); ++i) ASSERT_EQ(a[i], 0xEE) << "byte " << i;
  }
  MadeUpDevmode w;
  std::vector<uint8_t> a(101);
  EXPECT_FALSE(ExcConvertDevmodeToAnsi(w.wide.data(), w.wide.size(), "P", a.data(), 101));
  EXPECT_FALSE(ExcConvertDevmodeToAnsi(w.wide.data(), 165, "P", a.data(), 101));
}

// On a terminal server every user has a settings ini of their own.
class ExcIniFileNameTest : public vrax_test::SamplePrinterTest {
 protected:
  void TearDown() override {
    EnvResetOsCaches();
    SamplePrinterTest::TearDown();
  }
  std::string Path(int mode) {
    WCHAR w[kEnvPathChars] = {};
    EXPECT_TRUE(EnvMakeSettingsIniPathForPrinter(w, kEnvPathChars, mode, printer_));
    return Narrow(w);
  }
  std::string IniFileName() {
    char out[300] = {};
    int32_t size = 0;
    EXPECT_EQ(ExcGetIniFileName("Sample", sizeof(out), out, &size), 0);
    EXPECT_EQ(size, static_cast<int32_t>(std::strlen(out) + 1));
    return out;
  }
};

TEST_F(ExcIniFileNameTest, TerminalServerGivesThePerUserPath) {
  ASSERT_NE(Path(0), Path(1)) << "the two folders must differ for this test to mean anything";
  EnvResetOsCaches();
  EXPECT_EQ(IniFileName(), Path(0));
  ASSERT_TRUE(VxpSetMachineValue("TerminalServer", "1"));
  EnvResetOsCaches();
  EXPECT_EQ(IniFileName(), Path(1));
}

}  // namespace
}  // namespace exc_test
