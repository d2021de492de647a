// The host's list commands on a freshly added printer: the shipped presets, quality entries,
// stamps and custom sizes `printer add` sets up, the listing, one preset applied with what changed, a bad index and a preset
// file of another model.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "tests/tools/host_fixture.h"

namespace {

using host_test::Host;
using host_test::HostRun;

// Checks the lists that adding a printer seeds, starting each test from a new machine whose
// printer is called "S". The seeded data is looked at both in the files under _vrax and through
// the host's listing. Presets are then applied by index, which reads the preset's file from that
// same folder, so the last test can provoke a refusal by rewriting the file after set-up.
class HostPresetsTest : public host_test::HostTest {
 protected:
  void SetUp() override {
    HostTest::SetUp();
    HostRun add = MachineWithPrinter("S");
    // A fatal failure in SetUp keeps the test body from running, so no test works on a printer
    // that was not added.
    ASSERT_EQ(add.status, 0) << add.out;
    EXPECT_NE(add.out.find("lists: 3 presets, 1 quality entries, 3 stamps, 10 custom sizes"),
              std::string::npos)
        << add.out;
  }
};

// The shipped entries live in the printer's own keys of the settings ini and the listing shows
// them from there.
TEST_F(HostPresetsTest, SeedsQualityEntriesAndCustomSizesIntoThePrinterKeys) {
  std::ifstream in(root_ + "/drive/c/_vrax/QX19D170.ini", std::ios::binary);
  // The extra parentheses around the first iterator keep this from being parsed as a function
  // declaration. If the file could not be opened the string is empty and the searches below fail.
  const std::string ini((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // Indexes start at 0: one quality entry is QualityList0, and ten custom sizes run from FreeSize0
  // to FreeSize9.
  for (const char* text : {"QualityCount=1", "QualityList0=C:\\_vrax\\QX19Q01.vsr",
                           "QualityList0Name=Fine text", "[FreeSize0us]",
                           "wdmFreeSizeName=Statement", "[FreeSize9us]", "FreeSizeCount=10"})
    EXPECT_NE(ini.find(text), std::string::npos) << text << "\n" << ini;
  std::ifstream copy(root_ + "/drive/c/_vrax/QX19Q01.vsr", std::ios::binary);
  const std::string vsr((std::istreambuf_iterator<char>(copy)), std::istreambuf_iterator<char>());
  // The section in the copied file carries the printer's name, here "S".
  EXPECT_NE(vsr.find("[S]"), std::string::npos) << vsr;
  EXPECT_NE(vsr.find("vdmDstResolutionW=1200"), std::string::npos) << vsr;

  HostRun list = Host(M() + "printer presets S");
  ASSERT_EQ(list.status, 0) << list.out;
  for (const char* text : {"Quality entries (QualityCount 1)", "0  Fine text",
                           "C:\\_vrax\\QX19Q01.vsr", "9  Custom Size 10"})
    EXPECT_NE(list.out.find(text), std::string::npos) << text << "\n" << list.out;
}

TEST_F(HostPresetsTest, ListsTheSeededLists) {
  HostRun list = Host(M() + "printer presets S");
  ASSERT_EQ(list.status, 0) << list.out;
  // Finding "read-only" here also matters for the find and rfind comparison below, which would
  // hold with no occurrence at all, both giving npos.
  for (const char* text : {"Presets (Count 3)", "Standard", "C:\\_vrax\\QX19P01.vsr   ",
                           "read-only", "Booklet", "Stapled", "Stamps (StampCount 3; shipped 3)",
                           "kind 1   CONFIDENTIAL",
                           "Custom sizes (10)", "Statement            140.0 x 216.0 mm",
                           "Quality entries"})
    EXPECT_NE(list.out.find(text), std::string::npos) << text << "\n" << list.out;
  // Only the shipped "Standard" preset is read-only.
  EXPECT_EQ(list.out.find("read-only"), list.out.rfind("read-only")) << list.out;
}

TEST_F(HostPresetsTest, AppliesOnePresetAndRefusesABadIndex) {
  // Index 1 is the second preset, so its file is QX19P02, numbered one higher than the index.
  HostRun apply = Host(M() + "printer preset S apply 1");
  EXPECT_EQ(apply.status, 0) << apply.out;
  for (const char* text : {"preset 1: Booklet", "C:\\_vrax\\QX19P02.vsr", "file result 0",
                           "vdmNUPType: 0 -> 1"})
    EXPECT_NE(apply.out.find(text), std::string::npos) << text << "\n" << apply.out;

  // Three presets make 0 to 2 the valid range; above it, below it and not a number all get the
  // same message, while an unknown verb gets the usage.
  struct Case {
    const char* args;
    const char* says;
  } cases[] = {
      {"printer preset S apply 99", "N must be 0 to 2"},
      {"printer preset S apply -1", "N must be 0 to 2"},
      {"printer preset S apply x", "N must be 0 to 2"},
      {"printer preset S show 1", "usage"},
  };
  for (const Case& c : cases) {
    HostRun bad = Host(M() + c.args);
    EXPECT_EQ(bad.status, 2) << c.args << "\n" << bad.out;
    EXPECT_NE(bad.out.find(c.says), std::string::npos) << c.args << "\n" << bad.out;
  }
}

TEST_F(HostPresetsTest, PresetFileOfAnotherModelFails) {
  // This is the file behind index 1. The temporary stream closes at the end of the statement, so
  // the new content is on disk before the host runs.
  std::ofstream(root_ + "/drive/c/_vrax/QX19P02.vsr", std::ios::trunc)
      << "[S]\r\nVstVersion=322\r\nVstMachine=143\r\nVstLanguage=1\r\n";
  HostRun apply = Host(M() + "printer preset S apply 1");
  // The index is valid, so the status is 1 for a failed command and not the 2 of a bad argument.
  EXPECT_EQ(apply.status, 1) << apply.out;
  EXPECT_NE(apply.out.find("file result 1"), std::string::npos) << apply.out;
}

}  // namespace
