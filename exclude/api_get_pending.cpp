// Routines of the shared checks and the capability handlers that the status GET handlers call.
// Placeholder until the checks and the capability handlers are built: no load-share choice is
// offered, no colour field has per-object variants, no macro list answers.
#include "exclude/api_caps.h"
#include "exclude/api_checks.h"

void ApiCopyLoadShareTable(ApiLoadShareRow out[kApiLoadShareRows]) {
  constexpr ApiLoadShareRow kRows[kApiLoadShareRows] = {{0, 0, 0}, {0, 16, 0}, {1, 1, 0},
                                                        {1, 17, 0}, {2, 2, 0}, {3, 18, 0}};
  for (int32_t i = 0; i < kApiLoadShareRows; ++i) out[i] = kRows[i];
}

uint16_t ApiMapObjectField(DriverContext*, uint16_t field, uint32_t) { return field; }

int32_t ApiCapsPrintMacros(DriverContext*, uint32_t, void*) { return 0; }

int32_t ApiCapsBalanceMacros(DriverContext*, uint32_t, void*) { return 0; }
