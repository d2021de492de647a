// The example program of the driver's programming interface: what an application writes to
// use it. It loads VRAXEXC.DLL from the driver folder of the stand-in machine named by
// VRAX_MACHINE, resolves the exports by name and runs one session on the printer named on its
// command line (level check, open, init, the supported status ids, the device mode, the last
// error, close), printing each call with its result. Exit status 0 when every call answered
// as documented, 1 when one did not, 2 for a usage or loading error.
//
//   vraxapi_demo PRINTER [LEVEL]
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "vraxapi.h"
#include "vxp/module.h"

namespace {

// Where the driver's files are installed on the machine.
constexpr char16_t kLibraryPath[] = u"C:\\WINDOWS\\system32\\spool\\drivers\\x64\\3\\VRAXEXC.DLL";
// The device-mode recipe the demo asks for: the handle's current settings.
constexpr int32_t kDevmodeCurrentSettings = 0x4;
// Offsets of a few public fields in the device-mode copy.
constexpr size_t kDmSizeOffset = 68;
constexpr size_t kDmDriverExtraOffset = 70;
constexpr size_t kDmDeviceNameChars = 32;

struct Exports {
  VRAXAPI_PFN_CheckAPIVer checkApiVer;
  VRAXAPI_PFN_Enable enable;
  VRAXAPI_PFN_Init init;
  VRAXAPI_PFN_GetCaps getCaps;
  VRAXAPI_PFN_GetDevmode getDevmode;
  VRAXAPI_PFN_GetLastError getLastError;
  VRAXAPI_PFN_Disable disable;
};

template <class Fn>
bool Resolve(HMODULE module, const char* name, Fn& fn) {
  fn = reinterpret_cast<Fn>(GetProcAddress(module, name));
  if (!fn) std::fprintf(stderr, "vraxapi_demo: %s is not exported\n", name);
  return fn != nullptr;
}

uint16_t ReadU16(const unsigned char* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }

// The device name of the copy (wide, at the start of the public part) as plain text.
std::string DeviceName(const unsigned char* devmode) {
  std::string name;
  for (size_t i = 0; i < kDmDeviceNameChars; ++i) {
    const uint16_t c = ReadU16(devmode + 2 * i);
    if (c == 0) break;
    name += c < 0x80 ? static_cast<char>(c) : '?';
  }
  return name;
}

int Run(const Exports& api, const char* printer, int32_t level) {
  int status = 0;
  const int32_t printer_level = api.checkApiVer(printer);
  std::printf("VRAXDrvCheckAPIVer: %d\n", printer_level);
  if (printer_level <= 0) return 1;

  const VRAXAPI_HANDLE handle = api.enable(printer);
  // The value itself means nothing to an application: only whether it is 0.
  std::printf("VRAXDrvEnable: %s\n", handle ? "open" : "failed");
  if (!handle) return 1;

  const VRAXAPI_INIT init = {0, level};
  const int32_t init_result = api.init(handle, &init);
  std::printf("VRAXDrvInit(%d): %d\n", level, init_result);
  if (init_result != 1) status = 1;

  const int32_t list_size = api.getCaps(handle, VRAXAPI_CAPS_SUPPORTED_STATUS, nullptr);
  std::printf("VRAXDrvGetCaps(0, NULL): %d\n", list_size);
  if (list_size == VRAXAPI_ITEM_LIST_SHORT || list_size == VRAXAPI_ITEM_LIST_LONG) {
    unsigned char list[VRAXAPI_ITEM_LIST_MAX] = {};
    const int32_t filled = api.getCaps(handle, VRAXAPI_CAPS_SUPPORTED_STATUS, list);
    std::printf("VRAXDrvGetCaps(0, list): %d\nsupported status ids:", filled);
    for (int32_t id = 1; id <= 8 * list_size; ++id) {
      if (list[(id - 1) / 8] & (0x80u >> ((id - 1) % 8))) std::printf(" %d", id);
    }
    std::printf("\n");
    if (filled != list_size) status = 1;
  } else {
    status = 1;
  }

  const int32_t devmode_size = api.getDevmode(handle, kDevmodeCurrentSettings, nullptr);
  std::printf("VRAXDrvGetDevmode(0x%x, NULL): %d\n", kDevmodeCurrentSettings, devmode_size);
  if (devmode_size == VRAXAPI_DEVMODE_COPY_SIZE) {
    unsigned char devmode[VRAXAPI_DEVMODE_COPY_SIZE] = {};
    const int32_t copied = api.getDevmode(handle, kDevmodeCurrentSettings, devmode);
    std::printf("VRAXDrvGetDevmode(0x%x, buffer): %d\n", kDevmodeCurrentSettings, copied);
    if (copied == VRAXAPI_DEVMODE_COPY_SIZE) {
      std::printf("device mode: dmDeviceName \"%s\" dmSize %u dmDriverExtra %u\n",
                  DeviceName(devmode).c_str(), ReadU16(devmode + kDmSizeOffset),
                  ReadU16(devmode + kDmDriverExtraOffset));
    }
  }

  std::printf("VRAXDrvGetLastError: %d\n", api.getLastError(handle));
  const int32_t disabled = api.disable(handle);
  std::printf("VRAXDrvDisable: %d\n", disabled);
  if (disabled != 1) status = 1;
  return status;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2 || argc > 3 || !argv[1][0]) {
    std::fprintf(stderr, "usage: vraxapi_demo PRINTER [LEVEL]\n");
    return 2;
  }
  int32_t level = VRAXAPI_LEVEL_MAX;
  if (argc == 3) {
    char* end = nullptr;
    const long value = std::strtol(argv[2], &end, 10);
    if (!end || *end || value < 0 || value > VRAXAPI_LEVEL_MAX) {
      std::fprintf(stderr, "vraxapi_demo: LEVEL is 0 to %d\n", VRAXAPI_LEVEL_MAX);
      return 2;
    }
    level = static_cast<int32_t>(value);
  }
  if (!std::getenv("VRAX_MACHINE")) {
    std::fprintf(stderr, "vraxapi_demo: set VRAX_MACHINE to the machine folder\n");
    return 2;
  }
  HMODULE module = LoadLibraryW(kLibraryPath);
  if (!module) {
    std::fprintf(stderr, "vraxapi_demo: VRAXEXC.DLL does not load\n");
    return 2;
  }
  Exports api = {};
  // Every export is looked up, so each missing one is reported.
  bool resolved = true;
  resolved &= Resolve(module, "VRAXDrvCheckAPIVer", api.checkApiVer);
  resolved &= Resolve(module, "VRAXDrvEnable", api.enable);
  resolved &= Resolve(module, "VRAXDrvInit", api.init);
  resolved &= Resolve(module, "VRAXDrvGetCaps", api.getCaps);
  resolved &= Resolve(module, "VRAXDrvGetDevmode", api.getDevmode);
  resolved &= Resolve(module, "VRAXDrvGetLastError", api.getLastError);
  resolved &= Resolve(module, "VRAXDrvDisable", api.disable);
  const int status = resolved ? Run(api, argv[1], level) : 2;
  FreeLibrary(module);
  return status;
}
