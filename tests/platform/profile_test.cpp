// Private profiles: the documented read and write behaviour in one table (run through the W and
// the A forms, which must agree), code page 932 text, writers in two processes, binary files
// and the temporary files of atomic writes.
#include "vxp/profile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <cstring>
#include <filesystem>
#include <random>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "tests/support/test_machine.h"
#include "vxp/errors.h"
#include "vxp/file.h"
#include "vxp/machine.h"
#include "vxp/text.h"

namespace {

using namespace std::literals;
using vrax_test::MachineTest;
using vrax_test::TestMachine;

// Writes small ini files into the test machine's Windows folder, calls the profile functions on
// them, and checks the returned text, the count, the last error and the bytes left on disk. A
// table of cases drives the basic behaviour: each row is converted to wide or narrow arguments,
// run through both forms of the call, and compared with one expected result. The separate tests
// cover what a row can't express, such as file times, code pages, a second process and noise as
// input. The tests share one file name, and reads are expected to leave that file's bytes alone.
constexpr WCHAR kIni[] = u"t.ini";  // no folder: lies in C:\WINDOWS
constexpr char kIniA[] = "t.ini";
constexpr WCHAR kIniPath[] = u"C:\\WINDOWS\\t.ini";

// Used to print a key name when a check fails; the cast drops the high byte of each character.
std::string Narrow(std::u16string_view w) {
  std::string s;
  for (char16_t c : w) s.push_back(static_cast<char>(c));  // ASCII only
  return s;
}
std::u16string Widen(std::string_view s) {
  std::u16string w;
  // Going through unsigned char keeps a byte such as 0xE9 at U+00E9; a signed char would be
  // extended to 0xFFE9.
  for (char c : s) w.push_back(static_cast<unsigned char>(c));
  return w;
}
// The first four read and go through ReadW and ReadA; the last two write and go through Write.
enum Op { kValue, kInt, kSectionNames, kSection, kWrite, kWriteSection };

// One documented behaviour, in ASCII so the same case runs through the W and the A forms.
// In arg and want, '|' stands for NUL (list separators).
struct Case {
  const char* what;
  // Compared with the file again after each read, so it is also the expected content for reads.
  const char* file;  // initial bytes; null: no file
  Op op;
  const char* sec;   // null: pass NULL
  const char* key;   // null: pass NULL
  const char* arg;   // default, value to write or section list; null: pass NULL
  // Null in the integer rows, which have no buffer to compare. In a write row null means that no
  // file may exist afterwards.
  const char* want;  // reads: the buffer through its final NUL(s); writes: the file (null: none)
  DWORD ret = 0;     // reads: the count, or the integer
  // Counted in characters of the form called, final NULs included.
  DWORD size = 256;  // reads: the buffer size
};

// Holds the same section twice, as [Sec] and [sec], and the same key twice, as key and KEY.
// Lookups take the first of each: asking for key gives "value", not "second", and z, which stands
// only under the later [sec], is not found. Lists show both copies.
constexpr char kFile[] =
    "; leading comment\r\n"
    "[Sec]\r\n"
    "  key  =  value  \r\n"
    "q1=\"quoted\"\r\n"
    "q2=' single '\r\n"
    "q3=\"mismatch'\r\n"
    "bare line\r\n"
    "; comment=1\r\n"
    "KEY=second\r\n"
    "\r\n"
    "[ Other ]\r\n"
    "x=1\r\n"
    "[sec]\r\n"
    "z=2\r\n";

// The results come back as UINT, so negative values appear as their 32-bit pattern: -5 is
// 0xFFFFFFFB and -0x10 is 0xFFFFFFF0. The value of big is 2^32 + 2, which wraps to 2.
constexpr char kInts[] =
    "[N]\n"  // LF only, as files made on Linux are
    "dec=42\n"
    "neg=-5\n"
    "hex=0x1F\n"
    "HEXU=0XfF\n"
    "neghex=-0x10\n"
    "garbage=abc\n"
    "tail=12abc\n"
    "empty=\n"
    "spaced=  +7  \n"
    "big=4294967298\n"
    "quoted=\"9\"\n"
    "max=2147483647\n"
    "min=-2147483648\n";

// Counts leave out the final NUL but include the separators inside a list: "Sec|Other|sec|" is 4 +
// 6 + 4 = 14. A cut value fills the buffer up to one NUL, so size 4 gives "val" and 3. A cut list
// keeps room for two, so size 13 gives "key=value|q" and 11. For writes the whole file is
// compared, which also shows that untouched comments and blank lines stay where they were, and
// that a write which changes nothing keeps even the LF line ends.
const Case kCases[] = {
    // Values: blanks trimmed, one pair of matching quotes removed, names without case.
    {"trimmed", kFile, kValue, "Sec", "key", "", "value|", 5},
    {"names without case", kFile, kValue, "SEC", "KeY", "", "value|", 5},
    {"double quotes removed", kFile, kValue, "sec", "q1", "", "quoted|", 6},
    {"single quotes removed, inner blanks kept", kFile, kValue, "sec", "q2", "", " single |", 8},
    {"mismatched quotes kept", kFile, kValue, "sec", "q3", "", "\"mismatch'|", 10},
    {"blanks around a section name", kFile, kValue, "Other", "x", "", "1|", 1},
    {"blanks around the names asked for", kFile, kValue, " Sec\t", "  key ", "", "value|", 5},
    {"blanks around the name of a listed section", kFile, kValue, " Other ", nullptr, "", "x||", 2},
    {"blanks around the name of a section read whole", kFile, kSection, " Other ", nullptr, "",
     "x=1||", 4},
    {"comment is no key", kFile, kValue, "Sec", "; comment", "d", "d|", 1},
    {"bare line is no key", kFile, kValue, "Sec", "bare line", "d", "d|", 1},
    {"first section wins", kFile, kValue, "SEC", "z", "none", "none|", 4},
    {"default loses trailing blanks", kFile, kValue, "Sec", "nokey", "  def \t ", "  def|", 5},
    {"NULL default is empty", kFile, kValue, "None", "k", nullptr, "|", 0},
    {"missing file gives the default", nullptr, kValue, "Sec", "key", "d", "d|", 1},
    {"value cut to nSize - 1", kFile, kValue, "Sec", "key", "", "val|", 3, 4},
    {"value exactly fits", kFile, kValue, "Sec", "key", "", "value|", 5, 6},
    {"default cut to nSize - 1", kFile, kValue, "Sec", "no", "default", "def|", 3, 4},
    {"one-character buffer", kFile, kValue, "Sec", "key", "", "|", 0, 1},
    // Lists: NULL section lists the sections, NULL key the keys; every header and key line,
    // duplicates included; cut lists end in two NULs and count nSize - 2.
    {"section names", kFile, kSectionNames, nullptr, nullptr, "", "Sec|Other|sec||", 14},
    {"duplicate section names listed", "[A]\r\n[B]\r\n[a]\r\n", kSectionNames, nullptr, nullptr,
     "", "A|B|a||", 6},
    {"section names cut", kFile, kSectionNames, nullptr, nullptr, "", "Sec|O||", 5, 7},
    {"section names in two characters", kFile, kSectionNames, nullptr, nullptr, "", "||", 0, 2},
    {"NULL section with a key lists sections", kFile, kValue, nullptr, "x", "", "Sec|Other|sec||",
     14},
    {"no sections", "x=1\r\n", kSectionNames, nullptr, nullptr, "", "||", 0},
    {"keys of a section, duplicates included", kFile, kValue, "sEc", nullptr, "",
     "key|q1|q2|q3|KEY||", 17},
    {"keys cut", kFile, kValue, "Sec", nullptr, "", "key|q||", 5, 7},
    {"keys of a missing section", kFile, kValue, "None", nullptr, "", "||", 0},
    {"section lines", kFile, kSection, "SEC", nullptr, "",
     "key=value|q1=\"quoted\"|q2=' single '|q3=\"mismatch'|bare line|KEY=second||", 71},
    {"section lines cut", kFile, kSection, "Sec", nullptr, "", "key=value|q||", 11, 13},
    {"section lines of a missing file", nullptr, kSection, "Sec", nullptr, "", "||", 0},
    // Integers (the default is arg).
    {"int decimal", kInts, kInt, "n", "dec", "-1", nullptr, 42},
    {"int negative as UINT", kInts, kInt, "n", "neg", "-1", nullptr, 0xFFFFFFFBu},
    {"int hex", kInts, kInt, "n", "hex", "-1", nullptr, 31},
    {"int hex upper case", kInts, kInt, "n", "hexu", "-1", nullptr, 255},
    {"int negative hex", kInts, kInt, "n", "neghex", "-1", nullptr, 0xFFFFFFF0u},
    {"int not a number is 0", kInts, kInt, "n", "garbage", "-1", nullptr, 0},
    {"int stops at a non-digit", kInts, kInt, "n", "tail", "-1", nullptr, 12},
    {"int empty value gives the default", kInts, kInt, "n", "empty", "-1", nullptr, 0xFFFFFFFFu},
    {"int missing key gives the default", kInts, kInt, "n", "none", "77", nullptr, 77},
    {"int blanks and plus", kInts, kInt, "n", "spaced", "-1", nullptr, 7},
    {"int beyond 32 bits wraps", kInts, kInt, "n", "big", "-1", nullptr, 2},
    {"int quoted", kInts, kInt, "n", "quoted", "-1", nullptr, 9},
    {"int max", kInts, kInt, "n", "max", "-1", nullptr, 0x7FFFFFFFu},
    {"int min", kInts, kInt, "n", "min", "-1", nullptr, 0x80000000u},
    // Writes.
    {"new file", nullptr, kWrite, "A", "a", "1", "[A]\r\na=1\r\n"},
    {"new key after the last key", "[A]\r\na=1\r\n; c\r\n\r\n[B]\r\nb=1\r\n", kWrite, "a", "c", "3",
     "[A]\r\na=1\r\nc=3\r\n; c\r\n\r\n[B]\r\nb=1\r\n"},
    {"new key in an empty section", "[A]\r\n[B]\r\n", kWrite, "A", "k", "v",
     "[A]\r\nk=v\r\n[B]\r\n"},
    {"written key keeps place and spelling", "[A]\r\n  Key = old\r\nz=1\r\n", kWrite, "a", "KEY",
     "new", "[A]\r\nKey=new\r\nz=1\r\n"},
    {"first of duplicate keys written", "[A]\r\nk=1\r\nk=2\r\n", kWrite, "A", "k", "3",
     "[A]\r\nk=3\r\nk=2\r\n"},
    {"new section at the end, no blank line before it", "[A]\r\na=1", kWrite, "B", "b", "2",
     "[A]\r\na=1\r\n[B]\r\nb=2\r\n"},
    {"a blank line already there stays", "[A]\r\na=1\r\n\r\n", kWrite, "B", "b", "2",
     "[A]\r\na=1\r\n\r\n[B]\r\nb=2\r\n"},
    {"LF file rewritten with CRLF", "[A]\na=1\n", kWrite, "A", "b", "2", "[A]\r\na=1\r\nb=2\r\n"},
    {"same value leaves the file alone", "[A]\na = 1\n", kWrite, "A", "a", "1", "[A]\na = 1\n"},
    {"NULL value deletes every copy of the key", "[A]\r\na=1\r\nb=2\r\nA=3\r\n", kWrite, "A", "a",
     nullptr, "[A]\r\nb=2\r\n"},
    {"NULL key deletes the section", "[A]\r\na=1\r\n\r\n[B]\r\nb=1\r\n", kWrite, "a", nullptr, "x",
     "[B]\r\nb=1\r\n"},
    {"deleted section goes with its duplicates", "[A]\r\na=1\r\n[B]\r\n[a]\r\nx=1\r\n", kWrite, "A",
     nullptr, nullptr, "[B]\r\n"},
    {"deleting a missing key changes nothing", "[A]\na=1\n", kWrite, "A", "zz", nullptr,
     "[A]\na=1\n"},
    {"deleting in a missing file creates none", nullptr, kWrite, "A", "a", nullptr, nullptr},
    {"section replaced through its last key", "[A]\r\n;c\r\na=1\r\nb=2\r\n\r\n; B\r\n[B]\r\n",
     kWriteSection, "A", nullptr, "x=9|bare|", "[A]\r\nx=9\r\nbare\r\n\r\n; B\r\n[B]\r\n"},
    {"section written when missing", "[A]\r\na=1\r\n", kWriteSection, "B", nullptr, "k=v|",
     "[A]\r\na=1\r\n[B]\r\nk=v\r\n"},
    {"blanks around the names written are stripped", "[sec]\r\nk=v\r\n", kWrite, " sec ", " k\t",
     "new", "[sec]\r\nk=new\r\n"},
    {"new section and key written without blanks", "[A]\r\n", kWrite, " B ", " b ", "1",
     "[A]\r\n[B]\r\nb=1\r\n"},
    {"section found despite blanks is replaced", "[A]\r\na=1\r\n", kWriteSection, "\tA ", nullptr,
     "x=2|", "[A]\r\nx=2\r\n"},
    {"blanks around the names of a key deleted", "[A]\r\na=1\r\nb=2\r\n", kWrite, " A", "a ",
     nullptr, "[A]\r\nb=2\r\n"},
    {"section emptied by an empty list", "[A]\r\na=1\r\n[B]\r\n", kWriteSection, "A", nullptr, "",
     "[A]\r\n[B]\r\n"},
    {"NULL list deletes the section", "[A]\r\na=1\r\n[B]\r\n", kWriteSection, "A", nullptr, nullptr,
     "[B]\r\n"},
};

// '|' to NUL; the extra NUL ends a section list.
std::string Bytes(const char* s) {
  std::string out(s);
  for (auto& c : out)
    if (c == '|') c = '\0';
  // "x=9|bare|" becomes x=9, NUL, bare, NUL, NUL, the double end a section list needs. A plain
  // value gets a NUL too, which does no harm because it is read only up to the first one.
  out.push_back('\0');
  return out;
}

class ProfileTest : public MachineTest {
 protected:
  std::string IniLinux() { return machine_.Map(kIniPath); }
  void Put(const char* bytes) {
    // Removing first makes a null argument mean "no file", and keeps the previous case's file from
    // showing through. A file that isn't there is no error for remove.
    std::filesystem::remove(IniLinux());
    if (bytes) TestMachine::WriteFile(IniLinux(), bytes);
  }
  std::string FileOrNone() {
    // The marker text tells a missing file from an empty one, which would read as "".
    return std::filesystem::exists(IniLinux()) ? TestMachine::ReadFile(IniLinux()) : "<none>";
  }
};

// Fills wide buffers before a call, so a position that still holds it was not written. Narrow
// buffers use 'Z' in the same way.
constexpr WCHAR kGuard = 0xABCD;

// The arguments of a case in one character type, NULL where the case says so.
template <class C>
struct Args {
  // Only arg goes through Bytes, since '|' has its special meaning there and not in section or key
  // names. A string can't hold NULL, so a null field becomes an empty string here and the callers
  // look at the case again to decide whether to pass a null pointer.
  explicit Args(const Case& c)
      : sec(Conv(c.sec)), key(Conv(c.key)), arg(c.arg ? Conv(Bytes(c.arg)) : Str()) {}
  using Str = std::basic_string<C>;
  static Str Conv(const char* s) {
    Str out;
    if (s) out.assign(s, s + std::strlen(s));
    return out;
  }
  // Copies by range, so the NULs inside a section list survive; building from a C string would
  // stop at the first one.
  static Str Conv(const std::string& s) { return Str(s.begin(), s.end()); }
  Str sec, key, arg;
};

// Runs a read through the W form; returns the count and fills buf, checked for overrun.
DWORD ReadW(const Case& c, std::u16string& buf) {
  Args<WCHAR> a(c);
  const WCHAR* s = c.sec ? a.sec.c_str() : nullptr;
  const WCHAR* k = c.key ? a.key.c_str() : nullptr;
  const WCHAR* d = c.arg ? a.arg.c_str() : nullptr;
  // The eight characters past the size told to the call are the guard zone checked at the end.
  buf.assign(c.size + 8, kGuard);
  DWORD r = 0;
  switch (c.op) {
    case kValue:
      r = GetPrivateProfileStringW(s, k, d, buf.data(), c.size, kIni);
      break;
    case kInt:
      // The integer default is arg turned into a number, so an integer row must have a non-null
      // arg.
      r = GetPrivateProfileIntW(s, k, std::atoi(c.arg), kIni);
      break;
    case kSectionNames:
      r = GetPrivateProfileSectionNamesW(buf.data(), c.size, kIni);
      break;
    case kSection:
      r = GetPrivateProfileSectionW(s, buf.data(), c.size, kIni);
      break;
    // Write operations don't come here; the table test sends them to Write.
    default:
      break;
  }
  // Checked after each operation, including the integer one, which gets no buffer and so must
  // leave the guards alone.
  for (size_t i = c.size; i < buf.size(); ++i) EXPECT_EQ(buf[i], kGuard) << "overrun at " << i;
  return r;
}

// The same steps as ReadW with narrow arguments. The cases are ASCII, so a count in bytes equals
// the count in characters and one expected value serves both forms.
DWORD ReadA(const Case& c, std::string& buf) {
  Args<char> a(c);
  const char* s = c.sec ? a.sec.c_str() : nullptr;
  const char* k = c.key ? a.key.c_str() : nullptr;
  const char* d = c.arg ? a.arg.c_str() : nullptr;
  buf.assign(c.size + 8, 'Z');
  DWORD r = 0;
  switch (c.op) {
    case kValue:
      r = GetPrivateProfileStringA(s, k, d, buf.data(), c.size, kIniA);
      break;
    case kInt:
      r = GetPrivateProfileIntA(s, k, std::atoi(c.arg), kIniA);
      break;
    case kSectionNames:
      r = GetPrivateProfileSectionNamesA(buf.data(), c.size, kIniA);
      break;
    case kSection:
      r = GetPrivateProfileSectionA(s, buf.data(), c.size, kIniA);
      break;
    default:
      break;
  }
  for (size_t i = c.size; i < buf.size(); ++i) EXPECT_EQ(buf[i], 'Z') << "overrun at " << i;
  return r;
}

template <class C>
BOOL Write(const Case& c) {
  Args<C> a(c);
  const C* s = c.sec ? a.sec.c_str() : nullptr;
  const C* k = c.key ? a.key.c_str() : nullptr;
  const C* v = c.arg ? a.arg.c_str() : nullptr;
  // Chosen at compile time, because the A functions accept only char pointers and the W functions
  // only WCHAR pointers; the branch not taken is dropped for that type.
  if constexpr (std::is_same_v<C, char>) {
    // A section write has no key, so the key of the case is ignored here.
    if (c.op == kWriteSection) return WritePrivateProfileSectionA(s, v, kIniA);
    return WritePrivateProfileStringA(s, k, v, kIniA);
  } else {
    if (c.op == kWriteSection) return WritePrivateProfileSectionW(s, v, kIni);
    return WritePrivateProfileStringW(s, k, v, kIni);
  }
}

TEST_F(ProfileTest, DocumentedBehaviourInWAndAForms) {
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    Put(c.file);
    if (c.op == kWrite || c.op == kWriteSection) {
      EXPECT_TRUE(Write<WCHAR>(c));
      EXPECT_EQ(FileOrNone(), c.want ? c.want : "<none>");
      // The W call has already changed the file. Without putting the first content back, the A
      // form would start from the finished result and could pass without doing anything.
      Put(c.file);
      EXPECT_TRUE(Write<char>(c));
      EXPECT_EQ(FileOrNone(), c.want ? c.want : "<none>") << "A form";
      continue;
    }
    // Read as just written, then as a file that stood unchanged long enough for its parse
    // and index to be kept, twice.
    for (int round = 0; round < 3; ++round) {
      SCOPED_TRACE(round == 0 ? "fresh file" : "aged file");
      // Ages the file once; round 2 then reads it with nothing changed in between. A case without
      // a file has no times to set.
      if (round == 1 && c.file) {
        struct timespec times[2] = {{time(nullptr) - 3600, 0}, {time(nullptr) - 3600, 0}};
        ASSERT_EQ(utimensat(AT_FDCWD, IniLinux().c_str(), times, 0), 0);
      }
      std::u16string wbuf;
      EXPECT_EQ(ReadW(c, wbuf), c.ret);
      std::string abuf;
      EXPECT_EQ(ReadA(c, abuf), c.ret) << "A form";
      if (c.want) {
        std::string want = Bytes(c.want);
        // Bytes added a NUL beyond those the case spells out. Without removing it, "val|" would be
        // compared as five characters although the buffer has four.
        want.pop_back();
        // Compares the text with its final NULs, since the count alone would not show a missing
        // terminator.
        EXPECT_EQ(wbuf.substr(0, want.size()), Widen(want));
        EXPECT_EQ(abuf.substr(0, want.size()), want) << "A form";
      }
      EXPECT_EQ(FileOrNone(), c.file ? c.file : "<none>") << "a read changed the file";
    }
  }
}

