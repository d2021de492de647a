// The text commands of a page as the printer draws them: glyph bitmaps the driver downloaded
// (kept for the page under the font select in force), the printer's own fonts from character
// codes, and character outlines. The printer's fonts are not ours: its faces are drawn with the
// Debian font files of the same names through FreeType.
#pragma once

#include <cairo.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "tools/jobdecode/jd_opcodes.h"
#include "tools/jobdecode/jd_reader.h"

// What a page lends its text: the Cairo context (page scale and clip in force), the page size in
// dots, the text colour set as the source (the foreground under the raster operation), and the
// page's notes.
struct JdTextPage {
  cairo_t* cr = nullptr;
  int64_t dots_w = 0, dots_h = 0;
  std::function<void()> source;
  std::function<void(std::string)> note;
};

// The file a device font's face name (the Shift-JIS bytes of a font select) is drawn with;
// `held` false when the printer has no such face and a stand-in is used.
const char* JdDeviceFaceFile(const std::string& face, bool* held);

// The text state of one page: the font select in force and the glyphs downloaded since the page
// began.
class JdTextRenderer {
 public:
  JdTextRenderer();
  ~JdTextRenderer();
  JdTextRenderer(const JdTextRenderer&) = delete;
  JdTextRenderer& operator=(const JdTextRenderer&) = delete;
  // Draws or takes note of the text command (80 to 87) at stream offset `at` of `s`.
  void Command(const JdStream& s, uint64_t at, const JdCommand& c, const JdTextPage& page);

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};
