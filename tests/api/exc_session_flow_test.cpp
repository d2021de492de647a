// The settings session end to end, as an application holds one: VRAXEXC.DLL loaded from the
// sample printer's driver folder, the session exports resolved by name, a base configuration
// handed in and updates applied; the results, the change lists and the rewritten base are what
// is checked. The sample model's rules give the dependent changes: duplex on turns the binding
// to the long edge, transparencies keep one copy, and without a finisher the output bin falls
// back to the printer's own. Also `vraxhost pjl`, the same session driven from standard input.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "common/items/itm_ids.h"
#include "common/items/itm_store.h"
#include "common/store/env_context.h"
#include "common/store/env_context_cache.h"
#include "common/model/mdl_option_rules.h"
#include "common/store/stg_device.h"
#include "tests/api/exc_fixture.h"
#include "tests/api/api_child_run.h"
#include "tests/support/build_paths.h"
#include "tests/support/sample_printer.h"
#include "vraxapi_session.h"
#include "vxp/module.h"

namespace {

// The four variables every base must name, in a form the sample accepts.
constexpr char kRequired[] =
    "@PJL SET APLPAGESIZE = A4 \r\n"
    "@PJL SET APLPAGELAYOUT = PORTRAIT \r\n"
    "@PJL SET PAPER = SAME \r\n"
    "@PJL SET TRAY = ALL \r\n";

// Gives the form the session itself writes, with a blank before CR LF: Line("COPIES", "1") is
// "@PJL SET COPIES = 1 \r\n". Expected change lists are compared byte for byte with this text, so
// the blank must stay.
std::string Line(const std::string& name, const std::string& value) {
  return "@PJL SET " + name + " = " + value + " \r\n";
}

class ExcEndToEndTest : public vrax_test::SamplePrinterTest {
 protected:
  void SetUp() override {
    // The base SetUp comes first because the library is loaded from the driver folder it prepares.
    SamplePrinterTest::SetUp();
    if (HasFatalFailure()) return;
    const std::u16string path = vrax_test::SampleDriverDirectory() + u"\\VRAXEXC.DLL";
    exc_ = LoadLibraryW(path.c_str());
    ASSERT_NE(exc_, nullptr) << "VRAXEXC.DLL does not load: " << GetLastError();
    Resolve(getExclusive_, "ExcGetExclusive");
    Resolve(freeExclusive_, "ExcFreeExclusive");
    Resolve(setCommandBase_, "ExcSetCommandBase");
    Resolve(updateCommand_, "ExcUpdateCommand");
    Resolve(getCommandBase_, "ExcGetCommandBase");
    Resolve(getCommandChange_, "ExcGetCommandChange");
    Resolve(getDriverDevmode_, "ExcGetDriverDevmode");
    // Resolve only records a missing export, so one run names them all; this line then stops the
    // test before a null pointer is called.
    ASSERT_FALSE(HasFailure()) << "the library lacks session exports";
  }
  // The order matters: freeExclusive_ points into the library, so the session has to go before
  // FreeLibrary. The null checks are needed because GoogleTest runs TearDown even when SetUp
  // failed halfway.
  void TearDown() override {
    if (session_ && freeExclusive_) freeExclusive_(session_);
    session_ = nullptr;
    if (exc_) FreeLibrary(exc_);
    exc_ = nullptr;
    SamplePrinterTest::TearDown();
  }

  template <class Fn>
  void Resolve(Fn& fn, const char* name) {
    fn = reinterpret_cast<Fn>(GetProcAddress(exc_, name));
    EXPECT_NE(fn, nullptr) << name;
  }

  // Stores installed options as the printer's device settings, so that the session's context
  // reads them (a finisher and a punch unit for the punch-hole rules).
  void InstallOptions(std::initializer_list<uint32_t> items) {
    DriverContext* ctx = EnvCreateContext(printer_, printer_, kEnvFlagSession);
    ASSERT_NE(ctx, nullptr);
    for (uint32_t id : items) ItmSetValue(ctx, id, 1);
    EXPECT_EQ(StgSaveDeviceItemsAndFonts(printer_, ctx), 1);
    EnvReleaseContext(ctx);
    EnvPurgeContextCache(1);
  }

