// libFuzzer target: arbitrary bytes as the machine hive file, then the registry calls that read
// it (open, enumerate keys and values, query values and key information) with small buffers
// drawn from the input, and one write, which backs a damaged hive up before rewriting it. Any
// crash or sanitizer report is a finding. Owns one temporary stand-in machine.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "fuzz/fuzz_input.h"
#include "vxp/errors.h"
#include "vxp/registry.h"

namespace {

std::string g_root;
constexpr int kMaxKeys = 64;  // keys visited per input

// Walks a key: its values through small then right-sized buffers, its information, its
// subkeys (depth first, at most kMaxKeys in all).
void Walk(HKEY key, fuzz::Draw& draw, int& budget, int depth) {
  if (--budget < 0 || depth > 8) return;
  std::vector<WCHAR> name(draw.Next() % 40 + 1);
  std::vector<BYTE> data(draw.Next() % 40);
  DWORD subkeys = 0, values = 0, max_name = 0, max_data = 0;
  RegQueryInfoKeyW(key, nullptr, nullptr, nullptr, &subkeys, nullptr, nullptr, &values, &max_name,
                   &max_data, nullptr, nullptr);
  for (DWORD i = 0; i < values && i < 32; ++i) {
    DWORD chars = static_cast<DWORD>(name.size()), type = 0, size = static_cast<DWORD>(data.size());
    LONG r = RegEnumValueW(key, i, name.data(), &chars, nullptr, &type,
                           data.empty() ? nullptr : data.data(), &size);
    if (r != ERROR_SUCCESS) continue;
    DWORD need = 0;
    if (RegQueryValueExW(key, name.data(), nullptr, &type, nullptr, &need) != ERROR_SUCCESS)
      continue;
    std::vector<BYTE> full(need);
    RegQueryValueExW(key, name.data(), nullptr, &type, full.data(), &need);
  }
  for (DWORD i = 0; i < subkeys && i < 16; ++i) {
    DWORD chars = static_cast<DWORD>(name.size());
    if (RegEnumKeyExW(key, i, name.data(), &chars, nullptr, nullptr, nullptr, nullptr) !=
        ERROR_SUCCESS)
      continue;
    HKEY sub = nullptr;
    if (RegOpenKeyExW(key, name.data(), 0, KEY_READ, &sub) != ERROR_SUCCESS) continue;
    Walk(sub, draw, budget, depth + 1);
    RegCloseKey(sub);
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  g_root = fuzz::MakeMachine("vrax-fuzz-reg");
  std::filesystem::create_directories(g_root + "/registry");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::Draw draw(data, size, 8);
  const std::string hive = g_root + "/registry/HKLM.txt";
  for (int n = 1; n <= 9; ++n) {
    std::error_code ignored;
    std::filesystem::remove(hive + ".bad" + (n == 1 ? std::string() : std::to_string(n)), ignored);
  }
  fuzz::PutFile(hive, data, size);
  int budget = kMaxKeys;
  Walk(HKEY_LOCAL_MACHINE, draw, budget, 0);
  HKEY key = nullptr;
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"SOFTWARE", 0, KEY_ALL_ACCESS, &key) == ERROR_SUCCESS) {
    DWORD v = draw.Next();
    RegSetValueExW(key, u"Fuzz", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&v), sizeof v);
    char small[8];
    DWORD cb = draw.Next() % sizeof small;
    RegQueryValueExA(key, "Fuzz", nullptr, nullptr, reinterpret_cast<BYTE*>(small), &cb);
    RegCloseKey(key);
  }
  return 0;
}
