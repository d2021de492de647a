// Printer data and the driver's registry key: round trips per value type, the refusals, the
// terminator of string values read back, and the "DriverEDFileName" identity value.
#include "common/store/env_prndata.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "common/store/env_paths.h"
#include "tests/store/env_test_context.h"
#include "tests/support/sample_printer.h"
#include "tests/support/test_machine.h"
#include "vxp/errors.h"
#include "vxp/machine.h"
#include "vxp/registry.h"
#include "vxp/spool.h"

namespace {

using vrax_test::SamplePrinterTest;

// Reads printer data back through the spooler API itself, not through EnvGetPrinterData, so a
// mistake shared by the driver's setter and getter cannot hide from the tests.
class EnvPrinterDataTest : public SamplePrinterTest {
 protected:
  // The stored value as the spooler keeps it.
  std::vector<uint8_t> Stored(const WCHAR* name, DWORD* type) {
    DWORD needed = 0;
    GetPrinterDataW(printer_, const_cast<LPWSTR>(name), type, nullptr, 0, &needed);
    std::vector<uint8_t> data(needed);
    if (GetPrinterDataW(printer_, const_cast<LPWSTR>(name), type, data.data(), needed,
                        &needed) != ERROR_SUCCESS)
      data.clear();
    // An empty vector stands for a missing value, a failed read and a value of zero bytes alike;
    // tests that need to tell a missing value apart use Missing.
    return data;
  }
  bool Missing(const WCHAR* name) {
    DWORD needed = 0, type = 0;
    return GetPrinterDataW(printer_, const_cast<LPWSTR>(name), &type, nullptr, 0, &needed) ==
           ERROR_FILE_NOT_FOUND;
  }
};

TEST_F(EnvPrinterDataTest, RoundTripPerType) {
  // Integers as raw little-endian values of the item's width, counts as 2 bytes, texts as
  // their storage bytes.
  const uint8_t word[2] = {0x34, 0x12};
  const uint8_t dword[4] = {0x78, 0x56, 0x34, 0x12};
  // Zero bytes inside and at the end, with an odd length of 7, show that a binary value is handled
  // by its length and not as text.
  const uint8_t block[7] = {1, 0, 2, 0, 0xFF, 0x80, 0};
  ASSERT_EQ(EnvSetPrinterDataBinary(printer_, word, sizeof word, u"vdmCount"), 1);
  ASSERT_EQ(EnvSetPrinterDataTyped(printer_, dword, sizeof dword, REG_DWORD, u"AdminChange"), 1);
  ASSERT_EQ(EnvSetPrinterDataBinary(printer_, block, sizeof block, u"Block"), 1);
  const WCHAR text[] = u"QX19D170.ini";
  ASSERT_EQ(EnvSetPrinterDataString(printer_, text, sizeof text, u"Text"), 1);
  const WCHAR list[] = u"Arial\0Courier\0";  // with the list's own terminator
  ASSERT_EQ(EnvSetPrinterDataTyped(printer_, list, sizeof list, REG_MULTI_SZ, u"Fonts"), 1);

  struct Case {
    const WCHAR* name;
    DWORD type;
    const void* data;
    DWORD size;
  };
  // sizeof counts the terminators: Text is 13 characters or 26 bytes, Fonts 15 characters or 30
  // bytes, since the literal adds one more zero after the written one.
  const Case cases[] = {{u"vdmCount", REG_BINARY, word, sizeof word},
                        {u"AdminChange", REG_DWORD, dword, sizeof dword},
                        {u"Block", REG_BINARY, block, sizeof block},
                        {u"Text", REG_SZ, text, sizeof text},
                        {u"Fonts", REG_MULTI_SZ, list, sizeof list}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.size);
    DWORD type = 0;
    std::vector<uint8_t> stored = Stored(c.name, &type);
    EXPECT_EQ(type, c.type);
    ASSERT_EQ(stored.size(), c.size);
    EXPECT_EQ(std::memcmp(stored.data(), c.data, c.size), 0);

    uint8_t buf[64];
    std::memset(buf, 0xCC, sizeof buf);
    EXPECT_EQ(EnvGetPrinterData(printer_, buf, sizeof buf, c.name), 1);
    EXPECT_EQ(std::memcmp(buf, c.data, c.size), 0);
    // An exactly sized buffer is enough.
    std::memset(buf, 0xCC, sizeof buf);
    EXPECT_EQ(EnvGetPrinterData(printer_, buf, c.size, c.name), 1);
    EXPECT_EQ(std::memcmp(buf, c.data, c.size), 0);
    // The byte just past the stated size is still the filler, so the getter wrote nothing there.
    // The largest case is 30 bytes, so the index stays inside the 64-byte buffer.
    EXPECT_EQ(buf[c.size], 0xCC);
  }
  // A value is replaced whole, type included.
  ASSERT_EQ(EnvSetPrinterDataBinary(printer_, dword, 3, u"Text"), 1);
  DWORD type = 0;
  // Only 3 bytes remain of the former 26, so nothing of the old text is left behind the new data.
  EXPECT_EQ(Stored(u"Text", &type).size(), 3u);
  EXPECT_EQ(type, REG_BINARY);
}

