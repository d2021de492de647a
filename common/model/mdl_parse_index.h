// The parse index: what lets the statement loop of a file parse append to every list of the
// parse state and find block names, Judges by number and feature nodes without walking the
// lists. The lists stay the one truth: the index only mirrors them (tail pointers, hash tables
// of first entries) and may be dropped at any moment, after which every operation walks the
// lists as it would without it. It exists only while the statement loop of MdlParseModelFile /
// MdlParseModelBuffer runs, when the keyword handlers are the only writers of the state; a
// state built or edited by hand never has one. Never owns a record of the state, never keeps
// a key or tail that its list no longer holds, and never fails a parse by failing itself.
#pragma once

#include <cstddef>
#include <cstdint>

#include "common/model/mdl_parse.h"

// Gives the state an index over its lists as they stand (normally all empty). False when the
// index could not be allocated; the state then simply has none.
bool MdlOpenParseIndex(ModelParseState* state);
// Tells the index the size of the text the statement loop will read: the tables of block
// names and Judges start with room for about one block per kTextBytesPerBlock bytes instead
// of growing to it step by step. Only a size; no result depends on it.
void MdlIndexExpectText(ModelParseState* state, uint64_t bytes);
// Frees the state's index, if any. The lists are untouched.
void MdlCloseParseIndex(ModelParseState* state);
// True while the state has an index.
bool MdlHasParseIndex(const ModelParseState* state);

// ---- Appends: the end of the list from the index, else by a walk ----
void MdlIndexAppendRuleBlock(ModelParseState* state, int32_t kind, RuleBlock* block);
void MdlIndexAppendCommandString(ModelParseState* state, CommandStringEntry* entry);
void MdlIndexAppendFeature(ModelParseState* state, FeatureNode* node);
void MdlIndexAppendBlockName(ModelParseState* state, int32_t kind, BlockNameEntry* entry);
void MdlIndexAppendPaper(ModelParseState* state, PageOptionRecord* option, PaperEntry* entry);
// The last Exclusive record (null for an empty list), and the record that is last after the
// caller linked or unlinked records behind it.
ExclusiveRecord* MdlIndexLastExclusive(ModelParseState* state);
void MdlIndexSetLastExclusive(ModelParseState* state, ExclusiveRecord* last);

// ---- Lookups: false when the state has no index (the caller walks the list) ----
// The number of the first name entry of the kind whose name is the `length` bytes at name (0
// when none).
bool MdlIndexLookupBlockName(const ModelParseState* state, const char* name, size_t length,
                             int32_t kind, int32_t* number);
// The first Judge whose number equals the number as 16 bits, or null.
bool MdlIndexFindJudge(const ModelParseState* state, int32_t number, RuleBlock** judge);
// The first feature node of the UI item number, or null.
bool MdlIndexFindFeature(const ModelParseState* state, uint16_t uiItem, FeatureNode** node);
// The first feature node of the UI item number and base id, or null.
bool MdlIndexFindFeatureVariant(const ModelParseState* state, uint16_t uiItem, uint16_t baseId,
                                FeatureNode** node);

// Forgets every block name of the index (the name lists were emptied).
void MdlIndexClearBlockNames(ModelParseState* state);
// True when the state has an index and every entry of its name lists came through
// MdlIndexAppendBlockName as a block of the state's arena with its name behind it: the lists
// then hold nothing the C library must be given back, and may be dropped without a walk.
bool MdlIndexNamesInArena(const ModelParseState* state);

// Test hook: the next `count` allocations of the index succeed, every later one fails (the
// index is then dropped); -1 turns it off. Process-wide; for single-threaded tests only.
void MdlTestFailIndexAllocAfter(int32_t count);
