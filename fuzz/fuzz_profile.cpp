// libFuzzer target: arbitrary bytes as an ini file of the stand-in machine, then the profile
// calls that read it (string, int, section, section names and key lists, in the A and the W
// forms) with small buffers drawn from the input, and a write into what was read. Any crash,
// sanitizer report, count beyond the buffer or byte written past it is a finding. Owns one
// temporary stand-in machine for the life of the process.
//
// Input: byte 0 sizes the A buffers, byte 1 the W buffers, byte 2 picks the code page (odd:
// 932, whose trail bytes can be '[', ']', '=' or '\'), the rest is the file.
// Seeds: small ini files, for example
//   mkdir corpus && cp fuzz/seeds/profile.ini corpus/
//   fuzz_profile -max_len=4096 corpus
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "vxp/machine.h"
#include "vxp/profile.h"

namespace {

constexpr const char* kFileA = "fuzz.ini";  // no folder: lies in C:\WINDOWS
constexpr const WCHAR* kFileW = u"fuzz.ini";
constexpr size_t kSlack = 8;  // guard bytes after every buffer
constexpr char kGuardA = '\x5A';
constexpr WCHAR kGuardW = 0xABCD;

std::string g_path;  // the Linux path of C:\WINDOWS\fuzz.ini
unsigned g_code_page = 0;

void Check(bool ok) {
  if (!ok) std::abort();
}

// A buffer of `size` characters followed by guards that no call may touch.
template <class C>
struct Buffer {
  Buffer(DWORD n, C guard) : size(n), guard(guard), data(n + kSlack, guard) {}
  // The count a call returned must fit, and nothing past `size` may change.
  void Verify(DWORD count) const {
    Check(size == 0 || count < size);
    for (size_t i = size; i < data.size(); ++i) Check(data[i] == guard);
  }
  DWORD size;
  C guard;
  std::vector<C> data;
};

// The strings of a double-NUL list of at most `count` characters.
template <class C>
std::vector<std::basic_string<C>> Split(const C* list, size_t count) {
  std::vector<std::basic_string<C>> out;
  for (size_t i = 0; i < count;) {
    size_t n = 0;
    while (i + n < count && list[i + n]) ++n;
    if (n == 0) break;
    out.emplace_back(list + i, n);
    i += n + 1;
  }
  return out;
}

void PutFile(const uint8_t* data, size_t size) {
  std::FILE* f = std::fopen(g_path.c_str(), "wb");
  Check(f != nullptr);
  Check(size == 0 || std::fwrite(data, 1, size, f) == size);
  Check(std::fclose(f) == 0);
}

// Reads every section and key the file lists (a few of each) through the A forms.
void ReadA(DWORD small) {
  std::vector<char> all(8192);  // more than a 4 KiB input can list
  DWORD n = GetPrivateProfileSectionNamesA(all.data(), static_cast<DWORD>(all.size()), kFileA);
  Check(n < all.size());
  Buffer<char> names(small, kGuardA);
  names.Verify(GetPrivateProfileSectionNamesA(names.data.data(), small, kFileA));
  std::vector<std::string> sections = Split(all.data(), n);
  if (sections.size() > 4) sections.resize(4);
  sections.push_back(" missing ");
  for (const std::string& sec : sections) {
    Buffer<char> lines(small, kGuardA);
    lines.Verify(GetPrivateProfileSectionA(sec.c_str(), lines.data.data(), small, kFileA));
    DWORD k = GetPrivateProfileStringA(sec.c_str(), nullptr, "", all.data(),
                                       static_cast<DWORD>(all.size()), kFileA);
    Check(k < all.size());
    std::vector<std::string> keys = Split(all.data(), k);
    if (keys.size() > 4) keys.resize(4);
    keys.push_back("none");
    for (const std::string& key : keys) {
      Buffer<char> value(small, kGuardA);
      value.Verify(GetPrivateProfileStringA(sec.c_str(), key.c_str(), "default",
                                            value.data.data(), small, kFileA));
      GetPrivateProfileIntA(sec.c_str(), key.c_str(), -1, kFileA);
    }
  }
}

// The same through the W forms, then a write into the first section and a second read.
void ReadWriteW(DWORD small) {
  std::vector<WCHAR> all(8192);
  DWORD n = GetPrivateProfileSectionNamesW(all.data(), static_cast<DWORD>(all.size()), kFileW);
  Check(n < all.size());
  Buffer<WCHAR> names(small, kGuardW);
  names.Verify(GetPrivateProfileSectionNamesW(names.data.data(), small, kFileW));
  std::vector<std::u16string> sections = Split(all.data(), n);
  if (sections.size() > 4) sections.resize(4);
  std::u16string first_key;
  for (const std::u16string& sec : sections) {
    Buffer<WCHAR> lines(small, kGuardW);
    lines.Verify(GetPrivateProfileSectionW(sec.c_str(), lines.data.data(), small, kFileW));
    DWORD k = GetPrivateProfileStringW(sec.c_str(), nullptr, u"", all.data(),
                                       static_cast<DWORD>(all.size()), kFileW);
    Check(k < all.size());
    std::vector<std::u16string> keys = Split(all.data(), k);
    if (keys.size() > 4) keys.resize(4);
    if (first_key.empty() && !keys.empty()) first_key = keys[0];
    for (const std::u16string& key : keys) {
      Buffer<WCHAR> value(small, kGuardW);
      value.Verify(GetPrivateProfileStringW(sec.c_str(), key.c_str(), u"default",
                                            value.data.data(), small, kFileW));
      GetPrivateProfileIntW(sec.c_str(), key.c_str(), -1, kFileW);
    }
  }
  // A name read back from the file may hold characters a write refuses (a line break
  // decoded from a lone CR); a refusal is no finding, a crash is.
  std::u16string sec = sections.empty() ? u"New" : sections[0];
  std::u16string key = first_key.empty() ? u"k" : first_key;
  if (WritePrivateProfileStringW(sec.c_str(), key.c_str(), u"written", kFileW)) {
    Buffer<WCHAR> value(64, kGuardW);
    value.Verify(
        GetPrivateProfileStringW(sec.c_str(), key.c_str(), u"", value.data.data(), 64, kFileW));
  }
  WritePrivateProfileSectionW(u"Added", u"a=1\0b=2\0", kFileW);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  char pattern[] = "/tmp/vrax-fuzz-profile.XXXXXX";
  if (mkdtemp(pattern) == nullptr || !VxpCreateMachine(pattern)) std::abort();
  VxpSetMachineRoot(pattern);
  char path[4096];
  DWORD n = VxpMapPath(u"C:\\WINDOWS\\fuzz.ini", path, sizeof path);
  if (n == 0 || n > sizeof path) std::abort();
  g_path = path;
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 3) return 0;
  DWORD small_a = data[0] % 48;  // 0 included: the calls must refuse it without a write
  DWORD small_w = data[1] % 48;
  unsigned code_page = (data[2] & 1) ? 932 : 1252;
  if (code_page != g_code_page) {
    Check(VxpSetMachineValue("ANSICodePage", code_page == 932 ? "932" : "1252"));
    g_code_page = code_page;
  }
  PutFile(data + 3, size - 3);
  ReadA(small_a);
  ReadWriteW(small_w);
  return 0;
}