TEST_F(EnvPrinterDataTest, BadArgumentsWriteNothing) {
  const uint8_t data[4] = {1, 2, 3, 4};
  EXPECT_EQ(EnvSetPrinterDataBinary(printer_, nullptr, 4, u"V"), 0);
  EXPECT_EQ(EnvSetPrinterDataBinary(printer_, data, 0, u"V"), 0);
  EXPECT_EQ(EnvSetPrinterDataString(printer_, nullptr, 4, u"V"), 0);
  EXPECT_EQ(EnvSetPrinterDataString(printer_, u"x", 0, u"V"), 0);
  EXPECT_EQ(EnvSetPrinterDataTyped(printer_, data, 4, REG_DWORD, nullptr), 0);
  // One check covers the refused writes to V above, and the later read of V relies on the value
  // being absent.
  EXPECT_TRUE(Missing(u"V"));
  uint8_t buf[8] = {};
  EXPECT_EQ(EnvGetPrinterData(printer_, nullptr, 8, u"V"), 0);
  EXPECT_EQ(EnvGetPrinterData(printer_, buf, 0, u"V"), 0);
  EXPECT_EQ(EnvGetPrinterData(printer_, buf, 8, nullptr), 0);
  EXPECT_EQ(EnvGetPrinterData(printer_, buf, 8, u"V"), 0);      // missing
  EXPECT_EQ(EnvGetPrinterData(nullptr, buf, 8, u"V"), 0);       // no printer
  EXPECT_EQ(EnvSetPrinterDataBinary(nullptr, data, 4, u"V"), 0);
}

TEST_F(EnvPrinterDataTest, SmallBufferAnswersZeroAndKeepsTheBuffer) {
  const uint8_t data[6] = {1, 2, 3, 4, 5, 6};
  ASSERT_EQ(EnvSetPrinterDataBinary(printer_, data, sizeof data, u"Six"), 1);
  uint8_t buf[8];
  std::memset(buf, 0xCC, sizeof buf);
  // Five bytes are offered for a six-byte value: the answer is 0 and no partial copy is made.
  EXPECT_EQ(EnvGetPrinterData(printer_, buf, 5, u"Six"), 0);
  for (uint8_t b : buf) EXPECT_EQ(b, 0xCC);
}

TEST_F(EnvPrinterDataTest, RefusedWrites) {
  const uint8_t data[4] = {1, 0, 0, 0};
  // A user without rights on the printer: a handle for use only, or a refusing spooler.
  HANDLE user = Open(kPrinter, PRINTER_ACCESS_USE);
  ASSERT_NE(user, nullptr);
  // The handle opens successfully; it is the write through it that is refused, and the setter
  // turns that into 0.
  EXPECT_EQ(EnvSetPrinterDataTyped(user, data, 4, REG_DWORD, u"Permission"), 0);
  ASSERT_TRUE(VxpSetPrinterDataRefused(kPrinter, TRUE));
  EXPECT_EQ(EnvSetPrinterDataTyped(printer_, data, 4, REG_DWORD, u"Permission"), 0);
  EXPECT_TRUE(Missing(u"Permission"));
  ASSERT_TRUE(VxpSetPrinterDataRefused(kPrinter, FALSE));
  EXPECT_EQ(EnvSetPrinterDataTyped(printer_, data, 4, REG_DWORD, u"Permission"), 1);
}

