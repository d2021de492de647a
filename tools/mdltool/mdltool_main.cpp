// mdltool: the developer's view of a model description. Parses model files the way the driver
// does and prints what the parse state holds (features and options, command trees, command
// strings, font lists, Judges as code, rule blocks) as stable text. Owns only its temporary
// machine (when a code page is asked for). Never writes to a model file.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "common/model/mdl_dump.h"
#include "common/model/mdl_parse.h"
#include "tools/mdltool/mdltool_image.h"
#include "vxp/machine.h"

namespace {

void Usage() {
  std::fprintf(stderr,
               "usage: mdltool [--code-page N] MODEL-FILE...\n"
               "  Parses each model description and prints its dump.\n"
               "  --code-page N  read the files in ANSI code page N (for example 932)\n"
               "exit status: 0 all parsed, 1 a file could not be read or parsed, 2 usage\n");
}

bool ReadWholeFile(const char* path, std::vector<char>* bytes) {
  std::ifstream file(path, std::ios::binary);
  if (!file) return false;
  bytes->assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
  return !file.bad() && bytes->size() <= 0xFFFFFFFFu;
}

// A throw-away machine whose ANSI code page is the one asked for; removed on exit.
struct TempMachine {
  std::string root;
  ~TempMachine() {
    if (root.empty()) return;
    std::error_code ignored;
    std::filesystem::remove_all(root, ignored);
  }
  bool Make(const char* codePage) {
    char pattern[] = "/tmp/mdltool.XXXXXX";
    if (mkdtemp(pattern) == nullptr) return false;
    root = pattern;
    if (!VxpCreateMachine(root.c_str())) return false;
    VxpSetMachineRoot(root.c_str());
    return VxpSetMachineValue("ANSICodePage", codePage) != FALSE;
  }
};

}  // namespace

int main(int argc, char** argv) {
  if (int status = 0; MdlToolImageCommand(argc, argv, &status)) return status;
  TempMachine machine;
  std::vector<const char*> files;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--code-page") == 0 && i + 1 < argc) {
      if (!machine.Make(argv[++i])) {
        std::fprintf(stderr, "mdltool: cannot set code page %s\n", argv[i]);
        return 2;
      }
    } else if (std::strcmp(argv[i], "-h") == 0 || std::strcmp(argv[i], "--help") == 0) {
      Usage();
      return 0;
    } else if (argv[i][0] == '-' && argv[i][1] != 0) {
      Usage();
      return 2;
    } else {
      files.push_back(argv[i]);
    }
  }
  if (files.empty()) {
    Usage();
    return 2;
  }
  int status = 0;
  for (const char* path : files) {
    std::vector<char> bytes;
    if (!ReadWholeFile(path, &bytes)) {
      std::fprintf(stderr, "mdltool: cannot read %s\n", path);
      status = 1;
      continue;
    }
    ModelParseState* state =
        MdlParseModelBuffer(bytes.data(), static_cast<uint32_t>(bytes.size()));
    if (state == nullptr) {
      std::fprintf(stderr, "mdltool: cannot parse %s (out of memory)\n", path);
      status = 1;
      continue;
    }
    std::string text;
    if (files.size() > 1) text = "# " + std::string(path) + "\n";
    MdlDumpModel(state, &text);
    MdlFreeParseState(state);
    std::fwrite(text.data(), 1, text.size(), stdout);
  }
  return status;
}
