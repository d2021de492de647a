// Reading the cache file: the attributes of both files give their times and the cache file's
// size (looked at once per read scope), one open its bytes, read straight into the new image.
// What it returns (the file's bytes exactly, 8-aligned; or relocated, for the loader), what it
// refuses (every state that is not a current, large enough, sound file, and inside one scope a
// file changed since the scope looked at it), and running out of memory at each step.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>

#include "common/model/mdl_load.h"
#include "common/model/mdl_reader.h"
#include "tests/model/mdl_image_test_util.h"
#include "tests/support/test_machine.h"
#include "vxp/file.h"
#include "vxp/machine.h"
#include "vxp/sync.h"

namespace {

using namespace mdl_image_test;
using vrax_test::TestMachine;

constexpr const WCHAR* kModel = u"C:\\VRAX\\QX19M170.VMD";
constexpr const WCHAR* kCache = u"C:\\VRAX\\QX19M170.BCS";

// The dump of the golden image relocated as a verified image is (links as offsets).
std::string GoldenDump() {
  std::string golden = ReadBytes(kGoldenPath);
  ImagePtr image = FromBytes(golden);
  EXPECT_EQ(MdlVerifyImage(image.get(), golden.size(), nullptr), 1);
  return mdl_image_test::Dump(MdlRelocateImage(image.get()));
}

class CacheFileReadTest : public vrax_test::MachineTest {
 public:
  std::string Linux(const WCHAR* path) const { return machine_.Map(path); }
  void Write(const WCHAR* path, const std::string& bytes) {
    TestMachine::WriteFile(Linux(path), bytes);
  }
  // The last-write time of the file set to the model file's, moved by seconds.
  void SetTimeFromModel(const WCHAR* path, int64_t seconds) {
    FILETIME model{};
    HANDLE file = CreateFileW(kModel, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    ASSERT_TRUE(GetFileTime(file, nullptr, nullptr, &model));
    CloseHandle(file);
    uint64_t ticks = (uint64_t{model.dwHighDateTime} << 32 | model.dwLowDateTime) +
                     static_cast<uint64_t>(seconds * 10000000);
    FILETIME time{static_cast<DWORD>(ticks), static_cast<DWORD>(ticks >> 32)};
    file = CreateFileW(path, FILE_WRITE_ATTRIBUTES, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                       FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    EXPECT_TRUE(SetFileTime(file, nullptr, nullptr, &time));
    CloseHandle(file);
  }
  // A model file and the golden cache file beside it, current.
  void WriteCurrentPair() {
    Write(kModel, ReadBytes(kSamplePath));
    Write(kCache, ReadBytes(kGoldenPath));
    SetTimeFromModel(kCache, 0);
  }
};

TEST_F(CacheFileReadTest, ReturnsTheFilesBytesUnrelocatedAndAligned) {
  WriteCurrentPair();
  ImagePtr image(MdlLoadBcsFile(kModel));
  ASSERT_NE(image, nullptr);
  EXPECT_EQ(reinterpret_cast<uintptr_t>(image.get()) % 8, 0u);
  EXPECT_TRUE(BytesOf(image.get()) == ReadBytes(kGoldenPath));
}

TEST_F(CacheFileReadTest, EveryStateButACurrentSoundFileIsRefusedAndLeftAsItIs) {
  const std::string golden = ReadBytes(kGoldenPath);
  struct Case {
    const char* name;
    void (*arrange)(CacheFileReadTest* t);
    bool loads;
  } cases[] = {
      {"current, same time", [](CacheFileReadTest*) {}, true},
      {"current, newer", [](CacheFileReadTest* t) { t->SetTimeFromModel(kCache, 5); }, true},
      {"older than the model", [](CacheFileReadTest* t) { t->SetTimeFromModel(kCache, -5); },
       false},
      {"no model file",
       [](CacheFileReadTest* t) { std::filesystem::remove(t->Linux(kModel)); }, false},
      {"the model is a folder",
       [](CacheFileReadTest* t) {
         std::filesystem::remove(t->Linux(kModel));
         std::filesystem::create_directories(t->Linux(kModel));
       },
       false},
      {"no cache file",
       [](CacheFileReadTest* t) { std::filesystem::remove(t->Linux(kCache)); }, false},
      {"the cache file is a folder",
       [](CacheFileReadTest* t) {
         std::filesystem::remove(t->Linux(kCache));
         std::filesystem::create_directories(t->Linux(kCache));
       },
       false},
      {"empty",
       [](CacheFileReadTest* t) {
         t->Write(kCache, "");
         t->SetTimeFromModel(kCache, 0);
       },
       false},
      {"exactly the header",
       [](CacheFileReadTest* t) {
         t->Write(kCache, ReadBytes(kGoldenPath).substr(0, kMdlImageHeaderSize));
         t->SetTimeFromModel(kCache, 0);
       },
       false},
      {"one byte more than the header",
       [](CacheFileReadTest* t) {
         t->Write(kCache, ReadBytes(kGoldenPath).substr(0, kMdlImageHeaderSize + 1));
         t->SetTimeFromModel(kCache, 0);
       },
       false},
      {"one byte more than its size field",
       [](CacheFileReadTest* t) {
         t->Write(kCache, ReadBytes(kGoldenPath) + std::string(1, '\0'));
         t->SetTimeFromModel(kCache, 0);
       },
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove_all(Linux(kModel));
    std::filesystem::remove_all(Linux(kCache));
    WriteCurrentPair();
    c.arrange(this);
    bool wasFile = std::filesystem::is_regular_file(Linux(kCache));
    std::string before = wasFile ? TestMachine::ReadFile(Linux(kCache)) : std::string();
    ImagePtr image(MdlLoadBcsFile(kModel));
    EXPECT_EQ(image != nullptr, c.loads);
    if (image != nullptr) {
      EXPECT_TRUE(BytesOf(image.get()) == golden);
    }
    ImagePtr relocated(MdlLoadRelocatedBcsFile(kModel));
    EXPECT_EQ(relocated != nullptr, c.loads);
    if (relocated != nullptr) {
      EXPECT_EQ(mdl_image_test::Dump(relocated.get()), GoldenDump());
    }
    // Refused or not, the cache file is left as it was.
    EXPECT_EQ(std::filesystem::is_regular_file(Linux(kCache)), wasFile);
    if (wasFile) {
      EXPECT_TRUE(TestMachine::ReadFile(Linux(kCache)) == before);
    }
  }
}

// Inside a read scope the cache file's size is the one the scope's look gave: a file changed
// behind the platform's back (as another process would change it) is read no further than
// that size, so it is refused whether it became shorter or another, longer image; the next
// scope looks again.
TEST_F(CacheFileReadTest, InsideOneScopeAFileChangedSinceTheLookIsRefused) {
  const std::string golden = ReadBytes(kGoldenPath);
  std::string longer = golden + std::string(64, '\0');  // unclaimed bytes at the end: sound
  WriteAt<uint32_t>(&longer, offsetof(ImgHeader, totalSize), static_cast<uint32_t>(longer.size()));
  const struct Case {
    const char* name;
    std::string bytes;
    bool loadsLater;
  } cases[] = {
      {"cut to half its size", golden.substr(0, golden.size() / 2), false},
      {"replaced by a longer image", longer, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WriteCurrentPair();
    VxpBeginReadScope();
    ImagePtr first(MdlLoadRelocatedBcsFile(kModel));
    EXPECT_NE(first, nullptr);
    Write(kCache, c.bytes);
    ImagePtr changed(MdlLoadRelocatedBcsFile(kModel));
    EXPECT_EQ(changed, nullptr);
    VxpEndReadScope();
    ImagePtr later(MdlLoadRelocatedBcsFile(kModel));
    EXPECT_EQ(later != nullptr, c.loadsLater);
  }
}

TEST_F(CacheFileReadTest, RunningOutOfMemoryAtEachStepGivesNullAndLosesNothing) {
  WriteCurrentPair();
  // The image block first, then the verifier's map: each failure in turn, then success.
  for (bool relocate : {false, true}) {
    SCOPED_TRACE(relocate);
    bool loaded = false;
    for (int32_t allowed = 0; allowed < 8 && !loaded; ++allowed) {
      SCOPED_TRACE(allowed);
      MdlTestFailAllocAfter(allowed);
      ImagePtr image(relocate ? MdlLoadRelocatedBcsFile(kModel) : MdlLoadBcsFile(kModel));
      MdlTestFailAllocAfter(-1);
      if (allowed < 2) {
        EXPECT_EQ(image, nullptr);
      }
      if (image != nullptr) {
        if (relocate) {
          EXPECT_EQ(mdl_image_test::Dump(image.get()), GoldenDump());
        } else {
          EXPECT_TRUE(BytesOf(image.get()) == ReadBytes(kGoldenPath));
        }
        loaded = true;
      }
    }
    EXPECT_TRUE(loaded);
  }
  EXPECT_TRUE(TestMachine::ReadFile(Linux(kCache)) == ReadBytes(kGoldenPath));
}

}  // namespace
