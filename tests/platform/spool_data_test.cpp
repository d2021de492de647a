// Printer data: typed round trips, names without case, the sizes protocol, refused writes,
// persistence across processes, concurrent writers, damaged files, and print-server
// connections answering from the server's namespace.
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <map>

#include "tests/platform/spool_fixture.h"

namespace spool_test {
namespace {

using vrax_test::RunInChild;
using vrax_test::TestMachine;

// Copies n raw bytes into a vector, so the result does not depend on how long the source object
// lives. Dword relies on this when it passes the address of its own parameter.
std::vector<BYTE> Bytes(const void* p, size_t n) {
  auto* b = static_cast<const BYTE*>(p);
  return std::vector<BYTE>(b, b + n);
}

// Returns the error code of the call itself, so a caller need not read GetLastError. An empty
// vector becomes size 0 with a pointer that may be null. The casts only match the API's non-const
// parameters.
DWORD Set(HANDLE h, const char16_t* name, DWORD type, const std::vector<BYTE>& data) {
  return SetPrinterDataW(h, const_cast<LPWSTR>(name), type, const_cast<BYTE*>(data.data()),
                         static_cast<DWORD>(data.size()));
}

// Reads a value; returns the error and fills type and data on success.
DWORD Get(HANDLE h, const char16_t* name, DWORD& type, std::vector<BYTE>& data) {
  DWORD needed = 0;
  // The first call passes no buffer and asks for the size. A value of zero bytes already fits, so
  // this call can succeed, while a longer one gives ERROR_MORE_DATA; both lead on to the second
  // call, and any other error is returned with data left as it was.
  DWORD err = GetPrinterDataW(h, const_cast<LPWSTR>(name), &type, nullptr, 0, &needed);
  if (err != ERROR_SUCCESS && err != ERROR_MORE_DATA) return err;
  // Replaces whatever the caller had in the vector, so after a read its length is the size of the
  // value. The two calls are separate: a value that grew in between would come back as an error
  // from the second one, not cut short.
  data.assign(needed, 0);
  return GetPrinterDataW(h, const_cast<LPWSTR>(name), &type, data.data(), needed, &needed);
}

// Gives the four bytes in the machine's own byte order, the form in which REG_DWORD data is
// passed. Comparing with Dword(n) therefore checks the length of a value as well as its number.
std::vector<BYTE> Dword(DWORD v) { return Bytes(&v, 4); }
// Changes only a to z and works on its own copy of the string. It makes a second spelling of a
// value name, such as ITEM6 for Item6.
std::u16string WUpperAscii(std::u16string s) {
  for (char16_t& c : s)
    if (c >= u'a' && c <= u'z') c = static_cast<char16_t>(c - u'a' + u'A');
  return s;
}
// Sizes are in bytes and include the terminator unless told otherwise: "abc" gives 8 bytes, or 6
// with terminate false. With terminate true it reads one unit past the end of the view, so the
// view must come from a literal or a string that has a null there.
std::vector<BYTE> Text(std::u16string_view s, bool terminate = true) {
  return Bytes(s.data(), (s.size() + (terminate ? 1 : 0)) * 2);
}

// Gives these tests a suite name of their own; the printer handle office_ and the helpers come
// from SpoolTest.
class SpoolDataTest : public SpoolTest {};

TEST_F(SpoolDataTest, ValuesRoundTripByTypeAndPersist) {
  struct Case {
    const char16_t* name;
    DWORD type;
    std::vector<BYTE> data;
  };
  // Holds a newline, a tab, a backslash and nulls, which have a meaning in the tab-separated lines
  // of the data file and would break a line if they were written raw.
  const std::vector<BYTE> binary = {0, 1, 0xFF, '\n', '\t', '\\', 0, 0x80};
  // Several rows do not fit their declared type: OddLength is three bytes and so not whole UTF-16
  // units, ShortDword has two bytes instead of four, and LoneSurrogate is not valid UTF-16. They
  // must still come back byte for byte. List is 8 units plus the terminator, 18 bytes, which ends
  // it with the double null of a multi-string.
  const Case cases[] = {
      {u"HelpFileName", REG_SZ, Text(u"VRAX.HLP")},
      {u"Unicode", REG_SZ, Text(u"\u00C9t\u00E9 \u65E5\u672C \U0001F5A8 tab\there")},
      {u"Empty", REG_SZ, Text(u"")},
      {u"Unterminated", REG_SZ, Text(u"abc", false)},
      {u"OddLength", REG_SZ, {'a', 0, 'b'}},
      {u"LoneSurrogate", REG_SZ, Text(u"\xD800x")},
      {u"Path", REG_EXPAND_SZ, Text(u"%SYSTEMROOT%\\Spool")},
      {u"List", REG_MULTI_SZ, Text(std::u16string(u"one\0two\0", 8))},
      {u"Permission", REG_DWORD, Dword(1)},
      {u"Big", REG_DWORD, Dword(0xFFFFFFFFu)},
      {u"ShortDword", REG_DWORD, {1, 2}},
      {u"LockTrayData", REG_BINARY, binary},
      {u"NoBytes", REG_BINARY, {}},
      {u"Large", REG_BINARY, std::vector<BYTE>(10072, 0x5A)},
  };
  for (const Case& c : cases) ASSERT_EQ(Set(office_, c.name, c.type, c.data), DWORD(ERROR_SUCCESS));
  // An ASSERT inside the lambda returns from the lambda alone, so a mismatch ends this round of
  // checks while the test goes on to the next handle.
  auto check = [&](HANDLE h) {
    for (const Case& c : cases) {
      SCOPED_TRACE(Utf16(c.name));
      DWORD type = 0;
      std::vector<BYTE> got;
      ASSERT_EQ(Get(h, c.name, type, got), DWORD(ERROR_SUCCESS));
      EXPECT_EQ(type, c.type);
      EXPECT_EQ(got, c.data);
    }
  };
  check(office_);
  check(Open(u"Office"));  // a fresh handle reads the stored file
  // The child opens the printer itself and compares inside its own process. Its result names the
  // step that failed: 1 for the open, 2 for a value that differs.
  int rc = RunInChild([&] {
    HANDLE h = nullptr;
    if (!OpenPrinterW(const_cast<LPWSTR>(u"Office"), &h, nullptr)) return 1;
    for (const Case& c : cases) {
      DWORD type = 0;
      std::vector<BYTE> got;
      if (Get(h, c.name, type, got) != ERROR_SUCCESS || type != c.type || got != c.data) return 2;
    }
    return 0;
  });
  EXPECT_EQ(rc, 0);
  // Readable text on disk.
  std::string text = TestMachine::ReadFile(Root() + "/spooler/local/printers/OFFICE/data.txt");
  // A line holds the name, the type as a number and the encoded data, with tabs between. REG_SZ is
  // 1, and the stored terminator appears as a backslash and a zero, which keeps a terminated
  // string distinct from one stored without its null.
  EXPECT_NE(text.find("HelpFileName\t1\ttext:VRAX.HLP\\0"), std::string::npos) << text;
  EXPECT_NE(text.find("Permission\t4\tdword:1"), std::string::npos) << text;
}

TEST_F(SpoolDataTest, NamesCompareWithoutCase) {
  ASSERT_EQ(Set(office_, u"DriverName", REG_SZ, Text(u"a")), DWORD(ERROR_SUCCESS));
  ASSERT_EQ(Set(office_, u"DRIVERNAME", REG_SZ, Text(u"b")), DWORD(ERROR_SUCCESS));
  DWORD type = 0;
  std::vector<BYTE> got;
  ASSERT_EQ(Get(office_, u"drivername", type, got), DWORD(ERROR_SUCCESS));
  EXPECT_EQ(got, Text(u"b"));
  // Still one value, under the name it was first given.
  WCHAR name[64];
  DWORD cb_name = 0, cb_data = 0;
  BYTE data[64];
  ASSERT_EQ(
      EnumPrinterDataW(office_, 0, name, sizeof name, &cb_name, &type, data, sizeof data, &cb_data),
      DWORD(ERROR_SUCCESS));
  // The second set replaced the data, but the spelling DriverName from the first set stays. Index
  // 1 then has to be the end of the list.
  EXPECT_EQ(std::u16string(name), u"DriverName");
  EXPECT_EQ(
      EnumPrinterDataW(office_, 1, name, sizeof name, &cb_name, &type, data, sizeof data, &cb_data),
      DWORD(ERROR_NO_MORE_ITEMS));
  ASSERT_EQ(DeletePrinterDataW(office_, const_cast<LPWSTR>(u"DRIVERNAME")), DWORD(ERROR_SUCCESS));
  EXPECT_EQ(Get(office_, u"DriverName", type, got), DWORD(ERROR_FILE_NOT_FOUND));
  EXPECT_EQ(DeletePrinterDataW(office_, const_cast<LPWSTR>(u"DriverName")),
            DWORD(ERROR_FILE_NOT_FOUND));
}

TEST_F(SpoolDataTest, GetPrinterDataSizesProtocol) {
  ASSERT_EQ(Set(office_, u"LockDefaultData", REG_BINARY, std::vector<BYTE>(40, 7)),
            DWORD(ERROR_SUCCESS));
  BYTE buf[64];
  // The fill byte shows which bytes a call wrote: those that still hold 0xCD were not touched.
  std::memset(buf, 0xCD, sizeof buf);
  DWORD type = 0, needed = 0;
  // A missing value: not found, buffer untouched.
  EXPECT_EQ(
      GetPrinterDataW(office_, const_cast<LPWSTR>(u"Missing"), &type, buf, sizeof buf, &needed),
      DWORD(ERROR_FILE_NOT_FOUND));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_FILE_NOT_FOUND));
  // Null and short buffers: more data, the size, buffer untouched.
  EXPECT_EQ(
      GetPrinterDataW(office_, const_cast<LPWSTR>(u"LockDefaultData"), &type, nullptr, 0, &needed),
      DWORD(ERROR_MORE_DATA));
  EXPECT_EQ(needed, 40u);
  // One byte short of the 40 needed. The call must report the full size and copy nothing, not the
  // 39 bytes that would fit, so the count below still finds 64 fill bytes.
  EXPECT_EQ(
      GetPrinterDataW(office_, const_cast<LPWSTR>(u"LockDefaultData"), &type, buf, 39, &needed),
      DWORD(ERROR_MORE_DATA));
  EXPECT_EQ(needed, 40u);
  EXPECT_EQ(std::count(buf, buf + sizeof buf, 0xCD), 64);
  // A buffer of exactly the needed size is enough. buf[39] is the last byte of the value, and
  // buf[40] keeps its fill byte because nothing is written past the end.
  EXPECT_EQ(
      GetPrinterDataW(office_, const_cast<LPWSTR>(u"LockDefaultData"), &type, buf, 40, &needed),
      DWORD(ERROR_SUCCESS));
  EXPECT_EQ(type, REG_BINARY);
  EXPECT_EQ(buf[39], 7);
  EXPECT_EQ(buf[40], 0xCD);
  EXPECT_EQ(GetPrinterDataW(office_, nullptr, &type, buf, 40, &needed),
            DWORD(ERROR_INVALID_PARAMETER));
}

