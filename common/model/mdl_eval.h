// The Judge evaluator and the rule state built on it: the stack machine that runs compiled
// Judge code against a context's settings, the hide, grey and lock answers of features and
// options, the node that currently applies to an item, and the hide and grey state of
// property-sheet controls. Owns the per-context operand stack (in the WorkBlock). Reads the
// shared image only; writes settings only in the one save-and-restore of
// MdlGetEffectiveFeatureNode. Never writes outside the operand stack, never reads code past
// the image (or the size a caller gave), and never reads an image record through a typed
// pointer (records may sit at offsets that are only even).
#pragma once

#include <cstdint>

#include "common/items/itm_ids.h"
#include "vxp/types.h"

struct DriverContext;
struct JudgeCode;
struct ExclusiveRecord;
struct FeatureNode;
struct PageDesc;
struct ControlDesc;

// ---- Limits ----
// Entries of a context's operand stack. A Judge keeps at most 127 values pending (the
// compiler's check), so two nested evaluations always fit.
constexpr int32_t kMdlEvalStackEntries = 256;
// Evaluations running at once on one context (a pseudo-item whose rule evaluates Judges
// itself). A deeper one answers 0, so a rule that reads itself cannot recurse without end.
constexpr int32_t kMdlEvalMaxNesting = 8;

// ---- Pseudo-item ranges the evaluator computes instead of reading the settings ----
constexpr uint16_t kMdlCorePseudoFirst = kItmId_wdmJudgeHookCore00;
constexpr uint16_t kMdlCorePseudoLast = kItmId_wdmJudgeHookCore031;
constexpr uint32_t kMdlFrontFuncPreviewBit = 0x100;

// The control of QLX_IDC_OTHERS_CHOICE_EMFSPOOL: hidden whatever the rules say.
constexpr uint16_t kMdlEmfSpoolControlId = 2478;

// Tests of MdlFindVisibleFeatureVariant.
constexpr uint32_t kMdlTestHide = 0x1;
constexpr uint32_t kMdlTestGrey = 0x2;

// Control state word: bits 0-1 hide state, bits 2-3 grey state.
constexpr uint16_t kMdlControlHideMask = 0x3;
constexpr uint16_t kMdlControlGreyShift = 2;
constexpr uint16_t kMdlControlGreyMask = 0xC;

// ---- Operand stack ----
// Allocates the context's stack zero-filled and sets the depth to 0: 0, or -1 without memory
// or without a work block. A stack already there is kept (and emptied).
int32_t MdlAllocEvalStack(DriverContext* ctx);
// Frees the stack; the context evaluates nothing afterwards. Null is ignored.
void MdlFreeEvalStack(DriverContext* ctx);
// Pushes the value: the new depth, or -1 (nothing written) when the stack is missing or full.
int32_t MdlPushOperand(DriverContext* ctx, int32_t value);
// Pops the top value; 0 (depth unchanged) when the stack is missing or empty.
int32_t MdlPopOperand(DriverContext* ctx);

// ---- Evaluator ----
// Runs a Judge of the context's image: the value its end instruction pops. 0 for null code,
// a context without a stack, code that does not lie in the context's image, an unknown item,
// a stack fault (overflow, underflow below the evaluation's start), code without an end
// instruction, or an evaluation nested deeper than kMdlEvalMaxNesting. The depth is back at
// its start value afterwards in every case.
int32_t MdlEvalJudge(const JudgeCode* code, DriverContext* ctx);
// The same for code of a known byte size wherever it lies (tests, tools, compiled programs
// not yet in an image). No instruction beyond code_bytes is read.
int32_t MdlEvalJudgeCode(const JudgeCode* code, uint64_t code_bytes, DriverContext* ctx);
// The value of a core Judge hook pseudo-item (1419-1450); 0 for the hooks without a rule.
int32_t MdlEvalCoreJudgeHook(DriverContext* ctx, uint32_t item_id);

// A replacement for the three pseudo-item dispatchers (capability rules, feature-module hooks,
// core hooks), so tests can give pseudo-items values and rules that evaluate Judges. Null
// restores the real dispatchers. Process-wide; tests only.
using MdlPseudoItemHook = int32_t (*)(DriverContext* ctx, uint16_t item_id);
void MdlTestSetPseudoItemHook(MdlPseudoItemHook hook);

