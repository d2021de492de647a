// The registry of the stand-in machine: typed values that survive the text file, the size
// protocols of queries and enumerations, names without case, hives per user, the
// administrator rule of HKEY_LOCAL_MACHINE, writers in several processes, damaged hive files.
#include "vxp/registry.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "tests/support/test_machine.h"
#include "vxp/errors.h"
#include "vxp/machine.h"
#include "vxp/security.h"

namespace {

using Bytes = std::vector<BYTE>;
using vrax_test::MachineTest;
using vrax_test::RunInChild;
using vrax_test::TestMachine;

// Packs UTF-16 text into the byte layout registry strings use. The vector starts zeroed, so the
// two terminator bytes are already in place after the copy: u"abc" gives 8 bytes, or 6 when
// terminator is false. The length comes from the view, so text with inner nuls needs an explicit
// length.
Bytes Wide(std::u16string_view s, bool terminator = true) {
  Bytes b((s.size() + (terminator ? 1 : 0)) * 2, 0);
  std::memcpy(b.data(), s.data(), s.size() * 2);
  return b;
}

// Fixture of thin wrappers over the registry calls. The handles they produce are plain HKEYs that
// nothing here closes automatically, so each test closes its own.
class RegistryTest : public MachineTest {
 protected:
  // Uses EXPECT because a function that returns a value cannot use ASSERT. A failed create is
  // therefore recorded, the handle stays as the call left it, and the test goes on.
  static HKEY Create(HKEY root, const char16_t* path, REGSAM sam = KEY_ALL_ACCESS) {
    HKEY k = nullptr;
    EXPECT_EQ(RegCreateKeyExW(root, path, 0, nullptr, 0, sam, nullptr, &k, nullptr), ERROR_SUCCESS)
        << "creating a key";
    return k;
  }
  static LONG Set(HKEY k, const char16_t* name, DWORD type, const Bytes& data) {
    return RegSetValueExW(k, name, 0, type, data.data(), static_cast<DWORD>(data.size()));
  }
  // Stores the four bytes of v in memory order, which is why the tests compare against
  // little-endian lists: 7 comes back as {7, 0, 0, 0}.
  static LONG SetDword(HKEY k, const char16_t* name, DWORD v) {
    return RegSetValueExW(k, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&v), 4);
  }
  // The value's bytes through the two-call protocol; empty with *err set when it fails.
  static Bytes Get(HKEY k, const char16_t* name, DWORD* type = nullptr, LONG* err = nullptr) {
    // Size starts at 0, so a first call that fails without touching it leaves an empty buffer
    // behind.
    DWORD size = 0;
    LONG r = RegQueryValueExW(k, name, nullptr, type, nullptr, &size);
    Bytes b(size);
    // For a value without data the vector is empty and its data() may be null, which turns this
    // into a second size query and still succeeds. The call can also fail on its own if another
    // process grew the value in between.
    if (r == ERROR_SUCCESS) r = RegQueryValueExW(k, name, nullptr, type, b.data(), &size);
    if (err) *err = r;
    // A failed query and a value of zero length both return an empty vector, so a caller that must
    // tell them apart has to pass err.
    if (r != ERROR_SUCCESS) return {};
    // Trims to what the second call reported, in case the value shrank after it was measured.
    b.resize(size);
    return b;
  }
  // Path of a file under the registry folder of this test's machine. Tests use it to read or
  // damage hive files without going through the registry calls.
  std::string Hive(const char* rel) const { return machine_.root() + "/registry/" + rel; }
};

// The 32-bit values have their top bit set, so widening them as signed numbers fills the upper
// half with ones: 0x80000002 becomes 0xFFFFFFFF80000002.
TEST(RegistryKeys, PredefinedKeysHaveTheSignExtendedValues) {
  EXPECT_EQ(reinterpret_cast<ULONG_PTR>(HKEY_CLASSES_ROOT), 0xFFFFFFFF80000000ull);
  EXPECT_EQ(reinterpret_cast<ULONG_PTR>(HKEY_CURRENT_USER), 0xFFFFFFFF80000001ull);
  EXPECT_EQ(reinterpret_cast<ULONG_PTR>(HKEY_LOCAL_MACHINE), 0xFFFFFFFF80000002ull);
  EXPECT_EQ(reinterpret_cast<ULONG_PTR>(HKEY_USERS), 0xFFFFFFFF80000003ull);
  // Closing a predefined key is accepted as a success, so callers may close whatever root they
  // were given.
  EXPECT_EQ(RegCloseKey(HKEY_LOCAL_MACHINE), ERROR_SUCCESS);
}

// One value to store, with the text expected in the hive file. A null line skips the text check
// but not the round trip.
struct TypeCase {
  const char* what;
  const char16_t* name;
  DWORD type;
  Bytes data;
  const char* line;  // what the hive file shows for it, when readable
};

// The cases are all stored under one key, so their names must differ even without case; a repeated
// name would overwrite the earlier value. The empty name stands for the key's default value.
std::vector<TypeCase> TypeCases() {
  const DWORD dw = 42;
  const ULONGLONG qw = 0x123456789ABCDEF0ull;
  Bytes dword(4), qword(8);
  std::memcpy(dword.data(), &dw, 4);
  std::memcpy(qword.data(), &qw, 8);
  // The file shows numbers as one hex figure, so 42 is dword:0000002a, while hex(type) lists raw
  // bytes in stored order with the type in hex. Multi-strings pass an explicit length because a
  // view built from the literal alone would stop at the first nul: "A4", nul, "Letter", nul is 10
  // units, and Wide adds the nul that ends the list.
  return {
      {"sz", u"Name", REG_SZ, Wide(u"NORVANE \"Pro\" C:\\x"),
       "\"Name\"=sz:\"NORVANE \\\"Pro\\\" C:\\\\x\""},
      {"empty sz", u"Empty", REG_SZ, Wide(u""), "\"Empty\"=sz:\"\""},
      {"expand sz", u"Path", REG_EXPAND_SZ, Wide(u"%SystemRoot%\\vrax"),
       "\"Path\"=expand_sz:\"%SystemRoot%\\\\vrax\""},
      {"multi sz", u"List", REG_MULTI_SZ, Wide(std::u16string_view(u"A4\0Letter\0", 10)),
       "\"List\"=multi_sz:\"A4\",\"Letter\""},
      {"empty multi sz", u"None", REG_MULTI_SZ, Wide(u""), "\"None\"=multi_sz:"},
      {"dword", u"Count", REG_DWORD, dword, "\"Count\"=dword:0000002a"},
      {"qword", u"Big", REG_QWORD, qword, "\"Big\"=qword:123456789abcdef0"},
      {"binary", u"Blob", REG_BINARY, Bytes{0, 1, 0x7f, 0x80, 0xff},
       "\"Blob\"=binary:00,01,7f,80,ff"},
      {"none", u"Nothing", REG_NONE, Bytes{}, "\"Nothing\"=hex(0):"},
      {"default value", u"", REG_SZ, Wide(u"dflt"), "@=sz:\"dflt\""},
      {"controls and non-ASCII", u"Text", REG_SZ, Wide(u"a\nb\tc\x01 Grüße ∑"),
       "\"Text\"=sz:\"a\\nb\\tc\\u0001 Grüße ∑\""},
      {"lone surrogate", u"Odd\xD800", REG_SZ, Wide(u"x\xDC00y"), nullptr},
      // Shapes the readable forms cannot carry come back byte for byte all the same.
      {"sz without terminator", u"NoNul", REG_SZ, Wide(u"abc", false),
       "\"NoNul\"=hex(1):61,00,62,00,63,00"},
      {"sz of odd length", u"OddLen", REG_SZ, Bytes{0x41, 0, 0x42}, nullptr},
      {"sz with inner nul", u"Inner", REG_SZ, Wide(std::u16string_view(u"a\0b", 3)), nullptr},
      {"multi sz with empty item", u"Hole", REG_MULTI_SZ, Wide(std::u16string_view(u"a\0\0b\0", 5)),
       nullptr},
      {"short dword", u"Short", REG_DWORD, Bytes{1, 2, 3}, "\"Short\"=hex(4):01,02,03"},
      {"own type", u"Own", 0x12345, Bytes{9}, "\"Own\"=hex(12345):09"},
  };
}