  // Opens the session on the sample printer; a placeholder library answers null.
  bool Open() {
    session_ = getExclusive_("Sample");
    return session_ != nullptr;
  }

  // The pending change list, taken (the second call then reports size 0).
  std::string Changes() {
    int32_t size = -1;
    // Filled with '#' and read through strnlen, so a list without a terminator yields visible
    // filler instead of a read past the buffer.
    std::vector<char> buffer(8192, '#');
    // The 0 expected here also says that 8192 bytes were enough: with a buffer that is too small
    // the call answers 1 and the list stays pending.
    EXPECT_EQ(getCommandChange_(session_, static_cast<int32_t>(buffer.size()), buffer.data(),
                                &size),
              0);
    return size > 0 ? std::string(buffer.data(), strnlen(buffer.data(), buffer.size())) : "";
  }

  // Unlike Changes, reading the base does not use it up, so tests can take it before and after an
  // update and compare the two.
  std::string Base() {
    int32_t size = -1;
    std::vector<char> buffer(8192, '#');
    EXPECT_EQ(
        getCommandBase_(session_, static_cast<int32_t>(buffer.size()), buffer.data(), &size), 0);
    return size > 0 ? std::string(buffer.data(), strnlen(buffer.data(), buffer.size())) : "";
  }

  // Returns the session's own code: 0 when the base stands as given, 1 when the rules changed it
  // and a change list is pending, -2 when it is refused. The size goes to a local when the caller
  // does not ask for it.
  int32_t SetBase(const std::string& text, int32_t* size = nullptr) {
    int32_t local = -1;
    return setCommandBase_(session_, text.c_str(), size ? size : &local);
  }
  // Returns -1 for a refused line, 0 when there is nothing to report and 1 when a change list is
  // waiting. As in SetBase, the size is optional.
  int32_t Update(const std::string& line, int32_t* size = nullptr) {
    int32_t local = -1;
    return updateCommand_(session_, line.c_str(), size ? size : &local);
  }

