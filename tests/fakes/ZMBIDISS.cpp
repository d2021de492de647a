// Fake print-server management service, installed into a test machine's system directory as
// "ZMBIDISS.dll". Exports the fifteen entries the driver resolves (common/base/zm_interface.h)
// and the scripting block of tests/fakes/fake_script.h. Skeleton: every entry logs its name
// and answers 1 (failure) until the scripted server is built. Built a second time without
// "ZMRegFileGetData" (ZMBIDISSNoRegData.cpp), for a library that lacks an entry.
#include <type_traits>

#include "common/base/zm_interface.h"
#include "tests/fakes/fake_log.h"
#include "tests/fakes/fake_script.h"

namespace {

fake::CallLog g_log;

}  // namespace

VRAX_EXPORT DWORD ZMRegFileGetSize(uint64_t, DWORD, const char*, BYTE, const char*, DWORD*) {
  g_log.Add("ZMRegFileGetSize");
  return 1;
}

#if !defined(VRAX_FAKE_ZM_WITHOUT_REG_DATA)
VRAX_EXPORT DWORD ZMRegFileGetData() {
  g_log.Add("CALLED ZMRegFileGetData");
  return 1;
}
static_assert(std::is_same_v<decltype(&ZMRegFileGetData), ZmRegFileGetDataFn>);
#endif

VRAX_EXPORT DWORD ZMGetPrinterData(uint64_t, DWORD, const char*, const char*, const char*, DWORD,
                                   BYTE*) {
  g_log.Add("ZMGetPrinterData");
  return 1;
}

VRAX_EXPORT DWORD ZMGetPrinterDataSize(uint64_t, DWORD, const char*, const char*, const char*,
                                       DWORD*, DWORD*) {
  g_log.Add("ZMGetPrinterDataSize");
  return 1;
}

VRAX_EXPORT DWORD ZMDevmode(uint64_t, DWORD, const char*, DWORD, BYTE*) {
  g_log.Add("ZMDevmode");
  return 1;
}

VRAX_EXPORT DWORD ZMDevmodeSize(uint64_t, DWORD, const char*, DWORD*) {
  g_log.Add("ZMDevmodeSize");
  return 1;
}

VRAX_EXPORT DWORD ZMSetDevmode(DWORD, const WCHAR*, const WCHAR*, const WCHAR*, DWORD, DWORD) {
  g_log.Add("ZMSetDevmode");
  return 1;
}

VRAX_EXPORT DWORD ZMSaveDevmodeClear() {
  g_log.Add("CALLED ZMSaveDevmodeClear");
  return 1;
}

VRAX_EXPORT DWORD ZMGetDataFile(uint64_t, DWORD, const char*, const char*, DWORD, DWORD, DWORD) {
  g_log.Add("ZMGetDataFile");
  return 1;
}

VRAX_EXPORT DWORD ZMPrintConfigDisConnect(uint64_t, BYTE*, DWORD) {
  g_log.Add("ZMPrintConfigDisConnect");
  return 1;
}

VRAX_EXPORT DWORD ZMPrintConfigConnect() {
  g_log.Add("CALLED ZMPrintConfigConnect");
  return 1;
}

VRAX_EXPORT DWORD ZMPrintConfigConnectEx(DWORD, uint64_t*, BYTE*, BYTE*, DWORD*) {
  g_log.Add("ZMPrintConfigConnectEx");
  return 1;
}

VRAX_EXPORT DWORD ZMSaveInformationClear(const WCHAR*, DWORD) {
  g_log.Add("ZMSaveInformationClear");
  return 1;
}

VRAX_EXPORT DWORD ZMClientOSType(uint64_t, DWORD, OSVERSIONINFOW*) {
  g_log.Add("ZMClientOSType");
  return 1;
}

VRAX_EXPORT DWORD ZMGetServerType(const WCHAR*, DWORD, DWORD, WCHAR*, BYTE*) {
  g_log.Add("ZMGetServerType");
  return 1;
}

VRAX_EXPORT void FakeReset() { g_log.Clear(); }

VRAX_EXPORT DWORD FakeLog(char* out, DWORD size) { return g_log.Copy(out, size); }

// The types the interface and the scripting header promise.
static_assert(std::is_same_v<decltype(&ZMRegFileGetSize), ZmRegFileGetSizeFn>);
static_assert(std::is_same_v<decltype(&ZMGetPrinterData), ZmGetPrinterDataFn>);
static_assert(std::is_same_v<decltype(&ZMGetPrinterDataSize), ZmGetPrinterDataSizeFn>);
static_assert(std::is_same_v<decltype(&ZMDevmode), ZmDevmodeFn>);
static_assert(std::is_same_v<decltype(&ZMDevmodeSize), ZmDevmodeSizeFn>);
static_assert(std::is_same_v<decltype(&ZMSetDevmode), ZmSetDevmodeFn>);
static_assert(std::is_same_v<decltype(&ZMSaveDevmodeClear), ZmSaveDevmodeClearFn>);
static_assert(std::is_same_v<decltype(&ZMGetDataFile), ZmGetDataFileFn>);
static_assert(std::is_same_v<decltype(&ZMPrintConfigDisConnect), ZmPrintConfigDisConnectFn>);
static_assert(std::is_same_v<decltype(&ZMPrintConfigConnect), ZmPrintConfigConnectFn>);
static_assert(std::is_same_v<decltype(&ZMPrintConfigConnectEx), ZmPrintConfigConnectExFn>);
static_assert(std::is_same_v<decltype(&ZMSaveInformationClear), ZmSaveInformationClearFn>);
static_assert(std::is_same_v<decltype(&ZMClientOSType), ZmClientOSTypeFn>);
static_assert(std::is_same_v<decltype(&ZMGetServerType), ZmGetServerTypeFn>);
static_assert(std::is_same_v<decltype(&FakeReset), FakeResetFn>);
static_assert(std::is_same_v<decltype(&FakeLog), FakeLogFn>);