TEST_F(ProfileTest, SectionNamesOfAMissingFileEndInOneNul) {
  // Windows writes one NUL and leaves the next character as it was.
  Put(nullptr);
  // Guards in all four places show exactly how many NULs were written. An existing file without
  // sections differs: the table expects two NULs for it.
  WCHAR w[4] = {kGuard, kGuard, kGuard, kGuard};
  SetLastError(0);
  EXPECT_EQ(GetPrivateProfileSectionNamesW(w, 4, kIni), 0u);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
  EXPECT_EQ(w[0], 0);
  EXPECT_EQ(w[1], kGuard);
  char a[4] = {'Z', 'Z', 'Z', 'Z'};
  EXPECT_EQ(GetPrivateProfileSectionNamesA(a, 4, kIniA), 0u);
  EXPECT_EQ(a[0], 0);
  EXPECT_EQ(a[1], 'Z');
}

TEST_F(ProfileTest, ReadsReportWhyTheDefaultCame) {
  Put("[A]\r\na=1\r\n");
  WCHAR buf[16];
  SetLastError(0);
  EXPECT_EQ(GetPrivateProfileStringW(u"A", u"a", u"", buf, 16, kIni), 1u);
  // The last error was set to 0 before, so a read that finds its key must leave it at 0 or set it
  // to 0.
  EXPECT_EQ(GetLastError(), 0u);
  EXPECT_EQ(GetPrivateProfileStringW(u"A", u"b", u"", buf, 16, kIni), 0u);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
  // The count is 1 because the default "d" was copied. The return value alone can't tell a default
  // from a found value; the last error can.
  EXPECT_EQ(GetPrivateProfileStringW(u"A", u"a", u"d", buf, 16, u"nofile.ini"), 1u);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
  EXPECT_EQ(GetPrivateProfileStringW(u"A", u"a", u"d", buf, 16, u"C:\\..\\x.ini"), 1u);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_BAD_PATHNAME));
  // No buffer, no write.
  EXPECT_EQ(GetPrivateProfileStringW(u"A", u"a", u"d", nullptr, 16, kIni), 0u);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  // With a size of 0 even the terminating NUL may not be written, so the guard must outlast all
  // three calls.
  buf[0] = kGuard;
  EXPECT_EQ(GetPrivateProfileStringW(u"A", u"a", u"d", buf, 0, kIni), 0u);
  EXPECT_EQ(GetPrivateProfileSectionNamesW(buf, 0, kIni), 0u);
  EXPECT_EQ(GetPrivateProfileSectionW(u"A", buf, 0, kIni), 0u);
  EXPECT_EQ(buf[0], kGuard);
  EXPECT_EQ(GetPrivateProfileIntW(nullptr, u"a", 5, kIni), 5u);
}

