// Command strings of the model: the job start, page start and page end groups, expanded into
// the text bodies of the job stream's header and trailer records.
#pragma once

#include <cstdint>

struct DriverContext;

// Each has the text-generator contract of the job stream: measure with (ctx, 0, nullptr, &len),
// then write at most len bytes (plus a terminating zero) with (ctx, len, buffer, &written).
// Negative: failure.
int32_t GrExpandJobStart(DriverContext* ctx, uint32_t size, char* buffer, uint32_t* out_length);
int32_t GrExpandPageStart(DriverContext* ctx, uint32_t size, char* buffer, uint32_t* out_length);
int32_t GrExpandPageEnd(DriverContext* ctx, uint32_t size, char* buffer, uint32_t* out_length);
