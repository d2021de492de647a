// Files of the stand-in machine: creation dispositions, share modes, READONLY and the other
// kept attributes, searches, mappings, times, folder operations, path names, the _l* calls,
// and the per-path records as another process sees them.
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/test_machine.h"
#include "vxp/errors.h"
#include "vxp/file.h"
#include "vxp/machine.h"
#include "vxp/sync.h"

namespace {

using vrax_test::MachineTest;
using vrax_test::TestMachine;

constexpr DWORD kRW = GENERIC_READ | GENERIC_WRITE;
// Default share mode of Open, so that two handles in one test do not collide unless the test asks
// for it. A test about sharing has to pass a narrower mode explicitly.
constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

// Gives each test two ways to the same file. L, Put, Get and Exists go through the mapped host
// path, past the calls under test, while Open, ReadAll and Write use those calls. A test can
// therefore prepare a state on one side and check it on the other, as when a refused overwrite is
// followed by Get to show that the bytes are still there.
class FileTest : public MachineTest {
 protected:
  // CreateDirectoryW fails on a folder that exists, so this also requires that the machine starts
  // without C:\Work. The paths in the tests below rely on that folder.
  void SetUp() override { ASSERT_TRUE(CreateDirectoryW(u"C:\\Work", nullptr)); }
  // FullPathNameTwoCallProtocol ends with C:\Work as its current directory. Going back to the root
  // lets go of that folder, since a current directory refuses to be removed.
  void TearDown() override { SetCurrentDirectoryW(u"C:\\"); }

  std::string L(const char16_t* win) const { return machine_.Map(win); }
  // Files made here bypass CreateFileW, so they get no ARCHIVE attribute and read back as
  // FILE_ATTRIBUTE_NORMAL until a test sets something else.
  void Put(const char16_t* win, const std::string& bytes) const {
    TestMachine::WriteFile(L(win), bytes);
  }
  std::string Get(const char16_t* win) const { return TestMachine::ReadFile(L(win)); }
  bool Exists(const char16_t* win) const { return std::filesystem::exists(L(win)); }

  static HANDLE Open(const char16_t* win, DWORD access, DWORD share = kShareAll,
                     DWORD disposition = OPEN_EXISTING, DWORD flags = FILE_ATTRIBUTE_NORMAL) {
    return CreateFileW(win, access, share, nullptr, disposition, flags, nullptr);
  }
  // Makes a single read from the handle's current pointer and moves the pointer on. Content beyond
  // 4096 bytes would be cut off, so this suits the short files used here.
  static std::string ReadAll(HANDLE h) {
    std::string out(4096, '\0');
    DWORD got = 0;
    EXPECT_TRUE(ReadFile(h, out.data(), static_cast<DWORD>(out.size()), &got, nullptr));
    // The buffer shrinks to the count read. At the end of the file the count is 0 and the result
    // is an empty string.
    out.resize(got);
    return out;
  }
  static bool Write(HANDLE h, const std::string& bytes) {
    DWORD put = 0;
    // A partial write counts as a failure too: the call must succeed and also report the full
    // length.
    return WriteFile(h, bytes.data(), static_cast<DWORD>(bytes.size()), &put, nullptr) &&
           put == bytes.size();
  }
};

// ---- Creation dispositions ----

struct DispositionCase {
  DWORD disposition;
  // Whether the file is put in place, holding "hello", before the call.
  bool exists;
  // Whether a handle is expected. This is separate from the error field, because CREATE_ALWAYS and
  // OPEN_ALWAYS succeed on an existing file and still report ERROR_ALREADY_EXISTS.
  bool ok;
  DWORD error;           // last error after the call, success or not
  const char* content;   // file content afterwards (null: no file)
};

TEST_F(FileTest, CreationDispositionsOnExistingAndMissingFiles) {
  const DispositionCase cases[] = {
      {CREATE_NEW, true, false, ERROR_FILE_EXISTS, "hello"},
      {CREATE_NEW, false, true, NO_ERROR, ""},
      {CREATE_ALWAYS, true, true, ERROR_ALREADY_EXISTS, ""},
      {CREATE_ALWAYS, false, true, NO_ERROR, ""},
      {OPEN_EXISTING, true, true, NO_ERROR, "hello"},
      {OPEN_EXISTING, false, false, ERROR_FILE_NOT_FOUND, nullptr},
      {OPEN_ALWAYS, true, true, ERROR_ALREADY_EXISTS, "hello"},
      {OPEN_ALWAYS, false, true, NO_ERROR, ""},
      {TRUNCATE_EXISTING, true, true, NO_ERROR, ""},
      {TRUNCATE_EXISTING, false, false, ERROR_FILE_NOT_FOUND, nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "disposition " << c.disposition << " exists " << c.exists);
    // Clears what the previous row left. The result is not checked because the first row has
    // nothing to delete, and the call comes before SetLastError so that its own error cannot leak
    // into the check.
    DeleteFileW(u"C:\\Work\\d.txt");
    if (c.exists) Put(u"C:\\Work\\d.txt", "hello");
    // An arbitrary marker. Rows that expect NO_ERROR pass only if the open itself resets the last
    // error, since a call that left it alone would still show 12345.
    SetLastError(12345);
    // Write access is part of the request because TRUNCATE_EXISTING is refused as a bad parameter
    // without it, as CreateFileRefusesBadArguments shows.
    HANDLE h = Open(u"C:\\Work\\d.txt", kRW, kShareAll, c.disposition);
    EXPECT_EQ(h != INVALID_HANDLE_VALUE, c.ok);
    EXPECT_EQ(GetLastError(), c.error);
    if (h != INVALID_HANDLE_VALUE) {
      EXPECT_TRUE(CloseHandle(h));
    }
    // A null content stands for no file at all, which catches a failed OPEN_EXISTING or
    // TRUNCATE_EXISTING that creates the file on its way. An empty string means that the file
    // exists with no bytes.
    EXPECT_EQ(Exists(u"C:\\Work\\d.txt"), c.content != nullptr);
    if (c.content) {
      EXPECT_EQ(Get(u"C:\\Work\\d.txt"), c.content);
    }
    // A missing folder is told apart from a missing file, whatever the disposition.
    EXPECT_EQ(Open(u"C:\\Work\\NoSuchDir\\d.txt", kRW, kShareAll, c.disposition),
              INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PATH_NOT_FOUND));
  }
}

