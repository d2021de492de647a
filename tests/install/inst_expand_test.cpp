// The driver's install programs of [Expand File]: which names run, from where, hidden, for a
// bounded time, with both handles closed.
#include "common/store/env_log.h"
#include "tests/install/install_fixture.h"

namespace {

using install_test::InstallTest;

// Checks which programs listed in the driver ini get started by InstRunExpandFiles, and with what
// process settings. The fixture places two setup files in the driver folder; a test then writes
// count and name keys through Expand, runs the installer and reads back the recorded processes.
// Handles are checked by comparing the recorder's open count with a baseline taken during setup.
// The last test checks the name rule alone, without a printer.
class ExpandTest : public InstallTest {
 protected:
  void SetUp() override {
    InstallTest::SetUp();
    // A failed ASSERT in the base SetUp only returns from that function, so without this check the
    // setup would go on with a half-built fixture.
    if (HasFatalFailure()) return;
    Place(DriverDirectory() + u"\\setup1.exe");
    Place(DriverDirectory() + u"\\setup2.exe");
    VxpGetRecordedProcesses(nullptr, 0, &open_before_);
  }
  void Expand(const WCHAR* key, const WCHAR* value) { Write(DriverIni(), u"Expand File", key, value); }
  DWORD OpenHandles() {
    DWORD open = 0;
    VxpGetRecordedProcesses(nullptr, 0, &open);
    return open;
  }

  DWORD open_before_ = 0;
};

TEST_F(ExpandTest, MissingKeyRunsOneProgram) {
  Expand(u"SystemDirfiles", u"2");
  // The count says 2 but no "SystemDir2" is written: the gap is passed over and does not cost the
  // first program its run.
  Expand(u"SystemDir1", u"setup1.exe");
  InstRunExpandFiles(ctx_);
  const std::vector<VxpProcessRecord> records = Programs();
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(std::u16string(records[0].application), DriverDirectory() + u"\\setup1.exe");
  // The "SystemDir" keys choose the working directory only; the program itself is still taken from
  // the driver folder.
  EXPECT_EQ(std::u16string(records[0].currentDirectory), u"C:\\WINDOWS\\system32");
  // Windows ignores showWindow unless this flag is set, so both are needed for a hidden start.
  EXPECT_EQ(records[0].startFlags, static_cast<DWORD>(STARTF_USESHOWWINDOW));
  EXPECT_EQ(records[0].showWindow, SW_HIDE);
  EXPECT_EQ(std::u16string(records[0].commandLine), u"");
  EXPECT_EQ(records[0].inheritHandles, FALSE);
  EXPECT_EQ(records[0].creationFlags, 0u);
  EXPECT_TRUE(records[0].started);
  EXPECT_EQ(OpenHandles(), open_before_);
}

TEST_F(ExpandTest, ProgramsOutsideTheDriverFolderDoNotRun) {
  // Each refused name would start if it were taken: the files exist.
  Place(u"C:\\WINDOWS\\system32\\cmd.exe");
  Place(u"C:\\x.exe");
  Place(DriverDirectory() + u"\\..\\x.exe");
  Place(DriverDirectory() + u"\\a1.exe");
  const WCHAR* const kRefused[] = {
      u"..\\..\\system32\\cmd.exe", u"C:\\WINDOWS\\system32\\cmd.exe", u"\\x.exe", u"/x.exe",
      u"sub\\..\\..\\x.exe",        u"a*.exe",                         u"a?.exe", u"C:x.exe",
  };
  for (const WCHAR* name : kRefused) {
    SCOPED_TRACE(std::string(name, name + VxpWcsLen(name)));
    VxpClearRecordedProcesses();
    // A null key and value drop the whole section, so no name of the previous case is left behind.
    Expand(nullptr, nullptr);
    Expand(u"DriverDirfiles", u"2");
    Expand(u"DriverDir1", name);
    // A good second entry shows that the walk goes on after a refusal; with no record at all, a
    // run that never started would look the same.
    Expand(u"DriverDir2", u"setup2.exe");
    InstRunExpandFiles(ctx_);
    const std::vector<VxpProcessRecord> records = Programs();
    ASSERT_EQ(records.size(), 1u) << "only the program inside the driver folder is asked for";
    EXPECT_EQ(std::u16string(records[0].application), DriverDirectory() + u"\\setup2.exe");
    EXPECT_EQ(std::u16string(records[0].currentDirectory), DriverDirectory());
    EXPECT_TRUE(records[0].started);
  }
}

TEST_F(ExpandTest, HungProgramIsLeftAfterItsTime) {
  const DWORD script[] = {VXP_PROCESS_HANGS, 0};
  VxpScriptProcesses(script, 2);
  Expand(u"SystemDirfiles", u"1");
  Expand(u"SystemDir1", u"setup1.exe");
  Expand(u"DriverDirfiles", u"1");
  Expand(u"DriverDir1", u"setup2.exe");
  // Cleared first, so that a note from earlier work cannot satisfy the check below.
  EnvLogClearLastNote();
  InstRunExpandFiles(ctx_);
  const std::vector<VxpProcessRecord> records = Programs();
  ASSERT_EQ(records.size(), 2u);
  EXPECT_EQ(std::u16string(records[0].application), DriverDirectory() + u"\\setup1.exe");
  EXPECT_EQ(std::u16string(records[1].application), DriverDirectory() + u"\\setup2.exe");
  for (const VxpProcessRecord& record : records)
    EXPECT_EQ(record.waitMilliseconds, kInstExpandWaitMs) << "every wait is bounded";
  EXPECT_EQ(OpenHandles(), open_before_) << "both handles closed, also of the hung program";
  WCHAR note[kEnvLogNoteChars] = {};
  EnvLogGetLastNote(note, kEnvLogNoteChars);
  EXPECT_EQ(std::u16string(note), u"setup1.exe") << "the hung program is logged by name";
}

TEST_F(ExpandTest, NothingListed) {
  Expand(u"SystemDir1", u"setup1.exe");
  Expand(u"DriverDir1", u"setup2.exe");
  // The programs are named above, so only the zero, negative or non-numeric count keeps them from
  // running.
  for (const WCHAR* count : {u"0", u"-1", u"x"}) {
    Expand(u"SystemDirfiles", count);
    Expand(u"DriverDirfiles", u"0");
    InstRunExpandFiles(ctx_);
  }
  EXPECT_TRUE(Programs().empty());
}

TEST(ExpandName, ExpandNameRule) {
  struct Case {
    const WCHAR* value;
    int accepted;
  };
  const Case kCases[] = {
      {u"setup.exe", 1},   {u"sub\\setup.exe", 1}, {u"..\\x.exe", 0}, {u"a\\..\\b.exe", 0},
      {u"sub/../x.exe", 0}, {u"C:x.exe", 0},       {u"\\x.exe", 0},   {u"/x.exe", 0},
      {u"x?.exe", 0},      {u"x*.exe", 0},         {u"", 0},          {nullptr, 0},
      {u"..x.exe", 1},     {u"a..\\b.exe", 1},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.value ? std::string(c.value, c.value + VxpWcsLen(c.value)) : "null");
    EXPECT_EQ(InstIsExpandProgramName(c.value), c.accepted);
  }
}

}  // namespace
