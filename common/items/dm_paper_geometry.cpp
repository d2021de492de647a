// Paper geometry. Holds neutral bodies until the geometry computation is built here: the
// geometry items keep what they hold.
#include "common/items/dm_paper_geometry.h"

// Will compute the oriented source geometry from the paper and the model's printable area.
void DmSetSrcPaperGeometryOriented(int32_t, uint32_t, DriverContext*, DEVMODEW*) {}

// Will compute the oriented destination geometry likewise.
void DmSetDstPaperGeometryOriented(int32_t, uint32_t, DriverContext*, DEVMODEW*) {}

// Will compute the source geometry from the public paper width and length.
void DmSetSrcGeometryFromPublicSize(DEVMODEW*, DriverContext*) {}

// Will compute the source geometry from the paper and the model's printable area.
void DmSetSrcPaperGeometry(int32_t, uint32_t, DriverContext*, DEVMODEW*) {}

// Will compute the destination geometry likewise.
void DmSetDstPaperGeometry(int32_t, uint32_t, DriverContext*, DEVMODEW*) {}
