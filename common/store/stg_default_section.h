// The printer default section: the printer's default settings kept in the settings ini as one
// settings-file section ("<printer>.DefaultSection"), re-created from the locked defaults
// ("LockDefaultData") when it is missing, and the re-validation of item ranges it relies on.
#pragma once

#include <cstdint>

#include "vxp/types.h"

struct DriverContext;

inline constexpr WCHAR kStgDefaultSectionSuffix[] = u".DefaultSection";

// Reads the default section into the current settings: a plain read pass, then the extension
// ranges. 1 when the section is present (a non-empty vdmMachineID value) and was read, else 0.
int StgReadPrinterDefaults(DriverContext* ctx);
// Writes the current settings as the default section (plain write pass and the extension
// ranges). 1, or 0 without a context or when the section name does not fit.
int StgWritePrinterDefaults(DriverContext* ctx);
// Makes the default section and "LockDefaultData" exist and agree: the section when present,
// else the locked defaults, else (a fresh printer) the current settings, re-validated and
// written to both. The current settings are the same afterwards. 1, or 0 when memory runs out.
int StgEnsurePrinterDefaults(DriverContext* ctx);
// Validates every item of the id range with its current value, which resets a value the model
// does not allow to the model default.
void StgRederiveItemRange(DriverContext* ctx, uint32_t first_id, uint32_t last_id);
