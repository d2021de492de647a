#include "platform/png/png_rows.h"

#include <png.h>

#include <cstdio>
#include <vector>

namespace {

// libpng reports a failure by a jump back here: only plain values live in this frame, the row
// buffer is the caller's.
bool WriteRows(FILE* file, uint32_t width, uint32_t height, PngRowFiller fill,
               const void* context, uint8_t* row) {
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  if (!info) {
    png_destroy_write_struct(&png, nullptr);
    return false;
  }
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return false;
  }
  png_init_io(png, file);
  png_set_IHDR(png, info, width, height, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  // Written to be looked at, not kept: the fastest deflate over rows kept as their difference
  // to the row above (mostly zeros on a page) writes a page about four times as fast as the
  // library's defaults, in a file about twice as large.
  png_set_compression_level(png, 1);
  png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_UP);
  png_write_info(png, info);
  for (uint32_t y = 0; y < height; ++y) {
    fill(context, y, row);
    png_write_row(png, row);
  }
  png_write_end(png, info);
  png_destroy_write_struct(&png, &info);
  return true;
}

}  // namespace

bool PngWriteRgbRows(const char* linux_path, uint32_t width, uint32_t height, PngRowFiller fill,
                     const void* context) {
  if (!linux_path || !fill || width == 0 || height == 0) return false;
  std::vector<uint8_t> row(static_cast<size_t>(width) * 3);
  FILE* file = std::fopen(linux_path, "wb");
  if (!file) return false;
  bool ok = WriteRows(file, width, height, fill, context, row.data());
  ok = std::fclose(file) == 0 && ok;
  return ok;
}
