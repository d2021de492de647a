// The Judge evaluator and rule state: a stack machine over compiled Judge code (one plain
// switch over the instruction kind, nothing allocated except a buffer for a text item longer
// than the local one), and the hide, grey and lock answers, effective nodes and control states
// built on it. Owns the per-context operand stack. Every push and pop is checked against the
// stack's room and the evaluation's start depth; every instruction read is bounded by the code
// size (the end of the image for image code); image records are read by byte copy only.
#include "common/model/mdl_eval.h"

#include <atomic>
#include <cassert>
#include <cstring>

#include "common/base/context.h"
#include "common/items/cap_pseudo.h"
#include "common/items/itm_store.h"
#include "common/items/itm_table.h"
#include "common/model/mdl_image.h"
#include "common/model/mdl_judge.h"
#include "common/model/mdl_query.h"
#include "common/model/mdl_reader.h"
#include "ui64/engine/common/ui_services.h"
#include "ui64/pages/common/pg_services.h"

namespace {

// The block the WorkBlock's stack pointer holds: the 256 entries, then the nesting count of
// the evaluations running on the context.
struct EvalStack {
  int32_t entries[kMdlEvalStackEntries];
  int32_t nesting;
};

std::atomic<MdlPseudoItemHook> g_pseudoHook{nullptr};

// Text items longer than this (in characters) take a heap buffer; every item of the table
// fits.
constexpr uint32_t kLocalTextChars = 1024;

EvalStack* StackOf(const DriverContext* ctx) {
  if (ctx == nullptr || ctx->work == nullptr) return nullptr;
  return static_cast<EvalStack*>(ctx->work->evalStack);
}

template <typename T>
const T* Address(uint64_t link) {
  return reinterpret_cast<const T*>(static_cast<uintptr_t>(link));
}

bool Push(EvalStack* stack, WorkBlock* work, int32_t value) {
  int32_t depth = work->evalDepth;
  if (depth < 0 || depth >= kMdlEvalStackEntries) return false;
  stack->entries[depth] = value;
  work->evalDepth = static_cast<int16_t>(depth + 1);
  return true;
}

// Pops above the evaluation's start only: an evaluation never takes its caller's entries.
bool Pop(EvalStack* stack, WorkBlock* work, int32_t floor, int32_t* value) {
  int32_t depth = work->evalDepth;
  if (depth <= floor || depth > kMdlEvalStackEntries) return false;
  --depth;
  *value = stack->entries[depth];
  work->evalDepth = static_cast<int16_t>(depth);
  return true;
}

bool IsTextType(uint32_t type) {
  switch (type) {
    case kItmTypeAnsiAlt: case kItmTypeWideAlt: case kItmTypeBytes: case kItmTypeWide:
    case kItmTypeTextBlock13: case kItmTypeTextBlock14: case kItmTypeTextBlock15:
      return true;
    default:
      return false;
  }
}

// Characters of the item's current text, read into a zero-filled buffer of twice the item's
// size in bytes; 0 when a heap buffer is needed and cannot be had.
int32_t TextLength(DriverContext* ctx, const SettingItem* row) {
  uint32_t chars = ItmDescSize(row->descriptor);
  if (chars == 0) return 0;
  WCHAR local[kLocalTextChars];
  WCHAR* buffer = local;
  if (chars > kLocalTextChars) {
    buffer = static_cast<WCHAR*>(MdlAllocZeroed(sizeof(WCHAR) * chars));
    if (buffer == nullptr) return 0;
  } else {
    std::memset(local, 0, sizeof(WCHAR) * chars);
  }
  ItmGetItemText(ctx, row, buffer, static_cast<int>(chars));
  uint32_t length = 0;
  while (length < chars && buffer[length] != 0) ++length;
  if (buffer != local) MdlFree(buffer);
  return static_cast<int32_t>(length);
}

bool IsPseudoItem(uint32_t id) {
  return (id >= kCapPseudoFirst && id <= kCapPseudoLast) ||
         (id >= kPgJudgeHookFirst && id <= kPgJudgeHookLast) ||
         (id >= kMdlCorePseudoFirst && id <= kMdlCorePseudoLast);
}

// The value a push of the item gives; false for an item the table does not know.
bool ItemValue(DriverContext* ctx, uint16_t id, int32_t* value) {
  SettingItem* row = ItmFindById(ctx, id);
  if (row == nullptr) return false;
  if (IsPseudoItem(id)) {
    MdlPseudoItemHook hook = g_pseudoHook.load(std::memory_order_acquire);
    if (hook != nullptr) {
      *value = hook(ctx, id);
    } else if (id <= kCapPseudoLast) {
      *value = CapGetPseudoItemValue(ctx, id);
    } else if (id <= kPgJudgeHookLast) {
      *value = static_cast<int32_t>(PgEvalUcfJudgeHook(ctx, id));
    } else {
      *value = MdlEvalCoreJudgeHook(ctx, id);
    }
    return true;
  }
  if (IsTextType(ItmDescType(row->descriptor))) {
    *value = TextLength(ctx, row);
  } else {
    *value = static_cast<int32_t>(static_cast<uint32_t>(ItmGetItemShownValue(ctx, row)));
  }
  return true;
}

// Bytes from the code to the end of the context's image; 0 when the code does not lie in the
// image's areas (so nothing beyond the image can ever be read as code).
uint64_t ImageCodeBytes(const DriverContext* ctx, const JudgeCode* code) {
  if (ctx == nullptr || ctx->modelImage == nullptr || code == nullptr) return 0;
  uintptr_t base = reinterpret_cast<uintptr_t>(ctx->modelImage);
  uint64_t size = ctx->modelImage->header.totalSize;
  uintptr_t at = reinterpret_cast<uintptr_t>(code);
  if (at < base + kMdlImageHeaderSize || at >= base + size) return 0;
  return base + size - at;
}

bool Compare(uint16_t op, uint32_t left, uint32_t right) {
  switch (op) {
    case kJudgeOpEqual: return left == right;
    case kJudgeOpNotEqual: return left != right;
    case kJudgeOpAnd: return left != 0 && right != 0;
    case kJudgeOpOr: return left != 0 || right != 0;
    // The model compares unsigned: a value of 0xFFFFFFFF is greater than 5.
    case kJudgeOpGreater: return left > right;
    case kJudgeOpLess: return left < right;
    case kJudgeOpGreaterEqual: return left >= right;
    case kJudgeOpLessEqual: return left <= right;
    default:
      assert(false && "not reached: the caller passes binary operators only");
      return false;
  }
}

int32_t Run(const uint8_t* code, uint64_t bytes, DriverContext* ctx) {
  EvalStack* stack = StackOf(ctx);
  if (code == nullptr || stack == nullptr) return 0;
  WorkBlock* work = ctx->work;
  int32_t start = work->evalDepth;
  if (start < 0 || start > kMdlEvalStackEntries) return 0;
  if (stack->nesting < 0 || stack->nesting >= kMdlEvalMaxNesting) return 0;
  ++stack->nesting;

  bool done = false;
  bool fault = false;
  int32_t result = 0;
  bool haveLast = false;  // consecutive pushes of one item read it once
  uint16_t lastId = 0;
  int32_t lastValue = 0;
  for (uint64_t at = 0; at + kJudgeInstrSize <= bytes && !done && !fault;
       at += kJudgeInstrSize) {
    JudgeCode in = MdlImgRead<JudgeCode>(code + at);
    switch (in.kind) {
      case kJudgePushItem: {
        if (!haveLast || in.value != lastId) {
          int32_t value = 0;
          if (!ItemValue(ctx, in.value, &value)) {
            fault = true;  // an unknown item ends the evaluation with 0
            break;
          }
          haveLast = true;
          lastId = in.value;
          lastValue = value;
        }
        fault = !Push(stack, work, lastValue);
        break;
      }
      case kJudgePushConst:
        fault = !Push(stack, work, in.value);
        break;
      case kJudgeOperator: {
        int32_t right = 0;
        int32_t left = 0;
        if (in.value == kJudgeOpEnd) {
          fault = !Pop(stack, work, start, &result);
          done = true;
        } else if (in.value == kJudgeOpNot) {
          fault = !Pop(stack, work, start, &right) ||
                  !Push(stack, work, right == 0 ? 1 : 0);
        } else if (in.value >= kJudgeOpEqual && in.value <= kJudgeOpLessEqual) {
          // Both operands are always taken: no short cut for && and ||.
          fault = !Pop(stack, work, start, &right) || !Pop(stack, work, start, &left) ||
                  !Push(stack, work,
                        Compare(in.value, static_cast<uint32_t>(left),
                                static_cast<uint32_t>(right)) ? 1 : 0);
        }
        break;  // any other operator code is ignored
      }
      default:
        break;  // any other kind is ignored
    }
  }
  // "A ! B" passes the compiler's check but leaves A behind; the stack is emptied back to the
  // start so no evaluation leaks entries into the next.
  work->evalDepth = static_cast<int16_t>(start);
  --stack->nesting;
  return done && !fault ? result : 0;
}

enum RuleKind { kRuleHide, kRuleGrey, kRuleLock };

uint64_t RecordJudge(const ImgExclusive& r, RuleKind kind) {
  return kind == kRuleHide ? r.hideJudge : kind == kRuleGrey ? r.greyJudge : r.lockJudge;
}
uint64_t EntryJudge(const ImgItemRule& e, RuleKind kind) {
  return kind == kRuleHide ? e.hideJudge : kind == kRuleGrey ? e.greyJudge : e.lockJudge;
}

// 1 when the record's Judge of the kind (option 0) or the option's Item entry Judge holds. A
// missing record, entry or Judge counts as 0.
int32_t EvalRule(const ExclusiveRecord* record, uint32_t option_id, DriverContext* ctx,
                 RuleKind kind) {
  if (record == nullptr) return 0;
  uint64_t judge = 0;
  if (static_cast<uint16_t>(option_id) == 0) {
    judge = RecordJudge(MdlImgRead<ImgExclusive>(record), kind);
  } else {
    const ItemRuleEntry* entry = MdlFindItemEntry(record, option_id);
    if (entry == nullptr) return 0;
    judge = EntryJudge(MdlImgRead<ImgItemRule>(entry), kind);
  }
  if (judge == 0) return 0;
  return MdlEvalJudge(Address<JudgeCode>(judge), ctx) != 0 ? 1 : 0;
}

const ExclusiveRecord* RecordOf(const FeatureNode* node) {
  if (node == nullptr) return nullptr;
  return Address<ExclusiveRecord>(MdlImgRead<ImgFeature>(node).exclusive);
}

bool IsListFeature(const FeatureNode* node) {
  uint16_t low = MdlImgRead<ImgFeature>(node).uiType & 0xFF;
  return low == kMdlUiPickOne || low == kMdlUiPickMany;
}

// True when one of the selected feature-level tests holds on the node.
bool AnyTestHolds(const FeatureNode* node, DriverContext* ctx, uint32_t tests) {
  if ((tests & kMdlTestHide) && MdlIsOptionHidden(node, 0, ctx)) return true;
  if ((tests & kMdlTestGrey) && MdlIsOptionGrayed(node, 0, ctx)) return true;
  return false;
}

// Bytes of Judge code that may be read: up to the image's end for image code.
uint64_t CodeBytes(const DriverContext* ctx, const JudgeCode* code) {
  return ImageCodeBytes(ctx, code);
}

// 1 when the record's Judge of the kind, or that of any of its Item entries, reads a changed
// item.
int32_t RulesReadChangedItem(DriverContext* ctx, const ExclusiveRecord* record, RuleKind kind) {
  ImgExclusive r = MdlImgRead<ImgExclusive>(record);
  if (MdlJudgeReadsChangedItem(ctx, Address<JudgeCode>(RecordJudge(r, kind)))) return 1;
  for (uint64_t at = r.itemRules; at != 0;) {
    ImgItemRule e = MdlImgRead<ImgItemRule>(Address<void>(at));
    if (MdlJudgeReadsChangedItem(ctx, Address<JudgeCode>(EntryJudge(e, kind)))) return 1;
    at = e.next;
  }
  return 0;
}

}  // namespace