// Checks each value three ways: through the handle that wrote it, as text in the file, and from a
// second process.
TEST_F(RegistryTest, EveryTypeSurvivesTheHiveFile) {
  HKEY k = Create(HKEY_CURRENT_USER, u"Software\\Vrax\\Types");
  const auto cases = TypeCases();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_EQ(Set(k, c.name, c.type, c.data), ERROR_SUCCESS);
    DWORD type = 0;
    EXPECT_EQ(Get(k, c.name, &type), c.data);
    EXPECT_EQ(type, c.type);
  }
  // The file is read while k is still open, so a write has to reach the disk without waiting for
  // RegCloseKey.
  std::string text = TestMachine::ReadFile(Hive("HKCU/user.txt"));
  for (const auto& c : cases) {
    if (c.line) {
      // The added newline ties the match to the end of the line, so extra text after the expected
      // form would fail.
      EXPECT_NE(text.find(std::string(c.line) + "\n"), std::string::npos) << c.what;
    }
  }
  // A fresh process reads everything back from the file alone.
  EXPECT_EQ(RunInChild([&] {
              HKEY r = nullptr;
              if (RegOpenKeyExW(HKEY_CURRENT_USER, u"Software\\Vrax\\Types", 0, KEY_READ, &r))
                return 1;
              int wrong = 0;
              for (const auto& c : cases) {
                DWORD type = 0;
                if (Get(r, c.name, &type) != c.data || type != c.type) ++wrong;
              }
              // The offset of 10 keeps mismatch counts apart from the 1 that reports a failed
              // open: 10 means all values matched, 12 means two did not.
              return 10 + wrong;
            }),
            10);
  RegCloseKey(k);
}

// A query as the caller makes it: capacity is what the size argument claims on entry, whatever the
// real buffer holds.
struct ProtocolCase {
  const char* what;
  bool pass_buffer;
  DWORD capacity;  // in bytes
  LONG result;
  bool filled;
};

