// Following a rename of a local printer: the bidirectional information section is copied to the
// new name and the name stamp follows; connections and printers made for a remote client are
// never treated as renamed.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/store/env_identity.h"
#include "tests/install/install_fixture.h"
#include "ui64/setup/common/inst_events.h"
#include "vxp/spool.h"

namespace {

constexpr char16_t kInfoIni[] = u"C:\\_vrax\\QX00C171.ini";

// Keeps a second context, renamed_, beside the base fixture's ctx_. A test renames the printer
// through the spooler, which gives it a context opened under the new name. It then runs the sync
// on that context and reads back the information ini and the name stamp.
class RenameTest : public install_test::InstallTest {
 protected:
  void TearDown() override {
    // renamed_ was created on printer_, so it goes before the base fixture tears down what it set
    // up.
    if (renamed_) EnvReleaseContextWithType(renamed_, kEnvReleaseDestroy);
    InstallTest::TearDown();
  }

  // Renames the open printer through the spooler and opens a context under its new name.
  DriverContext* RenameTo(const std::u16string& name) {
    DWORD needed = 0;
    // The call without a buffer is meant to fail and only fills in needed; its result is therefore
    // ignored, and the second call is the one checked.
    GetPrinterW(printer_, 2, nullptr, 0, &needed);
    std::vector<BYTE> buffer(needed);
    if (!GetPrinterW(printer_, 2, buffer.data(), needed, &needed)) {
      ADD_FAILURE() << "printer record: " << GetLastError();
      return nullptr;
    }
    auto* info = reinterpret_cast<PRINTER_INFO_2W*>(buffer.data());
    // pPrinterName takes a writable pointer, so the name is copied into a local that lives until
    // SetPrinterW returns. The other fields go back as they were read.
    std::u16string new_name = name;
    info->pPrinterName = new_name.data();
    if (!SetPrinterW(printer_, 2, buffer.data(), 0)) {
      ADD_FAILURE() << "rename: " << GetLastError();
      return nullptr;
    }
    return Reopen();
  }
  DriverContext* Reopen() {
    // At most one extra context is held. A pointer handed out by an earlier RenameTo or Reopen is
    // dead after this call.
    if (renamed_) EnvReleaseContextWithType(renamed_, kEnvReleaseDestroy);
    renamed_ = EnvCreateContext(printer_, printer_, kEnvFlagUi);
    EXPECT_NE(renamed_, nullptr);
    return renamed_;
  }
  std::u16string Stamped() {
    WCHAR name[kInstNameChars] = {};
    // The size is passed in bytes, not characters. A failed read becomes "(none)", which tests can
    // tell apart from an empty stamp.
    if (!EnvReadVraxPrinterName(printer_, name, sizeof name, ctx_)) return u"(none)";
    return name;
  }
  void SetText(const char16_t* value_name, const std::u16string& text) {
    std::u16string n = value_name;
    // The size is in bytes and includes the terminator: "PC7" gives (3 + 1) * 2 = 8, and an empty
    // text still writes 2.
    ASSERT_EQ(SetPrinterDataW(printer_, n.data(), REG_SZ,
                              reinterpret_cast<BYTE*>(const_cast<char16_t*>(text.c_str())),
                              static_cast<DWORD>((text.size() + 1) * sizeof(char16_t))),
              DWORD(ERROR_SUCCESS));
  }

  DriverContext* renamed_ = nullptr;
};

TEST_F(RenameTest, RenamedPrinterCarriesItsInformationSectionOver) {
  // The stamp has to hold the old name before the rename, since the sync has only the new name
  // from the context.
  ASSERT_EQ(EnvWriteVraxPrinterName(printer_), 1);
  Write(kInfoIni, u"Sample", u"BidiFlag", u"1");
  Write(kInfoIni, u"Sample", u"X", u"2");
  DriverContext* ctx = RenameTo(u"Office");
  ASSERT_NE(ctx, nullptr);
  ASSERT_EQ(std::u16string(EnvGetPrinterName(ctx)), u"Office");

  EXPECT_EQ(InstSyncRenamedPrinter(ctx), 1);
  EXPECT_EQ(Read(kInfoIni, u"Office", u"BidiFlag"), u"1");
  EXPECT_EQ(Read(kInfoIni, u"Office", u"X"), u"2");
  EXPECT_EQ(Read(kInfoIni, u"Sample", u"BidiFlag"), u"1") << "the old section stays";
  EXPECT_EQ(Stamped(), u"Office");

  // Once followed, the same name is not a rename again: nothing is copied a second time.
  WritePrivateProfileStringW(u"Office", nullptr, nullptr, kInfoIni);
  // The Office section was deleted just before, so a second copy would show up as a returned key.
  // Reopen releases the context ctx points to; ctx must not be used from here on.
  EXPECT_EQ(InstSyncRenamedPrinter(Reopen()), 0);
  EXPECT_FALSE(HasKey(kInfoIni, u"Office", u"BidiFlag"));
}

TEST_F(RenameTest, NameCheckIgnoresCase) {
  SetText(u"VRAXPrinterName", u"SAMPLE");
  EXPECT_EQ(InstSyncRenamedPrinter(ctx_), 0);
  // The stamp keeps its own spelling: a match that differs only in case does not rewrite it.
  EXPECT_EQ(Stamped(), u"SAMPLE");
}

TEST_F(RenameTest, PrinterNeverStampedCountsAsRenamed) {
  ASSERT_EQ(Stamped(), u"(none)");
  EXPECT_EQ(InstSyncRenamedPrinter(ctx_), 1);
  EXPECT_EQ(Stamped(), u"Sample");
}

TEST_F(RenameTest, PrinterMadeForARemoteClientIsNeverRenamed) {
  // No stamp is written in this test, so without the client name the printer would count as
  // renamed, as in the test above. The 0 below therefore comes from the client name alone.
  SetText(u"ClientName", u"PC7");
  Write(kInfoIni, u"Sample", u"BidiFlag", u"1");
  DriverContext* ctx = RenameTo(u"Office");
  ASSERT_NE(ctx, nullptr);
  EXPECT_EQ(InstIsClientNamePrinter(ctx), 1);
  EXPECT_EQ(InstSyncRenamedPrinter(ctx), 0);
  EXPECT_EQ(Stamped(), u"(none)");
  EXPECT_FALSE(HasKey(kInfoIni, u"Office", u"BidiFlag"));

  SetText(u"ClientName", u"");
  EXPECT_EQ(InstIsClientNamePrinter(ctx), 0) << "an empty client name is no client";
}

TEST_F(RenameTest, SectionTooLongToReadWholeIsNotCopied) {
  ASSERT_EQ(EnvWriteVraxPrinterName(printer_), 1);
  std::string text = "[Sample]\r\n";
  // The first lines are 5 + 90 + 2 = 97 bytes each. Filling up to twice the limit keeps the
  // section too long without depending on the exact cut-off.
  for (int i = 0; text.size() < 2 * kInstRenameSectionChars; ++i)
    text += "Key" + std::to_string(i) + "=" + std::string(90, 'v') + "\r\n";
  Place(kInfoIni, text);
  DriverContext* ctx = RenameTo(u"Office");
  ASSERT_NE(ctx, nullptr);

  // The sync still answers 1 and moves the stamp, so the skipped section is not tried again at the
  // next check.
  EXPECT_EQ(InstSyncRenamedPrinter(ctx), 1);
  EXPECT_FALSE(HasKey(kInfoIni, u"Office", u"Key0")) << "a cut section is not copied";
  EXPECT_EQ(Stamped(), u"Office");
}

}  // namespace