// One refused call of WritePrivateProfileStringW and the last error it must leave. Null pointers
// are passed on as they are.
struct WriteError {
  const char* what;
  const WCHAR* file;
  const WCHAR* sec;
  const WCHAR* key;
  const WCHAR* value;
  DWORD error;
};

TEST_F(ProfileTest, WritesRefuseBadInputAndLeaveTheFile) {
  const char kBefore[] = "[A]\r\na=1\r\n";
  Put(kBefore);
  // Gives the "file is a folder" case a real folder under the name of an ini file.
  std::filesystem::create_directories(machine_.Map(u"C:\\WINDOWS\\dir.ini"));
  // 3 + 300 + 4 = 307 characters, past the 260 of MAX_PATH.
  std::u16string long_name = u"C:\\" + std::u16string(300, u'x') + u".ini";
  const WriteError cases[] = {
      {"missing folder", u"C:\\nofolder\\x.ini", u"A", u"a", u"1", ERROR_PATH_NOT_FOUND},
      {"path too long", long_name.c_str(), u"A", u"a", u"1", ERROR_FILENAME_EXCED_RANGE},
      {"path leaves the drive", u"C:\\..\\x.ini", u"A", u"a", u"1", ERROR_BAD_PATHNAME},
      {"empty file name", u"", u"A", u"a", u"1", ERROR_PATH_NOT_FOUND},
      {"file is a folder", u"dir.ini", u"A", u"a", u"1", ERROR_ACCESS_DENIED},
      {"NULL section", kIni, nullptr, u"a", u"1", ERROR_INVALID_PARAMETER},
      {"line break in value", kIni, u"A", u"a", u"1\r\n[B]", ERROR_INVALID_PARAMETER},
      {"line break in key", kIni, u"A", u"a\nb", u"1", ERROR_INVALID_PARAMETER},
      {"line break in section", kIni, u"A\n", u"a", u"1", ERROR_INVALID_PARAMETER},
      // Flushing has nothing to do; Windows answers FALSE for it.
      {"flush", kIni, nullptr, nullptr, nullptr, ERROR_SUCCESS},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // A value that none of the cases expects. It matters most for the flush case, whose
    // ERROR_SUCCESS must be set by the call and not merely left over.
    SetLastError(0xDEAD);
    EXPECT_FALSE(WritePrivateProfileStringW(c.sec, c.key, c.value, c.file));
    EXPECT_EQ(GetLastError(), c.error);
  }
  // The first entry is well formed and the second holds a line break. The list must be refused as
  // a whole: writing k=1 before noticing the second would show in the comparison below.
  const WCHAR bad_list[] = u"k=1\0k2=x\r\ny=2\0";
  EXPECT_FALSE(WritePrivateProfileSectionW(u"A", bad_list, kIni));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  // One comparison covers the whole table and the list, since none of these calls may change the
  // file.
  EXPECT_EQ(FileOrNone(), kBefore);
  EXPECT_FALSE(std::filesystem::exists(machine_.Map(u"C:\\nofolder")));
}

