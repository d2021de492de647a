// A job's one page drawn the way the printer would print it, for the tests that compare the
// printer's picture with the engine's own drawing of the same calls.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "gtest/gtest.h"
#include "tools/jobdecode/jd_reader.h"
#include "tools/jobdecode/jd_render.h"

namespace vrax_render_test {

// Decodes `job` and draws its page into `out`. Fails the test when the job does not decode
// cleanly or holds other than one page, and when the drawing left a note (something not drawn).
inline void DrawOnlyPage(const std::vector<uint8_t>& job, JdPageImage* out) {
  JdResult decoded;
  ASSERT_TRUE(JdDecode(job.data(), job.size(), &decoded))
      << decoded.error_reason << " at " << decoded.error_offset;
  std::vector<JdPageImage> pages;
  ASSERT_TRUE(JdRenderJob(job.data(), job.size(), decoded, JdRenderOptions(), &pages));
  ASSERT_EQ(pages.size(), 1u);
  EXPECT_TRUE(pages[0].notes.empty()) << pages[0].notes[0];
  *out = std::move(pages[0]);
}

}  // namespace vrax_render_test
