// Data folder creation and access rights: the hidden folder with the Administrators owner and
// one inheritable Everyone entry, securing a folder and its files but not its subfolders, the
// apply flags, and the removal of the default folder (read-only files stay; links are removed
// themselves and never followed), and the information file every user writes: created holding
// CR LF or kept as it is, opened to Everyone either way.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "common/store/env_datafolder.h"
#include "common/store/env_os.h"
#include "common/store/env_paths.h"
#include "tests/store/env_test_context.h"
#include "tests/support/sample_printer.h"
#include "ui64/setup/common/inst_services.h"
#include "vxp/errors.h"
#include "vxp/file.h"
#include "vxp/memory.h"
#include "vxp/registry.h"
#include "vxp/security.h"

namespace {

namespace fs = std::filesystem;

constexpr char16_t kFolder[] = u"C:\\_vrax";

// The descriptor recorded on a path (self-relative), empty when it cannot be read.
std::vector<BYTE> SecurityOf(const std::u16string& path, SECURITY_INFORMATION info) {
  // The first call has no buffer and only asks for the size. The vector gets at least one byte
  // even when that call reports none, and a failing second call empties it, which callers take as
  // unreadable.
  DWORD needed = 0;
  GetFileSecurityW(path.c_str(), info, nullptr, 0, &needed);
  std::vector<BYTE> sd(needed ? needed : 1);
  if (!GetFileSecurityW(path.c_str(), info, sd.data(), needed, &needed)) sd.clear();
  return sd;
}

// The owner pointer points into the descriptor's bytes, so the vector must live until the
// comparison is done. Only the converted SID is an allocation of its own, released with LocalFree.
bool OwnerIs(const std::u16string& path, const char16_t* sid_text) {
  std::vector<BYTE> sd = SecurityOf(path, OWNER_SECURITY_INFORMATION);
  PSID owner = nullptr, want = nullptr;
  BOOL defaulted = FALSE;
  if (sd.empty() || !GetSecurityDescriptorOwner(sd.data(), &owner, &defaulted) || !owner)
    return false;
  if (!ConvertStringSidToSidW(sid_text, &want)) return false;
  bool same = EqualSid(owner, want);
  LocalFree(want);
  return same;
}

// True when the DACL is exactly the one Everyone entry the driver gives.
bool HasOnlyEveryoneEntry(const std::u16string& path) {
  std::vector<BYTE> sd = SecurityOf(path, DACL_SECURITY_INFORMATION);
  BOOL present = FALSE, defaulted = FALSE;
  PACL acl = nullptr;
  // A DACL that is absent or null grants access to everyone on Windows, yet it counts as false
  // here: the driver's explicit entry is what is looked for.
  if (sd.empty() || !GetSecurityDescriptorDacl(sd.data(), &present, &acl, &defaulted) ||
      !present || !acl || acl->AceCount != 1)
    return false;
  void* ace = nullptr;
  if (!GetAce(acl, 0, &ace)) return false;
  auto* allowed = static_cast<ACCESS_ALLOWED_ACE*>(ace);
  PSID everyone = nullptr;
  if (!ConvertStringSidToSidW(u"S-1-1-0", &everyone)) return false;
  // Type, inheritance flags, mask and SID must all match, so an Everyone entry with narrower
  // rights or without inheritance does not pass. SidStart is the first part of the SID stored
  // inside the entry, hence its address is used as the SID.
  bool ok = allowed->Header.AceType == ACCESS_ALLOWED_ACE_TYPE &&
            allowed->Header.AceFlags == 3 && allowed->Mask == 0x1F01FFu &&
            EqualSid(&allowed->SidStart, everyone);
  LocalFree(everyone);
  return ok;
}

// Gives path a DACL of one entry for the Administrators only.
bool RestrictToAdministrators(const std::u16string& path) {
  PSID admins = nullptr;
  if (!ConvertStringSidToSidW(u"S-1-5-32-544", &admins)) return false;
  // An ACL must be aligned, which a plain byte array does not promise. The list needs 32 bytes: 8
  // for its header and 24 for one entry with a 16-byte SID.
  alignas(8) BYTE acl_bytes[128] = {};
  auto* acl = reinterpret_cast<PACL>(acl_bytes);
  SECURITY_DESCRIPTOR sd{};
  // The order matters: the list is initialized before an entry is added, and the descriptor before
  // the list is attached. The descriptor only points to the list, so both must still exist when
  // SetFileSecurityW reads them.
  bool ok = InitializeAcl(acl, sizeof acl_bytes, ACL_REVISION) &&
            AddAccessAllowedAceEx(acl, ACL_REVISION, 0, 0x1F01FF, admins) &&
            InitializeSecurityDescriptor(&sd, SECURITY_DESCRIPTOR_REVISION) &&
            SetSecurityDescriptorDacl(&sd, TRUE, acl, FALSE) &&
            SetFileSecurityW(path.c_str(), DACL_SECURITY_INFORMATION, &sd);
  LocalFree(admins);
  return ok;
}

// Fixture that leaves the data folder to each test. The helpers take Windows paths but work on the
// host file system, so what they create has not passed through the driver's securing code.
class EnvDataFolderTest : public vrax_test::SamplePrinterTest {
 protected:
  void SetUp() override {
    vrax_test::SamplePrinterTest::SetUp();
    EnvResetOsCaches();
  }
  void TearDown() override {
    EnvResetOsCaches();
    vrax_test::SamplePrinterTest::TearDown();
  }
  std::string L(const std::u16string& p) { return machine_.Map(p.c_str()); }
  void File(const std::u16string& p) { vrax_test::TestMachine::WriteFile(L(p), "data"); }
  void Folder(const std::u16string& p) { fs::create_directories(L(p)); }
  // Looks at the link itself and not at its target, so a link counts as existing even when it
  // points nowhere.
  bool Exists(const std::u16string& p) { return fs::exists(fs::symlink_status(L(p))); }
};

// The folder is made once through the context and once through the printer name. The second call
// finds it already there and must still answer 1.
TEST_F(EnvDataFolderTest, CreatingTwiceLeavesOneHiddenSecuredFolder) {
  env_test::TestContext tc(printer_);
  EXPECT_EQ(EnvCreateContextDataFolder(tc.get()), 1);
  EXPECT_EQ(EnvCreateSharedDataFolder(printer_), 1);
  DWORD attributes = GetFileAttributesW(kFolder);
  ASSERT_NE(attributes, INVALID_FILE_ATTRIBUTES);
  EXPECT_TRUE(attributes & FILE_ATTRIBUTE_DIRECTORY);
  EXPECT_TRUE(attributes & FILE_ATTRIBUTE_HIDDEN);
  EXPECT_TRUE(OwnerIs(kFolder, u"S-1-5-32-544"));
  EXPECT_TRUE(HasOnlyEveryoneEntry(kFolder));
  EXPECT_EQ(EnvCreateContextDataFolder(nullptr), 0);
}

// The registry value moves the data folder to a path whose parent folders do not exist. Creation
// must fail and leave nothing behind.
TEST_F(EnvDataFolderTest, FolderThatCannotBeMadeAnswersZero) {
  HKEY key = nullptr;
  ASSERT_EQ(RegCreateKeyW(HKEY_LOCAL_MACHINE, u"SOFTWARE\\NORVANE\\VraxDrv", &key),
            ERROR_SUCCESS);
  std::u16string v = u"C:\\No\\Such\\Parent";
  // The size is in bytes and includes the terminating zero: 17 characters plus one, at 2 bytes
  // each, make 36.
  RegSetValueExW(key, u"_VRAXDirectory", 0, REG_SZ, reinterpret_cast<const BYTE*>(v.c_str()),
                 static_cast<DWORD>((v.size() + 1) * sizeof(WCHAR)));
  RegCloseKey(key);
  EXPECT_EQ(EnvCreateSharedDataFolder(printer_), 0);
  EXPECT_FALSE(Exists(v));
}

TEST_F(EnvDataFolderTest, SecuringCoversFilesButNotSubfolders) {
  Folder(u"C:\\_vrax\\sub");
  File(u"C:\\_vrax\\QX19D170.ini");
  File(u"C:\\_vrax\\sub\\inner.vst");
  // Owner and DACL are recorded before the call, so the comparison below shows that the
  // subfolder's descriptor is byte for byte the same.
  std::vector<BYTE> sub_before = SecurityOf(u"C:\\_vrax\\sub", DACL_SECURITY_INFORMATION |
                                                                   OWNER_SECURITY_INFORMATION);
  ASSERT_EQ(EnvSecureSharedDataFolder(printer_), 1);
  EXPECT_TRUE(HasOnlyEveryoneEntry(kFolder));
  EXPECT_TRUE(HasOnlyEveryoneEntry(u"C:\\_vrax\\QX19D170.ini"));
  EXPECT_TRUE(OwnerIs(u"C:\\_vrax\\QX19D170.ini", u"S-1-5-32-544"));
  EXPECT_EQ(SecurityOf(u"C:\\_vrax\\sub", DACL_SECURITY_INFORMATION | OWNER_SECURITY_INFORMATION),
            sub_before);
  EXPECT_FALSE(HasOnlyEveryoneEntry(u"C:\\_vrax\\sub\\inner.vst"));
  // The context form does the same on Windows 5 and later.
  env_test::TestContext tc(printer_);
  EnvSecureDataFolder(tc.get());
  EXPECT_FALSE(HasOnlyEveryoneEntry(u"C:\\_vrax\\sub"));
}

// The folder itself is secured under every combination; the flags decide only what happens below
// it. The two are independent: descending alone secures the file in the subfolder while the
// subfolder itself is left as it was.
TEST_F(EnvDataFolderTest, ApplyFlagsChooseSubfoldersAndDescent) {
  struct Case {
    DWORD flags;
    bool top_file, sub, deep_file;
  };
  const Case cases[] = {
      {kEnvApplySelfOnly, false, false, false},
      {0, true, false, false},
      {kEnvApplySubfolders, true, true, false},
      {kEnvApplyDescend, true, false, true},
      {kEnvApplySubfolders | kEnvApplyDescend, true, true, true},
  };
  int n = 0;
  for (const Case& c : cases) {
    // A new folder for each case, C:\T0 to C:\T4, so that rights given in one case cannot satisfy
    // the next.
    std::u16string top = u"C:\\T" + std::u16string(1, static_cast<char16_t>(u'0' + n++));
    Folder(top + u"\\sub");
    File(top + u"\\a.txt");
    File(top + u"\\sub\\b.txt");
    ASSERT_EQ(EnvSetEveryoneFullAccess(top.c_str(), c.flags), 1);
    EXPECT_TRUE(HasOnlyEveryoneEntry(top)) << c.flags;
    EXPECT_EQ(HasOnlyEveryoneEntry(top + u"\\a.txt"), c.top_file) << c.flags;
    EXPECT_EQ(HasOnlyEveryoneEntry(top + u"\\sub"), c.sub) << c.flags;
    EXPECT_EQ(HasOnlyEveryoneEntry(top + u"\\sub\\b.txt"), c.deep_file) << c.flags;
  }
  EXPECT_EQ(EnvSetEveryoneFullAccess(nullptr, 0), 0);
  EXPECT_EQ(EnvSetAdministratorsOwner(nullptr, 0), 0);
}

TEST_F(EnvDataFolderTest, DescriptorsAreBuiltAsDescribed) {
  PSECURITY_DESCRIPTOR everyone = EnvBuildEveryoneFullAccessSD();
  ASSERT_NE(everyone, nullptr);
  EXPECT_TRUE(IsValidSecurityDescriptor(everyone));
  // Starts as TRUE so that the check for FALSE below proves the call wrote it.
  BOOL present = FALSE, defaulted = TRUE;
  PACL acl = nullptr;
  ASSERT_TRUE(GetSecurityDescriptorDacl(everyone, &present, &acl, &defaulted));
  EXPECT_TRUE(present);
  EXPECT_FALSE(defaulted);
  ASSERT_NE(acl, nullptr);
  EXPECT_EQ(acl->AceCount, 1);
  // 28 is 8 bytes for the list header, 8 for the entry's header and mask, and 12 for the SID.
  EXPECT_EQ(acl->AclSize, 28) << "one entry for a 12-byte SID and the header";
  EnvFreeSecurityDescriptor(everyone);
  PSECURITY_DESCRIPTOR owner = EnvBuildAdministratorsOwnerSD();
  ASSERT_NE(owner, nullptr);
  PSID sid = nullptr;
  ASSERT_TRUE(GetSecurityDescriptorOwner(owner, &sid, &defaulted));
  EXPECT_FALSE(defaulted);
  PSID admins = nullptr;
  ASSERT_TRUE(ConvertStringSidToSidW(u"S-1-5-32-544", &admins));
  EXPECT_TRUE(EqualSid(sid, admins));
  LocalFree(admins);
  // Each builder has its own release function, and both of them must accept null, as the next two
  // calls check.
  EnvFreeOwnerSecurityDescriptor(owner);
  EnvFreeSecurityDescriptor(nullptr);
  EnvFreeOwnerSecurityDescriptor(nullptr);
}

// Files and folders two levels deep have to go before the top folder can be removed. A second call
// finds nothing and answers 0.
TEST_F(EnvDataFolderTest, RemovingTheDefaultFolder) {
  Folder(u"C:\\_vrax\\a\\b");
  File(u"C:\\_vrax\\one.ini");
  File(u"C:\\_vrax\\a\\two.vst");
  File(u"C:\\_vrax\\a\\b\\three.vsq");
  EXPECT_EQ(EnvRemoveDefaultDataFolder(), 1);
  EXPECT_FALSE(Exists(kFolder));
  EXPECT_EQ(EnvRemoveDefaultDataFolder(), 0) << "nothing to list";
}

// Removal does not stop at the first file it cannot delete: gone.ini is removed although the
// answer is 0. The locked file keeps its folder from being empty, and that in turn keeps the top
// folder.
TEST_F(EnvDataFolderTest, ReadOnlyFilesStaySoTheFolderStays) {
  Folder(u"C:\\_vrax\\a");
  File(u"C:\\_vrax\\gone.ini");
  File(u"C:\\_vrax\\a\\locked.vst");
  ASSERT_TRUE(SetFileAttributesW(u"C:\\_vrax\\a\\locked.vst", FILE_ATTRIBUTE_READONLY));
  EXPECT_EQ(EnvRemoveDefaultDataFolder(), 0);
  EXPECT_FALSE(Exists(u"C:\\_vrax\\gone.ini"));
  EXPECT_TRUE(Exists(u"C:\\_vrax\\a\\locked.vst"));
  EXPECT_TRUE(Exists(kFolder));
}

TEST_F(EnvDataFolderTest, LinksAreNeverFollowed) {
  // Targets inside the machine and outside it altogether.
  Folder(u"D:\\Outside");
  File(u"D:\\Outside\\keep.txt");
  File(u"D:\\lone.txt");
  // Lies beside the machine's root on the host, outside every mapped drive. The process id in the
  // name keeps test runs going on at the same time apart.
  fs::path foreign = fs::path(machine_.root()).parent_path() /
                     ("vrax-foreign-" + std::to_string(getpid()));
  fs::create_directories(foreign);
  vrax_test::TestMachine::WriteFile((foreign / "precious").string(), "x");
  Folder(kFolder);
  File(u"C:\\_vrax\\own.ini");
  fs::create_directory_symlink(L(u"D:\\Outside"), L(kFolder) + "/dirlink");
  fs::create_symlink(L(u"D:\\lone.txt"), L(kFolder) + "/filelink");
  fs::create_directory_symlink(foreign, L(kFolder) + "/away");
  // Makes sure the platform reports the link as a reparse point, since that attribute is what
  // tells a link from a real folder through the Windows calls.
  EXPECT_EQ(GetFileAttributesW(u"C:\\_vrax\\dirlink") & FILE_ATTRIBUTE_REPARSE_POINT,
            FILE_ATTRIBUTE_REPARSE_POINT);

  std::vector<BYTE> outside_before = SecurityOf(u"D:\\Outside\\keep.txt", DACL_SECURITY_INFORMATION);
  // Both flags are set, the widest reach there is, so a followed link would show as changed rights
  // on the targets checked below.
  EXPECT_EQ(EnvSetEveryoneFullAccess(kFolder, kEnvApplySubfolders | kEnvApplyDescend), 1);
  EXPECT_EQ(SecurityOf(u"D:\\Outside\\keep.txt", DACL_SECURITY_INFORMATION), outside_before);
  EXPECT_FALSE(HasOnlyEveryoneEntry(u"D:\\Outside"));
  EXPECT_FALSE(HasOnlyEveryoneEntry(u"D:\\lone.txt"));

  // The file link and own.ini are removed, but the two folder links stay, so the folder is not
  // empty and cannot go.
  EXPECT_EQ(EnvRemoveDefaultDataFolder(), 0) << "a folder link cannot be removed as a file";
  EXPECT_FALSE(Exists(u"C:\\_vrax\\own.ini"));
  EXPECT_FALSE(Exists(u"C:\\_vrax\\filelink")) << "the file link itself goes";
  EXPECT_TRUE(Exists(u"D:\\lone.txt"));
  EXPECT_TRUE(Exists(u"D:\\Outside\\keep.txt"));
  EXPECT_TRUE(fs::exists(foreign / "precious"));
  std::error_code ec;
  // This folder is outside the machine, so the test removes it itself. With the error code
  // argument a failed cleanup is not thrown.
  fs::remove_all(foreign, ec);
}

TEST_F(EnvDataFolderTest, InformationFileIsMadeOrOpenedToEveryone) {
  const std::u16string info = std::u16string(kFolder) + u"\\" + kBidiInfoFileName;
  struct Case {
    const char* what;
    // Null and "" are different cases: null starts with no file, which must be created, while ""
    // starts with an existing empty file, which must stay empty.
    const char* before;  // null: no file
    int calls;
    bool legacy;         // through the data folder securing of older systems
    const char* after;
  };
  const Case cases[] = {
      {"a missing file is created holding exactly CR LF", nullptr, 1, false, "\r\n"},
      {"a second call keeps the file it made", nullptr, 2, false, "\r\n"},
      {"a file with entries keeps them and only gets its rights widened",
       "[Sample]\r\nBidiFlag=1\r\n", 1, false, "[Sample]\r\nBidiFlag=1\r\n"},
      {"an empty file is not filled", "", 1, false, ""},
      {"the older systems' data folder securing makes it too", nullptr, 1, true, "\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Deleted through the platform so no descriptor of an earlier case stays recorded.
    if (Exists(info)) {
      ASSERT_TRUE(DeleteFileW(info.c_str()));
    }
    Folder(kFolder);
    if (c.before) {
      vrax_test::TestMachine::WriteFile(L(info), c.before);
      // The rights are narrowed first and checked to be so; otherwise the final check could pass
      // without the call having done anything.
      ASSERT_TRUE(RestrictToAdministrators(info));
      ASSERT_FALSE(HasOnlyEveryoneEntry(info));
    }
    env_test::TestContext tc(printer_);
    // With two calls the second meets the file made by the first and must not add another CR LF.
    for (int k = 0; k < c.calls; ++k) {
      if (c.legacy) {
        EnvSecureDataFolderLegacy(tc.get());
      } else {
        XferSecureBidiInfoFile(tc.get());
      }
    }
    ASSERT_TRUE(Exists(info));
    EXPECT_EQ(vrax_test::TestMachine::ReadFile(L(info)), c.after);
    EXPECT_TRUE(HasOnlyEveryoneEntry(info));
  }
}

TEST_F(EnvDataFolderTest, InformationFileIsNotMadeWithoutItsFolder) {
  // The folder may not exist at this point; remove_all accepts that, so the test does not depend
  // on what the fixture has set up.
  fs::remove_all(L(kFolder));
  env_test::TestContext tc(printer_);
  XferSecureBidiInfoFile(tc.get());
  // A null context must be tolerated. Neither call returns an answer that is checked, so the
  // missing file is the evidence.
  XferSecureBidiInfoFile(nullptr);
  EXPECT_FALSE(Exists(std::u16string(kFolder) + u"\\" + kBidiInfoFileName));
}

}  // namespace