TEST_F(ProfileTest, ReadOnlyFileRefusesWrites) {
  const char kBefore[] = "[A]\r\na=1\r\n";
  Put(kBefore);
  ASSERT_TRUE(SetFileAttributesW(kIniPath, FILE_ATTRIBUTE_READONLY));
  SetLastError(0);
  EXPECT_FALSE(WritePrivateProfileStringW(u"A", u"a", u"2", kIni));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
  // Deleting a section and replacing one are refused like setting a value, because each of them
  // rewrites the file.
  EXPECT_FALSE(WritePrivateProfileStringW(u"A", nullptr, nullptr, kIni));
  EXPECT_FALSE(WritePrivateProfileSectionW(u"A", u"b=1\0", kIni));
  EXPECT_EQ(FileOrNone(), kBefore);
  // Reading is still allowed while the file is read-only.
  EXPECT_EQ(GetPrivateProfileIntW(u"A", u"a", 0, kIni), 1u);
  ASSERT_TRUE(SetFileAttributesW(kIniPath, FILE_ATTRIBUTE_NORMAL));
  // The same write succeeds once the attribute is gone, so it was the attribute that caused the
  // refusal.
  EXPECT_TRUE(WritePrivateProfileStringW(u"A", u"a", u"2", kIni));
  EXPECT_EQ(GetPrivateProfileIntW(u"A", u"a", 0, kIni), 2u);
}

