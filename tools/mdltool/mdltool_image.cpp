// mdltool's image commands. "compile" parses a model description (a Linux file) and writes
// the unrelocated image, byte for byte what the driver writes as the cache file; "dump-cache"
// verifies a cache file, relocates a copy and prints it; "verify-cache" checks that every link
// of a cache file lands on a record start inside the image. Owns nothing beyond the files it
// is told to write. Never relocates or dumps a file the verifier refused.
#include "tools/mdltool/mdltool_image.h"

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "common/model/mdl_image.h"
#include "common/model/mdl_parse.h"
#include "common/model/mdl_reader.h"

namespace {

bool ReadBytes(const char* path, std::vector<char>* bytes) {
  std::ifstream file(path, std::ios::binary);
  if (!file) return false;
  bytes->assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
  return !file.bad() && bytes->size() <= 0xFFFFFFFFu;
}

// The cache file name of a model file: the text after the last '.' becomes "BCS".
std::string CachePathOf(const std::string& model) {
  size_t dot = model.rfind('.');
  return dot == std::string::npos ? model + ".BCS" : model.substr(0, dot + 1) + "BCS";
}

int Compile(int argc, char** argv) {
  if (argc < 3) {
    MdlToolUsage();
    return 2;
  }
  std::string model = argv[2];
  std::string output = CachePathOf(model);
  if (argc == 5 && std::strcmp(argv[3], "-o") == 0) {
    output = argv[4];
  } else if (argc != 3) {
    MdlToolUsage();
    return 2;
  }
  std::vector<char> bytes;
  if (!ReadBytes(model.c_str(), &bytes)) {
    std::fprintf(stderr, "mdltool: cannot read %s\n", model.c_str());
    return 1;
  }
  ModelImage* image = MdlBuildImage(
      MdlParseModelBuffer(bytes.data(), static_cast<uint32_t>(bytes.size())));
  if (image == nullptr) {
    std::fprintf(stderr, "mdltool: cannot compile %s\n", model.c_str());
    return 1;
  }
  std::ofstream out(output, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(image), MdlImageSize(image));
  bool ok = out.good();
  MdlFreeImage(image);
  if (!ok) {
    std::fprintf(stderr, "mdltool: cannot write %s\n", output.c_str());
    return 1;
  }
  return 0;
}

struct Census {
  uint64_t records = 0;
  uint64_t bytes = 0;
  uint64_t byKind[kMdlRecKindCount] = {};
};

void Count(void* user, uint64_t /*offset*/, uint64_t bytes, int32_t kind) {
  auto* census = static_cast<Census*>(user);
  census->records++;
  census->bytes += bytes;
  if (kind >= 0 && kind < kMdlRecKindCount) census->byKind[kind]++;
}

// Reads and verifies a cache file into an 8-aligned copy; false after reporting why.
bool LoadVerified(const char* path, std::vector<uint64_t>* words, uint64_t* size,
                  Census* census) {
  std::vector<char> bytes;
  if (!ReadBytes(path, &bytes)) {
    std::fprintf(stderr, "mdltool: cannot read %s\n", path);
    return false;
  }
  *size = bytes.size();
  words->assign((bytes.size() + 7) / 8, 0);
  if (!bytes.empty()) std::memcpy(words->data(), bytes.data(), bytes.size());
  MdlVerifyResult result{};
  if (MdlVerifyImage(words->data(), *size, &result, census != nullptr ? Count : nullptr,
                     census) != 1) {
    std::fprintf(stderr, "mdltool: %s refused at offset %llu: %s\n", path,
                 static_cast<unsigned long long>(result.offset), result.reason);
    return false;
  }
  return true;
}

int Dump(int argc, char** argv) {
  int status = 0;
  for (int i = 2; i < argc; ++i) {
    std::vector<uint64_t> words;
    uint64_t size = 0;
    if (!LoadVerified(argv[i], &words, &size, nullptr)) {
      status = 1;
      continue;
    }
    std::string text;
    if (argc > 3) text = "# " + std::string(argv[i]) + "\n";
    MdlDumpImage(MdlRelocateImage(reinterpret_cast<ModelImage*>(words.data())), &text);
    std::fwrite(text.data(), 1, text.size(), stdout);
  }
  return status;
}

int Verify(int argc, char** argv) {
  int status = 0;
  for (int i = 2; i < argc; ++i) {
    std::vector<uint64_t> words;
    uint64_t size = 0;
    Census census;
    if (!LoadVerified(argv[i], &words, &size, &census)) {
      status = 1;
      continue;
    }
    std::printf("%s: ok, %llu bytes, %llu records (%llu bytes); every link lands on a record "
                "start\n",
                argv[i], static_cast<unsigned long long>(size),
                static_cast<unsigned long long>(census.records),
                static_cast<unsigned long long>(census.bytes));
    for (int32_t kind = 1; kind < kMdlRecKindCount; ++kind) {
      if (census.byKind[kind] == 0) continue;
      std::printf("  %-16s %llu\n", MdlImgRecordName(kind),
                  static_cast<unsigned long long>(census.byKind[kind]));
    }
  }
  return status;
}

}  // namespace

bool MdlToolImageCommand(int argc, char** argv, int* status) {
  if (argc < 2) return false;
  const char* command = argv[1];
  if (std::strcmp(command, "compile") == 0) {
    *status = Compile(argc, argv);
  } else if (std::strcmp(command, "dump-cache") == 0 || std::strcmp(command, "verify-cache") == 0) {
    if (argc < 3) {
      MdlToolUsage();
      *status = 2;
    } else {
      *status = command[0] == 'd' ? Dump(argc, argv) : Verify(argc, argv);
    }
  } else {
    return false;
  }
  return true;
}