// A string value comes back terminated inside the caller's buffer, whatever was stored.
TEST_F(EnvPrinterDataTest, StringValuesAreTerminated) {
  struct Case {
    DWORD type;
    std::u16string stored;  // stored as given: with or without terminators
    DWORD size;             // caller's buffer in bytes
    int ok;
    std::u16string expect;  // the buffer's characters up to its end (or the terminators)
  };
  using namespace std::string_literals;
  // The s suffix keeps embedded zeros in the literals: u"ABC\0"s has four characters, whereas a
  // string built from the bare pointer would end after three. In the eight-byte list case "A\0B\0"
  // only one terminator is stored and no room is left for a second, so the last two characters
  // become zeros: the answer is 0 and only "A" survives.
  const Case cases[] = {
      // Stored with its terminator, exactly filling the buffer.
      {REG_SZ, u"ABC\0"s, 8, 1, u"ABC\0"s},
      // Stored without one, exactly filling the buffer: cut by a character, answer 0.
      {REG_SZ, u"ABCD"s, 8, 0, u"ABC\0"s},
      // Stored without one, room left: terminated, answer 1.
      {REG_SZ, u"ABCD"s, 10, 1, u"ABCD\0"s},
      {REG_SZ, u"ABCD"s, 11, 1, u"ABCD\0"s},
      {REG_EXPAND_SZ, u"%X%"s, 6, 0, u"%X\0"s},
      // An odd buffer size: the last whole character takes the terminator.
      {REG_SZ, u"AB"s, 5, 0, u"A\0"s},
      {REG_SZ, u""s, 2, 1, u"\0"s},
      // Lists end with two terminators.
      {REG_MULTI_SZ, u"A\0B\0\0"s, 10, 1, u"A\0B\0\0"s},
      {REG_MULTI_SZ, u"A\0B\0"s, 10, 1, u"A\0B\0\0"s},
      {REG_MULTI_SZ, u"A\0B\0"s, 8, 0, u"A\0\0\0"s},
      {REG_MULTI_SZ, u"A\0BC"s, 8, 0, u"A\0\0\0"s},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.type) + " size " + std::to_string(c.size));
    // Counts just the characters in the string, without the zero that follows them in memory, so
    // "ABCD" is stored as 8 bytes and the empty string as 0 bytes.
    DWORD bytes = static_cast<DWORD>(c.stored.size() * 2);
    ASSERT_EQ(SetPrinterDataW(printer_, const_cast<LPWSTR>(u"Str"), c.type,
                              reinterpret_cast<LPBYTE>(const_cast<char16_t*>(c.stored.data())),
                              bytes),
              static_cast<DWORD>(ERROR_SUCCESS));
    // Four guard bytes follow the part the getter is told about; 0xCC lets the loop below detect a
    // write beyond c.size.
    std::vector<uint8_t> buf(c.size + 4, 0xCC);
    EXPECT_EQ(EnvGetPrinterData(printer_, buf.data(), c.size, u"Str"), c.ok);
    std::u16string got(c.expect.size(), u'?');
    std::memcpy(got.data(), buf.data(), c.expect.size() * 2);
    EXPECT_EQ(got, c.expect);
    for (size_t i = c.size; i < buf.size(); ++i) EXPECT_EQ(buf[i], 0xCC) << i;
  }
  // Binary values are handed back as stored, terminator or not.
  const uint8_t raw[4] = {'A', 0, 'B', 0};
  // As UTF-16 these bytes spell "AB" without a terminator. Read as REG_SZ into four bytes, the
  // last character would be replaced; as REG_BINARY they must come back whole.
  ASSERT_EQ(EnvSetPrinterDataBinary(printer_, raw, 4, u"Raw"), 1);
  uint8_t buf[4];
  EXPECT_EQ(EnvGetPrinterData(printer_, buf, 4, u"Raw"), 1);
  EXPECT_EQ(std::memcmp(buf, raw, 4), 0);
}

// The arguments after the buffer are its capacity in bytes, the number of data bytes in it, and
// the registry type.
TEST(EnvTerminateString, Direct) {
  // A one-byte buffer cannot hold a wide terminator: its byte is cleared, answer 0.
  uint8_t one[1] = {'A'};
  EXPECT_EQ(EnvTerminateStringValue(one, 1, 1, REG_SZ), 0);
  EXPECT_EQ(one[0], 0);
  uint8_t bin[2] = {'A', 'B'};
  // For REG_BINARY the function changes nothing and answers 1, even though the data leaves no room
  // for a terminator.
  EXPECT_EQ(EnvTerminateStringValue(bin, 2, 2, REG_BINARY), 1);
  EXPECT_EQ(bin[1], 'B');
  EXPECT_EQ(EnvTerminateStringValue(nullptr, 2, 2, REG_SZ), 0);
  // Unaligned byte buffers are fine.
  uint8_t odd[7] = {0xCC, 'A', 0, 'B', 0, 0xCC, 0xCC};
  // The four data bytes lie at odd[1] to odd[4], so the terminator goes into odd[5] and odd[6],
  // the last two of the six bytes offered.
  EXPECT_EQ(EnvTerminateStringValue(odd + 1, 6, 4, REG_SZ), 1);
  EXPECT_EQ(odd[5], 0);
  EXPECT_EQ(odd[6], 0);
}

