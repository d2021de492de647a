// mdltool: the developer's view of a model description. Parses model files the way the driver
// does and prints what the parse state holds (features and options, command trees, command
// strings, font lists, Judges as code, rule blocks) as stable text, or the statements the
// parse dropped with their lines. Owns only its temporary machine (when a code page is asked
// for) and the one usage text. Never writes to a model file.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "common/model/mdl_block_check.h"
#include "common/model/mdl_dump.h"
#include "common/model/mdl_parse.h"
#include "tools/mdltool/mdltool_image.h"
#include "vxp/machine.h"

namespace {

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

bool g_headings = false;  // dump: a heading before each file's text

// The parse state of a model file, or null after saying why.
ModelParseState* ParseFile(const char* path) {
  std::vector<char> bytes;
  if (!ReadWholeFile(path, &bytes)) {
    std::fprintf(stderr, "mdltool: cannot read %s\n", path);
    return nullptr;
  }
  ModelParseState* state = MdlParseModelBuffer(bytes.data(), static_cast<uint32_t>(bytes.size()));
  if (state == nullptr) std::fprintf(stderr, "mdltool: cannot parse %s (out of memory)\n", path);
  return state;
}

// Parses each file and appends what `report` makes of its state to stdout; 1 when a file could
// not be read or parsed or `report` found fault with one, else 0.
int ForEachModel(const std::vector<const char*>& files,
                 bool (*report)(const ModelParseState* state, const char* path, std::string* text)) {
  int status = 0;
  for (const char* path : files) {
    ModelParseState* state = ParseFile(path);
    if (state == nullptr) {
      status = 1;
      continue;
    }
    std::string text;
    if (!report(state, path, &text)) status = 1;
    MdlFreeParseState(state);
    std::fwrite(text.data(), 1, text.size(), stdout);
  }
  return status;
}

bool DumpOne(const ModelParseState* state, const char* path, std::string* text) {
  // Several files are told apart by a heading; one file's dump is exactly the golden form.
  if (path != nullptr && g_headings) *text = "# " + std::string(path) + "\n";
  MdlDumpModel(state, text);
  return true;
}

bool CheckOne(const ModelParseState* state, const char* path, std::string* text) {
  uint64_t dropped = MdlDumpDiagnostics(state, path, text);
  uint64_t lacking = MdlCheckTwoBlockOptions(state, path, text);
  return dropped == 0 && lacking == 0;
}

}  // namespace

void MdlToolUsage() {
  std::fprintf(
      stderr,
      "usage: mdltool [--code-page N] dump MODEL-FILE...\n"
      "       mdltool [--code-page N] check MODEL-FILE...\n"
      "       mdltool [--code-page N] compile MODEL-FILE [-o CACHE-FILE]\n"
      "       mdltool dump-cache CACHE-FILE...\n"
      "       mdltool verify-cache CACHE-FILE...\n"
      "  dump          parses each model description and prints what the parse holds\n"
      "                (\"mdltool MODEL-FILE...\" does the same)\n"
      "  check         prints each statement the parse dropped as FILE:LINE: reason, and\n"
      "                each feature of an item with portrait and landscape pictures that\n"
      "                lacks the options of one of them\n"
      "  compile       writes the compiled image (default: the model path with its\n"
      "                extension replaced by BCS)\n"
      "  dump-cache    prints every record of a cache file with its offset\n"
      "  verify-cache  checks every offset and count of a cache file\n"
      "  --code-page N read model files in ANSI code page N (for example 932)\n"
      "exit status: 0 done, 1 a file could not be read, parsed or compiled, a cache file was\n"
      "refused, or check found dropped statements or lacking options; 2 usage\n");
}

int main(int argc, char** argv) {
  TempMachine machine;
  // The command's own arguments, the code page option taken out wherever it stands.
  std::vector<char*> args = {argv[0]};
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--code-page") == 0) {
      if (i + 1 >= argc) {
        MdlToolUsage();
        return 2;
      }
      if (!machine.Make(argv[++i])) {
        std::fprintf(stderr, "mdltool: cannot set code page %s\n", argv[i]);
        return 2;
      }
    } else if (std::strcmp(argv[i], "-h") == 0 || std::strcmp(argv[i], "--help") == 0) {
      MdlToolUsage();
      return 0;
    } else {
      args.push_back(argv[i]);
    }
  }
  int count = static_cast<int>(args.size());
  if (int status = 0; MdlToolImageCommand(count, args.data(), &status)) return status;
  if (count < 2) {
    MdlToolUsage();
    return 2;
  }
  // A first word that names no command is a model file: the dump, as before commands existed.
  const char* command = args[1];
  bool named = std::strcmp(command, "dump") == 0 || std::strcmp(command, "check") == 0;
  std::vector<const char*> files(args.begin() + (named ? 2 : 1), args.end());
  bool bad = files.empty();
  for (const char* file : files) bad = bad || (file[0] == '-' && file[1] != 0);
  if (bad) {
    MdlToolUsage();
    return 2;
  }
  if (std::strcmp(command, "check") == 0) return ForEachModel(files, CheckOne);
  g_headings = files.size() > 1;
  return ForEachModel(files, DumpOne);
}
