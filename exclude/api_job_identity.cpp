// The interface's way to the job-information plug-in: the two self-bracketed transfers of the
// plug-in client, and the fetch of one value with a load of its own (for callers that have a
// printer but no context). The plug-in is optional and not ours: a missing file, export,
// interface or session is a normal answer, nothing is shown and no error is recorded. Never
// trusts a size the plug-in reports beyond the buffer it goes into; every copy of a value is
// wiped before its memory is released, and no value is ever logged.
#include "exclude/api_support.h"

#include "common/base/jc_interface.h"
#include "common/items/cap_switches.h"
#include "common/store/env_memory.h"
#include "common/store/env_paths.h"
#include "ui64/setup/common/inst_services.h"
#include "ui64/setup/common/plg_jobinfo_module.h"
#include "vxp/memory.h"
#include "vxp/module.h"
#include "vxp/spool.h"

namespace {

// The interface versions asked for, in order; 0 ends the list.
constexpr uint16_t kInterfaceVersions[] = {static_cast<uint16_t>(kJcVersionItems), 0};
// A value the plug-in claims to need more than this for is taken as broken, not allocated for.
constexpr DWORD kMaxValueBytes = 64 * 1024;

struct KindCapacity {
  uint32_t kind;
  uint32_t bytes;
};
constexpr KindCapacity kCapacities[] = {
    {1, 18}, {2, 34}, {3, 18}, {4, 18}, {5, 34}, {6, 130}, {7, 18}, {8, 18},
};
constexpr uint32_t kOtherKindBytes = sizeof(WCHAR);

void Wipe(void* p, size_t n) {
  volatile auto* b = static_cast<volatile unsigned char*>(p);
  for (size_t i = 0; i < n; ++i) b[i] = 0;
}

// Everything one fetch holds, given back in reverse order at whatever step it stopped.
struct PluginSession {
  PlgJcModule m;
  JcItemsTable* table = nullptr;
  HANDLE link = nullptr;
  bool linked = false;
  ~PluginSession() {
    if (linked && table->close) table->close(link);
    if (m.dispose && table) m.dispose(table);
    PlgJcReleaseModule(&m);
  }
};

}  // namespace

DWORD ApiJcReadItems(DriverContext* ctx, uint32_t kind_mask) {
  return CapIsExtInterfaceOn() ? PlgJcReadItemsOnce(ctx, kind_mask) : 0;
}

DWORD ApiJcWriteItems(DriverContext* ctx, uint32_t kind_mask) {
  return CapIsExtInterfaceOn() ? PlgJcWriteItemsOnce(ctx, kind_mask) : 0;
}

uint32_t ExcGetJobControlCapacity(uint32_t kind) {
  for (const KindCapacity& c : kCapacities)
    if (c.kind == kind) return c.bytes;
  return kOtherKindBytes;
}

int32_t ExcGetJobControlValue(HANDLE printer, uint32_t kind, uint32_t form, WCHAR* buffer,
                              size_t buffer_chars) {
  if (!printer || !buffer || buffer_chars == 0) return 0;
  PluginSession s;
  if (!PlgJcLoadModule(printer, &s.m)) return 0;
  const PFN_JCGetInterface get = s.m.get;
  for (const uint16_t* v = kInterfaceVersions; *v && !s.table; ++v) {
    void* table = nullptr;
    // A plug-in that says yes without a table has granted nothing.
    if (get(*v, &table) == 0 && table) s.table = static_cast<JcItemsTable*>(table);
  }
  if (!s.table || !s.table->open || !s.table->getItem) return 0;
  if (s.table->open(s.m.info->pPrinterName, &s.link) != 0) return 0;
  s.linked = true;

  DWORD needed = 0;
  const DWORD sized = s.table->getItem(s.link, kind, form, nullptr, 0, &needed);
  if (sized == kJcNoValue || needed == 0) return 0;

  // The caller's buffer may be smaller than the kind's field; never write past either.
  size_t capacity_chars = ExcGetJobControlCapacity(kind) / sizeof(WCHAR);
  if (capacity_chars > buffer_chars) capacity_chars = buffer_chars;
  const size_t capacity = capacity_chars * sizeof(WCHAR);
  DWORD got = 0;
  if (needed <= capacity) {
    // Cleared first, so a value shorter than its field is ended whatever the plug-in wrote.
    Wipe(buffer, capacity);
    s.table->getItem(s.link, kind, form, buffer, needed, &got);
  } else {
    // A value larger than the field goes through a block of its own size and is cut. A block
    // that cannot be had is a failure: answering 1 would pass an unread value off as read.
    if (needed > kMaxValueBytes) return 0;
    auto* block = static_cast<unsigned char*>(EnvAllocZeroed(static_cast<int32_t>(needed)));
    if (!block) return 0;
    s.table->getItem(s.link, kind, form, block, needed, &got);
    for (size_t i = 0; i < capacity; ++i) reinterpret_cast<unsigned char*>(buffer)[i] = block[i];
    Wipe(block, needed);
    EnvFreeMemory(block);
  }
  buffer[capacity_chars - 1] = 0;
  return 1;
}