TEST_F(RegistryTest, QueryFollowsTheSizeProtocol) {
  HKEY k = Create(HKEY_CURRENT_USER, u"Software\\Vrax");
  const Bytes value = Wide(u"Letter");  // 14 bytes
  ASSERT_EQ(Set(k, u"Paper", REG_SZ, value), ERROR_SUCCESS);
  const ProtocolCase cases[] = {
      {"size only", false, 0, ERROR_SUCCESS, false},
      {"size only, ignoring a capacity", false, 3, ERROR_SUCCESS, false},
      {"empty buffer", true, 0, ERROR_MORE_DATA, false},
      {"one byte short", true, 13, ERROR_MORE_DATA, false},
      {"exact", true, 14, ERROR_SUCCESS, true},
      {"roomy", true, 64, ERROR_SUCCESS, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // The real buffer is 64 bytes even when the call is told 13, and it is filled with a marker. A
    // write beyond the claimed capacity therefore shows up in the comparison instead of corrupting
    // the test.
    Bytes buf(64, 0xEE);
    DWORD size = c.capacity, type = 0;
    EXPECT_EQ(
        RegQueryValueExW(k, u"Paper", nullptr, &type, c.pass_buffer ? buf.data() : nullptr, &size),
        c.result);
    // The full size of 14 is reported on success and on ERROR_MORE_DATA alike, so a caller whose
    // buffer was short can allocate that much and retry.
    EXPECT_EQ(size, value.size());
    EXPECT_EQ(type, REG_SZ);
    if (c.filled) {
      EXPECT_TRUE(std::equal(value.begin(), value.end(), buf.begin()));
      // With a capacity of 64 the call still writes just the 14 bytes of data and leaves the rest
      // of the buffer alone.
      EXPECT_EQ(buf[value.size()], 0xEE);  // nothing past the data
    } else {
      EXPECT_EQ(buf, Bytes(64, 0xEE));
    }
  }
  // Data without a size to bound it is refused.
  BYTE one[4];
  EXPECT_EQ(RegQueryValueExW(k, u"Paper", nullptr, nullptr, one, nullptr), ERROR_INVALID_PARAMETER);
  RegCloseKey(k);
}

TEST_F(RegistryTest, MissingThingsAnswerWithoutTouchingTheBuffers) {
  HKEY k = Create(HKEY_CURRENT_USER, u"Software\\Vrax");
  BYTE buf[8];
  std::memset(buf, 0xAB, sizeof buf);
  // The 77 and the 0xAB fill are markers that no successful query here would leave, so an answer
  // that wrote anything before failing is caught.
  DWORD size = sizeof buf, type = 77;
  EXPECT_EQ(RegQueryValueExW(k, u"Absent", nullptr, &type, buf, &size), ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(size, sizeof buf);
  EXPECT_EQ(type, 77u);
  for (BYTE b : buf) EXPECT_EQ(b, 0xAB);
  EXPECT_EQ(RegDeleteValueW(k, u"Absent"), ERROR_FILE_NOT_FOUND);

  // Starts as a non-null value so that the check below proves the failed open itself cleared it.
  HKEY out = reinterpret_cast<HKEY>(1);
  EXPECT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, u"Software\\Nowhere", 0, KEY_READ, &out),
            ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(out, nullptr);
  EXPECT_EQ(RegDeleteKeyW(HKEY_CURRENT_USER, u"Software\\Nowhere"), ERROR_FILE_NOT_FOUND);

  // A value no call handed out. It must be turned down as a handle, not followed as a pointer.
  HKEY forged = reinterpret_cast<HKEY>(0x7777770);
  EXPECT_EQ(RegQueryValueExW(forged, u"x", nullptr, nullptr, nullptr, &size), ERROR_INVALID_HANDLE);
  EXPECT_EQ(SetDword(forged, u"x", 1), ERROR_INVALID_HANDLE);
  EXPECT_EQ(RegCloseKey(k), ERROR_SUCCESS);
  // No key is opened between the two closes, so the old handle value cannot have been given out
  // again and must be recognised as stale.
  EXPECT_EQ(RegCloseKey(k), ERROR_INVALID_HANDLE);
  EXPECT_EQ(RegQueryValueExW(k, u"x", nullptr, nullptr, nullptr, &size), ERROR_INVALID_HANDLE);
}

TEST_F(RegistryTest, EnumerationFollowsTheProtocol) {
  HKEY k = Create(HKEY_CURRENT_USER, u"Software\\Enum");
  // Closing a handle does not remove its key. The names are made out of order so that the sorted
  // result cannot come from the order of creation.
  for (const char16_t* sub : {u"zeta", u"Alpha", u"mid"}) RegCloseKey(Create(k, sub));
  RegCloseKey(Create(k, u"Alpha\\Deeper"));  // a grandchild is not a child
  ASSERT_EQ(Set(k, u"First", REG_SZ, Wide(u"one")), ERROR_SUCCESS);
  ASSERT_EQ(SetDword(k, u"Second", 2), ERROR_SUCCESS);

  // Sub-keys come sorted without case, in the case they were created with.
  std::vector<std::u16string> keys;
  WCHAR name[32];
  for (DWORD i = 0;; ++i) {
    // The count is the capacity with terminator on entry and the length without it on return, so
    // it must be reset each round. Left at the 3 that "mid" returns, it would be too small for
    // "zeta", which needs 5.
    DWORD chars = 32;
    LONG r = RegEnumKeyExW(k, i, name, &chars, nullptr, nullptr, nullptr, nullptr);
    if (r == ERROR_NO_MORE_ITEMS) break;
    ASSERT_EQ(r, ERROR_SUCCESS);
    EXPECT_EQ(chars, std::u16string(name).size());
    keys.emplace_back(name);
  }
  EXPECT_EQ(keys, (std::vector<std::u16string>{u"Alpha", u"mid", u"zeta"}));

  DWORD chars = 5;  // "Alpha" needs 6 with its terminator
  EXPECT_EQ(RegEnumKeyExW(k, 0, name, &chars, nullptr, nullptr, nullptr, nullptr), ERROR_MORE_DATA);
  // Six units go in as capacity and five come back as length, as the terminator is counted only on
  // the way in.
  chars = 6;
  EXPECT_EQ(RegEnumKeyExW(k, 0, name, &chars, nullptr, nullptr, nullptr, nullptr), ERROR_SUCCESS);
  EXPECT_EQ(chars, 5u);

  // Values in the order they were made; name and data each follow the size protocol.
  DWORD type = 0, size = 0;
  // A name buffer that is too short fails the whole call, even though the data is only being
  // measured.
  chars = 5;  // "First" needs 6
  EXPECT_EQ(RegEnumValueW(k, 0, name, &chars, nullptr, &type, nullptr, &size), ERROR_MORE_DATA);
  chars = 6;
  EXPECT_EQ(RegEnumValueW(k, 0, name, &chars, nullptr, &type, nullptr, &size), ERROR_SUCCESS);
  EXPECT_EQ(std::u16string(name), u"First");
  // Data sizes are in bytes and include the terminator: "one" is four units, so 8 bytes.
  EXPECT_EQ(size, 8u);
  BYTE data[8];
  chars = 32;
  // Now the name has room and the data is one byte short, which shows that either part can fail
  // the call alone.
  size = 7;
  EXPECT_EQ(RegEnumValueW(k, 0, name, &chars, nullptr, &type, data, &size), ERROR_MORE_DATA);
  EXPECT_EQ(size, 8u);
  // Only the name count needs resetting here. The failed call left size at 8, which is enough for
  // the 4 bytes of a DWORD.
  chars = 32;
  EXPECT_EQ(RegEnumValueW(k, 1, name, &chars, nullptr, &type, data, &size), ERROR_SUCCESS);
  EXPECT_EQ(std::u16string(name), u"Second");
  EXPECT_EQ(type, REG_DWORD);
  chars = 32;
  EXPECT_EQ(RegEnumValueW(k, 2, name, &chars, nullptr, &type, nullptr, nullptr),
            ERROR_NO_MORE_ITEMS);

  DWORD sub_keys = 0, max_key = 0, values = 0, max_name = 0, max_data = 0;
  // The name lengths are in characters without terminator, the data length in bytes with it: 5 is
  // "Alpha", 6 is "Second" and 8 is the string "one". The three sub-keys leave out the grandchild
  // "Deeper".
  EXPECT_EQ(RegQueryInfoKeyW(k, nullptr, nullptr, nullptr, &sub_keys, &max_key, nullptr, &values,
                             &max_name, &max_data, nullptr, nullptr),
            ERROR_SUCCESS);
  EXPECT_EQ(sub_keys, 3u);
  EXPECT_EQ(max_key, 5u);
  EXPECT_EQ(values, 2u);
  EXPECT_EQ(max_name, 6u);
  EXPECT_EQ(max_data, 8u);
  RegCloseKey(k);
}

TEST_F(RegistryTest, NamesCompareWithoutCaseAndKeepTheirFirstCase) {
  HKEY k = Create(HKEY_CURRENT_USER, u"Software\\Vrax\\Settings");
  ASSERT_EQ(SetDword(k, u"Paper", 1), ERROR_SUCCESS);
  ASSERT_EQ(SetDword(k, u"PAPER", 2), ERROR_SUCCESS);  // the same value
  HKEY again = nullptr;
  ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, u"SOFTWARE\\vrax\\SETTINGS", 0, KEY_READ, &again),
            ERROR_SUCCESS);
  EXPECT_EQ(Get(again, u"paper"), Get(k, u"Paper"));
  DWORD values = 0;
  RegQueryInfoKeyW(again, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &values, nullptr,
                   nullptr, nullptr, nullptr);
  // A count of one shows that writing "PAPER" replaced the data of "Paper" instead of adding a
  // second value.
  EXPECT_EQ(values, 1u);
  WCHAR name[16];
  DWORD chars = 16;
  ASSERT_EQ(RegEnumValueW(again, 0, name, &chars, nullptr, nullptr, nullptr, nullptr),
            ERROR_SUCCESS);
  // The later write as "PAPER" changed the data but not the stored spelling.
  EXPECT_EQ(std::u16string(name), u"Paper");
  DWORD disp = 0;
  HKEY same = nullptr;
  // Create must find the existing key in spite of the different case; otherwise a twin key would
  // appear beside it.
  ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, u"software\\VRAX", 0, nullptr, 0, KEY_READ, nullptr,
                            &same, &disp),
            ERROR_SUCCESS);
  EXPECT_EQ(disp, REG_OPENED_EXISTING_KEY);
  chars = 16;
  ASSERT_EQ(RegEnumKeyExW(same, 0, name, &chars, nullptr, nullptr, nullptr, nullptr),
            ERROR_SUCCESS);
  EXPECT_EQ(std::u16string(name), u"Settings");
  for (HKEY h : {k, again, same}) RegCloseKey(h);
}