TEST_F(FileTest, CreateFileRefusesBadArguments) {
  Put(u"C:\\Work\\a.txt", "x");
  // The dispositions run from CREATE_NEW, 1, to TRUNCATE_EXISTING, 5, so 0 here and 6 below are
  // the nearest values outside the range.
  EXPECT_EQ(Open(u"C:\\Work\\a.txt", kRW, 0, 0), INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  EXPECT_EQ(Open(u"C:\\Work\\a.txt", kRW, 0, 6), INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  // Truncating changes the file, so asking for it with read access alone is a contradiction in the
  // arguments. It is reported as a bad parameter, not as denied access.
  EXPECT_EQ(Open(u"C:\\Work\\a.txt", GENERIC_READ, 0, TRUNCATE_EXISTING), INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  // The arguments must be checked before the file is touched: after three refusals, one of them a
  // truncation, the byte is still there.
  EXPECT_EQ(Get(u"C:\\Work\\a.txt"), "x");
  // A folder opens only with backup semantics, and never for overwriting.
  EXPECT_EQ(Open(u"C:\\Work", GENERIC_READ), INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
  HANDLE d = Open(u"C:\\Work", GENERIC_READ, kShareAll, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS);
  ASSERT_NE(d, INVALID_HANDLE_VALUE);
  char b[4];
  DWORD got = 0;
  // The folder handle can be opened and closed but has no byte stream to read.
  EXPECT_FALSE(ReadFile(d, b, sizeof b, &got, nullptr));
  EXPECT_TRUE(CloseHandle(d));
  // Backup semantics do not make a folder creatable through this call. The name is taken, so
  // CREATE_NEW gives the same error as it would for an existing file.
  EXPECT_EQ(Open(u"C:\\Work", kRW, kShareAll, CREATE_NEW, FILE_FLAG_BACKUP_SEMANTICS),
            INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_EXISTS));
}

// ---- Reading, writing, pointers ----

TEST_F(FileTest, ReadWriteSeekAndTruncate) {
  HANDLE h = Open(u"C:\\Work\\rw.bin", kRW, 0, CREATE_NEW);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  ASSERT_TRUE(Write(h, "hello world"));
  // Reads and writes share one file pointer, which stands at 11 after the write. Without going
  // back to 0 the next read would find nothing.
  EXPECT_EQ(SetFilePointer(h, 0, nullptr, FILE_BEGIN), 0u);
  // A short read at the end of the file is a success with the count read.
  char buf[100];
  DWORD got = 0;
  EXPECT_TRUE(ReadFile(h, buf, sizeof buf, &got, nullptr));
  EXPECT_EQ(std::string(buf, got), "hello world");
  // Without an OVERLAPPED, reading at the end is a success with a count of 0. The read with an
  // explicit offset further down fails at the end instead, so the two cases must stay apart.
  EXPECT_TRUE(ReadFile(h, buf, sizeof buf, &got, nullptr));
  EXPECT_EQ(got, 0u);

  // The file has 11 bytes, so 5 back from the end is position 6, where "world" starts.
  EXPECT_EQ(SetFilePointer(h, -5, nullptr, FILE_END), 6u);
  EXPECT_EQ(ReadAll(h), "world");
  // ReadAll left the pointer at 11, and 100 back from there would be -89. The move is refused
  // because a position before the start of the file does not exist.
  EXPECT_EQ(SetFilePointer(h, -100, nullptr, FILE_CURRENT), INVALID_SET_FILE_POINTER);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NEGATIVE_SEEK));
  LARGE_INTEGER dist{}, pos{};
  dist.QuadPart = 5;
  EXPECT_TRUE(SetFilePointerEx(h, dist, &pos, FILE_BEGIN));
  EXPECT_EQ(pos.QuadPart, 5);
  // The end of the file is set at the current pointer, so the file shrinks from 11 bytes to the 5
  // chosen just above.
  EXPECT_TRUE(SetEndOfFile(h));
  EXPECT_EQ(GetFileSize(h, nullptr), 5u);
  // Move methods are 0 to 2, for the start, the current position and the end, so 7 names none of
  // them.
  EXPECT_FALSE(SetFilePointerEx(h, dist, &pos, 7));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));

  // Past 4 GiB: the high part is reported, and a call without one refuses to answer.
  LONG high = 1;
  // The high part 1 and the low part 0x10 together name position 0x100000010, well past the 5
  // bytes that the file holds.
  EXPECT_EQ(SetFilePointer(h, 0x10, &high, FILE_BEGIN), 0x10u);
  // A low part may happen to equal INVALID_SET_FILE_POINTER, so callers tell success by the last
  // error. The refused move above left ERROR_INVALID_PARAMETER, which this call had to clear.
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(NO_ERROR));
  // One byte written at 0x100000010 makes the size 0x100000011. GetFileSize splits that into low
  // 0x11 and high 1, and GetFileSizeEx returns it whole.
  ASSERT_TRUE(Write(h, "!"));
  DWORD size_high = 0;
  EXPECT_EQ(GetFileSize(h, &size_high), 0x11u);
  EXPECT_EQ(size_high, 1u);
  LARGE_INTEGER size{};
  EXPECT_TRUE(GetFileSizeEx(h, &size));
  EXPECT_EQ(size.QuadPart, 0x100000011LL);
  EXPECT_EQ(SetFilePointer(h, 0, nullptr, FILE_END), INVALID_SET_FILE_POINTER);
  // Back to the start and cut to nothing, so that the "abcdef" written next is the whole file and
  // the check after closing can compare it exactly.
  EXPECT_EQ(SetFilePointer(h, 0, nullptr, FILE_BEGIN), 0u);
  EXPECT_TRUE(SetEndOfFile(h));
  EXPECT_TRUE(FlushFileBuffers(h));

  // An explicit offset reads there, and a read at the end says so.
  ASSERT_TRUE(Write(h, "abcdef"));
  OVERLAPPED ov{};
  // The offset in the structure decides where to read, not the handle's pointer, which stands at 6
  // after the write. Three bytes from offset 2 are "cde", and InternalHigh repeats the count.
  ov.Offset = 2;
  EXPECT_TRUE(ReadFile(h, buf, 3, &got, &ov));
  EXPECT_EQ(std::string(buf, got), "cde");
  EXPECT_EQ(ov.InternalHigh, 3u);
  // Offset 6 is the size of the file, the first position with nothing to read.
  ov.Offset = 6;
  EXPECT_FALSE(ReadFile(h, buf, 3, &got, &ov));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_HANDLE_EOF));
  EXPECT_TRUE(CloseHandle(h));
  EXPECT_EQ(Get(u"C:\\Work\\rw.bin"), "abcdef");
}

TEST_F(FileTest, HandlesRefuseWhatTheyWereNotOpenedFor) {
  Put(u"C:\\Work\\a.txt", "data");
  // The two handles can be open together because Open shares everything by default. What is
  // refused below comes from each handle's own access, not from sharing.
  HANDLE r = Open(u"C:\\Work\\a.txt", GENERIC_READ);
  HANDLE w = Open(u"C:\\Work\\a.txt", GENERIC_WRITE);
  ASSERT_NE(r, INVALID_HANDLE_VALUE);
  ASSERT_NE(w, INVALID_HANDLE_VALUE);
  char buf[8];
  DWORD n = 0;
  EXPECT_FALSE(WriteFile(r, "x", 1, &n, nullptr));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
  EXPECT_FALSE(SetEndOfFile(r));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
  EXPECT_FALSE(ReadFile(w, buf, sizeof buf, &n, nullptr));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
  // A null buffer with a length, and then a null count without an OVERLAPPED to take its place,
  // are bad arguments even though this handle may read.
  EXPECT_FALSE(ReadFile(r, nullptr, 4, &n, nullptr));
  EXPECT_FALSE(ReadFile(r, buf, 4, nullptr, nullptr));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  EXPECT_TRUE(CloseHandle(r));
  EXPECT_TRUE(CloseHandle(w));
  // Closed, forged and pseudo handles are refused, not followed.
  for (HANDLE bad : {r, INVALID_HANDLE_VALUE, static_cast<HANDLE>(nullptr),
                     reinterpret_cast<HANDLE>(0x7777)}) {
    // The first handle in the list was valid until it was closed a few lines above, so this also
    // shows that a closed handle is not still looked up as open.
    EXPECT_FALSE(ReadFile(bad, buf, sizeof buf, &n, nullptr));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
    EXPECT_EQ(GetFileSize(bad, nullptr), INVALID_FILE_SIZE);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
  }
  EXPECT_EQ(Get(u"C:\\Work\\a.txt"), "data");
}

// ---- Share modes ----

struct ShareCase {
  // Access and share mode of the first open, then of the second. The share mode says what a handle
  // puts up with from the others, not what it may do itself.
  DWORD access1, share1, access2, share2;
  bool second_ok;
};

// Sharing is checked both ways: the first handle's share mode must cover the second's access, and
// the second's share mode must cover the first's access. For example, a writer sharing read and
// write would accept a reader, but a reader that shares only reading does not accept the writer,
// so the second open fails.
TEST_F(FileTest, ShareModesBetweenOpenHandles) {
  constexpr DWORD R = GENERIC_READ, W = GENERIC_WRITE;
  constexpr DWORD SR = FILE_SHARE_READ, SW = FILE_SHARE_WRITE;
  // DELETE counts as an access of its own and needs FILE_SHARE_DELETE from the first handle. That
  // is why {R, SR} refuses it and {R, kShareAll} lets it through.
  const ShareCase cases[] = {
      {R, SR, R, SR, true},
      {R, SR, W, SR | SW, false},       // the first refuses writers
      {W, SR | SW, R, SR, false},       // the second refuses the first's writing
      {R | W, SR | SW, R | W, SR | SW, true},
      {R, 0, R, SR | SW, false},
      {0, 0, R, 0, true},               // attribute-only handles share with anything
      {R, SR, DELETE, kShareAll, false},
      {R, kShareAll, DELETE, kShareAll, true},
  };
  Put(u"C:\\Work\\s.txt", "s");
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << std::hex << c.access1 << "/" << c.share1 << " then "
                                    << c.access2 << "/" << c.share2);
    HANDLE a = Open(u"C:\\Work\\s.txt", c.access1, c.share1);
    ASSERT_NE(a, INVALID_HANDLE_VALUE);
    // The other spelling must lead to the same open file. If claims were kept under the name as
    // typed, this open would miss the first handle and the refused rows would succeed.
    HANDLE b = Open(u"c:\\work\\S.TXT", c.access2, c.share2);
    EXPECT_EQ(b != INVALID_HANDLE_VALUE, c.second_ok);
    if (b == INVALID_HANDLE_VALUE) {
      EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SHARING_VIOLATION));
    } else {
      EXPECT_TRUE(CloseHandle(b));
    }
    EXPECT_TRUE(CloseHandle(a));
    // Closing the first handle lifts its claim.
    b = Open(u"C:\\Work\\s.txt", c.access2, c.share2);
    // The same request that may have failed before now succeeds in each row, as no other handle is
    // left to object.
    EXPECT_NE(b, INVALID_HANDLE_VALUE);
    CloseHandle(b);
  }
}

