// The per-handle state of the driver's programming interface, kept in the WorkBlock's
// apiHandleState of a context opened through the interface. Allocated zero-filled when the
// handle opens and freed when it closes; a context the interface did not open has none.
#pragma once

#include <cstddef>
#include <cstdint>

// Status ids run 1-79 and 257-269; the constraint array holds one block per id up to the
// highest, whatever level is in use, so a raised level never writes past it.
constexpr uint32_t kApiStatusIdMax = 269;
constexpr uint32_t kApiConstraintPairsPerId = 8;
constexpr size_t kApiConstraintPairs = size_t{kApiStatusIdMax} * kApiConstraintPairsPerId;

// The hidden and greyed state of one setting item a status item watches.
struct ApiConstraintPair {
  int32_t hidden;
  int32_t greyed;
};
static_assert(sizeof(ApiConstraintPair) == 8);

// Capability ids whose count pass the handle remembers: 1-127 at slots 0-126, 257-282 after.
constexpr uint32_t kApiListCountLowIds = 127;
constexpr uint32_t kApiListCountHighFirst = 257;
constexpr uint32_t kApiListCountHighLast = 282;
constexpr uint32_t kApiListCountSlots =
    kApiListCountLowIds + (kApiListCountHighLast - kApiListCountHighFirst + 1);

// The answer of the caller's last count pass (null buffer) of one capability id.
struct ApiListCount {
  int32_t count;
  int32_t recorded;  // 0: no count pass yet
};

struct ApiState {
  // kApiConstraintPairs pairs; the block of status id n starts at (n - 1) * 8.
  ApiConstraintPair* constraints;
  uint8_t* savedSettings;    // a whole SettingsBuffer image
  uint32_t savedSettingsSize;
  int32_t lastError;
  int32_t listIndex;         // the chapter row the last list action stored
  uint32_t handle;           // the handle this state belongs to
  // A capability list's fill pass writes no more than the caller's count pass answered: the
  // caller sized its buffer from that answer, and the lists may have grown since.
  ApiListCount listCounts[kApiListCountSlots];
  const void* listBuffer;    // the caller's buffer of the fill pass in progress
  int32_t listCapacity;      // elements it holds
  int32_t listCapacitySet;   // 0: no caller's limit applies now
  int32_t capsDepth;         // capability calls in progress; inner ones are the handlers' own
};

// Thread error code -> interface error code, ended by {0, 0}; a code not listed gives 200.
// Defined with ApiRecordLastError (ui64/setup/common/api_last_error.cpp), interface build only.
struct ApiErrorPair {
  uint32_t threadCode;
  int32_t apiCode;
};
extern const ApiErrorPair ApiWin32ErrorPairs[];
// The interface code of a thread error code.
int32_t ApiTranslateThreadError(uint32_t thread_code);