  HMODULE exc_ = nullptr;
  VRAXEXC_SESSION* session_ = nullptr;
  VRAXEXC_PFN_GetExclusive getExclusive_ = nullptr;
  VRAXEXC_PFN_FreeExclusive freeExclusive_ = nullptr;
  VRAXEXC_PFN_SetCommandBase setCommandBase_ = nullptr;
  VRAXEXC_PFN_UpdateCommand updateCommand_ = nullptr;
  VRAXEXC_PFN_GetCommandBase getCommandBase_ = nullptr;
  VRAXEXC_PFN_GetCommandChange getCommandChange_ = nullptr;
  VRAXEXC_PFN_GetDriverDevmode getDriverDevmode_ = nullptr;
};

// FAIL() returns from the function it stands in, so use this directly in a test body; inside a
// helper it would leave only the helper and the test would run on without a session.
#define OPEN_OR_FAIL()                                                    \
  do {                                                                    \
    if (!Open()) FAIL() << "needs the session exports (ExcGetExclusive)"; \
  } while (0)

// The line syntax as an application meets it: each update line on a valid base.
TEST_F(ExcEndToEndTest, UpdateLinesFollowTheLineSyntax) {
  OPEN_OR_FAIL();
  // ASSERT_GE with 0 takes both 0 and 1: a base adjusted by the model's rules is as usable here as
  // one kept unchanged.
  ASSERT_GE(SetBase(std::string(kRequired) + Line("COPIES", "1")), 0);
  const std::string long_name(300, 'N');
  struct Case {
    const char* what;
    std::string line;
    // Whether an accepted line gives 0 or 1 depends on the model's rules, not on the syntax, so
    // the marker 2 admits both.
    int32_t expected;  // -1 refused; 0 nothing to do; 2 accepted (0 or 1)
  } const cases[] = {
      {"standard line", "@PJL SET COPIES = 2 \r\n", 2},
      {"= joined to the name", "@PJL SET COPIES= 2 \r\n", -1},
      {"no value after =", "@PJL SET COPIES= \r\n", -1},
      {"lower case words", "@pjl set COPIES = 2 \r\n", -1},
      {"LF alone", "@PJL SET COPIES = 2 \n", -1},
      {"blanks only", "  \t ", 0},
      {"a 300-byte name", "@PJL SET " + long_name + " = 2 \r\n", -1},
      {"a 300-byte value", "@PJL SET COPIES = " + long_name + " \r\n", -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const int32_t rc = Update(c.line);
    if (c.expected == 2) {
      EXPECT_TRUE(rc == 0 || rc == 1) << rc;
    } else {
      EXPECT_EQ(rc, c.expected);
    }
    // Takes whatever list the row left, so that it cannot be mistaken for the next row's.
    Changes();
  }
  // A null session and a null line answer as settled: -1 and 0.
  int32_t size = 5;
  // Both arguments are null and the answer is -1, so the missing session outranks the missing
  // line, which alone gives 0.
  EXPECT_EQ(updateCommand_(nullptr, nullptr, &size), -1);
  EXPECT_EQ(updateCommand_(session_, nullptr, &size), 0);
  EXPECT_EQ(setCommandBase_(nullptr, kRequired, &size), -1);
}

TEST_F(ExcEndToEndTest, DriverDevmodeServesTypeOneIntoAFullSizeBuffer) {
  // Larger than the 1172 bytes asked for and filled with 0xCC, so the byte just behind the stated
  // size can show an overrun.
  std::vector<uint8_t> dm(2048, 0xCC);
  int32_t need = 0;
  // One byte short on purpose. The call then answers 1 and reports the size it needs, which lets
  // an application ask first and allocate afterwards.
  const int32_t short_rc = getDriverDevmode_("Sample", 1, 1171, dm.data(), &need);
  if (short_rc == -1 && need == 0) FAIL() << "needs ExcGetDriverDevmode";
  EXPECT_EQ(short_rc, 1);
  EXPECT_EQ(need, VRAXEXC_DEVMODE_A_SIZE);
  EXPECT_EQ(dm[0], 0xCC) << "nothing written into a short buffer";
  need = 0;
  EXPECT_EQ(getDriverDevmode_("Sample", 1, 1172, dm.data(), &need), 0);
  EXPECT_EQ(need, 1172);
  // DEVMODEA begins with the device name, so the start of the buffer can be read as a narrow
  // string.
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(dm.data())), "Sample");
  EXPECT_EQ(dm[1172], 0xCC) << "nothing written beyond the stated size";
  // Type 2 is refused although the buffer is large enough, so the -1 comes from the type and not
  // from the size.
  EXPECT_EQ(getDriverDevmode_("Sample", 2, 1172, dm.data(), &need), -1);
}

TEST_F(ExcEndToEndTest, ABaseWithoutTrayIsRefusedAndKeepsNoBase) {
  OPEN_OR_FAIL();
  // Three of the four required variables are there, and COPIES does not make up for the missing
  // TRAY.
  const std::string without_tray =
      "@PJL SET APLPAGESIZE = A4 \r\n@PJL SET APLPAGELAYOUT = PORTRAIT \r\n"
      "@PJL SET PAPER = SAME \r\n@PJL SET COPIES = 2 \r\n";
  int32_t size = -1;
  EXPECT_EQ(SetBase(without_tray, &size), -2);
  EXPECT_EQ(size, 0);
  int32_t base_size = -1;
  char buffer[16] = {};
  // A session without a base is not an error for the reader: the call succeeds and reports size 0.
  EXPECT_EQ(getCommandBase_(session_, sizeof buffer, buffer, &base_size), 0);
  EXPECT_EQ(base_size, 0);
  // Blank or null text is refused with -2 as a base, whereas as an update it gives 0: a base must
  // name its variables, an update may have nothing to say.
  EXPECT_EQ(SetBase("   "), -2) << "a text without any line";
  EXPECT_EQ(setCommandBase_(session_, nullptr, &size), -2);
  // After the refusals a whole base still works.
  EXPECT_GE(SetBase(kRequired), 0);
  EXPECT_NE(Base().find("@PJL SET TRAY = ALL \r\n"), std::string::npos) << Base();
}