TEST_F(FileTest, DeleteAndMoveRespectOpenHandles) {
  Put(u"C:\\Work\\open.txt", "o");
  HANDLE h = Open(u"C:\\Work\\open.txt", GENERIC_READ, FILE_SHARE_READ);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  // Deleting and renaming need FILE_SHARE_DELETE from whoever has the file open. The handle shares
  // reading alone, so both are refused.
  EXPECT_FALSE(DeleteFileW(u"C:\\Work\\open.txt"));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SHARING_VIOLATION));
  EXPECT_FALSE(MoveFileW(u"C:\\Work\\open.txt", u"C:\\Work\\moved.txt"));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SHARING_VIOLATION));
  // A refused overwrite leaves the content alone.
  EXPECT_EQ(Open(u"C:\\Work\\open.txt", kRW, kShareAll, CREATE_ALWAYS), INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SHARING_VIOLATION));
  // The share check has to come before the truncation that CREATE_ALWAYS brings. In the other
  // order the open would fail and the content would be lost all the same.
  EXPECT_EQ(Get(u"C:\\Work\\open.txt"), "o");
  EXPECT_TRUE(CloseHandle(h));
  h = Open(u"C:\\Work\\open.txt", GENERIC_READ, kShareAll);
  EXPECT_TRUE(DeleteFileW(u"C:\\Work\\open.txt"));
  EXPECT_TRUE(CloseHandle(h));
  // Checked after the handle is closed, because on Windows the name of a deleted file can stay
  // until its last handle is gone.
  EXPECT_FALSE(Exists(u"C:\\Work\\open.txt"));
}

// ---- READONLY and the other kept attributes ----

TEST_F(FileTest, ReadOnlyRefusesWritesDeleteAndReplaceButAllowsReading) {
  Put(u"C:\\Work\\ro.txt", "keep");
  Put(u"C:\\Work\\other.txt", "other");
  ASSERT_TRUE(SetFileAttributesW(u"C:\\Work\\ro.txt", FILE_ATTRIBUTE_READONLY));
  // One operation that must fail on the read-only file. The lambdas capture nothing, so that they
  // convert to plain function pointers, and for that reason they spell out their paths.
  struct Refused {
    const char* what;
    // Returns true if the operation went through, which is the failure this test looks for.
    bool (*call)();
  };
  const Refused refused[] = {
      {"open for writing",
       [] { return Open(u"C:\\Work\\ro.txt", GENERIC_WRITE) != INVALID_HANDLE_VALUE; }},
      {"open for delete", [] { return Open(u"C:\\Work\\ro.txt", DELETE) != INVALID_HANDLE_VALUE; }},
      {"overwrite",
       [] {
         // Read access on purpose: the refusal must come from the overwrite that CREATE_ALWAYS
         // asks for, not from a request to write.
         return Open(u"C:\\Work\\ro.txt", GENERIC_READ, kShareAll, CREATE_ALWAYS) !=
                INVALID_HANDLE_VALUE;
       }},
      {"truncate",
       [] {
         return Open(u"C:\\Work\\ro.txt", kRW, kShareAll, TRUNCATE_EXISTING) !=
                INVALID_HANDLE_VALUE;
       }},
      {"delete", [] { return DeleteFileW(u"C:\\Work\\ro.txt") != FALSE; }},
      {"move over",
       [] {
         return MoveFileExW(u"C:\\Work\\other.txt", u"C:\\Work\\ro.txt",
                            MOVEFILE_REPLACE_EXISTING) != FALSE;
       }},
      {"copy over",
       [] { return CopyFileW(u"C:\\Work\\other.txt", u"C:\\Work\\ro.txt", FALSE) != FALSE; }},
  };
  for (const auto& r : refused) {
    SCOPED_TRACE(r.what);
    EXPECT_FALSE(r.call());
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
    EXPECT_EQ(Get(u"C:\\Work\\ro.txt"), "keep");
  }
  // The refused move and copy used this file as their source, and a move in particular must not
  // consume it before it fails.
  EXPECT_EQ(Get(u"C:\\Work\\other.txt"), "other");
  HANDLE h = Open(u"C:\\Work\\ro.txt", GENERIC_READ);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  EXPECT_EQ(ReadAll(h), "keep");
  CloseHandle(h);
  // A read-only file may still be renamed, and it stays read-only.
  EXPECT_TRUE(MoveFileW(u"C:\\Work\\ro.txt", u"C:\\Work\\ro2.txt"));
  EXPECT_EQ(GetFileAttributesW(u"C:\\Work\\ro2.txt"), FILE_ATTRIBUTE_READONLY);
  // The attribute has to be cleared first, as DeleteFileW refuses a read-only file.
  EXPECT_TRUE(SetFileAttributesW(u"C:\\Work\\ro2.txt", FILE_ATTRIBUTE_NORMAL));
  EXPECT_TRUE(DeleteFileW(u"C:\\Work\\ro2.txt"));
  // The handle that creates a read-only file may write it.
  h = Open(u"C:\\Work\\new-ro.txt", kRW, 0, CREATE_NEW, FILE_ATTRIBUTE_READONLY);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  // READONLY is tested when a file is opened, not at each write. The creating handle got its write
  // access before the file was read-only, while a second open for writing is turned away below.
  EXPECT_TRUE(Write(h, "first"));
  CloseHandle(h);
  EXPECT_EQ(Open(u"C:\\Work\\new-ro.txt", GENERIC_WRITE), INVALID_HANDLE_VALUE);
}

