// PNG writing of 8-bit RGB images row by row, through libpng. Shared by the graphics engine and
// the job decoder's page previews; needs nothing of the platform (the decoder's fuzz target links
// it alone).
#pragma once

#include <cstdint>

// Fills one row of 3 * width bytes (R, G, B) for row y (top-down).
using PngRowFiller = void (*)(const void* context, uint32_t y, uint8_t* rgb);

// Writes a width x height image as the file at a Linux path. False when the file cannot be
// written, libpng fails (the file then holds a partial image) or a size is zero.
bool PngWriteRgbRows(const char* linux_path, uint32_t width, uint32_t height, PngRowFiller fill,
                     const void* context);
