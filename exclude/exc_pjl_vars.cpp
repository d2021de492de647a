// The lookup of the settings session's PJL variables in the option-rule table.
#include "exclude/exc_pjl.h"

#include <cstring>

#include "exclude/exc_session.h"

namespace {


bool RowCarriesName(const PjlVariable& row, const char* name) {
  if (row.name) return std::strcmp(row.name, name) == 0;
  // A nameless row takes its names from its entries.
  if ((row.valueType != kPjlTypeList && row.valueType != kPjlTypeTwoState) || !row.values) {
    return false;
  }
  for (uint64_t i = 0; i < row.values->count; ++i) {
    const char* entry = row.values->entries[i].pjlName;
    if (entry && std::strcmp(entry, name) == 0) return true;
  }
  return false;
}

// The first matching row decides: a wrong kind or a failed option condition is no answer,
// never a reason to look further.
const PjlVariable* Admit(DriverContext* ctx, const PjlVariable& row, uint64_t kind_mask) {
  if (!(row.kindMask & kind_mask)) return nullptr;
  if ((row.kindMask & kPjlKindPrinterOption) && row.rowCondition) {
    if (!ctx || !MdlMatchMappedConditionList(ctx, row.rowCondition)) return nullptr;
  }
  return &row;
}

}  // namespace

const PjlVariable* ExcFindVariable(ExcSession* session, const char* name, uint64_t kind_mask) {
  if (!name) return nullptr;
  DriverContext* ctx = session ? session->context : nullptr;
  const PjlRuleTable* table = MdlGetOptionRuleTable(ctx);
  for (uint64_t i = 0; i < table->count; ++i) {
    if (RowCarriesName(table->rows[i], name)) return Admit(ctx, table->rows[i], kind_mask);
  }
  return nullptr;
}

const PjlVariable* ExcFindVariableById(DriverContext* ctx, uint32_t id, uint64_t kind_mask) {
  const PjlRuleTable* table = MdlGetOptionRuleTable(ctx);
  for (uint64_t i = 0; i < table->count; ++i) {
    if (table->rows[i].itemId == id) return Admit(ctx, table->rows[i], kind_mask);
  }
  return nullptr;
}

uint32_t ExcMapSlotId(uint32_t id) { return id == kExcIdFuncSelectSort ? kExcIdSortType : 0; }
