// Bitmap files and resource modules made by a test: a .bmp of any header, table and rows, and
// a resource module of such pictures written into the test machine and loaded as data.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/test_machine.h"
#include "vxp/gdi_user.h"
#include "vxp/errors.h"
#include "vxp/module.h"

namespace pg_test {

inline void PutU16(std::string* s, size_t at, uint16_t v) { std::memcpy(&(*s)[at], &v, 2); }
inline void PutU32(std::string* s, size_t at, uint32_t v) { std::memcpy(&(*s)[at], &v, 4); }

// A bitmap file. rows are given top row first, one palette index (or, for 24 bits, one
// COLORREF) per pixel; they are stored bottom-up. Fields may be changed after Build() through
// the offsets of the file (14 + header field offset).
struct BmpLayout {
  int width = 0;
  int height = 0;
  int bits = 8;
  std::vector<COLORREF> table;               // bit counts of 8 or fewer
  std::vector<std::vector<uint32_t>> rows;   // top row first
  uint32_t clrUsed = 0;                      // 0: the whole table is written as 2^bits entries
  uint32_t gap = 0;                          // bytes between the table and the pixels
};

inline std::string BuildBmp(const BmpLayout& layout) {
  const uint32_t entries =
      layout.bits <= 8 ? (layout.clrUsed ? layout.clrUsed : (1u << layout.bits)) : 0;
  const uint32_t row_bytes = ((layout.width * layout.bits + 31) / 32) * 4;
  const uint32_t bits_offset = 14 + 40 + 4 * entries + layout.gap;
  std::string out(bits_offset + row_bytes * layout.height, '\0');
  out[0] = 'B';
  out[1] = 'M';
  PutU32(&out, 2, static_cast<uint32_t>(out.size()));
  PutU32(&out, 10, bits_offset);
  PutU32(&out, 14, 40);
  PutU32(&out, 18, static_cast<uint32_t>(layout.width));
  PutU32(&out, 22, static_cast<uint32_t>(layout.height));
  PutU16(&out, 26, 1);
  PutU16(&out, 28, static_cast<uint16_t>(layout.bits));
  PutU32(&out, 46, layout.clrUsed);
  for (uint32_t i = 0; i < entries && i < layout.table.size(); ++i) {
    const COLORREF c = layout.table[i];
    out[54 + 4 * i] = static_cast<char>(GetBValue(c));
    out[55 + 4 * i] = static_cast<char>(GetGValue(c));
    out[56 + 4 * i] = static_cast<char>(GetRValue(c));
  }
  for (int y = 0; y < layout.height && y < static_cast<int>(layout.rows.size()); ++y) {
    const size_t row_at = bits_offset + row_bytes * (layout.height - 1 - y);
    for (int x = 0; x < layout.width && x < static_cast<int>(layout.rows[y].size()); ++x) {
      const uint32_t v = layout.rows[y][x];
      auto* p = reinterpret_cast<uint8_t*>(&out[row_at]);
      switch (layout.bits) {
        case 4:
          p[x / 2] |= static_cast<uint8_t>(x % 2 ? v & 0xF : (v & 0xF) << 4);
          break;
        case 8:
          p[x] = static_cast<uint8_t>(v);
          break;
        case 24:
          p[3 * x] = GetBValue(v);
          p[3 * x + 1] = GetGValue(v);
          p[3 * x + 2] = GetRValue(v);
          break;
        default:
          ADD_FAILURE() << "bit count not built by the test";
      }
    }
  }
  return out;
}

// A resource module of bitmaps (id, file bytes) at a Windows path of the machine, loaded as
// data; null (and a test failure) when it does not load.
inline HMODULE WritePictureModule(const vrax_test::TestMachine& machine,
                                  const std::u16string& folder, const std::u16string& name,
                                  const std::vector<std::pair<int, std::string>>& bitmaps) {
  std::string text = "VXPRES 1\n";
  for (const auto& [id, bytes] : bitmaps) {
    const std::string file = "p" + std::to_string(id) + ".bmp";
    const std::u16string wide(file.begin(), file.end());
    vrax_test::TestMachine::WriteFile(machine.Map((folder + u"\\" + wide).c_str()), bytes);
    text += "BITMAP " + std::to_string(id) + " \"" + file + "\"\n";
  }
  const std::u16string path = folder + u"\\" + name;
  vrax_test::TestMachine::WriteFile(machine.Map(path.c_str()), text);
  HMODULE module = LoadLibraryExW(path.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
  EXPECT_NE(module, nullptr) << "picture module does not load: " << GetLastError();
  return module;
}

}  // namespace pg_test
