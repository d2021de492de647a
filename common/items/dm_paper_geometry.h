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
