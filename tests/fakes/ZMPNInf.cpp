// Fake print-notification library, installed into a test machine's system directory as
// "ZMPNInf.dll". The answers are scripted per printer (FakePnSet); a printer without a script
// is unknown to the library (capability result 1). The value entry takes no printer: it
// answers for the printer this thread last asked the capability of (none: result 1), the way
// the driver calls the two in a row. Built a second time without the value entry
// (ZMPNInfNoValue.cpp), for a library that lacks one of the two.
#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <type_traits>

#include "common/base/pn_interface.h"
#include "tests/fakes/fake_log.h"
#include "tests/fakes/fake_script.h"

namespace {

struct PrinterAnswers {
  DWORD capResult;
  DWORD capMask;
  DWORD valueResult;
  DWORD valueMask;
};

fake::CallLog g_log;
std::mutex g_lock;  // guards g_printers
std::map<std::string, PrinterAnswers> g_printers;
// Plain data: a thread_local with a destructor would keep the library from ever unloading.
thread_local char t_last_printer[260];
thread_local bool t_asked = false;

}  // namespace

VRAX_EXPORT DWORD ZMGetPrintNotificationCapability(const char* printer, DWORD* mask) {
  const std::string name = printer ? printer : "";
  g_log.Add("cap " + name);
  std::strncpy(t_last_printer, name.c_str(), sizeof t_last_printer - 1);
  t_asked = true;
  std::lock_guard<std::mutex> guard(g_lock);
  auto it = g_printers.find(name);
  if (it == g_printers.end() || !mask) return 1;
  if (it->second.capResult == 0) *mask = it->second.capMask;
  return it->second.capResult;
}

#if !defined(VRAX_FAKE_PN_WITHOUT_VALUE)
VRAX_EXPORT DWORD ZMGetPrintNotificationValue(DWORD* mask) {
  g_log.Add("value");
  if (!t_asked || !mask) return 1;
  std::lock_guard<std::mutex> guard(g_lock);
  auto it = g_printers.find(t_last_printer);
  if (it == g_printers.end()) return 1;
  if (it->second.valueResult == 0) *mask = it->second.valueMask;
  return it->second.valueResult;
}

static_assert(std::is_same_v<decltype(&ZMGetPrintNotificationValue),
                             PFN_ZMGetPrintNotificationValue>);
#endif

VRAX_EXPORT void FakeReset() {
  g_log.Clear();
  t_asked = false;
  std::lock_guard<std::mutex> guard(g_lock);
  g_printers.clear();
}

VRAX_EXPORT DWORD FakeLog(char* out, DWORD size) { return g_log.Copy(out, size); }

VRAX_EXPORT void FakePnSet(const char* printer, DWORD cap_result, DWORD cap_mask,
                           DWORD value_result, DWORD value_mask) {
  std::lock_guard<std::mutex> guard(g_lock);
  g_printers[printer ? printer : ""] = {cap_result, cap_mask, value_result, value_mask};
}

// The types the scripting header promises.
static_assert(std::is_same_v<decltype(&FakePnSet), FakePnSetFn>);
static_assert(std::is_same_v<decltype(&FakeReset), FakeResetFn>);
static_assert(std::is_same_v<decltype(&FakeLog), FakeLogFn>);
static_assert(std::is_same_v<decltype(&ZMGetPrintNotificationCapability),
                             PFN_ZMGetPrintNotificationCapability>);
