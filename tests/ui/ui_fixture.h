// Fixtures of the user-interface library's tests. Two sides, never mixed in one test: the
// library as the spooler reaches it (VRAXUI.DLL of the test machine, loaded with LoadLibraryW,
// its exports resolved by name: UiLibraryTest), and the same code linked into the test program
// with its own build of the common library (UiContextTest). Each side has its own module
// handle, context and model caches and job-string table: never compare a pointer or a cache
// count across them.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "common/base/context.h"
#include "common/store/env_context.h"
#include "tests/support/sample_printer.h"
#include "tests/support/test_machine.h"
#include "vxp/gdi.h"
#include "vxp/module.h"
#include "vxp/printui.h"
#include "vxp/registry.h"
#include "vxp/spool.h"

namespace ui_test {

// The library's export table, by name, as the spooler resolves it.
inline constexpr const char* kUiExportNames[] = {
    "DevQueryPrintEx",
    "DllMain",
    "DrvAdvancedDocumentProperties",
    "DrvConvertDevMode",
    "DrvDeviceCapabilities",
    "DrvDevicePropertySheets",
    "DrvDocumentEvent",
    "DrvDocumentProperties",
    "DrvDocumentPropertySheets",
    "DrvPrinterEvent",
    "DrvUpgradePrinter",
    "PrinterProperties",
};

// The sample printer (installed bare, the driver never set it up: no "HelpFileName", no stored
// install data, a public-only default device mode of 220 bytes) and VRAXUI.DLL loaded from the
// machine's driver folder with its exports resolved.
class UiLibraryTest : public vrax_test::SamplePrinterTest {
 protected:
  using DllMainFn = BOOL (*)(HINSTANCE, DWORD, LPVOID);

  void SetUp() override {
    SamplePrinterTest::SetUp();
    if (HasFatalFailure()) return;
    const std::u16string path = vrax_test::SampleDriverDirectory() + u"\\VRAXUI.DLL";
    ui_ = LoadLibraryW(path.c_str());
    ASSERT_NE(ui_, nullptr) << "VRAXUI.DLL does not load: " << GetLastError();
    Resolve(devQueryPrintEx_, "DevQueryPrintEx");
    Resolve(dllMain_, "DllMain");
    Resolve(advancedDocumentProperties_, "DrvAdvancedDocumentProperties");
    Resolve(convertDevMode_, "DrvConvertDevMode");
    Resolve(deviceCapabilities_, "DrvDeviceCapabilities");
    Resolve(devicePropertySheets_, "DrvDevicePropertySheets");
    Resolve(documentEvent_, "DrvDocumentEvent");
    Resolve(documentProperties_, "DrvDocumentProperties");
    Resolve(documentPropertySheets_, "DrvDocumentPropertySheets");
    Resolve(printerEvent_, "DrvPrinterEvent");
    Resolve(upgradePrinter_, "DrvUpgradePrinter");
    Resolve(printerProperties_, "PrinterProperties");
    ASSERT_FALSE(HasFailure()) << "the library lacks exports";
  }

  void TearDown() override {
    if (ui_) FreeLibrary(ui_);
    ui_ = nullptr;
    SamplePrinterTest::TearDown();
  }

  // The printer's name as the exports take it (a writable wide string).
  std::u16string PrinterName() const { return kPrinter; }

  HMODULE ui_ = nullptr;
  PFN_DevQueryPrintEx devQueryPrintEx_ = nullptr;
  DllMainFn dllMain_ = nullptr;
  PFN_DrvAdvancedDocumentProperties advancedDocumentProperties_ = nullptr;
  PFN_DrvConvertDevMode convertDevMode_ = nullptr;
  PFN_DrvDeviceCapabilities deviceCapabilities_ = nullptr;
  PFN_DrvDevicePropertySheets devicePropertySheets_ = nullptr;
  PFN_DrvDocumentEvent documentEvent_ = nullptr;
  PFN_DrvDocumentProperties documentProperties_ = nullptr;
  PFN_DrvDocumentPropertySheets documentPropertySheets_ = nullptr;
  PFN_DrvPrinterEvent printerEvent_ = nullptr;
  PFN_DrvUpgradePrinter upgradePrinter_ = nullptr;
  PFN_PrinterProperties printerProperties_ = nullptr;

