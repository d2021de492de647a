// The table of open interface handles: the only way from the 32-bit value an application holds
// back to its DriverContext. A context's address does not fit in 32 bits, and an application
// may hand back a value it made up or one it already closed: both must be refused, never
// taken for some other open printer. Handles are a running counter passed through a keyed
// bijection of the 32-bit values, so they never repeat while the counter has not gone round,
// and a guessed or neighbouring value is unlikely to name an open handle.
#include <mutex>
#include <random>
#include <unordered_map>

#include "exclude/api_internal.h"

namespace {

// More open handles than any application keeps; a runaway caller gets 0 instead of memory.
constexpr size_t kMaxOpenHandles = 1u << 16;

struct HandleTable {
  std::mutex lock;  // guards everything below
  std::unordered_map<uint32_t, DriverContext*> byHandle;
  std::unordered_map<const DriverContext*, uint32_t> byContext;
  uint32_t counter = 0;
  uint32_t key = 0;
  bool seeded = false;
};

HandleTable& Table() {
  static HandleTable table;
  return table;
}

uint32_t RandomKey() {
  try {
    std::random_device device;
    return device();
  } catch (...) {
    // No entropy source: the address of the table still differs between processes.
    return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(&Table()) >> 4) ^ 0x5BD1E995u;
  }
}

// Each step (xor, odd multiply, xor-shift) is invertible, so distinct counters give distinct
// handles.
uint32_t Scramble(uint32_t value, uint32_t key) {
  value ^= key;
  value *= 0x9E3779B1u;
  value ^= value >> 15;
  value *= 0x85EBCA77u;
  value ^= value >> 13;
  return value;
}

}  // namespace

uint32_t ApiRegisterHandle(DriverContext* ctx) {
  if (!ctx) return 0;
  HandleTable& t = Table();
  std::lock_guard<std::mutex> hold(t.lock);
  if (t.byContext.count(ctx) || t.byHandle.size() >= kMaxOpenHandles) return 0;
  if (!t.seeded) {
    t.key = RandomKey();
    t.counter = RandomKey();
    t.seeded = true;
  }
  uint32_t handle = 0;
  // Only a counter that has gone all the way round can meet an open handle again.
  do {
    handle = Scramble(t.counter++, t.key);
  } while (handle == 0 || t.byHandle.count(handle));
  t.byHandle.emplace(handle, ctx);
  t.byContext.emplace(ctx, handle);
  return handle;
}

DriverContext* ApiUnregisterHandle(uint32_t handle) {
  if (handle == 0) return nullptr;
  HandleTable& t = Table();
  std::lock_guard<std::mutex> hold(t.lock);
  auto it = t.byHandle.find(handle);
  if (it == t.byHandle.end()) return nullptr;
  DriverContext* ctx = it->second;
  t.byHandle.erase(it);
  t.byContext.erase(ctx);
  return ctx;
}

DriverContext* ApiContextFromHandle(uint32_t handle) {
  if (handle == 0) return nullptr;
  HandleTable& t = Table();
  std::lock_guard<std::mutex> hold(t.lock);
  auto it = t.byHandle.find(handle);
  return it == t.byHandle.end() ? nullptr : it->second;
}

uint32_t ApiHandleFromContext(const DriverContext* ctx) {
  if (!ctx) return 0;
  HandleTable& t = Table();
  std::lock_guard<std::mutex> hold(t.lock);
  auto it = t.byContext.find(ctx);
  return it == t.byContext.end() ? 0 : it->second;
}

ApiTemporaryHandle::ApiTemporaryHandle(DriverContext* ctx) : handle_(0), owned_(false) {
  handle_ = ApiHandleFromContext(ctx);
  if (handle_ == 0) {
    handle_ = ApiRegisterHandle(ctx);
    owned_ = handle_ != 0;
  }
}

ApiTemporaryHandle::~ApiTemporaryHandle() {
  if (owned_) ApiUnregisterHandle(handle_);
}