TEST_F(ProfileTest, UnicodeFileStaysUnicode) {
  // UTF-16LE with a BOM, as Windows writes a Unicode ini.
  std::u16string text = u"[Sec]\r\nname=Grüße €\r\n";
  std::string bytes = "\xFF\xFE";
  // Low byte first, so the euro sign U+20AC is stored as AC 20.
  for (char16_t c : text) {
    bytes.push_back(static_cast<char>(c & 0xFF));
    bytes.push_back(static_cast<char>(c >> 8));
  }
  TestMachine::WriteFile(IniLinux(), bytes);
  WCHAR w[32];
  // Five letters, a blank and the euro sign make 7. The A form also returns 7, because code page
  // 1252 has one byte for each of them.
  EXPECT_EQ(GetPrivateProfileStringW(u"sec", u"name", u"", w, 32, kIni), 7u);
  EXPECT_EQ(std::u16string(w), u"Grüße €");
  char a[32];
  EXPECT_EQ(GetPrivateProfileStringA("sec", "name", "", a, 32, kIniA), 7u);
  // Split into two literals because the letter e is a hex digit and would otherwise be taken into
  // the escape before it.
  EXPECT_EQ(std::string(a),
            "Gr\xFC\xDF"
            "e \x80");  // code page 1252
  // The narrow bytes E9 74 E9 are text in code page 1252 and must reach the file as UTF-16.
  // Appending them raw would break the two-byte units of the file.
  ASSERT_TRUE(WritePrivateProfileStringA("Sec", "k", "\xE9t\xE9", kIniA));
  std::u16string want = text + u"k=été\r\n";
  std::string want_bytes = "\xFF\xFE";
  for (char16_t c : want) {
    want_bytes.push_back(static_cast<char>(c & 0xFF));
    want_bytes.push_back(static_cast<char>(c >> 8));
  }
  EXPECT_EQ(TestMachine::ReadFile(IniLinux()), want_bytes);
}

