// The stand-in machine of a benchmark: a fresh temporary root with the sample printer installed
// from the built driver libraries the way vraxhost installs it (the generated UI resource
// modules and the help file that names the driver's language; the spooler has the driver set
// it up), and the printer opened. Owns the root, removed when the machine goes.
#pragma once

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>

#include "common/model/mdl_load.h"
#include "common/store/env_context_cache.h"
#include "tools/install/vrax_install.h"
#include "vxp/machine.h"
#include "vxp/spool.h"

struct BenchMachine {
  std::string root;
  HANDLE printer = nullptr;
  // `pattern` names the root for mkdtemp ("/tmp/vrax-bench-NAME.XXXXXX").
  explicit BenchMachine(const char16_t* printer_name, std::string pattern) {
    if (mkdtemp(pattern.data()) == nullptr || !VxpCreateMachine(pattern.c_str())) std::abort();
    root = pattern;
    VxpSetMachineRoot(root.c_str());
    vrax_install::Request req;
    req.printer = printer_name;
    req.files = vrax_install::BuildFiles(VRAX_GR_LIB, VRAX_UI_LIB, VRAX_EXC_LIB,
                                         VRAX_SOURCE_DIR "/data",
                                         VRAX_SOURCE_DIR "/data/QX19M170.VMD", VRAX_SPL_LIB,
                                         VRAX_UIRES_DIR);
    req.files.push_back({"", vrax_install::kHelpFile, vrax_install::kHelpContent});
    req.helpFile = vrax_install::kHelpFile;
    std::string what;
    if (vrax_install::InstallPrinter(req, what) != ERROR_SUCCESS) std::abort();
    // A printer in use was installed a while ago: the stand-in trusts a stored file's stamp to
    // keep its parse only once the file has stood unchanged for two seconds.
    std::this_thread::sleep_for(std::chrono::milliseconds(2100));
    std::u16string name = printer_name;
    PRINTER_DEFAULTSW pd{nullptr, nullptr, PRINTER_ALL_ACCESS};
    if (!OpenPrinterW(name.data(), &printer, &pd)) std::abort();
  }
  ~BenchMachine() {
    EnvPurgeContextCache(1);
    ClosePrinter(printer);
    MdlFreeModelCache();
    VxpSetMachineRoot(nullptr);
    std::error_code ignored;
    std::filesystem::remove_all(root, ignored);
  }
  BenchMachine(const BenchMachine&) = delete;
  BenchMachine& operator=(const BenchMachine&) = delete;
};