// ---- Operand stack ----

int32_t MdlAllocEvalStack(DriverContext* ctx) {
  if (ctx == nullptr || ctx->work == nullptr) return -1;
  if (ctx->work->evalStack == nullptr) {
    ctx->work->evalStack = MdlAllocZeroed(sizeof(EvalStack));
    if (ctx->work->evalStack == nullptr) return -1;
  }
  ctx->work->evalDepth = 0;
  static_cast<EvalStack*>(ctx->work->evalStack)->nesting = 0;
  return 0;
}

void MdlFreeEvalStack(DriverContext* ctx) {
  if (ctx == nullptr || ctx->work == nullptr) return;
  MdlFree(ctx->work->evalStack);
  ctx->work->evalStack = nullptr;
  ctx->work->evalDepth = 0;
}

int32_t MdlPushOperand(DriverContext* ctx, int32_t value) {
  EvalStack* stack = StackOf(ctx);
  if (stack == nullptr || !Push(stack, ctx->work, value)) return -1;
  return ctx->work->evalDepth;
}

int32_t MdlPopOperand(DriverContext* ctx) {
  EvalStack* stack = StackOf(ctx);
  int32_t value = 0;
  if (stack == nullptr || !Pop(stack, ctx->work, 0, &value)) return 0;
  return value;
}