// ---- The driver registry key ----

class EnvVraxDrvTest : public vrax_test::MachineTest {};

TEST_F(EnvVraxDrvTest, ReadMissingKeyKeepsBufferWriteCreatesKey) {
  WCHAR buf[16];
  for (WCHAR& c : buf) c = u'#';
  EXPECT_EQ(EnvReadVraxDrvValue(kEnvVraxDirectoryValue, buf, sizeof buf), 0);
  for (WCHAR c : buf) EXPECT_EQ(c, u'#');
  HKEY key = nullptr;
  // The failed read must not create the key as a side effect; the write below does that.
  EXPECT_NE(RegOpenKeyW(HKEY_LOCAL_MACHINE, kEnvVraxDrvKey, &key), ERROR_SUCCESS);

  const WCHAR dir[] = u"D:\\shared";
  // The size is in bytes and includes the terminator: nine characters plus one make 20.
  EXPECT_EQ(EnvWriteVraxDrvString(kEnvVraxDirectoryValue, dir, sizeof dir), 1);
  ASSERT_EQ(RegOpenKeyW(HKEY_LOCAL_MACHINE, kEnvVraxDrvKey, &key), ERROR_SUCCESS);
  DWORD type = 0, size = sizeof buf;
  EXPECT_EQ(RegQueryValueExW(key, kEnvVraxDirectoryValue, nullptr, &type,
                             reinterpret_cast<LPBYTE>(buf), &size),
            ERROR_SUCCESS);
  RegCloseKey(key);
  EXPECT_EQ(type, REG_SZ);
  EXPECT_EQ(size, sizeof dir);

  for (WCHAR& c : buf) c = u'#';
  EXPECT_EQ(EnvReadVraxDrvValue(kEnvVraxDirectoryValue, buf, sizeof buf), 1);
  EXPECT_EQ(std::u16string(buf), u"D:\\shared");
  // A missing value of an existing key, and a buffer too small.
  for (WCHAR& c : buf) c = u'#';
  EXPECT_EQ(EnvReadVraxDrvValue(kEnvSpoolDirectoryValue, buf, sizeof buf), 0);
  EXPECT_EQ(buf[0], u'#');
  EXPECT_EQ(EnvReadVraxDrvValue(kEnvVraxDirectoryValue, buf, 8), 0);
  // Any type is read.
  HKEY k = nullptr;
  ASSERT_EQ(RegCreateKeyW(HKEY_LOCAL_MACHINE, kEnvVraxDrvKey, &k), ERROR_SUCCESS);
  DWORD number = 7;
  RegSetValueExW(k, u"Number", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&number), 4);
  RegCloseKey(k);
  DWORD read = 0;
  // The reader fills raw bytes whatever the type, so the caller has to know what a value holds;
  // the number arrives unchanged.
  EXPECT_EQ(EnvReadVraxDrvValue(u"Number", &read, sizeof read), 1);
  EXPECT_EQ(read, 7u);

  EXPECT_EQ(EnvWriteVraxDrvString(nullptr, dir, sizeof dir), 0);
  EXPECT_EQ(EnvWriteVraxDrvString(kEnvSpoolDirectoryValue, nullptr, 4), 0);
  EXPECT_EQ(EnvReadVraxDrvValue(nullptr, buf, sizeof buf), 0);
  EXPECT_EQ(EnvReadVraxDrvValue(kEnvVraxDirectoryValue, nullptr, 8), 0);
}

TEST_F(EnvVraxDrvTest, StringWithoutTerminatorIsTerminated) {
  HKEY k = nullptr;
  ASSERT_EQ(RegCreateKeyW(HKEY_LOCAL_MACHINE, kEnvVraxDrvKey, &k), ERROR_SUCCESS);
  const WCHAR bare[4] = {u'C', u':', u'\\', u'x'};
  RegSetValueExW(k, kEnvSpoolDirectoryValue, 0, REG_SZ, reinterpret_cast<const BYTE*>(bare), 8);
  RegCloseKey(k);
  WCHAR buf[5];
  for (WCHAR& c : buf) c = u'#';
  EXPECT_EQ(EnvReadVraxDrvValue(kEnvSpoolDirectoryValue, buf, 10), 1);
  EXPECT_EQ(std::u16string(buf), u"C:\\x");
  for (WCHAR& c : buf) c = u'#';
  // With eight bytes the terminator takes the place of the x. The answer 0 here does not mean an
  // untouched buffer, in contrast to a missing value.
  EXPECT_EQ(EnvReadVraxDrvValue(kEnvSpoolDirectoryValue, buf, 8), 0);
  EXPECT_EQ(std::u16string(buf, 4), std::u16string(u"C:\\\0", 4));
}

