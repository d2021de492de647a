// The programming interface's last-error record for code every build compiles (the
// bidirectional queries): the interface build translates the thread's error code and keeps it
// in the handle's ApiState, at any level; the other builds have no handles and record nothing.
#include "common/base/api_state.h"
#include "common/base/context.h"
#include "ui64/setup/common/inst_services.h"

#if defined(VRAX_BUILD_EXC)

const ApiErrorPair ApiWin32ErrorPairs[] = {
    {2, 200},  {7, 200},  {14, 201}, {10, 202}, {5, 200},  {103, 200}, {59, 200},
    {101, 200}, {102, 0}, {55, 200}, {56, 201}, {57, 200}, {8, 200},   {9, 200},
    {58, 200}, {60, 200}, {1, 200},  {6, 200},  {17, 200}, {18, 200},  {0, 0},
};

int32_t ApiTranslateThreadError(uint32_t thread_code) {
  for (const ApiErrorPair* p = ApiWin32ErrorPairs; p->threadCode != 0; ++p)
    if (p->threadCode == thread_code) return p->apiCode;
  return 200;
}

void ApiRecordLastError(DriverContext* ctx, DWORD error) {
  if (!ctx || !ctx->work) return;
  auto* state = static_cast<ApiState*>(ctx->work->apiHandleState);
  if (state) state->lastError = ApiTranslateThreadError(error);
}

#else

void ApiRecordLastError(DriverContext*, DWORD) {}

#endif
