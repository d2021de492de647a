// vraxhost: the machine's batch-install configuration. Places an administrator's file as the
// system directory's VRAX.ini, where the driver reads it when it next initialises a printer,
// and lists its sections and key names. Never prints a value: keys of this file hold user
// codes, network keys and user names.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tools/vraxhost/host.h"
#include "ui64/setup/common/inst_install.h"
#include "vxp/errors.h"
#include "vxp/file.h"
#include "vxp/profile.h"
#include "vxp/rights.h"
#include "vxp/sync.h"

namespace host {
namespace {

constexpr DWORD kListChars = 65536;

// The names of a NUL-separated list that ends with an empty name.
std::vector<std::u16string> Names(const std::vector<WCHAR>& list) {
  std::vector<std::u16string> names;
  for (size_t i = 0; i < list.size() && list[i];) {
    std::u16string name(&list[i]);
    i += name.size() + 1;
    names.push_back(name);
  }
  return names;
}

// Prints each section with the names of its keys.
void ListSections(const WCHAR* ini) {
  std::vector<WCHAR> list(kListChars, 0);
  GetPrivateProfileSectionNamesW(list.data(), kListChars, ini);
  std::printf("sections:\n");
  for (const std::u16string& section : Names(list)) {
    std::vector<WCHAR> keys(kListChars, 0);
    GetPrivateProfileStringW(section.c_str(), nullptr, u"", keys.data(), kListChars, ini);
    const std::vector<std::u16string> names = Names(keys);
    std::string line;
    for (const std::u16string& key : names)
      line += (line.empty() ? "" : ", ") + Narrow(key.c_str());
    std::printf("  %s (%zu keys: %s)\n", Narrow(section.c_str()).c_str(), names.size(),
                line.c_str());
  }
}

}  // namespace

int CmdMachineBatch(const Options& opt, const std::vector<std::string>& args) {
  if (args.size() != 1 || args[0].empty()) {
    std::fprintf(stderr, "vraxhost: machine batch needs one file (or --remove)\n");
    return kExitUsage;
  }
  if (!UseMachine(opt)) return kExitFailed;
  WCHAR ini[260] = {};
  if (!InstMakeBatchIniPath(ini, 260)) {
    ReportError("no system directory", GetLastError());
    return kExitFailed;
  }
  if (args[0] == "--remove") {
    SetFileAttributesW(ini, FILE_ATTRIBUTE_NORMAL);
    if (!DeleteFileW(ini)) {
      if (GetLastError() == ERROR_FILE_NOT_FOUND) {
        std::printf("no batch file\n");
        return kExitOk;
      }
      ReportError("cannot remove " + Narrow(ini), GetLastError());
      return kExitFailed;
    }
    std::printf("removed %s\n", Narrow(ini).c_str());
    return kExitOk;
  }

  std::ifstream in(args[0], std::ios::binary);
  if (!in) {
    std::fprintf(stderr, "vraxhost: %s: %s\n", args[0].c_str(), std::strerror(errno));
    return kExitFailed;
  }
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad()) {
    std::fprintf(stderr, "vraxhost: %s: cannot be read\n", args[0].c_str());
    return kExitFailed;
  }
  // An older file may be read-only: the driver clears that before its own writes too.
  SetFileAttributesW(ini, FILE_ATTRIBUTE_NORMAL);
  HANDLE file = CreateFileW(ini, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL,
                            nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    ReportError("cannot write " + Narrow(ini), GetLastError());
    return kExitFailed;
  }
  DWORD written = 0;
  const BOOL ok =
      WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
  const DWORD error = GetLastError();
  CloseHandle(file);
  if (!ok || written != bytes.size()) {
    ReportError("cannot write " + Narrow(ini), error);
    return kExitFailed;
  }
  std::printf("placed %s (%zu bytes)\n", Narrow(ini).c_str(), bytes.size());
  ListSections(ini);
  return kExitOk;
}

}  // namespace host