// ---- Rules of a feature (option id 0: the feature as a whole) ----
// 1 when the record's hide Judge (option 0) or the option's Item entry hide Judge holds; 0
// for a null record, an option without an Item entry, or a missing Judge.
int32_t MdlEvalHideJudge(const ExclusiveRecord* record, uint32_t option_id, DriverContext* ctx);
// The same with the grey Judges.
int32_t MdlEvalGrayJudge(const ExclusiveRecord* record, uint32_t option_id, DriverContext* ctx);
// The same with the lock Judges.
int32_t MdlEvalLockJudge(const ExclusiveRecord* record, uint32_t option_id, DriverContext* ctx);
// The answers above for the node's Exclusive record; 0 without node or record.
int32_t MdlIsOptionHidden(const FeatureNode* node, uint32_t option_id, DriverContext* ctx);
int32_t MdlIsOptionGrayed(const FeatureNode* node, uint32_t option_id, DriverContext* ctx);
int32_t MdlIsOptionLocked(const FeatureNode* node, uint32_t option_id, DriverContext* ctx);

// ---- Effective node of an item ----
// The item's node when no selected test (kMdlTestHide, kMdlTestGrey, feature level) holds on
// it; else the first node of the feature list with the item id and base id 0 on which none
// holds; null when there is none or the item has no node.
const FeatureNode* MdlFindVisibleFeatureVariant(uint32_t item_id, DriverContext* ctx,
                                                uint32_t tests);
// common/model/mdl_query.h; declared here too, for the inline form below (that header speaks
// of one build at a time).
const FeatureNode* MdlGetFeatureNode(uint32_t item_id, const DriverContext* ctx);
// The visible variant of the custom size width or length while wdmInputFreeSizeType is 1 (its
// value is restored, but it stays marked changed).
const FeatureNode* MdlGetFreeSizeFeatureNode(uint32_t item_id, DriverContext* ctx);
// The custom size width and length: the items whose node depends on the settings.
inline bool MdlIsFreeSizeItem(uint32_t item_id) {
  return item_id == kItmId_vdmPaperFreeSizeWidth || item_id == kItmId_vdmPaperFreeSizeLength;
}
// The node that applies now: MdlGetFreeSizeFeatureNode for the custom size width and length,
// MdlGetFeatureNode for every other id. Inline: the item walks ask it for every row.
inline const FeatureNode* MdlGetEffectiveFeatureNode(uint32_t item_id, DriverContext* ctx) {
  if (MdlIsFreeSizeItem(item_id)) return MdlGetFreeSizeFeatureNode(item_id, ctx);
  return MdlGetFeatureNode(item_id, ctx);
}
// The effective node of the item at that position of the context's item table; null for a
// position outside the table.
const FeatureNode* MdlGetFeatureNodeAt(DriverContext* ctx, int32_t position);

// ---- Control state (the page engine) ----
// 1 when the number is not 0, a feature has it and its feature-level hide Judge holds.
int32_t MdlIsItemHidden(DriverContext* ctx, uint32_t ui_number);
// 0 without node; 1 for the EMF spool control; else the feature-level hide Judge, and for a
// list feature whose feature is not hidden the hide Judge of the option with the control id.
int32_t MdlGetControlHideState(DriverContext* ctx, const FeatureNode* node,
                               uint32_t control_id);
// Raises event 3; a module that handled it, or a control without node, leaves the answer in
// the control's grey bits. Otherwise the feature-level grey Judge, then (list features) the
// option's; stored in the grey bits and returned. 0 for a null control.
int32_t MdlGetControlGrayState(DriverContext* ctx, PageDesc* page, ControlDesc* control);
// 1 when the program pushes an item whose change state is 1 (up to its end instruction).
int32_t MdlJudgeReadsChangedItem(DriverContext* ctx, const JudgeCode* code);
// 1 when the stored grey bits differ from MdlGetControlGrayState (which stores the new state)
// or a grey Judge of the feature or of its Item entries reads a changed item; 0 when the
// control has no node or the node no Exclusive record.
int32_t MdlCheckGrayChange(DriverContext* ctx, PageDesc* page, ControlDesc* control);
// The same for the hide state (the new state is not stored).
int32_t MdlCheckHideChange(DriverContext* ctx, ControlDesc* control);
