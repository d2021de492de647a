// Fixtures of the programming interface's tests. Two sides, never mixed in one test: the
// library as an application reaches it (VRAXEXC.DLL of the test machine, loaded with
// LoadLibraryW, its exports resolved by name: ApiLibraryTest), and the same code linked into
// the test program with its own build of the common library (ApiModelContext). Each side has
// its own handle table, level state and caches: never compare a handle, a pointer or a count
// across them. The level state is process-wide on each side: a test that depends on a level
// sets it in its own SetUp.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "common/base/context.h"
#include "common/store/env_context.h"
#include "common/store/env_context_cache.h"
#include "common/store/env_paths.h"
#include "tests/support/sample_printer.h"
#include "tests/support/test_machine.h"
#include "vraxapi.h"
#include "vraxapi_session.h"
#include "vxp/file.h"
#include "vxp/module.h"
#include "vxp/profile.h"

namespace api_test {

// The library's exports, by name, as an application resolves them.
inline constexpr const char* kApiExportNames[] = {
    "VRAXDrvCheckAPIVer",     "VRAXDrvEnable",          "VRAXDrvInit",
    "VRAXDrvGetCaps",         "VRAXDrvSetStatus",       "VRAXDrvGetStatus",
    "VRAXDrvGetDevmode",      "VRAXDrvGetDevmodeEx",    "VRAXDrvSaveQualityData",
    "VRAXDrvRestoreQualityData", "VRAXDrvGetLastError", "VRAXDrvDisable",
};

// The sample printer and VRAXEXC.DLL loaded from the machine's driver folder with its exports
// resolved. Handles opened through Enable() are disabled at the end of the test (a handle the
// test closed itself is refused harmlessly).
class ApiLibraryTest : public vrax_test::SamplePrinterTest {
 protected:
  void SetUp() override {
    SamplePrinterTest::SetUp();
    if (HasFatalFailure()) return;
    const std::u16string path = vrax_test::SampleDriverDirectory() + u"\\VRAXEXC.DLL";
    exc_ = LoadLibraryW(path.c_str());
    ASSERT_NE(exc_, nullptr) << "VRAXEXC.DLL does not load: " << GetLastError();
    Resolve(checkApiVer_, "VRAXDrvCheckAPIVer");
    Resolve(enable_, "VRAXDrvEnable");
    Resolve(init_, "VRAXDrvInit");
    Resolve(getCaps_, "VRAXDrvGetCaps");
    Resolve(setStatus_, "VRAXDrvSetStatus");
    Resolve(getStatus_, "VRAXDrvGetStatus");
    Resolve(getDevmode_, "VRAXDrvGetDevmode");
    Resolve(getDevmodeEx_, "VRAXDrvGetDevmodeEx");
    Resolve(saveQuality_, "VRAXDrvSaveQualityData");
    Resolve(restoreQuality_, "VRAXDrvRestoreQualityData");
    Resolve(getLastError_, "VRAXDrvGetLastError");
    Resolve(disable_, "VRAXDrvDisable");
    ASSERT_FALSE(HasFailure()) << "the library lacks exports";
  }

  void TearDown() override {
    if (disable_) {
      for (VRAXAPI_HANDLE h : opened_) disable_(h);
    }
    opened_.clear();
    if (exc_) FreeLibrary(exc_);
    exc_ = nullptr;
    SamplePrinterTest::TearDown();
  }

  // The printer's name as applications pass it (ANSI, the sample name is plain ASCII).
  std::string PrinterNameA() const {
    std::string name;
    for (const char16_t* p = kPrinter; *p; ++p) name += static_cast<char>(*p);
    return name;
  }

  // VRAXDrvEnable on the sample printer (or another name); the handle, 0 on failure.
  VRAXAPI_HANDLE Enable() { return Enable(PrinterNameA()); }
  VRAXAPI_HANDLE Enable(const std::string& name) {
    VRAXAPI_HANDLE h = enable_(name.c_str());
    if (h) opened_.push_back(h);
    return h;
  }

  // A handle on the sample printer with its driver offering level 16, used at level: the
  // level the tests of later levels start from. 0 (and a failure) when any step fails.
  VRAXAPI_HANDLE EnableAtLevel(int32_t level) {
    const std::u16string ini = vrax_test::SampleDriverDirectory() + u"\\QX19D172.ini";
    EXPECT_TRUE(WritePrivateProfileStringW(u"VRAXAPI", u"VRAXAPIVer", u"16", ini.c_str()));
    EXPECT_EQ(checkApiVer_(PrinterNameA().c_str()), VRAXAPI_LEVEL_MAX);
    const VRAXAPI_HANDLE h = Enable();
    EXPECT_NE(h, 0u);
    const VRAXAPI_INIT init{0, level};
    EXPECT_EQ(h ? init_(h, &init) : 0, 1);
    return HasFailure() ? 0 : h;
  }

  HMODULE exc_ = nullptr;
  VRAXAPI_PFN_CheckAPIVer checkApiVer_ = nullptr;
  VRAXAPI_PFN_Enable enable_ = nullptr;
  VRAXAPI_PFN_Init init_ = nullptr;
  VRAXAPI_PFN_GetCaps getCaps_ = nullptr;
  VRAXAPI_PFN_SetStatus setStatus_ = nullptr;
  VRAXAPI_PFN_GetStatus getStatus_ = nullptr;
  VRAXAPI_PFN_GetDevmode getDevmode_ = nullptr;
  VRAXAPI_PFN_GetDevmodeEx getDevmodeEx_ = nullptr;
  VRAXAPI_PFN_SaveQualityData saveQuality_ = nullptr;
  VRAXAPI_PFN_RestoreQualityData restoreQuality_ = nullptr;
  VRAXAPI_PFN_GetLastError getLastError_ = nullptr;
  VRAXAPI_PFN_Disable disable_ = nullptr;

