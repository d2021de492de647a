// libFuzzer target: arbitrary bytes as a user's bitmap file (a watermark or stamp image),
// opened and loaded as the feature pages load it. Besides crashes and sanitizer reports, a
// finding is: a bitmap returned with a size of zero or beyond the loader's limits, or a size
// that differs from the bitmap's own. Owns one temporary stand-in machine.
// Seed: fuzz/seeds/dib.seed (a 4-bit 3 x 2 picture with a 16-colour table).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "fuzz/fuzz_input.h"
#include "ui64/pages/common/pg_services.h"
#include "vxp/file.h"
#include "vxp/gdi_user.h"

namespace {

constexpr WCHAR kFile[] = u"C:\\WINDOWS\\fuzz.bmp";
constexpr int32_t kMaxSide = 0x4000;
std::string g_path;  // its Linux path

void Check(bool ok) {
  if (!ok) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::MakeMachine("vrax-fuzz-dib");
  char path[4096];
  Check(VxpMapPath(kFile, path, sizeof path) != 0);
  g_path = path;
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::PutFile(g_path, data, size);
  int32_t width = -1;
  int32_t height = -1;
  HBITMAP bitmap = PgLoadDibFile(kFile, &width, &height);
  if (!bitmap) return 0;
  Check(width > 0 && width <= kMaxSide && height > 0 && height <= kMaxSide);
  BITMAP info{};
  Check(GetObjectW(bitmap, sizeof info, &info) == sizeof info);
  Check(info.bmWidth == width && info.bmHeight == height);
  DeleteObject(bitmap);
  return 0;
}