TEST_F(ExcEndToEndTest, AChangeListIsHandedOutOnce) {
  OPEN_OR_FAIL();
  // Without a finisher the sample sends the paper to the printer's own bin: the base changes.
  int32_t size = -1;
  // The base asks for a finisher bin the sample does not have. The result 1 and a positive size
  // announce the correction before it is fetched.
  ASSERT_EQ(SetBase(std::string(kRequired) + Line("OUTBIN", "FINISHERPROOF"), &size), 1);
  EXPECT_GT(size, 0);
  int32_t need = -1;
  char small[4] = {'#', '#', '#', '#'};
  // Four bytes cannot hold the list. The call answers 1, reports the size announced before and
  // writes nothing, and the list must stay pending for the full read that follows.
  EXPECT_EQ(getCommandChange_(session_, sizeof small, small, &need), 1);
  EXPECT_EQ(need, size);
  EXPECT_EQ(small[0], '#');
  EXPECT_EQ(Changes(), Line("OUTBIN", "MANUAL"));
  need = -1;
  // The same four-byte buffer now succeeds, since nothing is left to hand out.
  EXPECT_EQ(getCommandChange_(session_, sizeof small, small, &need), 0);
  EXPECT_EQ(need, 0) << "the list was taken";
  // Taking the list does not undo the correction; the stored base holds MANUAL from now on.
  EXPECT_NE(Base().find(Line("OUTBIN", "MANUAL")), std::string::npos) << Base();
}

