// A machine with the sample printer for the context suites: every test starts and ends with
// empty reuse tables, the real clock, the shared-folder switch off and no cached model image,
// so a context never outlives the machine it was made on.
#pragma once

#include <gtest/gtest.h>

#include "common/model/mdl_load.h"
#include "common/store/env_context.h"
#include "common/store/env_context_cache.h"
#include "tests/support/sample_printer.h"
#include "vxp/system.h"

namespace env_test {

class ContextTest : public vrax_test::SamplePrinterTest {
 protected:
  void SetUp() override {
    vrax_test::SamplePrinterTest::SetUp();
    EnvPurgeContextCache(1);
    baseline_ = EnvGetLiveContextCount();
  }
  void TearDown() override {
    EnvPurgeContextCache(1);
    EXPECT_EQ(EnvGetLiveContextCount(), baseline_) << "a context was not destroyed";
    EnvFailContextStep(0);
    VxpClearTickOverride();
    g_EnvSharedFolderSwitch = 0;
    MdlFreeModelCache();
    vrax_test::SamplePrinterTest::TearDown();
  }
  // Contexts alive beyond those of the test's start.
  int32_t Live() const { return EnvGetLiveContextCount() - baseline_; }

  int32_t baseline_ = 0;
};

// The same machine with a UI-build context of the sample printer open as ctx_.
class OpenContextTest : public ContextTest {
 protected:
  void SetUp() override {
    ContextTest::SetUp();
    ctx_ = EnvCreateContext(printer_, printer_, kEnvFlagUi);
    ASSERT_NE(ctx_, nullptr);
  }
  void TearDown() override {
    if (ctx_) EnvReleaseContextWithType(ctx_, kEnvReleaseDestroy);
    ctx_ = nullptr;
    ContextTest::TearDown();
  }

  DriverContext* ctx_ = nullptr;
};

}  // namespace env_test
