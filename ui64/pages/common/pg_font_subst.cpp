// The font substitution module's hook that every build carries: the device-font list is greyed
// where the substitution table must not change. The substitution pages live in the
// user-interface library. Never greys any control but the device-font list.
#include "common/items/dm_fields.h"
#include "ui64/engine/common/ui_services.h"
#include "ui64/pages/common/pg_module_hooks.h"

namespace {
constexpr uint16_t kCtlDeviceFontList = 2384;
constexpr uint16_t kPageUserFontSubst = 4004;
// Grey state bits of ControlDesc::state (2-3), and the greyed state.
}  // namespace

int PgFontSubstEventHook(DriverContext* ctx, uint32_t code, void* record, void*) {
  if (code != kUcfEvGreyState || !record) return 0;
  auto* grey = static_cast<UcfGreyStateRecord*>(record);
  if (!grey->control || grey->control->controlId != kCtlDeviceFontList) return 0;
  // A document's own settings (call source 0) and the user's sub-dialog show the printer's
  // table without letting it change.
  const bool user_page = grey->page && grey->page->dialogId == kPageUserFontSubst;
  if (user_page || DmGetVdmCallSrc(ctx) == 0) {
    grey->control->state = static_cast<uint16_t>((grey->control->state & ~kUiStateGreyMask) |
                                                 (1 << kUiStateGreyShift));
    grey->handled = 1;
  }
  return 1;
}