// ---- Evaluator ----

int32_t MdlEvalJudge(const JudgeCode* code, DriverContext* ctx) {
  uint64_t bytes = ImageCodeBytes(ctx, code);
  if (bytes == 0) return 0;
  return Run(reinterpret_cast<const uint8_t*>(code), bytes, ctx);
}

int32_t MdlEvalJudgeCode(const JudgeCode* code, uint64_t code_bytes, DriverContext* ctx) {
  return Run(reinterpret_cast<const uint8_t*>(code), code_bytes, ctx);
}

int32_t MdlEvalCoreJudgeHook(DriverContext* ctx, uint32_t item_id) {
  if (ctx == nullptr || item_id != kMdlCorePseudoFirst) return 0;
  // wdmJudgeHookCore00: the preview is on for a plain print of an installed printer language.
  uint64_t front = ItmGetValue(ctx, kItmId_vdmFrontFunc, nullptr);
  uint64_t api = ItmGetValue(ctx, kItmId_vdmAPIUseFlag, nullptr);
  uint64_t bindery = ItmGetValue(ctx, kItmId_vdmBindery, nullptr);
  uint64_t preview = ItmGetValue(ctx, kItmId_vdmPreviewPrint, nullptr);
  uint64_t installed = ItmGetValue(ctx, kItmId_vdmPLInstalled, nullptr);
  return (front & kMdlFrontFuncPreviewBit) != 0 && static_cast<uint32_t>(api) == 0 &&
                 (bindery & 1) == 0 && (preview & 0xFF) != 0 && (installed & 0xFF) != 0
             ? 1
             : 0;
}

