// Fixtures of the plug-in suites: the fake plug-ins installed under their Windows names and held
// loaded by the test (the loader shares one module per file, so a fake's store, scripted answers
// and log survive every FreeLibrary of the driver), and a UI-build context of "Sample" whose
// printer data holds what the installation writes for the bidirectional state.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "common/base/context.h"
#include "common/items/dm_layout.h"
#include "common/store/env_context.h"
#include "common/store/env_file.h"
#include "common/store/env_memory.h"
#include "common/store/env_paths.h"
#include "common/store/env_prndata.h"
#include "common/store/env_spooler.h"
#include "tests/fakes/fake_script.h"
#include "tests/store/context_fixture.h"
#include "tests/support/build_paths.h"
#include "tests/support/sample_printer.h"
#include "tests/support/test_machine.h"
#include "ui64/engine/common/ui_services.h"
#include "vxp/module.h"
#include "vxp/spool.h"
#include "vxp/system.h"

namespace plugin_test {

// A fake plug-in copied into the machine and loaded by the test itself.
class FakeLibrary {
 public:
  FakeLibrary() = default;
  FakeLibrary(const FakeLibrary&) = delete;
  FakeLibrary& operator=(const FakeLibrary&) = delete;
  ~FakeLibrary() { Release(); }

  // Copies the built fake so_name (in the fakes' build folder) to windows_path of the machine,
  // loads it there and resets it. False (with a test failure) when any step fails.
  bool Install(const vrax_test::TestMachine& machine, const std::u16string& windows_path,
               const char* so_name) {
    Release();
    const std::string to = machine.Map(windows_path.c_str());
    if (to.empty()) {
      ADD_FAILURE() << "no place on the machine for the fake " << so_name;
      return false;
    }
    std::error_code error;
    std::filesystem::create_directories(std::filesystem::path(to).parent_path(), error);
    std::filesystem::copy_file(std::string(VRAX_FAKES_DIR) + "/" + so_name, to,
                               std::filesystem::copy_options::overwrite_existing, error);
    if (error) {
      ADD_FAILURE() << "cannot copy the fake " << so_name << ": " << error.message();
      return false;
    }
    module_ = LoadLibraryW(windows_path.c_str());
    if (!module_) {
      ADD_FAILURE() << "the fake " << so_name << " does not load: " << GetLastError();
      return false;
    }
    auto reset = Get<FakeResetFn>(kFakeResetName);
    if (!reset) return false;
    reset();
    return true;
  }

  // A scripting export of the fake; null (with a test failure) when it has none.
  template <class Fn>
  Fn Get(const char* name) const {
    FARPROC proc = module_ ? GetProcAddress(module_, name) : nullptr;
    if (!proc) ADD_FAILURE() << "the fake has no export " << name;
    return reinterpret_cast<Fn>(proc);
  }

  // The fake's call log since its last reset ("entry;entry;...").
  std::string Log() const {
    auto log = Get<FakeLogFn>(kFakeLogName);
    if (!log) return std::string();
    std::string text(log(nullptr, 0) + 1, '\0');
    text.resize(log(text.data(), static_cast<DWORD>(text.size())));
    return text;
  }

  // True when the log has entry as one whole entry.
  bool LogHas(const std::string& entry) const {
    return (";" + Log()).find(";" + entry + ";") != std::string::npos;
  }

  // Drops the test's handle (the fake unloads when the driver holds none).
  void Release() {
    if (module_) FreeLibrary(module_);
    module_ = nullptr;
  }

  HMODULE module() const { return module_; }

 private:
  HMODULE module_ = nullptr;
};

// A UI-build context of "Sample" (ctx_) whose printer data has "BidiFlag" and "BidiExFlag" 0
// (four bytes) and "BidiFunc" 0 (one byte), as the installation writes them.
class PluginTest : public env_test::OpenContextTest {
 protected:
  // Answers one event of the feature modules: returns non-zero when it answered.
  using AnswerFn = std::function<int(DriverContext* ctx, void* record)>;

  void SetUp() override {
    env_test::OpenContextTest::SetUp();
    const uint32_t zero = 0;
    const uint8_t zero_byte = 0;
    ASSERT_TRUE(EnvSetPrinterDataBinary(printer_, &zero, 4, u"BidiFlag"));
    ASSERT_TRUE(EnvSetPrinterDataBinary(printer_, &zero, 4, u"BidiExFlag"));
    ASSERT_TRUE(EnvSetPrinterDataBinary(printer_, &zero_byte, 1, u"BidiFunc"));
  }
  void TearDown() override {
    Answers().clear();
    jc_.Release();
    pn_.Release();
    bidi_.Release();
    env_test::OpenContextTest::TearDown();
  }

