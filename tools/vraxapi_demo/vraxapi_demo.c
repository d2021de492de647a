/* The example program of the driver's programming interface, in plain C: what an application
 * writes to use it, and a start to copy from. It loads VRAXEXC.DLL from the driver folder of
 * the stand-in machine named by VRAX_MACHINE, resolves the exports by name and, on the printer
 * named on its command line:
 *   - checks the level, opens a handle and sets the level it was written for;
 *   - lists the supported status ids;
 *   - sets and reads back the paper size, the copies and duplex (the printer's rules may
 *     change what was set, so every set is read back);
 *   - copies the device mode, reads the last error and closes the handle;
 *   - runs a short settings session: a base configuration, one change the printer takes and
 *     one it refuses, printing the lines the session hands back.
 * Each call is printed with its answer. Exit status 0 when every call answered as documented,
 * 1 when one did not, 2 for a usage or loading error.
 *
 *   vraxapi_demo PRINTER [LEVEL]
 */
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "vraxapi.h"
#include "vxp/module.h"

/* Where the driver's files are installed on the machine. */
static const char16_t kLibraryPath[] =
    u"C:\\WINDOWS\\system32\\spool\\drivers\\x64\\3\\VRAXEXC.DLL";
/* Offsets of a few public fields in the device-mode copy. */
enum { kDmSizeOffset = 68, kDmDriverExtraOffset = 70, kDmDeviceNameChars = 32 };
/* The most list elements the demo takes from a capability list. */
enum { kListMax = 256 };

typedef struct Api {
  VRAXAPI_PFN_CheckAPIVer checkApiVer;
  VRAXAPI_PFN_Enable enable;
  VRAXAPI_PFN_Init init;
  VRAXAPI_PFN_GetCaps getCaps;
  VRAXAPI_PFN_SetStatus setStatus;
  VRAXAPI_PFN_GetStatus getStatus;
  VRAXAPI_PFN_GetDevmode getDevmode;
  VRAXAPI_PFN_GetLastError getLastError;
  VRAXAPI_PFN_Disable disable;
  VRAXEXC_PFN_GetExclusive getExclusive;
  VRAXEXC_PFN_FreeExclusive freeExclusive;
  VRAXEXC_PFN_SetCommandBase setCommandBase;
  VRAXEXC_PFN_UpdateCommand updateCommand;
  VRAXEXC_PFN_GetCommandChange getCommandChange;
} Api;

static FARPROC Resolve(HMODULE module, const char* name) {
  FARPROC fn = GetProcAddress(module, name);
  if (!fn) fprintf(stderr, "vraxapi_demo: %s is not exported\n", name);
  return fn;
}

static unsigned ReadU16(const unsigned char* p) { return (unsigned)(p[0] | (p[1] << 8)); }

/* The status ids set in a change list of `bytes` bytes, on one line. */
static void PrintChanges(const char* what, const uint8_t* list, int32_t bytes) {
  int32_t id;
  printf("%s changes:", what);
  for (id = 1; id <= 8 * bytes; ++id) {
    if (list[(id - 1) / 8] & (0x80u >> ((id - 1) % 8))) printf(" %d", (int)id);
  }
  printf("\n");
}

/* A value list of a capability: its count (0 when not offered, -1 on failure), at most
 * kListMax elements in values. */
static int32_t ValueList(const Api* api, VRAXAPI_HANDLE h, uint32_t id, uint32_t* values) {
  const int32_t count = api->getCaps(h, id, NULL);
  if (count <= 0 || count > kListMax) return count > kListMax ? -1 : count;
  return api->getCaps(h, id, values);
}