TEST_F(RegistryTest, CreateReportsItsDispositionAndOpenKeyReturnsTheSameHandle) {
  DWORD disp = 0;
  HKEY k = nullptr;
  ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, u"Software\\A\\B\\C", 0, nullptr, 0, KEY_ALL_ACCESS,
                            nullptr, &k, &disp),
            ERROR_SUCCESS);
  EXPECT_EQ(disp, REG_CREATED_NEW_KEY);
  HKEY k2 = nullptr;
  // A single trailing backslash is tolerated and names the same key, so this opens the key made
  // above.
  ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, u"Software\\A\\B\\C\\", 0, nullptr, 0,
                            KEY_ALL_ACCESS, nullptr, &k2, &disp),
            ERROR_SUCCESS);
  EXPECT_EQ(disp, REG_OPENED_EXISTING_KEY);
  HKEY same = nullptr;
  // A null or empty sub-key name hands back the very handle passed in, not a new one to the same
  // key.
  EXPECT_EQ(RegOpenKeyW(k, nullptr, &same), ERROR_SUCCESS);
  EXPECT_EQ(same, k);
  EXPECT_EQ(RegCreateKeyW(k, u"", &same), ERROR_SUCCESS);
  EXPECT_EQ(same, k);
  HKEY b = nullptr;
  EXPECT_EQ(RegOpenKeyW(HKEY_CURRENT_USER, u"Software\\A\\B", &b), ERROR_SUCCESS);
  // RegOpenKeyW takes no access mask, so the write shows which rights it grants by itself.
  EXPECT_EQ(SetDword(b, u"Writable", 1), ERROR_SUCCESS);  // maximum access on a user hive
  // The variable same is left out because it equals k, and closing it too would close one handle
  // twice.
  for (HKEY h : {k, k2, b}) RegCloseKey(h);
}

// The sub-key is an owned string so that the long names can be built in the table.
struct NameCase {
  const char* what;
  std::u16string sub_key;
  LONG result;
};

TEST_F(RegistryTest, KeyAndValueNamesAreBounded) {
  // The limit applies to each name between backslashes, not to the path: the accepted case is 9 +
  // 255 = 264 characters long in total.
  const NameCase keys[] = {
      {"255 chars", u"Software\\" + std::u16string(255, u'k'), ERROR_SUCCESS},
      {"256 chars", u"Software\\" + std::u16string(256, u'k'), ERROR_INVALID_PARAMETER},
      {"leading backslash", u"\\Software\\x", ERROR_BAD_PATHNAME},
      {"empty name inside", u"Software\\\\x", ERROR_BAD_PATHNAME},
  };
  for (const auto& c : keys) {
    SCOPED_TRACE(c.what);
    HKEY k = nullptr;
    EXPECT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, c.sub_key.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS,
                              nullptr, &k, nullptr),
              c.result);
    // The refused cases leave k null, so there is a handle to close only when the key was created.
    if (k) RegCloseKey(k);
  }
  HKEY k = Create(HKEY_CURRENT_USER, u"Software\\Names");
  // Value names have their own, far higher limit: 16383 characters pass and one more is refused.
  std::u16string longest(16383, u'v'), too_long(16384, u'v');
  EXPECT_EQ(SetDword(k, longest.c_str(), 1), ERROR_SUCCESS);
  EXPECT_EQ(SetDword(k, too_long.c_str(), 1), ERROR_INVALID_PARAMETER);
  EXPECT_EQ(Get(k, longest.c_str()).size(), 4u);
  // A null pointer with a non-zero length is reported as an error rather than read.
  EXPECT_EQ(RegSetValueExW(k, u"x", 0, REG_BINARY, nullptr, 4), ERROR_NOACCESS);
  RegCloseKey(k);
}

TEST_F(RegistryTest, DeletingAKeyWithSubkeysIsRefused) {
  HKEY leaf = Create(HKEY_CURRENT_USER, u"Software\\Tree\\Branch\\Leaf");
  ASSERT_EQ(SetDword(leaf, u"v", 1), ERROR_SUCCESS);
  // Only sub-keys block a deletion. The leaf below goes although it still holds a value and has an
  // open handle.
  EXPECT_EQ(RegDeleteKeyW(HKEY_CURRENT_USER, u"Software\\Tree"), ERROR_ACCESS_DENIED);
  EXPECT_EQ(RegDeleteKeyW(HKEY_CURRENT_USER, u"Software\\Tree\\Branch"), ERROR_ACCESS_DENIED);
  EXPECT_EQ(RegDeleteKeyW(HKEY_CURRENT_USER, u"software\\tree\\branch\\LEAF"), ERROR_SUCCESS);

  // The open handle now names a deleted key.
  DWORD size = 0;
  EXPECT_EQ(RegQueryValueExW(leaf, u"v", nullptr, nullptr, nullptr, &size), ERROR_KEY_DELETED);
  EXPECT_EQ(SetDword(leaf, u"v", 2), ERROR_KEY_DELETED);
  WCHAR name[8];
  DWORD chars = 8;
  EXPECT_EQ(RegEnumValueW(leaf, 0, name, &chars, nullptr, nullptr, nullptr, nullptr),
            ERROR_KEY_DELETED);
  HKEY child = nullptr;
  EXPECT_EQ(
      RegCreateKeyExW(leaf, u"Child", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &child, nullptr),
      ERROR_KEY_DELETED);
  // With the leaf gone the same calls that were refused above succeed, provided they run from the
  // bottom up.
  EXPECT_EQ(RegDeleteKeyW(HKEY_CURRENT_USER, u"Software\\Tree\\Branch"), ERROR_SUCCESS);
  EXPECT_EQ(RegDeleteKeyW(HKEY_CURRENT_USER, u"Software\\Tree"), ERROR_SUCCESS);
  EXPECT_EQ(RegDeleteKeyW(HKEY_CURRENT_USER, u""), ERROR_ACCESS_DENIED);  // a hive root
  // Null is an invalid argument, while the empty string is a valid name for the root itself and is
  // refused for that reason.
  EXPECT_EQ(RegDeleteKeyW(HKEY_CURRENT_USER, nullptr), ERROR_INVALID_PARAMETER);
  RegCloseKey(leaf);
}

