// The all-capabilities snapshot of VRAXDrvGetCaps: one record with the answers of every
// capability item of the supported status items, built by asking each item through the
// exported VRAXDrvGetCaps on the caller's handle (so the dispatcher's checks, its list capacity
// memory and its last-error rules hold for every item), and freed again on request.
//
// The record's address travels in the 32-bit answer, so the record is mapped below 2 GB and
// the answer is positive. The free call trusts nothing the caller hands back: it frees only a
// record this file answered and has not freed, and only the blocks it allocated for it (kept
// in the registry, not read from the record, which the caller may have written to).
#include "exclude/api_caps_snapshot.h"

#include <sys/mman.h>

#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <type_traits>
#include <vector>

#include "exclude/api_internal.h"

namespace {

using Snapshot = VRAXAPI_CAPS_SNAPSHOT;

// ---- The walk: groups of capability items, each asked when its status item is supported ----

enum class Kind : uint8_t { kNone, kScalar, kPair, kList };

struct Step {
  uint16_t caps;     // capability id, 0 ends the group
  uint16_t field;    // the scalar, the pair, or the list's count
  uint16_t pointer;  // the list's pointer
  uint16_t size;     // the pair's bytes, or the list's element bytes
  Kind kind;
  uint8_t minLevel;  // asked only from this level on
};

template <class T>
constexpr uint16_t ElementSize(T*) {
  return sizeof(T);
}

#define SNAP_SCALAR(n) Step{n, offsetof(Snapshot, caps##n), 0, 0, Kind::kScalar, 0}
#define SNAP_PAIR(n) \
  Step{n, offsetof(Snapshot, caps##n), 0, sizeof(Snapshot::caps##n), Kind::kPair, 0}
#define SNAP_LIST(n)                                                                      \
  Step{n, offsetof(Snapshot, caps##n##Count), offsetof(Snapshot, caps##n),                \
       ElementSize(static_cast<decltype(Snapshot::caps##n)>(nullptr)), Kind::kList, 0}

constexpr Step From(Step s, uint8_t level) {
  s.minLevel = level;
  return s;
}

// Group flags.
constexpr uint8_t kGated = 0x1;      // the rest only when the first item answers non-zero
constexpr uint8_t kEmptyFails = 0x2; // a list with nothing to offer fails the group

constexpr size_t kGroupSteps = 7;

struct Group {
  uint16_t status;
  uint8_t minLevel;  // the groups of the later levels: none at level 5 and below
  uint8_t flags;
  Step steps[kGroupSteps];
};

constexpr uint8_t kLongLists = VRAXAPI_LEVEL_LONG_LISTS;

// In the order asked; the fields of an item belong to exactly one step.
constexpr Group kGroups[] = {
    {1, 0, 0, {SNAP_SCALAR(1)}},
    {2, 0, 0, {SNAP_LIST(2), SNAP_LIST(3)}},
    {3, 0, 0, {SNAP_LIST(4), SNAP_LIST(5), From(SNAP_LIST(127), 16)}},
    {4, 0, 0, {SNAP_LIST(6), SNAP_LIST(7)}},
    {5, 0, 0, {SNAP_SCALAR(8), From(SNAP_LIST(107), 14)}},
    {6, 0, 0, {SNAP_SCALAR(9)}},
    {7, 0, 0,
     {SNAP_LIST(10), SNAP_LIST(11), SNAP_LIST(12), SNAP_PAIR(13), SNAP_PAIR(14),
      From(SNAP_PAIR(124), 16), From(SNAP_PAIR(125), 16)}},
    {8, 0, 0, {SNAP_LIST(15), SNAP_LIST(16)}},
    {9, 0, 0, {SNAP_SCALAR(17)}},
    {10, 0, 0, {SNAP_LIST(18)}},
    {11, 0, 0, {SNAP_SCALAR(19), SNAP_PAIR(20), SNAP_PAIR(21)}},
    {12, 0, 0, {SNAP_SCALAR(22)}},
    {13, 0, 0, {SNAP_SCALAR(23)}},
    {14, 0, 0, {SNAP_SCALAR(24), From(SNAP_LIST(105), 14), From(SNAP_LIST(106), 14)}},
    {15, 0, 0,
     {SNAP_SCALAR(25), SNAP_SCALAR(26), SNAP_SCALAR(27), SNAP_SCALAR(28), SNAP_SCALAR(29),
      From(SNAP_LIST(103), 14), From(SNAP_LIST(104), 14)}},
    {16, 0, 0, {SNAP_LIST(30)}},
    // The watermark lists only when watermarks are usable, and then never empty.
    {17, 0, kGated | kEmptyFails, {SNAP_SCALAR(31), SNAP_LIST(32), SNAP_LIST(33)}},
    {18, 0, kGated,
     {SNAP_SCALAR(34), SNAP_SCALAR(35), SNAP_SCALAR(36), SNAP_SCALAR(37), SNAP_SCALAR(38)}},
    {19, 0, 0, {SNAP_LIST(39)}},
    {20, 0, 0, {SNAP_LIST(40)}},
    {21, 0, 0, {SNAP_LIST(41)}},
    {22, 0, 0, {SNAP_SCALAR(42)}},
    {23, 0, 0, {SNAP_SCALAR(43)}},
    {24, 0, 0, {SNAP_SCALAR(44)}},
    {25, 0, 0, {SNAP_LIST(45)}},
    {26, 0, 0, {SNAP_SCALAR(46)}},
    {27, 0, 0, {SNAP_LIST(47)}},
    {28, 0, 0, {SNAP_SCALAR(48), From(SNAP_SCALAR(101), 14), From(SNAP_SCALAR(102), 14)}},
    {29, 0, 0, {SNAP_SCALAR(49)}},
    {30, 0, 0, {SNAP_SCALAR(50)}},
    {31, 0, 0, {SNAP_SCALAR(51)}},
    {32, 0, 0, {SNAP_SCALAR(52)}},
    {33, 0, 0, {SNAP_SCALAR(53)}},
    {34, 0, 0, {SNAP_LIST(54)}},
    {35, 0, 0, {SNAP_SCALAR(55)}},
    {13, 0, 0, {SNAP_LIST(56)}},
    {36, 0, 0, {SNAP_SCALAR(57)}},
    // From here on, level 6 and above.
    {20, kLongLists, 0, {SNAP_LIST(66)}},
    {21, kLongLists, 0, {SNAP_LIST(67)}},
    {38, kLongLists, 0, {SNAP_SCALAR(60)}},
    {257, kLongLists, 0, {SNAP_SCALAR(257)}},
    {39, kLongLists, 0, {SNAP_LIST(61)}},
    {40, kLongLists, 0, {SNAP_SCALAR(62), SNAP_SCALAR(258), SNAP_SCALAR(259)}},
    {41, kLongLists, 0, {SNAP_SCALAR(63), SNAP_SCALAR(260), SNAP_SCALAR(261)}},
    {42, kLongLists, 0, {SNAP_SCALAR(64), SNAP_SCALAR(262), SNAP_SCALAR(263)}},
    {43, kLongLists, 0, {SNAP_SCALAR(65), SNAP_SCALAR(264), SNAP_SCALAR(265)}},
    {258, kLongLists, 0, {SNAP_SCALAR(270)}},
    {259, kLongLists, 0, {SNAP_LIST(266), SNAP_LIST(267)}},
    {260, kLongLists, 0, {SNAP_LIST(268), SNAP_LIST(269)}},
    {261, kLongLists, 0, {SNAP_LIST(271), SNAP_LIST(272)}},
    {45, kLongLists, 0, {SNAP_SCALAR(69)}},
    {263, kLongLists, 0, {SNAP_SCALAR(273)}},
    {264, kLongLists, 0, {SNAP_SCALAR(274), SNAP_LIST(275)}},
    {46, kLongLists, 0, {SNAP_SCALAR(70)}},
    {47, kLongLists, 0, {SNAP_SCALAR(71)}},
    {48, kLongLists, 0, {SNAP_SCALAR(72)}},
    {49, kLongLists, 0, {SNAP_SCALAR(73)}},
    {50, kLongLists, 0, {SNAP_SCALAR(74)}},
    {51, kLongLists, 0, {SNAP_LIST(75)}},
    {19, kLongLists, 0, {SNAP_SCALAR(76)}},
    {16, kLongLists, 0, {SNAP_LIST(77)}},
    {16, kLongLists, 0, {SNAP_SCALAR(78)}},
    {47, kLongLists, 0, {SNAP_SCALAR(79)}},
    {52, kLongLists, 0, {SNAP_SCALAR(80)}},
    {53, kLongLists, 0, {SNAP_SCALAR(81)}},
    {54, kLongLists, 0, {SNAP_SCALAR(82)}},
    {55, kLongLists, 0, {SNAP_SCALAR(84)}},
    {56, kLongLists, 0, {SNAP_LIST(85), SNAP_LIST(86)}},
    {57, kLongLists, 0, {SNAP_SCALAR(87)}},
    {58, kLongLists, 0, {SNAP_SCALAR(88)}},
    {59, kLongLists, 0, {SNAP_SCALAR(89), SNAP_SCALAR(90), SNAP_SCALAR(91)}},
    {60, kLongLists, 0, {SNAP_LIST(92)}},
    {61, kLongLists, 0, {SNAP_LIST(93)}},
    {62, kLongLists, 0, {SNAP_SCALAR(94)}},
    {63, kLongLists, 0, {SNAP_SCALAR(95)}},
    {64, kLongLists, 0, {SNAP_SCALAR(96)}},
    {65, kLongLists, 0, {SNAP_SCALAR(97)}},
    {66, kLongLists, 0, {SNAP_SCALAR(98)}},
    {67, kLongLists, 0, {SNAP_SCALAR(99), SNAP_SCALAR(100)}},
    {68, kLongLists, 0, {SNAP_SCALAR(108), SNAP_LIST(109)}},
    {69, kLongLists, 0, {SNAP_SCALAR(110)}},
    {70, kLongLists, 0, {SNAP_SCALAR(111)}},
    {71, kLongLists, kGated,
     {SNAP_SCALAR(112), SNAP_SCALAR(113), SNAP_SCALAR(114), SNAP_SCALAR(115),
      SNAP_SCALAR(116)}},
    {72, kLongLists, 0, {SNAP_SCALAR(117)}},
    {73, kLongLists, 0, {SNAP_SCALAR(118)}},
    {74, kLongLists, 0, {SNAP_SCALAR(119)}},
    {75, kLongLists, 0, {SNAP_SCALAR(120)}},
    {76, kLongLists, 0, {SNAP_SCALAR(121)}},
    {77, kLongLists, 0, {SNAP_SCALAR(122)}},
    {78, kLongLists, 0, {SNAP_SCALAR(123)}},
    {10, kLongLists, 0, {SNAP_SCALAR(83)}},
    {265, kLongLists, 0, {SNAP_SCALAR(276)}},
    {266, kLongLists, 0, {SNAP_LIST(277)}},
    {267, kLongLists, 0, {SNAP_LIST(278), SNAP_LIST(279)}},
    {268, kLongLists, 0, {SNAP_SCALAR(280)}},
    {269, kLongLists, 0, {SNAP_LIST(281), SNAP_LIST(282)}},
    {79, kLongLists, 0, {SNAP_SCALAR(126)}},
};

#undef SNAP_SCALAR
#undef SNAP_PAIR
#undef SNAP_LIST

// The walk asks every list and pair of the public tables, with their element widths.
struct PublicItem {
  uint16_t caps;
  uint16_t size;
};
constexpr PublicItem kPublicLists[] = {
#define SNAP_PUBLIC(n, kind, bytes) {n, bytes},
    VRAXAPI_CAPS_LISTS(SNAP_PUBLIC)
#undef SNAP_PUBLIC
};
constexpr PublicItem kPublicPairs[] = {
#define SNAP_PUBLIC(n, bytes) {n, 2 * (bytes)},
    VRAXAPI_CAPS_PAIRS(SNAP_PUBLIC)
#undef SNAP_PUBLIC
};

template <size_t N>
constexpr bool WalkAsksExactly(const PublicItem (&table)[N], Kind kind) {
  size_t seen = 0;
  for (const Group& group : kGroups) {
    for (const Step& step : group.steps) {
      if (step.caps == 0 || step.kind != kind) continue;
      bool listed = false;
      for (const PublicItem& item : table) listed = listed || (item.caps == step.caps &&
                                                                item.size == step.size);
      if (!listed) return false;
      ++seen;
    }
  }
  return seen == N;
}
static_assert(WalkAsksExactly(kPublicLists, Kind::kList));
static_assert(WalkAsksExactly(kPublicPairs, Kind::kPair));

// ---- Memory ----

// The record lives below 2 GB so its address is a positive 32-bit answer.
constexpr uintptr_t kAnswerLimit = uintptr_t{1} << 31;
#if !(defined(__x86_64__) && defined(MAP_32BIT))
constexpr uintptr_t kLowHint = uintptr_t{1} << 28;
#endif

thread_local int t_failAllocation = 0;
thread_local int t_allocations = 0;

bool AllocationFails() {
  ++t_allocations;
  if (t_failAllocation <= 0 || t_allocations != t_failAllocation) return false;
  t_failAllocation = 0;
  return true;
}

Snapshot* MapLowRecord() {
  if (AllocationFails()) return nullptr;
#if defined(__x86_64__) && defined(MAP_32BIT)
  void* p = mmap(nullptr, sizeof(Snapshot), PROT_READ | PROT_WRITE,
                 MAP_PRIVATE | MAP_ANONYMOUS | MAP_32BIT, -1, 0);
#else
  void* p = mmap(reinterpret_cast<void*>(kLowHint), sizeof(Snapshot), PROT_READ | PROT_WRITE,
                 MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
#endif
  if (p == MAP_FAILED) return nullptr;
  const uintptr_t at = reinterpret_cast<uintptr_t>(p);
  // The hint is only a hint: an address the answer cannot carry is no record.
  if (at == 0 || at + sizeof(Snapshot) > kAnswerLimit) {
    munmap(p, sizeof(Snapshot));
    return nullptr;
  }
  return static_cast<Snapshot*>(p);  // anonymous pages come zero-filled
}

// A snapshot and every block allocated for it, as this file made them.
struct Live {
  Snapshot* record = nullptr;
  std::vector<void*> blocks;
};

void Release(Live& live) {
  for (void* block : live.blocks) std::free(block);
  live.blocks.clear();
  if (live.record) munmap(live.record, sizeof(Snapshot));
  live.record = nullptr;
}

// The live snapshots, guarded by g_registryLock. A static object, so the library's unload
// frees the registry itself; a snapshot the application never freed stays its own.
std::mutex g_registryLock;
std::vector<Live> g_registry;

bool Register(Live& live) {
  std::lock_guard<std::mutex> guard(g_registryLock);
  try {
    g_registry.push_back(std::move(live));
  } catch (...) {
    return false;
  }
  return true;
}

bool Unregister(const void* address, Live* out) {
  std::lock_guard<std::mutex> guard(g_registryLock);
  auto it = std::find_if(g_registry.begin(), g_registry.end(),
                         [&](const Live& live) { return live.record == address; });
  if (it == g_registry.end()) return false;
  *out = std::move(*it);
  g_registry.erase(it);
  return true;
}

// ---- Building ----

class Builder {
 public:
  Builder(uint32_t handle, VRAXAPI_PFN_GetCaps query) : handle_(handle), query_(query) {}

  Live& live() { return live_; }

  // The record and the status-item list; false when the snapshot cannot be made at all.
  bool Begin() {
    live_.record = MapLowRecord();
    if (!live_.record) return false;
    const int32_t size = query_(handle_, VRAXAPI_CAPS_SUPPORTED_STATUS, nullptr);
    if (size <= 0 || size > static_cast<int32_t>(kApiMaskBytes)) return false;
    // Always the full mask size: the walk reads the bit of every group's status id.
    auto* bits = static_cast<uint8_t*>(Allocate(kApiMaskBytes));
    if (!bits) return false;
    if (query_(handle_, VRAXAPI_CAPS_SUPPORTED_STATUS, bits) < 1) return false;
    live_.record->statusBits = bits;
    statusBytes_ = static_cast<uint32_t>(size);
    return true;
  }

  void Walk(int32_t level) {
    for (const Group& group : kGroups) {
      if (level < group.minLevel || !Supported(group.status)) continue;
      AskGroup(group, level);
    }
  }

 private:
  void* Allocate(size_t bytes) {
    if (AllocationFails()) return nullptr;
    void* block = std::calloc(1, bytes);
    if (!block) return nullptr;
    try {
      live_.blocks.push_back(block);
    } catch (...) {
      std::free(block);
      return nullptr;
    }
    return block;
  }

  bool Supported(uint32_t status) const {
    const uint32_t byte = (status - 1) / 8;
    if (status == 0 || byte >= statusBytes_) return false;
    return (live_.record->statusBits[byte] & (0x80u >> ((status - 1) % 8))) != 0;
  }

  uint8_t* Field(uint16_t offset) { return reinterpret_cast<uint8_t*>(live_.record) + offset; }

  // One failing list ends its own group only; the fields after it stay 0.
  void AskGroup(const Group& group, int32_t level) {
    for (size_t i = 0; i < kGroupSteps && group.steps[i].caps != 0; ++i) {
      const Step& step = group.steps[i];
      if (level < step.minLevel) continue;
      if (step.kind == Kind::kScalar) {
        const int32_t answer = query_(handle_, step.caps, nullptr);
        memcpy(Field(step.field), &answer, sizeof answer);
        if ((group.flags & kGated) && i == 0 && answer == 0) return;
      } else if (step.kind == Kind::kPair) {
        AskPair(step);
      } else if (!AskList(step, (group.flags & kEmptyFails) != 0)) {
        return;
      }
    }
  }

  // The two numbers the item writes; nothing of a failed item is kept.
  void AskPair(const Step& step) {
    uint8_t pair[8] = {};
    if (query_(handle_, step.caps, pair) == -1) memset(pair, 0, sizeof pair);
    memcpy(Field(step.field), pair, step.size);
  }

  // A count pass, a block of that many elements, a fill pass bounded by it. False (the count
  // field -1, no pointer) when the list cannot be read.
  bool AskList(const Step& step, bool empty_fails) {
    int32_t count = query_(handle_, step.caps, nullptr);
    if (count == 0 && !empty_fails) return true;
    void* block = nullptr;
    if (count > 0) block = Allocate(static_cast<size_t>(count) * step.size);
    int32_t filled = block ? query_(handle_, step.caps, block) : -1;
    if (filled < 1) {
      const int32_t failed = VRAXAPI_CAPS_LIST_FAILED;
      memcpy(Field(step.field), &failed, sizeof failed);
      return false;
    }
    // A list that grew between the passes was cut to the count pass: never claim more
    // elements than the block holds.
    filled = std::min(filled, count);
    memcpy(Field(step.field), &filled, sizeof filled);
    memcpy(Field(step.pointer), &block, sizeof block);
    return true;
  }

  uint32_t handle_;
  VRAXAPI_PFN_GetCaps query_;
  uint32_t statusBytes_ = 0;
  Live live_;
};

}  // namespace

void ApiFailSnapshotAllocation(int n) {
  t_failAllocation = n;
  t_allocations = 0;
}

int32_t ApiLiveSnapshotCount() {
  std::lock_guard<std::mutex> guard(g_registryLock);
  return static_cast<int32_t>(g_registry.size());
}

int32_t ApiBuildCapsSnapshotWith(DriverContext* ctx, VRAXAPI_PFN_GetCaps query) {
  if (!ctx || !query) return 0;
  const uint32_t handle = ApiHandleFromContext(ctx);
  Builder builder(handle, query);
  t_allocations = 0;
  bool ok = handle != 0 && builder.Begin();
  Snapshot* record = builder.live().record;
  if (ok) {
    builder.Walk(ApiGetLevel());
    ok = Register(builder.live());  // the registry owns it from here
  }
  if (!ok) {
    Release(builder.live());
    ApiSetContextLastError(ctx, VRAXAPI_ERR_FAILED);
    return 0;
  }
  // Below kAnswerLimit by construction: a positive answer.
  return static_cast<int32_t>(reinterpret_cast<uintptr_t>(record));
}

int32_t ApiBuildCapsSnapshot(DriverContext* ctx, void*) {
  return ApiBuildCapsSnapshotWith(ctx, VRAXDrvGetCaps);
}

int32_t ApiFreeCapsSnapshot(DriverContext* ctx, void* buffer) {
  if (!buffer) return 1;
  Live live;
  if (!Unregister(buffer, &live)) {
    ApiSetContextLastError(ctx, VRAXAPI_ERR_NULL_RECORD);
    return -1;
  }
  Release(live);
  return 1;
}
