// Renders the pages of a decoded job to pixels through Cairo, keeping the printer's drawing
// state per page. Reads the bytes as the format describes them; knows nothing of the driver.
#pragma once

#include <cairo.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "tools/jobdecode/jd_opcodes.h"
#include "tools/jobdecode/jd_reader.h"

struct JdRenderOptions {
  double scale = 1.0;  // 1 pixel per printer dot
};

struct JdPageImage {
  int page = 0;
  int width = 0;
  int height = 0;
  std::vector<uint32_t> argb;      // CAIRO_FORMAT_RGB24, width * height, rows top-down
  std::vector<std::string> notes;  // approximations, commands not drawn
};

// Renders every page of a decoded job (clean or not: pages up to the error). False only when
// Cairo fails.
bool JdRenderJob(const uint8_t* data, size_t size, const JdResult& result,
                 const JdRenderOptions& options, std::vector<JdPageImage>* pages);
// The same, one page at a time: `each` gets every page as soon as it is drawn (a long job
// need not be held in memory) and stops the rendering by answering false.
bool JdRenderPages(const uint8_t* data, size_t size, const JdResult& result,
                   const JdRenderOptions& options, const std::function<bool(JdPageImage&)>& each);
// Writes one page as a PNG file. False when it could not be written.
bool JdWritePng(const JdPageImage& page, const std::string& linux_path);

// The dash array of a dash mask (32 steps, the highest bit first, a set bit draws) with `unit`
// pixels a step: on, off, on... lengths, always an even count so the pattern repeats in phase.
// Empty for a solid line. False when the mask draws nothing.
bool JdDashes(uint32_t mask, unsigned unit, std::vector<double>* dashes);

// Adds the subpaths of a path command's body, stream offsets [from, end) of `s` (28.4
// coordinates), to the current path of `cr`, moved by (dx, dy) pixels; each closed when `close`.
void JdAddSubpaths(cairo_t* cr, const JdStream& s, uint64_t from, uint64_t end, double dx,
                   double dy, bool close);