TEST_F(RegistryTest, ChangesAreSeenAcrossProcesses) {
  // This handle stays open across the child's writes, so the later reads test whether an existing
  // handle notices them, not whether a new open does.
  HKEY k = Create(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Vrax");
  ASSERT_EQ(SetDword(k, u"FromParent", 7), ERROR_SUCCESS);
  ASSERT_EQ(Get(k, u"FromParent").size(), 4u);  // cached in this process now
  EXPECT_EQ(RunInChild([] {
              HKEY c = nullptr;
              if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Vrax", 0, KEY_ALL_ACCESS, &c))
                return 1;
              // Each step has its own exit code: 1 for the open, 2 for the parent's value, 3 for
              // the writes.
              if (Get(c, u"FromParent") != Bytes{7, 0, 0, 0}) return 2;
              // Two rewrites in a row: the parent must still notice both.
              if (SetDword(c, u"FromChild", 9) || SetDword(c, u"FromParent", 8)) return 3;
              return 0;
            }),
            0);
  EXPECT_EQ(Get(k, u"FromChild"), (Bytes{9, 0, 0, 0}));
  EXPECT_EQ(Get(k, u"FromParent"), (Bytes{8, 0, 0, 0}));
  RegCloseKey(k);
}

TEST_F(RegistryTest, ConcurrentWritersInTwoProcessesLoseNothing) {
  // The key exists before the fork, so both writers need no more than KEY_SET_VALUE on it and the
  // race is about values alone.
  RegCloseKey(Create(HKEY_CURRENT_USER, u"Software\\Race"));
  constexpr int kEach = 200;
  pid_t kids[2];
  for (int w = 0; w < 2; ++w) {
    // Forks directly because both children must run at the same time, while RunInChild hands back
    // a finished child's result.
    kids[w] = fork();
    ASSERT_GE(kids[w], 0);
    if (kids[w] == 0) {
      HKEY k = nullptr;
      // The child leaves through _exit so that it neither runs the rest of the test nor the exit
      // handlers inherited from the parent.
      if (RegOpenKeyExW(HKEY_CURRENT_USER, u"Software\\Race", 0, KEY_SET_VALUE, &k)) _exit(1);
      for (int i = 0; i < kEach; ++i) {
        // Builds a letter per writer and three digits, so no two writes share a name: i = 199 in
        // the first child gives "a199", and i = 7 in the second gives "b007".
        std::u16string name = (w ? u"b" : u"a") + std::u16string(1, u'0' + i / 100) +
                              std::u16string(1, u'0' + i / 10 % 10) +
                              std::u16string(1, u'0' + i % 10);
        if (SetDword(k, name.c_str(), static_cast<DWORD>(i))) _exit(2);
      }
      _exit(0);
    }
  }
  for (pid_t pid : kids) {
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    // A child killed by a signal also counts as a failure, since its status holds no exit code.
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
  HKEY k = nullptr;
  ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, u"Software\\Race", 0, KEY_READ, &k), ERROR_SUCCESS);
  DWORD values = 0;
  ASSERT_EQ(RegQueryInfoKeyW(k, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &values,
                             nullptr, nullptr, nullptr, nullptr),
            ERROR_SUCCESS);
  // A writer that saved from a stale copy would drop values of the other one, and the count would
  // fall below 400.
  EXPECT_EQ(values, 2u * kEach);
  EXPECT_EQ(Get(k, u"a199"), (Bytes{199, 0, 0, 0}));
  // The stored zero still has four bytes, which keeps it apart from the empty result of a failed
  // read.
  EXPECT_EQ(Get(k, u"b000"), (Bytes{0, 0, 0, 0}));
  RegCloseKey(k);
}

TEST_F(RegistryTest, OnlyAnAdministratorChangesTheMachineHive) {
  // The key, its value and its sub-key have to be made before the administrator setting is turned
  // off, as none of them could be created afterwards. The handle stays open on purpose for the
  // checks further down.
  HKEY k = Create(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Vrax\\Printers");
  ASSERT_EQ(SetDword(k, u"Kept", 1), ERROR_SUCCESS);
  RegCloseKey(Create(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Vrax\\Printers\\Old"));
  ASSERT_TRUE(VxpSetMachineValue("Administrator", "0"));

  struct OpenCase {
    REGSAM sam;
    LONG result;
  };
  // Any request that names a right to change something is refused as a whole. MAXIMUM_ALLOWED
  // succeeds instead, but yields a handle that can only read.
  const OpenCase opens[] = {
      {KEY_READ, ERROR_SUCCESS},
      {KEY_QUERY_VALUE, ERROR_SUCCESS},
      {KEY_WRITE, ERROR_ACCESS_DENIED},
      {KEY_SET_VALUE, ERROR_ACCESS_DENIED},
      {KEY_CREATE_SUB_KEY, ERROR_ACCESS_DENIED},
      {KEY_ALL_ACCESS, ERROR_ACCESS_DENIED},
      {MAXIMUM_ALLOWED, ERROR_SUCCESS},
      {GENERIC_WRITE, ERROR_ACCESS_DENIED},
  };
  for (const auto& c : opens) {
    SCOPED_TRACE(c.sam);
    HKEY h = nullptr;
    EXPECT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Vrax\\Printers", 0, c.sam, &h),
              c.result);
    if (h) {
      EXPECT_EQ(Get(h, u"Kept"), (Bytes{1, 0, 0, 0}));  // reading works
      EXPECT_EQ(SetDword(h, u"New", 1), ERROR_ACCESS_DENIED);
      RegCloseKey(h);
    }
  }
  // A handle opened while an administrator, and the predefined key itself.
  EXPECT_EQ(SetDword(k, u"Kept", 2), ERROR_ACCESS_DENIED);
  // k was opened with KEY_ALL_ACCESS, so the refusal shows that the setting is consulted when the
  // change is made and not only when the key is opened.
  EXPECT_EQ(RegDeleteValueW(k, u"Kept"), ERROR_ACCESS_DENIED);
  EXPECT_EQ(SetDword(HKEY_LOCAL_MACHINE, u"Top", 1), ERROR_ACCESS_DENIED);
  HKEY created = nullptr;
  // Asking for KEY_READ does not help here: the key does not exist, and creating it is itself a
  // change to the machine hive.
  EXPECT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Vrax\\New", 0, nullptr, 0, KEY_READ,
                            nullptr, &created, nullptr),
            ERROR_ACCESS_DENIED);
  EXPECT_EQ(RegDeleteKeyW(k, u"Old"), ERROR_ACCESS_DENIED);
  // HKEY_CLASSES_ROOT is a view into the machine hive and falls under the same rule.
  EXPECT_EQ(RegCreateKeyW(HKEY_CLASSES_ROOT, u".vrx", &created), ERROR_ACCESS_DENIED);
  // Opening what exists for reading still works through create.
  DWORD disp = 0;
  ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Vrax", 0, nullptr, 0, KEY_READ, nullptr,
                            &created, &disp),
            ERROR_SUCCESS);
  EXPECT_EQ(disp, REG_OPENED_EXISTING_KEY);
  RegCloseKey(created);
  // The user's own hive is still writable.
  HKEY mine = Create(HKEY_CURRENT_USER, u"Software\\Vrax");
  EXPECT_EQ(SetDword(mine, u"Mine", 1), ERROR_SUCCESS);
  // Reading the value last confirms that the refused write and the refused delete left it at 1.
  EXPECT_EQ(Get(k, u"Kept"), (Bytes{1, 0, 0, 0}));
  for (HKEY h : {k, mine}) RegCloseKey(h);
}

