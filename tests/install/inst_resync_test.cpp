// The install check: the state of the user's copy of the settings ini on a terminal server,
// what the check does for each state, the install stamp, the default paths below the per-user
// folder, a connection's one-time set-up and refresh, and a client data folder's copy.
#include <filesystem>
#include <string>

#include "common/store/env_os.h"
#include "common/store/env_paths.h"
#include "tests/install/install_fixture.h"
#include "ui64/setup/common/inst_events.h"
#include "vxp/errors.h"

namespace {

using install_test::InstallTest;

// Settings are kept in a section named after the printer; the connection tests below use kConn in
// the same way.
constexpr WCHAR kSection[] = u"Sample";

// Widening char by char is enough here because to_string yields only ASCII digits and a sign.
std::u16string Num(int i) {
  const std::string text = std::to_string(i);
  return std::u16string(text.begin(), text.end());
}

// Runs the install check against a simulated terminal server with a fixed clock. Tests lay out the
// machine's and the user's ini, call an entry point, and read back keys, files and the state. The
// paths are worked out anew at each call, so they follow a change of user or server mode within a
// test.
class ResyncTest : public InstallTest {
 protected:
  void SetUp() override {
    InstallTest::SetUp();
    // A fatal failure in the base SetUp returns only from that function, so it has to be checked
    // here before the machine is used.
    if (HasFatalFailure()) return;
    // A fixed clock with no bias makes the stamps exact: a stamp written now reads 20080603100000.
    SetMachine("FixedTime", "2008-06-03 10:00:00");
    SetMachine("TimeZoneBias", "0");
    TerminalServer(true);
    // The user's profile exists; its data folder is the check's to make.
    const std::u16string folder = UserFolder();
    // Cutting at the last backslash leaves the parent folder. The data folder itself stays absent,
    // so the tests can show the check making it.
    const std::u16string profile = folder.substr(0, folder.rfind(u'\\'));
    std::filesystem::create_directories(machine_.Map(profile.c_str()));
  }
  void TearDown() override {
    // Terminal server mode is switched off while the base fixture is still up, so it does not
    // carry over into the next test.
    TerminalServer(false);
    InstallTest::TearDown();
  }
  // The caches are reset along with the value; otherwise an answer remembered from before the
  // switch could still be used.
  void TerminalServer(bool on) {
    VxpSetMachineValue("TerminalServer", on ? "1" : "0");
    EnvResetOsCaches();
  }

