// A machine with one installed driver and the local printer "Office" (with a default device
// mode carrying a driver part), shared by the spooler suites. Handles opened through the
// fixture are closed at the end of each test.
#pragma once

#include <fcntl.h>
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "tests/support/test_machine.h"
#include "vxp/machine.h"
#include "vxp/spool.h"

namespace spool_test {

inline constexpr char16_t kDriver[] = u"NORVANE Test Driver";
inline constexpr char16_t kVersionDir[] = u"C:\\WINDOWS\\system32\\spool\\drivers\\x64\\3";

// A device mode as a driver hands it over: the public part and a private tail.
struct TestDevmode {
  DEVMODEW dm;
  BYTE extra[16];
};

inline TestDevmode MakeDevmode(const char16_t* name, SHORT paper) {
  TestDevmode t{};
  std::memcpy(t.dm.dmDeviceName, name, std::char_traits<char16_t>::length(name) * 2);
  t.dm.dmSpecVersion = DM_SPECVERSION;
  t.dm.dmSize = sizeof(DEVMODEW);
  t.dm.dmDriverExtra = sizeof t.extra;
  t.dm.dmFields = DM_PAPERSIZE;
  t.dm.dmPaperSize = paper;
  for (size_t i = 0; i < sizeof t.extra; ++i) t.extra[i] = static_cast<BYTE>(0xA0 + i);
  return t;
}

class SpoolTest : public vrax_test::MachineTest {
 protected:
  void SetUp() override {
    for (const char16_t* f :
         {u"VRAXGR.DLL", u"VRAXUI.DLL", u"MODEL.VMD", u"VRAX.HLP", u"QX19D172.INI", u"VRAXRES.DLL"})
      PutWindowsFile(std::u16string(u"C:\\WINDOWS\\system32\\spool\\drivers\\x64\\") + f, "x");
    ASSERT_TRUE(InstallDriver(kDriver)) << GetLastError();
    devmode_ = MakeDevmode(u"Office", 9);
    office_ = AddLocal(u"Office", &devmode_.dm);
    ASSERT_NE(office_, nullptr) << GetLastError();
  }
  void TearDown() override {
    for (HANDLE h : handles_) ClosePrinter(h);
  }

  void PutWindowsFile(const std::u16string& win, const std::string& bytes) {
    vrax_test::TestMachine::WriteFile(machine_.Map(win.c_str()), bytes);
  }

  // config: the driver's user-interface library, a file of the driver folder.
  BOOL InstallDriver(const char16_t* name, const char16_t* config = u"VRAXUI.DLL") {
    DRIVER_INFO_3W d{};
    d.cVersion = 3;
    d.pName = const_cast<LPWSTR>(name);
    d.pEnvironment = const_cast<LPWSTR>(VXP_SPOOL_ENVIRONMENT);
    d.pDriverPath = const_cast<LPWSTR>(u"VRAXGR.DLL");
    d.pDataFile = const_cast<LPWSTR>(u"MODEL.VMD");
    d.pConfigFile = const_cast<LPWSTR>(config);
    d.pHelpFile = const_cast<LPWSTR>(u"VRAX.HLP");
    d.pDependentFiles = const_cast<LPWSTR>(u"QX19D172.INI\0VRAXRES.DLL\0");
    d.pMonitorName = nullptr;
    d.pDefaultDataType = const_cast<LPWSTR>(u"RAW");
    return AddPrinterDriverExW(nullptr, 3, reinterpret_cast<LPBYTE>(&d), APD_COPY_NEW_FILES);
  }

  static PRINTER_INFO_2W Info(const char16_t* name, const DEVMODEW* dm = nullptr,
                              const char16_t* driver = kDriver) {
    PRINTER_INFO_2W info{};
    info.pPrinterName = const_cast<LPWSTR>(name);
    info.pPortName = const_cast<LPWSTR>(u"LPT1:");
    info.pDriverName = const_cast<LPWSTR>(driver);
    info.pComment = const_cast<LPWSTR>(u"second floor");
    info.pLocation = const_cast<LPWSTR>(u"Room 2");
    info.pPrintProcessor = const_cast<LPWSTR>(u"WinPrint");
    info.pDevMode = const_cast<DEVMODEW*>(dm);
    info.Attributes = PRINTER_ATTRIBUTE_QUEUED;
    return info;
  }

  HANDLE AddLocal(const char16_t* name, const DEVMODEW* dm = nullptr,
                  const char16_t* driver = kDriver) {
    PRINTER_INFO_2W info = Info(name, dm, driver);
    HANDLE h = AddPrinterW(nullptr, 2, reinterpret_cast<LPBYTE>(&info));
    if (h) handles_.push_back(h);
    return h;
  }

  // Opens a printer with the access asked; null when refused (the last error says why).
  HANDLE Open(const char16_t* name, ACCESS_MASK access = PRINTER_ACCESS_USE) {
    PRINTER_DEFAULTSW def{nullptr, nullptr, access};
    HANDLE h = nullptr;
    if (!OpenPrinterW(const_cast<LPWSTR>(name), &h, &def)) return nullptr;
    handles_.push_back(h);
    return h;
  }

  // A sized query into a fresh buffer of exactly the size it asks for.
  template <class F>
  static std::vector<BYTE> Query(F&& call) {
    DWORD needed = 0;
    EXPECT_FALSE(call(nullptr, 0, &needed));
    std::vector<BYTE> buf(needed ? needed : 1);
    EXPECT_TRUE(call(buf.data(), needed, &needed)) << GetLastError();
    return buf;
  }

  std::string Root() const { return machine_.root(); }

  TestDevmode devmode_{};
  HANDLE office_ = nullptr;
  std::vector<HANDLE> handles_;
};

inline std::u16string W(const WCHAR* s) {
  return s ? std::u16string(s) : std::u16string(u"(null)");
}
// For messages: the text with anything outside ASCII as '?'.
inline std::string Utf16(const char16_t* s) {
  std::string out;
  for (; s && *s; ++s) out += *s < 128 ? static_cast<char>(*s) : '?';
  return out;
}

// Replaces `from` by `to` (same length) inside a file, in place, and puts its access and
// modification times back: only the change time tells the file was rewritten.
inline void RewriteInPlaceKeepingTimes(const std::string& path, const std::string& from,
                                const std::string& to) {
  ASSERT_EQ(from.size(), to.size());
  struct stat before {};
  ASSERT_EQ(::stat(path.c_str(), &before), 0);
  std::string text = vrax_test::TestMachine::ReadFile(path);
  size_t at = text.find(from);
  ASSERT_NE(at, std::string::npos) << from << " not in " << path;
  text.replace(at, from.size(), to);
  vrax_test::TestMachine::WriteFile(path, text);
  const struct timespec times[2] = {before.st_atim, before.st_mtim};
  ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
  struct stat after {};
  ASSERT_EQ(::stat(path.c_str(), &after), 0);
  ASSERT_EQ(after.st_size, before.st_size);
  ASSERT_EQ(after.st_ino, before.st_ino);
}

}  // namespace spool_test
