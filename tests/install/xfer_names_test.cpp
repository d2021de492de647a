// The names the remote transfer makes local paths from: a printer's mirror folder name and the
// plain file name of a server's list entry. A server's name must never reach outside the
// mirror folder.
#include <gtest/gtest.h>

#include <string>

#include "ui64/setup/common/xfer_transfer.h"

namespace {

// Each element starts as '#', so the returned string is right only if XferCleanName writes its own
// terminator. A cap below 261 tests cutting while the real array keeps spare room.
std::u16string Clean(const WCHAR* name, size_t cap = 261) {
  WCHAR out[261];
  for (WCHAR& c : out) c = u'#';
  XferCleanName(name, out, cap);
  return out;
}

TEST(TransferNamesTest, MirrorFolderNameDropsPathCharactersButKeepsTheColon) {
  struct Case {
    const char* name;
    const WCHAR* printer;
    const WCHAR* clean;
  } const kCases[] = {
      {"plain", u"Sample", u"Sample"},
      {"slash and colon", u"a/b:c", u"ab:c"},
      {"every dropped character", u"<a>\"b*c?d|e\\f/g", u"abcdefg"},
      {"connection name", u"\\\\PS1\\Shared", u"PS1Shared"},
      {"only dropped characters", u"\\/*", u""},
      {"blanks and dots stay", u"My printer 2.0", u"My printer 2.0"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Clean(c.printer), c.clean);
  }
}

TEST(TransferNamesTest, MirrorFolderNameIsCutToItsBufferAndAlwaysTerminated) {
  // The capacity counts the terminator, and dropped characters take no room: with 4, the slash is
  // skipped and a, b, c and the terminator fill the buffer.
  EXPECT_EQ(Clean(u"a/bcdef", 4), u"abc");
  EXPECT_EQ(Clean(u"abc", 1), u"");
  EXPECT_EQ(Clean(nullptr), u"");
  WCHAR untouched[2] = {u'x', 0};
  // With a capacity of 0 not even a terminator may be written, so the 'x' must survive.
  XferCleanName(u"abc", untouched, 0);
  EXPECT_EQ(untouched[0], u'x');
}

// The name is what follows the last backslash, and without one the call fails. Dots go in pairs:
// "../../x.vsr" loses its slashes and both pairs, leaving "x.vsr", while "...x" keeps one dot.
TEST(TransferNamesTest, ServerFileNameIsAPlainNameInsideTheMirrorFolder) {
  struct Case {
    const char* name;
    const WCHAR* server_path;
    int result;
    const WCHAR* file;
  } const kCases[] = {
      {"usual entry", u"C:\\_vrax\\SrvP0.vsr", 1, u"SrvP0.vsr"},
      {"unexpanded variable", u"%SystemDrive%\\_vrax\\Q 1.vsq", 1, u"Q 1.vsq"},
      {"no backslash", u"SrvP0.vsr", 0, u""},
      {"climbs out", u"C:\\_vrax\\..\\..", 0, u""},
      {"ends in a backslash", u"C:\\_vrax\\", 0, u""},
      {"forward slashes hide a climb", u"C:\\_vrax\\../../x.vsr", 1, u"x.vsr"},
      {"refused characters", u"C:\\a\\p<1>:\"|?*.vsr", 1, u"p1.vsr"},
      {"control characters", u"C:\\a\\p\x01\x1f.vsr", 1, u"p.vsr"},
      {"dots joined after a removal", u"C:\\a\\....x", 1, u"x"},
      {"three dots leave one", u"C:\\a\\...x", 1, u".x"},
      {"trailing dots and blanks", u"C:\\a\\name. . ", 1, u"name"},
      {"only dots and blanks", u"C:\\a\\. .", 0, u""},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    // The leading '#' shows that a refused path still empties the buffer.
    WCHAR out[261] = {u'#'};
    EXPECT_EQ(XferCleanServerFileName(c.server_path, out, 261), c.result);
    EXPECT_EQ(std::u16string(out), c.file);
  }
}

// Unlike the folder name, a file name that is too long is refused, not cut: "123456" cut to five
// characters would equal the different name "12345".
TEST(TransferNamesTest, ServerFileNameThatDoesNotFitFails) {
  WCHAR out[6];
  EXPECT_EQ(XferCleanServerFileName(u"C:\\a\\12345", out, 6), 1);
  EXPECT_EQ(std::u16string(out), u"12345");
  EXPECT_EQ(XferCleanServerFileName(u"C:\\a\\123456", out, 6), 0);
  // The buffer still held "12345" from the call that fitted, so the zero proves that failure
  // clears it.
  EXPECT_EQ(out[0], 0);
  EXPECT_EQ(XferCleanServerFileName(nullptr, out, 6), 0);
}

}  // namespace