TEST_F(SpoolDataTest, EnumPrinterDataSizesAndEnd) {
  ASSERT_EQ(Set(office_, u"A", REG_DWORD, Dword(1)), DWORD(ERROR_SUCCESS));
  ASSERT_EQ(Set(office_, u"LongerName", REG_BINARY, std::vector<BYTE>(30, 1)),
            DWORD(ERROR_SUCCESS));
  // Another key is not part of the enumeration.
  ASSERT_EQ(SetPrinterDataExW(office_, u"OtherKey", u"Hidden", REG_DWORD, Dword(2).data(), 4),
            DWORD(ERROR_SUCCESS));
  DWORD cb_name = 0, cb_data = 0, type = 0;
  // With both buffer sizes zero the call reports the largest name and data sizes and ignores the
  // index, so index 7 succeeds although the key holds two values.
  ASSERT_EQ(EnumPrinterDataW(office_, 7, nullptr, 0, &cb_name, &type, nullptr, 0, &cb_data),
            DWORD(ERROR_SUCCESS));
  // The name size is in bytes with the terminator: 10 characters plus the null are 11 units, or 22
  // bytes. The vectors made from these two maxima can hold any value of this key.
  EXPECT_EQ(cb_name, sizeof(u"LongerName"));
  EXPECT_EQ(cb_data, 30u);
  std::vector<WCHAR> name(cb_name / 2);
  std::vector<BYTE> data(cb_data);
  std::vector<std::u16string> seen;
  DWORD i = 0, err;
  // The size variables go in as buffer sizes and come back as the sizes of the value just read.
  // The arguments are passed by value and by address in the same call, so they must hold the full
  // sizes again before each turn.
  while ((err = EnumPrinterDataW(office_, i, name.data(), cb_name, &cb_name, &type, data.data(),
                                 cb_data, &cb_data)) == ERROR_SUCCESS) {
    seen.emplace_back(name.data());
    // Without this reset, the 4 data bytes reported for A would be taken as the buffer size for
    // LongerName, which needs 30, and the walk would stop with ERROR_MORE_DATA instead of reaching
    // its end.
    cb_name = static_cast<DWORD>(name.size() * 2);
    cb_data = static_cast<DWORD>(data.size());
    ++i;
  }
  EXPECT_EQ(err, DWORD(ERROR_NO_MORE_ITEMS));
  EXPECT_EQ(seen, (std::vector<std::u16string>{u"A", u"LongerName"}));
  // A short name buffer: more data, with the sizes.
  WCHAR small[2];
  // The name buffer has 4 bytes and the name needs 22. The data buffer is large enough here, so
  // the error comes from the name alone.
  EXPECT_EQ(EnumPrinterDataW(office_, 1, small, sizeof small, &cb_name, &type, data.data(),
                             static_cast<DWORD>(data.size()), &cb_data),
            DWORD(ERROR_MORE_DATA));
  EXPECT_EQ(cb_name, sizeof(u"LongerName"));
  // The Ex calls see both keys apart.
  DWORD needed = 0;
  BYTE b[4];
  // Value names compare without case under other keys too. The plain calls work on the key
  // PrinterDriverData, so they do not find Hidden, while the Ex call reaches A by naming that key
  // in lower case.
  EXPECT_EQ(GetPrinterDataExW(office_, u"OtherKey", u"hidden", &type, b, 4, &needed),
            DWORD(ERROR_SUCCESS));
  EXPECT_EQ(GetPrinterDataW(office_, const_cast<LPWSTR>(u"Hidden"), &type, b, 4, &needed),
            DWORD(ERROR_FILE_NOT_FOUND));
  EXPECT_EQ(GetPrinterDataExW(office_, u"printerdriverdata", u"A", &type, b, 4, &needed),
            DWORD(ERROR_SUCCESS));
}