TEST_F(RegistryTest, ClassesRootIsTheMachineClassesKey) {
  HKEY ext = Create(HKEY_CLASSES_ROOT, u".vrx");
  ASSERT_EQ(Set(ext, u"", REG_SZ, Wide(u"Vrax.Job")), ERROR_SUCCESS);
  HKEY same = nullptr;
  // Written through one root and read through the other, with different case in the path, so both
  // must lead to the same stored key.
  ASSERT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"Software\\Classes\\.VRX", 0, KEY_READ, &same),
            ERROR_SUCCESS);
  // A null value name and the empty name used for writing both mean the default value.
  EXPECT_EQ(Get(same, nullptr), Wide(u"Vrax.Job"));
  for (HKEY h : {ext, same}) RegCloseKey(h);
}

TEST_F(RegistryTest, EachUserHasAHiveOfTheirOwn) {
  // HKEY_CURRENT_USER follows this setting when a key is opened or created, so changing the name
  // switches hives within one process. The file name is the user name in lower case.
  ASSERT_TRUE(VxpSetMachineValue("UserName", "Alice"));
  HKEY a = Create(HKEY_CURRENT_USER, u"Software\\Vrax");
  ASSERT_EQ(SetDword(a, u"Who", 1), ERROR_SUCCESS);
  RegCloseKey(a);
  EXPECT_TRUE(std::filesystem::exists(Hive("HKCU/alice.txt")));

  ASSERT_TRUE(VxpSetMachineValue("UserName", "bob"));
  HKEY b = nullptr;
  // Bob asks for the path Alice just created and must not find it.
  EXPECT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, u"Software\\Vrax", 0, KEY_READ, &b),
            ERROR_FILE_NOT_FOUND);
  b = Create(HKEY_CURRENT_USER, u"Software\\Vrax");
  ASSERT_EQ(SetDword(b, u"Who", 2), ERROR_SUCCESS);

  // HKEY_USERS names both hives by SID.
  std::vector<std::u16string> sids;
  WCHAR name[128];
  for (DWORD i = 0;; ++i) {
    DWORD chars = 128;
    // Any non-zero result ends the walk. The count check after the loop catches one that stopped
    // early.
    if (RegEnumKeyExW(HKEY_USERS, i, name, &chars, nullptr, nullptr, nullptr, nullptr)) break;
    sids.emplace_back(name);
  }
  ASSERT_EQ(sids.size(), 2u);
  for (const auto& sid : sids) {
    // rfind with position 0 can only match at the start, so this tests for a prefix.
    EXPECT_EQ(sid.rfind(u"S-1-5-21-", 0), 0u);
    HKEY via = nullptr;
    ASSERT_EQ(RegOpenKeyExW(HKEY_USERS, (sid + u"\\Software\\Vrax").c_str(), 0, KEY_READ, &via),
              ERROR_SUCCESS);
    // Only the size is checked, because the test does not assume which SID belongs to which user.
    EXPECT_EQ(Get(via, u"Who").size(), 4u);
    RegCloseKey(via);
  }

  ASSERT_TRUE(VxpSetMachineValue("UserName", "ALICE"));  // user names have no case either
  HKEY again = nullptr;
  ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, u"Software\\Vrax", 0, KEY_READ, &again),
            ERROR_SUCCESS);
  EXPECT_EQ(Get(again, u"Who"), (Bytes{1, 0, 0, 0}));
  EXPECT_EQ(Get(b, u"Who"), (Bytes{2, 0, 0, 0}));  // an open handle keeps its user
  for (HKEY h : {b, again}) RegCloseKey(h);
}

TEST_F(RegistryTest, UserNamesCannotLeaveTheRegistryFolder) {
  // Used unchanged inside registry/HKCU, the two parent steps would lead to the machine's root
  // folder, which is exactly where the check below looks for evil.txt.
  ASSERT_TRUE(VxpSetMachineValue("UserName", "../../evil"));
  HKEY k = Create(HKEY_CURRENT_USER, u"Software");
  ASSERT_EQ(SetDword(k, u"x", 1), ERROR_SUCCESS);
  RegCloseKey(k);
  EXPECT_FALSE(std::filesystem::exists(machine_.root() + "/evil.txt"));
  // Dots and slashes are written as %2E and %2F, so the whole user name stays a single file name
  // inside HKCU.
  EXPECT_TRUE(std::filesystem::exists(Hive("HKCU/%2E%2E%2F%2E%2E%2Fevil.txt")));
}

struct DamageCase {
  const char* what;
  std::string junk;
};

