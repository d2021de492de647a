// Paper geometry: the source and destination paper sizes, printable areas and offsets in
// printer dots that follow the paper, the resolution and the custom sizes. Writes only the
// geometry items of area 1.
#pragma once

#include <cstdint>

#include "vxp/types.h"

struct DriverContext;

// Sets the source geometry (items 40-45) for the paper value taken from the item, oriented by
// the device mode's orientation.
void DmSetSrcPaperGeometryOriented(int32_t paper, uint32_t item_id, DriverContext* ctx,
                                   DEVMODEW* devmode);
// Sets the destination geometry (items 47-52 and the millimetre sizes) likewise.
void DmSetDstPaperGeometryOriented(int32_t paper, uint32_t item_id, DriverContext* ctx,
                                   DEVMODEW* devmode);
// Sets the source geometry from the public dmPaperWidth and dmPaperLength.
void DmSetSrcGeometryFromPublicSize(DEVMODEW* devmode, DriverContext* ctx);
// Sets the source geometry (items 40-45) for the paper value taken from the item.
void DmSetSrcPaperGeometry(int32_t paper, uint32_t item_id, DriverContext* ctx,
                           DEVMODEW* devmode);
// Sets the destination geometry (items 47-52 and the millimetre sizes) likewise.
void DmSetDstPaperGeometry(int32_t paper, uint32_t item_id, DriverContext* ctx,
                           DEVMODEW* devmode);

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