// A walk of one printer's values, index by index, as a caller enumerates them.
std::vector<std::u16string> EnumNames(HANDLE h) {
  // Any error ends the walk, not just the end of the list. A name of 64 or more characters, or
  // data over 64 bytes, would therefore look like the last value, so callers keep their values
  // small.
  std::vector<std::u16string> names;
  WCHAR name[64];
  BYTE data[64];
  for (DWORD i = 0;; ++i) {
    DWORD cb_name = 0, cb_data = 0, type = 0;
    if (EnumPrinterDataW(h, i, name, sizeof name, &cb_name, &type, data, sizeof data,
                         &cb_data) != ERROR_SUCCESS)
      break;
    names.emplace_back(name);
  }
  return names;
}

// Each walk lists the values as they are now and of the printer asked, on one thread, inside a
// read scope or not: after a write of this process, a write of another process, and between
// two printers walked in turn.
TEST_F(SpoolDataTest, EnumerationFollowsEveryChangeAndEachPrinter) {
  HANDLE other = AddLocal(u"Other", &devmode_.dm);
  ASSERT_NE(other, nullptr) << GetLastError();
  ASSERT_EQ(Set(office_, u"A", REG_DWORD, Dword(1)), DWORD(ERROR_SUCCESS));
  ASSERT_EQ(Set(other, u"X", REG_DWORD, Dword(1)), DWORD(ERROR_SUCCESS));
  using Names = std::vector<std::u16string>;
  // Both passes start from the same state, because B is deleted before the end of each one and
  // office_ again holds only A.
  for (bool scoped : {false, true}) {
    SCOPED_TRACE(scoped ? "in a read scope" : "outside a scope");
    if (scoped) VxpBeginReadScope();
    EXPECT_EQ(EnumNames(office_), (Names{u"A"}));
    EXPECT_EQ(EnumNames(other), (Names{u"X"}));
    // On the second pass this write happens while the read scope is open. The walk right after it
    // must list B, so values read earlier in the scope may not be served once the same process has
    // changed them.
    ASSERT_EQ(Set(office_, u"B", REG_DWORD, Dword(2)), DWORD(ERROR_SUCCESS));
    EXPECT_EQ(EnumNames(office_), (Names{u"A", u"B"}));
    // Walking the other printer between two walks of office_ shows that a list kept for one
    // printer is not given out for another.
    EXPECT_EQ(EnumNames(other), (Names{u"X"}));
    ASSERT_EQ(DeletePrinterDataW(office_, const_cast<LPWSTR>(u"B")), DWORD(ERROR_SUCCESS));
    EXPECT_EQ(EnumNames(office_), (Names{u"A"}));
    if (scoped) VxpEndReadScope();
  }
  // Another process adds a value; the next walk, in a new scope, lists it.
  ASSERT_EQ(RunInChild([this] {
              // Setting a value needs administer access, so the child asks for PRINTER_ALL_ACCESS;
              // a handle opened for use alone would be refused.
              HANDLE h = Open(u"Office", PRINTER_ALL_ACCESS);
              if (!h) return 1;
              return Set(h, u"C", REG_DWORD, Dword(3)) == ERROR_SUCCESS ? 0 : 2;
            }),
            0);
  EXPECT_EQ(EnumNames(office_), (Names{u"A", u"C"}));
}

