// The remote-transfer suites: the installation fixture on a terminal server whose printers the
// print server's management service serves. The fake service (ZMBIDISS) is placed in the
// system directory and held loaded by the test, so its scripted server, files and log outlive
// every FreeLibrary of the driver; ServeSampleServer scripts a server printer with settings
// files the driver can load.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "common/base/zm_interface.h"
#include "common/store/env_identity.h"
#include "common/store/env_os.h"
#include "common/store/stg_settings_file.h"
#include "tests/fakes/fake_script.h"
#include "tests/install/install_fixture.h"
#include "tests/plugins/plugin_fixture.h"
#include "vxp/errors.h"
#include "vxp/registry.h"

namespace install_test {

class TransferTest : public InstallTest {
 protected:
  void SetUp() override {
    InstallTest::SetUp();
    if (HasFatalFailure()) return;
    SetMachine("TerminalServer", "1");
    EnvResetOsCaches();
    EnableService(true);
    ASSERT_TRUE(zm_.Install(machine_, LibraryPath(), "ZMBIDISS.so"));
  }
  void TearDown() override {
    zm_.Release();
    VxpSetMachineValue("TerminalServer", "0");
    EnvResetOsCaches();
    InstallTest::TearDown();
  }

  // The library's place: the system directory and ZMBIDISS.dll.
  std::u16string LibraryPath() {
    WCHAR system[MAX_PATH] = {};
    const UINT n = GetSystemDirectoryW(system, MAX_PATH);
    if (n == 0 || n >= MAX_PATH) return u"";
    return std::u16string(system, n) + u"\\" + kZmLibraryFile;
  }
  // The service's registry switch: "ZMBIDI_FLG" DWORD 1 (on) or 0.
  void EnableService(bool on) {
    const DWORD value = on ? 1 : 0;
    ASSERT_TRUE(EnvWriteHklmValue(kZmRegistryKey, kZmRegistryValue, &value, sizeof value,
                                  REG_DWORD));
  }

  // A scripting export of the fake (null with a test failure when it has none).
  template <class Fn>
  Fn Zm(const char* name) const {
    return zm_.Get<Fn>(name);
  }
  // The fake's call log since its last reset ("entry;entry;...").
  std::string Log() const { return zm_.Log(); }
  bool LogHas(const std::string& entry) const { return zm_.LogHas(entry); }

  // Scripts the print server of "Sample": type 18, server printer "SrvSample"; on the server
  // the information file "%SystemDrive%\_vrax\QX00C171.ini" with [SrvSample] BidiFlag=1, and
  // the settings ini "%SystemDrive%\_vrax\QX19D170.ini" whose [SrvSample] lists presets preset
  // files C:\_vrax\SrvP<i>.vsr (named "Server preset <i>") and quality quality files
  // C:\_vrax\SrvQ<i>.vsq, each made from the current settings of "Sample" so it loads.
  void ServeSampleServer(int presets, int quality) {
    auto set_server = Zm<FakeZmSetServerFn>(kFakeZmSetServerName);
    auto set_file = Zm<FakeZmSetFileFn>(kFakeZmSetFileName);
    ASSERT_TRUE(set_server && set_file);
    set_server(u"Sample", kZmServerTypeB, kServerPrinter);

    const std::u16string image = u"C:\\server_image";
    std::filesystem::create_directories(machine_.Map(image.c_str()));
    const std::u16string info = image + u"\\QX00C171.ini";
    const std::u16string settings = image + u"\\QX19D170.ini";
    Write(info, kServerPrinter, u"BidiFlag", u"1");
    Write(settings, kServerPrinter, u"Count", Number(presets).c_str());
    Write(settings, kServerPrinter, u"QualityCount", Number(quality).c_str());
    const std::u16string sample_file = image + u"\\sample.vst";
    ASSERT_TRUE(StgSaveSettingsFile(printer_, sample_file.c_str(), 0, ctx_));
    const std::string sample_bytes = Bytes(sample_file);
    for (int i = 0; i < presets; ++i) {
      const std::u16string key = u"PresetList" + Number(i);
      const std::u16string remote = u"C:\\_vrax\\SrvP" + Number(i) + u".vsr";
      Write(settings, kServerPrinter, key.c_str(), remote.c_str());
      Write(settings, kServerPrinter, (key + u"Name").c_str(),
            (u"Server preset " + Number(i)).c_str());
      Write(settings, kServerPrinter, (key + u"Comment").c_str(), u"");
      Serve(set_file, remote, sample_bytes);
    }
    for (int i = 0; i < quality; ++i) {
      const std::u16string key = u"QualityList" + Number(i);
      const std::u16string remote = u"C:\\_vrax\\SrvQ" + Number(i) + u".vsq";
      Write(settings, kServerPrinter, key.c_str(), remote.c_str());
      Write(settings, kServerPrinter, (key + u"Name").c_str(),
            (u"Server quality " + Number(i)).c_str());
      Serve(set_file, remote, sample_bytes);
    }
    Serve(set_file, u"%SystemDrive%\\_vrax\\QX00C171.ini", Bytes(info));
    Serve(set_file, u"%SystemDrive%\\_vrax\\QX19D170.ini", Bytes(settings));
  }

  static constexpr WCHAR kServerPrinter[] = u"SrvSample";

  plugin_test::FakeLibrary zm_;

 private:
  static std::u16string Number(int i) {
    const std::string text = std::to_string(i);
    return std::u16string(text.begin(), text.end());
  }
  static void Serve(FakeZmSetFileFn set_file, const std::u16string& remote,
                    const std::string& bytes) {
    std::string ansi;   // the remote paths are ASCII
    for (char16_t c : remote) ansi.push_back(static_cast<char>(c));
    set_file(ansi.c_str(), bytes.data(), static_cast<DWORD>(bytes.size()));
  }
};

}  // namespace install_test
