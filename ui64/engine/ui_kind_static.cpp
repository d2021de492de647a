// Feature pictures, option icons and static texts: showing their settings.
#include "ui64/engine/ui_controls.h"

// Placeholders until pictures and static texts are built: nothing is shown.
int UiStaticShow(DriverContext*, PageDesc*, ControlDesc*) { return 0; }
int UiPictureShow(DriverContext*, PageDesc*, ControlDesc*) { return 0; }
int UiInvalidatePicture(DriverContext*, PageDesc*, ControlDesc*) { return 0; }