/* Paper size: a paper the printer lists other than the current one, set and read back. */
static int PaperSize(const Api* api, VRAXAPI_HANDLE h, int32_t listBytes) {
  VRAXAPI_PAPER_SIZE_RECORD now, set, back;
  uint32_t papers[kListMax];
  uint8_t changes[VRAXAPI_ITEM_LIST_MAX];
  int32_t count, i, answer;
  memset(&now, 0, sizeof now);
  if (api->getStatus(h, VRAXAPI_STATUS_PAPER_SIZE, &now, 1) != (int32_t)sizeof now) return 1;
  printf("paper size now: %u, %u x %u (0.1 mm)\n", (unsigned)now.paper, (unsigned)now.width,
         (unsigned)now.length);
  count = ValueList(api, h, VRAXAPI_CAPS_PAPERS, papers);
  printf("VRAXDrvGetCaps(PAPERS): %d\n", (int)count);
  if (count <= 0) return 1;
  memset(&set, 0, sizeof set);
  set.version = 1;
  set.paper = papers[0];
  for (i = 0; i < count; ++i) {
    if (papers[i] != now.paper && papers[i] != VRAXAPI_PAPER_CUSTOM) {
      set.paper = papers[i];
      break;
    }
  }
  memset(changes, 0, sizeof changes);
  answer = api->setStatus(h, VRAXAPI_STATUS_PAPER_SIZE, &set, changes, VRAXAPI_SET_APPLY);
  printf("VRAXDrvSetStatus(PAPER_SIZE, %u): %d\n", (unsigned)set.paper, (int)answer);
  if (!VRAXAPI_SET_SUCCEEDED(answer)) return 1;
  PrintChanges("paper size", changes, listBytes);
  memset(&back, 0, sizeof back);
  if (api->getStatus(h, VRAXAPI_STATUS_PAPER_SIZE, &back, 1) != (int32_t)sizeof back) return 1;
  printf("paper size reads: %u, %u x %u (0.1 mm)\n", (unsigned)back.paper,
         (unsigned)back.width, (unsigned)back.length);
  return 0;
}

/* Copies: three, or the most the printer takes when that is fewer. */
static int Copies(const Api* api, VRAXAPI_HANDLE h) {
  VRAXAPI_STATUS_RECORD set, back;
  const int32_t most = api->getCaps(h, VRAXAPI_CAPS_MAX_COPIES, NULL);
  int32_t answer;
  printf("VRAXDrvGetCaps(MAX_COPIES): %d\n", (int)most);
  if (most < 1) return 1;
  memset(&set, 0, sizeof set);
  set.version = 1;
  set.value = most < 3 ? (uint32_t)most : 3u;
  answer = api->setStatus(h, VRAXAPI_STATUS_COPIES, &set, NULL, VRAXAPI_SET_APPLY);
  printf("VRAXDrvSetStatus(COPIES, %u): %d\n", (unsigned)set.value, (int)answer);
  if (!VRAXAPI_SET_SUCCEEDED(answer)) return 1;
  memset(&back, 0, sizeof back);
  if (api->getStatus(h, VRAXAPI_STATUS_COPIES, &back, 1) != (int32_t)sizeof back) return 1;
  printf("copies read: %u\n", (unsigned)back.value);
  return 0;
}

/* Duplex: on with type 2. Whether the printer can print both sides (caps DUPLEX) and which
 * types its rules allow decide what is kept: the set may succeed with another type or with
 * duplex off, and only the read-back tells. */
static int Duplex(const Api* api, VRAXAPI_HANDLE h, int32_t listBytes) {
  VRAXAPI_DUPLEX_RECORD set, back;
  uint8_t changes[VRAXAPI_ITEM_LIST_MAX];
  const int32_t possible = api->getCaps(h, VRAXAPI_CAPS_DUPLEX, NULL);
  int32_t answer;
  printf("VRAXDrvGetCaps(DUPLEX): %d\n", (int)possible);
  if (possible < 0) return 1;
  memset(&set, 0, sizeof set);
  set.version = 1;
  set.type = 2;
  set.switchValue = 1;
  memset(changes, 0, sizeof changes);
  answer = api->setStatus(h, VRAXAPI_STATUS_DUPLEX, &set, changes, VRAXAPI_SET_APPLY);
  printf("VRAXDrvSetStatus(DUPLEX, type 2, on): %d\n", (int)answer);
  if (!VRAXAPI_SET_SUCCEEDED(answer)) return 1;
  PrintChanges("duplex", changes, listBytes);
  memset(&back, 0, sizeof back);
  if (api->getStatus(h, VRAXAPI_STATUS_DUPLEX, &back, 1) != (int32_t)sizeof back) return 1;
  printf("duplex reads: type %u, switch %u, margins %u / %u (0.1 mm)\n", (unsigned)back.type,
         (unsigned)back.switchValue, (unsigned)back.marginOdd, (unsigned)back.marginEven);
  return 0;
}