TEST_F(ProfileTest, CodePage932RoundTrip) {
  ASSERT_TRUE(VxpSetMachineValue("ANSICodePage", "932"));
  ASSERT_EQ(GetACP(), 932u);
  // Trail bytes 0x5C and 0x5D ('\' and ']') must not end the section name or split a value.
  const WCHAR sec[] = u"表ゾ";      // 95 5C 83 5D
  const WCHAR key[] = u"キーソ";    // 83 4C 81 5B 83 5C
  const WCHAR value[] = u"ソ表ゾ";  // 83 5C 95 5C 83 5D
  ASSERT_TRUE(WritePrivateProfileStringW(sec, key, value, kIni));
  EXPECT_EQ(TestMachine::ReadFile(IniLinux()),
            "[\x95\x5C\x83\x5D]\r\n\x83\x4C\x81\x5B\x83\x5C=\x83\x5C\x95\x5C\x83\x5D\r\n");
  WCHAR w[32];
  EXPECT_EQ(GetPrivateProfileStringW(sec, key, u"", w, 32, kIni), 3u);
  EXPECT_EQ(std::u16string(w), value);
  // Two characters and the NUL after the name make 3; the second NUL that ends the list is not
  // counted.
  EXPECT_EQ(GetPrivateProfileSectionNamesW(w, 32, kIni), 3u);
  EXPECT_EQ(std::u16string_view(w, 4), u"表ゾ\0\0"sv);
  // The A form passes the file's bytes through, and never cuts a character in half.
  char a[32];
  // Three characters of two bytes each: the A form counts bytes, where the W form above gave 3.
  EXPECT_EQ(
      GetPrivateProfileStringA("\x95\x5C\x83\x5D", "\x83\x4C\x81\x5B\x83\x5C", "", a, 32, kIniA),
      6u);
  EXPECT_EQ(std::string(a), "\x83\x5C\x95\x5C\x83\x5D");
  // Makes the NULs expected in the short buffer below visible as written ones.
  std::memset(a, 'Z', sizeof a);
  // Size 4 leaves three bytes for text: 83 5C and then 95, the first half of the next character.
  // That half is replaced by NUL, yet the count stays 3, so the buffer is 83 5C 00 00.
  EXPECT_EQ(
      GetPrivateProfileStringA("\x95\x5C\x83\x5D", "\x83\x4C\x81\x5B\x83\x5C", "", a, 4, kIniA),
      3u);
  EXPECT_EQ(std::string_view(a, 4), "\x83\x5C\0\0"sv);
  ASSERT_TRUE(WritePrivateProfileStringA("\x95\x5C\x83\x5D", "k", "\x83\x5D", kIniA));
  // Written as the two bytes 83 5D and read back as one character, so both forms agree on the code
  // page.
  EXPECT_EQ(GetPrivateProfileStringW(sec, u"k", u"", w, 32, kIni), 1u);
  EXPECT_EQ(std::u16string(w), u"ゾ");
}