TEST_F(SpoolDataTest, WritesAreRefusedWithoutAdministerOrWhenTheTestSaysSo) {
  HANDLE user = Open(u"Office", PRINTER_ACCESS_USE);
  ASSERT_NE(user, nullptr);
  EXPECT_EQ(Set(user, u"Permission", REG_DWORD, Dword(1)), DWORD(ERROR_ACCESS_DENIED));
  // Permission does not exist yet, and still the answer is access denied instead of not found:
  // access is checked before the value is looked up.
  EXPECT_EQ(DeletePrinterDataW(user, const_cast<LPWSTR>(u"Permission")),
            DWORD(ERROR_ACCESS_DENIED));
  ASSERT_EQ(Set(office_, u"Permission", REG_DWORD, Dword(1)), DWORD(ERROR_SUCCESS));
  DWORD type = 0;
  std::vector<BYTE> got;
  EXPECT_EQ(Get(user, u"Permission", type, got), DWORD(ERROR_SUCCESS));  // reading is fine

  // The refusal is set by printer name, without regard to case, and takes effect on office_
  // although that handle was opened earlier with enough access to write.
  ASSERT_TRUE(VxpSetPrinterDataRefused(u"office", TRUE));
  EXPECT_EQ(Set(office_, u"Permission", REG_DWORD, Dword(2)), DWORD(ERROR_ACCESS_DENIED));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_ACCESS_DENIED));
  EXPECT_EQ(DeletePrinterDataW(office_, const_cast<LPWSTR>(u"Permission")),
            DWORD(ERROR_ACCESS_DENIED));
  // The child opens a new handle with full access after the refusal was set. Its open must succeed
  // and its write must fail, so the refusal does not depend on which handle or process writes.
  int rc = RunInChild([] {
    HANDLE h = nullptr;
    PRINTER_DEFAULTSW def{nullptr, nullptr, PRINTER_ALL_ACCESS};
    if (!OpenPrinterW(const_cast<LPWSTR>(u"Office"), &h, &def)) return 1;
    DWORD v = 3;
    return SetPrinterDataW(h, const_cast<LPWSTR>(u"Permission"), REG_DWORD,
                           reinterpret_cast<LPBYTE>(&v), 4) == ERROR_ACCESS_DENIED
               ? 0
               : 2;
  });
  EXPECT_EQ(rc, 0);
  // The refused set to 2, the refused delete and the child's refused set to 3 must all have left
  // the value at 1. Reading is not affected by the refusal.
  EXPECT_EQ(Get(office_, u"Permission", type, got), DWORD(ERROR_SUCCESS));
  EXPECT_EQ(got, Dword(1));
  ASSERT_TRUE(VxpSetPrinterDataRefused(u"Office", FALSE));
  EXPECT_EQ(Set(office_, u"Permission", REG_DWORD, Dword(2)), DWORD(ERROR_SUCCESS));
  EXPECT_FALSE(VxpSetPrinterDataRefused(u"Nowhere", TRUE));
}

TEST_F(SpoolDataTest, SetPrinterDataRejectsBadArguments) {
  BYTE b[4] = {};
  EXPECT_EQ(SetPrinterDataW(office_, nullptr, REG_DWORD, b, 4), DWORD(ERROR_INVALID_PARAMETER));
  EXPECT_EQ(SetPrinterDataW(office_, const_cast<LPWSTR>(u""), REG_DWORD, b, 4),
            DWORD(ERROR_INVALID_PARAMETER));
  // Null data is an error because the size says 4 bytes. Null data with size 0 is a valid empty
  // value, which EmptyTextValuesAreStoredAndLaterWritesStillWork stores.
  EXPECT_EQ(SetPrinterDataW(office_, const_cast<LPWSTR>(u"x"), REG_BINARY, nullptr, 4),
            DWORD(ERROR_INVALID_PARAMETER));
  EXPECT_EQ(SetPrinterDataExW(office_, nullptr, u"x", REG_DWORD, b, 4),
            DWORD(ERROR_INVALID_PARAMETER));
}

TEST_F(SpoolDataTest, ValueSetInAChildIsReadHere) {
  int rc = RunInChild([] {
    HANDLE h = nullptr;
    // PRINTER_ACCESS_ADMINISTER by itself is enough to set a value. The parent then reads it
    // through office_, a handle opened before the child wrote.
    PRINTER_DEFAULTSW def{nullptr, nullptr, PRINTER_ACCESS_ADMINISTER};
    if (!OpenPrinterW(const_cast<LPWSTR>(u"Office"), &h, &def)) return 1;
    DWORD v = 42;
    return SetPrinterDataW(h, const_cast<LPWSTR>(u"FromChild"), REG_DWORD,
                           reinterpret_cast<LPBYTE>(&v), 4) == ERROR_SUCCESS
               ? 0
               : 2;
  });
  ASSERT_EQ(rc, 0);
  DWORD type = 0;
  std::vector<BYTE> got;
  ASSERT_EQ(Get(office_, u"FromChild", type, got), DWORD(ERROR_SUCCESS));
  EXPECT_EQ(got, Dword(42));
}

TEST_F(SpoolDataTest, TwoWriterProcessesLoseNothing) {
  constexpr int kEach = 40;
  pid_t kids[2];
  for (int k = 0; k < 2; ++k) {
    // Both children are started before either is waited for, so their writes overlap. Each set
    // changes one shared file, and a writer that built on an old reading of it would drop values
    // of the other.
    kids[k] = fork();
    ASSERT_GE(kids[k], 0);
    if (kids[k] == 0) {
      HANDLE h = nullptr;
      PRINTER_DEFAULTSW def{nullptr, nullptr, PRINTER_ALL_ACCESS};
      if (!OpenPrinterW(const_cast<LPWSTR>(u"Office"), &h, &def)) _exit(1);
      for (int i = 0; i < kEach; ++i) {
        // Names never collide between the writers: for k = 1 and i = 37 the name is WB37 and the
        // value 1037. A lost write thus shows as a missing name and cannot hide behind an
        // overwrite.
        std::u16string name = u"W" + std::u16string(1, char16_t(u'A' + k)) +
                              std::u16string(1, char16_t(u'0' + i / 10)) +
                              std::u16string(1, char16_t(u'0' + i % 10));
        DWORD v = static_cast<DWORD>(k * 1000 + i);
        if (SetPrinterDataW(h, name.data(), REG_DWORD, reinterpret_cast<LPBYTE>(&v), 4) !=
            ERROR_SUCCESS)
          _exit(2);
      }
      // _exit ends the child at once, without running the parent's cleanup code or returning into
      // the test framework.
      _exit(0);
    }
  }
  // Both children must have ended normally before the values are counted, since a writer still at
  // work would make the count too low.
  for (pid_t kid : kids) {
    int status = 0;
    ASSERT_EQ(waitpid(kid, &status, 0), kid);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
  }
  DWORD count = 0, cb_name = 0, cb_data = 0, type = 0;
  WCHAR name[32];
  BYTE data[8];
  while (EnumPrinterDataW(office_, count, name, sizeof name, &cb_name, &type, data, sizeof data,
                          &cb_data) == ERROR_SUCCESS)
    ++count;
  // Two writers with 40 names each must leave 80 values. The buffers above are ample for
  // four-character names and four-byte data, so the walk ends only when the values run out.
  EXPECT_EQ(count, 2u * kEach);
}

