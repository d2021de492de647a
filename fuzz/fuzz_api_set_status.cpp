// libFuzzer target: arbitrary status ids, record versions, modes, API levels and record bytes
// through the exported VRAXDrvSetStatus on a handle of the sample printer. The record lies in a
// heap block of exactly the size the item's record has at that version (as the public headers
// lay it out), the change list is NULL or a heap block of exactly the level's 32 or 64 bytes, so a
// read or write past either is a finding. Besides sanitizer reports, a finding is: a failed set
// (-1) that leaves a mark in the change list or changes the settings, or a version query
// (mode 2, version above the item's) that changes them or answers anything but the version.
// Owns one temporary stand-in machine with the sample printer (the real UI library installed,
// which opening a handle asks for the printer's device mode) and one handle for the process.
//
// Input: bytes 0-1 the id (below 0xF000: an index into the status ids the build knows, else
// the raw value), byte 2 the version (0-4; 255: 0xFFFFFFFF), byte 3 the mode, byte 4 the level
// (1-16), byte 5 bit 0 a change list; the rest is the record after its version word.
// Seeds: fuzz/seeds/status*.seed (a set, a version query, a raw id).
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <sanitizer/lsan_interface.h>
#include <string>
#include <vector>

#include "common/items/dm_layout.h"
#include "exclude/api_internal.h"
#include "exclude/api_status_records.h"
#include "fuzz/fuzz_printer.h"
#include "tools/install/vrax_install.h"
#include "vraxapi.h"
#include "vxp/errors.h"
#include "vxp/machine.h"
#include "vxp/profile.h"
#include "vxp/spool.h"

namespace {

VRAXAPI_HANDLE g_handle = 0;
std::vector<uint32_t> g_ids;

void Check(bool ok, const char* what) {
  if (ok) return;
  std::fprintf(stderr, "finding: %s\n", what);
  std::abort();
}

void InstallPrinter() {
  char pattern[] = "/tmp/vrax-fuzz-setstatus.XXXXXX";
  ClosePrinter(FuzzInstallSamplePrinter(pattern, u"Sample", VRAX_UI_LIBRARY));
}

// The records of a single version that are not the common 32 bytes (the public headers).
struct FixedSize {
  uint32_t id;
  uint32_t size;
};
constexpr FixedSize kFixedSizes[] = {
    {VRAXAPI_STATUS_PRESET_FILE, sizeof(VRAXAPI_PRESET_RECORD)},
    {VRAXAPI_STATUS_USER_ID, VRAXAPI_JOB_TYPE_SIZE_V1},
    {VRAXAPI_STATUS_DRIVER_INFO, sizeof(VRAXAPI_DRIVER_INFO_RECORD)},
    {VRAXAPI_STATUS_COPY_PROTECT, sizeof(VRAXAPI_COPY_PROTECT_RECORD)},
    {VRAXAPI_STATUS_AUTHENTICATION, sizeof(VRAXAPI_AUTH_RECORD)},
    {VRAXAPI_STATUS_NETWORK_KEY, sizeof(VRAXAPI_NETWORK_KEY_RECORD)},
    {VRAXAPI_STATUS_TRAY_INFO, sizeof(VRAXAPI_TRAY_INFO_RECORD)},
};

// The size of the caller's record of id at version, as an application lays it out: the
// version's row of the item's version table (a version it does not know as its nearest one,
// a row without a size as the largest), the fixed records, else the common 32 bytes.
uint32_t RecordSize(uint32_t id, uint32_t version) {
  uint32_t rows = 0;
  if (const ApiRecordVersionRow* table = ApiFindRecordVersionTable(id, &rows); table && rows > 1) {
    uint32_t v = version == 0 ? 1 : version;
    if (v >= rows) v = rows - 1;
    if (table[v].size) return table[v].size;
    uint32_t largest = 0;
    for (uint32_t r = 0; r < rows; ++r) largest = table[r].size > largest ? table[r].size : largest;
    return largest;
  }
  for (const FixedSize& f : kFixedSizes)
    if (f.id == id) return f.size;
  return VRAXAPI_STATUS_RECORD_SIZE;
}

std::vector<uint8_t> Settings() {
  DriverContext* ctx = ApiContextFromHandle(g_handle);
  if (!ctx || !ctx->settings) return {};
  return std::vector<uint8_t>(ctx->settings, ctx->settings + DmGetSettingsSize());
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  InstallPrinter();
  VRAXAPI_INIT init{0, VRAXAPI_LEVEL_MAX};
  WritePrivateProfileStringW(u"VRAXAPI", u"VRAXAPIVer", u"16",
                             (vrax_install::DriverDirectory() + u"\\QX19D172.ini").c_str());
  // The handle lives as long as the process (closing it at exit would run after the
  // platform's own statics are gone): what opening it allocates is no leak.
  __lsan_disable();
  g_handle = VRAXDrvEnable("Sample");
  __lsan_enable();
  Check(g_handle != 0, "the sample printer's handle does not open");
  VRAXDrvInit(g_handle, &init);
  for (uint32_t id = 1; id <= kApiStatusIdMax; ++id) {
    if (id > 79 && id < 257) continue;
    g_ids.push_back(id);
  }
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 6) return 0;
  const uint32_t pick = uint32_t{data[0]} << 8 | data[1];
  const uint32_t id = pick < 0xF000 ? g_ids[pick % g_ids.size()] : pick;
  const uint32_t version = data[2] == 255 ? 0xFFFFFFFFu : data[2] % 5;
  const int32_t mode = static_cast<int8_t>(data[3]);
  const int32_t level = 1 + data[4] % VRAXAPI_LEVEL_MAX;
  const bool with_list = data[5] & 1;
  data += 6;
  size -= 6;

  VRAXAPI_INIT init{0, level};
  VRAXDrvInit(g_handle, &init);
  const size_t list_size = level < VRAXAPI_LEVEL_LONG_LISTS ? 32 : 64;
  const uint32_t record_size = RecordSize(id, version);

  std::unique_ptr<uint8_t[]> record(new uint8_t[record_size]);
  std::memset(record.get(), 0, record_size);
  std::memcpy(record.get(), &version, sizeof version);
  std::memcpy(record.get() + 4, data, size < record_size - 4 ? size : record_size - 4);
  std::unique_ptr<uint8_t[]> list;
  if (with_list) {
    list.reset(new uint8_t[list_size]);
    std::memset(list.get(), 0xA5, list_size);
  }

  const std::vector<uint8_t> before = Settings();
  const int32_t result = VRAXDrvSetStatus(g_handle, id, record.get(), list.get(), mode);
  if (result == -1) {
    if (list) {
      bool zero = true;
      for (size_t i = 0; i < list_size; ++i) zero = zero && list[i] == 0;
      // A refusal before any snapshot leaves the list as the caller gave it.
      bool untouched = true;
      for (size_t i = 0; i < list_size; ++i) untouched = untouched && list[i] == 0xA5;
      Check(zero || untouched, "a failed set left marks in the change list");
    }
    Check(Settings() == before, "a failed set changed the settings");
  }
  if (mode == 2 && result != -1) {
    const ApiItemRecord* item = ApiFindStatusItem(id);
    if (item && version > static_cast<uint32_t>(item->version)) {
      Check(result == item->version, "a version query answered something else");
      Check(Settings() == before, "a version query changed the settings");
    }
  }
  return 0;
}
