// The print-time check of a job: the match of the job's paper against a form list (by size
// within a millimetre, by position, by name; the match written back into the job), the same
// against the spooler's forms, and the spooler's call: which jobs print, which are refused,
// and what a refusal leaves untouched.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "common/store/env_memory.h"
#include "common/store/env_os.h"
#include "common/store/env_paths.h"
#include "tests/support/test_machine.h"
#include "tests/ui/ui_fixture.h"
#include "ui64/engine/ui_entry.h"
#include "ui64/setup/common/inst_events.h"
#include "vxp/machine.h"
#include "vxp/profile.h"

namespace {

// Stops at the first zero or at limit, whichever comes first, so a name field filled to its last
// unit is read without running past it.
std::u16string NameOf(const WCHAR* name, size_t limit) {
  std::u16string s;
  for (size_t i = 0; i < limit && name[i]; ++i) s.push_back(name[i]);
  return s;
}

// Sizes are in thousandths of a millimetre, so 210000 is 210 mm. The record keeps the name pointer
// without copying the text, so the string must outlive the record; the const_cast is there only
// because pName is a non-const pointer.
FORM_INFO_1W Form(const char16_t* name, LONG cx, LONG cy) {
  return FORM_INFO_1W{FORM_BUILTIN, const_cast<LPWSTR>(name), SIZEL{cx, cy},
                      RECTL{0, 0, cx, cy}};
}

// Must stay above kF4, which holds this string's c_str(): objects of one file are initialised in
// the order they are written.
const std::u16string kLongName(40, u'n');
const FORM_INFO_1W kF1 = Form(u"A4", 210000, 297000);
// 0.9 mm wider and longer than kF1, so a 210 x 297 mm job is within a millimetre of both and the
// list order has to decide.
const FORM_INFO_1W kF2 = Form(u"A4 wide", 210900, 297900);
const FORM_INFO_1W kF3 = Form(u"Letter", 215900, 279400);
const FORM_INFO_1W kF4 = Form(kLongName.c_str(), 100000, 100000);

// Width and length are in tenths of a millimetre, a hundred times coarser than a form's size. The
// values are stored whatever the fields say, so a case can give a value without its bit. A name of
// 32 characters or more fills dmFormName and leaves no terminator.
DEVMODEW Job(DWORD fields, short width, short length, short paper, const char16_t* name) {
  DEVMODEW dm{};
  dm.dmSize = sizeof(DEVMODEW);
  dm.dmFields = fields;
  dm.dmPaperWidth = width;
  dm.dmPaperLength = length;
  dm.dmPaperSize = paper;
  for (size_t i = 0; name && name[i] && i < CCHFORMNAME; ++i) dm.dmFormName[i] = name[i];
  return dm;
}

// One call of UiMatchFormList and what it must leave behind. The members after result are compared
// only when result is 0, so the cases without a match leave them out.
struct MatchCase {
  const char* what;
  std::vector<FORM_INFO_1W> forms;
  DEVMODEW job;
  // 0 means a form was matched, 1 that the job's own size was recorded because no form has it, and
  // 2 that nothing was matched.
  int result;
  // When matched (0): the job afterwards; matched record's name.
  short paper = 0;
  std::u16string jobName = {};
  short width = 0, length = 0;
  std::u16string matchedName = {};
};

TEST(FormMatch, JobPaperAgainstAFormList) {
  // Both bits are needed for a size: the case with DM_PAPERWIDTH alone expects 2 although both
  // values are filled in.
  constexpr DWORD kSize = DM_PAPERWIDTH | DM_PAPERLENGTH;
  // The 40-character name of kF4 is cut to 31 characters plus a terminator in the job's 32-unit
  // field, and to 35 characters in the matched record, whose buffer is longer.
  const std::u16string n31(31, u'n'), n35(35, u'n');
  const MatchCase cases[] = {
      {"size, the first within a millimetre wins", {kF1, kF2, kF3}, Job(kSize, 2100, 2970, 0, nullptr),
       0, 1, u"A4", 2100, 2970, u"A4"},
      {"size, list order decides", {kF2, kF1, kF3}, Job(kSize, 2100, 2970, 0, nullptr), 0, 1,
       u"A4 wide", 2109, 2979, u"A4 wide"},
      {"width 0 falls to the paper number", {kF1, kF2, kF3},
       Job(kSize | DM_PAPERSIZE, 0, 2970, 3, nullptr), 0, 3, u"Letter", 2159, 2794, u"Letter"},
      {"number, last of the list", {kF1, kF2, kF3}, Job(DM_PAPERSIZE, 0, 0, 3, nullptr), 0, 3,
       u"Letter", 2159, 2794, u"Letter"},
      {"name, exactly", {kF1, kF2, kF3}, Job(DM_FORMNAME, 0, 0, 0, u"Letter"), 0, 3, u"Letter",
       2159, 2794, u"Letter"},
      {"a long name is cut in both", {kF4}, Job(DM_PAPERSIZE, 0, 0, 1, nullptr), 0, 1, n31, 1000,
       1000, n35},
      {"number 0", {kF1, kF2, kF3}, Job(DM_PAPERSIZE, 0, 0, 0, nullptr), 2},
      {"number past the count", {kF1, kF2, kF3}, Job(DM_PAPERSIZE, 0, 0, 4, nullptr), 2},
      {"negative number", {kF1, kF2, kF3}, Job(DM_PAPERSIZE, 0, 0, -1, nullptr), 2},
      {"name differs in case", {kF1, kF2, kF3}, Job(DM_FORMNAME, 0, 0, 0, u"a4"), 2},
      {"name is a prefix", {kF1, kF2, kF3}, Job(DM_FORMNAME, 0, 0, 0, u"A4 wid"), 2},
      {"nothing given", {kF1, kF2, kF3}, Job(0, 2100, 2970, 9, u"A4"), 2},
      {"one size bit only", {kF1, kF2, kF3}, Job(DM_PAPERWIDTH, 2100, 2970, 0, nullptr), 2},
      {"empty list", {}, Job(kSize, 2100, 2970, 0, nullptr), 2},
  };
  for (const MatchCase& c : cases) {
    SCOPED_TRACE(c.what);
    // The call works on a copy, so c.job remains the reference for the comparisons below.
    DEVMODEW job = c.job;
    UiMatchedForm matched{};
    const int result = UiMatchFormList(c.forms.data(), static_cast<DWORD>(c.forms.size()), &job,
                                       &matched);
    EXPECT_EQ(result, c.result);
    // Without a match the job must come back byte for byte, so nothing may be written to it before
    // a form is found.
    if (result != 0) {
      EXPECT_EQ(std::memcmp(&job, &c.job, sizeof job), 0) << "the job was changed";
      continue;
    }
    EXPECT_EQ(job.dmPaperSize, c.paper);
    EXPECT_EQ(NameOf(job.dmFormName, CCHFORMNAME), c.jobName);
    EXPECT_EQ(job.dmFormName[CCHFORMNAME - 1], 0);
    // The job takes the form's size, not the one it asked for: with kF2 first, a request of 2100
    // becomes 210900 / 100 = 2109.
    EXPECT_EQ(job.dmPaperWidth, c.width);
    EXPECT_EQ(job.dmPaperLength, c.length);
    // Only the name's bit is added.
    EXPECT_EQ(job.dmFields, c.job.dmFields | DM_FORMNAME);
    // The record's name pointer must lead to its own buffer, not into the form list, so that the
    // record stays usable once the list is freed.
    EXPECT_EQ(matched.form.pName, matched.name);
    EXPECT_EQ(NameOf(matched.name, kUiFormNameChars), c.matchedName);
    EXPECT_EQ(matched.name[kUiFormNameChars - 1], 0);
    EXPECT_EQ(matched.form.Size.cx, c.width * 100);
  }
}

TEST(FormMatch, ASizeNoFormHasIsRecordedAsItsOwn) {
  FORM_INFO_1W wide = kF1;
  // The difference is 211001 - 210000 = 1001 thousandths, one more than the millimetre allowed.
  wide.Size.cx = 211001;  // 1.001 mm wider
  DEVMODEW job = Job(DM_PAPERWIDTH | DM_PAPERLENGTH, 2100, 2970, 0, nullptr);
  const DEVMODEW before = job;
  UiMatchedForm matched{};
  // The filler makes sure that the zeros expected below, such as Flags and the empty name, were
  // written by the call and were not there before.
  std::memset(&matched, 0x5A, sizeof matched);
  EXPECT_EQ(UiMatchFormList(&wide, 1, &job, &matched), 1);
  EXPECT_EQ(std::memcmp(&job, &before, sizeof job), 0);
  EXPECT_EQ(matched.form.Flags, 0u);
  // The job's 2100 tenths times 100; the size comes from the job, not from the form that was too
  // wide.
  EXPECT_EQ(matched.form.Size.cx, 210000);
  EXPECT_EQ(matched.form.Size.cy, 297000);
  EXPECT_EQ(matched.form.ImageableArea.left, 0);
  EXPECT_EQ(matched.form.ImageableArea.top, 0);
  EXPECT_EQ(matched.form.ImageableArea.right, 210000);
  EXPECT_EQ(matched.form.ImageableArea.bottom, 297000);
  EXPECT_EQ(matched.name[0], 0);
}

// A form name filling its 32 units has no terminator: compared over those units only.
TEST(FormMatch, NameWithoutTerminatorIsComparedWithinItsField) {
  const std::u16string n32(32, u'n'), n33(33, u'n');
  const FORM_INFO_1W exact = Form(n32.c_str(), 1000, 1000);
  const FORM_INFO_1W longer = Form(n33.c_str(), 2000, 2000);
  DEVMODEW job = Job(DM_FORMNAME, 0, 0, 0, n32.c_str());
  // The 33-character name agrees with the job's in all 32 units and differs only by going on. It
  // stands first, so a comparison that merely stopped after 32 units would pick it and give paper
  // number 1 instead of 2.
  const FORM_INFO_1W forms[] = {longer, exact};
  EXPECT_EQ(UiMatchFormList(forms, 2, &job, nullptr), 0);
  EXPECT_EQ(job.dmPaperSize, 2);
}

// A job device mode declaring a public part too short for the paper fields is neither read
// past its size nor written.
TEST(FormMatch, ShortJobDeviceModeIsLeftAlone) {
  std::vector<uint8_t> bytes(sizeof(DEVMODEW), 0xA5);
  DEVMODEW job = Job(DM_PAPERSIZE, 0, 0, 1, nullptr);
  // The declared size ends just before the form name. The paper number 1 lies inside it and would
  // pick kF1 in a full device mode, so the answer 2 below comes from the short size alone.
  job.dmSize = offsetof(DEVMODEW, dmFormName);
  // Only the declared part is copied; the 0xA5 bytes behind it would show any write past that
  // size.
  std::memcpy(bytes.data(), &job, offsetof(DEVMODEW, dmFormName));
  const std::vector<uint8_t> before = bytes;
  auto* dm = reinterpret_cast<DEVMODEW*>(bytes.data());
  EXPECT_EQ(UiMatchFormList(&kF1, 1, dm, nullptr), 2);
  EXPECT_EQ(bytes, before);
  EXPECT_EQ(UiMatchFormList(&kF1, 1, nullptr, nullptr), 2);
  EXPECT_EQ(UiMatchFormList(nullptr, 3, &job, nullptr), 2);
}

class SpoolerFormsTest : public vrax_test::SamplePrinterTest {};

TEST_F(SpoolerFormsTest, TheFirstA4OfTheSpoolerWins) {
  DWORD count = 0;
  FORM_INFO_1W* forms = UiEnumForms(printer_, &count);
  ASSERT_NE(forms, nullptr);
  EXPECT_GT(count, 47u);
  EXPECT_EQ(NameOf(forms[8].pName, 64), u"A4");
  EXPECT_EQ(NameOf(forms[9].pName, 64), u"A4 Small");  // same size, later
  // The array belongs to the caller and is freed here, so the names have to be read before this
  // line.
  EnvFreeMemory(forms);

  DEVMODEW job = Job(DM_PAPERWIDTH | DM_PAPERLENGTH, 2100, 2970, 0, nullptr);
  UiMatchedForm matched{};
  EXPECT_EQ(UiMatchSpoolerForm(printer_, &job, &matched), 0);
  // Paper numbers count from 1: the form at index 8 is number 9.
  EXPECT_EQ(job.dmPaperSize, 9);
  EXPECT_EQ(NameOf(job.dmFormName, CCHFORMNAME), u"A4");
  EXPECT_EQ(NameOf(matched.name, kUiFormNameChars), u"A4");

  // No spooler to ask: nothing to match, and nothing handed out.
  EXPECT_EQ(UiMatchSpoolerForm(nullptr, &job, &matched), 2);
  // A count other than zero beforehand shows that the call itself clears it.
  count = 7;
  EXPECT_EQ(UiEnumForms(nullptr, &count), nullptr);
  EXPECT_EQ(count, 0u);
}

// ---- The spooler's call ----

// The printer's default device mode as a job carries it (our whole size), asking for A4 by
// its size.
std::vector<uint8_t> A4Job(HANDLE printer) {
  std::vector<uint8_t> bytes(1236, 0);
  DWORD needed = 0;
  // The first call has no buffer and only reports the size needed; the second fills a buffer of
  // that size.
  GetPrinterW(printer, 2, nullptr, 0, &needed);
  std::vector<uint8_t> info(needed);
  EXPECT_TRUE(GetPrinterW(printer, 2, info.data(), needed, &needed));
  const auto* record = reinterpret_cast<PRINTER_INFO_2W*>(info.data());
  EXPECT_NE(record->pDevMode, nullptr);
  // pDevMode points to memory that goes with info, so the device mode is copied out before the
  // function returns. Only dmSize bytes are taken; whatever follows them stays zero.
  if (record->pDevMode) std::memcpy(bytes.data(), record->pDevMode, record->pDevMode->dmSize);
  auto* dm = reinterpret_cast<DEVMODEW*>(bytes.data());
  // The paper number's bit is dropped so that the job asks by size alone. The form name is cleared
  // below for the same reason: a name found after the call was put there by the match.
  dm->dmFields = (dm->dmFields & ~DM_PAPERSIZE) | DM_PAPERWIDTH | DM_PAPERLENGTH;
  dm->dmPaperWidth = 2100;
  dm->dmPaperLength = 2970;
  std::memset(dm->dmFormName, 0, sizeof dm->dmFormName);
  return bytes;
}

// A query record together with the error buffer it points to. The buffer and cchNeeded start with
// marker values, so Untouched() can tell whether the call wrote to either. A copy of a Query would
// still point to the first one's buffer.
struct Query {
  DEVQUERYPRINT_INFO info{};
  // Parentheses matter here: braces would make a vector of two elements, 64 and 'x'.
  std::vector<WCHAR> error = std::vector<WCHAR>(64, u'x');
  Query(HANDLE printer, DEVMODEW* job) {
    info.cbSize = sizeof info;
    info.Level = 1;
    info.hPrinter = printer;
    info.pDevMode = job;
    info.pszErrorStr = error.data();
    info.cchErrorStr = static_cast<DWORD>(error.size());
    info.cchNeeded = 77;
  }
  bool Untouched() const {
    for (WCHAR c : error) {
      if (c != u'x') return false;
    }
    return info.cchNeeded == 77;
  }
};

class QueryPrintExportTest : public ui_test::UiLibraryTest {};

TEST_F(QueryPrintExportTest, AJobPrintsWithTheMatchedForm) {
  std::vector<uint8_t> bytes = A4Job(printer_);
  auto* job = reinterpret_cast<DEVMODEW*>(bytes.data());
  Query q(printer_, job);
  EXPECT_TRUE(devQueryPrintEx_(&q.info));
  // The error text and the needed count are left alone on success too, not only on a refusal.
  EXPECT_TRUE(q.Untouched());
  EXPECT_EQ(job->dmPaperSize, 9);
  EXPECT_EQ(NameOf(job->dmFormName, CCHFORMNAME), u"A4");
  EXPECT_NE(job->dmFields & DM_FORMNAME, 0u);
}

TEST_F(QueryPrintExportTest, AnswersWithoutAJobOrARecord) {
  EXPECT_FALSE(devQueryPrintEx_(nullptr));
  // A query without a device mode has no paper to match, and the job is allowed to print.
  Query none(printer_, nullptr);
  EXPECT_TRUE(devQueryPrintEx_(&none.info));
  // A record shorter than its type is not read past its size.
  std::vector<uint8_t> bytes = A4Job(printer_);
  Query shorter(printer_, reinterpret_cast<DEVMODEW*>(bytes.data()));
  // The declared size still covers hPrinter and pDevMode and stops before the error fields. The
  // record is refused as a whole, so even the job it can reach is not matched.
  shorter.info.cbSize = offsetof(DEVQUERYPRINT_INFO, pszErrorStr);
  const std::vector<uint8_t> before = bytes;
  EXPECT_FALSE(devQueryPrintEx_(&shorter.info));
  EXPECT_TRUE(shorter.Untouched());
  EXPECT_EQ(bytes, before);
}

// In-process: the test arms the context steps of its own build of the common library.
class QueryPrintTest : public vrax_test::SamplePrinterTest {
 protected:
  // Undoes every switch the tests set, also when an ASSERT leaves a test early. The caches are
  // reset after the machine value is put back, so that no later test sees the old answer.
  void TearDown() override {
    EnvFailContextStep(0);
    VxpSetPrinterDataRefused(kPrinter, FALSE);
    VxpSetMachineValue("TerminalServer", "0");
    EnvResetOsCaches();
    SamplePrinterTest::TearDown();
  }
};

TEST_F(QueryPrintTest, NoContextRefusesTheJobAndLeavesTheErrorText) {
  std::vector<uint8_t> bytes = A4Job(printer_);
  const std::vector<uint8_t> before = bytes;
  Query q(printer_, reinterpret_cast<DEVMODEW*>(bytes.data()));
  EnvFailContextStep(1);
  EXPECT_FALSE(UiQueryPrintEx(&q.info));
  EnvFailContextStep(0);
  EXPECT_TRUE(q.Untouched());
  // Compared before the second call, which accepts the job and may write the matched form into it.
  // That the same query then passes shows the armed step caused the refusal.
  EXPECT_EQ(bytes, before);
  EXPECT_TRUE(UiQueryPrintEx(&q.info));
}

// A job the install check cannot look at still prints, with its device mode as it came.
TEST_F(QueryPrintTest, FailedInstallCheckLetsTheJobPrintUnchanged) {
  VxpSetMachineValue("TerminalServer", "1");
  EnvResetOsCaches();
  // The user's copy of the settings exists without an install time, the machine's has one:
  // the copy is rebuilt, and every printer-data write of the printer is refused.
  WCHAR user_ini[kEnvPathChars] = {}, machine_ini[kEnvPathChars] = {};
  // The third argument chooses the file: 1 gives the user's copy, 0 the machine's.
  ASSERT_EQ(EnvMakeSettingsIniPathForPrinter(user_ini, kEnvPathChars, 1, printer_), 1);
  ASSERT_EQ(EnvMakeSettingsIniPathForPrinter(machine_ini, kEnvPathChars, 0, printer_), 1);
  for (const WCHAR* ini : {user_ini, machine_ini}) {
    // Writing a profile string does not create missing folders, so they must exist before the two
    // writes below.
    std::filesystem::create_directories(std::filesystem::path(machine_.Map(ini)).parent_path());
  }
  ASSERT_TRUE(WritePrivateProfileStringW(u"Sample", u"DrvInstVersion", u"7.60", user_ini));
  ASSERT_TRUE(WritePrivateProfileStringW(u"Sample", u"DrvInstTime", u"20080602090000",
                                         machine_ini));
  ASSERT_TRUE(VxpSetPrinterDataRefused(u"Sample", TRUE));
  // Confirms that the install check really fails in this setup; otherwise the query below would
  // not be testing that case.
  ASSERT_EQ(InstResyncAtEntry(printer_), 0);

  std::vector<uint8_t> bytes = A4Job(printer_);
  const std::vector<uint8_t> before = bytes;
  Query q(printer_, reinterpret_cast<DEVMODEW*>(bytes.data()));
  EXPECT_TRUE(UiQueryPrintEx(&q.info));
  // The job asks for A4 by size, which the match would normally complete with a number and a name;
  // unchanged bytes show that it was let through without that.
  EXPECT_EQ(bytes, before);
  EXPECT_TRUE(q.Untouched());
}

}  // namespace
