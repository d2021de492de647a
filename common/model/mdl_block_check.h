// The check of the features of two-block items (mdltool check): every option of a feature whose
// item's value map has a portrait and a landscape block needs the option of the same stored
// value in the other block, or that choice is refused while the other block is in force.
#pragma once

#include <cstdint>
#include <string>

struct ModelParseState;

// Appends one line per feature and block that lacks options, "FILE: FEATURE lacks the
// landscape options NAME..." (or portrait), and one line per option that neither block of the
// item's map knows. Returns the number of missing and unknown options (0: nothing appended).
uint64_t MdlCheckTwoBlockOptions(const ModelParseState* state, const char* file,
                                 std::string* out);