TEST_F(FileTest, AttributesRoundTripAndFollowRenames) {
  Put(u"C:\\Work\\plain.txt", "p");
  EXPECT_EQ(GetFileAttributesW(u"C:\\Work\\plain.txt"), FILE_ATTRIBUTE_NORMAL);
  EXPECT_EQ(GetFileAttributesW(u"C:\\Work"), FILE_ATTRIBUTE_DIRECTORY);
  struct Case {
    DWORD set, get;
  };
  // DIRECTORY is dropped without an error, because a file cannot be turned into a folder this way.
  // NORMAL and 0 both clear the kept attributes, and a file without any reads back as NORMAL.
  const Case cases[] = {
      {FILE_ATTRIBUTE_READONLY, FILE_ATTRIBUTE_READONLY},
      {FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM,
       FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM},
      {FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_DIRECTORY, FILE_ATTRIBUTE_ARCHIVE},
      {FILE_ATTRIBUTE_NORMAL, FILE_ATTRIBUTE_NORMAL},
      {0, FILE_ATTRIBUTE_NORMAL},
  };
  for (const auto& c : cases) {
    EXPECT_TRUE(SetFileAttributesW(u"C:\\Work\\plain.txt", c.set));
    // Read back with forward slashes, another drive letter case and another name case, so the
    // record must belong to the file and not to one spelling of its path.
    EXPECT_EQ(GetFileAttributesW(u"c:/WORK/Plain.TXT"), c.get) << c.set;
  }
  // Names that look like the records file's escapes keep their own records.
  Put(u"C:\\Work\\100%.txt", "");
  // "100%25.txt" is what "100%.txt" turns into when its percent sign is escaped as %25. The two
  // names would share a record if the percent sign in the second were not escaped as well.
  Put(u"C:\\Work\\100%25.txt", "");
  EXPECT_TRUE(SetFileAttributesW(u"C:\\Work\\100%.txt", FILE_ATTRIBUTE_HIDDEN));
  EXPECT_TRUE(SetFileAttributesW(u"C:\\Work\\100%25.txt", FILE_ATTRIBUTE_SYSTEM));
  EXPECT_EQ(GetFileAttributesW(u"C:\\Work\\100%.txt"), FILE_ATTRIBUTE_HIDDEN);
  EXPECT_EQ(GetFileAttributesW(u"C:\\Work\\100%25.txt"), FILE_ATTRIBUTE_SYSTEM);
  // New files carry ARCHIVE besides what was asked for.
  HANDLE h = Open(u"C:\\Work\\hidden.txt", kRW, 0, CREATE_NEW, FILE_ATTRIBUTE_HIDDEN);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  CloseHandle(h);
  // ARCHIVE appears because the file came from CreateFileW. plain.txt above was put on the host
  // side and had none.
  EXPECT_EQ(GetFileAttributesW(u"C:\\Work\\hidden.txt"),
            FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_ARCHIVE);
  // Overwriting a hidden file must name HIDDEN again.
  EXPECT_EQ(Open(u"C:\\Work\\hidden.txt", kRW, 0, CREATE_ALWAYS), INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));

  // Attributes follow the file, and a folder's children follow the folder.
  ASSERT_TRUE(CreateDirectoryW(u"C:\\Work\\Dir", nullptr));
  Put(u"C:\\Work\\Dir\\in.txt", "i");
  ASSERT_TRUE(SetFileAttributesW(u"C:\\Work\\Dir\\in.txt", FILE_ATTRIBUTE_SYSTEM));
  // This file moves twice, first on its own and then with its folder, so its record has to be
  // carried along both times. in.txt moves with the folder alone.
  EXPECT_TRUE(MoveFileW(u"C:\\Work\\hidden.txt", u"C:\\Work\\Dir\\renamed.txt"));
  EXPECT_TRUE(MoveFileW(u"C:\\Work\\Dir", u"C:\\Work\\Dir2"));
  EXPECT_EQ(GetFileAttributesW(u"C:\\Work\\Dir2\\renamed.txt"),
            FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_ARCHIVE);
  EXPECT_EQ(GetFileAttributesW(u"C:\\Work\\Dir2\\in.txt"), FILE_ATTRIBUTE_SYSTEM);
  // Both old names are gone but the errors differ. C:\Work still exists, so the file is what is
  // missing, while C:\Work\Dir itself was renamed, so the path is.
  EXPECT_EQ(GetFileAttributesW(u"C:\\Work\\hidden.txt"), INVALID_FILE_ATTRIBUTES);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
  EXPECT_EQ(GetFileAttributesW(u"C:\\Work\\Dir\\in.txt"), INVALID_FILE_ATTRIBUTES);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PATH_NOT_FOUND));
  // A file made again at a deleted name starts without the old attributes.
  EXPECT_TRUE(SetFileAttributesW(u"C:\\Work\\Dir2\\in.txt", FILE_ATTRIBUTE_NORMAL));
  EXPECT_TRUE(DeleteFileW(u"C:\\Work\\Dir2\\in.txt"));
  Put(u"C:\\Work\\Dir2\\in.txt", "again");
  EXPECT_EQ(GetFileAttributesW(u"C:\\Work\\Dir2\\in.txt"), FILE_ATTRIBUTE_NORMAL);

  WIN32_FILE_ATTRIBUTE_DATA data{};
  ASSERT_TRUE(GetFileAttributesExW(u"C:\\Work\\Dir2\\in.txt", GetFileExInfoStandard, &data));
  EXPECT_EQ(data.nFileSizeLow, 5u);
  EXPECT_EQ(data.dwFileAttributes, FILE_ATTRIBUTE_NORMAL);
  // GetFileExMaxInfoLevel marks the end of the enumeration and is not a level that can be asked
  // for.
  EXPECT_FALSE(GetFileAttributesExW(u"C:\\Work\\Dir2\\in.txt", GetFileExMaxInfoLevel, &data));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  EXPECT_FALSE(SetFileAttributesW(u"C:\\Work\\missing.txt", FILE_ATTRIBUTE_HIDDEN));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
}

TEST_F(FileTest, RecordsAreSharedWithAnotherProcess) {
  Put(u"C:\\Work\\a.txt", "a");
  Put(u"C:\\Work\\b.txt", "b");
  ASSERT_TRUE(
      SetFileAttributesW(u"C:\\Work\\a.txt", FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN));
  // The child reports through its return value: 1 to 4 name the step that failed and 0 means that
  // each one worked. Its steps both read what the parent recorded and make changes for the parent
  // to see.
  int status = vrax_test::RunInChild([] {
    if (GetFileAttributesW(u"C:\\WORK\\A.TXT") != (FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN))
      return 1;
    if (DeleteFileW(u"C:\\Work\\a.txt") || GetLastError() != ERROR_ACCESS_DENIED) return 2;
    if (!SetFileAttributesW(u"C:\\Work\\b.txt", FILE_ATTRIBUTE_SYSTEM)) return 3;
    if (!MoveFileW(u"C:\\Work\\b.txt", u"C:\\Work\\c.txt")) return 4;
    return 0;
  });
  EXPECT_EQ(status, 0);
  // The attribute was set and the file renamed in the child, so this process must notice changes
  // to the shared records and not answer from what it knew before.
  EXPECT_EQ(GetFileAttributesW(u"C:\\Work\\c.txt"), FILE_ATTRIBUTE_SYSTEM);
  // The records are readable text under the machine root.
  std::string text = TestMachine::ReadFile(machine_.root() + "/meta/paths.txt");
  // A record is the upper-case path, a tab, the kind, a tab and the value. SYSTEM is 4, and
  // READONLY, 1, with HIDDEN, 2, gives the 3 of the next check.
  EXPECT_NE(text.find("C:\\WORK\\C.TXT\tattr\t4\n"), std::string::npos) << text;
  EXPECT_NE(text.find("C:\\WORK\\A.TXT\tattr\t3\n"), std::string::npos) << text;
}

TEST_F(FileTest, TwoProcessesWritingRecordsLoseNothing) {
  // More than 26 files, so the names need two letters: for writer 1, number 27 gives 27 / 26 = 1
  // and 27 % 26 = 1, hence "w1-bb".
  constexpr int kFiles = 40;
  auto name = [](int writer, int i) {
    std::u16string n = u"C:\\Work\\w" + std::u16string(1, u'0' + writer) + u"-";
    return n + std::u16string(1, u'a' + i / 26) + std::u16string(1, u'a' + i % 26);
  };
  // The files exist before the fork, so the children compete over the records alone and not over
  // creating files.
  for (int w = 0; w < 2; ++w)
    for (int i = 0; i < kFiles; ++i) Put(name(w, i).c_str(), "");
  std::vector<pid_t> kids;
  for (int w = 0; w < 2; ++w) {
    pid_t pid = fork();
    if (pid == 0) {
      int bad = 0;
      // Counts the failed calls and doubles as the exit code. It is at most 40, which fits in the
      // 8 bits that an exit status carries.
      for (int i = 0; i < kFiles; ++i)
        bad += !SetFileAttributesW(name(w, i).c_str(), FILE_ATTRIBUTE_HIDDEN << w);
      // _exit skips the exit handlers and buffered output that the child inherited, which would
      // otherwise run or be printed a second time.
      _exit(bad);
    }
    // Both children are started before either is waited for. Waiting inside the loop would run
    // them one after the other and test no overlap.
    kids.push_back(pid);
  }
  for (pid_t pid : kids) {
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
  // Writer 0 set HIDDEN, and writer 1 set HIDDEN shifted by one, which is SYSTEM. If one writer
  // saved records it had read before the other's change, some files would have lost their
  // attribute here.
  for (int w = 0; w < 2; ++w)
    for (int i = 0; i < kFiles; ++i)
      EXPECT_EQ(GetFileAttributesW(name(w, i).c_str()), FILE_ATTRIBUTE_HIDDEN << w) << w << i;
}

TEST_F(FileTest, DamagedRecordsFileIsReadAroundAndKept) {
  Put(u"C:\\Work\\a.txt", "a");
  // Four kinds of damage: a line without fields, binary bytes, a record without a value and a
  // broken escape. The length of 12 is given because the zero byte would otherwise end the string
  // early; it counts 4 raw bytes and the 8 of " binary" with its newline.
  std::string junk = std::string("no tabs here\n") + std::string("\x01\x02\x00\xff binary\n", 12) +
                     "C:\\X\tattr\n" + "%q\tbad\tescape\n";
  std::filesystem::create_directories(machine_.root() + "/meta");
  // The good record comes last, so it is found only if the reader gets past the damaged lines
  // before it.
  TestMachine::WriteFile(machine_.root() + "/meta/paths.txt",
                         junk + "C:\\WORK\\A.TXT\tattr\t2\n");
  EXPECT_EQ(GetFileAttributesW(u"C:\\Work\\a.txt"), FILE_ATTRIBUTE_HIDDEN);
  // Setting an attribute updates the records file. The checks below make sure that lines it could
  // not understand are carried over and not dropped.
  EXPECT_TRUE(SetFileAttributesW(u"C:\\Work\\a.txt", FILE_ATTRIBUTE_SYSTEM));
  EXPECT_EQ(GetFileAttributesW(u"C:\\Work\\a.txt"), FILE_ATTRIBUTE_SYSTEM);
  std::string text = TestMachine::ReadFile(machine_.root() + "/meta/paths.txt");
  EXPECT_NE(text.find("no tabs here\n"), std::string::npos);
  EXPECT_NE(text.find(std::string("\x01\x02\x00\xff binary\n", 12)), std::string::npos);
  EXPECT_NE(text.find("%q\tbad\tescape\n"), std::string::npos);
}

// ---- Searching ----

std::vector<std::string> FindAll(const char16_t* pattern, DWORD* error = nullptr) {
  std::vector<std::string> names;
  WIN32_FIND_DATAW d;
  HANDLE h = FindFirstFileW(pattern, &d);
  if (h == INVALID_HANDLE_VALUE) {
    // The error is read at once, before another call can replace it. The caller gets an empty list
    // along with the reason.
    if (error) *error = GetLastError();
    return names;
  }
  // FindFirstFileW has already filled in the first entry, so the body runs before the first
  // FindNextFileW.
  do {
    std::string n;
    // Keeps the low byte of each UTF-16 unit, which is right for the ASCII names these tests
    // create and would garble others.
    for (const WCHAR* p = d.cFileName; *p; ++p) n.push_back(static_cast<char>(*p));
    names.push_back(n);
  } while (FindNextFileW(h, &d));
  // The loop also ends when a search breaks off. This error tells a complete listing from one that
  // stopped halfway.
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NO_MORE_FILES));
  EXPECT_TRUE(FindClose(h));
  // Closing a second time must be refused, which shows that the search handle is really gone.
  EXPECT_FALSE(FindClose(h));
  if (error) *error = NO_ERROR;
  return names;
}

