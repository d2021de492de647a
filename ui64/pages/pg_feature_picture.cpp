// The pictures of a model feature in a picture control: one per option drawn, layered, with
// the colour adjustment the settings or a feature module ask for.
#include "common/base/context.h"
#include "ui64/pages/pg_pictures.h"

// Placeholder until feature pictures are built: nothing is drawn.
void PgDrawFeaturePicture(DriverContext*, PageDesc*, ControlDesc*, HDC, const RECT*) {}
