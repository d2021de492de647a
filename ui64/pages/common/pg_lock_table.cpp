// The lock items' reset table: which setting each of built-in functions 10000-11976 puts back
// to the printer's default. The model description's actions know the settings only by these
// numbers. The table is built at compile time from runs of consecutive numbers, each mapping
// one to one onto a run of consecutive items; number 11922 has no setting.
#include <array>

#include "ui64/pages/common/pg_lock.h"

namespace {

struct Run {
  uint16_t firstNumber, lastNumber, firstItem;
};

// In number order. Items 31 and 32 have two numbers each (11910/11912, 11911/11913).
constexpr Run kRuns[] = {
    {10000, 10651, 35},    {10652, 10894, 697},   {10895, 10962, 941},   {10963, 11169, 1010},
    {11170, 11413, 1249},  {11414, 11847, 10001}, {11848, 11879, 1217},  {11880, 11911, 1},
    {11912, 11915, 31},    {11916, 11921, 687},   {11923, 11926, 693},   {11927, 11976, 1493},
};

constexpr std::array<FuncItemPair, kPgFuncItemCount + 1> BuildTable() {
  std::array<FuncItemPair, kPgFuncItemCount + 1> table{};
  size_t n = 0;
  for (const Run& run : kRuns) {
    for (uint32_t number = run.firstNumber; number <= run.lastNumber; ++number) {
      table[n++] = {static_cast<uint16_t>(number),
                    static_cast<uint16_t>(run.firstItem + (number - run.firstNumber))};
    }
  }
  // n == kPgFuncItemCount is checked below; the last record stays {0, 0}.
  return table;
}

constexpr auto kTable = BuildTable();

constexpr size_t CountRuns() {
  size_t n = 0;
  for (const Run& run : kRuns) n += run.lastNumber - run.firstNumber + 1u;
  return n;
}
static_assert(CountRuns() == kPgFuncItemCount);
static_assert(kTable[kPgFuncItemCount].number == 0);

}  // namespace

const FuncItemPair* PgGetFuncItemTable() { return kTable.data(); }

uint16_t PgFindFuncItem(uint16_t number) {
  if (number == 0) return 0;
  for (const FuncItemPair* p = kTable.data(); p->number != 0; ++p) {
    if (p->number == number) return p->item;
  }
  return 0;
}