/* The device mode: its size first, then a copy; the copy names the printer. */
static void DeviceMode(const Api* api, VRAXAPI_HANDLE h) {
  static unsigned char devmode[VRAXAPI_DEVMODE_COPY_SIZE];
  const int32_t size = api->getDevmode(h, VRAXAPI_DEVMODE_REVALIDATE, NULL);
  printf("VRAXDrvGetDevmode(0x%x, NULL): %d\n", VRAXAPI_DEVMODE_REVALIDATE, (int)size);
  if (size != VRAXAPI_DEVMODE_COPY_SIZE) return;
  if (api->getDevmode(h, VRAXAPI_DEVMODE_REVALIDATE, devmode) == VRAXAPI_DEVMODE_COPY_SIZE) {
    char name[kDmDeviceNameChars + 1];
    int i;
    for (i = 0; i < kDmDeviceNameChars; ++i) {
      const unsigned c = ReadU16(devmode + 2 * i);
      name[i] = c == 0 ? '\0' : c < 0x80 ? (char)c : '?';
      if (c == 0) break;
    }
    name[kDmDeviceNameChars] = '\0';
    printf("device mode: dmDeviceName \"%s\" dmSize %u dmDriverExtra %u\n", name,
           ReadU16(devmode + kDmSizeOffset), ReadU16(devmode + kDmDriverExtraOffset));
  }
}

/* The lines a session step handed back, each printed on its own. */
static int PrintSessionChange(const Api* api, VRAXEXC_SESSION* s, int32_t size) {
  char* text;
  char* line;
  if (size <= 0) return 0;
  text = (char*)malloc((size_t)size);
  if (!text) return 1;
  if (api->getCommandChange(s, size, text, &size) != 0) {
    free(text);
    return 1;
  }
  for (line = text; *line;) {
    char* end = strstr(line, "\r\n");
    if (!end) break;
    *end = '\0';
    printf("  change: %s\n", line);
    line = end + 2;
  }
  free(text);
  return 0;
}

/* A settings session: the base names the four variables every base needs; then a change the
 * printer takes and one it refuses (the change list then sets the old value again). */
static int Session(const Api* api, const char* printer) {
  static const char kBase[] =
      "@PJL SET APLPAGESIZE = A4 \r\n"
      "@PJL SET APLPAGELAYOUT = PORTRAIT \r\n"
      "@PJL SET PAPER = SAME \r\n"
      "@PJL SET TRAY = ALL \r\n"
      "@PJL SET COPIES = 1 \r\n"
      "@PJL SET DUPLEX = OFF \r\n";
  static const char* const kUpdates[] = {
      "@PJL SET DUPLEX = ON \r\n",
      "@PJL SET COPIES = 100000 \r\n", /* above the highest count: refused */
  };
  int status = 0;
  size_t i;
  int32_t size = 0, answer;
  VRAXEXC_SESSION* s = api->getExclusive(printer);
  printf("ExcGetExclusive: %s\n", s ? "open" : "failed");
  if (!s) return 1;
  answer = api->setCommandBase(s, kBase, &size);
  printf("ExcSetCommandBase: %d\n", (int)answer);
  if (answer < 0) status = 1;
  else if (answer == 1) status |= PrintSessionChange(api, s, size);
  for (i = 0; i < sizeof kUpdates / sizeof kUpdates[0] && status == 0; ++i) {
    char shown[64];
    const size_t n = strcspn(kUpdates[i], "\r");
    memcpy(shown, kUpdates[i], n < sizeof shown ? n : sizeof shown - 1);
    shown[n < sizeof shown ? n : sizeof shown - 1] = '\0';
    answer = api->updateCommand(s, kUpdates[i], &size);
    printf("ExcUpdateCommand(%s): %d\n", shown, (int)answer);
    if (answer < 0) status = 1;
    else if (answer == 1) status |= PrintSessionChange(api, s, size);
  }
  api->freeExclusive(s);
  return status;
}

static int Run(const Api* api, const char* printer, int32_t level) {
  int status = 0;
  int32_t list_size, init_result, disabled;
  VRAXAPI_INIT init;
  VRAXAPI_HANDLE handle;
  const int32_t printer_level = api->checkApiVer(printer);
  printf("VRAXDrvCheckAPIVer: %d\n", (int)printer_level);
  if (printer_level <= 0) return 1;

  handle = api->enable(printer);
  /* The value itself means nothing to an application: only whether it is 0. */
  printf("VRAXDrvEnable: %s\n", handle ? "open" : "failed");
  if (!handle) return 1;

  /* Until this call the level in use is 3, whatever the printer offers. */
  init.reserved = 0;
  init.level = level;
  init_result = api->init(handle, &init);
  printf("VRAXDrvInit(%d): %d\n", (int)level, (int)init_result);
  if (init_result != VRAXAPI_DONE) status = 1;

  list_size = api->getCaps(handle, VRAXAPI_CAPS_SUPPORTED_STATUS, NULL);
  printf("VRAXDrvGetCaps(0, NULL): %d\n", (int)list_size);
  if (list_size == VRAXAPI_ITEM_LIST_SHORT || list_size == VRAXAPI_ITEM_LIST_LONG) {
    uint8_t list[VRAXAPI_ITEM_LIST_MAX];
    int32_t filled, id;
    memset(list, 0, sizeof list);
    filled = api->getCaps(handle, VRAXAPI_CAPS_SUPPORTED_STATUS, list);
    printf("VRAXDrvGetCaps(0, list): %d\nsupported status ids:", (int)filled);
    for (id = 1; id <= 8 * list_size; ++id) {
      if (list[(id - 1) / 8] & (0x80u >> ((id - 1) % 8))) printf(" %d", (int)id);
    }
    printf("\n");
    if (filled != list_size) status = 1;
  } else {
    status = 1;
    list_size = VRAXAPI_ITEM_LIST_SHORT;
  }

  status |= PaperSize(api, handle, list_size);
  status |= Copies(api, handle);
  status |= Duplex(api, handle, list_size);
  DeviceMode(api, handle);

  printf("VRAXDrvGetLastError: %d\n", (int)api->getLastError(handle));
  disabled = api->disable(handle);
  printf("VRAXDrvDisable: %d\n", (int)disabled);
  if (disabled != VRAXAPI_DONE) status = 1;

  status |= Session(api, printer);
  return status;
}

