// The print-notification probe against the fake notification library ZMPNInf (and its build
// without the value entry).
#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <string>

#include "common/items/itm_ids.h"
#include "common/items/itm_store.h"
#include "tests/plugins/plugin_fixture.h"
#include "ui64/setup/common/inst_services.h"

namespace {

// The four items in the order support complete, support error, complete, error.
using Items = std::array<uint64_t, 4>;
// Index i here is index i of Items, so both orders must change together or SetItems and GetItems
// pair values with the wrong items.
constexpr uint32_t kItemIds[] = {
    kItmId_vdmSupportFunc2SelectJobComplete, kItmId_vdmSupportFunc2SelectJobErr,
    kItmId_vdmFunc2SelectJobComplete, kItmId_vdmFunc2SelectJobErr};

class PrintNotifyTest : public plugin_test::PluginTest {
 protected:
  std::u16string LibraryPath() const {
    WCHAR system[MAX_PATH] = {};
    const UINT n = GetSystemDirectoryW(system, MAX_PATH);
    // The count GetSystemDirectoryW returns on success leaves out the terminating null, so n is
    // the exact string length.
    return std::u16string(system, n) + u"\\ZMPNInf.dll";
  }
  void SetItems(const Items& values) {
    for (size_t i = 0; i < 4; ++i) ItmSetValue(ctx_, kItemIds[i], values[i]);
  }
  Items GetItems() const {
    Items values = {};
    for (size_t i = 0; i < 4; ++i) values[i] = ItmGetValue(ctx_, kItemIds[i], nullptr);
    return values;
  }
};

TEST_F(PrintNotifyTest, AnswersBecomeTheNotificationItems) {
  enum Library { kAbsent, kPresent, kWithoutValue };
  struct Case {
    const char* name;
    Library library;
    // A result of 0 accepts the call and any other refuses it. In both masks bit 0 stands for
    // complete and bit 1 for error.
    DWORD capResult, capMask, valueResult, valueMask;
    uint32_t flags;
    Items before, after;
  };
  // A refused capability clears both support items and leaves the other two alone: with value mask
  // 3, {1, 1, 1, 0} still ends as {0, 0, 1, 0}. Only the two low bits count, so value mask 0xFD
  // gives complete 1 and error 0.
  const Case cases[] = {
      {"no library", kAbsent, 0, 0, 0, 0, 0, {1, 1, 1, 1}, {0, 0, 1, 1}},
      {"error only", kPresent, 0, 2, 0, 3, 0, {0, 0, 0, 0}, {0, 1, 1, 1}},
      {"capability only keeps values", kPresent, 0, 3, 0, 0, kPlgProbeCapabilityOnly,
       {0, 0, 1, 1}, {1, 1, 1, 1}},
      {"capability refused", kPresent, 5, 3, 0, 3, 0, {1, 1, 1, 0}, {0, 0, 1, 0}},
      {"value refused after capability", kPresent, 0, 1, 7, 3, 0, {0, 0, 0, 1}, {1, 0, 0, 1}},
      {"an entry missing", kWithoutValue, 0, 3, 0, 3, 0, {1, 1, 0, 0}, {0, 0, 0, 0}},
      {"bits beyond the two ignored", kPresent, 0, 0xFC, 0, 0xFD, 0, {1, 1, 0, 0}, {0, 0, 1, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    pn_.Release();
    // The machine is shared by all cases, so a copy left by an earlier one would be found by a
    // kAbsent case.
    std::filesystem::remove(machine_.Map(LibraryPath().c_str()));
    if (c.library != kAbsent) {
      ASSERT_TRUE(pn_.Install(machine_, LibraryPath(),
                              c.library == kPresent ? "ZMPNInf.so" : kFakePnNoValueFile));
      // Scripting comes after Install, which resets the fake.
      auto set = pn_.Get<FakePnSetFn>(kFakePnSetName);
      ASSERT_NE(set, nullptr);
      set("Sample", c.capResult, c.capMask, c.valueResult, c.valueMask);
    }
    // Overwrites what the previous case left, so kept values can be told from written ones.
    SetItems(c.before);
    PlgProbePrintNotification(ctx_, c.flags);
    EXPECT_EQ(GetItems(), c.after);
  }
}

TEST_F(PrintNotifyTest, CapabilityIsAskedByTheAnsiPrinterName) {
  ASSERT_TRUE(InstallPn());
  auto set = pn_.Get<FakePnSetFn>(kFakePnSetName);
  ASSERT_NE(set, nullptr);
  set("Sample", 0, 3, 0, 3);
  PlgProbePrintNotification(ctx_, kPlgProbeCapabilityOnly);
  EXPECT_EQ(pn_.Log(), "cap Sample;");
  PlgProbePrintNotification(ctx_, 0);
  // The log accumulates: the second probe asks the capability again before the value.
  EXPECT_EQ(pn_.Log(), "cap Sample;cap Sample;value;");
}

}  // namespace