TEST_F(FileTest, FindPatternsFollowWindowsRules) {
  // The mixed case and the differing dots are deliberate. The lists below expect an order that
  // ignores case, so "B.TXT" follows "abc.d", and "ab.c" precedes "abc.d" because a dot sorts
  // before a letter.
  for (const char16_t* f : {u"C:\\Work\\Readme", u"C:\\Work\\a.txt", u"C:\\Work\\B.TXT",
                            u"C:\\Work\\c.txt.bak", u"C:\\Work\\ab.c", u"C:\\Work\\abc.d"})
    Put(f, "x");
  ASSERT_TRUE(CreateDirectoryW(u"C:\\Work\\Sub", nullptr));
  using V = std::vector<std::string>;
  struct Case {
    const char16_t* pattern;
    V names;
  };
  // Two patterns do not mean what they say: "*.*" also finds names without a dot, and "*." finds
  // just the names without an extension, with "." and ".." among them. Elsewhere a star may run
  // across dots, so "*.t*" finds "c.txt.bak".
  const Case cases[] = {
      {u"C:\\Work\\*",
       {".", "..", "a.txt", "ab.c", "abc.d", "B.TXT", "c.txt.bak", "Readme", "Sub"}},
      {u"C:\\Work\\*.*",
       {".", "..", "a.txt", "ab.c", "abc.d", "B.TXT", "c.txt.bak", "Readme", "Sub"}},
      {u"C:\\Work\\*.txt", {"a.txt", "B.TXT"}},
      {u"c:/work/*.TxT", {"a.txt", "B.TXT"}},
      {u"C:\\Work\\?.txt", {"a.txt", "B.TXT"}},
      {u"C:\\Work\\a?.c", {"ab.c"}},
      {u"C:\\Work\\*.", {".", "..", "Readme", "Sub"}},
      {u"C:\\Work\\*.t*", {"a.txt", "B.TXT", "c.txt.bak"}},
      {u"C:\\Work\\*txt*", {"a.txt", "B.TXT", "c.txt.bak"}},
      {u"C:\\Work\\README", {"Readme"}},
      {u"C:\\Work\\sub", {"Sub"}},
  };
  for (const auto& c : cases) {
    DWORD err = 0;
    EXPECT_EQ(FindAll(c.pattern, &err), c.names) << std::string(c.pattern, c.pattern + 12);
    EXPECT_EQ(err, static_cast<DWORD>(NO_ERROR));
  }
  DWORD err = 0;
  EXPECT_TRUE(FindAll(u"C:\\Work\\*.none", &err).empty());
  EXPECT_EQ(err, static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
  EXPECT_TRUE(FindAll(u"C:\\Work\\NoDir\\*", &err).empty());
  EXPECT_EQ(err, static_cast<DWORD>(ERROR_PATH_NOT_FOUND));
  // A volume root has no "." and "..".
  V root = FindAll(u"C:\\*");
  // The root can hold entries besides those of this test, so it is searched for single names and
  // not compared with a full list.
  EXPECT_TRUE(std::find(root.begin(), root.end(), "Work") != root.end());
  EXPECT_TRUE(std::find(root.begin(), root.end(), ".") == root.end());

  WIN32_FIND_DATAW d;
  HANDLE h = FindFirstFileW(u"C:\\Work\\s*", &d);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  EXPECT_EQ(d.dwFileAttributes, FILE_ATTRIBUTE_DIRECTORY);
  FindClose(h);
  h = FindFirstFileW(u"C:\\Work\\abc.d", &d);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  EXPECT_EQ(d.nFileSizeLow, 1u);
  EXPECT_EQ(d.dwFileAttributes, FILE_ATTRIBUTE_NORMAL);
  FindClose(h);
}

TEST_F(FileTest, FindSurvivesHostileNames) {
  // Many stars against a long name stay quick; bad characters are refused.
  Put(u"C:"
      u"\\Work\\aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaab",
      "");
  std::u16string stars = u"C:\\Work\\";
  // The pattern ends in "a" and the name in "b", so it cannot match. A matcher that tries each way
  // of dividing the name among 100 stars would take practically forever to find that out.
  for (int i = 0; i < 100; ++i) stars += u"*a";
  DWORD err = 0;
  EXPECT_TRUE(FindAll(stars.c_str(), &err).empty());
  EXPECT_EQ(err, static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
  EXPECT_TRUE(FindAll(u"C:\\Work\\a|b*", &err).empty());
  EXPECT_EQ(err, static_cast<DWORD>(ERROR_INVALID_NAME));
  WIN32_FIND_DATAW d;
  EXPECT_EQ(FindFirstFileW(nullptr, &d), INVALID_HANDLE_VALUE);
  EXPECT_EQ(FindFirstFileW(u"C:\\Work\\*", nullptr), INVALID_HANDLE_VALUE);
  EXPECT_FALSE(FindNextFileW(reinterpret_cast<HANDLE>(0x1234), &d));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
}

// ---- Mappings ----

TEST_F(FileTest, MappingsOfAFileAndOfAnEmptyFile) {
  Put(u"C:\\Work\\m.bin", "0123456789");
  HANDLE f = Open(u"C:\\Work\\m.bin", kRW);
  ASSERT_NE(f, INVALID_HANDLE_VALUE);
  // A size of 0 takes the current size of the file, here 10 bytes. A length of 0 in MapViewOfFile
  // below likewise covers the whole mapping.
  HANDLE m = CreateFileMappingW(f, nullptr, PAGE_READWRITE, 0, 0, nullptr);
  ASSERT_NE(m, nullptr);
  char* v = static_cast<char*>(MapViewOfFile(m, FILE_MAP_WRITE, 0, 0, 0));
  ASSERT_NE(v, nullptr);
  EXPECT_EQ(std::string(v, 10), "0123456789");
  // Written through memory alone. The "X123456789" read from the host file after unmapping shows
  // that the change reached the file.
  v[0] = 'X';
  // A mapped file cannot be cut short under its views.
  EXPECT_FALSE(SetEndOfFile(f));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_USER_MAPPED_FILE));
  EXPECT_EQ(Open(u"C:\\Work\\m.bin", kRW, kShareAll, TRUNCATE_EXISTING), INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_USER_MAPPED_FILE));
  // The handle shares deletion, so sharing is not what stops this. The mapping does, and the error
  // is therefore ERROR_ACCESS_DENIED and not ERROR_SHARING_VIOLATION.
  EXPECT_FALSE(DeleteFileW(u"C:\\Work\\m.bin"));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
  // The view outlives the handles it came from.
  EXPECT_TRUE(CloseHandle(m));
  EXPECT_TRUE(CloseHandle(f));
  EXPECT_EQ(v[1], '1');
  // A length of 0 flushes from the given address to the end of the view.
  EXPECT_TRUE(FlushViewOfFile(v, 0));
  EXPECT_TRUE(UnmapViewOfFile(v));
  EXPECT_FALSE(UnmapViewOfFile(v));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_ADDRESS));
  EXPECT_EQ(Get(u"C:\\Work\\m.bin"), "X123456789");
  // The same truncation that failed above now works, because the last view and the mapping are
  // gone.
  f = Open(u"C:\\Work\\m.bin", kRW, kShareAll, TRUNCATE_EXISTING);
  EXPECT_NE(f, INVALID_HANDLE_VALUE);
  CloseHandle(f);

  // An empty file has nothing to map unless a size is given by a writer.
  Put(u"C:\\Work\\empty.bin", "");
  f = Open(u"C:\\Work\\empty.bin", kRW);
  EXPECT_EQ(CreateFileMappingW(f, nullptr, PAGE_READONLY, 0, 0, nullptr), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_INVALID));
  m = CreateFileMappingW(f, nullptr, PAGE_READWRITE, 0, 100, nullptr);
  ASSERT_NE(m, nullptr);
  // Asking for 100 bytes of an empty file extends the file itself, so the size is already 100
  // before anything is written.
  EXPECT_EQ(GetFileSize(f, nullptr), 100u);
  CloseHandle(m);
  CloseHandle(f);
}

