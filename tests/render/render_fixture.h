// In-process tests of the renderer: the sample printer installed and open, and the static copy
// of the common library attached as a loaded module would be (its module handle is otherwise
// null, and the renderer refuses to enable a PDEV without one).
#pragma once

#include "common/store/env_process.h"
#include "tests/support/sample_printer.h"

namespace vrax_render_test {

class RenderTest : public vrax_test::SamplePrinterTest {
 protected:
  void SetUp() override {
    SamplePrinterTest::SetUp();
    EnvProcessAttach(reinterpret_cast<HINSTANCE>(&module_tag_));
  }
  void TearDown() override {
    EnvProcessDetach();
    SamplePrinterTest::TearDown();
  }

 private:
  static inline int module_tag_ = 0;
};

}  // namespace vrax_render_test
