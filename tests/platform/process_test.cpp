// Processes of the stand-in: what CreateProcessW records, which programs it starts (only files
// inside the machine root), waits that never block a test, exit codes, TerminateProcess and the
// handles a caller must close.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/test_machine.h"
#include "vxp/errors.h"
#include "vxp/sync.h"
#include "vxp/system.h"
#include "vxp/text.h"

namespace {

class ProcessTest : public vrax_test::MachineTest {
 protected:
  void SetUp() override {
    VxpClearRecordedProcesses();
    // The content is one letter, so a successful start rests on the file being there and not on
    // its being runnable.
    vrax_test::TestMachine::WriteFile(machine_.Map(u"C:\\tools\\setup.exe"), "x");
  }
  void TearDown() override { VxpClearRecordedProcesses(); }

  // Starts application hidden with current_dir; the result and the last error.
  BOOL Start(const WCHAR* application, const WCHAR* current_dir, PROCESS_INFORMATION& pi,
             DWORD& error) {
    STARTUPINFOW si{};
    si.cb = sizeof si;
    si.dwFlags = STARTF_USESHOWWINDOW;
    si.wShowWindow = SW_HIDE;
    // Zeroed first, so a null handle after a refused start shows that the call stored none.
    pi = PROCESS_INFORMATION{};
    SetLastError(0);
    BOOL ok = CreateProcessW(application, nullptr, nullptr, nullptr, FALSE, 0, nullptr,
                             current_dir, &si, &pi);
    // Taken straight after the call, before another call can replace it.
    error = GetLastError();
    return ok;
  }
  // Asks twice: with no buffer for the count, then with a buffer of that size. The result is a
  // copy, so a record changed by a later wait shows only after calling this again.
  std::vector<VxpProcessRecord> Records(DWORD* open = nullptr) {
    std::vector<VxpProcessRecord> records(VxpGetRecordedProcesses(nullptr, 0, nullptr));
    VxpGetRecordedProcesses(records.data(), static_cast<DWORD>(records.size()), open);
    return records;
  }
  // Compare this with an earlier reading, not with zero, so that handles open before the test
  // don't matter.
  DWORD OpenHandles() {
    DWORD open = 0;
    VxpGetRecordedProcesses(nullptr, 0, &open);
    return open;
  }
};

TEST_F(ProcessTest, ProgramInsideTheRootStartsAndIsRecorded) {
  const DWORD open_before = OpenHandles();
  PROCESS_INFORMATION pi;
  DWORD error = 0;
  ASSERT_TRUE(Start(u"C:\\tools\\setup.exe", u"C:\\WINDOWS\\system32", pi, error));
  EXPECT_NE(pi.hProcess, nullptr);
  EXPECT_NE(pi.hThread, nullptr);
  EXPECT_NE(pi.dwProcessId, 0u);
  EXPECT_EQ(OpenHandles(), open_before + 2);
  // No wait has happened yet, so the field is 0; after the wait on the process below it holds that
  // wait's time-out, 5000.
  EXPECT_EQ(Records()[0].waitMilliseconds, 0u);
  EXPECT_EQ(WaitForSingleObject(pi.hThread, 0), WAIT_OBJECT_0);
  EXPECT_EQ(WaitForSingleObject(pi.hProcess, 5000), WAIT_OBJECT_0);
  DWORD code = 99;
  EXPECT_TRUE(GetExitCodeProcess(pi.hProcess, &code));
  EXPECT_EQ(code, 0u);
  EXPECT_TRUE(CloseHandle(pi.hThread));
  EXPECT_TRUE(CloseHandle(pi.hProcess));
  EXPECT_EQ(OpenHandles(), open_before);

  const std::vector<VxpProcessRecord> records = Records();
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(std::u16string(records[0].application), u"C:\\tools\\setup.exe");
  EXPECT_EQ(std::u16string(records[0].currentDirectory), u"C:\\WINDOWS\\system32");
  EXPECT_EQ(std::u16string(records[0].commandLine), u"");
  EXPECT_EQ(records[0].startFlags, static_cast<DWORD>(STARTF_USESHOWWINDOW));
  EXPECT_EQ(records[0].showWindow, SW_HIDE);
  EXPECT_EQ(records[0].inheritHandles, FALSE);
  EXPECT_EQ(records[0].creationFlags, 0u);
  EXPECT_TRUE(records[0].started);
  EXPECT_EQ(records[0].processId, pi.dwProcessId);
  EXPECT_EQ(records[0].waitMilliseconds, 5000u);
}

TEST_F(ProcessTest, ProgramsOutsideTheRootOrMissingDoNotStart) {
  // Also creates the folder C:\tools\sub, which the table then tries to start as a program.
  vrax_test::TestMachine::WriteFile(machine_.Map(u"C:\\tools\\sub\\x.exe"), "x");
  struct Case {
    const WCHAR* application;
    const WCHAR* current_dir;
    DWORD error;
  };
  const Case kCases[] = {
      {u"\\\\server\\share\\x.exe", nullptr, ERROR_ACCESS_DENIED},
      {u"C:\\..\\..\\etc\\x", nullptr, ERROR_ACCESS_DENIED},
      {u"Z:\\x.exe", nullptr, ERROR_FILE_NOT_FOUND},          // a drive with nothing on it
      {u"C:\\tools\\missing.exe", nullptr, ERROR_FILE_NOT_FOUND},
      {u"setup.exe", nullptr, ERROR_FILE_NOT_FOUND},          // never searched for
      {u"C:\\tools\\sub", nullptr, ERROR_ACCESS_DENIED},      // a folder
      {u"C:\\tools\\setup.exe", u"C:\\nowhere", ERROR_DIRECTORY},
  };
  const DWORD open_before = OpenHandles();
  for (const Case& c : kCases) {
    SCOPED_TRACE(std::string(c.application, c.application + VxpWcsLen(c.application)));
    // Leaves this case's own record as the only one, at index 0.
    VxpClearRecordedProcesses();
    PROCESS_INFORMATION pi;
    DWORD error = 0;
    EXPECT_FALSE(Start(c.application, c.current_dir, pi, error));
    EXPECT_EQ(error, c.error);
    EXPECT_EQ(pi.hProcess, nullptr);
    EXPECT_EQ(pi.hThread, nullptr);
    const std::vector<VxpProcessRecord> records = Records();
    // A refused start is recorded too, with started false and process id 0.
    ASSERT_EQ(records.size(), 1u);
    EXPECT_FALSE(records[0].started);
    EXPECT_EQ(records[0].processId, 0u);
  }
  EXPECT_EQ(OpenHandles(), open_before);
}

TEST_F(ProcessTest, ScriptedProgramsHangOrExitWithTheirCode) {
  // Each start takes the next entry: hung gets VXP_PROCESS_HANGS, quick gets 7, and after finds
  // none left and exits with 0.
  const DWORD script[] = {VXP_PROCESS_HANGS, 7};
  VxpScriptProcesses(script, 2);
  PROCESS_INFORMATION hung, quick, after;
  DWORD error = 0;
  ASSERT_TRUE(Start(u"C:\\tools\\setup.exe", nullptr, hung, error));
  ASSERT_TRUE(Start(u"C:\\tools\\setup.exe", nullptr, quick, error));
  ASSERT_TRUE(Start(u"C:\\tools\\setup.exe", nullptr, after, error));   // script used up

  // A hung program answers at once, whatever the time-out.
  EXPECT_EQ(WaitForSingleObject(hung.hProcess, INFINITE), static_cast<DWORD>(WAIT_TIMEOUT));
  EXPECT_EQ(WaitForSingleObject(hung.hThread, 120000), static_cast<DWORD>(WAIT_TIMEOUT));
  DWORD code = 0;
  EXPECT_TRUE(GetExitCodeProcess(hung.hProcess, &code));
  EXPECT_EQ(code, static_cast<DWORD>(STILL_ACTIVE));
  EXPECT_FALSE(TerminateProcess(hung.hThread, 1)) << "a thread handle is not a process";
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
  // Ending the process signals its thread handle as well and makes 3 the exit code in place of
  // STILL_ACTIVE.
  EXPECT_TRUE(TerminateProcess(hung.hProcess, 3));
  EXPECT_EQ(WaitForSingleObject(hung.hProcess, 0), WAIT_OBJECT_0);
  EXPECT_EQ(WaitForSingleObject(hung.hThread, 0), WAIT_OBJECT_0);
  EXPECT_TRUE(GetExitCodeProcess(hung.hProcess, &code));
  EXPECT_EQ(code, 3u);
  EXPECT_FALSE(TerminateProcess(hung.hProcess, 4)) << "it has ended";

  EXPECT_TRUE(GetExitCodeProcess(quick.hProcess, &code));
  EXPECT_EQ(code, 7u);
  EXPECT_TRUE(GetExitCodeProcess(after.hProcess, &code));
  EXPECT_EQ(code, 0u);

  for (PROCESS_INFORMATION* pi : {&hung, &quick, &after}) {
    EXPECT_TRUE(CloseHandle(pi->hProcess));
    EXPECT_TRUE(CloseHandle(pi->hThread));
    EXPECT_FALSE(CloseHandle(pi->hProcess)) << "closed twice";
    // The closed handle's value is used again on purpose: a wait on it must fail, not time out or
    // succeed.
    EXPECT_EQ(WaitForSingleObject(pi->hProcess, 0), static_cast<DWORD>(WAIT_FAILED));
  }
}

TEST_F(ProcessTest, RecordsKeepTheLatest64) {
  for (int i = 0; i < 70; ++i) {
    PROCESS_INFORMATION pi;
    DWORD error = 0;
    const std::u16string name = u"C:\\tools\\missing" + std::u16string(1, u'A' + i % 26) + u".exe";
    // The result is ignored, since these programs don't exist and failed starts fill the records
    // just as well. Of calls 0 to 69 the first six drop out, so record 0 is call 6 (A + 6 = G) and
    // record 63 is call 69 (69 % 26 = 17, R).
    Start(name.c_str(), nullptr, pi, error);
  }
  const std::vector<VxpProcessRecord> records = Records();
  ASSERT_EQ(records.size(), 64u);
  EXPECT_EQ(std::u16string(records[0].application), u"C:\\tools\\missingG.exe");   // call 6
  EXPECT_EQ(std::u16string(records[63].application), u"C:\\tools\\missingR.exe");  // call 69
}

}  // namespace
