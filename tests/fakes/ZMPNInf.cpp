// Fake print-notification library, installed into a test machine's system directory as
// "ZMPNInf.dll". Skeleton: both entries log their call and answer failure (1); the scripting
// exports are accepted and not yet used.
#include <type_traits>

#include "common/base/pn_interface.h"
#include "tests/fakes/fake_log.h"
#include "tests/fakes/fake_script.h"

namespace {
fake::CallLog g_log;
}  // namespace

VRAX_EXPORT DWORD ZMGetPrintNotificationCapability(const char* printer, DWORD* mask) {
  g_log.Add(std::string("cap ") + (printer ? printer : ""));
  if (mask) *mask = 0;
  return 1;
}

VRAX_EXPORT DWORD ZMGetPrintNotificationValue(DWORD* mask) {
  g_log.Add("value");
  if (mask) *mask = 0;
  return 1;
}

VRAX_EXPORT void FakeReset() { g_log.Clear(); }

VRAX_EXPORT DWORD FakeLog(char* out, DWORD size) { return g_log.Copy(out, size); }

// Will keep the printer's answers for the two entries.
VRAX_EXPORT void FakePnSet(const char*, DWORD, DWORD, DWORD, DWORD) {}

// Will make the library lack the named entry.
VRAX_EXPORT void FakePnHideEntry(const char*) {}

// The types the scripting header promises.
static_assert(std::is_same_v<decltype(&FakePnSet), FakePnSetFn>);
static_assert(std::is_same_v<decltype(&FakePnHideEntry), FakePnHideEntryFn>);
static_assert(std::is_same_v<decltype(&FakeReset), FakeResetFn>);
static_assert(std::is_same_v<decltype(&FakeLog), FakeLogFn>);
static_assert(std::is_same_v<decltype(&ZMGetPrintNotificationCapability),
                             PFN_ZMGetPrintNotificationCapability>);
static_assert(std::is_same_v<decltype(&ZMGetPrintNotificationValue),
                             PFN_ZMGetPrintNotificationValue>);