TEST_F(SpoolDataTest, DamagedDataFileIsReportedAndKept) {
  ASSERT_EQ(Set(office_, u"Kept", REG_DWORD, Dword(1)), DWORD(ERROR_SUCCESS));
  std::string path = Root() + "/spooler/local/printers/OFFICE/data.txt";
  // The added line has the right shape but no number after "dword:". One such line makes the whole
  // file unreadable: even Kept, whose own line is intact, gives ERROR_INVALID_DATA.
  std::string damaged = TestMachine::ReadFile(path) + "PrinterDriverData\tBad\t4\tdword:x\n";
  TestMachine::WriteFile(path, damaged);
  DWORD type = 0;
  std::vector<BYTE> got;
  EXPECT_EQ(Get(office_, u"Kept", type, got), DWORD(ERROR_INVALID_DATA));
  // A set rewrites the file from its parsed values, so writing here would lose what could not be
  // parsed. It fails instead, and the file keeps its bytes, the damaged line included.
  EXPECT_EQ(Set(office_, u"New", REG_DWORD, Dword(2)), DWORD(ERROR_INVALID_DATA));
  EXPECT_EQ(TestMachine::ReadFile(path), damaged);
  // Another printer's data is unaffected.
  HANDLE lab = AddLocal(u"Lab");
  ASSERT_NE(lab, nullptr);
  EXPECT_EQ(Set(lab, u"New", REG_DWORD, Dword(2)), DWORD(ERROR_SUCCESS));
}

TEST_F(SpoolDataTest, EmptyTextValuesAreStoredAndLaterWritesStillWork) {
  for (DWORD type : {REG_SZ, REG_EXPAND_SZ, REG_MULTI_SZ}) {
    SCOPED_TRACE(type);
    ASSERT_EQ(SetPrinterDataExW(office_, u"PrinterDriverData", u"Empty", type, nullptr, 0),
              DWORD(ERROR_SUCCESS));
    DWORD got_type = 0;
    // Starts with one byte so that an empty result must come from the read and not from the
    // vector's initial state.
    std::vector<BYTE> got(1, 0xEE);
    EXPECT_EQ(Get(office_, u"Empty", got_type, got), DWORD(ERROR_SUCCESS));
    EXPECT_EQ(got_type, type);
    EXPECT_TRUE(got.empty());
    // The data file now holds an empty text value; the next write rewrites it.
    ASSERT_EQ(Set(office_, u"After", REG_DWORD, Dword(type)), DWORD(ERROR_SUCCESS));
    // After gets a different number on each pass, so a value left over from the pass before would
    // not match.
    EXPECT_EQ(Get(office_, u"After", got_type, got), DWORD(ERROR_SUCCESS));
    EXPECT_EQ(got, Dword(type));
  }
}

TEST_F(SpoolDataTest, DataFileRewrittenByAnotherWriterIsSeen) {
  ASSERT_EQ(Set(office_, u"Tray", REG_DWORD, Dword(1)), DWORD(ERROR_SUCCESS));
  DWORD type = 0;
  std::vector<BYTE> got;
  ASSERT_EQ(Get(office_, u"Tray", type, got), DWORD(ERROR_SUCCESS));  // read once, kept
  const std::string path = Root() + "/spooler/local/printers/OFFICE/data.txt";
  // In place, same size, modification time put back: only the change time moves.
  RewriteInPlaceKeepingTimes(path, "dword:1", "dword:7");
  // A reader that compared only size and modification time would take its kept parse for current
  // and return 1 here.
  ASSERT_EQ(Get(office_, u"Tray", type, got), DWORD(ERROR_SUCCESS));
  EXPECT_EQ(got, Dword(7));
  // Another process's write through the spooler.
  EXPECT_EQ(RunInChild([] {
              HANDLE h = nullptr;
              PRINTER_DEFAULTSW def{nullptr, nullptr, PRINTER_ALL_ACCESS};
              if (!OpenPrinterW(const_cast<LPWSTR>(u"Office"), &h, &def)) return 1;
              DWORD v = 9;
              return SetPrinterDataW(h, const_cast<LPWSTR>(u"Tray"), REG_DWORD,
                                     reinterpret_cast<BYTE*>(&v), 4) == ERROR_SUCCESS ? 0 : 2;
            }),
            0);
  ASSERT_EQ(Get(office_, u"Tray", type, got), DWORD(ERROR_SUCCESS));
  EXPECT_EQ(got, Dword(9));
}