 private:
  template <class Fn>
  void Resolve(Fn& fn, const char* name) {
    fn = reinterpret_cast<Fn>(GetProcAddress(exc_, name));
    EXPECT_NE(fn, nullptr) << name << " is not exported";
  }

  std::vector<VRAXAPI_HANDLE> opened_;
};

// The sample printer and an in-process context of it as the interface creates one (the test
// program's own build of the common library, the interface's creation flag), released and
// purged from the context cache at the end of the test. It has no ApiState and no handle: a
// test that needs them builds them.
class ApiModelContext : public vrax_test::SamplePrinterTest {
 protected:
  void SetUp() override {
    SamplePrinterTest::SetUp();
    if (HasFatalFailure()) return;
    ctx_ = EnvCreateContext(printer_, printer_, kEnvFlagApiHandle);
    ASSERT_NE(ctx_, nullptr);
  }
  void TearDown() override {
    if (ctx_) EnvReleaseContext(ctx_);
    ctx_ = nullptr;
    EnvPurgeContextCache(1);
    SamplePrinterTest::TearDown();
  }

  // The settings ini's folder, which an install with its hooks makes and the sample printer
  // (installed without them) lacks: a test that writes the settings ini makes it first.
  void MakeSettingsFolder() {
    std::u16string folder = EnvGetSettingsIniPath(ctx_);
    folder.resize(folder.rfind(u'\\'));
    CreateDirectoryW(folder.c_str(), nullptr);
  }

  DriverContext* ctx_ = nullptr;
};

// ---- The settings session's exports ----

// The exports of the settings session, by name.
inline constexpr const char* kExcExportNames[] = {
    "ExcGetExclusive",     "ExcFreeExclusive",    "ExcSetCommandBase",   "ExcUpdateCommand",
    "ExcGetCommandBase",   "ExcGetCommandChange", "ExcGetCommandValue",  "ExcGetPrinterOption",
    "ExcGetPrinterValue",  "ExcGetWaterMarkList", "ExcGetDriverDevmode", "ExcGetIniFileName",
};

// VRAXEXC.DLL with the settings session's exports resolved as an application resolves them.
class ExcLibraryTest : public ApiLibraryTest {
 protected:
  void SetUp() override {
    ApiLibraryTest::SetUp();
    if (HasFatalFailure()) return;
    ResolveExc(getExclusive_, "ExcGetExclusive");
    ResolveExc(freeExclusive_, "ExcFreeExclusive");
    ResolveExc(setCommandBase_, "ExcSetCommandBase");
    ResolveExc(updateCommand_, "ExcUpdateCommand");
    ResolveExc(getCommandBase_, "ExcGetCommandBase");
    ResolveExc(getCommandChange_, "ExcGetCommandChange");
    ResolveExc(getCommandValue_, "ExcGetCommandValue");
    ResolveExc(getPrinterOption_, "ExcGetPrinterOption");
    ResolveExc(getPrinterValue_, "ExcGetPrinterValue");
    ResolveExc(getWaterMarkList_, "ExcGetWaterMarkList");
    ResolveExc(getDriverDevmode_, "ExcGetDriverDevmode");
    ResolveExc(getIniFileName_, "ExcGetIniFileName");
    ASSERT_FALSE(HasFailure()) << "the library lacks session exports";
  }
  void TearDown() override {
    if (freeExclusive_) {
      for (VRAXEXC_SESSION* s : sessions_) freeExclusive_(s);
    }
    sessions_.clear();
    ApiLibraryTest::TearDown();
  }

  // A session on the sample printer (or another name), freed at the end of the test.
  VRAXEXC_SESSION* OpenSession() { return OpenSession(PrinterNameA()); }
  VRAXEXC_SESSION* OpenSession(const std::string& name) {
    VRAXEXC_SESSION* s = getExclusive_(name.c_str());
    if (s) sessions_.push_back(s);
    return s;
  }
  // Frees a session the test opened before the end of the test.
  void CloseSession(VRAXEXC_SESSION* s) {
    std::erase(sessions_, s);
    freeExclusive_(s);
  }

  VRAXEXC_PFN_GetExclusive getExclusive_ = nullptr;
  VRAXEXC_PFN_FreeExclusive freeExclusive_ = nullptr;
  VRAXEXC_PFN_SetCommandBase setCommandBase_ = nullptr;
  VRAXEXC_PFN_UpdateCommand updateCommand_ = nullptr;
  VRAXEXC_PFN_GetCommandBase getCommandBase_ = nullptr;
  VRAXEXC_PFN_GetCommandChange getCommandChange_ = nullptr;
  VRAXEXC_PFN_GetCommandValue getCommandValue_ = nullptr;
  VRAXEXC_PFN_GetPrinterOption getPrinterOption_ = nullptr;
  VRAXEXC_PFN_GetPrinterValue getPrinterValue_ = nullptr;
  VRAXEXC_PFN_GetWaterMarkList getWaterMarkList_ = nullptr;
  VRAXEXC_PFN_GetDriverDevmode getDriverDevmode_ = nullptr;
  VRAXEXC_PFN_GetIniFileName getIniFileName_ = nullptr;

 private:
  template <class Fn>
  void ResolveExc(Fn& fn, const char* name) {
    fn = reinterpret_cast<Fn>(GetProcAddress(exc_, name));
    EXPECT_NE(fn, nullptr) << name << " is not exported";
  }

  std::vector<VRAXEXC_SESSION*> sessions_;
};

}  // namespace api_test