  // Mode 0 gives the machine's copy and mode 1 the user's. Without a printer the path is made for
  // the fixture's own one.
  std::u16string IniPath(int mode, HANDLE printer = nullptr) {
    WCHAR path[kEnvPathChars] = {};
    EXPECT_EQ(EnvMakeSettingsIniPathForPrinter(path, kEnvPathChars, mode, printer ? printer : printer_),
              1);
    return path;
  }
  std::u16string MachineIni() { return IniPath(0); }
  std::u16string UserIni() { return IniPath(1); }
  std::u16string UserFolder() {
    WCHAR folder[kEnvPathChars] = {};
    EXPECT_NE(EnvGetUserDataFolder(folder, kEnvPathChars), 0u);
    return folder;
  }
  // The per-user folder of the current user, made (the check makes it with the first copy).
  void MakeUserFolder() { std::filesystem::create_directories(machine_.Map(UserFolder().c_str())); }
  void SetAdminChange(DWORD value) {
    std::u16string name = u"AdminChange";
    ASSERT_EQ(SetPrinterDataW(printer_, name.data(), REG_DWORD, reinterpret_cast<LPBYTE>(&value),
                              sizeof value),
              static_cast<DWORD>(ERROR_SUCCESS));
  }
  // The result is ignored because the file may not exist yet, as in the first round of a table
  // test.
  void Remove(const std::u16string& path) { DeleteFileW(path.c_str()); }
  // Writes key only when value is given.
  void WriteIf(const std::u16string& path, const WCHAR* key, const WCHAR* value) {
    // Null leaves the key out altogether, while an empty string is written as an empty value; the
    // state table uses both.
    if (value) Write(path, kSection, key, value);
  }
  uint16_t State() {
    // The odd starting value makes an output that was never filled in show up as 99 in the failed
    // comparison.
    uint16_t state = 99;
    EXPECT_EQ(InstQueryUserCopyState(printer_, &state), 1);
    return state;
  }
  // A machine copy listing two presets and one quality entry, their files present, and a user
  // copy as of the user time.
  void MachineCopyWithLists() {
    // Count covers the PresetList entries and QualityCount the QualityList ones. Both lists are
    // numbered from 0, so a count of 2 means entries 0 and 1.
    Write(MachineIni(), kSection, u"Count", u"2");
    Write(MachineIni(), kSection, u"PresetList0", u"C:\\_vrax\\P0.vsr");
    Write(MachineIni(), kSection, u"PresetList1", u"C:\\_vrax\\P1.vsr");
    Write(MachineIni(), kSection, u"QualityCount", u"1");
    Write(MachineIni(), kSection, u"QualityList0", u"C:\\_vrax\\Q0.vsq");
    Place(u"C:\\_vrax\\P0.vsr", "preset 0");
    Place(u"C:\\_vrax\\P1.vsr", "preset 1");
    Place(u"C:\\_vrax\\Q0.vsq", "quality 0");
  }
  // The copies of the "current" row: the user's copy stamped before the machine's last
  // install, nothing forcing a rebuild.
  void CurrentCopies() {
    // The folder has to exist before the user's ini can be written into it.
    MakeUserFolder();
    // The dates are ordered first install (1 May), user copy (1 June), machine install (2 June).
    // The machine is newer, yet its first install is older than the user's copy, so one changed
    // value is enough for a test to reach the rebuild or refresh state.
    Write(UserIni(), kSection, u"DrvInstTime", u"20080601120000");
    Write(UserIni(), kSection, u"DrvInstVersion", u"7.60");
    Write(MachineIni(), kSection, u"DrvInstTime", u"20080602090000");
    Write(MachineIni(), kSection, u"DrvInstType", u"2");
    Write(MachineIni(), kSection, u"DrvFirstInstTime", u"20080501000000");
  }
};

TEST_F(ResyncTest, PathsAreTheDataFolderAndThePerUserFolder) {
  EXPECT_EQ(MachineIni(), u"C:\\_vrax\\QX19D170.ini");
  EXPECT_EQ(UserIni(), UserFolder() + u"\\QX19D170.ini");
  // rfind with position 0 returns 0 only when the text starts with the prefix, so this says the
  // per-user folder is not below the data folder.
  EXPECT_NE(UserFolder().rfind(u"C:\\_vrax", 0), 0u);
}

// One row of the state table. A null text means the key is not written, and user_ini decides
// whether the user's file exists at all, whatever keys it has.
struct StateCase {
  const char* name;
  bool user_ini;
  const WCHAR* user_time;
  const WCHAR* machine_time;
  const WCHAR* type;
  const WCHAR* first_time;
  DWORD admin_change;
  const WCHAR* user_version;
  uint16_t state;
};

TEST_F(ResyncTest, StateOfTheUserCopy) {
  const WCHAR* t_user = u"20080601120000";
  const WCHAR* t_machine = u"20080602090000";
  const WCHAR* t_first = u"20080501000000";
  // The rows also fix the order of the tests. Administrator change, first install time, type and
  // version matter only once the machine's time is later than the user's: the "machine not newer"
  // row has admin_change 1 and no version, and is still current. A malformed machine time counts
  // as none.
  const StateCase kCases[] = {
      {"no user ini", false, nullptr, nullptr, nullptr, nullptr, 0, nullptr, kInstCopyMissing},
      {"no times", true, nullptr, nullptr, nullptr, nullptr, 0, nullptr, kInstCopyRefresh},
      {"user time missing", true, nullptr, t_machine, nullptr, nullptr, 0, nullptr,
       kInstCopyNoUserTime},
      {"malformed user time", true, u"2008-06-01", t_machine, nullptr, nullptr, 0, nullptr,
       kInstCopyNoUserTime},
      {"malformed machine time, none for the user", true, nullptr, u"20081301120000", nullptr,
       nullptr, 0, nullptr, kInstCopyRefresh},
      {"current, same version", true, t_user, t_machine, u"2", t_first, 0, u"7.60",
       kInstCopyCurrent},
      {"older version", true, t_user, t_machine, u"2", t_first, 0, u"7.59", kInstCopyRefresh},
      {"version of no form", true, t_user, t_machine, u"2", t_first, 0, u"", kInstCopyRefresh},
      {"administrator change", true, t_user, t_machine, u"2", t_first, 1, u"7.60",
       kInstCopyRebuild},
      {"first install after the user's copy", true, t_user, t_machine, u"2", u"20080601130000", 0,
       u"7.60", kInstCopyRebuild},
      {"install of another type", true, t_user, t_machine, u"1", t_first, 0, u"7.60",
       kInstCopyRebuild},
      {"machine not newer", true, t_user, t_user, nullptr, nullptr, 1, nullptr, kInstCopyCurrent},
      {"machine time malformed", true, t_user, u"2008060209", nullptr, nullptr, 1, nullptr,
       kInstCopyCurrent},
      // As text the longer stamp sorts later; as times the two are equal.
      {"same time with text after it", true, t_user, u"20080601120000Z", nullptr, nullptr, 1,
       nullptr, kInstCopyCurrent},
  };
  MakeUserFolder();
  for (const StateCase& c : kCases) {
    SCOPED_TRACE(c.name);
    // Both files are removed for each row so that no key of the row before is left; AdminChange is
    // always written, so 0 clears an earlier 1.
    Remove(UserIni());
    Remove(MachineIni());
    SetAdminChange(c.admin_change);
    // An unrelated section makes the file exist without giving it any of the keys under test,
    // which separates "no times" from "no user ini".
    if (c.user_ini) Write(UserIni(), u"Other", u"Key", u"1");
    WriteIf(UserIni(), u"DrvInstTime", c.user_time);
    WriteIf(UserIni(), u"DrvInstVersion", c.user_version);
    WriteIf(MachineIni(), u"DrvInstTime", c.machine_time);
    WriteIf(MachineIni(), u"DrvInstType", c.type);
    WriteIf(MachineIni(), u"DrvFirstInstTime", c.first_time);
    EXPECT_EQ(State(), c.state);
  }
}

TEST_F(ResyncTest, StateNeedsAPlaceToGoAndAPrinterRecord) {
  EXPECT_EQ(InstQueryUserCopyState(printer_, nullptr), 0);
  EXPECT_EQ(InstCheckUserCopyState(printer_, nullptr, nullptr), 0);
  uint16_t state = 99;
  // The printer record cannot be read without a printer handle, so the query fails with 0 instead
  // of reporting a state.
  EXPECT_EQ(InstQueryUserCopyState(nullptr, &state), 0);
}

TEST_F(ResyncTest, MissingUserCopyIsMadeWithItsListsInThePerUserFolder) {
  MachineCopyWithLists();
  ASSERT_FALSE(Exists(UserIni()));
  // One entry call does the whole chain: it finds the copy missing, makes the folder and the ini,
  // copies the listed files, points the entries at the copies and writes the default paths.
  EXPECT_EQ(InstResyncAtEntry(printer_), 1);
  ASSERT_TRUE(Exists(UserIni()));
  const std::u16string folder = UserFolder();
  EXPECT_EQ(Read(UserIni(), kSection, u"PresetList0"), folder + u"\\P0.vsr");
  EXPECT_EQ(Read(UserIni(), kSection, u"PresetList1"), folder + u"\\P1.vsr");
  EXPECT_EQ(Read(UserIni(), kSection, u"QualityList0"), folder + u"\\Q0.vsq");
  EXPECT_EQ(Bytes(folder + u"\\P0.vsr"), "preset 0");
  EXPECT_EQ(Bytes(folder + u"\\Q0.vsq"), "quality 0");
  EXPECT_EQ(Read(UserIni(), kSection, u"DrvDefJobMergePath"), folder + u"\\VMP");
  EXPECT_EQ(Read(UserIni(), kSection, u"DrvDefPreviewPath"), folder + u"\\PREVIEW");
  // The machine's copy keeps its own paths.
  EXPECT_EQ(Read(MachineIni(), kSection, u"PresetList0"), u"C:\\_vrax\\P0.vsr");
}

TEST_F(ResyncTest, CopiedListsStopAtTheListSize) {
  // A count from the file never drives the walk past the 16 entries the store keeps.
  Write(MachineIni(), kSection, u"Count", u"2000000000");
  // The indexes are the first entry, the last of the 16 and the first one past them. Entries 1 to
  // 14 are missing, so the walk must also get across gaps to reach 15.
  for (int i : {0, 15, 16}) {
    const std::u16string key = u"PresetList" + Num(i);
    const std::u16string file = u"C:\\_vrax\\P" + Num(i) + u".vsr";
    Write(MachineIni(), kSection, key.c_str(), file.c_str());
    Place(file);
  }
  EXPECT_EQ(InstCreateUserSettingsCopy(printer_), 1);
  const std::u16string folder = UserFolder();
  EXPECT_EQ(Read(UserIni(), kSection, u"PresetList0"), folder + u"\\P0.vsr");
  EXPECT_EQ(Read(UserIni(), kSection, u"PresetList15"), folder + u"\\P15.vsr");
  // The ini is copied with all its keys, so entry 16 arrives too, but it keeps the machine's path
  // and its file is not brought over.
  EXPECT_EQ(Read(UserIni(), kSection, u"PresetList16"), u"C:\\_vrax\\P16.vsr");
  EXPECT_FALSE(Exists(folder + u"\\P16.vsr"));
}

TEST_F(ResyncTest, EntryWithoutAFolderIsNotCopied) {
  Write(MachineIni(), kSection, u"Count", u"1");
  // The entry has no folder part and no such file is placed. The copy still answers 1 and the
  // entry stays as written.
  Write(MachineIni(), kSection, u"PresetList0", u"P0.vsr");
  EXPECT_EQ(InstCreateUserSettingsCopy(printer_), 1);
  EXPECT_EQ(Read(UserIni(), kSection, u"PresetList0"), u"P0.vsr");
}

TEST_F(ResyncTest, AdministratorChangeRebuildsAndStampsTheUserCopy) {
  CurrentCopies();
  SetAdminChange(1);
  ASSERT_EQ(State(), kInstCopyRebuild);
  EXPECT_EQ(InstResyncAtEntry(printer_), 1);
  EXPECT_EQ(Read(UserIni(), kSection, u"DrvInstTime"), u"20080603100000");
  // The rebuild writes its own type, 1, and does not take over the 2 that stands in the machine's
  // copy.
  EXPECT_EQ(Read(UserIni(), kSection, u"DrvInstType"), u"1");
  EXPECT_EQ(Read(UserIni(), kSection, u"DrvInstVersion"), u"7.60");
  // The first install time belongs to the machine's copy; a user stamp does not write it.
  EXPECT_FALSE(HasKey(UserIni(), kSection, u"DrvFirstInstTime"));
  EXPECT_EQ(Read(UserIni(), kSection, u"DrvDefJobMergePath"), UserFolder() + u"\\VMP");
  // The machine's stamp is left alone.
  EXPECT_EQ(Read(MachineIni(), kSection, u"DrvInstTime"), u"20080602090000");
}

TEST_F(ResyncTest, FailedRebuildAnswers0AndLeavesTheOldStamp) {
  CurrentCopies();
  SetAdminChange(1);
  // Every later printer-data write of the printer fails: the set-up cannot complete.
  ASSERT_TRUE(VxpSetPrinterDataRefused(u"Sample", TRUE));
  // The refusal makes the set-up fail partway, and the entry call passes that failure on as 0.
  EXPECT_EQ(InstResyncAtEntry(printer_), 0);
  VxpSetPrinterDataRefused(u"Sample", FALSE);
  EXPECT_EQ(Read(UserIni(), kSection, u"DrvInstTime"), u"20080601120000");
  // The stamp may move only after a complete set-up. With the old stamp of 1 June still behind the
  // machine's 2 June, the next entry sees the rebuild again; a stamp of 3 June would have made the
  // unfinished copy look current.
  EXPECT_EQ(State(), kInstCopyRebuild);
}

TEST_F(ResyncTest, RefreshWithoutListVersionsLeavesTheCopyAlone) {
  CurrentCopies();
  Write(UserIni(), kSection, u"DrvInstVersion", u"7.59");
  // Only the machine's copy gets a VstVersion here. The user's has none to compare, and the
  // refresh then changes nothing but still answers 1.
  Write(MachineIni(), u"us", u"VstVersion", u"322");
  ASSERT_EQ(State(), kInstCopyRefresh);
  EXPECT_EQ(InstResyncAtEntry(printer_), 1);
  EXPECT_EQ(Read(UserIni(), kSection, u"DrvInstTime"), u"20080601120000");
  EXPECT_EQ(Read(UserIni(), kSection, u"DrvInstVersion"), u"7.59");
}

TEST_F(ResyncTest, RefreshWithListVersionsStampsTheUserCopy) {
  CurrentCopies();
  Write(UserIni(), kSection, u"DrvInstVersion", u"7.59");
  // This key in the user's copy is the one difference from the test above, and it is what lets the
  // refresh go through to the stamp.
  Write(UserIni(), u"us", u"VstVersion", u"322");
  Write(MachineIni(), u"us", u"VstVersion", u"322");
  EXPECT_EQ(InstResyncAtEntry(printer_), 1);
  EXPECT_EQ(Read(UserIni(), kSection, u"DrvInstTime"), u"20080603100000");
  EXPECT_EQ(Read(UserIni(), kSection, u"DrvInstVersion"), u"7.60");
  // The new stamp, 20080603100000, is later than the machine's 20080602090000, so the next entry
  // has nothing to do.
  EXPECT_EQ(State(), kInstCopyCurrent);
}

TEST_F(ResyncTest, CurrentCopyIsLeftAsItIs) {
  CurrentCopies();
  EXPECT_EQ(InstResyncAtEntry(printer_), 1);
  EXPECT_EQ(Read(UserIni(), kSection, u"DrvInstTime"), u"20080601120000");
  // CurrentCopies does not write this key but a rebuild does, so its absence shows that no set-up
  // step ran.
  EXPECT_FALSE(HasKey(UserIni(), kSection, u"DrvDefJobMergePath"));
}

// machine tells which of the two inis must receive the stamp, and first whether the first install
// time is written with it.
struct StampCase {
  const char* name;
  int16_t target;
  bool machine;
  bool first;
};

TEST_F(ResyncTest, StampGoesWhereItsTargetSays) {
  SetMachine("TimeZoneBias", "-540");  // local time nine hours ahead
  MakeUserFolder();
  const StampCase kCases[] = {
      {"machine, first install", kInstStampMachineFirst, true, true},
      {"machine", kInstStampMachine, true, false},
      {"user", kInstStampUser, false, false},
  };
  for (const StampCase& c : kCases) {
    SCOPED_TRACE(c.name);
    // With both files gone, the check at the end of the round can show that the stamp did not
    // create the other one.
    Remove(UserIni());
    Remove(MachineIni());
    EXPECT_EQ(InstWriteInstallStamp(printer_, 3, c.target), 1);
    const std::u16string written = c.machine ? MachineIni() : UserIni();
    const std::u16string other = c.machine ? UserIni() : MachineIni();
    // The stamp is in local time: 10:00 plus 540 minutes is 19:00 on the same day.
    EXPECT_EQ(Read(written, kSection, u"DrvInstTime"), u"20080603190000");
    EXPECT_EQ(Read(written, kSection, u"DrvInstType"), u"3");
    EXPECT_EQ(Read(written, kSection, u"DrvInstVersion"), u"7.60");
    EXPECT_EQ(HasKey(written, kSection, u"DrvFirstInstTime"), c.first);
    if (c.first) {
      EXPECT_EQ(Read(written, kSection, u"DrvFirstInstTime"), u"20080603190000");
    }
    EXPECT_FALSE(Exists(other));
  }
}

TEST_F(ResyncTest, WorkstationWritesNoStamp) {
  TerminalServer(false);
  // Having nothing to write on a workstation counts as success, so the answer is 1 even though no
  // key appears.
  EXPECT_EQ(InstWriteInstallStamp(printer_, 1, kInstStampMachineFirst), 1);
  EXPECT_FALSE(HasKey(MachineIni(), kSection, u"DrvInstTime"));
  EXPECT_FALSE(HasKey(MachineIni(), kSection, u"DrvInstType"));
  EXPECT_FALSE(HasKey(MachineIni(), kSection, u"DrvInstVersion"));
}

TEST_F(ResyncTest, PerUserFolderFollowsTheUser) {
  // A second user of the terminal server gets a copy of its own.
  MakeUserFolder();
  Write(UserIni(), kSection, u"DrvInstTime", u"20080601120000");
  // UserIni() gives the path of whoever is the current user, so the first user's path is kept
  // before the switch.
  const std::u16string first = UserIni();
  SetMachine("UserName", "second");
  EXPECT_NE(UserIni(), first);
  EXPECT_EQ(State(), kInstCopyMissing);
  // The folder made earlier belongs to the first user; the second one's path is different and
  // needs its own.
  MakeUserFolder();
  EXPECT_EQ(InstWriteUserDefaultPaths(printer_), 1);
  EXPECT_EQ(Read(UserIni(), kSection, u"DrvDefPreviewPath"), UserFolder() + u"\\PREVIEW");
  EXPECT_FALSE(HasKey(first, kSection, u"DrvDefPreviewPath"));
}

// ---- Connections and local printers on a workstation ----

class ConnectionResyncTest : public ResyncTest {
 protected:
  void SetUp() override {
    ResyncTest::SetUp();
    if (HasFatalFailure()) return;
    // The base fixture switches terminal server mode on. These tests start as a workstation, and
    // the one that needs the server turns it back on.
    TerminalServer(false);
    std::u16string name = u"Shared", port = u"LPT1:", driver = vrax_test::kSampleDriverName;
    PRINTER_INFO_2W pi{};
    pi.pPrinterName = name.data();
    pi.pPortName = port.data();
    pi.pDriverName = driver.data();
    // The shared printer has to exist on the server before the connection to it can be opened
    // below.
    ASSERT_TRUE(VxpAddServerPrinter(u"PS1", &pi));
    conn_ = Open(u"\\\\PS1\\Shared");
    ASSERT_NE(conn_, nullptr);
  }
  std::u16string ConnIni() { return IniPath(0, conn_); }

