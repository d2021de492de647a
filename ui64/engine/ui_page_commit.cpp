// Committing a page: the commit buttons that save the settings as a preset, the sheet's
// PSN_APPLY with the sheet-wide apply work of the first page, and the end of a sub-dialog with
// the rules of each page.
#include "ui64/engine/ui_page_engine.h"
