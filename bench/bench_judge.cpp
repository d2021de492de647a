// Judge evaluator benchmark: evaluations per second of compiled Judges from a small model over
// a context with its own item table, settings and operand stack (no printer, no machine): a
// comparison of one item, a typical conjunction with a nested group, and the hide answer of
// an option (Exclusive record, Item entry lookup, evaluation). Figures are reported, never
// asserted.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "common/base/context.h"
#include "common/items/dm_layout.h"
#include "common/items/itm_store.h"
#include "common/items/itm_table.h"
#include "common/model/mdl_eval.h"
#include "common/model/mdl_image.h"
#include "common/model/mdl_parse.h"
#include "common/model/mdl_query.h"

namespace {

// The text ties each Judge to the slot it is later read from: FinisherOff stands in the first slot
// after IDB_E_STP_1_A_P in Item 1, Typical in the first slot after the item name in the Exclusive
// record. Moving either name changes which expression Context::Judge returns, and so what the
// benchmarks measure.
const char kModel[] =
    "*Judge 1=FinisherOff: QLX_OptionFinMF == 0\r\n"
    "*Judge 2=Typical: QLX_OptionFinMF == 1 && (QLX_IDC_PRESET_EDIT_COPIES >= 2 || "
    "QLX_IDC_PRESET_CHOICE_COLOR == IDS_COLOR_MONOCHROME)\r\n"
    "*Item 1: { {IDB_E_STP_OFF_P NULL NULL NULL} {IDB_E_STP_1_A_P FinisherOff NULL NULL} }\r\n"
    "*Exclusive: { QLX_IDC_FINISH_CHOICE_STAPLETYPE Typical NULL Item1 NULL NULL NULL NULL }\r\n"
    "*OpenUI *QLX_IDC_FINISH_CHOICE_STAPLETYPE: PickOne\r\n"
    "*QLX_IDC_FINISH_CHOICE_STAPLETYPE IDB_E_STP_OFF_P: \"NONE\"\r\n"
    "*QLX_IDC_FINISH_CHOICE_STAPLETYPE IDB_E_STP_1_A_P: \"LEFTTOP\"\r\n"
    "*CloseUI: *QLX_IDC_FINISH_CHOICE_STAPLETYPE\r\n";

// Keeps everything an evaluation needs alive together. ctx holds plain pointers to work, settings,
// the item table and the image, so a Context must not be copied: both copies would free the same
// table and image.
struct Context {
  std::unique_ptr<WorkBlock> work = std::make_unique<WorkBlock>();
  std::vector<uint8_t> settings = std::vector<uint8_t>(kDmSettingsSize, 0);
  DriverContext ctx{};
  ModelImage* image = nullptr;
  Context() {
    DmWritePrivateHeader(settings.data(), nullptr);
    ctx.itemTable = ItmCopyItemTable();
    ctx.settings = settings.data();
    ctx.work = work.get();
    MdlAllocEvalStack(&ctx);
    // The size leaves out the literal's terminating zero. Relocation has to come before any
    // lookup, because Judge() uses the image's 64-bit fields directly as addresses.
    image = MdlRelocateImage(
        MdlBuildImage(MdlParseModelBuffer(kModel, static_cast<uint32_t>(sizeof kModel - 1))));
    ctx.modelImage = image;
  }
  // This body runs before the members are destroyed, so work and settings still exist while the
  // evaluation stack is released.
  ~Context() {
    MdlFreeEvalStack(&ctx);
    ItmFreeItemTable(ctx.itemTable);
    MdlFreeImage(image);
  }
  const ExclusiveRecord* Record() const {
    const SymbolEntry* symbol = ItmFindSymbolByName("QLX_IDC_FINISH_CHOICE_STAPLETYPE");
    return MdlFindExclusiveByItem(symbol->value, &ctx);
  }
  // With true, returns the record's own hide Judge, Typical; with false, follows the record to its
  // entry for IDB_E_STP_1_A_P and returns that entry's, FinisherOff. The code belongs to the image
  // and is valid only while this Context lives.
  const JudgeCode* Judge(bool typical) const {
    ImgExclusive r = MdlImgRead<ImgExclusive>(Record());
    if (typical) return reinterpret_cast<const JudgeCode*>(static_cast<uintptr_t>(r.hideJudge));
    ImgItemRule e = MdlImgRead<ImgItemRule>(MdlFindItemEntry(Record(), Option("IDB_E_STP_1_A_P")));
    return reinterpret_cast<const JudgeCode*>(static_cast<uintptr_t>(e.hideJudge));
  }
  // The name must be a known option, as the lookup result is dereferenced unchecked.
  static uint16_t Option(const char* name) {
    return static_cast<uint16_t>(ItmFindOptionByName(name)->optionId);
  }
};

void BM_JudgeOneComparison(benchmark::State& state) {
  Context c;
  const JudgeCode* code = c.Judge(false);
  // Compiling and lookup are already done, so only evaluation is timed.
  for (auto _ : state) benchmark::DoNotOptimize(MdlEvalJudge(code, &c.ctx));
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_JudgeOneComparison);

void BM_JudgeTypical(benchmark::State& state) {
  Context c;
  const JudgeCode* code = c.Judge(true);
  for (auto _ : state) benchmark::DoNotOptimize(MdlEvalJudge(code, &c.ctx));
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_JudgeTypical);

void BM_OptionHidden(benchmark::State& state) {
  Context c;
  const FeatureNode* node = MdlGetFeatureNode(121, &c.ctx);
  uint16_t option = Context::Option("IDB_E_STP_1_A_P");
  for (auto _ : state) benchmark::DoNotOptimize(MdlIsOptionHidden(node, option, &c.ctx));
  // An item here is one whole hide answer, not one Judge evaluation as in the two benchmarks
  // above.
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_OptionHidden);

}  // namespace

BENCHMARK_MAIN();
