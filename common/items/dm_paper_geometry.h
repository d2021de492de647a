// Paper geometry: the source and destination paper sizes, printable areas and offsets in
// printer dots that follow the paper, the resolution and the custom sizes. Writes the geometry
// items, the public paper-size fields and the custom-size items of the paper it sizes.
#pragma once

#include <cstdint>

#include "vxp/types.h"

struct DriverContext;

// A custom length or width above this many 1200-dpi dots (about 3276 mm) does not fit the
// public paper fields.
constexpr int32_t kDmPublicLengthLimitDots = 154771;

// The source geometry (items 40-45, dots at vdmDstResolutionW) of the paper value p, named
// through the item's value map (dmPaperSize or vdmOutPaperSize): a custom paper from its
// record, held within the model's custom-size limits, with the public size fields (cleared,
// with vdmFuncSelectFreeShortOver set, when too long for them); a model paper from its
// printable area, with the model's dimensions in the public fields. The oriented form turns a
// custom size in landscape. A paper the model does not know changes nothing.
void DmComputeSrcPaperGeometry(int32_t paper, uint32_t item_id, DriverContext* ctx,
                               DEVMODEW* devmode, int oriented);
void DmSetSrcPaperGeometry(int32_t paper, uint32_t item_id, DriverContext* ctx,
                           DEVMODEW* devmode);
void DmSetSrcPaperGeometryOriented(int32_t paper, uint32_t item_id, DriverContext* ctx,
                                   DEVMODEW* devmode);
// The destination geometry (items 47-52 at vdmDstResolutionH/W, and the output paper's size in
// 0.1 mm, items 596-597). Paper 1024 is the document paper; a custom document paper is
// printed with the source geometry as it is.
void DmComputeDstPaperGeometry(int32_t paper, uint32_t item_id, DriverContext* ctx,
                               DEVMODEW* devmode, int oriented);
void DmSetDstPaperGeometry(int32_t paper, uint32_t item_id, DriverContext* ctx,
                           DEVMODEW* devmode);
void DmSetDstPaperGeometryOriented(int32_t paper, uint32_t item_id, DriverContext* ctx,
                                   DEVMODEW* devmode);
// The source geometry of a custom size given in dmPaperLength/dmPaperWidth at the resolution
// dmPrintQuality (nothing for a draft-quality code), with the typed-size paper's margins.
void DmSetSrcGeometryFromPublicSize(DEVMODEW* devmode, DriverContext* ctx);

// ---- Paper dimensions and printable areas ----
// Dimensions are {width, length} in 0.1 mm unless said otherwise. Each returns 1 when it
// filled its output, else 0.

// The printable area and the paper size, in the units of the model's paper entry, of the paper
// option for the current destination resolution and orientation. A portrait-only entry serves
// landscape with its axes exchanged. area and size are cleared first, so a failed lookup
// leaves zeros.
int32_t CapGetPrintableArea(DriverContext* ctx, RECT* area, int32_t size[2],
                            uint16_t paper_option_id);
// The model's dimensions of the paper option the item shows (0: the paper feature's own item),
// exchanged in landscape.
int32_t CapGetPaperDimensions(DriverContext* ctx, int32_t dims[2], uint16_t item_id);
// The dimensions of the paper selected in dmPaperSize (custom papers from their records).
int32_t DmGetCurrentPaperDimensions(DriverContext* ctx, int32_t dims[2]);
// The dimensions of the output paper vdmOutPaperSize; dmPaperSize holds its own value again
// on return, whatever the outcome.
int32_t DmGetOutputPaperDimensions(DriverContext* ctx, int32_t dims[2]);
// The dimensions of a custom paper: mode 1 the current paper (paper_id unused), mode 0 the
// given one. dims (may be null) is written only on success; 0 when the paper has no record
// slot, and then no record or item is touched.
int32_t DmGetPaperDimensions(DriverContext* ctx, int32_t* dims, uint16_t paper_id, int32_t mode);
int32_t DmGetCurrentCustomPaperDimensions(DriverContext* ctx, int32_t* dims);
int32_t DmGetCustomPaperDimensions(DriverContext* ctx, int32_t* dims, uint16_t paper_id);
// The stored dmPaperSize value of the first model paper of that size (either way round, each
// side up to 17 above the paper's with the tolerance flag) that is allowed as output paper and
// is not a typed or stored custom size; 0 when none.
int32_t CapFindPaperBySize(DriverContext* ctx, int16_t width, int16_t length,
                           int32_t tolerance_flag);