TEST_F(RegistryTest, DamagedHiveIsReadAroundAndKeptBeforeARewrite) {
  const std::string good =
      "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Vrax]\n"
      "\"Good\"=dword:00000005\n";
  // The binary case gives its length because it contains nuls: five bytes, the seven letters of
  // "garbage", a nul and a newline make 14. The truncated case ends inside a string, with neither
  // closing quote nor newline.
  const DamageCase cases[] = {
      {"junk text", "this is not a registry line\n"},
      {"binary", std::string("\x00\x01\xff\xfe\x80garbage\x00\n", 14)},
      {"bad hex", "\"Hex\"=binary:0g,1\n"},
      {"unterminated string", "\"Str\"=sz:\"no end\n"},
      {"short dword", "\"D\"=dword:12\n"},
      {"unknown type", "\"T\"=float:1.5\n"},
      {"other hive", "[HKEY_CURRENT_USER\\X]\n\"Stray\"=dword:00000001\n"},
      {"truncated", "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Vrax\\Cut]\n\"Cut\"=sz:\"half"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string hive = Hive("HKLM.txt");
    // Removing the last round's backup frees the first backup name, so the comparison below reads
    // this round's bytes.
    std::filesystem::remove(hive + ".bad");
    const std::string bytes = good + c.junk;
    // Replaces the file behind the registry's back. From the second round on, the open must pick
    // up the new contents rather than what the previous round left in memory.
    TestMachine::WriteFile(hive, bytes);
    HKEY k = nullptr;
    ASSERT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Vrax", 0, KEY_ALL_ACCESS, &k),
              ERROR_SUCCESS);
    EXPECT_EQ(Get(k, u"Good"), (Bytes{5, 0, 0, 0}));
    // The first write keeps the damaged file byte for byte, then rewrites what parsed.
    ASSERT_EQ(SetDword(k, u"Added", 6), ERROR_SUCCESS);
    EXPECT_EQ(TestMachine::ReadFile(hive + ".bad"), bytes);
    EXPECT_EQ(Get(k, u"Good"), (Bytes{5, 0, 0, 0}));
    EXPECT_EQ(Get(k, u"Added"), (Bytes{6, 0, 0, 0}));
    std::string now = TestMachine::ReadFile(hive);
    EXPECT_NE(now.find("\"Good\"=dword:00000005\n"), std::string::npos);
    RegCloseKey(k);
  }
}

// Every value under a key, as "path\name" -> type and bytes.
using Snapshot = std::map<std::u16string, std::pair<DWORD, Bytes>>;

// Walks the values of a key first and then its sub-keys, depth first, lengthening the path at each
// level. Starting from an empty path, a value of the top key is filed as "\Probe". A key without
// values leaves no entry of its own.
void Collect(HKEY key, const std::u16string& path, Snapshot& out) {
  // Sized for the longest value name the registry accepts, 16383 characters, plus its terminator;
  // key names are much shorter.
  std::vector<WCHAR> name(16384);
  for (DWORD i = 0;; ++i) {
    DWORD chars = static_cast<DWORD>(name.size()), type = 0, size = 0;
    if (RegEnumValueW(key, i, name.data(), &chars, nullptr, &type, nullptr, &size)) break;
    Bytes data(size);
    RegEnumValueW(key, i, name.data(), &chars, nullptr, &type, data.data(), &size);
    out[path + u"\\" + name.data()] = {type, data};
  }
  for (DWORD i = 0;; ++i) {
    DWORD chars = static_cast<DWORD>(name.size());
    if (RegEnumKeyExW(key, i, name.data(), &chars, nullptr, nullptr, nullptr, nullptr)) break;
    HKEY sub = nullptr;
    // A sub-key that cannot be opened is passed over, and the walk goes on with its siblings.
    if (RegOpenKeyExW(key, name.data(), 0, KEY_READ, &sub)) continue;
    Collect(sub, path + u"\\" + name.data(), out);
    RegCloseKey(sub);
  }
}

TEST_F(RegistryTest, RandomDamageLosesNothingThatWasReadable) {
  HKEY k = Create(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Vrax\\Fuzz");
  for (const auto& c : TypeCases()) ASSERT_EQ(Set(k, c.name, c.type, c.data), ERROR_SUCCESS);
  RegCloseKey(Create(k, u"Child\\Grandchild"));
  RegCloseKey(k);
  const std::string hive = Hive("HKLM.txt");
  // Each round starts again from these undamaged bytes, so damage does not pile up between rounds.
  const std::string clean = TestMachine::ReadFile(hive);
  // The fixed seed makes each run damage the same places, so a failure named by its round number
  // can be repeated.
  unsigned seed = 12345;
  // The comma operator advances the seed first and then yields 15 of its upper bits, a number from
  // 0 to 32767. Unsigned overflow wraps, so the sequence is well defined.
  auto next = [&seed] { return seed = seed * 1103515245u + 12345u, (seed >> 16) & 0x7FFF; };
  for (int round = 0; round < 40; ++round) {
    SCOPED_TRACE(round);
    std::string bytes = clean;
    // One to four edits per round. Each overwrites a byte, cuts off the tail, or inserts one to
    // eight copies of a single byte.
    for (int edits = 1 + next() % 4; edits > 0; --edits) {
      size_t at = next() % bytes.size();
      switch (next() % 3) {
        case 0:
          bytes[at] = static_cast<char>(next());
          break;
        case 1:
          bytes.resize(at);
          break;
        default:
          bytes.insert(at, std::string(1 + next() % 8, static_cast<char>(next())));
      }
      // Cutting at position 0 empties the text, and the next edit would then divide by a size of
      // zero.
      if (bytes.empty()) bytes = "x";
    }
    // Clears all nine backup names, .bad and .bad2 to .bad9, so that old rounds cannot use them up
    // and block the write below.
    for (int n = 1; n <= 9; ++n)
      std::filesystem::remove(hive + ".bad" + (n == 1 ? "" : std::to_string(n)));
    TestMachine::WriteFile(hive, bytes);
    Snapshot before, after;
    Collect(HKEY_LOCAL_MACHINE, u"", before);
    // Writing any value makes the registry save the hive, so this one call turns the damaged file
    // into a rewritten one between the two walks.
    ASSERT_EQ(SetDword(HKEY_LOCAL_MACHINE, u"Probe", static_cast<DWORD>(round)), ERROR_SUCCESS);
    Collect(HKEY_LOCAL_MACHINE, u"", after);
    // The probe is the test's own addition and must not count as a difference.
    after.erase(u"\\Probe");
    before.erase(u"\\Probe");
    // The rewrite may neither drop an entry the damaged file still yielded nor bring in a new one.
    EXPECT_EQ(after, before);
    // Whatever did not parse is still on disk, byte for byte.
    if (std::filesystem::exists(hive + ".bad")) {
      // Looked at only when a backup exists, since an edit such as one changed digit can leave a
      // file that still parses in full.
      EXPECT_EQ(TestMachine::ReadFile(hive + ".bad"), bytes);
    }
  }
}

TEST_F(RegistryTest, DamagedHiveIsNotRewrittenWithoutABackup) {
  const std::string hive = Hive("HKLM.txt");
  const std::string bytes = "[HKEY_LOCAL_MACHINE\\SOFTWARE]\n\"A\"=dword:00000001\njunk\n";
  // One good value followed by a line that does not parse is enough to make the hive count as
  // damaged.
  TestMachine::WriteFile(hive, bytes);
  for (int n = 1; n <= 9; ++n)
    TestMachine::WriteFile(hive + ".bad" + (n == 1 ? "" : std::to_string(n)), "older");
  // All nine backup names are taken, so the damaged bytes could not be kept, and the write is
  // refused rather than carried out at their cost.
  EXPECT_EQ(SetDword(HKEY_LOCAL_MACHINE, u"B", 2), ERROR_BADKEY);
  EXPECT_EQ(TestMachine::ReadFile(hive), bytes);
  HKEY k = nullptr;
  // Being unable to write does not stop reading: the part that parses is still served.
  ASSERT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"SOFTWARE", 0, KEY_READ, &k), ERROR_SUCCESS);
  EXPECT_EQ(Get(k, u"A"), (Bytes{1, 0, 0, 0}));
  RegCloseKey(k);
}

