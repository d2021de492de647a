// Path prefixes of the driver's ini files in both modes, the OS that selects the mode, texts
// that are too long or cannot be built (an empty buffer, never the relative text), and the
// driver-directory paths of shipped files.
#include "common/store/env_path_expand.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>

#include "common/store/env_os.h"
#include "common/store/env_paths.h"
#include "tests/store/context_fixture.h"
#include "vxp/machine.h"

namespace {

using env_test::OpenContextTest;

const std::u16string kDriverDir = u"C:\\WINDOWS\\system32\\spool\\drivers\\x64\\3\\";
const std::u16string kSystemDir = u"C:\\WINDOWS\\system32\\";

class PathExpandTest : public OpenContextTest {
 protected:
  void TearDown() override {
    VxpSetMachineValue("OSMajorVersion", "5");
    EnvResetOsCaches();
    OpenContextTest::TearDown();
  }
  // Expands text in a buffer of the given capacity; the answer and the buffer afterwards.
  std::pair<int, std::u16string> Expand(const std::u16string& text, int mode,
                                        size_t capacity = kEnvPathChars) {
    std::u16string buffer(std::max(capacity, text.size() + 1), u'\0');
    text.copy(buffer.data(), text.size());
    int answer = EnvExpandPathPrefixes(buffer.data(), capacity, mode, ctx_);
    return {answer, std::u16string(buffer.c_str())};
  }
};

TEST_F(PathExpandTest, PrefixesInBothModes) {
  const std::u16string windir_long = u"%windir%" + std::u16string(252, u'x');  // 260 characters
  const struct {
    std::u16string text;
    int mode;
    std::u16string expanded;
    int answer;
  } kCases[] = {
      {u"C:\\x\\a.ini", 0, u"C:\\x\\a.ini", 1},
      {u"C:\\x\\a.ini", 1, u"C:\\x\\a.ini", 1},
      {u".\\a.ini", 1, kDriverDir + u"a.ini", 1},  // the two characters of the prefix dropped
      {u".\\a.ini", 0, kSystemDir + u"a.ini", 1},
      {u"a.ini", 1, kDriverDir + u"a.ini", 1},
      {u"a.ini", 0, kSystemDir + u"a.ini", 1},
      // The builders add their backslash; the rest keeps its own.
      {u"%WINDIR%\\a.ini", 0, u"C:\\WINDOWS\\\\a.ini", 1},
      {u"%windir%\\a.ini", 1, kDriverDir + u"\\a.ini", 1},
      {u"%SysDir%a.ini", 0, kSystemDir + u"a.ini", 1},
      {u"%sysdir%a.ini", 1, u"C:\\_vrax\\a.ini", 1},
      {u"..\\a.ini", 0, u"C:\\WINDOWS\\a.ini", 1},
      {u"..\\a.ini", 1, u"C:\\WINDOWS\\a.ini", 1},
      {u"%windirX\\a.ini", 1, kDriverDir + u"%windirX\\a.ini", 1},  // not the prefix: bare
      {windir_long, 0, u"", 0},
      {std::u16string(300, u'y'), 1, u"", 0},
  };
  for (const auto& k : kCases) {
    SCOPED_TRACE(std::string(k.text.begin(), k.text.begin() + std::min<size_t>(40, k.text.size())) +
                 " mode " + std::to_string(k.mode));
    auto [answer, expanded] = Expand(k.text, k.mode);
    EXPECT_EQ(answer, k.answer);
    EXPECT_EQ(expanded, k.expanded);
  }
}

TEST_F(PathExpandTest, ResultsThatCannotBeBuiltLeaveNothing) {
  EXPECT_EQ(Expand(u".\\a.ini", 1, 20), std::make_pair(0, std::u16string()));
  // The driver directory of a printer whose record cannot be read: the relative text must not
  // come back as if it were a path.
  HANDLE printer = ctx_->printer;
  ctx_->printer = nullptr;
  EXPECT_EQ(Expand(u".\\a.ini", 1), std::make_pair(0, std::u16string()));
  ctx_->printer = printer;
}

TEST_F(PathExpandTest, OsBeforeNt5TakesTheSystemFolders) {
  VxpSetMachineValue("OSMajorVersion", "4");
  EnvResetOsCaches();
  EXPECT_EQ(Expand(u".\\a.ini", 1), std::make_pair(1, kSystemDir + u"a.ini"));
  EXPECT_EQ(Expand(u"%sysdir%a.ini", 1), std::make_pair(1, kSystemDir + u"a.ini"));
}

TEST_F(PathExpandTest, DriverFileNeedsAShortExtension) {
  const struct {
    std::u16string text;
    int answer;
  } kCases[] = {{u"a.vsd", 1}, {u"a.vsdx", 0}, {u".vsd", 0}, {u"a", 0}};
  for (const auto& k : kCases) {
    std::u16string buffer = k.text;
    buffer.resize(kEnvPathChars);
    EXPECT_EQ(EnvExpandDriverFilePath(buffer.data(), kEnvPathChars, ctx_), k.answer)
        << std::string(k.text.begin(), k.text.end());
  }
}

TEST_F(PathExpandTest, DriverDirectoryPaths) {
  WCHAR buffer[kEnvPathChars] = u"a.vst";
  EXPECT_EQ(std::u16string(EnvResolveDriverDirPath(buffer, kEnvPathChars, ctx_)),
            kDriverDir + u"a.vst");
  std::u16string absolute = u"C:\\y.vst";
  absolute.copy(buffer, absolute.size() + 1);
  buffer[absolute.size()] = 0;
  EXPECT_EQ(std::u16string(EnvResolveDriverDirPath(buffer, kEnvPathChars, ctx_)), absolute);
  std::u16string long_name(250, u'z');
  long_name.copy(buffer, long_name.size());
  buffer[long_name.size()] = 0;
  EXPECT_EQ(std::u16string(EnvResolveDriverDirPath(buffer, kEnvPathChars, ctx_)), long_name)
      << "does not fit: unchanged";

  const struct {
    const WCHAR* path;
    uint32_t flags;
    int answer;
    std::u16string result;
  } kCases[] = {
      {u"C:\\any\\Q1.vst", kEnvExtVsq, 1, kDriverDir + u"Q1.vsq"},
      {u"C:\\any\\Q1.vst", kEnvExtVsd, 1, kDriverDir + u"Q1.vsd"},
      {u"C:\\any\\Q1.vst", kEnvExtVsd | kEnvExtVsq, 1, kDriverDir + u"Q1.vsq"},
      {u"C:\\any\\Q1.vst", 0, 1, kDriverDir + u"Q1.vst"},
      {u"C:\\any\\NODOT", kEnvExtVsq, 0, u""},  // no extension to replace: no companion
      {nullptr, kEnvExtVsq, 0, u""},
  };
  for (const auto& k : kCases) {
    WCHAR out[kEnvPathChars] = u"junk";
    EXPECT_EQ(EnvMakeDriverDirPathWithExt(out, k.path, kEnvPathChars, k.flags, ctx_), k.answer);
    EXPECT_EQ(std::u16string(out), k.result);
  }
  WCHAR small[10] = {};
  EXPECT_EQ(EnvMakeDriverDirVsqPath(small, u"Q1.vst", 10, ctx_), 0);
  EXPECT_EQ(small[0], 0);
  EXPECT_EQ(EnvMakeVsdPath(buffer, kEnvPathChars, u"C:\\_vrax\\user0001.vst"), 1);
  EXPECT_EQ(std::u16string(buffer), u"C:\\_vrax\\user0001.vsd");
}

}  // namespace