// A writer keeps the parse of what it wrote: the next set or read must still see what another
// writer put in the file after that write, by rename or in place with size and times put back.
TEST_F(SpoolDataTest, ChangeAfterOurOwnWriteIsSeenAndKeptByTheNextSet) {
  const std::string path = Root() + "/spooler/local/printers/OFFICE/data.txt";
  // On any error this gives a single byte 0xEE. Dword results are four bytes long, so a failed
  // read can never match an expected value.
  auto value = [&](const char16_t* name) {
    DWORD type = 0;
    std::vector<BYTE> got;
    return Get(office_, name, type, got) == ERROR_SUCCESS ? got : std::vector<BYTE>{0xEE};
  };
  auto child_sets = [](const char16_t* name, DWORD v) {
    return RunInChild([=] {
      HANDLE h = nullptr;
      PRINTER_DEFAULTSW def{nullptr, nullptr, PRINTER_ALL_ACCESS};
      if (!OpenPrinterW(const_cast<LPWSTR>(u"Office"), &h, &def)) return 1;
      // The captured v is const inside the lambda, and the API wants a pointer to writable data,
      // so the value is copied first.
      DWORD d = v;
      return SetPrinterDataW(h, const_cast<LPWSTR>(name), REG_DWORD, reinterpret_cast<BYTE*>(&d),
                             4) == ERROR_SUCCESS ? 0 : 2;
    });
  };
  // In place, right after our set (no read in between).
  ASSERT_EQ(Set(office_, u"Tray", REG_DWORD, Dword(1)), DWORD(ERROR_SUCCESS));
  RewriteInPlaceKeepingTimes(path, "dword:1", "dword:7");
  // This set must read the file again before it rewrites it. Building on the values kept from our
  // own last write would put Tray back to 1 and lose the 7.
  ASSERT_EQ(Set(office_, u"Other", REG_DWORD, Dword(2)), DWORD(ERROR_SUCCESS));
  EXPECT_EQ(value(u"Tray"), Dword(7));
  EXPECT_EQ(value(u"Other"), Dword(2));
  // In place again, now read before the next set.
  RewriteInPlaceKeepingTimes(path, "dword:7", "dword:8");
  EXPECT_EQ(value(u"Tray"), Dword(8));
  // Another process's set renames its file over ours.
  ASSERT_EQ(Set(office_, u"Tray", REG_DWORD, Dword(3)), DWORD(ERROR_SUCCESS));
  ASSERT_EQ(child_sets(u"FromChild", 9), 0);
  EXPECT_EQ(value(u"FromChild"), Dword(9));
  // The child changes Tray from 3 to 4 and our next set follows with no read in between. That set
  // has to carry over both the 4 and the earlier FromChild, while adding Last.
  ASSERT_EQ(child_sets(u"Tray", 4), 0);
  ASSERT_EQ(Set(office_, u"Last", REG_DWORD, Dword(5)), DWORD(ERROR_SUCCESS));
  EXPECT_EQ(value(u"Tray"), Dword(4));
  EXPECT_EQ(value(u"FromChild"), Dword(9));
  EXPECT_EQ(value(u"Other"), Dword(2));
  EXPECT_EQ(value(u"Last"), Dword(5));
}

// Hundreds of sets, updates and deletes in one process, as a driver saving its settings does:
// this process and a fresh one read every value, and the file is byte for byte what a writer
// that parsed and formatted the whole file writes.
TEST_F(SpoolDataTest, ManySetsAreAllSeenAndWrittenAsAFreshWriterWould) {
  // The expected values, keyed by the spelling each name was first given, because later updates
  // under another case do not rename a value.
  std::map<std::u16string, std::pair<DWORD, std::vector<BYTE>>> want;
  auto name_of = [](int i) {
    std::string a = "Item" + std::to_string(i);
    return std::u16string(a.begin(), a.end());
  };
  constexpr int kItems = 300;
  for (int i = 0; i < kItems; ++i) {
    std::u16string name = name_of(i);
    // Three kinds in turn: i = 3 is a number, i = 4 a string with a tab, an accented letter and a
    // newline that the file must encode, and i = 5 five bytes of 5. Since the length is i % 17,
    // some binary values, such as i = 17, are empty. The type chosen below must follow the same
    // three cases.
    std::vector<BYTE> data = i % 3 == 0   ? Dword(static_cast<DWORD>(i))
                             : i % 3 == 1 ? Text(u"val\t\u00E9\n" + name)
                                          : std::vector<BYTE>(static_cast<size_t>(i % 17), BYTE(i));
    DWORD type = i % 3 == 0 ? REG_DWORD : i % 3 == 1 ? REG_SZ : REG_BINARY;
    ASSERT_EQ(Set(office_, name.c_str(), type, data), DWORD(ERROR_SUCCESS)) << i;
    want[name] = {type, data};
  }
  // Deletes move the later values up; updates (under another case) and new names follow.
  for (int i = 0; i < kItems; i += 7) {
    ASSERT_EQ(DeletePrinterDataW(office_, name_of(i).data()), DWORD(ERROR_SUCCESS)) << i;
    want.erase(name_of(i));
  }
  for (int i = 1; i < kItems; i += 5) {
    // These values were deleted above; setting one would create it again, under the upper-case
    // name, and it would no longer match the expected map.
    if (i % 7 == 0) continue;
    std::u16string upper = WUpperAscii(name_of(i));
    // Item6 is updated through ITEM6 to 1006. The new number differs from the old one, and text or
    // binary values also change their type, so an update that was lost cannot pass unnoticed.
    ASSERT_EQ(Set(office_, upper.c_str(), REG_DWORD, Dword(1000u + i)), DWORD(ERROR_SUCCESS));
    want[name_of(i)] = {REG_DWORD, Dword(1000u + i)};
  }
  ASSERT_EQ(Set(office_, u"Appended", REG_SZ, Text(u"end")), DWORD(ERROR_SUCCESS));
  want[u"Appended"] = {REG_SZ, Text(u"end")};

  auto all_read = [&want](HANDLE h) {
    for (const auto& [name, v] : want) {
      DWORD type = 0;
      std::vector<BYTE> got;
      if (Get(h, name.c_str(), type, got) != ERROR_SUCCESS || type != v.first || got != v.second)
        return false;
    }
    DWORD type = 0;
    std::vector<BYTE> got;
    // Item0 was the first value deleted and must stay absent. Without this the loop, which visits
    // only expected values, would not notice a delete that had no effect.
    return Get(h, u"Item0", type, got) == ERROR_FILE_NOT_FOUND;
  };
  EXPECT_TRUE(all_read(office_));
  const std::string path = Root() + "/spooler/local/printers/OFFICE/data.txt";
  const std::string ours = TestMachine::ReadFile(path);
  // A fresh process reads every value, then rewrites one value as it was: parsing and
  // formatting the whole file gives the same bytes.
  EXPECT_EQ(RunInChild([&] {
              HANDLE h = nullptr;
              PRINTER_DEFAULTSW def{nullptr, nullptr, PRINTER_ALL_ACCESS};
              if (!OpenPrinterW(const_cast<LPWSTR>(u"Office"), &h, &def)) return 1;
              if (!all_read(h)) return 2;
              return Set(h, u"Appended", REG_SZ, Text(u"end")) == ERROR_SUCCESS ? 0 : 3;
            }),
            0);
  EXPECT_EQ(TestMachine::ReadFile(path), ours);
}