  // The job-information fake as <driver dir>\NRVJC64.DLL.
  bool InstallJc() {
    return jc_.Install(machine_, vrax_test::SampleDriverDirectory() + u"\\NRVJC64.DLL",
                       "NRVJC64.so");
  }
  // The notification fake as <system dir>\ZMPNInf.dll.
  bool InstallPn() {
    WCHAR system[MAX_PATH] = {};
    UINT n = GetSystemDirectoryW(system, MAX_PATH);
    if (n == 0 || n >= MAX_PATH) {
      ADD_FAILURE() << "no system directory";
      return false;
    }
    return pn_.Install(machine_, std::u16string(system, n) + u"\\ZMPNInf.dll", "ZMPNInf.so");
  }
  // The bidirectional fake as <driver dir>\qx4man64.dll.
  bool InstallBidi() {
    return bidi_.Install(machine_, vrax_test::SampleDriverDirectory() + u"\\qx4man64.dll",
                         "qx4man64.so");
  }

  // Gives the printer the bidirectional attribute and makes ctx_ anew (a context learns the
  // attribute when it is made). Answers installed before are gone with the old context.
  void EnableBidi() {
    auto* info = static_cast<PRINTER_INFO_2W*>(EnvGetPrinterInfo(printer_, 2));
    ASSERT_NE(info, nullptr);
    info->Attributes |= PRINTER_ATTRIBUTE_ENABLE_BIDI;
    ASSERT_TRUE(SetPrinterW(printer_, 2, reinterpret_cast<LPBYTE>(info), 0)) << GetLastError();
    EnvFreeMemory(info);
    Reopen();
  }
  // Releases ctx_ and makes a new UI-build context of the printer.
  void Reopen() {
    if (ctx_) EnvReleaseContextWithType(ctx_, kEnvReleaseDestroy);
    ctx_ = EnvCreateContext(printer_, printer_, kEnvFlagUi);
    ASSERT_NE(ctx_, nullptr);
  }

  // Writes model as the sample driver's entry of section "Models<n>" of the driver
  // directory's QX19D172.ini.
  void SetModels(int n, const std::u16string& model) {
    std::string number = std::to_string(n);
    std::u16string section = u"Models" + std::u16string(number.begin(), number.end());
    ASSERT_TRUE(EnvIniWriteString(section.c_str(), vrax_test::kSampleDriverName, model.c_str(),
                                  EnvGetDriverDirIniPath(ctx_)));
  }

  // Makes ctx_'s feature modules one module that answers event with fn (earlier answers of
  // other events stay).
  void Answer(uint32_t event, AnswerFn fn) {
    Answers()[event] = std::move(fn);
    UcfModule module = {};
    module.event = &Dispatch;
    UiTermUcfModules(ctx_);
    UiInitUcfModulesFrom(ctx_, &module, 1);
  }

  // A copy of ctx_'s whole settings buffer.
  std::vector<uint8_t> Settings() const {
    if (!ctx_ || !ctx_->settings) return {};
    return std::vector<uint8_t>(ctx_->settings, ctx_->settings + kDmSettingsSize);
  }

  // Every printer-data value of the printer: name and bytes.
  std::map<std::u16string, std::vector<uint8_t>> PrinterDataValues() const {
    std::map<std::u16string, std::vector<uint8_t>> values;
    DWORD name_max = 0, data_max = 0, type = 0;
    if (EnumPrinterDataW(printer_, 0, nullptr, 0, &name_max, &type, nullptr, 0, &data_max) !=
        ERROR_SUCCESS)
      return values;
    std::vector<WCHAR> name(name_max / sizeof(WCHAR) + 1);
    std::vector<uint8_t> data(data_max + 1);
    for (DWORD i = 0;; ++i) {
      DWORD name_bytes = 0, data_bytes = 0;
      if (EnumPrinterDataW(printer_, i, name.data(), static_cast<DWORD>(name.size() * 2),
                           &name_bytes, &type, data.data(), static_cast<DWORD>(data.size()),
                           &data_bytes) != ERROR_SUCCESS)
        break;
      values[std::u16string(name.data())] =
          std::vector<uint8_t>(data.begin(), data.begin() + data_bytes);
    }
    return values;
  }

  FakeLibrary jc_;
  FakeLibrary pn_;
  FakeLibrary bidi_;

 private:
  static std::map<uint32_t, AnswerFn>& Answers() {
    static std::map<uint32_t, AnswerFn> answers;
    return answers;
  }
  static int Dispatch(DriverContext* ctx, uint32_t code, void* record, void*) {
    auto it = Answers().find(code);
    return it == Answers().end() ? 0 : it->second(ctx, record);
  }
};

}  // namespace plugin_test