 private:
  template <class Fn>
  void Resolve(Fn& fn, const char* name) {
    fn = reinterpret_cast<Fn>(GetProcAddress(ui_, name));
    EXPECT_NE(fn, nullptr) << name << " is not exported";
  }
};

// The sample printer and an in-process context of it (the test program's own build of the
// common library), released at the end of the test.
class UiContextTest : public vrax_test::SamplePrinterTest {
 protected:
  void SetUp() override {
    SamplePrinterTest::SetUp();
    if (HasFatalFailure()) return;
    ctx_ = EnvCreateContext(printer_, printer_, kEnvFlagUi);
    ASSERT_NE(ctx_, nullptr);
  }
  void TearDown() override {
    if (ctx_) EnvReleaseContext(ctx_);
    ctx_ = nullptr;
    SamplePrinterTest::TearDown();
  }

  DriverContext* ctx_ = nullptr;
};

// One escape a RecordingDC received.
struct RecordedEscape {
  ULONG escape;
  ULONG size;
  std::vector<uint8_t> bytes;
};

// A printer device context whose escapes are recorded instead of reaching a renderer: every
// escape (number, size, the input's bytes) is kept and answered 1. The bytes are copied while
// the sender still holds its buffer, so a test sees exactly what was sent.
class RecordingDC {
 public:
  RecordingDC() {
    surface_.dhpdev = this;
    dc_ = VxpCreatePrinterDC(&surface_, &Record);
  }
  ~RecordingDC() {
    if (dc_) DeleteDC(dc_);
  }
  RecordingDC(const RecordingDC&) = delete;
  RecordingDC& operator=(const RecordingDC&) = delete;

  HDC get() const { return dc_; }
  std::vector<RecordedEscape> escapes() const {
    std::lock_guard<std::mutex> hold(lock_);
    return escapes_;
  }

 private:
  static ULONG Record(SURFOBJ* surface, ULONG escape, ULONG in_size, PVOID in, ULONG, PVOID) {
    auto* self = static_cast<RecordingDC*>(surface->dhpdev);
    RecordedEscape e{escape, in_size, {}};
    if (in && in_size) {
      const auto* bytes = static_cast<const uint8_t*>(in);
      e.bytes.assign(bytes, bytes + in_size);
    }
    std::lock_guard<std::mutex> hold(self->lock_);
    self->escapes_.push_back(std::move(e));
    return 1;
  }

  SURFOBJ surface_{};
  HDC dc_ = nullptr;
  mutable std::mutex lock_;
  std::vector<RecordedEscape> escapes_;
};

// Writes a string resource file "<base>.dll" into the sample driver folder (the help module a
// printer names by its help file) and sets the printer's "HelpFileName" to "<base>.hlp".
// Texts are UTF-8; quotes and backslashes are escaped here. The sample printer's own help
// file QX19R1us.HLP names its UI resource module QX19R1us.DLL: that is its help module too.
inline void WriteHelpModule(const vrax_test::TestMachine& machine, HANDLE printer,
                            const std::string& base,
                            const std::vector<std::pair<UINT, std::string>>& strings) {
  std::string file = "VXPRES 1\n";
  for (const auto& [id, text] : strings) {
    file += "STRING " + std::to_string(id) + " \"";
    for (char c : text) {
      if (c == '"' || c == '\\') file += '\\';
      file += c;
    }
    file += "\"\n";
  }
  std::u16string dir = vrax_test::SampleDriverDirectory();
  std::u16string wide_base(base.begin(), base.end());
  vrax_test::TestMachine::WriteFile(machine.Map((dir + u"\\" + wide_base + u".dll").c_str()), file);
  std::u16string value = wide_base + u".hlp";
  std::u16string name = u"HelpFileName";
  ASSERT_EQ(SetPrinterDataW(printer, name.data(), REG_SZ,
                            reinterpret_cast<LPBYTE>(value.data()),
                            static_cast<DWORD>((value.size() + 1) * sizeof(char16_t))),
            static_cast<DWORD>(ERROR_SUCCESS));
}

}  // namespace ui_test