void MdlTestSetPseudoItemHook(MdlPseudoItemHook hook) {
  g_pseudoHook.store(hook, std::memory_order_release);
}

// ---- Rules of a feature ----

// The custom media rule would join the hide Judges only with custom media types built in
// (feature kind 5, build feature 12) and model flag 1; no build of this driver has them, so
// the hide Judges alone decide.
int32_t MdlEvalHideJudge(const ExclusiveRecord* record, uint32_t option_id, DriverContext* ctx) {
  return EvalRule(record, option_id, ctx, kRuleHide);
}

int32_t MdlEvalGrayJudge(const ExclusiveRecord* record, uint32_t option_id, DriverContext* ctx) {
  return EvalRule(record, option_id, ctx, kRuleGrey);
}

int32_t MdlEvalLockJudge(const ExclusiveRecord* record, uint32_t option_id, DriverContext* ctx) {
  return EvalRule(record, option_id, ctx, kRuleLock);
}

int32_t MdlIsOptionHidden(const FeatureNode* node, uint32_t option_id, DriverContext* ctx) {
  return MdlEvalHideJudge(RecordOf(node), option_id, ctx);
}

int32_t MdlIsOptionGrayed(const FeatureNode* node, uint32_t option_id, DriverContext* ctx) {
  return MdlEvalGrayJudge(RecordOf(node), option_id, ctx);
}

int32_t MdlIsOptionLocked(const FeatureNode* node, uint32_t option_id, DriverContext* ctx) {
  return MdlEvalLockJudge(RecordOf(node), option_id, ctx);
}

// ---- Effective node of an item ----

const FeatureNode* MdlFindVisibleFeatureVariant(uint32_t item_id, DriverContext* ctx,
                                                uint32_t tests) {
  const FeatureNode* node = MdlGetFeatureNode(item_id, ctx);
  if (node == nullptr) return nullptr;
  if ((tests & (kMdlTestHide | kMdlTestGrey)) == 0 || !AnyTestHolds(node, ctx, tests)) {
    return node;
  }
  uint16_t id = static_cast<uint16_t>(item_id);
  for (const FeatureNode* at = ctx->modelImage->header.features; at != nullptr;) {
    ImgFeature r = MdlImgRead<ImgFeature>(at);
    if (r.itemId == id && r.baseId == 0 && !AnyTestHolds(at, ctx, tests)) return at;
    at = Address<FeatureNode>(r.next);
  }
  return nullptr;
}

