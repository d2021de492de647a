// Hover over a control (WM_NCHITTEST): what is clickable under the mouse, the hand cursor and
// the hint point.
#include "ui64/engine/ui_controls.h"
