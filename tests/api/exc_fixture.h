// Fixture of the settings session's in-process tests: a session record built by hand around a
// context of the sample printer (the session's creation flag), so that the text, syntax and
// engine routines can be called directly without the exports. The exports' own tests load
// VRAXEXC.DLL as an application does.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "common/store/env_context.h"
#include "common/store/env_context_cache.h"
#include "common/store/env_memory.h"
#include "exclude/exc_session.h"
#include "exclude/exc_text.h"
#include "tests/support/sample_printer.h"

namespace exc_test {

class ExcSessionTest : public vrax_test::SamplePrinterTest {
 protected:
  void SetUp() override {
    SamplePrinterTest::SetUp();
    if (HasFatalFailure()) return;
    s_.context = EnvCreateContext(printer_, printer_, kEnvFlagSession);
    ASSERT_NE(s_.context, nullptr);
    s_.printer = printer_;
    s_.slotCount = kExcSlotCount;
    s_.slotSet = static_cast<uint8_t*>(EnvAllocZeroed(kExcSlotCount));
    s_.slotValue = static_cast<int32_t*>(EnvAllocZeroed(kExcSlotCount * 4));
    ASSERT_TRUE(s_.slotSet && s_.slotValue);
  }
  void TearDown() override {
    EnvFreeMemory(s_.slotSet);
    EnvFreeMemory(s_.slotValue);
    EnvFreeMemory(s_.baseText);
    EnvFreeMemory(s_.changeText);
    if (s_.context) EnvReleaseContext(s_.context);
    s_ = ExcSession{};
    EnvPurgeContextCache(1);
    SamplePrinterTest::TearDown();
  }

  // Marks the slot of item id as held with value (no item is written).
  void HoldSlot(uint32_t id, int32_t value) {
    s_.slotSet[id - 1] = 1;
    s_.slotValue[id - 1] = value;
  }
  // Stores text (with its NUL) as the session's base text.
  void SetBase(const std::string& text) {
    EnvFreeMemory(s_.baseText);
    s_.baseLength = static_cast<int32_t>(text.size() + 1);
    s_.baseText = static_cast<char*>(EnvAllocZeroed(s_.baseLength));
    ASSERT_NE(s_.baseText, nullptr);
    text.copy(s_.baseText, text.size());
  }

  ExcSession s_{};
};

// An ExcText freed at the end of the scope.
struct ScopedText {
  ExcText t{};
  ScopedText() { EXPECT_EQ(ExcTextInit(&t), 0); }
  ~ScopedText() { ExcTextFree(&t); }
  std::string str() const { return t.text ? std::string(t.text, t.text + t.length) : std::string(); }
};

}  // namespace exc_test
