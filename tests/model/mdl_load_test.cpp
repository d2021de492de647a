// Loading the model image: the cache file's lifecycle (none, current, stale, versions that
// disagree, files too short, damaged or truncated), the process cache (whole paths, case
// ignored), the cache file path and its room, and the load through a printer on a stand-in
// machine. File times come from the platform (GetFileTime / SetFileTime).
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "common/model/mdl_load.h"
#include "common/model/mdl_query.h"
#include "tests/model/mdl_image_test_util.h"
#include "tests/support/sample_printer.h"
#include "tests/support/test_machine.h"
#include "vxp/file.h"
#include "vxp/sync.h"
#include "vxp/text.h"

namespace {

using namespace mdl_image_test;
using vrax_test::TestMachine;

// The model and its cache file share folder and name and differ only in the extension, the pairing
// that MdlMakeBcsPath produces. Tests that look at kCache depend on the two staying in step.
constexpr const WCHAR* kModel = u"C:\\VRAX\\QX19M170.VMD";
constexpr const WCHAR* kCache = u"C:\\VRAX\\QX19M170.BCS";
constexpr uint32_t kOrientationItem = 7;
// The values Orientation gives for the two samples: 2026 for the untouched sample, 2027 for the
// one from SampleB.
constexpr int32_t kPortrait = 2026;
constexpr int32_t kLandscape = 2027;

// The file is read on the first call and kept for the rest of the run. Callers get a reference to
// shared text, so an edit has to work on a copy, as Replace does by taking its text by value.
const std::string& SampleA() {
  static const std::string text = ReadBytes(kSamplePath);
  return text;
}

// Replaces the first occurrence only. When the pattern is missing, the calling test is marked as
// failed and the text comes back unchanged, so a sample that has drifted cannot quietly turn a
// comparison of two models into a comparison of one with itself.
std::string Replace(std::string text, const std::string& from, const std::string& to) {
  size_t at = text.find(from);
  EXPECT_NE(at, std::string::npos) << from;
  if (at != std::string::npos) text.replace(at, from.size(), to);
  return text;
}

// The sample with another orientation default: tells which model an image came from.
std::string SampleB() {
  return Replace(SampleA(), "*DefaultQLX_RADIOLIST_1: IDC_ORIENTATION_PORTRAIT",
                 "*DefaultQLX_RADIOLIST_1: IDC_ORIENTATION_LANDSCAPE");
}

// Works only on text that still carries version 7.60, so it cannot be applied twice to change the
// version again.
std::string WithVersion(const std::string& text, const char* version) {
  return Replace(text, "*FileVersion: 7.60", std::string("*FileVersion: ") + version);
}

// Asks the image for its default through a temporary context. Since the samples differ in this
// default alone, the answer shows whether an image came from the model text or from an older cache
// file.
int32_t Orientation(ModelImage* image) {
  ImageContext ctx(image);
  return MdlGetFeatureDefault(kOrientationItem, ctx.get());
}

// Builds the image directly in memory, with no cache file involved, which gives the bytes a
// correct cache file is compared with.
std::string Compiled(const std::string& text) { return BytesOf(Build(text).get()); }

class LoadTest : public vrax_test::MachineTest {
 protected:
  // The process cache outlives a single test. Without this, the next test loading the same path
  // would get this test's image and never look at its own files. Image pointers from Load must not
  // be used after this call.
  void TearDown() override { MdlFreeModelCache(); }

  std::string Linux(const WCHAR* path) const { return machine_.Map(path); }
  void Write(const WCHAR* path, const std::string& bytes) { TestMachine::WriteFile(Linux(path), bytes); }
  bool Exists(const WCHAR* path) const { return std::filesystem::exists(Linux(path)); }
  std::string Read(const WCHAR* path) const { return TestMachine::ReadFile(Linux(path)); }