  static constexpr WCHAR kConn[] = u"\\\\PS1\\Shared";
  HANDLE conn_ = nullptr;
};

TEST_F(ConnectionResyncTest, FirstEntrySetsTheConnectionUp) {
  // A connection shares the ini of the local printers; only the section, named by the full
  // \\PS1\Shared, keeps their settings apart.
  EXPECT_EQ(ConnIni(), u"C:\\_vrax\\QX19D170.ini");
  EXPECT_EQ(InstResyncAtEntry(conn_), 1);
  EXPECT_EQ(Read(ConnIni(), kConn, u"DrvInstVersion"), u"7.60");
}

TEST_F(ConnectionResyncTest, TerminalServerSetsTheConnectionUpInTheMachineCopyOnce) {
  TerminalServer(true);
  EXPECT_EQ(InstResyncAtEntry(conn_), 1);
  // The client set-up runs under the install flag: it set up the machine's copy, not the
  // user's, and the stamp went there too.
  EXPECT_EQ(Read(ConnIni(), kConn, u"BatchInstallDone"), u"1");
  EXPECT_EQ(Read(ConnIni(), kConn, u"DrvInstVersion"), u"7.60");
  EXPECT_EQ(Read(ConnIni(), kConn, u"DrvInstTime"), u"20080603100000");
  EXPECT_EQ(Read(ConnIni(), kConn, u"DrvInstType"), u"1");
  // The user's copy was then made from it.
  EXPECT_EQ(Read(IniPath(1, conn_), kConn, u"BatchInstallDone"), u"1");
  // Set up once: a second entry leaves the information section the set-up would remove.
  const std::u16string info = u"C:\\_vrax\\QX00C171.ini";
  Write(info, kConn, u"BidiFlag", u"1");
  EXPECT_EQ(InstResyncAtEntry(conn_), 1);
  EXPECT_EQ(Read(info, kConn, u"BidiFlag"), u"1");
}

TEST_F(ConnectionResyncTest, OtherDriverVersionRefreshesTheConnection) {
  // The connection is marked as already set up, which leaves the version difference, 7.50 against
  // 7.60, as the reason for the refresh.
  Write(ConnIni(), kConn, u"BatchInstallDone", u"1");
  Write(ConnIni(), kConn, u"DrvInstVersion", u"7.50");
  EXPECT_EQ(InstResyncAtEntry(conn_), 1);
  EXPECT_EQ(Read(ConnIni(), kConn, u"DrvInstVersion"), u"7.60");
}

TEST_F(ConnectionResyncTest, CapabilitiesPathSkipsTheConnectionStep) {
  EXPECT_EQ(InstResyncSettingsCopies(conn_, 0, nullptr), 1);
  // An ordinary entry writes this key for a new connection, as the first test of this fixture
  // shows, so its absence means the step was skipped.
  EXPECT_FALSE(HasKey(ConnIni(), kConn, u"DrvInstVersion"));
}

TEST_F(ConnectionResyncTest, LocalPrinterOnAWorkstationWritesNothing) {
  // The printer is neither a connection nor on a terminal server, so both kinds of work fall away
  // and the entry simply answers 1.
  EXPECT_EQ(InstResyncAtEntry(printer_), 1);
  EXPECT_FALSE(HasKey(MachineIni(), kSection, u"DrvInstVersion"));
  EXPECT_FALSE(HasKey(MachineIni(), kSection, u"DrvInstTime"));
}

TEST_F(ConnectionResyncTest, ClientDataFolderCopyIsStampedOnce) {
  // The value set below names only D:\Team; the _vrax folder is added to it when the path is made,
  // so that is the folder that must exist.
  std::filesystem::create_directories(machine_.Map(u"D:\\Team\\_vrax"));
  std::u16string name = kEnvClientDirectoryValue, value = u"D:\\Team";
  ASSERT_EQ(SetPrinterDataW(conn_, name.data(), REG_SZ, reinterpret_cast<LPBYTE>(value.data()),
                            static_cast<DWORD>((value.size() + 1) * sizeof(WCHAR))),
            static_cast<DWORD>(ERROR_SUCCESS));
  // The path is taken after the client folder value is set, because the same connection gave the
  // C:\_vrax path before.
  const std::u16string ini = ConnIni();
  ASSERT_EQ(ini, u"D:\\Team\\_vrax\\QX19D170.ini");
  // These two keys rule out the first set-up and the version refresh, so the missing VstVersion is
  // all that is left to act on.
  Write(ini, kConn, u"BatchInstallDone", u"1");
  Write(ini, kConn, u"DrvInstVersion", u"7.60");
  // No settings version yet: set up as a connection, then stamped with both versions.
  EXPECT_EQ(InstResyncAtEntry(conn_), 1);
  EXPECT_EQ(Read(ini, kConn, u"VstVersion"), u"322");
  EXPECT_EQ(Read(ini, kConn, u"DrvInstVersion"), u"7.60");
  // Same versions: nothing to do, nothing written.
  Write(ini, kConn, u"VstVersion", u"322");
  // The marker is a key the driver does not know; that it is still there after both calls shows
  // the copy was not replaced.
  Write(ini, kConn, u"Marker", u"kept");
  EXPECT_EQ(InstResyncClientFolderCopy(conn_, nullptr), 1);  // no record: not a connection
  EXPECT_EQ(InstResyncClientDataFolder(conn_, nullptr, nullptr), 1);
  EXPECT_EQ(Read(ini, kConn, u"Marker"), u"kept");
  // Another driver's stamp with the same settings version: refreshed and stamped again.
  Write(ini, kConn, u"DrvInstVersion", u"7.50");
  EXPECT_EQ(InstResyncClientDataFolder(conn_, nullptr, nullptr), 1);
  EXPECT_EQ(Read(ini, kConn, u"DrvInstVersion"), u"7.60");
}

}  // namespace