TEST_F(FileTest, MappingRefusesWhatTheHandleCannotDo) {
  // 70000 bytes reach just past the 65536-byte steps in which view offsets are counted. This
  // leaves one valid offset besides 0, with a tail of 4464 bytes behind it.
  Put(u"C:\\Work\\m.bin", std::string(70000, 'z'));
  HANDLE r = Open(u"C:\\Work\\m.bin", GENERIC_READ);
  EXPECT_EQ(CreateFileMappingW(r, nullptr, PAGE_READWRITE, 0, 0, nullptr), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
  // A mapping larger than the file would have to extend it, which a handle without write access
  // cannot do.
  EXPECT_EQ(CreateFileMappingW(r, nullptr, PAGE_READONLY, 0, 80000, nullptr), nullptr);
  EXPECT_EQ(CreateFileMappingW(r, nullptr, 0x40, 0, 0, nullptr), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  HANDLE m = CreateFileMappingW(r, nullptr, PAGE_READONLY, 0, 0, nullptr);
  ASSERT_NE(m, nullptr);
  // A view cannot have more rights than its mapping, and this mapping was made read-only.
  EXPECT_EQ(MapViewOfFile(m, FILE_MAP_WRITE, 0, 0, 0), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
  // 4096 is a page boundary but not a multiple of 65536, so the offset is refused for its
  // alignment although it lies inside the file.
  EXPECT_EQ(MapViewOfFile(m, FILE_MAP_READ, 0, 4096, 0), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_MAPPED_ALIGNMENT));
  // One byte more than the mapping holds.
  EXPECT_EQ(MapViewOfFile(m, FILE_MAP_READ, 0, 0, 70001), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
  const char* tail = static_cast<const char*>(MapViewOfFile(m, FILE_MAP_READ, 0, 65536, 0));
  ASSERT_NE(tail, nullptr);
  EXPECT_EQ(std::string(tail, 70000 - 65536), std::string(70000 - 65536, 'z'));
  EXPECT_TRUE(UnmapViewOfFile(tail));
  EXPECT_EQ(MapViewOfFile(r, FILE_MAP_READ, 0, 0, 0), nullptr);  // a file is not a mapping
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
  CloseHandle(m);
  CloseHandle(r);
  // Memory without a file.
  m = CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, 4096, nullptr);
  ASSERT_NE(m, nullptr);
  char* mem = static_cast<char*>(MapViewOfFile(m, FILE_MAP_ALL_ACCESS, 0, 0, 0));
  ASSERT_NE(mem, nullptr);
  // The last byte of the 4096 asked for, to show that the whole size can be used and not just its
  // start.
  mem[4095] = 1;
  EXPECT_TRUE(UnmapViewOfFile(mem));
  CloseHandle(m);
}

// ---- Times ----

FILETIME Ft(ULONGLONG v) { return FILETIME{static_cast<DWORD>(v), static_cast<DWORD>(v >> 32)}; }
// Reverses Ft. The high half is widened before the shift, because shifting a 32-bit value by 32 is
// undefined. High 1 and low 0 give 0x100000000.
ULONGLONG Ticks(const FILETIME& f) {
  return (static_cast<ULONGLONG>(f.dwHighDateTime) << 32) | f.dwLowDateTime;
}

TEST_F(FileTest, FileTimesRoundTripAndFollowTheFile) {
  // 2004-01-02 03:04:05.1234567 UTC and neighbours, in 100 ns since 1601.
  const ULONGLONG base = 127174934451234567ull;
  HANDLE h = Open(u"C:\\Work\\t.txt", kRW, 0, CREATE_NEW);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  // Ten million steps of 100 ns make one second, so the three times lie a second apart and a
  // mix-up between them would show.
  FILETIME c = Ft(base), a = Ft(base + 10000000), w = Ft(base + 20000000);
  ASSERT_TRUE(SetFileTime(h, &c, &a, &w));
  FILETIME c2{}, a2{}, w2{};
  ASSERT_TRUE(GetFileTime(h, &c2, &a2, &w2));
  // Compared to the last digit: a store that kept microseconds or whole seconds would lose the end
  // of 1234567.
  EXPECT_EQ(Ticks(c2), base);
  EXPECT_EQ(Ticks(a2), base + 10000000);
  EXPECT_EQ(Ticks(w2), base + 20000000);
  // Null and zero times leave a time alone.
  FILETIME zero{};
  ASSERT_TRUE(SetFileTime(h, nullptr, &zero, nullptr));
  ASSERT_TRUE(GetFileTime(h, nullptr, &a2, nullptr));
  EXPECT_EQ(Ticks(a2), base + 10000000);
  // The handle shares nothing, so the rename that follows would be refused while it is open.
  CloseHandle(h);

  EXPECT_TRUE(MoveFileW(u"C:\\Work\\t.txt", u"C:\\Work\\t2.txt"));
  WIN32_FILE_ATTRIBUTE_DATA data{};
  ASSERT_TRUE(GetFileAttributesExW(u"C:\\Work\\t2.txt", GetFileExInfoStandard, &data));
  EXPECT_EQ(Ticks(data.ftCreationTime), base);
  EXPECT_EQ(Ticks(data.ftLastWriteTime), base + 20000000);

  h = Open(u"C:\\Work\\t2.txt", GENERIC_READ);
  EXPECT_FALSE(SetFileTime(h, &c, &a, &w));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
  CloseHandle(h);

  // A file that never had a creation time recorded reports a plausible one.
  Put(u"C:\\Work\\linux.txt", "l");
  ASSERT_TRUE(GetFileAttributesExW(u"C:\\Work\\linux.txt", GetFileExInfoStandard, &data));
  // A loose lower bound, since this file was made on the host side and its exact creation time is
  // not known to the test.
  EXPECT_GT(Ticks(data.ftCreationTime), 130000000000000000ull);  // after 2012

  struct Cmp {
    ULONGLONG x, y;
    LONG r;
  };
  // The last two rows catch shortcuts. 0x100000000 has the smaller low half but is the larger
  // time, so the high half must decide first. ~0 would be -1 in a signed comparison and come out
  // below 0.
  const Cmp cmps[] = {{1, 2, -1}, {2, 1, 1}, {5, 5, 0},
                      {0x100000000ull, 0xFFFFFFFFull, 1}, {0, ~0ull, -1}};
  for (const auto& k : cmps) {
    FILETIME x = Ft(k.x), y = Ft(k.y);
    EXPECT_EQ(CompareFileTime(&x, &y), k.r) << k.x << " vs " << k.y;
  }
}

// ---- Folder operations ----

TEST_F(FileTest, CopyMoveDeleteAndFolders) {
  Put(u"C:\\Work\\src.txt", "source");
  ASSERT_TRUE(SetFileAttributesW(u"C:\\Work\\src.txt", FILE_ATTRIBUTE_HIDDEN));
  // TRUE means fail if the target exists. The first copy finds no target and succeeds, and the
  // same call repeated below is refused.
  EXPECT_TRUE(CopyFileW(u"C:\\Work\\src.txt", u"C:\\Work\\copy.txt", TRUE));
  EXPECT_EQ(Get(u"C:\\Work\\copy.txt"), "source");
  EXPECT_EQ(GetFileAttributesW(u"C:\\Work\\copy.txt"), FILE_ATTRIBUTE_HIDDEN);
  EXPECT_FALSE(CopyFileW(u"C:\\Work\\src.txt", u"C:\\Work\\copy.txt", TRUE));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_EXISTS));
  Put(u"C:\\Work\\dst.txt", "old");
  EXPECT_TRUE(CopyFileW(u"C:\\Work\\copy.txt", u"C:\\Work\\dst.txt", FALSE));
  EXPECT_EQ(Get(u"C:\\Work\\dst.txt"), "source");
  EXPECT_FALSE(CopyFileW(u"C:\\Work\\none.txt", u"C:\\Work\\x.txt", FALSE));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
  EXPECT_FALSE(CopyFileW(u"C:\\Work\\src.txt", u"C:\\Work\\NoDir\\x.txt", FALSE));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PATH_NOT_FOUND));

  EXPECT_FALSE(MoveFileW(u"C:\\Work\\copy.txt", u"C:\\Work\\dst.txt"));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ALREADY_EXISTS));
  // Fresh content makes the two files differ. Both held "source" until now, so a replacement that
  // did nothing would have gone unnoticed.
  Put(u"C:\\Work\\dst.txt", "replaced");
  ASSERT_TRUE(SetFileAttributesW(u"C:\\Work\\copy.txt", FILE_ATTRIBUTE_NORMAL));
  EXPECT_TRUE(MoveFileExW(u"C:\\Work\\dst.txt", u"C:\\Work\\copy.txt", MOVEFILE_REPLACE_EXISTING));
  EXPECT_EQ(Get(u"C:\\Work\\copy.txt"), "replaced");
  EXPECT_FALSE(Exists(u"C:\\Work\\dst.txt"));
  // A change of case renames the entry itself.
  EXPECT_TRUE(MoveFileW(u"C:\\Work\\copy.txt", u"C:\\Work\\COPY.txt"));
  // Looks at the host folder directly, because the calls under test ignore case and would find the
  // file under either spelling.
  EXPECT_TRUE(std::filesystem::exists(machine_.root() + "/drive/c/Work/COPY.txt"));
  // Another volume needs MOVEFILE_COPY_ALLOWED.
  std::filesystem::create_directories(machine_.root() + "/drive/d");
  // No flags means no permission to copy across volumes. Plain MoveFileW, used next, includes that
  // permission and succeeds.
  EXPECT_FALSE(MoveFileExW(u"C:\\Work\\COPY.txt", u"D:\\copy.txt", 0));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NOT_SAME_DEVICE));
  EXPECT_TRUE(MoveFileW(u"C:\\Work\\COPY.txt", u"D:\\copy.txt"));
  EXPECT_EQ(Get(u"D:\\copy.txt"), "replaced");
  EXPECT_FALSE(MoveFileExW(u"C:\\Work\\src.txt", u"C:\\Work\\x.txt", MOVEFILE_DELAY_UNTIL_REBOOT));

  EXPECT_FALSE(CreateDirectoryW(u"C:\\Work", nullptr));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ALREADY_EXISTS));
  EXPECT_FALSE(CreateDirectoryW(u"C:\\Work\\A\\B", nullptr));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PATH_NOT_FOUND));
  EXPECT_FALSE(RemoveDirectoryW(u"C:\\Work"));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_DIR_NOT_EMPTY));
  // Each wrong use has its own error: a file is not a directory, a missing name under an existing
  // parent is a missing file, and a folder given to DeleteFileW is denied.
  EXPECT_FALSE(RemoveDirectoryW(u"C:\\Work\\src.txt"));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_DIRECTORY));
  EXPECT_FALSE(RemoveDirectoryW(u"C:\\Work\\Gone"));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
  EXPECT_FALSE(DeleteFileW(u"C:\\Work"));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
  ASSERT_TRUE(CreateDirectoryW(u"C:\\Work\\Empty", nullptr));
  // A process keeps its current directory in use, so the folder cannot be removed, even though it
  // is empty, until the process moves elsewhere.
  EXPECT_TRUE(SetCurrentDirectoryW(u"C:\\Work\\Empty"));
  EXPECT_FALSE(RemoveDirectoryW(u"C:\\Work\\Empty"));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SHARING_VIOLATION));
  EXPECT_TRUE(SetCurrentDirectoryW(u"C:\\"));
  EXPECT_TRUE(RemoveDirectoryW(u"c:\\work\\empty"));
  // No temporary file is left beside a copy's target.
  for (const auto& e : std::filesystem::directory_iterator(machine_.root() + "/drive/c/Work"))
    EXPECT_EQ(e.path().filename().string().find(".~vxp"), std::string::npos);
}

