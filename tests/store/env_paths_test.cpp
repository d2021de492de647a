// Paths and data folders: the choice of the shared data folder (no override, a connection's
// printer-data override in its three forms, the registry override, empty overrides, terminal
// servers with and without creation flag 0x40000), the per-user folder by OS version, the
// driver directory and the files in it, the names a context keeps, the path prefixes, "..\"
// resolution and the fit rule of the builders.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "common/base/context.h"
#include "common/items/itm_store.h"
#include "common/store/env_os.h"
#include "common/store/env_paths.h"
#include "tests/store/env_test_context.h"
#include "tests/support/sample_printer.h"
#include "vxp/errors.h"
#include "vxp/file.h"
#include "vxp/machine.h"
#include "vxp/registry.h"
#include "vxp/spool.h"

namespace {

using vrax_test::kSampleDriverName;

// Building a string from a null pointer is undefined, so null becomes a visible text that matches
// no expected path. Tests that expect null compare the pointer itself.
std::u16string Str(const WCHAR* s) { return s ? std::u16string(s) : std::u16string(u"(null)"); }
// For failure messages: the text with every non-ASCII character as '?'.
std::string Ascii(const WCHAR* s) {
  // The null test sits in the loop condition, so a null text gives an empty string.
  std::string out;
  for (; s && *s; ++s) out.push_back(*s < 128 ? static_cast<char>(*s) : '?');
  return out;
}

// The profile folder of the test machine. The expected per-user folders are built from it, and so
// are the %USERPROFILE% rows of the connection override.
constexpr char16_t kProfile[] = u"C:\\Documents and Settings\\user";
constexpr char16_t kDefaultIni[] = u"C:\\_vrax\\QX19D170.ini";

// An empty text still creates the value, holding just its terminator. The tests use that to cancel
// an override set earlier instead of deleting the value.
void SetRegistryFolder(const char16_t* value) {
  HKEY key = nullptr;
  ASSERT_EQ(RegCreateKeyW(HKEY_LOCAL_MACHINE, u"SOFTWARE\\NORVANE\\VraxDrv", &key),
            ERROR_SUCCESS);
  std::u16string v = value;
  // The size is in bytes and includes the terminator: "D:\Reg" has 6 characters, so 7 * 2 = 14
  // bytes are stored.
  RegSetValueExW(key, u"_VRAXDirectory", 0, REG_SZ, reinterpret_cast<const BYTE*>(v.c_str()),
                 static_cast<DWORD>((v.size() + 1) * sizeof(WCHAR)));
  RegCloseKey(key);
}

// Stores the connection override in the printer's data. Name and value are copied into local
// strings because the call takes non-const pointers.
void SetClientFolder(HANDLE printer, const char16_t* value) {
  std::u16string name = kEnvClientDirectoryValue, v = value;
  ASSERT_EQ(SetPrinterDataW(printer, name.data(), REG_SZ,
                            reinterpret_cast<LPBYTE>(v.data()),
                            static_cast<DWORD>((v.size() + 1) * sizeof(WCHAR))),
            static_cast<DWORD>(ERROR_SUCCESS));
}

class EnvPathsTest : public vrax_test::SamplePrinterTest {
 protected:
  void SetUp() override {
    vrax_test::SamplePrinterTest::SetUp();
    EnvResetOsCaches();
  }
  void TearDown() override {
    EnvResetOsCaches();
    vrax_test::SamplePrinterTest::TearDown();
  }
  // "Office" on print server SERVER, reached through a connection.
  HANDLE Connect() {
    // The record holds non-const pointers into these strings, so they must live until
    // VxpAddServerPrinter returns. The driver is the same as the sample printer's, which is why
    // the settings ini is called QX19D170.ini for the connection too.
    std::u16string name = u"Office", port = u"LPT1:", driver = kSampleDriverName;
    PRINTER_INFO_2W pi{};
    pi.pPrinterName = name.data();
    pi.pPortName = port.data();
    pi.pDriverName = driver.data();
    // Null reports the failure to the caller, which asserts on it before using the handle.
    if (!VxpAddServerPrinter(u"SERVER", &pi)) return nullptr;
    return Open(u"\\\\SERVER\\Office");
  }
  // A folder named by a connection override is taken if it exists, so the tests create it on the
  // mapped drive first.
  void MakeFolder(const char16_t* path) {
    std::filesystem::create_directories(machine_.Map(path));
  }
  // The settings ini path of a fresh context on printer.
  std::u16string SettingsIni(HANDLE printer, uint32_t creation_flags = 0) {
    // A fresh context per call matters: a context that already holds a settings ini path goes on
    // using that folder, so a reused one would hide a changed override. Str copies the text before
    // the context is destroyed.
    env_test::TestContext tc(printer);
    tc.work().creationFlags = creation_flags;
    return Str(EnvGetSettingsIniPath(tc.get()));
  }
  // The trailing backslash matches what EnvGetDriverDirectory returns, so file names can be
  // appended directly.
  std::u16string DriverDir() { return vrax_test::SampleDriverDirectory() + u"\\"; }
};

TEST_F(EnvPathsTest, WithoutOverridesTheSettingsIniIsAtTheDriveRoot) {
  EXPECT_EQ(SettingsIni(printer_), kDefaultIni);
  WCHAR buf[kEnvPathChars];
  // The answer is the length without the terminator: "C:\_vrax" has 8 characters.
  EXPECT_EQ(EnvGetDefaultDataFolder(buf, kEnvPathChars), 8u);
  EXPECT_EQ(Str(buf), u"C:\\_vrax");
  ASSERT_EQ(EnvMakeSettingsIniPathForPrinter(buf, kEnvPathChars, 0, printer_), 1);
  EXPECT_EQ(Str(buf), kDefaultIni);
}

TEST_F(EnvPathsTest, RegistryOverrideIsTakenUnchangedAndEmptyFallsBack) {
  // The registry folder is used as given, with no "_vrax" added, unlike the folder of a connection
  // override.
  SetRegistryFolder(u"D:\\Shared\\Vrax");
  EXPECT_EQ(SettingsIni(printer_), u"D:\\Shared\\Vrax\\QX19D170.ini");
  WCHAR buf[kEnvPathChars];
  EXPECT_EQ(EnvGetSharedDataFolderForPrinter(buf, kEnvPathChars, printer_), 14u);
  EXPECT_EQ(Str(buf), u"D:\\Shared\\Vrax");
  SetRegistryFolder(u"");
  EXPECT_EQ(SettingsIni(printer_), kDefaultIni);
  // An override longer than the caller's buffer is not cut: the default folder instead.
  SetRegistryFolder(u"D:\\A\\Rather\\Long\\Folder");
  // The override has 23 characters and cannot go into 12. The default needs 8 and a terminator, so
  // it fits and is returned instead of a failure.
  EXPECT_EQ(EnvGetSharedDataFolderForPrinter(buf, 12, printer_), 8u);
  EXPECT_EQ(Str(buf), u"C:\\_vrax");
}

TEST_F(EnvPathsTest, ConnectionOverrideInItsForms) {
  HANDLE remote = Connect();
  ASSERT_NE(remote, nullptr) << GetLastError();
  // These are the override folders that exist. The rows naming "Missing" and "Nowhere" depend on
  // their not being created.
  MakeFolder(u"C:\\WINDOWS\\Spool");
  MakeFolder(u"D:\\Team");
  struct Case {
    const char16_t* value;
    const char16_t* registry;  // null: none
    std::u16string folder;
  };
  // Shows the order of choice. A usable connection override wins and gets "\_vrax" appended, with
  // a trailing backslash not doubled. If its folder is missing or the value is empty, the registry
  // folder follows, then "C:\_vrax". After %USERPROFILE% the rest of the value is dropped.
  const Case cases[] = {
      {u"%SYSTEMROOT%\\Spool", nullptr, u"C:\\WINDOWS\\Spool\\_vrax"},
      {u"%systemroot%\\Spool\\", nullptr, u"C:\\WINDOWS\\Spool\\_vrax"},
      {u"%SYSTEMROOT%\\Missing", u"D:\\Reg", u"D:\\Reg"},
      {u"%SYSTEMROOT%\\Missing", nullptr, u"C:\\_vrax"},
      {u"%USERPROFILE%", nullptr, std::u16string(kProfile) + u"\\_vrax"},
      {u"%USERPROFILE%\\ignored", nullptr, std::u16string(kProfile) + u"\\_vrax"},
      {u"D:\\Team", nullptr, u"D:\\Team\\_vrax"},
      {u"D:\\Team\\", nullptr, u"D:\\Team\\_vrax"},
      {u"D:\\Nowhere", nullptr, u"C:\\_vrax"},
      {u"", u"D:\\Reg", u"D:\\Reg"},
  };
  for (const Case& c : cases) {
    // A row without a registry folder writes an empty one, because the value of the previous row
    // would otherwise still be there.
    SetRegistryFolder(c.registry ? c.registry : u"");
    SetClientFolder(remote, c.value);
    WCHAR buf[kEnvPathChars] = {};
    EnvGetSharedDataFolderForPrinter(buf, kEnvPathChars, remote);
    EXPECT_EQ(Str(buf), c.folder) << Ascii(c.value);
    // Checks the same choice through a context, so the handle form and the context form cannot
    // drift apart.
    EXPECT_EQ(SettingsIni(remote), c.folder + u"\\QX19D170.ini") << Ascii(c.value);
  }
  // A local printer never looks at the connection override.
  SetRegistryFolder(u"");
  // D:\Team exists and would be accepted for a connection, so the default path here comes from the
  // printer being local and not from a bad override.
  SetClientFolder(printer_, u"D:\\Team");
  EXPECT_EQ(SettingsIni(printer_), kDefaultIni);
}

TEST_F(EnvPathsTest, RecordFormsTestTheGivenRecord) {
  HANDLE remote = Connect();
  ASSERT_NE(remote, nullptr);
  MakeFolder(u"D:\\Team");
  SetClientFolder(remote, u"D:\\Team");
  std::u16string server = u"\\\\SERVER";
  // Both records start zeroed. A server name is what marks a record as a connection, so setting
  // pServerName in one of them is enough to tell them apart.
  PRINTER_INFO_2W connection{}, local{};
  connection.pServerName = server.data();
  WCHAR buf[kEnvPathChars];
  // "D:\Team" with "\_vrax" appended is 7 + 6 = 13 characters.
  EXPECT_EQ(EnvGetDataFolderForPrinterInfo(buf, kEnvPathChars, remote, &connection), 13u);
  EXPECT_EQ(Str(buf), u"D:\\Team\\_vrax");
  // The record decides, not the handle.
  EXPECT_EQ(EnvGetSharedDataFolderForPrinterInfo(buf, kEnvPathChars, remote, &local), 8u);
  // A null record counts as local, although the handle is a connection with a valid override.
  EXPECT_EQ(EnvGetSharedDataFolderForPrinterInfo(buf, kEnvPathChars, remote, nullptr), 8u);
  ASSERT_EQ(EnvMakeSettingsIniPathForPrinterInfo(buf, kEnvPathChars, 0, remote, &connection), 1);
  EXPECT_EQ(Str(buf), u"D:\\Team\\_vrax\\QX19D170.ini");
  // Mode 1: the per-user folder, whatever the printer.
  ASSERT_EQ(EnvMakeSettingsIniPathForPrinterInfo(buf, kEnvPathChars, 1, remote, &connection), 1);
  EXPECT_EQ(Str(buf), std::u16string(kProfile) + u"\\_vrax\\QX19D170.ini");
  ASSERT_EQ(EnvMakeSettingsIniPathForPrinter(buf, kEnvPathChars, 1, printer_), 1);
  EXPECT_EQ(Str(buf), std::u16string(kProfile) + u"\\_vrax\\QX19D170.ini");
  // "C:\_vrax\QX19D170.ini" has 21 characters and needs room for 22. With 20 the builder fails and
  // empties the buffer, so no cut path is left behind.
  EXPECT_EQ(EnvMakeSettingsIniPathForPrinter(buf, 20, 0, printer_), 0);
  EXPECT_EQ(Str(buf), u"");
}

TEST_F(EnvPathsTest, ClientFolderAnswers) {
  HANDLE remote = Connect();
  ASSERT_NE(remote, nullptr);
  MakeFolder(u"D:\\Team");
  WCHAR buf[kEnvPathChars] = {};
  EXPECT_EQ(EnvGetClientDataFolder(remote, kEnvClientDirectoryValue, buf, kEnvPathChars), 0)
      << "missing value";
  SetClientFolder(remote, u"D:\\Team");
  // With a null buffer the call just tests whether the override is usable.
  EXPECT_EQ(EnvGetClientDataFolder(remote, kEnvClientDirectoryValue, nullptr, 0), 1);
  // The 7 characters of "D:\Team" and a terminator would fill these 8 exactly, yet nothing is
  // copied and the answer is still 1. So 1 means that the override is usable, not that the buffer
  // was filled.
  WCHAR small[8] = u"keep";
  EXPECT_EQ(EnvGetClientDataFolder(remote, kEnvClientDirectoryValue, small, 8), 1);
  EXPECT_EQ(Str(small), u"keep") << "not copied when it does not fit";
  // Room for the files below the folder: a folder of 213 characters or more is refused.
  std::u16string deep = u"D:\\";
  // 3 + 205 = 208 characters are accepted below. The 5 characters added afterwards make 213, the
  // first length refused. Both folders are created, so length is the sole difference.
  deep.append(205, u'x');
  MakeFolder(deep.c_str());
  SetClientFolder(remote, deep.c_str());
  EXPECT_EQ(EnvGetClientDataFolder(remote, kEnvClientDirectoryValue, buf, kEnvPathChars), 1);
  deep.append(5, u'y');
  MakeFolder(deep.c_str());
  SetClientFolder(remote, deep.c_str());
  EXPECT_EQ(EnvGetClientDataFolder(remote, kEnvClientDirectoryValue, buf, kEnvPathChars), 0);
  // A file of that name is no folder.
  vrax_test::TestMachine::WriteFile(machine_.Map(u"D:\\File"), "x");
  SetClientFolder(remote, u"D:\\File");
  EXPECT_EQ(EnvGetClientDataFolder(remote, kEnvClientDirectoryValue, buf, kEnvPathChars), 0);
}

TEST_F(EnvPathsTest, TerminalServerUsesThePerUserFolderUnlessFlag0x40000) {
  VxpSetMachineValue("TerminalServer", "1");
  // The terminal-server answer is kept for the process, so the new value takes effect after the
  // reset. The same holds when it is switched back below.
  EnvResetOsCaches();
  std::u16string user_ini = std::u16string(kProfile) + u"\\_vrax\\QX19D170.ini";
  EXPECT_EQ(SettingsIni(printer_), user_ini);
  EXPECT_EQ(SettingsIni(printer_, kEnvCreateSharedFolder), kDefaultIni);
  // Another creation flag does not select the shared folder; bit 0x40000 does.
  EXPECT_EQ(SettingsIni(printer_, 0x80000000u), user_ini);
  VxpSetMachineValue("TerminalServer", "0");
  EnvResetOsCaches();
  EXPECT_EQ(SettingsIni(printer_), kDefaultIni);
}

TEST_F(EnvPathsTest, SettingsIniPathKeepsItsFolderAndTakesAbsoluteNames) {
  // On a terminal server the context uses the per-user folder, which is the one a path already
  // held by the context replaces.
  VxpSetMachineValue("TerminalServer", "1");
  EnvResetOsCaches();
  env_test::TestContext tc(printer_);
  // A path already absolute names the per-user folder of the context.
  std::u16string earlier = u"E:\\Mine\\QX19D170.ini";
  // copy() writes no terminator, so this relies on the rest of the path buffer being zero.
  earlier.copy(tc.work().settingsIniPath, earlier.size());
  EXPECT_EQ(Str(EnvGetSettingsIniPath(tc.get())), u"E:\\Mine\\QX19D170.ini");
  WCHAR buf[kEnvPathChars];
  // The folder is the held path without its file name and last backslash: "E:\Mine", 7 characters.
  EXPECT_EQ(EnvGetContextUserDataFolder(buf, kEnvPathChars, tc.get()), 7u);
  EXPECT_EQ(Str(buf), u"E:\\Mine");
  // A model record whose file name is a full path uses it as it stands.
  tc.get()->modelRecord->settingsIniName = u"F:\\Fixed\\Settings.ini";
  EXPECT_EQ(Str(EnvGetSettingsIniPath(tc.get())), u"F:\\Fixed\\Settings.ini");
  // Without a context the result is a null pointer, not an empty text.
  EXPECT_EQ(EnvGetSettingsIniPath(nullptr), nullptr);
}

TEST_F(EnvPathsTest, PerUserFolderByVersion) {
  struct Case {
    const char* major;
    const char* minor;
    std::u16string folder;
  };
  // The major version picks the base: 6 adds AppData\LocalLow below the profile, 5 uses the
  // profile directly, and 4 goes below the system directory.
  const Case cases[] = {
      {"6", "0", std::u16string(kProfile) + u"\\AppData\\LocalLow\\_vrax"},
      {"5", "2", std::u16string(kProfile) + u"\\_vrax"},
      {"5", "0", std::u16string(kProfile) + u"\\_vrax"},
      {"4", "0", u"C:\\WINDOWS\\system32\\norvane\\_vrax\\user"},
  };
  for (const Case& c : cases) {
    VxpSetMachineValue("OSMajorVersion", c.major);
    VxpSetMachineValue("OSMinorVersion", c.minor);
    // The version answers are cached, so without this a row would be judged by the version of the
    // row before it.
    EnvResetOsCaches();
    WCHAR buf[kEnvPathChars] = {};
    EXPECT_EQ(EnvGetUserDataFolder(buf, kEnvPathChars), c.folder.size()) << c.major;
    EXPECT_EQ(Str(buf), c.folder) << c.major;
    EXPECT_EQ(Str(EnvMakeUserFolderPath(buf, kEnvPathChars, u"a.ini")), c.folder + u"\\a.ini");
    // A size equal to the length leaves no room for the terminator. For 5.2 the folder has 36
    // characters, so a buffer of 36 gives 0 and is emptied.
    EXPECT_EQ(EnvGetUserDataFolder(buf, c.folder.size()), 0u) << "one short";
    EXPECT_EQ(Str(buf), u"");
  }
  // Before Windows 5 the data folder is the system directory.
  VxpSetMachineValue("OSMajorVersion", "4");
  EnvResetOsCaches();
  WCHAR buf[kEnvPathChars];
  EXPECT_EQ(EnvGetDataFolderForPrinter(buf, kEnvPathChars, printer_), 19u);
  EXPECT_EQ(Str(buf), u"C:\\WINDOWS\\system32");
}

TEST_F(EnvPathsTest, DriverDirectoryAndItsFiles) {
  env_test::TestContext tc(printer_);
  std::u16string dir = DriverDir();
  EXPECT_EQ(Str(EnvGetDriverDirectory(tc.get())), dir);
  EXPECT_EQ(Str(EnvGetDriverDirIniPath(tc.get())), dir + u"QX19D172.ini");
  EXPECT_EQ(Str(EnvGetInstallIniPath(tc.get())), dir + u"QXINST.INI");
  EXPECT_EQ(Str(EnvGetDriverDirFilePath(tc.get(), u"x.dat")), dir + u"x.dat");
  WCHAR buf[kEnvPathChars] = {};
  // The forms taking a printer handle must agree with the context forms above, and they write into
  // the caller's buffer instead of the context.
  EXPECT_EQ(Str(EnvGetDriverDirectoryForPrinter(printer_, buf, kEnvPathChars)), dir);
  EXPECT_EQ(Str(EnvMakeDriverDirIniPathForPrinter(printer_, buf, kEnvPathChars)),
            dir + u"QX19D172.ini");
  EXPECT_EQ(Str(EnvMakeDriverDirFilePathForPrinter(printer_, buf, kEnvPathChars, u"f")),
            dir + u"f");
  EXPECT_EQ(Str(EnvMakeDriverDirPath(buf, kEnvPathChars, u"g", printer_)), dir + u"g");
  // No driver record: the system's driver folder; the plain builder leaves its buffer alone.
  EXPECT_EQ(Str(EnvGetDriverDirectoryForPrinter(nullptr, buf, kEnvPathChars)),
            u"C:\\WINDOWS\\system32\\spool\\drivers\\x64\\3\\");
  std::u16string before = u"before";
  // copy() stops after the 6 characters of the text even though 7 are asked for, so the next line
  // has to write the terminator.
  before.copy(buf, before.size() + 1);
  buf[before.size()] = 0;
  EXPECT_EQ(Str(EnvMakeDriverDirPath(buf, kEnvPathChars, u"g", nullptr)), u"before");
  // Two failures with different results: with no driver record the buffer keeps its old text, but
  // when the path does not fit it is emptied.
  EXPECT_EQ(Str(EnvMakeDriverDirPath(buf, 5, u"g", printer_)), u"") << "does not fit";
}

TEST_F(EnvPathsTest, ContextWithoutPrinterKeepsItsDriverDirectory) {
  // This context has no printer, so the directory placed in its work area is what the
  // driver-directory lookup has to go by.
  env_test::TestContext tc;
  std::u16string held = u"D:\\Drivers\\";
  held.copy(tc.work().driverDirectory, held.size());
  EXPECT_EQ(Str(EnvGetDriverDirectory(tc.get())), held);
  EXPECT_EQ(Str(EnvGetResourceDllPath(tc.get())), held + u"QX19R1us.DLL");
  // Building the resource path must not append to the stored directory, or the next path would
  // start from a file name.
  EXPECT_EQ(Str(EnvGetDriverDirectory(tc.get())), held) << "results live elsewhere";
  // Fills the whole array and leaves no terminator. The builder has to notice this within
  // kWorkPathChars and return an empty path instead of reading on.
  std::fill(tc.work().driverDirectory, tc.work().driverDirectory + kWorkPathChars, u'a');
  EXPECT_EQ(Str(EnvGetResourceDllPath(tc.get())), u"") << "an unterminated folder is no folder";
  EXPECT_EQ(EnvGetResourceDllPath(nullptr), nullptr);
}

TEST_F(EnvPathsTest, ResourceAndHelpPathsFollowTheLanguage) {
  env_test::TestContext tc(printer_, true);
  std::u16string dir = DriverDir();
  struct Case {
    uint32_t language;
    const char16_t* resource;
    int japanese;
  };
  // An unknown language such as 77 gets the same file as language 1. Language 0 is the row that
  // counts as Japanese.
  const Case cases[] = {
      {1, u"QX19R1us.DLL", 0}, {4, u"QX19R1gm.DLL", 0}, {0, u"QX19R1jp.DLL", 1},
      {15, u"QX19R1ru.DLL", 0}, {77, u"QX19R1us.DLL", 0},
  };
  for (const Case& c : cases) {
    // The same context serves all rows, so the paths must be worked out from the current item
    // value and not kept from the first call.
    ItmSetValue(tc.get(), 169, c.language);
    EXPECT_EQ(Str(EnvGetResourceDllPath(tc.get())), dir + c.resource) << c.language;
    EXPECT_EQ(EnvIsJapaneseResourceDll(tc.get()), c.japanese) << c.language;
  }
  // Back to language 1, since the last row left 77 behind.
  ItmSetValue(tc.get(), 169, 1);
  EXPECT_EQ(Str(EnvGetSecondResourceDllPath(tc.get())), dir + u"QX19C1XX.DLL");
  // Without "HelpFileName" the help file is the resource module's name with "hlp".
  EXPECT_EQ(Str(EnvGetHelpFilePath(tc.get())), dir + u"QX19R1us.hlp");
  std::u16string name = u"HelpFileName", help = u"QX19R1gm.HLP";
  ASSERT_EQ(SetPrinterDataW(printer_, name.data(), REG_SZ, reinterpret_cast<LPBYTE>(help.data()),
                            static_cast<DWORD>((help.size() + 1) * sizeof(WCHAR))),
            static_cast<DWORD>(ERROR_SUCCESS));
  // The language is still 1, yet the name from the printer data wins and keeps its own upper-case
  // extension.
  EXPECT_EQ(Str(EnvGetHelpFilePath(tc.get())), dir + help);
}

TEST_F(EnvPathsTest, NamesKeptInTheContext) {
  env_test::TestContext tc(printer_, true);
  EXPECT_EQ(Str(EnvGetPrinterName(tc.get())), u"Sample");
  EXPECT_EQ(Str(EnvGetPrinterSectionName(tc.get())), u"Sample");
  EXPECT_EQ(Str(EnvGetDriverName(tc.get())), kSampleDriverName);
  ItmSetValue(tc.get(), 169, 6);
  // Language 6 gives "fr". The next line checks that the name is also stored in the context's work
  // area.
  EXPECT_EQ(Str(EnvGetLanguageSectionName(tc.get())), u"fr");
  EXPECT_EQ(Str(tc.work().languageSection), u"fr");
  EXPECT_EQ(Str(EnvGetBatchInstallDoneKey()), u"BatchInstallDone");
  // A printer whose record cannot be read: no name, the fallback driver name.
  env_test::TestContext none;
  EXPECT_EQ(Str(EnvGetPrinterName(none.get())), u"");
  EXPECT_EQ(Str(EnvGetDriverName(none.get())), u"JP");
  // A context whose printer cannot be read gives an empty name, while a null context gives a null
  // pointer.
  EXPECT_EQ(EnvGetPrinterName(nullptr), nullptr);
}

TEST_F(EnvPathsTest, NamesCopiedIntoCallerBuffers) {
  // "Sample" needs 7 characters with its terminator. Unlike the path builders, this copy leaves
  // the buffer's old text alone when the name does not fit, so callers can preset a default.
  WCHAR buf[16] = u"old";
  EXPECT_EQ(Str(EnvCopyPrinterNameOfHandle(printer_, buf, 16)), u"Sample");
  WCHAR small[6] = u"old";
  EXPECT_EQ(Str(EnvCopyPrinterNameOfHandle(printer_, small, 6)), u"old") << "6 is not enough";
  WCHAR seven[7] = u"old";
  EXPECT_EQ(Str(EnvCopyPrinterNameOfHandle(printer_, seven, 7)), u"Sample");
  WCHAR drv[32] = {};
  EXPECT_EQ(Str(EnvCopyDriverNameOfHandle(printer_, drv, 32)), kSampleDriverName);
  // The fallback "JP" is written into an empty buffer. The buffer below already holds "Mine", and
  // that text is kept when the driver name cannot be read.
  WCHAR none[32] = {};
  EXPECT_EQ(Str(EnvCopyDriverNameOfHandle(nullptr, none, 32)), u"JP");
  WCHAR kept[32] = u"Mine";
  EXPECT_EQ(Str(EnvCopyDriverNameOfHandle(nullptr, kept, 32)), u"Mine");
}

TEST_F(EnvPathsTest, PrefixesExpand) {
  struct Case {
    const char16_t* in;
    size_t size;
    int answer;
    const char16_t* out;
  };
  // An answer of 1 means that the text is now absolute, including one that was absolute already.
  // Unknown prefixes and relative texts give 0 and stay unchanged. In the last row the expanded
  // text has 22 characters, so a size of 22 lacks the terminator's place.
  const Case cases[] = {
      {u"%SYSTEMDRIVE%\\data", 261, 1, u"C:\\\\data"},  // the rest keeps its backslash
      {u"%systemdrive%\\data", 261, 1, u"C:\\\\data"},
      {u"%SystemRoot%\\Fonts", 261, 1, u"C:\\WINDOWS\\\\Fonts"},
      {u"%SYSTEMROOT%", 261, 1, u"C:\\WINDOWS\\"},
      {u"D:\\as\\is", 261, 1, u"D:\\as\\is"},
      {u"relative\\x", 261, 0, u"relative\\x"},
      {u"%TEMP%\\x", 261, 0, u"%TEMP%\\x"},
      {u"%SYSTEMDRIVE%\\d", 19, 1, u"C:\\\\d"},
      {u"%SYSTEMROOT%\\0123456789", 22, 0, u"%SYSTEMROOT%\\0123456789"},  // kept: no room
  };
  for (const Case& c : cases) {
    // The real buffer is larger than the size passed for the tight rows, so the input itself can
    // be placed whole. Zeroing it supplies the terminator that copy() does not write.
    WCHAR buf[kEnvPathChars] = {};
    std::u16string in = c.in;
    in.copy(buf, in.size());
    EXPECT_EQ(EnvExpandSystemRootPath(buf, c.size), c.answer) << Ascii(c.in);
    EXPECT_EQ(Str(buf), c.out) << Ascii(c.in);
  }
  WCHAR buf[kEnvPathChars];
  EXPECT_EQ(Str(EnvMakeSystemDrivePath(buf, kEnvPathChars, u"x")), u"C:\\x");
  EXPECT_EQ(Str(EnvMakeWindowsDirPath(buf, kEnvPathChars, u"win.ini")), u"C:\\WINDOWS\\win.ini");
  EXPECT_EQ(EnvGetSystemWindowsDir(buf, kEnvPathChars), 1);
  EXPECT_EQ(Str(buf), u"C:\\WINDOWS");
  // "C:\WINDOWS" has 10 characters, so a size of 10 is one short.
  EXPECT_EQ(EnvGetSystemWindowsDir(buf, 10), 0);
}

TEST_F(EnvPathsTest, ParentOfTheSystemDirectory) {
  struct Case {
    const char16_t* in;
    const char16_t* out;
  };
  // Each leading "..\" removes one folder from "C:\WINDOWS\system32". That path has two
  // backslashes, so two groups reach the drive root and a third fails. A text without a leading
  // "..\" fails too, and so does one with a forward slash.
  const Case cases[] = {
      {u"..\\x.ini", u"C:\\WINDOWS\\x.ini"},
      {u"..\\..\\x.ini", u"C:\\x.ini"},
      {u"..\\..\\..\\x.ini", u""},  // more groups than backslashes
      {u"x.ini", u""},
      {u"..\\sub\\x.ini", u"C:\\WINDOWS\\sub\\x.ini"},
      {u"../x.ini", u""},
  };
  for (const Case& c : cases) {
    // The old text makes sure that a failed call really empties the buffer.
    WCHAR buf[kEnvPathChars] = u"old";
    EXPECT_EQ(Str(EnvMakeSystemDirParentPath(buf, kEnvPathChars, c.in)), c.out) << Ascii(c.in);
  }
  // "C:\WINDOWS\x.ini" has 16 characters: it fits in 17, and with 16 the result is empty.
  WCHAR small[17] = {};
  EXPECT_EQ(Str(EnvMakeSystemDirParentPath(small, 17, u"..\\x.ini")), u"C:\\WINDOWS\\x.ini");
  EXPECT_EQ(Str(EnvMakeSystemDirParentPath(small, 16, u"..\\x.ini")), u"");
}

TEST_F(EnvPathsTest, BuildersEmptyWhatDoesNotFit) {
  // "C:\WINDOWS\system32" + "\" + "a.ini": 25 characters and the terminator.
  WCHAR buf[kEnvPathChars];
  EXPECT_EQ(Str(EnvMakeSystemDirPath(buf, 26, u"a.ini")), u"C:\\WINDOWS\\system32\\a.ini");
  EXPECT_EQ(Str(EnvMakeSystemDirPath(buf, 25, u"a.ini")), u"");
  // The system directory has 19 characters, so 20 is the smallest size that works. The length
  // returned does not count the terminator.
  EXPECT_EQ(EnvGetSystemDirectory(buf, 20), 19u);
  EXPECT_EQ(EnvGetSystemDirectory(buf, 19), 0u);
  EXPECT_EQ(Str(buf), u"");
  EXPECT_EQ(Str(EnvMakeDataFolderPath(buf, kEnvPathChars, u"f.vsd", nullptr)),
            u"C:\\_vrax\\f.vsd");
  // "C:\_vrax\f.vsd" has 14 characters and would need 15.
  EXPECT_EQ(Str(EnvMakeDataFolderPath(buf, 14, u"f.vsd", nullptr)), u"");
  WCHAR keep[4] = u"abc";
  // Without a file name there is nothing to build: the same pointer comes back and its text is
  // untouched, in contrast to a path that does not fit.
  EXPECT_EQ(EnvMakeWindowsDirPathChecked(keep, 4, nullptr), keep);
  EXPECT_EQ(Str(keep), u"abc");
  EXPECT_EQ(EnvMakeSystemDirPath(nullptr, 10, u"x"), nullptr);
}

}  // namespace
