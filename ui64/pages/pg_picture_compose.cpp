// Composing pictures: placement by the bitmap table, the key-colour mask, the page, target or
// themed background under transparent pixels, canvas pictures with adjusted colours, and the
// off-screen batch copied to the screen in one step.
#include "common/base/context.h"
#include "ui64/pages/pg_pictures.h"

// Placeholders until the picture composer is built: nothing is drawn.
int PgPlacePicture(DriverContext*, PageDesc*, ControlDesc*, HWND, const RECT*, PgPictureRef,
                   uint32_t, int) {
  return 0;
}
void PgDrawBitmapElement(DriverContext*, PageDesc*, ControlDesc*, HDC, const RECT*, int, int,
                         PgPictureRef, uint32_t, int) {}
void PgDrawBitmapElementAlt(DriverContext*, HDC, const RECT*, int, int, uint32_t, uint32_t) {}
void PgBeginPictureBatch(DriverContext*) {}
void PgEndPictureBatch(DriverContext*, HWND, const RECT*) {}
