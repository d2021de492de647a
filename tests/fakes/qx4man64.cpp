// Fake bidirectional printer library, installed into a test machine's driver directory as
// "qx4man64.dll". Skeleton: the initialise export logs "init" and fails (FALSE, last error
// ERROR_CALL_NOT_IMPLEMENTED), so no slot is ever handed out; the scripting exports are
// accepted and not yet used.
#include <type_traits>

#include "common/base/bidi_interface.h"
#include "tests/fakes/fake_log.h"
#include "tests/fakes/fake_script.h"
#include "vxp/errors.h"

namespace {
fake::CallLog g_log;
}  // namespace

VRAX_EXPORT BOOL NorvaneInitializeBidiApiV2W(BidiApiOps*) {
  g_log.Add("init");
  SetLastError(ERROR_CALL_NOT_IMPLEMENTED);
  return FALSE;
}

VRAX_EXPORT void FakeReset() { g_log.Clear(); }

VRAX_EXPORT DWORD FakeLog(char* out, DWORD size) { return g_log.Copy(out, size); }

// Will keep the printer's supported flag and model name.
VRAX_EXPORT void FakeBidiSetPrinter(LPCWSTR, int, LPCWSTR) {}

// Will keep the bytes and the returned count of a data code.
VRAX_EXPORT void FakeBidiSetData(LPCWSTR, DWORD, const void*, DWORD, int32_t) {}

// Will make the sizing read of a data code report the given size.
VRAX_EXPORT void FakeBidiSetNeeded(LPCWSTR, DWORD, DWORD) {}

// Will keep a second-level item.
VRAX_EXPORT void FakeBidiSetSecond(LPCWSTR, DWORD, const void*, DWORD, BOOL, DWORD) {}

// Will make a slot (or the initialise export) fail.
VRAX_EXPORT void FakeBidiFail(DWORD, DWORD) {}

// Will make the data read sleep first.
VRAX_EXPORT void FakeBidiSetDelay(DWORD) {}

// The types the scripting header promises.
static_assert(std::is_same_v<decltype(&NorvaneInitializeBidiApiV2W), PFN_BidiInitialize>);
static_assert(std::is_same_v<decltype(&FakeReset), FakeResetFn>);
static_assert(std::is_same_v<decltype(&FakeLog), FakeLogFn>);
static_assert(std::is_same_v<decltype(&FakeBidiSetPrinter), FakeBidiSetPrinterFn>);
static_assert(std::is_same_v<decltype(&FakeBidiSetData), FakeBidiSetDataFn>);
static_assert(std::is_same_v<decltype(&FakeBidiSetNeeded), FakeBidiSetNeededFn>);
static_assert(std::is_same_v<decltype(&FakeBidiSetSecond), FakeBidiSetSecondFn>);
static_assert(std::is_same_v<decltype(&FakeBidiFail), FakeBidiFailFn>);
static_assert(std::is_same_v<decltype(&FakeBidiSetDelay), FakeBidiSetDelayFn>);
