// Stable text dumps of a parse state for the developer tool and the tests: header, features and
// options, command strings, command trees and font lists, the dropped statements (mdl_dump.cpp),
// Judges as code and rule blocks (mdl_dump_rules.cpp). Only reads the state; the same state always
// gives the same text (no addresses, no time, no locale), so a dump can serve as a golden file.
#pragma once

#include <cstdint>
#include <string>

struct ModelParseState;

// Appends printf-style text to out.
void MdlDumpPrintf(std::string* out, const char* format, ...)
    __attribute__((format(printf, 2, 3)));
// Appends a narrow text quoted, with `"`, `\` and bytes outside 0x20-0x7E escaped (\xNN), or
// the word null.
void MdlDumpQuoted(std::string* out, const char* text);

// Everything, in this order: header, features, command strings, command groups, font lists,
// Judges, rule blocks and Exclusive records.
void MdlDumpModel(const ModelParseState* state, std::string* out);
// mdl_dump.cpp
void MdlDumpHeader(const ModelParseState* state, std::string* out);
void MdlDumpFeatures(const ModelParseState* state, std::string* out);
void MdlDumpCommands(const ModelParseState* state, std::string* out);
// One line "FILE:LINE: reason" per dropped statement in file order, then, when the list was
// full, "FILE: N more dropped statements". Returns how many statements were dropped.
uint64_t MdlDumpDiagnostics(const ModelParseState* state, const char* file, std::string* out);
// mdl_dump_rules.cpp
void MdlDumpJudges(const ModelParseState* state, std::string* out);
void MdlDumpRuleBlocks(const ModelParseState* state, std::string* out);
