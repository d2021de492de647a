// Command strings of the model: the job start, page start and page end groups, expanded into
// the text bodies of the job stream's header and trailer records.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

struct DriverContext;
struct CommandBranch;
struct OptionCommandRecord;

// Where the walk writes. With a null `out` only `count` moves (the measuring walk); otherwise
// bytes are appended to *out. Both walks go through the same emitters, so they count alike.
struct GrTextSink {
  std::string* out = nullptr;
  size_t count = 0;
  bool overflow = false;  // the text passed kGrMaxCommandText: the walk fails
};
constexpr size_t kGrMaxCommandText = size_t{1} << 20;

// Each has the text-generator contract of the job stream: measure with (ctx, 0, nullptr, &len),
// then write at most len bytes (plus a terminating zero) with (ctx, len, buffer, &written).
// Measuring answers 1 when the walk wrote at least one byte, 0 for an empty group; writing
// answers the walk's result. Negative: failure.
int32_t GrExpandJobStart(DriverContext* ctx, uint32_t size, char* buffer, uint32_t* out_length);
int32_t GrExpandPageStart(DriverContext* ctx, uint32_t size, char* buffer, uint32_t* out_length);
int32_t GrExpandPageEnd(DriverContext* ctx, uint32_t size, char* buffer, uint32_t* out_length);
// The same for any group. The measuring call walks once and keeps the text for this thread;
// the writing call for the same context and group copies it, so both calls give the same bytes
// whatever changed between them (the clock, printer data, files).
int32_t GrExpandGroup(DriverContext* ctx, const CommandBranch* branch, uint32_t size,
                      char* buffer, uint32_t* out_length);

// The walk. branch: an ImgBranch of the relocated image; first: an ImgCommandHead. The result
// is that of the last node walked; -1 for a node of an unknown kind, a GroupType node whose
// item or feature is missing, a String item without text, or nesting past the model's limit.
int32_t GrExpandBranch(DriverContext* ctx, const void* branch, GrTextSink* out);
int32_t GrExpandNodes(DriverContext* ctx, const void* first, GrTextSink* out);
int32_t GrExpandOption(DriverContext* ctx, const void* node, GrTextSink* out);

// Appends bytes as they are (model texts).
void GrEmitText(GrTextSink* out, const char* text, size_t n);
// prefix (command->firstCommand), text, suffix (secondCommand); a null command writes the text
// alone. Always 0.
int32_t GrEmitAffixed(const OptionCommandRecord* command, const char* text, size_t n,
                      GrTextSink* out);
// "@PJL SET <key> = <value> " CR LF; nothing without a value. Always 0.
int32_t GrEmitPjlLine(const char* key, const char* value, GrTextSink* out);
// Every byte below 0x20, 0x7F and '"' becomes a blank, so a text from outside the model can
// neither end the line nor start another printer command. The length is kept.
void GrPjlCleanText(char* bytes, size_t n);
