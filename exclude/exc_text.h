// The texts of the settings session: a growable ANSI buffer, the "@PJL SET" line forms, the
// formatting and parsing of values (from a variable's own value list or from the model's
// feature node), the comparison of configuration texts and the watermark command lines.
#pragma once

#include <cstdint>

#include "common/model/mdl_option_rules.h"

struct DriverContext;
struct ExcSession;
struct FeatureNode;

// A growable text: `length` bytes written; the block is zero-filled and grows by steps.
struct ExcText {
  int32_t capacity;
  int32_t length;
  char* text;
};
constexpr int32_t kExcTextStep = 4096;

// ---- The buffer (exc_text.cpp) ----
int ExcTextInit(ExcText* text);      // 0, or -1 with capacity 0
void ExcTextFree(ExcText* text);
int ExcTextReserve(ExcText* text, int32_t bytes);  // 0, or -1 and the text unchanged
int ExcTextAppend(ExcText* text, const char* string);
int ExcTextAppendChar(ExcText* text, char byte);

// ---- Values (exc_format.cpp) ----

// The feature node of an item: the first node of the item with base_id and a command pair,
// else the last with base_id, else the item's first node; null when none.
const FeatureNode* ExcFindFeatureNode(DriverContext* ctx, uint32_t item_id, uint32_t base_id);
// Formats value by the node and value type (kPjlType*, 4 two-state) into buffer: the needed
// size with the NUL (copied only when size holds it), 0 for no text.
int32_t ExcFormatModelValue(DriverContext* ctx, const FeatureNode* node, uint64_t value,
                            uint64_t value_type, int32_t size, char* buffer);
// The same from the variable's own list or range record. With a session, the linked settings
// must agree with its set slots.
int32_t ExcFormatOwnValue(const PjlVariable* var, uint64_t value, int32_t size, char* buffer,
                          ExcSession* session);
// Parses text by the node: 0 and the value, or -1 when the text is no value of the feature
// (unknown name, malformed or out-of-range number, zero scale). A string value is the text
// itself: value receives its address.
int ExcParseModelValue(DriverContext* ctx, const FeatureNode* node, uint64_t value_type,
                       const char* text, uint64_t* value);
// The same from the variable's own list or range record.
int ExcParseOwnValue(DriverContext* ctx, const PjlVariable* var, const char* text,
                     uint64_t* value);

// ---- Lines (exc_lines.cpp) ----
void ExcEmitSetLine(ExcText* text, const char* name, const char* value);
void ExcEmitListLine(ExcText* text, ExcSession* session, const PjlVariable* var, uint64_t value);
void ExcEmitNumberLine(ExcText* text, ExcSession* session, const PjlVariable* var,
                       uint64_t value);
// The configuration text of every set slot, in item order, NUL written and counted. -1 for a
// session without slots.
int ExcEmitAllLines(ExcText* text, ExcSession* session);
// The FORCEFEED line: 0 when an update line named FORCEFEED (the base value was restored when
// it differed), else 1 (the derived line appended when `append`).
int ExcAppendForceFeedLine(ExcText* text, ExcSession* session, const char* update, int append);
// The change list of new_text against base, with the caller's own update line.
void ExcDiffLines(ExcText* text, const char* base, const char* new_text, const char* update);
// The rewritten base text.
void ExcRebuildBase(ExcText* text, ExcSession* session, const char* base, const char* new_text,
                    const char* update);

// ---- Watermarks (exc_watermark.cpp) ----
// The command lines of the selected stamp; key 0 text stamps, non-zero image stamps.
// 0, or -1 without a context.
int ExcEmitWatermarkLines(ExcText* text, DriverContext* ctx, uint32_t key);

// ---- Appending formatted values (exc_format.cpp) ----
// Each formats into the text's free room (growing it when the formatter needs more) and
// returns the bytes it appended, without the NUL; 0 = nothing appended.
int32_t ExcAppendModelValue(ExcText* text, DriverContext* ctx, const FeatureNode* node,
                            uint64_t value, uint64_t value_type);
int32_t ExcAppendOwnValue(ExcText* text, const PjlVariable* var, uint64_t value,
                          ExcSession* session);
// The PJL value name of an own list or two-state value; entry (may be null) receives the
// matched value entry, null when nothing was appended.
int32_t ExcAppendListValue(ExcText* text, const PjlVariable* var, uint64_t value,
                           ExcSession* session, const PjlValueEntry** entry);
// The variable's name; a nameless row takes the name of the entry that matches value.
int32_t ExcAppendVariableName(ExcText* text, const PjlVariable* var, uint64_t value,
                              ExcSession* session);

// A string value is refused (no text) when it holds a byte that could end the quoted value or
// the line early, or start another command: '"', any control byte (CR, LF, ESC...) or DEL.
int ExcIsQuotableText(const char* text);
