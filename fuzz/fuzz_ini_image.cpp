// libFuzzer target: arbitrary bytes as the ini file behind the ini image. The image must hold
// the file's bytes; every section the file names (and a missing one, and one with brackets)
// is found, its keys read in order, in reverse order and missing, into guarded buffers; a
// section is built in a small block that must never be passed; then the section is replaced
// in the file and the result compared with the old bytes minus the old section. Any crash,
// sanitizer report, byte written past a buffer, cursor outside its section or wrong file is a
// finding. Owns one temporary stand-in machine for the life of the process.
//
// Input: byte 0 sizes the output buffers (0-47 characters) and the block, byte 1 picks the
// code page (odd: 932, whose trail bytes can be '[', ']', '=' or '\r'), the rest is the file.
// Seed: fuzz/seeds/ini_image.seed, for example
//   mkdir corpus && cp fuzz/seeds/ini_image.seed corpus/
//   fuzz_ini_image -max_len=4096 corpus
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "common/store/env_file.h"
#include "common/store/env_lang.h"
#include "common/store/stg_ini_image.h"
#include "fuzz/fuzz_input.h"
#include "vxp/machine.h"

namespace {

constexpr WCHAR kPath[] = u"C:\\WINDOWS\\fuzz_image.ini";
constexpr size_t kSlack = 8;
constexpr WCHAR kGuardW = 0xABCD;
constexpr char kGuardA = '\x5A';
constexpr size_t kMaxNames = 4;
constexpr size_t kMaxNameBytes = 64;

std::string g_path;
unsigned g_code_page = 0;

void Check(bool ok) {
  if (!ok) std::abort();
}

std::u16string Wide(const std::string& ansi) {
  std::vector<WCHAR> out(ansi.size() + 1);
  EnvAnsiToWide(out.data(), out.size(), ansi.c_str(), -1);
  return out.data();
}

// The bytes of the section at view: up to the next line that begins with '[' or the NUL.
size_t SectionBytes(const char* view) {
  const char* p = view;
  while (*p && *p != '[') p = StgNextIniLine(p);
  return static_cast<size_t>(p - view);
}

// Up to kMaxNames names: the text after '[' up to ']' of header lines (headers), or the text
// before '=' of the lines up to the next header (keys).
std::vector<std::string> Names(const char* text, bool headers) {
  std::vector<std::string> names;
  for (const char* line = text; *line && names.size() < kMaxNames; line = StgNextIniLine(line)) {
    if (!headers && *line == '[') break;
    if (headers != (*line == '[')) continue;
    const char* p = headers ? line + 1 : line;
    std::string name;
    while (*p && *p != '\n' && *p != (headers ? ']' : '=') && name.size() < kMaxNameBytes)
      name.push_back(*p++);
    names.push_back(name);
  }
  return names;
}

// Reads key through the image reader into a guarded buffer of `chars` characters.
void ReadKey(const std::u16string& key, const char* view, uint32_t* cursor, size_t section,
             uint32_t chars) {
  std::vector<WCHAR> out(chars + kSlack, kGuardW);
  uint16_t n = StgReadIniImageString(key.c_str(), u"default", out.data(), chars, view, cursor);
  Check(chars == 0 ? n == 0 : n < chars);
  for (size_t i = chars; i < out.size(); ++i) Check(out[i] == kGuardW);
  Check(*cursor <= section);
  StgReadIniImageInt(key.c_str(), -1, view, cursor);
  Check(*cursor <= section);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::MakeMachine("vrax-fuzz-ini-image");
  char path[4096];
  DWORD n = VxpMapPath(kPath, path, sizeof path);
  if (n == 0 || n > sizeof path) std::abort();
  g_path = path;
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  const uint32_t chars = data[0] % 48;  // 0 included: nothing may be written then
  const unsigned code_page = (data[1] & 1) ? 932 : 1252;
  if (code_page != g_code_page) {
    Check(VxpSetMachineValue("ANSICodePage", code_page == 932 ? "932" : "1252"));
    g_code_page = code_page;
  }
  const std::string file(reinterpret_cast<const char*>(data + 2), size - 2);
  fuzz::PutFile(g_path, data + 2, size - 2);

  char* image = StgLoadIniImage(kPath);
  Check(image != nullptr);
  Check(std::memcmp(image, file.data(), file.size()) == 0 && image[file.size()] == 0);

  std::vector<std::u16string> sections;
  for (const std::string& name : Names(image, true)) sections.push_back(Wide(name));
  sections.push_back(u"no such section");
  sections.push_back(u"A[1]");

  for (const std::u16string& section : sections) {
    const char* view = StgFindIniImageSection(section.c_str(), image);
    if (!view) continue;
    Check(view >= image && view <= image + std::strlen(image));
    const size_t bytes = SectionBytes(view);
    std::vector<std::u16string> keys;
    for (const std::string& key : Names(view, false)) keys.push_back(Wide(key));
    uint32_t cursor = 0;
    for (const auto& key : keys) ReadKey(key, view, &cursor, bytes, chars);
    for (auto it = keys.rbegin(); it != keys.rend(); ++it) ReadKey(*it, view, &cursor, bytes, chars);
    ReadKey(u"\x01no key", view, &cursor, bytes, chars);
  }
  uint32_t cursor = 5;
  std::vector<WCHAR> out(chars + kSlack, kGuardW);
  StgReadIniImageString(u"k", u"d", out.data(), chars, nullptr, &cursor);
  Check(cursor == 0);
  StgReadIniImageString(u"k", u"d", out.data(), chars, image, nullptr);
  for (size_t i = chars; i < out.size(); ++i) Check(out[i] == kGuardW);

  // A section built in a small block: never written past its capacity.
  const std::u16string& name = sections.front();
  const uint32_t capacity = 8 + chars;
  std::vector<char> block(capacity + kSlack, kGuardA);
  uint32_t pos = 0;
  if (StgAppendIniImageSection(&pos, name.c_str(), block.data(), capacity)) {
    StgAppendIniImageKey(&pos, u"key", u"value", block.data(), capacity);
    StgAppendIniImageKey(&pos, name.c_str(), u"", block.data(), capacity);
  }
  Check(pos == 0 || (pos < capacity && block[pos] == 0));
  for (size_t i = capacity; i < block.size(); ++i) Check(block[i] == kGuardA);

  // The replacement: the new text, then the old bytes without the old section.
  std::u16string sanitised = name;
  StgSanitizeSectionName(sanitised.data());
  std::vector<char> ansi(522);
  EnvWideToAnsi(ansi.data(), ansi.size(), sanitised.c_str(), -1);
  size_t start = 0, length = 0;
  if (!EnvIniFindSection(file.data(), file.size(), ansi.data(), &start, &length)) {
    start = file.size();
    length = 0;
  }
  const std::string expected = std::string(block.data(), pos) + file.substr(0, start) +
                               file.substr(start + length);
  Check(StgReplaceIniFileSection(nullptr, kPath, name.c_str(), block.data(), pos) == 1);
  uint32_t written = 0;
  char* after = StgReadWholeFile(kPath, &written);
  Check(after != nullptr && std::string(after, written) == expected);
  StgFreeIniImage(after);
  StgFreeIniImage(image);
  return 0;
}