// A file changed in the last seconds is kept as well, but each query reads it again and takes
// the kept parse only while the text is the same: every change shows at the next query, one
// in place with the size and times put back, another process's write and our own.
TEST_F(ProfileTest, YoungFileIsKeptOnlyWhileItsTextIsTheSame) {
  const std::string path = IniLinux();
  // The default "none" also stands for a missing file or key, so the result shows whether anything
  // was found.
  auto value = [] {
    WCHAR w[32];
    GetPrivateProfileStringW(u"s", u"k", u"none", w, 32, kIni);
    return std::u16string(w);
  };
  // The values used in this test are all three letters long, so the size stays the same too. With
  // size and times equal, only reading the text can reveal the change.
  auto in_place = [&](const std::string& text) {  // same size, times put back
    struct stat before {};
    ASSERT_EQ(::stat(path.c_str(), &before), 0);
    TestMachine::WriteFile(path, text);
    const struct timespec times[2] = {before.st_atim, before.st_mtim};
    ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
  };
  TestMachine::WriteFile(path, "[s]\r\nk=one\r\n");
  EXPECT_EQ(value(), u"one");
  // The second read may be answered from the kept parse and must give the same text.
  EXPECT_EQ(value(), u"one");
  in_place("[s]\r\nk=two\r\n");
  EXPECT_EQ(value(), u"two");
  EXPECT_EQ(value(), u"two");
  // The write happens in another process, so nothing in this process's memory is told of it; the
  // next read has to notice it from the file.
  EXPECT_EQ(vrax_test::RunInChild([] {
              return WritePrivateProfileStringW(u"s", u"k", u"six", kIni) ? 0 : 1;
            }),
            0);
  EXPECT_EQ(value(), u"six");
  ASSERT_TRUE(WritePrivateProfileStringW(u"s", u"k", u"ten", kIni));
  EXPECT_EQ(value(), u"ten");
  // Repeats the hidden change after a write of our own, so that what this process last wrote isn't
  // taken for what the file holds now.
  in_place("[s]\r\nk=tan\r\n");
  EXPECT_EQ(value(), u"tan");
  ASSERT_EQ(::unlink(path.c_str()), 0);
  EXPECT_EQ(value(), u"none");
}