// A set that cannot be written (here the process's file size limit) changes nothing: the file
// and the values read stay as they were, and the next set builds on them.
TEST_F(SpoolDataTest, FailedWriteLeavesTheKeptValuesAsTheFileHolds) {
  ASSERT_EQ(Set(office_, u"Kept", REG_DWORD, Dword(1)), DWORD(ERROR_SUCCESS));
  const std::string path = Root() + "/spooler/local/printers/OFFICE/data.txt";
  const std::string before = TestMachine::ReadFile(path);
  rlimit old_limit{};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old_limit), 0);
  rlimit small = old_limit;
  // Only the soft limit is lowered. A process may raise it again up to the hard limit without
  // privileges, which the restore below needs.
  small.rlim_cur = 4096;
  // Writing past the size limit raises SIGXFSZ, which by default ends the process. Once it is
  // ignored, the write returns an error instead, so this has to come before the limit is set.
  void (*old_handler)(int) = std::signal(SIGXFSZ, SIG_IGN);
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  DWORD err = Set(office_, u"Huge", REG_BINARY, std::vector<BYTE>(8192, 0x11));
  // The same failure for a value that already exists, where the copy kept in memory could have
  // been changed before the write failed.
  DWORD err_update = Set(office_, u"Kept", REG_BINARY, std::vector<BYTE>(8192, 0x22));
  // The limit is lifted before anything is checked, so that neither the test's own output nor
  // later writes run into it. The signal handler goes back only after that.
  setrlimit(RLIMIT_FSIZE, &old_limit);
  std::signal(SIGXFSZ, old_handler);
  EXPECT_EQ(err, DWORD(ERROR_CANTWRITE));
  EXPECT_EQ(err_update, DWORD(ERROR_CANTWRITE));
  EXPECT_EQ(TestMachine::ReadFile(path), before);
  DWORD type = 0;
  std::vector<BYTE> got;
  EXPECT_EQ(Get(office_, u"Huge", type, got), DWORD(ERROR_FILE_NOT_FOUND));
  ASSERT_EQ(Get(office_, u"Kept", type, got), DWORD(ERROR_SUCCESS));
  EXPECT_EQ(got, Dword(1));
  // The next set writes the file anew from the kept values. If the failed sets had left a trace
  // there, Huge or the oversized Kept would reach the file now.
  ASSERT_EQ(Set(office_, u"Next", REG_DWORD, Dword(2)), DWORD(ERROR_SUCCESS));
  const std::string after = TestMachine::ReadFile(path);
  EXPECT_NE(after.find("Kept\t4\tdword:1\n"), std::string::npos) << after;
  EXPECT_NE(after.find("Next\t4\tdword:2\n"), std::string::npos) << after;
  EXPECT_EQ(after.find("Huge"), std::string::npos) << after;
  // No temporary is left beside the file.
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(path.substr(0, path.rfind('/'))))
    names.push_back(e.path().filename().string());
  // A directory iterator gives no fixed order, so the names are sorted before they are compared
  // with the full list.
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"data.txt", "devmode.bin", "printer.ini"}));
}

TEST_F(SpoolDataTest, FifoInPlaceOfTheDataFileIsRefusedWithoutWaiting) {
  const std::string path = Root() + "/spooler/local/printers/OFFICE/data.txt";
  // No value has been set yet, so the data file does not exist; mkfifo would fail if it did.
  ASSERT_EQ(::mkfifo(path.c_str(), 0644), 0);
  HANDLE office = office_;
  EXPECT_EQ(RunInChild([office] {
              alarm(10);  // a reader that blocks is killed: the test fails, never hangs
              DWORD type = 0;
              std::vector<BYTE> got;
              // Opening a FIFO for reading normally waits until some process opens it for writing.
              // Both the read and the set must see that this is no regular file and return
              // ERROR_INVALID_DATA at once.
              if (Get(office, u"Any", type, got) != ERROR_INVALID_DATA) return 1;
              return Set(office, u"Any", REG_DWORD, Dword(1)) == ERROR_INVALID_DATA ? 0 : 2;
            }),
            0);
}

// ---- Print-server connections ----
class SpoolServerTest : public SpoolTest {
 protected:
  void SetUp() override {
    SpoolTest::SetUp();
    // An ASSERT that fails in the base SetUp returns only from that function, so this check is
    // needed to stop before a half-prepared fixture is used.
    if (HasFatalFailure()) return;
    // The server's printer shares the name Office with the local one. Its paper size of 11 and its
    // comment let a test tell which of the two answered.
    server_devmode_ = MakeDevmode(u"Office", 11);
    PRINTER_INFO_2W info = Info(u"Office", &server_devmode_.dm);
    info.pComment = const_cast<LPWSTR>(u"on the server");
    ASSERT_TRUE(VxpAddServerPrinter(u"PRINTSRV", &info)) << GetLastError();
    // Opened in lower case although the printer was added as PRINTSRV and Office: server and
    // printer names both match without case.
    remote_ = Open(u"\\\\printsrv\\office", PRINTER_ALL_ACCESS);
    ASSERT_NE(remote_, nullptr) << GetLastError();
  }
  TestDevmode server_devmode_{};
  HANDLE remote_ = nullptr;
};

