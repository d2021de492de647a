// The fake management service as the transfer suites rely on it: files and printer data served
// only through an open connection, the local copy written through the machine, the refusals a
// driver must handle, and the server name it reports.
#include <algorithm>
#include <cstring>
#include <string>

#include "tests/install/xfer_fixture.h"

namespace install_test {
namespace {

// The tests reach the fake by two routes. Entry looks up the exports a driver would call, while Zm
// fetches the control functions that plant files and values, script results and count connections.
class FakeServiceTest : public TransferTest {
 protected:
  template <class Fn>
  Fn Entry(ZmEntry entry) const {
    // The cast can't be checked, so Fn must match the signature and calling convention of the
    // export that the entry's name stands for.
    return reinterpret_cast<Fn>(GetProcAddress(zm_.module(), kZmEntryNames[entry]));
  }
  // Opens a connection as the driver does; the handle (0 when refused).
  uint64_t Connect() {
    // Starts at 0 so that a refused connection has a defined value to hand back. The check below
    // is EXPECT because a fatal ASSERT can't be used in a function that returns a value.
    uint64_t handle = 0;
    BYTE connection[kZmConnectionDataBytes] = {};
    BYTE info[kZmServerInfoBytes] = {};
    DWORD ignored = 0;
    EXPECT_EQ(Entry<ZmPrintConfigConnectExFn>(kZmPrintConfigConnectEx)(
                  kZmServerTypeB, &handle, connection, info, &ignored),
              0u);
    return handle;
  }
  // Hands back the service's code unchecked, since one test needs the refusal of a second
  // disconnect.
  DWORD Disconnect(uint64_t handle) {
    BYTE connection[kZmConnectionDataBytes] = {};
    return Entry<ZmPrintConfigDisConnectFn>(kZmPrintConfigDisConnect)(handle, connection,
                                                                      kZmServerTypeB);
  }
  int OpenConnections() { return Zm<FakeZmOpenConnectionsFn>(kFakeZmOpenConnectionsName)(); }
};

// A served file reaches the local path byte for byte; the remote path is matched without case.
TEST_F(FakeServiceTest, CopiesAServedFileToTheLocalPath) {
  const char kBody[] = "[SrvSample]\r\nBidiFlag=1\r\n";
  // The size leaves out the terminating NUL of the literal, so the served file is 25 bytes: 13 for
  // the first line and 12 for the second, each with its CR and LF.
  Zm<FakeZmSetFileFn>(kFakeZmSetFileName)("%SystemDrive%\\_vrax\\QX00C171.ini", kBody,
                                          sizeof kBody - 1);
  const uint64_t handle = Connect();
  EXPECT_EQ(OpenConnections(), 1);
  DWORD size = 0;
  // Fatal on failure, because the size found here is passed on to the copy, and the service
  // refuses a size that isn't the file's.
  ASSERT_EQ(Entry<ZmRegFileGetSizeFn>(kZmRegFileGetSize)(
                handle, kZmServerTypeB, "%SYSTEMDRIVE%\\_VRAX\\qx00c171.INI", 1, nullptr, &size),
            0u);
  EXPECT_EQ(size, sizeof kBody - 1);
  // The remote path keeps its variable unexpanded, as it was registered. The local path must
  // already be a full path.
  ASSERT_EQ(Entry<ZmGetDataFileFn>(kZmGetDataFile)(handle, kZmServerTypeB,
                                                  "%SystemDrive%\\_vrax\\QX00C171.ini",
                                                  "C:\\_vrax\\fetched.ini", 0, 0, size),
            0u);
  EXPECT_EQ(Bytes(u"C:\\_vrax\\fetched.ini"), kBody);
  EXPECT_EQ(Disconnect(handle), 0u);
  EXPECT_EQ(OpenConnections(), 0);
  EXPECT_TRUE(LogHas("ZMGetDataFile 18 " + std::to_string(size))) << Log();
  EXPECT_EQ(Log().find("CALLED"), std::string::npos) << Log();
}

TEST_F(FakeServiceTest, RefusesWhatARealServerWouldRefuse) {
  const char kBody[] = "abc";
  const char kRemote[] = "C:\\_vrax\\SrvP0.vsr";
  Zm<FakeZmSetFileFn>(kFakeZmSetFileName)(kRemote, kBody, 3);
  Zm<FakeZmSetFileFn>(kFakeZmSetFileName)("C:\\_vrax\\gone.vsr", kBody, 3);
  // Removed under another spelling than it was added with, so the refusals below also prove that
  // forgetting a file ignores case.
  Zm<FakeZmRemoveFileFn>(kFakeZmRemoveFileName)("C:\\_vrax\\GONE.vsr");
  const uint64_t handle = Connect();
  struct Case {
    const char* name;
    uint64_t handle;
    const char* remote;
    const char* local;
    DWORD size;
    // The value 1 stands for any non-zero result, not for that exact code; the loop tests for it
    // separately.
    DWORD expected;
  } const kCases[] = {
      {"unknown file", handle, "C:\\_vrax\\SrvP9.vsr", "C:\\_vrax\\p.vsr", 3,
       ERROR_FILE_NOT_FOUND},
      {"forgotten file", handle, "C:\\_vrax\\gone.vsr", "C:\\_vrax\\p.vsr", 3,
       ERROR_FILE_NOT_FOUND},
      {"size not the file's", handle, kRemote, "C:\\_vrax\\p.vsr", 4, ERROR_INVALID_DATA},
      {"local path not expanded", handle, kRemote, "%SystemDrive%\\_vrax\\p.vsr", 3,
       ERROR_BAD_PATHNAME},
      {"relative local path", handle, kRemote, "_vrax\\p.vsr", 3, ERROR_BAD_PATHNAME},
      {"local path leaves the machine", handle, kRemote, "C:\\..\\..\\p.vsr", 3, 1},
      {"no connection handle", 0, kRemote, "C:\\_vrax\\p.vsr", 3, ERROR_INVALID_HANDLE},
  };
  auto get = Entry<ZmGetDataFileFn>(kZmGetDataFile);
  // Each case differs from a working request in one argument, so the code returned can be traced
  // to that argument.
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    const DWORD result = get(c.handle, kZmServerTypeB, c.remote, c.local, 0, 0, c.size);
    if (c.expected == 1)
      EXPECT_NE(result, 0u);
    else
      EXPECT_EQ(result, c.expected);
    // A refusal must come before anything is written, so the target may not exist even as an empty
    // file.
    EXPECT_FALSE(Exists(u"C:\\_vrax\\p.vsr"));
  }
  DWORD size = 0;
  EXPECT_EQ(Entry<ZmRegFileGetSizeFn>(kZmRegFileGetSize)(handle, kZmServerTypeB,
                                                        "C:\\_vrax\\gone.vsr", 1, nullptr,
                                                        &size),
            static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
  // After the disconnect the handle serves nothing.
  ASSERT_EQ(Disconnect(handle), 0u);
  // This file is still registered, so the refusal can only come from the closed handle.
  EXPECT_EQ(Entry<ZmRegFileGetSizeFn>(kZmRegFileGetSize)(handle, kZmServerTypeB, kRemote, 1,
                                                        nullptr, &size),
            static_cast<DWORD>(ERROR_INVALID_HANDLE));
  EXPECT_EQ(Disconnect(handle), static_cast<DWORD>(ERROR_INVALID_HANDLE));
}

// Printer data comes with its size (the service reports no type); a buffer smaller than the
// value is refused.
TEST_F(FakeServiceTest, ServesPrinterDataWithItsSize) {
  const DWORD kValue = 0x01020304;
  Zm<FakeZmSetPrinterDataFn>(kFakeZmSetPrinterDataName)("vdmLogging", REG_DWORD, &kValue,
                                                        sizeof kValue);
  const uint64_t handle = Connect();
  auto size_of = Entry<ZmGetPrinterDataSizeFn>(kZmGetPrinterDataSize);
  auto get = Entry<ZmGetPrinterDataFn>(kZmGetPrinterData);
  DWORD size = 0;
  // The value was stored as vdmLogging and is asked for in capitals, so value names too are
  // matched without case.
  ASSERT_EQ(size_of(handle, kZmServerTypeB, "SrvSample", kZmPrinterDataKey, "VDMLOGGING", &size),
            0u);
  EXPECT_EQ(size, 4u);
  DWORD read = 0;
  ASSERT_EQ(get(handle, kZmServerTypeB, "SrvSample", kZmPrinterDataKey, "vdmLogging", 4,
                reinterpret_cast<BYTE*>(&read)),
            0u);
  EXPECT_EQ(read, kValue);
  // Two bytes for a four-byte value: the call must fail rather than return half of it.
  BYTE small[2] = {};
  EXPECT_EQ(get(handle, kZmServerTypeB, "SrvSample", kZmPrinterDataKey, "vdmLogging", 2, small),
            static_cast<DWORD>(ERROR_MORE_DATA));
  EXPECT_EQ(size_of(handle, kZmServerTypeB, "SrvSample", kZmPrinterDataKey, "Other", &size),
            static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
  // The value name exists but the key doesn't, which shows that the key takes part in the lookup.
  EXPECT_EQ(size_of(handle, kZmServerTypeB, "SrvSample", "OtherKey", "vdmLogging", &size),
            static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
  Disconnect(handle);
}

// The name buffer is filled up to its size and left unterminated when the name fills it.
TEST_F(FakeServiceTest, ReportsTheServerTypeAndPrinterName) {
  auto server_type = Entry<ZmGetServerTypeFn>(kZmGetServerType);
  // The size passed to the service is in bytes, so it covers 260 characters. The four extra ones
  // stay outside it and reveal a write past the end.
  WCHAR name[kZmServerNameBytes / 2 + 4];
  BYTE info[kZmServerInfoBytes];
  std::fill(std::begin(name), std::end(name), u'#');
  // Only the low byte of the result is compared with the server type.
  EXPECT_EQ(server_type(u"Sample", kZmServerNameBytes, kZmServerInfoBytes, name, info) & 0xFF,
            kZmServerTypeB);
  EXPECT_EQ(std::u16string(name), u"Sample");

  const std::u16string long_name(300, u'n');
  Zm<FakeZmSetServerFn>(kFakeZmSetServerName)(u"SAMPLE", kZmServerTypeRefused,
                                              long_name.c_str());
  std::fill(std::begin(name), std::end(name), u'#');
  EXPECT_EQ(server_type(u"Sample", kZmServerNameBytes, kZmServerInfoBytes, name, info) & 0xFF,
            kZmServerTypeRefused);
  // Built with an explicit length because a name of 300 characters fills the buffer and leaves no
  // terminator to stop at.
  EXPECT_EQ(std::u16string(name, kZmServerNameBytes / 2), long_name.substr(0, 260));
  // Index 260 is the first character beyond the stated size and must still hold the filler.
  EXPECT_EQ(name[kZmServerNameBytes / 2], u'#');
}

// The device-mode conversion request is only recorded; a scripted answer replaces the result.
TEST_F(FakeServiceTest, RecordsTheDevmodeRequestAndAnswersAsScripted) {
  auto set_devmode = Entry<ZmSetDevmodeFn>(kZmSetDevmode);
  auto last = Zm<FakeZmLastSetDevmodeFn>(kFakeZmLastSetDevmodeName);
  WCHAR printer[64], dll[64], entry[64];
  // Before the first request there is nothing to report, so the answer is 0.
  EXPECT_EQ(last(printer, dll, entry, 8), 0);
  EXPECT_EQ(set_devmode(kZmServerTypeB, u"Sample", u"C:\\drv\\VRAXUI.DLL", u"DrvConvertDevMode",
                        0, 0),
            0u);
  // A size of 8 leaves room for seven characters and the terminator, hence DrvConv.
  ASSERT_EQ(last(printer, dll, entry, 8), 1);
  EXPECT_EQ(std::u16string(entry), u"DrvConv");  // cut to the caller's size
  ASSERT_EQ(last(printer, dll, entry, 64), 1);
  EXPECT_EQ(std::u16string(dll), u"C:\\drv\\VRAXUI.DLL");
  Zm<FakeZmSetResultFn>(kFakeZmSetResultName)("ZMSetDevmode", 5);
  // The scripted code replaces the 0 that the same call returned earlier.
  EXPECT_EQ(set_devmode(kZmServerTypeB, u"Sample", u"x", u"y", 0, 0), 5u);
  EXPECT_TRUE(LogHas("ZMSetDevmode 18")) << Log();
}

}  // namespace
}  // namespace install_test
