// Installing the driver on the stand-in machine the way a printer installer does: the driver
// files copied into the driver folder under their Windows names, the driver record, then a
// local printer with its port; the spooler has the driver set the printer up. Shared by
// vraxhost and the tests.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "vxp/spl.h"
#include "vxp/spool.h"
#include "vxp/types.h"

namespace vrax_install {

inline constexpr char16_t kDefaultDriver[] = u"NORVANE VX-C4500 VRAX";
inline constexpr char16_t kModelFile[] = u"QX19M170.VMD";     // sample model description
inline constexpr char16_t kDefaultsIni[] = u"QX19D172.ini";   // shipped defaults
inline constexpr char16_t kInstallerIni[] = u"QXINST.INI";    // the model registry's source
inline constexpr char16_t kResourceModule[] = u"QX19R1us.DLL";  // UI strings, language "us"
// The generated UI resource modules (a build's uires folder): both languages and the second
// module; they carry their pictures.
inline constexpr char16_t kResourceModules[3][13] = {u"QX19R1us.DLL", u"QX19R1fr.DLL",
                                                    u"QX19C1XX.DLL"};
inline constexpr char16_t kPortName[] = u"LPT1:";
// The driver's help file, English ("us" before the extension): the install names it in the
// printer data and takes the printer's display language from it. The stand-in has no help
// viewer, so its content is a placeholder.
inline constexpr char16_t kHelpFile[] = u"QX19R1us.HLP";
inline constexpr char kHelpContent[] = "VRAX printer driver help\r\n";

// One file for the driver folder: copied from a Linux file, or written from `content` when
// `source` is empty.
struct DriverFile {
  std::string source;
  std::u16string name;
  std::string content;
};

struct Request {
  std::u16string printer;
  std::u16string driver = kDefaultDriver;
  std::vector<DriverFile> files;  // everything the driver folder receives
  std::u16string graphicsFile = u"VRAXGR.DLL";
  std::u16string uiFile = u"VRAXUI.DLL";
  std::u16string dataFile = kModelFile;
  std::u16string helpFile;  // empty: the driver has no help file
  bool replace = false;     // remove a printer of the same name first
};

// The spool library's name in the driver folder: the renderer looks it up under this name
// beside itself.
inline constexpr char16_t kSpoolLibraryFile[] = VXP_SPOOL_LIBRARY_FILE;

// The files of a build: the three libraries, then the model description (at kModelFileIndex)
// and those data files of `data_dir` that exist (defaults ini, installer ini, the shipped
// settings files *.vsb, *.vst, *.vsd, *.vsq), the UI resource modules, last the spool library
// (spl_lib). The UI resource modules are those generated into `uires_dir` when it holds them,
// else the English strings of `data_dir` (strings_us.res) as the "us" module alone.
inline constexpr size_t kModelFileIndex = 3;
std::vector<DriverFile> BuildFiles(const std::string& gr_lib, const std::string& ui_lib,
                                   const std::string& exc_lib, const std::string& data_dir,
                                   const std::string& model_path, const std::string& spl_lib,
                                   const std::string& uires_dir = std::string());

// The driver folder of the current machine ("C:\...\drivers\x64\3"), empty when unknown.
std::u16string DriverDirectory();

// The public default device mode of this driver build (for tests that store one themselves).
void FillPublicDefaults(DEVMODEW& dm, const char16_t* printer);

// ERROR_SUCCESS when the spooler would take the name; else ERROR_INVALID_PRINTER_NAME with
// the reason in `why` (empty, longer than kMaxPrinterNameChars, or holding a character the
// spooler reserves: ',' and '\\' separate server and option parts, control characters).
inline constexpr size_t kMaxPrinterNameChars = 220;
DWORD CheckPrinterName(const std::u16string& name, std::string& why);

// Installs driver and printer once the name passed CheckPrinterName (nothing is placed
// otherwise), the way a printer installer does: the files into the driver folder, the driver
// record (AddPrinterDriverW), then the printer (AddPrinterW with no device mode, so that the
// spooler raises the driver's initialise event and stores the default device mode the driver
// gives). The model description is checked by the caller (vrax_model_check.h), so that this
// library links no build of the common library. Returns ERROR_SUCCESS, or an error code with
// what failed.
DWORD InstallPrinter(const Request& request, std::string& what);

// Stores the device mode (its dmSize + dmDriverExtra bytes) as the default of the printer
// open with administer access: GetPrinterW level 2, then SetPrinterW with it. ERROR_SUCCESS
// or the spooler's error.
DWORD SetDefaultDevmode(HANDLE printer, DEVMODEW* devmode);

}  // namespace vrax_install