TEST_F(SpoolServerTest, ConnectionAnswersFromTheServerNamespace) {
  ASSERT_EQ(Set(remote_, u"AdminChange", REG_DWORD, Dword(1)), DWORD(ERROR_SUCCESS));
  DWORD type = 0;
  std::vector<BYTE> got;
  // Read back through a second connection handle; the local printer of the same name has no
  // such value.
  HANDLE again = Open(u"\\\\PRINTSRV\\Office");
  ASSERT_NE(again, nullptr);
  ASSERT_EQ(Get(again, u"AdminChange", type, got), DWORD(ERROR_SUCCESS));
  EXPECT_EQ(got, Dword(1));
  // The two printers named Office keep separate data in both directions: AdminChange is not seen
  // locally, and Local is not seen through the connection.
  EXPECT_EQ(Get(office_, u"AdminChange", type, got), DWORD(ERROR_FILE_NOT_FOUND));
  ASSERT_EQ(Set(office_, u"Local", REG_DWORD, Dword(5)), DWORD(ERROR_SUCCESS));
  EXPECT_EQ(Get(remote_, u"Local", type, got), DWORD(ERROR_FILE_NOT_FOUND));

  // The strings and the device mode that p points to lie inside l2, so the buffer has to outlive
  // the checks.
  auto l2 = Query([&](LPBYTE b, DWORD cb, LPDWORD n) { return GetPrinterW(again, 2, b, cb, n); });
  auto* p = reinterpret_cast<PRINTER_INFO_2W*>(l2.data());
  EXPECT_EQ(W(p->pServerName), u"\\\\PRINTSRV");
  EXPECT_EQ(W(p->pPrinterName), u"\\\\PRINTSRV\\Office");
  EXPECT_EQ(W(p->pComment), u"on the server");
  EXPECT_TRUE(p->Attributes & PRINTER_ATTRIBUTE_NETWORK);
  EXPECT_FALSE(p->Attributes & PRINTER_ATTRIBUTE_LOCAL);
  ASSERT_NE(p->pDevMode, nullptr);
  EXPECT_EQ(p->pDevMode->dmPaperSize, 11);  // the server's default, not the local one
  auto l4 = Query([&](LPBYTE b, DWORD cb, LPDWORD n) { return GetPrinterW(again, 4, b, cb, n); });
  auto* p4 = reinterpret_cast<PRINTER_INFO_4W*>(l4.data());
  EXPECT_EQ(W(p4->pServerName), u"\\\\PRINTSRV");
  // Masking both bits checks two things at once: the network bit is set and the local bit is
  // clear.
  EXPECT_EQ(p4->Attributes & (PRINTER_ATTRIBUTE_NETWORK | PRINTER_ATTRIBUTE_LOCAL),
            PRINTER_ATTRIBUTE_NETWORK);
  // The driver records are the machine's.
  auto d = Query([&](LPBYTE b, DWORD cb, LPDWORD n) {
    return GetPrinterDriverW(again, nullptr, 3, b, cb, n);
  });
  EXPECT_EQ(W(reinterpret_cast<DRIVER_INFO_3W*>(d.data())->pName), kDriver);
}

TEST_F(SpoolServerTest, ConnectionsAreListedForTheUser) {
  EXPECT_FALSE(AddPrinterConnectionW(const_cast<LPWSTR>(u"\\\\PRINTSRV\\Nowhere")));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_PRINTER_NAME));
  EXPECT_FALSE(AddPrinterConnectionW(const_cast<LPWSTR>(u"Office")));  // not a connection
  ASSERT_TRUE(AddPrinterConnectionW(const_cast<LPWSTR>(u"\\\\printsrv\\OFFICE")));
  // Adding the same connection again, in another case, succeeds without a second entry. The list
  // below thus has two printers: the local Office and this connection.
  ASSERT_TRUE(AddPrinterConnectionW(const_cast<LPWSTR>(u"\\\\PRINTSRV\\Office")));  // once only
  DWORD count = 0;
  auto buf = Query([&](LPBYTE b, DWORD cb, LPDWORD n) {
    return EnumPrintersW(PRINTER_ENUM_LOCAL | PRINTER_ENUM_CONNECTIONS, nullptr, 4, b, cb, n,
                         &count);
  });
  ASSERT_EQ(count, 2u);
  auto* p = reinterpret_cast<PRINTER_INFO_4W*>(buf.data());
  EXPECT_EQ(W(p[0].pPrinterName), u"Office");
  EXPECT_EQ(W(p[1].pPrinterName), u"\\\\PRINTSRV\\Office");
  EXPECT_EQ(p[1].Attributes & PRINTER_ATTRIBUTE_NETWORK, PRINTER_ATTRIBUTE_NETWORK);
  // Another user has no connections.
  VxpSetMachineValue("UserName", "someone");
  DWORD needed = 0;
  // An empty list is a success with count 0, not an error. The buffer from the earlier query is
  // used again and is large enough.
  EXPECT_TRUE(EnumPrintersW(PRINTER_ENUM_CONNECTIONS, nullptr, 4, buf.data(),
                            static_cast<DWORD>(buf.size()), &needed, &count));
  EXPECT_EQ(count, 0u);
  // Connections belong to the user, so the name is put back before the connection is deleted. The
  // second delete then fails, since there was a single entry to remove.
  VxpSetMachineValue("UserName", "user");
  ASSERT_TRUE(DeletePrinterConnectionW(const_cast<LPWSTR>(u"\\\\PRINTSRV\\Office")));
  EXPECT_FALSE(DeletePrinterConnectionW(const_cast<LPWSTR>(u"\\\\PRINTSRV\\Office")));
  // The server's printers by name.
  auto srv = Query([&](LPBYTE b, DWORD cb, LPDWORD n) {
    return EnumPrintersW(PRINTER_ENUM_NAME, const_cast<LPWSTR>(u"\\\\PRINTSRV"), 1, b, cb, n,
                         &count);
  });
  ASSERT_EQ(count, 1u);
  EXPECT_EQ(W(reinterpret_cast<PRINTER_INFO_1W*>(srv.data())->pName), u"\\\\PRINTSRV\\Office");
}

TEST_F(SpoolServerTest, ConnectionAccessFollowsMachineAdministrator) {
  VxpSetMachineValue("Administrator", "0");
  // Without administrator rights the open itself fails when it asks for administer access. An open
  // without such a request still succeeds, but its handle cannot set values.
  EXPECT_EQ(Open(u"\\\\PRINTSRV\\Office", PRINTER_ACCESS_ADMINISTER), nullptr);
  EXPECT_EQ(GetLastError(), DWORD(ERROR_ACCESS_DENIED));
  HANDLE user = Open(u"\\\\PRINTSRV\\Office");
  ASSERT_NE(user, nullptr);
  EXPECT_EQ(Set(user, u"Permission", REG_DWORD, Dword(1)), DWORD(ERROR_ACCESS_DENIED));
  VxpSetMachineValue("Administrator", "1");
  // Administrator is back to 1 and remote_ was opened with full access, so the refusal set here is
  // what denies the write. It is tied to the full connection name, and the local Office still
  // accepts the same set.
  ASSERT_TRUE(VxpSetPrinterDataRefused(u"\\\\PRINTSRV\\Office", TRUE));
  EXPECT_EQ(Set(remote_, u"Permission", REG_DWORD, Dword(1)), DWORD(ERROR_ACCESS_DENIED));
  EXPECT_EQ(Set(office_, u"Permission", REG_DWORD, Dword(1)), DWORD(ERROR_SUCCESS));
}

}  // namespace
}  // namespace spool_test