// A file read before may be served from what was read while it stays as it was; every
// change shows at the next read: bytes written on disk at once or long after, a write through
// the profile calls, the file removed, the code page changed.
TEST_F(ProfileTest, ReadsSeeEveryChangeOfAFileReadBefore) {
  const std::string path = IniLinux();
  // An old modification time makes the file count as settled, so that its parse may be kept
  // without reading the text again.
  auto age = [&] {  // as if last written an hour ago
    struct timespec times[2] = {{time(nullptr) - 3600, 0}, {time(nullptr) - 3600, 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
  };
  auto value = [] {
    WCHAR w[32];
    GetPrivateProfileStringW(u"s", u"k", u"none", w, 32, kIni);
    return std::u16string(w);
  };
  TestMachine::WriteFile(path, "[s]\r\nk=one\r\n");
  age();
  EXPECT_EQ(value(), u"one");
  EXPECT_EQ(value(), u"one");
  TestMachine::WriteFile(path, "[s]\r\nk=two\r\n");  // the same size, at once
  EXPECT_EQ(value(), u"two");
  // Moves the time back again with the text unchanged: the value must stay "two" and not return to
  // the "one" read when the file last had such an age.
  age();
  EXPECT_EQ(value(), u"two");
  // A key that isn't there must give its default from a kept file as well.
  EXPECT_EQ(GetPrivateProfileIntW(u"s", u"n", 7, kIni), 7u);
  ASSERT_TRUE(WritePrivateProfileStringW(u"s", u"k", u"six", kIni));
  EXPECT_EQ(value(), u"six");
  age();
  EXPECT_EQ(value(), u"six");
  // The same bytes read under another code page give that code page's text.
  TestMachine::WriteFile(path, "[s]\r\nk=\x83\x5C\r\n");
  age();
  // In code page 1252 the bytes 83 5C are two characters, U+0192 and a backslash.
  EXPECT_EQ(value(), u"\u0192\\");
  ASSERT_TRUE(VxpSetMachineValue("ANSICodePage", "932"));
  // The file was not touched since the last read; only the code page changed. Under 932 the same
  // two bytes are one character, so text converted earlier can't be used again.
  EXPECT_EQ(value(), u"\u30BD");
  // Back to 1252 before the last check.
  ASSERT_TRUE(VxpSetMachineValue("ANSICodePage", "1252"));
  ASSERT_EQ(std::remove(path.c_str()), 0);
  EXPECT_EQ(value(), u"none");
}

TEST_F(ProfileTest, TwoProcessesWritingLoseNothing) {
  constexpr int kKeys = 200;
  pid_t kids[2];
  for (int p = 0; p < 2; ++p) {
    // Both children run at once and write to the same section of the same file. Each write
    // replaces the file's content with an edited copy, so without mutual exclusion one process
    // could put back a copy that lacks the other's newest key.
    kids[p] = fork();
    ASSERT_GE(kids[p], 0);
    if (kids[p] == 0) {
      int failures = 0;
      for (int i = 0; i < kKeys; ++i) {
        // Names such as p0k7 and p1k7 differ by process, so neither child overwrites the other and
        // all 400 keys must be there at the end.
        std::u16string k = Widen("p" + std::to_string(p) + "k" + std::to_string(i));
        std::u16string v = Widen(std::to_string(i));
        if (!WritePrivateProfileStringW(u"Race", k.c_str(), v.c_str(), kIni)) ++failures;
      }
      // Leaves at once, without running destructors or exit handlers, so the child doesn't carry
      // out the clean-up that belongs to the parent's test.
      _exit(failures == 0 ? 0 : 1);
    }
  }
  for (pid_t kid : kids) {
    int status = 0;
    ASSERT_EQ(waitpid(kid, &status, 0), kid);
    // The child's exit code tells whether all its writes reported success; a key missing below in
    // spite of that was lost by a later write.
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
  for (int p = 0; p < 2; ++p) {
    for (int i = 0; i < kKeys; ++i) {
      std::u16string k = Widen("p" + std::to_string(p) + "k" + std::to_string(i));
      // The default -1 becomes 0xFFFFFFFF as UINT, which no expected value from 0 to 199 equals,
      // so a missing key can't pass.
      ASSERT_EQ(GetPrivateProfileIntW(u"Race", k.c_str(), -1, kIni), static_cast<UINT>(i))
          << Narrow(k);
    }
  }
}

TEST_F(ProfileTest, BinaryFilesReadWithoutHarm) {
  // A fixed seed makes the same noise on each run, so a failure can be repeated.
  std::mt19937 rng(12345);
  std::string noise(64 * 1024, '\0');
  for (auto& ch : noise) {
    unsigned r = rng() % 300;  // now and then a byte that means something to the parser
    // Results 256 to 299, about one in seven, pick one of the eight characters that matter in an
    // ini file: 256 % 8 = 0 gives '['. The rest are plain random bytes.
    ch = r < 256 ? static_cast<char>(r) : "[]=\n;\r\"'"[r % 8];
  }
  const std::string files[] = {
      noise,
      "[A]\r\nk=v\0hidden\r\n"s + std::string(256 * 1024, 'x'),  // NUL, then a huge line
      "\xFF\xFE" + noise,                                        // "Unicode" noise
      std::string(4096, '\0'),
  };
  // The smallest sizes leave room for a lone NUL or for an empty list with its two NULs, where an
  // error in the arithmetic would show first.
  const DWORD sizes[] = {1, 2, 7, 4096};
  for (size_t f = 0; f < std::size(files); ++f) {
    SCOPED_TRACE(f);
    TestMachine::WriteFile(IniLinux(), files[f]);
    for (DWORD size : sizes) {
      // Four guard characters lie past the size told to the calls, and must be intact after all of
      // them.
      std::u16string w(size + 4, kGuard);
      std::string a(size + 4, 'Z');
      // What noise contains isn't specified, so these checks ask only that a count stays within
      // the buffer size.
      EXPECT_LE(GetPrivateProfileSectionNamesW(w.data(), size, kIni), size);
      EXPECT_LE(GetPrivateProfileSectionNamesA(a.data(), size, kIniA), size);
      EXPECT_LE(GetPrivateProfileStringW(u"A", nullptr, u"", w.data(), size, kIni), size);
      EXPECT_LE(GetPrivateProfileStringA("A", "k", "", a.data(), size, kIniA), size);
      EXPECT_LE(GetPrivateProfileSectionW(u"A", w.data(), size, kIni), size);
      EXPECT_LE(GetPrivateProfileSectionA("A", a.data(), size, kIniA), size);
      // The number found is of no interest; the call only has to return.
      GetPrivateProfileIntW(u"A", u"k", 0, kIni);
      EXPECT_EQ(w.substr(size), std::u16string(4, kGuard));
      EXPECT_EQ(a.substr(size), std::string(4, 'Z'));
    }
    // EXPECT_TRUE on a plain comparison keeps a failure from printing the whole file, which can be
    // over 256 KB.
    EXPECT_TRUE(TestMachine::ReadFile(IniLinux()) == files[f]) << "a read changed the file";
  }
  // The text before the NUL is a key; what follows on that line is not.
  WCHAR v[8];
  EXPECT_EQ(GetPrivateProfileStringW(u"A", u"k", u"", v, 8, kIni), 0u);  // file 3 is NULs
  TestMachine::WriteFile(IniLinux(), files[1]);
  // The line is k=v, a NUL and then "hidden"; the value ends at the NUL, so the count is 1.
  EXPECT_EQ(GetPrivateProfileStringW(u"A", u"k", u"", v, 8, kIni), 1u);
  EXPECT_EQ(std::u16string(v), u"v");
}

TEST_F(ProfileTest, WritesLeaveNoTemporaryFile) {
  std::filesystem::path folder = machine_.Map(u"C:\\WINDOWS");
  auto names = [&] {
    std::vector<std::string> out;
    for (const auto& e : std::filesystem::directory_iterator(folder))
      out.push_back(e.path().filename().string());
    // A directory is listed in no fixed order, so both lists are sorted before they are compared.
    std::sort(out.begin(), out.end());
    return out;
  };
  std::vector<std::string> before = names();
  for (int i = 0; i < 20; ++i) {
    std::u16string k = Widen("k" + std::to_string(i));
    ASSERT_TRUE(WritePrivateProfileStringW(u"S", k.c_str(), u"v", kIni));
  }
  ASSERT_TRUE(WritePrivateProfileSectionW(u"T", u"a=1\0", kIni));
  // Deleting a key and deleting a section rewrite the file too, so they must clean up after
  // themselves like the writes above.
  ASSERT_TRUE(WritePrivateProfileStringW(u"S", u"k3", nullptr, kIni));
  ASSERT_TRUE(WritePrivateProfileStringW(u"S", nullptr, nullptr, kIni));
  // A refused write must leave nothing behind either.
  EXPECT_FALSE(WritePrivateProfileStringW(u"S", u"k", u"a\nb", kIni));
  // The ini file itself is the one name that may be new in the folder.
  before.push_back("t.ini");
  std::sort(before.begin(), before.end());
  EXPECT_EQ(names(), before);
}

TEST_F(ProfileTest, ProfileFunctionsUseWinIni) {
  ASSERT_TRUE(WriteProfileStringW(u"windows", u"device", u"Printer,winspool,Ne00:"));
  // The exact content shows that the call created the section and the key in win.ini, with nothing
  // else in the file.
  EXPECT_EQ(TestMachine::ReadFile(machine_.Map(u"C:\\WINDOWS\\win.ini")),
            "[windows]\r\ndevice=Printer,winspool,Ne00:\r\n");
  WCHAR w[64];
  // 7 + 1 + 8 + 1 + 5 = 22 characters; the section and key are asked for in another case than they
  // were written.
  EXPECT_EQ(GetProfileStringW(u"Windows", u"Device", u"", w, 64), 22u);
  EXPECT_EQ(std::u16string(w), u"Printer,winspool,Ne00:");
  // A null file name makes the private form read win.ini as well.
  EXPECT_EQ(GetPrivateProfileStringW(u"windows", u"device", u"", w, 64, nullptr), 22u);
}

}  // namespace