int main(int argc, char** argv) {
  int32_t level = VRAXAPI_LEVEL_MAX;
  HMODULE module;
  Api api;
  int status;
  if (argc < 2 || argc > 3 || !argv[1][0]) {
    fprintf(stderr, "usage: vraxapi_demo PRINTER [LEVEL]\n");
    return 2;
  }
  if (argc == 3) {
    char* end = NULL;
    const long value = strtol(argv[2], &end, 10);
    if (!end || *end || end == argv[2] || value < 0 || value > VRAXAPI_LEVEL_MAX) {
      fprintf(stderr, "vraxapi_demo: LEVEL is 0 to %d\n", VRAXAPI_LEVEL_MAX);
      return 2;
    }
    level = (int32_t)value;
  }
  if (!getenv("VRAX_MACHINE")) {
    fprintf(stderr, "vraxapi_demo: set VRAX_MACHINE to the machine folder\n");
    return 2;
  }
  module = LoadLibraryW(kLibraryPath);
  if (!module) {
    fprintf(stderr, "vraxapi_demo: VRAXEXC.DLL does not load\n");
    return 2;
  }
  /* Every export is looked up, so each missing one is reported. */
  api.checkApiVer = (VRAXAPI_PFN_CheckAPIVer)Resolve(module, "VRAXDrvCheckAPIVer");
  api.enable = (VRAXAPI_PFN_Enable)Resolve(module, "VRAXDrvEnable");
  api.init = (VRAXAPI_PFN_Init)Resolve(module, "VRAXDrvInit");
  api.getCaps = (VRAXAPI_PFN_GetCaps)Resolve(module, "VRAXDrvGetCaps");
  api.setStatus = (VRAXAPI_PFN_SetStatus)Resolve(module, "VRAXDrvSetStatus");
  api.getStatus = (VRAXAPI_PFN_GetStatus)Resolve(module, "VRAXDrvGetStatus");
  api.getDevmode = (VRAXAPI_PFN_GetDevmode)Resolve(module, "VRAXDrvGetDevmode");
  api.getLastError = (VRAXAPI_PFN_GetLastError)Resolve(module, "VRAXDrvGetLastError");
  api.disable = (VRAXAPI_PFN_Disable)Resolve(module, "VRAXDrvDisable");
  api.getExclusive = (VRAXEXC_PFN_GetExclusive)Resolve(module, "ExcGetExclusive");
  api.freeExclusive = (VRAXEXC_PFN_FreeExclusive)Resolve(module, "ExcFreeExclusive");
  api.setCommandBase = (VRAXEXC_PFN_SetCommandBase)Resolve(module, "ExcSetCommandBase");
  api.updateCommand = (VRAXEXC_PFN_UpdateCommand)Resolve(module, "ExcUpdateCommand");
  api.getCommandChange = (VRAXEXC_PFN_GetCommandChange)Resolve(module, "ExcGetCommandChange");
  if (!api.checkApiVer || !api.enable || !api.init || !api.getCaps || !api.setStatus ||
      !api.getStatus || !api.getDevmode || !api.getLastError || !api.disable ||
      !api.getExclusive || !api.freeExclusive || !api.setCommandBase || !api.updateCommand ||
      !api.getCommandChange) {
    status = 2;
  } else {
    status = Run(&api, argv[1], level);
  }
  FreeLibrary(module);
  return status;
}