TEST_F(FileTest, DeleteOnCloseRemovesTheFile) {
  HANDLE h = Open(u"C:\\Work\\gone.tmp", kRW, FILE_SHARE_DELETE, CREATE_NEW,
                  FILE_ATTRIBUTE_NORMAL | FILE_FLAG_DELETE_ON_CLOSE);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  // The flag acts when the handle closes and not before, so the file is still visible here.
  EXPECT_TRUE(Exists(u"C:\\Work\\gone.tmp"));
  CloseHandle(h);
  EXPECT_FALSE(Exists(u"C:\\Work\\gone.tmp"));
}

// ---- Path names ----

TEST_F(FileTest, FullPathNameTwoCallProtocol) {
  ASSERT_TRUE(SetCurrentDirectoryW(u"C:\\Work"));
  const std::u16string want = u"C:\\Work\\sub\\name.txt";
  DWORD need = GetFullPathNameW(u"sub\\.\\x\\..\\name.txt", 0, nullptr, nullptr);
  // Without a buffer the call returns the room it needs with the terminator: 20 characters and 1,
  // once "." and "x\.." have been folded away.
  EXPECT_EQ(need, want.size() + 1);
  // Filled with a marker, so that the attempt with a buffer one character short can be seen to
  // leave it alone.
  std::vector<WCHAR> buf(want.size() + 1, u'#');
  // One short: nothing written, the size needed again.
  EXPECT_EQ(
      GetFullPathNameW(u"sub\\name.txt", static_cast<DWORD>(want.size()), buf.data(), nullptr),
      need);
  EXPECT_EQ(buf[0], u'#');
  LPWSTR part = nullptr;
  // On success the return value leaves out the terminator, 20 and not 21. The last argument points
  // into the caller's buffer, at the start of the file name.
  EXPECT_EQ(GetFullPathNameW(u"sub\\name.txt", need, buf.data(), &part), want.size());
  EXPECT_EQ(std::u16string(buf.data()), want);
  ASSERT_NE(part, nullptr);
  EXPECT_EQ(std::u16string(part), u"name.txt");
  WCHAR dir[MAX_PATH];
  // Set to something other than null, so that the check below proves the call cleared it. A path
  // that ends in a backslash has no file part.
  part = dir;
  EXPECT_EQ(GetFullPathNameW(u"C:\\Work\\sub\\", MAX_PATH, dir, &part), 12u);
  EXPECT_EQ(part, nullptr);
  // Climbing above the volume root is an error with a result of 0; the path is not quietly held at
  // the root.
  EXPECT_EQ(GetFullPathNameW(u"C:\\..\\..\\x", MAX_PATH, dir, &part), 0u);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_BAD_PATHNAME));

  // The same convention as for full paths: 8 with the terminator when asked for the size, and 7
  // without it once the name is written.
  EXPECT_EQ(GetCurrentDirectoryW(0, nullptr), 8u);
  EXPECT_EQ(GetCurrentDirectoryW(MAX_PATH, dir), 7u);
  EXPECT_EQ(std::u16string(dir), u"C:\\Work");
  // Relative names open against the current directory.
  HANDLE h = Open(u"rel.txt", kRW, 0, CREATE_NEW);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  CloseHandle(h);
  EXPECT_TRUE(Exists(u"C:\\Work\\rel.txt"));
  EXPECT_FALSE(SetCurrentDirectoryW(u"C:\\Work\\rel.txt"));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_DIRECTORY));
  EXPECT_FALSE(SetCurrentDirectoryW(u"C:\\Nowhere"));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
}

