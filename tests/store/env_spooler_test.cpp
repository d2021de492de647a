// Spooler records and the context's printer cache: the two-call reads, the cache filled once
// and kept, the connection tests for local printers and print-server connections, and the
// "AdminChange" switch.
#include <gtest/gtest.h>

#include <string>

#include "common/base/context.h"
#include "common/store/env_memory.h"
#include "common/store/env_paths.h"
#include "common/store/env_spooler.h"
#include "tests/store/env_test_context.h"
#include "tests/support/sample_printer.h"
#include "tests/support/test_machine.h"
#include "vxp/errors.h"
#include "vxp/spool.h"

namespace {

using vrax_test::kSampleDriverName;

// A null pointer becomes the text "(null)", so a field that was not filled fails its comparison
// with a readable message instead of crashing the test.
std::u16string Str(const WCHAR* s) { return s ? std::u16string(s) : std::u16string(u"(null)"); }

class EnvSpoolerTest : public vrax_test::SamplePrinterTest {
 protected:
  // Adds "Office" on print server SERVER and returns a connection handle to it.
  HANDLE Connect() {
    std::u16string name = u"Office", port = u"LPT1:", driver = kSampleDriverName;
    // The record is zeroed and only points at the strings above, which must stay alive until
    // VxpAddServerPrinter returns.
    PRINTER_INFO_2W pi{};
    pi.pPrinterName = name.data();
    pi.pPortName = port.data();
    pi.pDriverName = driver.data();
    // The bidirectional flag is set so that the connection test can see the server printer's
    // attributes reach the context.
    pi.Attributes = PRINTER_ATTRIBUTE_QUEUED | PRINTER_ATTRIBUTE_ENABLE_BIDI;
    if (!VxpAddServerPrinter(u"SERVER", &pi)) {
      // A function that returns a value cannot use ASSERT, so the failure is recorded here and the
      // caller checks for a null handle.
      ADD_FAILURE() << "server printer: " << GetLastError();
      return nullptr;
    }
    std::u16string full = u"\\\\SERVER\\Office";
    AddPrinterConnectionW(full.data());
    return Open(full.c_str());
  }
  void SetDword(HANDLE h, const char16_t* name, DWORD value) {
    std::u16string n = name;
    ASSERT_EQ(SetPrinterDataW(h, n.data(), REG_DWORD, reinterpret_cast<LPBYTE>(&value), 4),
              static_cast<DWORD>(ERROR_SUCCESS));
  }
};

TEST_F(EnvSpoolerTest, RecordsAreReadIntoOwnedBuffers) {
  auto* p2 = static_cast<PRINTER_INFO_2W*>(EnvGetPrinterInfo(printer_, 2));
  ASSERT_NE(p2, nullptr);
  EXPECT_EQ(Str(p2->pPrinterName), u"Sample");
  EXPECT_EQ(Str(p2->pDriverName), kSampleDriverName);
  // The strings point into the record's own buffer, so they are compared before it is freed.
  EnvFreeMemory(p2);
  auto* d3 = static_cast<DRIVER_INFO_3W*>(EnvGetPrinterDriverInfo(printer_, 3));
  ASSERT_NE(d3, nullptr);
  EXPECT_EQ(Str(d3->pDriverPath), vrax_test::SampleDriverDirectory() + u"\\VRAXGR.DLL");
  EnvFreeMemory(d3);
  // Unreadable: null, nothing to free.
  EXPECT_EQ(EnvGetPrinterInfo(nullptr, 2), nullptr);
  EXPECT_EQ(EnvGetPrinterInfo(printer_, 99), nullptr);
  EXPECT_EQ(EnvGetPrinterDriverInfo(nullptr, 3), nullptr);
  EXPECT_EQ(EnvGetPrinterDriverInfo(printer_, 99), nullptr);
}

// A read starts from the size the last record of its level needed: a record that has grown
// since (a longer comment set by this process or by another one) is still read whole, and one
// that shrank reads as it is now.
TEST_F(EnvSpoolerTest, RecordThatOutgrewTheLastReadIsReadWhole) {
  auto comment_of = [&] {
    auto* p2 = static_cast<PRINTER_INFO_2W*>(EnvGetPrinterInfo(printer_, 2));
    // The comment is copied into a string first, because its pointer dies with the record.
    std::u16string c = p2 ? Str(p2->pComment) : u"(failed)";
    EnvFreeMemory(p2);
    return c;
  };
  // Reads the current record, changes the comment and writes it back, so the other settings keep
  // their values. A null security descriptor tells SetPrinter to leave the printer's descriptor as
  // it is.
  auto set_comment = [](HANDLE h, const std::u16string& text) {
    auto* p2 = static_cast<PRINTER_INFO_2W*>(EnvGetPrinterInfo(h, 2));
    if (!p2) return false;
    std::u16string copy = text;
    p2->pComment = copy.data();
    p2->pSecurityDescriptor = nullptr;
    BOOL ok = SetPrinterW(h, 2, reinterpret_cast<LPBYTE>(p2), 0);
    EnvFreeMemory(p2);
    return ok != FALSE;
  };
  ASSERT_TRUE(set_comment(printer_, u"short"));
  ASSERT_EQ(comment_of(), u"short");
  // 3000 characters take 6000 bytes, far above what the record with "short" needed, so a size
  // remembered from that read is too small.
  const std::u16string longer(3000, u'x');
  ASSERT_TRUE(set_comment(printer_, longer));
  EXPECT_EQ(comment_of(), longer);
  const std::u16string by_child(5000, u'y');
  // The change is made in a child process, which opens its own handle, so this process has no
  // write of its own from which to learn the new size. Exit code 1 means the open failed, 2 the
  // write.
  ASSERT_EQ(vrax_test::RunInChild([&] {
              HANDLE h = nullptr;
              PRINTER_DEFAULTSW def{nullptr, nullptr, PRINTER_ALL_ACCESS};
              if (!OpenPrinterW(const_cast<LPWSTR>(u"Sample"), &h, &def)) return 1;
              bool ok = set_comment(h, by_child);
              ClosePrinter(h);
              return ok ? 0 : 2;
            }),
            0);
  EXPECT_EQ(comment_of(), by_child);
  ASSERT_TRUE(set_comment(printer_, u"s"));
  EXPECT_EQ(comment_of(), u"s");
}

TEST_F(EnvSpoolerTest, CacheIsFilledOnceAndKept) {
  env_test::TestContext tc(printer_);
  // Asking for the name alone fills the driver name, connection state and attributes as well, as
  // the next checks show.
  EXPECT_EQ(Str(EnvGetPrinterName(tc.get())), u"Sample");
  WorkBlock& w = tc.work();
  EXPECT_EQ(w.connectionState, kEnvConnectionLocal);
  EXPECT_EQ(Str(w.driverName), kSampleDriverName);
  EXPECT_EQ(w.printerAttributesCached, 1);
  EXPECT_EQ(EnvTestPrinterAttributes(PRINTER_ATTRIBUTE_LOCAL, tc.get()), 1);
  EXPECT_EQ(EnvIsBidiEnabled(tc.get()), 0);
  // The printer changes; the context keeps what it learnt.
  auto* p2 = static_cast<PRINTER_INFO_2W*>(EnvGetPrinterInfo(printer_, 2));
  ASSERT_NE(p2, nullptr);
  p2->Attributes |= PRINTER_ATTRIBUTE_ENABLE_BIDI;
  ASSERT_TRUE(SetPrinterW(printer_, 2, reinterpret_cast<LPBYTE>(p2), 0)) << GetLastError();
  EnvFreeMemory(p2);
  EXPECT_EQ(EnvIsBidiEnabled(tc.get()), 0);
  // A new context reads the printer again, while the one already filled keeps answering from its
  // work block.
  env_test::TestContext fresh(printer_);
  EXPECT_EQ(EnvIsBidiEnabled(fresh.get()), 1);
  EXPECT_EQ(fresh.work().connectionState, kEnvConnectionLocal) << "filled on the way";
}

TEST_F(EnvSpoolerTest, CacheFillsOnlyEmptyFields) {
  env_test::TestContext tc;
  WorkBlock& w = tc.work();
  std::u16string kept = u"Kept";
  // copy writes no terminator; the string is closed by the zeros the new work block starts with.
  kept.copy(w.printerName, kept.size());
  w.connectionState = kEnvConnectionServer;
  std::u16string name = u"Other", driver = u"Drv";
  PRINTER_INFO_2W info{};
  info.pPrinterName = name.data();
  info.pDriverName = driver.data();
  info.Attributes = 0x40;
  EnvCachePrinterInfo(&info, tc.get());
  EXPECT_EQ(Str(w.printerName), u"Kept");
  EXPECT_EQ(Str(w.driverName), u"Drv");
  EXPECT_EQ(w.connectionState, kEnvConnectionServer);
  EXPECT_EQ(w.printerAttributes, 0x40u);
  // The second record differs only in its attributes; the first value stays because they were
  // already cached.
  info.Attributes = 0x800;
  EnvCachePrinterInfo(&info, tc.get());
  EXPECT_EQ(w.printerAttributes, 0x40u);
  EnvCachePrinterInfo(nullptr, tc.get());  // nothing happens without a record or a context
  EnvCachePrinterInfo(&info, nullptr);
}

TEST_F(EnvSpoolerTest, NameThatDoesNotFitIsNotCut) {
  env_test::TestContext tc;
  std::u16string name = u"P", driver(40, u'D');  // the driver name field holds 31
  PRINTER_INFO_2W info{};
  info.pPrinterName = name.data();
  info.pDriverName = driver.data();
  EnvCachePrinterInfo(&info, tc.get());
  EXPECT_EQ(Str(tc.work().driverName), u"");
  // With no cached name and no printer handle to ask, the answer falls back to "JP".
  EXPECT_EQ(Str(EnvGetDriverName(tc.get())), u"JP");
}

TEST_F(EnvSpoolerTest, ConnectionsAreToldFromLocalPrinters) {
  HANDLE remote = Connect();
  ASSERT_NE(remote, nullptr) << GetLastError();
  EXPECT_EQ(EnvIsConnectionHandle(remote), 1);
  EXPECT_EQ(EnvIsLocalPrinterHandle(remote), 0);
  EXPECT_EQ(EnvIsConnectionHandle(printer_), 0);
  EXPECT_EQ(EnvIsLocalPrinterHandle(printer_), 1);
  EXPECT_EQ(EnvIsLocalPrinterHandle(nullptr), 1) << "an unreadable record counts as local";

  // Three cases side by side: a server connection, a local printer and a context without a
  // printer, which ends up cached as local.
  env_test::TestContext conn(remote), local(printer_), none;
  EXPECT_EQ(EnvIsPrinterConnection(conn.get()), 1);
  EXPECT_EQ(conn.work().connectionState, kEnvConnectionServer);
  EXPECT_EQ(EnvIsBidiEnabled(conn.get()), 1);
  EXPECT_EQ(EnvIsPrinterConnection(local.get()), 0);
  EXPECT_EQ(EnvIsPrinterConnection(none.get()), 0);
  EXPECT_EQ(none.work().connectionState, kEnvConnectionLocal);
  EXPECT_EQ(EnvIsPrinterConnection(nullptr), 0);

  auto* p2 = static_cast<PRINTER_INFO_2W*>(EnvGetPrinterInfo(remote, 2));
  ASSERT_NE(p2, nullptr);
  EXPECT_EQ(EnvIsConnectionInfo(p2), 1);
  EnvFreeMemory(p2);
  EXPECT_EQ(EnvIsConnectionInfo(nullptr), 0);
}

TEST_F(EnvSpoolerTest, AdminChangeNeedsANonZeroValue) {
  // -1 is a marker that tells an untouched output from one set to 0. A missing value leaves it
  // alone; a stored 0 is delivered although the answer is still 0.
  int32_t value = -1;
  EXPECT_EQ(EnvIsAdminChangeOn(printer_, &value), 0) << "missing";
  EXPECT_EQ(value, -1);
  SetDword(printer_, u"AdminChange", 0);
  EXPECT_EQ(EnvIsAdminChangeOn(printer_, &value), 0);
  EXPECT_EQ(value, 0);
  SetDword(printer_, u"AdminChange", 7);
  EXPECT_EQ(EnvIsAdminChangeOn(printer_, &value), 1);
  EXPECT_EQ(value, 7);
  // The stored value is still 7, so it is the null output pointer that makes the answer 0.
  EXPECT_EQ(EnvIsAdminChangeOn(printer_, nullptr), 0);
}

}  // namespace