const FeatureNode* MdlGetFreeSizeFeatureNode(uint32_t item_id, DriverContext* ctx) {
  // The custom size width and length have a variant per input type; the rules that choose
  // among them are written for the paper custom size (type 1).
  uint64_t saved = ItmGetValue(ctx, kItmId_wdmInputFreeSizeType, nullptr);
  ItmSetValue(ctx, kItmId_wdmInputFreeSizeType, 1);
  const FeatureNode* node = MdlFindVisibleFeatureVariant(item_id, ctx, kMdlTestHide);
  ItmSetValue(ctx, kItmId_wdmInputFreeSizeType, saved);
  return node;
}

const FeatureNode* MdlGetFeatureNodeAt(DriverContext* ctx, int32_t position) {
  if (ctx == nullptr || ctx->itemTable == nullptr || ctx->itemTable->rows == nullptr) {
    return nullptr;
  }
  int32_t count = static_cast<int16_t>(ctx->itemTable->count);
  if (position < 0 || position >= count) return nullptr;
  return MdlGetEffectiveFeatureNode(static_cast<uint32_t>(ctx->itemTable->rows[position].id),
                                    ctx);
}

// ---- Control state ----

int32_t MdlIsItemHidden(DriverContext* ctx, uint32_t ui_number) {
  if (ui_number == 0) return 0;
  const FeatureNode* node = MdlGetFeatureByItem(ctx, ui_number);
  return node != nullptr ? MdlIsOptionHidden(node, 0, ctx) : 0;
}

int32_t MdlGetControlHideState(DriverContext* ctx, const FeatureNode* node,
                               uint32_t control_id) {
  if (node == nullptr) return 0;
  if (static_cast<uint16_t>(control_id) == kMdlEmfSpoolControlId) return 1;
  int32_t hidden = MdlIsOptionHidden(node, 0, ctx);
  // An option control of a list feature carries the option id as its control id.
  if (hidden == 0 && IsListFeature(node)) hidden = MdlIsOptionHidden(node, control_id, ctx);
  return hidden;
}

int32_t MdlGetControlGrayState(DriverContext* ctx, PageDesc* page, ControlDesc* control) {
  if (control == nullptr) return 0;
  UcfGreyStateRecord record = {control, page, 0};
  UiRaiseUcfEvent(ctx, kUcfEvGreyState, &record);
  if (record.handled != 0 || control->feature == nullptr) {
    return (control->state & kMdlControlGreyMask) >> kMdlControlGreyShift;
  }
  const FeatureNode* node = control->feature;
  int32_t grey = MdlIsOptionGrayed(node, 0, ctx);
  if (grey == 0 && IsListFeature(node)) grey = MdlIsOptionGrayed(node, control->controlId, ctx);
  control->state = static_cast<uint16_t>(
      (control->state & ~kMdlControlGreyMask) |
      ((static_cast<uint16_t>(grey) << kMdlControlGreyShift) & kMdlControlGreyMask));
  return grey;
}

int32_t MdlJudgeReadsChangedItem(DriverContext* ctx, const JudgeCode* code) {
  uint64_t bytes = CodeBytes(ctx, code);
  const auto* at = reinterpret_cast<const uint8_t*>(code);
  for (uint64_t k = 0; k + kJudgeInstrSize <= bytes; k += kJudgeInstrSize) {
    JudgeCode in = MdlImgRead<JudgeCode>(at + k);
    if (in.kind == kJudgeOperator && in.value == kJudgeOpEnd) break;
    if (in.kind != kJudgePushItem) continue;
    const SettingItem* row = ItmFindById(ctx, in.value);
    if (row != nullptr && (row->stateBits & kItmStateChangedMask) == 1) return 1;
  }
  return 0;
}

int32_t MdlCheckGrayChange(DriverContext* ctx, PageDesc* page, ControlDesc* control) {
  if (control == nullptr || control->feature == nullptr) return 0;
  const ExclusiveRecord* record = RecordOf(control->feature);
  if (record == nullptr) return 0;
  int32_t before = (control->state & kMdlControlGreyMask) >> kMdlControlGreyShift;
  if (before != MdlGetControlGrayState(ctx, page, control)) return 1;
  return RulesReadChangedItem(ctx, record, kRuleGrey);
}

int32_t MdlCheckHideChange(DriverContext* ctx, ControlDesc* control) {
  if (control == nullptr || control->feature == nullptr) return 0;
  const ExclusiveRecord* record = RecordOf(control->feature);
  if (record == nullptr) return 0;
  int32_t before = control->state & kMdlControlHideMask;
  if (before != MdlGetControlHideState(ctx, control->feature, control->controlId)) return 1;
  return RulesReadChangedItem(ctx, record, kRuleHide);
}
