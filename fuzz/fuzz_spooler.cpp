// libFuzzer target: arbitrary bytes as a printer's record file (printer.ini) and its data file
// (data.txt), then the spooler calls that read them: OpenPrinterW, GetPrinterW at every level,
// GetPrinterDataExW, EnumPrinterDataW and one write of printer data, with small buffers drawn
// from the input. An input is: 8 bytes of draws, 2 bytes (little-endian) for the length of the
// record, the record, then the data file. Any crash or sanitizer report is a finding. Owns one
// temporary stand-in machine with one driver and the printer "Fuzz".
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz/fuzz_input.h"
#include "vxp/file.h"
#include "vxp/errors.h"
#include "vxp/spool.h"

namespace {

std::string g_printer_dir;

void InstallPrinter() {
  const std::u16string dir = u"C:\\WINDOWS\\system32\\spool\\drivers\\x64\\";
  for (const char16_t* f : {u"VRAXGR.DLL", u"VRAXUI.DLL", u"MODEL.VMD"}) {
    char path[4096];
    if (VxpMapPath((dir + f).c_str(), path, sizeof path) == 0) std::abort();
    fuzz::PutFile(path, reinterpret_cast<const uint8_t*>("x"), 1);
  }
  DRIVER_INFO_3W d{};
  d.cVersion = 3;
  d.pName = const_cast<LPWSTR>(u"NORVANE Fuzz Driver");
  d.pEnvironment = const_cast<LPWSTR>(VXP_SPOOL_ENVIRONMENT);
  d.pDriverPath = const_cast<LPWSTR>(u"VRAXGR.DLL");
  d.pDataFile = const_cast<LPWSTR>(u"MODEL.VMD");
  d.pConfigFile = const_cast<LPWSTR>(u"VRAXUI.DLL");
  if (!AddPrinterDriverExW(nullptr, 3, reinterpret_cast<LPBYTE>(&d), APD_COPY_NEW_FILES))
    std::abort();
  PRINTER_INFO_2W info{};
  info.pPrinterName = const_cast<LPWSTR>(u"Fuzz");
  info.pPortName = const_cast<LPWSTR>(u"LPT1:");
  info.pDriverName = d.pName;
  HANDLE h = AddPrinterW(nullptr, 2, reinterpret_cast<LPBYTE>(&info));
  if (h == nullptr) std::abort();
  ClosePrinter(h);
}

// A sized query: first into a buffer of a drawn size, then into one of the size asked for.
template <class F>
void Sized(fuzz::Draw& draw, F&& call) {
  std::vector<BYTE> small(draw.Next() % 64 + 1);
  DWORD needed = 0;
  if (call(small.data(), static_cast<DWORD>(small.size()), &needed) || needed == 0 ||
      needed > (1u << 24))
    return;
  std::vector<BYTE> full(needed);
  call(full.data(), needed, &needed);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  std::string root = fuzz::MakeMachine("vrax-fuzz-spl");
  InstallPrinter();
  g_printer_dir = root + "/spooler/local/printers/FUZZ";
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::Draw draw(data, size, 8);
  if (size < 2) return 0;
  size_t record = (data[0] | (size_t(data[1]) << 8)) % (size - 1);
  data += 2;
  size -= 2;
  fuzz::PutFile(g_printer_dir + "/printer.ini", data, record);
  fuzz::PutFile(g_printer_dir + "/data.txt", data + record, size - record);

  HANDLE h = nullptr;
  PRINTER_DEFAULTSW def{nullptr, nullptr, PRINTER_ALL_ACCESS};
  if (!OpenPrinterW(const_cast<LPWSTR>(u"Fuzz"), &h, &def)) return 0;
  for (DWORD level : {1u, 2u, 4u, 5u, 7u, 8u, 9u}) {
    Sized(draw, [&](LPBYTE b, DWORD cb, LPDWORD n) { return GetPrinterW(h, level, b, cb, n); });
  }
  Sized(draw, [&](LPBYTE b, DWORD cb, LPDWORD n) {
    return GetPrinterDriverW(h, nullptr, 3, b, cb, n);
  });
  // Every value of the driver's key, by enumeration, then by name.
  WCHAR name[64];
  BYTE value[64];
  DWORD cb_name = 0, cb_data = 0, type = 0;
  EnumPrinterDataW(h, 0, name, 0, &cb_name, &type, value, 0, &cb_data);
  for (DWORD i = 0; i < 32; ++i) {
    DWORD name_size = draw.Next() % sizeof name, data_size = draw.Next() % sizeof value;
    DWORD r = EnumPrinterDataW(h, i, name, name_size, &cb_name, &type, value, data_size, &cb_data);
    if (r == ERROR_NO_MORE_ITEMS) break;
    // Both sizes 0 is the sizing call: it answers the largest sizes and fills no name.
    if (r != ERROR_SUCCESS || (name_size == 0 && data_size == 0)) continue;
    DWORD needed = 0;
    GetPrinterDataExW(h, u"PrinterDriverData", name, &type, value, draw.Next() % sizeof value,
                      &needed);
  }
  DWORD needed = 0;
  GetPrinterDataExW(h, u"PrinterDriverData", u"Fuzz", &type, value, sizeof value, &needed);
  // A write: the whole file is re-read, the value added and every value written back.
  DWORD written = draw.Next();
  SetPrinterDataExW(h, u"PrinterDriverData", u"Fuzz", draw.Next() % 12,
                    reinterpret_cast<BYTE*>(&written), draw.Next() % 5);
  ClosePrinter(h);
  return 0;
}