TEST_F(RegistryTest, HiveRewrittenInPlaceWithItsSizeAndTimesIsSeen) {
  HKEY k = Create(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Vrax");
  ASSERT_EQ(SetDword(k, u"Tray", 1), ERROR_SUCCESS);
  ASSERT_EQ(Get(k, u"Tray"), (Bytes{1, 0, 0, 0}));  // read once, kept
  // A second writer through the file: same size, same inode, modification time put back and
  // the serial left alone, so only the change time moves.
  const std::string hive = Hive("HKLM.txt");
  struct stat before {};
  ASSERT_EQ(::stat(hive.c_str(), &before), 0);
  std::string text = TestMachine::ReadFile(hive);
  size_t at = text.find("dword:00000001");
  ASSERT_NE(at, std::string::npos);
  // "dword:" takes 6 characters and the number 8, so offset 13 is the last digit, and 00000001
  // becomes 00000007 without changing the file's size.
  text[at + 13] = '7';
  TestMachine::WriteFile(hive, text);
  // utimensat expects the access time first and the modification time second. It cannot set the
  // change time, which the call itself moves forward.
  const struct timespec times[2] = {before.st_atim, before.st_mtim};
  ASSERT_EQ(::utimensat(AT_FDCWD, hive.c_str(), times, 0), 0);
  EXPECT_EQ(Get(k, u"Tray"), (Bytes{7, 0, 0, 0}));
  // A write of ours starts from the file as it is now, not from what was cached.
  ASSERT_EQ(SetDword(k, u"Other", 2), ERROR_SUCCESS);
  EXPECT_EQ(Get(k, u"Tray"), (Bytes{7, 0, 0, 0}));
  // Saving "Other" from the cached copy would have put "Tray" back to 1, so the file is checked as
  // well as the handle.
  EXPECT_NE(TestMachine::ReadFile(hive).find("\"Tray\"=dword:00000007"), std::string::npos);
  RegCloseKey(k);
}

TEST_F(RegistryTest, FifoInPlaceOfAHiveIsRefusedWithoutWaiting) {
  const std::string hive = Hive("HKLM.txt");
  // No registry call has been made yet in this test, so the folder may not exist, and mkfifo
  // creates neither parent folders nor replaces an existing file.
  std::filesystem::create_directories(machine_.root() + "/registry");
  std::filesystem::remove(hive);
  ASSERT_EQ(::mkfifo(hive.c_str(), 0644), 0);
  // Opening a FIFO for reading normally waits for a writer, and none ever comes here. The attempt
  // runs in a child so that the alarm ends that process and not the test program.
  EXPECT_EQ(RunInChild([] {
              alarm(10);  // a reader that blocks is killed: the test fails, never hangs
              HKEY k = nullptr;
              if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"SOFTWARE", 0, KEY_READ, &k) !=
                  ERROR_CANTREAD)
                return 1;
              // A write refuses it as it refuses any hive it cannot read, and keeps it.
              return SetDword(HKEY_LOCAL_MACHINE, u"B", 2) == ERROR_BADKEY ? 0 : 2;
            }),
            0);
  struct stat st {};
  ASSERT_EQ(::stat(hive.c_str(), &st), 0);
  // Still being a FIFO shows that the refused write did not put a regular file in its place.
  EXPECT_TRUE(S_ISFIFO(st.st_mode));
}

TEST_F(RegistryTest, AnsiFormsConvertNamesAndStrings) {
  HKEY k = Create(HKEY_CURRENT_USER, u"Software\\Vrax");
  // Stored as UTF-16, the text takes 12 bytes with its terminator. The ANSI query must report the
  // size after conversion, not this one.
  ASSERT_EQ(Set(k, u"Greeting", REG_SZ, Wide(u"Grüße")), ERROR_SUCCESS);
  ASSERT_EQ(SetDword(k, u"Number", 3), ERROR_SUCCESS);
  HKEY a = nullptr;
  ASSERT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, "software\\vrax", 0, KEY_READ, &a), ERROR_SUCCESS);
  DWORD size = 0, type = 0;
  ASSERT_EQ(RegQueryValueExA(a, "greeting", nullptr, &type, nullptr, &size), ERROR_SUCCESS);
  EXPECT_EQ(size, 6u);  // five ANSI bytes and the terminator
  char buf[16];
  size = sizeof buf;
  ASSERT_EQ(RegQueryValueExA(a, "greeting", nullptr, &type, reinterpret_cast<BYTE*>(buf), &size),
            ERROR_SUCCESS);
  // The literal is split because a hex escape takes in all hex digits that follow, and the "e"
  // would be read as part of \xDF. The length of 6 includes the literal's own terminator, as the
  // returned size does.
  EXPECT_EQ(std::string(buf, size), std::string("Gr\xFC\xDF"
                                                "e",
                                                6));
  size = 4;
  BYTE num[4];
  // Numbers pass through the ANSI form unconverted, so a buffer of exactly four bytes is enough.
  ASSERT_EQ(RegQueryValueExA(a, "Number", nullptr, &type, num, &size), ERROR_SUCCESS);
  EXPECT_EQ(type, REG_DWORD);
  EXPECT_EQ(num[0], 3);
  for (HKEY h : {k, a}) RegCloseKey(h);
}

}  // namespace