TEST_F(FileTest, TempPathAndTempFileNames) {
  WCHAR buf[MAX_PATH];
  EXPECT_EQ(GetTempPathW(0, nullptr), 17u);
  EXPECT_EQ(GetTempPathW(MAX_PATH, buf), 16u);
  EXPECT_EQ(std::u16string(buf), u"C:\\WINDOWS\\Temp\\");
  WCHAR a[MAX_PATH], b[MAX_PATH];
  // With 0 as the number the call picks one itself and creates the file, so two calls in a row
  // give different names. The first three letters of the prefix are used, here "vra".
  UINT ua = GetTempFileNameW(buf, u"vraxfile", 0, a);
  UINT ub = GetTempFileNameW(buf, u"vraxfile", 0, b);
  ASSERT_NE(ua, 0u);
  ASSERT_NE(ub, 0u);
  EXPECT_NE(std::u16string(a), std::u16string(b));
  EXPECT_EQ(std::u16string(a).substr(0, 19), u"C:\\WINDOWS\\Temp\\vra");
  // 16 for the folder, 3 for the prefix, 4 hexadecimal digits and 4 for ".TMP" make 27.
  EXPECT_EQ(std::u16string(a).size(), 16u + 3 + 4 + 4);
  EXPECT_TRUE(Exists(a));
  EXPECT_TRUE(Exists(b));
  // A number given by the caller is cut to its low 16 bits, 0x1ABCD to 0xABCD, and the name is
  // just put together: no file is created, as the check below confirms.
  EXPECT_EQ(GetTempFileNameW(u"C:\\Work", u"x", 0x1ABCD, a), 0x1ABCDu & 0xFFFF);
  EXPECT_EQ(std::u16string(a), u"C:\\Work\\xABCD.TMP");
  EXPECT_FALSE(Exists(a));
  EXPECT_EQ(GetTempFileNameW(u"C:\\Nowhere", u"x", 0, a), 0u);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_DIRECTORY));
  // The folder is 3 + 244 = 247 characters long. A backslash, a name of up to 12 characters and
  // the terminator need 14 more, which makes 261 and passes MAX_PATH, 260.
  std::u16string long_dir = u"C:\\" + std::u16string(MAX_PATH - 16, u'd');
  EXPECT_EQ(GetTempFileNameW(long_dir.c_str(), u"x", 0, a), 0u);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_BUFFER_OVERFLOW));

  ULARGE_INTEGER avail{}, total{}, free_bytes{};
  EXPECT_TRUE(GetDiskFreeSpaceExW(u"C:\\", &avail, &total, &free_bytes));
  EXPECT_GT(total.QuadPart, 0u);
  EXPECT_LE(avail.QuadPart, total.QuadPart);
  EXPECT_FALSE(GetDiskFreeSpaceExW(u"C:\\Nowhere\\", &avail, nullptr, nullptr));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PATH_NOT_FOUND));
}

// ---- Names that must be refused ----

TEST_F(FileTest, RefusedNamesFailCleanlyEverywhere) {
  // 308 characters, beyond MAX_PATH. The table below keeps a pointer into this string, so the
  // string must stay unchanged while the table is in use.
  std::u16string long_path = u"C:\\Work\\" + std::u16string(300, u'n');
  struct Name {
    const char16_t* path;
    DWORD error;
  };
  const Name names[] = {
      {long_path.c_str(), ERROR_FILENAME_EXCED_RANGE},
      {u"C:\\..\\outside.txt", ERROR_BAD_PATHNAME},
      {u"C:\\Work\\..\\..\\..\\etc\\passwd", ERROR_BAD_PATHNAME},
      {u"/etc/passwd", ERROR_BAD_PATHNAME},
      {u"C:\\Work\\bad|name", ERROR_INVALID_NAME},
  };
  for (const auto& n : names) {
    // Copies exactly 12 characters of each name for the trace. "/etc/passwd" just fits with its 11
    // and the terminator; a shorter row would be read past its end.
    SCOPED_TRACE(std::string(n.path, n.path + 12));
    // The argument is worked out before the body runs, so the last error read inside still belongs
    // to the call being checked.
    auto expect = [&](bool failed) {
      EXPECT_TRUE(failed);
      EXPECT_EQ(GetLastError(), n.error);
    };
    expect(Open(n.path, kRW, 0, CREATE_ALWAYS) == INVALID_HANDLE_VALUE);
    expect(GetFileAttributesW(n.path) == INVALID_FILE_ATTRIBUTES);
    expect(!SetFileAttributesW(n.path, FILE_ATTRIBUTE_HIDDEN));
    expect(!DeleteFileW(n.path));
    expect(!CreateDirectoryW(n.path, nullptr));
    expect(!RemoveDirectoryW(n.path));
    // Put back in each round as a valid source, so that an error from the copy or the move can
    // come only from the target name.
    Put(u"C:\\Work\\f.txt", "f");
    expect(!CopyFileW(u"C:\\Work\\f.txt", n.path, FALSE));
    expect(!MoveFileW(u"C:\\Work\\f.txt", n.path));
    expect(!SetCurrentDirectoryW(n.path));
  }
  // The moves failed, so their source must still be in place with its content.
  EXPECT_EQ(Get(u"C:\\Work\\f.txt"), "f");
  // Null names are refused too.
  EXPECT_EQ(Open(nullptr, kRW, 0, CREATE_ALWAYS), INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetFileAttributesW(nullptr), INVALID_FILE_ATTRIBUTES);
  EXPECT_FALSE(DeleteFileW(nullptr));
  EXPECT_FALSE(MoveFileW(u"C:\\Work\\f.txt", nullptr));
  EXPECT_EQ(GetFullPathNameW(nullptr, 0, nullptr, nullptr), 0u);
  // Without a machine nothing is reached.
  VxpSetMachineRoot("/nonexistent/vrax/machine");
  EXPECT_EQ(Open(u"C:\\Work\\f.txt", GENERIC_READ), INVALID_HANDLE_VALUE);
  // A missing machine has its own error, so that it is not mistaken for a missing file.
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NOT_READY));
  EXPECT_EQ(GetFileAttributesW(u"C:\\Work\\f.txt"), INVALID_FILE_ATTRIBUTES);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NOT_READY));
  // TearDown still works on this machine, so the root must be restored. The checks since it was
  // changed are EXPECTs, which carry on after a failure and so cannot skip this line.
  VxpSetMachineRoot(machine_.root().c_str());
}

// ---- The _l* calls ----

TEST_F(FileTest, OldStyleCallsWithAnsiNames) {
  // "C:\Work\caf\xE9.txt" in code page 1252 names caf\u00E9.txt.
  HFILE f = _lcreat("C:\\Work\\caf\xE9.txt", 0);
  ASSERT_NE(f, HFILE_ERROR);
  EXPECT_EQ(_lwrite(f, "hello", 5), 5u);
  // The pointer goes to 1 and 8 bytes are asked for, but 4 of the 5 are left, hence "ello".
  EXPECT_EQ(_llseek(f, 1, FILE_BEGIN), 1);
  char buf[8] = {};
  EXPECT_EQ(_lread(f, buf, sizeof buf), 4u);
  EXPECT_EQ(std::string(buf, 4), "ello");
  EXPECT_EQ(_lclose(f), 0);
  EXPECT_EQ(_lclose(f), HFILE_ERROR);
  // The ANSI name must end up as the same Unicode name that the wide calls use, or the file would
  // not be found here.
  EXPECT_EQ(Get(u"C:\\Work\\caf\u00E9.txt"), "hello");

  // 0xC9 is the capital of 0xE9 in this code page, so ignoring case has to work beyond the ASCII
  // letters.
  f = _lopen("c:\\work\\CAF\xC9.TXT", OF_READ | OF_SHARE_DENY_WRITE);
  ASSERT_NE(f, HFILE_ERROR);
  // These calls return an unsigned count, so the error value -1 arrives converted to UINT and must
  // be compared in that form.
  EXPECT_EQ(_lwrite(f, "x", 1), static_cast<UINT>(HFILE_ERROR));
  EXPECT_EQ(_lopen("C:\\Work\\caf\xE9.txt", OF_WRITE), HFILE_ERROR);  // denied by the first
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SHARING_VIOLATION));
  EXPECT_EQ(_llseek(f, -10, FILE_BEGIN), HFILE_ERROR);
  EXPECT_EQ(_lclose(f), 0);
  EXPECT_EQ(_lopen("C:\\Work\\missing.txt", OF_READ), HFILE_ERROR);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
  EXPECT_EQ(_lopen(nullptr, OF_READ), HFILE_ERROR);
  // A number that was not returned by an open is refused like any other bad handle, even with a
  // valid buffer.
  EXPECT_EQ(_lread(12345, buf, 1), static_cast<UINT>(HFILE_ERROR));
}

}  // namespace
