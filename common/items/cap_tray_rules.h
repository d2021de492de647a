// Tray and size-class rules: the size classes of output paper for the folding rules, the tray
// list they scan, the manual-tray tests and the fit-paper list. Capability rules take the
// context, answer 1 or 0 and write no setting.
#pragma once

#include <cstdint>

struct DriverContext;

// 1 when the paper size is in the fit list of the current fit target (the small-target part
// for A4 and Letter, the large-target part otherwise).
int32_t CapIsFitPaperListed(DriverContext* ctx, int32_t paper_size);