  static FILETIME TimeOf(const WCHAR* path) {
    FILETIME time{};
    HANDLE file = CreateFileW(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    EXPECT_NE(file, INVALID_HANDLE_VALUE);
    EXPECT_TRUE(GetFileTime(file, nullptr, nullptr, &time));
    CloseHandle(file);
    return time;
  }
  // The last-write time of the file: the model file's, moved by seconds.
  static void SetTimeFromModel(const WCHAR* path, int64_t seconds) {
    FILETIME model = TimeOf(kModel);
    // FILETIME counts units of 100 ns, 10,000,000 to the second, split over two 32-bit halves that
    // are joined so a carry can cross between them. Negative seconds work through unsigned
    // wraparound: -10 becomes 2^64 - 100,000,000, and adding that moves the time back by ten
    // seconds.
    uint64_t ticks = (uint64_t{model.dwHighDateTime} << 32 | model.dwLowDateTime) +
                     static_cast<uint64_t>(seconds * 10000000);
    FILETIME time{static_cast<DWORD>(ticks), static_cast<DWORD>(ticks >> 32)};
    HANDLE file = CreateFileW(path, FILE_WRITE_ATTRIBUTES, FILE_SHARE_READ, nullptr,
                              OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    EXPECT_TRUE(SetFileTime(file, nullptr, nullptr, &time));
    CloseHandle(file);
    // Reads the time back, because the case with equal times only means something if the file
    // system stored exactly the value that was set.
    FILETIME now = TimeOf(path);
    EXPECT_EQ(CompareFileTime(&now, &time), 0);
  }

  ModelImage* Load(const WCHAR* path = kModel) { return MdlLoadModelImageFromPath(nullptr, path); }
};

// ---- The cache file's lifecycle ----

enum class After { kA, kB, kAbsent };

// One row of the lifecycle table. Each row starts from a valid cache file of model A, then model B
// takes A's place, so the orientation tells whether the cache file was used (A) or the model was
// compiled (B).
struct Lifecycle {
  const char* name;
  // When set, damage and cacheSeconds play no part, as there is no file to apply them to.
  bool removeCache;
  // Changes the bytes of A's cache file, which are then written back.
  void (*damage)(std::string* cache);
  int64_t cacheSeconds;  // the cache file's time against the model's, set after writing
  bool versionDiffers;   // model B carries FileVersion 7.61
  int32_t orientation;   // which model the loaded image is
  After cacheAfter;
};

class CacheFileLifecycleTest : public LoadTest {
 public:
  void Run(const Lifecycle& c) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove(Linux(kCache));  // whatever the previous case left
    Write(kModel, SampleA());
    ASSERT_NE(Load(), nullptr);
    // Proves that the starting cache file is complete and correct; otherwise a later rebuild could
    // be due to a bad first write instead of the state under test.
    ASSERT_TRUE(Read(kCache) == Compiled(SampleA()));
    // Without this the second Load would be answered from the process cache, which needs neither
    // file, and every row would return A's image.
    MdlFreeModelCache();  // as a new process would start
    std::string b = c.versionDiffers ? WithVersion(SampleB(), "7.61") : SampleB();
    Write(kModel, b);
    if (c.removeCache) {
      std::filesystem::remove(Linux(kCache));
    } else {
      std::string cache = Read(kCache);
      if (c.damage != nullptr) c.damage(&cache);
      // Writing gives the file a new time, so the time is set afterwards. It is taken relative to
      // model B, which is already in place by now.
      Write(kCache, cache);
      SetTimeFromModel(kCache, c.cacheSeconds);
    }
    ModelImage* image = Load();
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(Orientation(image), c.orientation);
    switch (c.cacheAfter) {
      case After::kA: EXPECT_TRUE(Read(kCache) == Compiled(SampleA())); break;
      case After::kB: EXPECT_TRUE(Read(kCache) == Compiled(b)); break;
      case After::kAbsent: EXPECT_FALSE(Exists(kCache)); break;
    }
    // All rows run inside one test, so TearDown comes only after the last; the next row needs an
    // empty process cache for its first Load.
    MdlFreeModelCache();
  }
};

// The damaged rows make the cache file ten seconds newer than the model, so its time alone would
// let it be used and only its content can cause the rebuild. The version row likewise has an
// intact, newer file, yet B is compiled and no cache file remains.
const Lifecycle kLifecycles[] = {
    {"no cache file", true, nullptr, 0, false, kLandscape, After::kB},
    {"same time as the model", false, nullptr, 0, false, kPortrait, After::kA},
    {"newer than the model", false, nullptr, 10, false, kPortrait, After::kA},
    {"older than the model", false, nullptr, -10, false, kLandscape, After::kB},
    {"model version is not the driver's", false, nullptr, 10, true, kLandscape, After::kAbsent},
    {"exactly the header", false,
     [](std::string* cache) { cache->resize(kMdlImageHeaderSize); }, 10, false, kLandscape,
     After::kB},
    {"shorter than the header", false, [](std::string* cache) { cache->resize(100); }, 10, false,
     kLandscape, After::kB},
    {"a flipped byte in a link", false,
     [](std::string* cache) { (*cache)[offsetof(ImgHeader, features)] ^= 0x01; }, 10, false,
     kLandscape, After::kB},
    {"a flipped byte in a tagged link", false,
     [](std::string* cache) {
       (*cache)[HeaderOf(*cache).exclusives + offsetof(ImgExclusive, hideJudge)] ^= 0x01;
     },
     10, false, kLandscape, After::kB},
    {"truncated", false, [](std::string* cache) { cache->resize(cache->size() / 2); }, 10, false,
     kLandscape, After::kB},
    {"size field larger than the file", false,
     [](std::string* cache) {
       // The file keeps its length and only the recorded size changes, to eight bytes more than
       // there are.
       WriteAt<uint32_t>(cache, offsetof(ImgHeader, totalSize),
                         static_cast<uint32_t>(cache->size() + 8));
     },
     10, false, kLandscape, After::kB},
};

// A failed ASSERT inside Run leaves only that row; the loop goes on, and the trace carries the
// row's name.
TEST_F(CacheFileLifecycleTest, EachStateOfTheCacheFile) {
  for (const Lifecycle& c : kLifecycles) Run(c);
}

TEST_F(LoadTest, FirstLoadWritesTheGoldenCacheFileBesideTheModel) {
  Write(kModel, SampleA());
  ModelImage* image = Load();
  ASSERT_NE(image, nullptr);
  EXPECT_TRUE(Read(kCache) == ReadBytes(kGoldenPath));
  EXPECT_EQ(Orientation(image), kPortrait);
}

TEST_F(LoadTest, AnEmptyCacheFileIsRebuilt) {
  Write(kModel, SampleA());
  Write(kCache, "");
  // A newer time rules out age as the reason for the rebuild, leaving the missing content.
  SetTimeFromModel(kCache, 10);
  ASSERT_NE(Load(), nullptr);
  EXPECT_TRUE(Read(kCache) == ReadBytes(kGoldenPath));
}

TEST_F(LoadTest, TwoVersionStatementsMakeTheCacheFileComeAndGo) {
  // Checked by the first value, the image carries the second.
  Write(kModel, "*FileVersion: 7.50\r\n" + SampleA());
  // The text now states 7.50 first and 7.60 second. Round 0 finds no cache file and leaves one,
  // round 1 finds that file and leaves none, and rounds 2 and 3 repeat this.
  for (int round = 0; round < 4; ++round) {
    SCOPED_TRACE(round);
    ASSERT_NE(Load(), nullptr);
    EXPECT_EQ(Exists(kCache), round % 2 == 0);
    MdlFreeModelCache();
  }
}

TEST_F(LoadTest, VersionChangeDeletesTheCacheFileAndWritesNone) {
  Write(kModel, SampleA());
  ASSERT_NE(Load(), nullptr);
  ASSERT_TRUE(Exists(kCache));
  MdlFreeModelCache();
  Write(kModel, WithVersion(SampleA(), "7.70"));
  // Equal times would let the cache file be used, so its removal comes from the version and not
  // from its age. The load after that shows that it does not come back either.
  SetTimeFromModel(kCache, 0);
  ASSERT_NE(Load(), nullptr);
  EXPECT_FALSE(Exists(kCache));
  MdlFreeModelCache();
  ASSERT_NE(Load(), nullptr);
  EXPECT_FALSE(Exists(kCache));
}

TEST_F(LoadTest, DriverVersionIsComparedWithoutCase) {
  // A copy is changed, so the global record stays as it is for other tests. It must live as long
  // as ctx, which only points to it.
  ModelRecord record = g_EnvModelRecord;
  record.modelFileVersion = u"v7.60a";
  DriverContext ctx{};
  ctx.modelRecord = &record;
  Write(kModel, WithVersion(SampleA(), "V7.60A"));
  ModelImage* image = MdlLoadModelImageFromPath(&ctx, kModel);
  ASSERT_NE(image, nullptr);
  EXPECT_TRUE(Exists(kCache));
  // And the cache file is taken on the next load.
  MdlFreeModelCache();
  // Model B carries the same version as the cached A and the times are equal, so a portrait
  // default can only come from A's cache file.
  Write(kModel, WithVersion(SampleB(), "V7.60A"));
  SetTimeFromModel(kCache, 0);
  EXPECT_EQ(Orientation(MdlLoadModelImageFromPath(&ctx, kModel)), kPortrait);
}

TEST_F(LoadTest, CacheFileThatCannotBeWrittenLeavesTheImageCached) {
  Write(kModel, SampleA());
  std::filesystem::create_directories(Linux(kCache));  // a folder in the cache file's place
  ModelImage* image = Load();
  ASSERT_NE(image, nullptr);
  // The same pointer again shows that the failed write did not keep the image out of the process
  // cache.
  EXPECT_EQ(Load(), image);
  EXPECT_TRUE(std::filesystem::is_directory(Linux(kCache)));
}

TEST_F(LoadTest, MissingModelFileGivesNullAndCachesNothing) {
  EXPECT_EQ(Load(u"C:\\VRAX\\NOMODEL.VMD"), nullptr);
  EXPECT_EQ(MdlCachedImageCount(), 0u);
  EXPECT_FALSE(Exists(u"C:\\VRAX\\NOMODEL.BCS"));
  EXPECT_EQ(Load(nullptr), nullptr);
  EXPECT_EQ(Load(u""), nullptr);
}

// ---- The process cache ----

TEST_F(LoadTest, PathsSharingTheirLastCharactersKeepTheirOwnImages) {
  // The two paths differ only in the folder, so a key made from the file name or the end of the
  // path would hand A's image to B.
  const WCHAR* a = u"C:\\ONE\\QX19M170.VMD";
  const WCHAR* b = u"C:\\TWO\\QX19M170.VMD";
  Write(a, SampleA());
  Write(b, SampleB());
  ModelImage* imageA = Load(a);
  ModelImage* imageB = Load(b);
  ASSERT_NE(imageA, nullptr);
  ASSERT_NE(imageB, nullptr);
  EXPECT_NE(imageA, imageB);
  EXPECT_EQ(Orientation(imageA), kPortrait);
  EXPECT_EQ(Orientation(imageB), kLandscape);
  EXPECT_EQ(MdlCachedImageCount(), 2u);
  // Windows paths: the case of the letters names the same file.
  EXPECT_EQ(Load(u"c:\\one\\qx19m170.vmd"), imageA);
  EXPECT_EQ(MdlFindCachedImage(u"C:\\Two\\Qx19m170.Vmd"), imageB);
  EXPECT_EQ(MdlCachedImageCount(), 2u);
}

TEST_F(LoadTest, HitNeedsNeitherFile) {
  Write(kModel, SampleA());
  ModelImage* image = Load();
  ASSERT_NE(image, nullptr);
  std::filesystem::remove(Linux(kModel));
  std::filesystem::remove(Linux(kCache));
  EXPECT_EQ(Load(), image);
  // A hit must not write the cache file again either.
  EXPECT_FALSE(Exists(kCache));
}

TEST_F(LoadTest, ShortPathIsCachedLikeAnyOther) {
  // Eight characters in all, shorter than the bare file name QX19M170.VMD.
  const WCHAR* shortPath = u"C:\\M.VMD";
  Write(shortPath, SampleA());
  ModelImage* image = Load(shortPath);
  ASSERT_NE(image, nullptr);
  EXPECT_EQ(Load(shortPath), image);
  EXPECT_EQ(MdlCachedImageCount(), 1u);
}

TEST_F(LoadTest, CacheEntriesAreRefusedWithoutImageOrPath) {
  Write(kModel, SampleA());
  ModelImage* image = Load();
  EXPECT_EQ(MdlNewCacheEntry(nullptr, kModel), nullptr);
  EXPECT_EQ(MdlNewCacheEntry(image, nullptr), nullptr);
  EXPECT_EQ(MdlAddCachedImage(nullptr, kModel), 0);
  EXPECT_EQ(MdlFindCachedImage(nullptr), nullptr);
}

TEST_F(LoadTest, ConcurrentLoadsWithoutTheMutexShareOneImage) {
  Write(kModel, SampleA());
  std::vector<ModelImage*> images(6, nullptr);
  std::vector<std::thread> threads;
  for (size_t i = 0; i < images.size(); ++i) {
    // Each thread writes only its own element, and the vector is not resized while they run, so no
    // lock is needed. The index is captured by value because the loop goes on changing it; results
    // are read after all joins.
    threads.emplace_back([&images, i]() { images[i] = MdlLoadModelImageFromPath(nullptr, kModel); });
  }
  for (std::thread& thread : threads) thread.join();
  for (ModelImage* image : images) EXPECT_EQ(image, images[0]);
  EXPECT_NE(images[0], nullptr);
  EXPECT_EQ(MdlCachedImageCount(), 1u);
}

TEST_F(LoadTest, FreeingTheCacheEmptiesIt) {
  Write(kModel, SampleA());
  ASSERT_NE(Load(), nullptr);
  ASSERT_EQ(MdlCachedImageCount(), 1u);
  MdlFreeModelCache();
  EXPECT_EQ(MdlCachedImageCount(), 0u);
  EXPECT_EQ(MdlFindCachedImage(kModel), nullptr);
  MdlFreeModelCache();  // twice is harmless
}

// ---- The cache file path ----

TEST(MdlBcsPath, ExtensionRules) {
  struct Case {
    const WCHAR* model;
    const WCHAR* cache;
  } cases[] = {
      {u"C:\\X\\QX19M170.VMD", u"C:\\X\\QX19M170.BCS"},
      {u"C:\\X\\MODEL", u"C:\\X\\MODEL.BCS"},
      {u"C:\\X\\MODEL.", u"C:\\X\\MODEL.BCS"},
      {u"C:\\X\\A.B.VMD", u"C:\\X\\A.B.BCS"},
      // The last '.' of the whole path: a folder's when the file name has none.
      {u"C:\\A.B\\MODEL", u"C:\\A.BCS"},
  };
  for (const Case& c : cases) {
    WCHAR out[kMdlBcsPathChars];
    EXPECT_EQ(MdlMakeBcsPath(out, kMdlBcsPathChars, c.model), 1);
    EXPECT_EQ(std::u16string(out), std::u16string(c.cache));
  }
}

// The limit includes the terminating zero: a stem of 255 plus ".BCS" is 259 characters and fills
// 260, while a stem of 256 would need 261. An existing ".VMD" is replaced, so it does not count.
TEST(MdlBcsPath, ResultMustFitTwoHundredSixtyCharacters) {
  struct Case {
    size_t stem;      // characters before the extension part
    bool dot;         // the model path has ".VMD"
    int32_t fits;
  } cases[] = {
      {255, true, 1},   // 255 + ".BCS" = 259 characters
      {256, true, 0},
      {255, false, 1},  // ".BCS" appended
      {256, false, 0},
  };
  for (const Case& c : cases) {
    // The stem includes the three characters of "C:\", hence the subtraction.
    std::u16string model = u"C:\\" + std::u16string(c.stem - 3, u'A') + (c.dot ? u".VMD" : u"");
    WCHAR out[kMdlBcsPathChars];
    // The marker makes the failure cases meaningful: a length of 0 afterwards shows that the
    // function itself emptied the buffer.
    out[0] = u'?';
    EXPECT_EQ(MdlMakeBcsPath(out, kMdlBcsPathChars, model.c_str()), c.fits) << c.stem;
    EXPECT_EQ(std::u16string(out).size(), c.fits ? c.stem + 4 : 0u) << c.stem;
  }
  WCHAR tiny[4];
  // "AB.BCS" needs seven characters with its terminator and only four are given.
  EXPECT_EQ(MdlMakeBcsPath(tiny, 4, u"AB"), 0);
  EXPECT_EQ(MdlMakeBcsPath(tiny, 4, nullptr), 0);
  EXPECT_EQ(MdlMakeBcsPath(nullptr, 4, u"A"), 0);
}

TEST_F(LoadTest, ModelWhoseCachePathDoesNotFitIsCompiledWithoutCacheFile) {
  // 3 + 252 + 1 + 3 = 259 characters without a '.': the cache path would need 263.
  std::u16string folder = u"C:\\" + std::u16string(252, u'D');
  std::u16string model = folder + u"\\QX1";
  Write(model.c_str(), SampleA());
  ModelImage* image = Load(model.c_str());
  ASSERT_NE(image, nullptr);
  EXPECT_EQ(Orientation(image), kPortrait);
  size_t files = 0;
  for (const auto& entry : std::filesystem::directory_iterator(Linux(folder.c_str()))) {
    (void)entry;
    files++;
  }
  // The model is the only file in the folder, so no cache file was left under a shortened name.
  EXPECT_EQ(files, 1u);
}

// ---- Through a printer ----

class PrinterLoadTest : public vrax_test::SamplePrinterTest {
 protected:
  // The images go first, before the base class takes down what it set up for the printer.
  void TearDown() override {
    MdlFreeModelCache();
    SamplePrinterTest::TearDown();
  }
};

TEST_F(PrinterLoadTest, LoadsTheInstalledModelAndWritesItsCacheFile) {
  WCHAR* path = MdlGetModelFilePath(printer_);
  ASSERT_NE(path, nullptr);
  std::u16string expected = vrax_test::SampleDriverDirectory() + u"\\QX19M170.VMD";
  EXPECT_EQ(VxpWcsCmpNoCase(path, expected.c_str()), 0);
  // The path belongs to the caller and is released with MdlFree.
  MdlFree(path);

  DriverContext ctx{};
  ctx.printer = printer_;
  ModelImage* image = MdlLoadModelImage(&ctx);
  ASSERT_NE(image, nullptr);
  // The test puts the image into the context itself, so the DLL name asked for next is read from
  // this image.
  ctx.modelImage = image;
  EXPECT_EQ(std::u16string(MdlGetUIResDLLName(&ctx)), u"QX19R1us.DLL");
  std::u16string cache = vrax_test::SampleDriverDirectory() + u"\\QX19M170.BCS";
  EXPECT_TRUE(TestMachine::ReadFile(machine_.Map(cache.c_str())) == ReadBytes(kGoldenPath));
  EXPECT_EQ(MdlLoadModelImage(&ctx), image);
}

// Covers a null context, a context without a printer and a null printer handle; none of them may
// leave an entry in the process cache.
TEST_F(PrinterLoadTest, NoPrinterNoImage) {
  EXPECT_EQ(MdlLoadModelImage(nullptr), nullptr);
  DriverContext ctx{};
  EXPECT_EQ(MdlLoadModelImage(&ctx), nullptr);
  EXPECT_EQ(MdlGetModelFilePath(nullptr), nullptr);
  EXPECT_EQ(MdlCachedImageCount(), 0u);
}

}  // namespace