TEST_F(EnvVraxDrvTest, WriteRefusedWithoutAdministrator) {
  ASSERT_TRUE(VxpSetMachineValue("Administrator", "0"));
  const WCHAR dir[] = u"D:\\shared";
  EXPECT_EQ(EnvWriteVraxDrvString(kEnvVraxDirectoryValue, dir, sizeof dir), 0);
  WCHAR buf[16];
  EXPECT_EQ(EnvReadVraxDrvValue(kEnvVraxDirectoryValue, buf, sizeof buf), 0);
}

// ---- "DriverEDFileName" from the defaults ini ----

class EnvEDFileNameTest : public SamplePrinterTest {
 protected:
  // Appends to the sample driver's own defaults file, so its other sections stay in place. The
  // leading line break in the callers' text keeps the new section header on a line of its own.
  void AppendDefaults(const std::string& text) {
    std::u16string ini = vrax_test::SampleDriverDirectory() + u"\\QX19D172.ini";
    std::string path = machine_.Map(ini.c_str());
    vrax_test::TestMachine::WriteFile(path, vrax_test::TestMachine::ReadFile(path) + text);
  }
  // Uses one fixed 128-byte read in place of a size query; the longest value tested, 25 characters
  // and a terminator, takes 52 bytes. A failed read gives an empty vector, which differs from a
  // stored empty string of two bytes.
  std::vector<uint8_t> Stored() {
    DWORD needed = 0, type = 0;
    std::vector<uint8_t> data(128);
    if (GetPrinterDataW(printer_, const_cast<LPWSTR>(kEnvDriverEDFileName), &type, data.data(),
                        128, &needed) != ERROR_SUCCESS)
      return {};
    EXPECT_EQ(type, REG_SZ);
    data.resize(needed);
    return data;
  }
  static std::vector<uint8_t> Bytes(const std::u16string& s) {
    // One character more than the text is allocated and zeroed, which forms the terminator
    // expected in the stored value: 12 characters give 26 bytes.
    std::vector<uint8_t> out((s.size() + 1) * 2, 0);
    std::memcpy(out.data(), s.data(), s.size() * 2);
    return out;
  }
};

TEST_F(EnvEDFileNameTest, EmptyWhenTheIniHasNone) {
  env_test::TestContext ctx(printer_);
  // A name absent from the ini is not a failure: the value is written anyway, as an empty string.
  EXPECT_EQ(EnvWriteDriverEDFileName(ctx.get()), 1);
  EXPECT_EQ(Stored(), Bytes(u""));  // two bytes: the terminator
}

TEST_F(EnvEDFileNameTest, CopiedFromTheDefaultsIni) {
  AppendDefaults("\r\n[DriversFileName]\r\nDriverEDFileName=QX19E170.DLL\r\n");
  env_test::TestContext ctx(printer_);
  EXPECT_EQ(EnvWriteDriverEDFileName(ctx.get()), 1);
  EXPECT_EQ(Stored(), Bytes(u"QX19E170.DLL"));
}

TEST_F(EnvEDFileNameTest, LongNameCutToTwentyFiveCharacters) {
  // The name has 30 characters, 26 letters and 4 digits; the first 25 end at Y, and the terminator
  // comes on top of them.
  AppendDefaults("\r\n[DriversFileName]\r\nDriverEDFileName=ABCDEFGHIJKLMNOPQRSTUVWXYZ0123\r\n");
  env_test::TestContext ctx(printer_);
  EXPECT_EQ(EnvWriteDriverEDFileName(ctx.get()), 1);
  EXPECT_EQ(Stored(), Bytes(u"ABCDEFGHIJKLMNOPQRSTUVWXY"));
}

TEST_F(EnvEDFileNameTest, RefusedOrWithoutContext) {
  ASSERT_TRUE(VxpSetPrinterDataRefused(kPrinter, TRUE));
  env_test::TestContext ctx(printer_);
  EXPECT_EQ(EnvWriteDriverEDFileName(ctx.get()), 0);
  EXPECT_EQ(EnvWriteDriverEDFileName(nullptr), 0);
}

}  // namespace
