// Feed edge, orientation and bin rules: the capability answers about how paper is fed and how
// the image lies on the sheet. Capability rules take the context, answer 1 or 0 and write no
// setting.
#pragma once

#include <cstdint>

struct DriverContext;

// The effective paper orientation flag (pseudo-item QLX_PrintPaperOrient, 819): 1 when the
// image is printed landscape-wise on the sheet, else 0.
int32_t CapGetPrintPaperOrient(const DriverContext* ctx);
