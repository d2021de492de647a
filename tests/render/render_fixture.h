// Tests of the renderer. Two kinds of fixture, never mixed in one test (each copy of the common
// library has its own contexts, locks and module handle):
// - RenderTest: in-process, the static copy of the renderer and the common library attached as
//   a loaded module would be (its module handle is otherwise null, and the renderer refuses to
//   enable a PDEV without one), with PDEVs of the sample printer and a fake spool write entry.
// - RenderDllTest: the installed renderer loaded as the engine loads it.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "common/store/env_process.h"
#include "gr64/gr_pdev.h"
#include "gtest/gtest.h"
#include "tests/support/sample_printer.h"
#include "vxp/errors.h"
#include "vxp/gdi.h"
#include "vxp/module.h"

namespace vrax_render_test {

// A spool write entry that records every call and can fail one of them.
struct FakeSpool {
  std::vector<std::vector<uint8_t>> calls;  // the bytes of each call, in order
  int failAt = -1;   // this call (0-based) answers FALSE
  int shortAt = -1;  // this call reports one byte less than it was given

  static inline FakeSpool* current = nullptr;

  static BOOL Write(HANDLE, LPVOID bytes, DWORD count, LPDWORD written) {
    FakeSpool* self = current;
    int index = static_cast<int>(self->calls.size());
    auto* p = static_cast<const uint8_t*>(bytes);
    self->calls.emplace_back(p, p + count);
    *written = index == self->shortAt ? count - 1 : count;
    return index == self->failAt ? FALSE : TRUE;
  }
  std::vector<size_t> Sizes() const {
    std::vector<size_t> sizes;
    for (const auto& c : calls) sizes.push_back(c.size());
    return sizes;
  }
  // Every byte written, joined.
  std::vector<uint8_t> Joined() const {
    std::vector<uint8_t> all;
    for (const auto& c : calls) all.insert(all.end(), c.begin(), c.end());
    return all;
  }
};

// An 8-byte record header as the job stream carries it.
inline std::vector<uint8_t> RecordHeader(uint8_t type, uint32_t length) {
  return {type, 0, 0, 0, static_cast<uint8_t>(length), static_cast<uint8_t>(length >> 8),
          static_cast<uint8_t>(length >> 16), static_cast<uint8_t>(length >> 24)};
}

class RenderTest : public vrax_test::SamplePrinterTest {
 protected:
  void SetUp() override {
    SamplePrinterTest::SetUp();
    EnvProcessAttach(reinterpret_cast<HINSTANCE>(&module_tag_));
    FakeSpool::current = &fake_;
  }
  void TearDown() override {
    for (GrPdev* pdev : pdevs_) {
      Unbind(pdev->writer);
      DrvDisablePDEV(pdev);
    }
    FakeSpool::current = nullptr;
    EnvProcessDetach();
    SamplePrinterTest::TearDown();
  }

  // A PDEV of the sample printer for a null device mode, disabled at teardown.
  GrPdev* EnablePdev() {
    GDIINFO gdi{};
    DEVINFO devinfo{};
    auto* pdev = static_cast<GrPdev*>(DrvEnablePDEV(nullptr, nullptr, 0, nullptr, sizeof gdi,
                                                    reinterpret_cast<ULONG*>(&gdi),
                                                    sizeof devinfo, &devinfo, nullptr,
                                                    nullptr, printer_));
    if (pdev) pdevs_.push_back(pdev);
    return pdev;
  }
  // Binds the writer to the fake: sentinel module and handle, the fake's write entry. Undone
  // before the PDEV is disabled (the sentinel module must never be freed).
  void BindFake(GrJobWriter& w) {
    w.spoolLibrary = reinterpret_cast<HMODULE>(&module_tag_);
    w.spoolHandle = reinterpret_cast<HANDLE>(&fake_);
    w.writeEntry = &FakeSpool::Write;
  }
  static void Unbind(GrJobWriter& w) {
    w.spoolLibrary = nullptr;
    w.spoolHandle = nullptr;
    w.writeEntry = nullptr;
  }

  FakeSpool fake_;
  std::vector<GrPdev*> pdevs_;

 private:
  static inline int module_tag_ = 0;
};

// The installed renderer, loaded by its Windows path.
class RenderDllTest : public vrax_test::SamplePrinterTest {
 protected:
  void SetUp() override {
    SamplePrinterTest::SetUp();
    std::u16string path = vrax_test::SampleDriverDirectory() + u"\\VRAXGR.DLL";
    module_ = LoadLibraryW(path.c_str());
    ASSERT_NE(module_, nullptr) << "error " << GetLastError();
    enableDriver_ = Entry<PFN_DrvEnableDriver>("DrvEnableDriver");
    queryDriverInfo_ = Entry<PFN_DrvQueryDriverInfo>("DrvQueryDriverInfo");
    disableDriver_ = Entry<PFN_DrvDisableDriver>("DrvDisableDriver");
    ASSERT_TRUE(enableDriver_ && queryDriverInfo_ && disableDriver_);
  }
  void TearDown() override {
    if (module_) FreeLibrary(module_);
    SamplePrinterTest::TearDown();
  }
  template <typename T>
  T Entry(const char* name) {
    return reinterpret_cast<T>(GetProcAddress(module_, name));
  }
  // The hook of an engine index from an enabled table; null when absent.
  static PFN Hook(const DRVENABLEDATA& data, ULONG index) {
    for (ULONG i = 0; i < data.c; ++i)
      if (data.pdrvfn[i].iFunc == index) return data.pdrvfn[i].pfn;
    return nullptr;
  }

  HMODULE module_ = nullptr;
  PFN_DrvEnableDriver enableDriver_ = nullptr;
  PFN_DrvQueryDriverInfo queryDriverInfo_ = nullptr;
  PFN_DrvDisableDriver disableDriver_ = nullptr;
};

}  // namespace vrax_render_test