// Each row: a base, one update; the result, the change list and lines the rewritten base holds.
TEST_F(ExcEndToEndTest, UpdatesReportTheDependentChanges) {
  OPEN_OR_FAIL();
  struct Case {
    const char* what;
    std::string base;
    std::string update;
    int32_t result;
    // The list tells where the outcome differs from what was asked, not from the old base. With
    // transparencies, COPIES is 1 before and after an update to 5, yet "COPIES = 1" is reported
    // because the application asked for 5.
    std::string changes;
    // Looked up as parts of the base, which also carries the required lines and possibly further
    // ones.
    std::vector<std::string> base_has;
    bool base_kept = false;  // the update was ignored: the base text stays byte for byte
  } const cases[] = {
      {"COLLATE OFF clears the sort function", Line("COLLATE", "SORT"), Line("COLLATE", "OFF"), 0,
       "", {Line("COLLATE", "OFF")}},
      {"a base naming COLLATE OFF keeps it", Line("COLLATE", "OFF"), Line("COPIES", "2"), 0, "",
       {Line("COLLATE", "OFF")}},
      {"COPIES asked 5 and kept", Line("COPIES", "1") + Line("MEDIATYPE", "PLAIN"),
       Line("COPIES", "5"), 0, "", {Line("COPIES", "5")}},
      {"COPIES asked 5 but held at 1 for transparencies",
       Line("COPIES", "1") + Line("MEDIATYPE", "TRANSPARENCY"), Line("COPIES", "5"), 1,
       Line("COPIES", "1"), {Line("COPIES", "1")}},
      {"transparencies bring COPIES back to 1", Line("COPIES", "3") + Line("MEDIATYPE", "PLAIN"),
       Line("MEDIATYPE", "TRANSPARENCY"), 1, Line("COPIES", "1"), {Line("COPIES", "1")}},
      {"duplex on keeps the binding the base names",
       Line("DUPLEX", "OFF") + Line("BINDING", "LEFT"), Line("DUPLEX", "ON"), 0, "",
       {Line("DUPLEX", "ON"), Line("BINDING", "LEFT")}},
      {"duplex on keeps a top binding too", Line("DUPLEX", "OFF") + Line("BINDING", "TOP"),
       Line("DUPLEX", "ON"), 0, "", {Line("DUPLEX", "ON"), Line("BINDING", "TOP")}},
      {"a variable the base does not hold changes nothing", Line("COPIES", "2"),
       Line("NUP", "2IN1P1"), 0, "", {Line("COPIES", "2")}, true},
      {"a name outside the table changes nothing", Line("COPIES", "2"), Line("NOSUCHNAME", "1"),
       0, "", {Line("COPIES", "2")}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Setting the base anew makes the rows independent of each other's updates.
    ASSERT_GE(SetBase(kRequired + c.base), 0);
    // Drops the list the base itself may have caused, so that the later Changes() holds only what
    // the update brought about.
    Changes();
    const std::string before = Base();
    int32_t size = -1;
    EXPECT_EQ(Update(c.update, &size), c.result);
    // Size and result have to agree: a list is announced exactly when the call returns 1.
    EXPECT_EQ(size > 0, c.result == 1);
    EXPECT_EQ(Changes(), c.changes);
    const std::string after = Base();
    for (const std::string& line : c.base_has) {
      EXPECT_NE(after.find(line), std::string::npos) << line << "in\n" << after;
    }
    if (c.base_kept) {
      EXPECT_EQ(after, before) << "an ignored update leaves the base as it was";
    }
  }
}

TEST_F(ExcEndToEndTest, PunchHoleUs3RebasesARightPunch) {
  // The options must be stored before the session opens, because its context reads them then.
  InstallOptions({kItmId_vdmOutputOption2TypeFin100, kItmId_vdmOutputOption2TypeFinMF,
                  kItmId_vdmOutputOptionTypePunch});
  OPEN_OR_FAIL();
  ASSERT_GE(SetBase(std::string(kRequired) + Line("PUNCH", "RIGHT") + Line("PUNCHHOLE", "JP2")),
            0);
  Changes();
  // Makes sure the rules left the right punch in place; without it the update below would have
  // nothing to rebase.
  EXPECT_NE(Base().find(Line("PUNCH", "RIGHT")), std::string::npos) << Base();
  // PUNCH becomes 18, the US3 code of the right edge: still written RIGHT, and the punch hole
  // derived from it back is US3 (from 2 it would be JP2 and the change list would say so).
  EXPECT_EQ(Update(Line("PUNCHHOLE", "US3")), 0);
  // RIGHT is the text for both codes, so the PUNCH line alone cannot show which one is stored. The
  // empty list and the US3 line below do.
  EXPECT_EQ(Changes(), "");
  const std::string base = Base();
  EXPECT_NE(base.find(Line("PUNCHHOLE", "US3")), std::string::npos) << base;
  EXPECT_NE(base.find(Line("PUNCH", "RIGHT")), std::string::npos) << base;
}

TEST_F(ExcEndToEndTest, ForceFeedUpdateRestoresTheBaseValue) {
  InstallOptions({kItmId_vdmOutputOption2TypeFin100, kItmId_vdmOutputOption2TypeFinMF,
                  kItmId_vdmOutputOptionTypePunch});
  OPEN_OR_FAIL();
  ASSERT_GE(SetBase(std::string(kRequired) + Line("PUNCH", "RIGHT") + Line("FORCEFEED", "SEF")),
            0);
  Changes();
  const std::string before = Base();
  // The base sets SEF, but the value is read back from the rewritten text so that the test does
  // not depend on what the rules made of it.
  const size_t at = before.find("@PJL SET FORCEFEED = ");
  ASSERT_NE(at, std::string::npos) << before;
  // "@PJL SET FORCEFEED = " is 21 characters long, so the value starts at at + 21 and runs to the
  // blank before CR LF.
  const std::string value = before.substr(at + 21, before.find(' ', at + 21) - (at + 21));
  // Must differ from the stored value, otherwise the update would ask for what is already there
  // and report nothing.
  const std::string other = value == "LEF" ? "ALL" : "LEF";
  // The update is answered but not kept: the result is 1, the list hands the base's value back,
  // and the base text stays the same.
  EXPECT_EQ(Update(Line("FORCEFEED", other)), 1);
  EXPECT_EQ(Changes(), Line("FORCEFEED", value));
  EXPECT_EQ(Base(), before) << "a FORCEFEED update keeps the base";
  // Asking the base's own value reports nothing.
  EXPECT_EQ(Update(Line("FORCEFEED", value)), 0);
  EXPECT_EQ(Changes(), "");
}

// ---- The sample model's rules the rows above rely on, in-process on a session context ----

using SampleRulesTest = exc_test::ExcSessionTest;

TEST_F(SampleRulesTest, DerivedItemsFollowTheSampleRules) {
  struct Setting {
    uint32_t id;
    uint64_t value;
  };
  struct Case {
    const char* what;
    // Applied in the order listed; the rules run once, after the last one. With media type 2 and 5
    // copies set, the resync brings the copies down to 1, while media type 257 leaves them at 5.
    std::vector<Setting> set;
    std::vector<Setting> expected;
  } const cases[] = {
      {"transparencies keep one copy",
       {{kItmId_vdmMediaType, 2}, {kItmId_dmCopies, 5}},
       {{kItmId_dmCopies, 1}}},
      {"plain paper keeps the copies asked",
       {{kItmId_vdmMediaType, 257}, {kItmId_dmCopies, 5}},
       {{kItmId_dmCopies, 5}}},
      {"duplex on keeps the binding chosen",
       {{kItmId_vdmFuncSelectDuplex, 1}, {kItmId_vdmDuplexType, 2}},
       {{kItmId_vdmDuplexType, 2}}},
      {"duplex off leaves the binding",
       {{kItmId_vdmFuncSelectDuplex, 0}, {kItmId_vdmDuplexType, 3}},
       {{kItmId_vdmDuplexType, 3}}},
      {"without a finisher the paper goes to the printer's bin",
       {{kItmId_vdmOutputTrayID, 39}},
       {{kItmId_vdmOutputTrayID, 0}}},
      {"with a finisher the bin stays",
       {{kItmId_vdmOutputOption2TypeFinMF, 1}, {kItmId_vdmOutputOptionTypePunch, 1},
        {kItmId_vdmOutputTrayID, 39}},
       {{kItmId_vdmOutputTrayID, 39}}},
      {"a staple position sorts the sets",
       {{kItmId_vdmOutputOption2TypeFinMF, 1}, {kItmId_vdmOutputOptionTypePunch, 1},
        {kItmId_vdmStapleType, 50}, {kItmId_vdmSortType, 0}},
       {{kItmId_vdmStapleType, 50}, {kItmId_vdmSortType, 1}}},
      {"without a finisher stapling is not sorted",
       {{kItmId_vdmStapleType, 50}, {kItmId_vdmSortType, 0}},
       {{kItmId_vdmSortType, 0}}},
      {"staple off turns stapling off",
       {{kItmId_vdmOutputOption2TypeFinMF, 1}, {kItmId_vdmOutputOptionTypePunch, 1},
        {kItmId_vdmStapleType, 0}, {kItmId_vdmFuncSelectStaple, 1}},
       {{kItmId_vdmFuncSelectStaple, 0}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    for (const Setting& s : c.set) ItmSetValue(s_.context, s.id, s.value);
    // The rules are applied here, so the expected values must be read after this call and not
    // straight after the settings.
    MdlResyncDerivedItems(s_.context);
    for (const Setting& e : c.expected) {
      EXPECT_EQ(ItmGetValue(s_.context, e.id, nullptr), e.value) << e.id;
    }
    // Back to no finisher for the next row.
    ItmSetValue(s_.context, kItmId_vdmOutputOption2TypeFinMF, 0);
    ItmSetValue(s_.context, kItmId_vdmOutputOptionTypePunch, 0);
  }
}

// ---- vraxhost pjl ----

class VraxhostPjlTest : public vrax_test::SamplePrinterTest {
 protected:
  // The input goes through a file and a shell redirection, which spares it any shell quoting. The
  // arguments are left unquoted so that one string can hold several words, or none.
  api_test::ChildRun Pjl(const std::string& input, const std::string& args = "Sample") {
    const std::string file = machine_.root() + "/pjl-input.txt";
    vrax_test::TestMachine::WriteFile(file, input);
    return api_test::RunChild(std::string(VRAX_HOST_EXE) + " --machine '" + machine_.root() +
                              "' pjl " + args + " < '" + file + "'");
  }
};

TEST_F(VraxhostPjlTest, RunsABaseAndUpdatesFromStandardInput) {
  // LF-only line ends, as a user types them: the host adds the CR.
  const std::string input =
      "@PJL SET APLPAGESIZE = A4 \n@PJL SET APLPAGELAYOUT = PORTRAIT \n@PJL SET PAPER = SAME \n"
      "@PJL SET TRAY = ALL \n@PJL SET COPIES = 1 \n@PJL SET MEDIATYPE = TRANSPARENCY \n"
      "@PJL SET DUPLEX = OFF \n@PJL SET BINDING = LEFT \n\n"
      "@PJL SET COPIES = 5 \n@PJL SET DUPLEX = ON \n@PJL SET NUP = 2IN1P1 \n";
  // Asks for the values of two names only, which the last check of this test relies on.
  const api_test::ChildRun r = Pjl(input, "Sample --values COPIES DUPLEX");
  if (api_test::OutputHas(r.out, "vraxhost: pjl: the session could not be opened"))
    FAIL() << "needs the session exports";
  // One of the updates returns 1, and the exit status is still 0: a reported change is a normal
  // outcome, not a failure.
  EXPECT_EQ(r.status, 0) << r.out;
  // Presence is checked line by line, not order. NUP is not in the base, so its update is answered
  // 0 and no change is expected for it.
  for (const char* line : {
           "update @PJL SET COPIES = 5 : 1",
           "change: @PJL SET COPIES = 1 ",
           "update @PJL SET DUPLEX = ON : 0",
           "update @PJL SET NUP = 2IN1P1 : 0",
           "base: @PJL SET COPIES = 1 ",
           "base: @PJL SET DUPLEX = ON ",
           "base: @PJL SET BINDING = LEFT ",
           "values COPIES: 1 999 10",
           "values DUPLEX: ON OFF",
       }) {
    EXPECT_TRUE(api_test::OutputHas(r.out, line)) << line << "\n" << r.out;
  }
  EXPECT_EQ(r.out.find("values NUP"), std::string::npos) << "only the names asked";
}

TEST_F(VraxhostPjlTest, RefusesBadUsageAndBadInput) {
  struct Case {
    const char* what;
    // A std::string with an explicit length, because a plain C string would end at the NUL byte
    // that one row has to deliver. That row's 17 counts the NUL and the final LF.
    std::string input;
    std::string args;
    // 2 stands for wrong usage, found in the arguments alone; 1 for a run that started properly
    // but met bad input or an unknown printer.
    int status;
    // Null where only the exit status is checked.
    const char* line;
  } const cases[] = {
      {"no printer", "", "", 2, nullptr},
      {"--values without a name", "", "Sample --values", 2, nullptr},
      {"an unknown option", "", "Sample --frobnicate", 2, nullptr},
      {"an input line over 1024 bytes", std::string(2000, 'A') + "\n", "Sample", 1,
       "vraxhost: pjl: line 1 is longer than 1024 bytes"},
      {"a NUL byte", std::string("@PJL SET\0 X = 1 \n", 17), "Sample", 1,
       "vraxhost: pjl: line 1 holds a NUL byte"},
      {"an unknown printer", "", "Nobody", 1, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const api_test::ChildRun r = Pjl(c.input, c.args);
    EXPECT_EQ(r.status, c.status) << r.out;
    if (c.line) {
      EXPECT_TRUE(api_test::OutputHas(r.out, c.line)) << r.out;
    }
  }
}

TEST_F(VraxhostPjlTest, ARefusedBaseExitsOne) {
  // No empty line follows, so the end of the input closes the base. COPIES alone lacks the
  // required variables, and the session's -2 has to show both in the output and as exit status 1.
  const api_test::ChildRun r = Pjl("@PJL SET COPIES = 1 \n");
  if (api_test::OutputHas(r.out, "vraxhost: pjl: the session could not be opened"))
    FAIL() << "needs the session exports";
  EXPECT_EQ(r.status, 1) << r.out;
  EXPECT_TRUE(api_test::OutputHas(r.out, "base: -2")) << r.out;
}

}  // namespace
