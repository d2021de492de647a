// libFuzzer target: arbitrary bytes as a resource module in our VXPRES text format (a data
// file beside it for RCDATA entries that name one), loaded, then its strings read wide and
// ANSI into small buffers, and resources found, loaded, locked and sized, ids and buffer sizes
// drawn from the input. Any crash or sanitizer report is a finding. Owns one temporary
// stand-in machine.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "fuzz/fuzz_input.h"
#include "vxp/file.h"
#include "vxp/errors.h"
#include "vxp/module.h"

namespace {

constexpr const WCHAR* kModule = u"C:\\RES\\FUZZ.DLL";
std::string g_module;  // its Linux path

const WCHAR* IdOrName(unsigned id) {
  static const WCHAR* const kNames[] = {u"LOGO", u"#5", u"MyType", u"", u"#0"};
  return id % 3 == 0 ? kNames[id % 5] : MAKEINTRESOURCEW(id % 300);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::MakeMachine("vrax-fuzz-res");
  CreateDirectoryW(u"C:\\RES", nullptr);
  CreateDirectoryW(u"C:\\RES\\SUB", nullptr);
  char path[4096];
  if (VxpMapPath(u"C:\\RES\\SUB\\DATA.BIN", path, sizeof path) == 0) std::abort();
  static const uint8_t kData[] = {1, 2, 3, 4};
  fuzz::PutFile(path, kData, sizeof kData);
  if (VxpMapPath(kModule, path, sizeof path) == 0) std::abort();
  g_module = path;
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::Draw draw(data, size, 12);
  fuzz::PutFile(g_module, data, size);
  DWORD line = 0;
  const DWORD whole = VxpCheckResourceFile(kModule, &line);
  const bool as_data = (draw.Next() & 1) != 0;
  HMODULE m = LoadLibraryExW(kModule, nullptr, as_data ? LOAD_LIBRARY_AS_DATAFILE : 0);
  // A file that reads whole also reads as strings only (a data-file load).
  if (m == nullptr && as_data && whole == ERROR_SUCCESS) std::abort();
  if (m == nullptr) return 0;
  for (int i = 0; i < 3; ++i) {
    unsigned id = draw.Next() | (draw.Next() << 8);
    WCHAR wide[16];
    char ansi[16];
    LoadStringW(m, id, wide, static_cast<int>(draw.Next() % 17));
    LoadStringA(m, id, ansi, static_cast<int>(draw.Next() % 17));
    const WCHAR* pointer = nullptr;
    LoadStringW(m, id, reinterpret_cast<LPWSTR>(&pointer), 0);
  }
  for (int i = 0; i < 2; ++i) {
    HRSRC r = FindResourceW(m, IdOrName(draw.Next()), IdOrName(draw.Next()));
    if (r == nullptr) r = FindResourceExW(m, RT_RCDATA, IdOrName(draw.Next()), 0);
    if (r == nullptr) continue;
    HGLOBAL g = LoadResource(m, r);
    const volatile BYTE* bytes = static_cast<const BYTE*>(LockResource(g));
    DWORD n = SizeofResource(m, r);
    if (bytes != nullptr && n > 0) (void)bytes[n - 1];
    FreeResource(g);
  }
  FreeLibrary(m);
  return 0;
}
