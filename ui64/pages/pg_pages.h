// What the page engine calls in the feature pages that have windows: the settings-file
// dialogs (pg_file_dialogs.cpp). User-interface build only.
#pragma once

#include "vxp/types.h"

struct PageDesc;

// 1 when the page is a file dialog (its flags carry a file-page bit); PgIsDialogPage is the
// negation: the page procedure ends those sub-dialogs itself.
int PgIsFilePage(const PageDesc* page);
int PgIsDialogPage(const PageDesc* page);
// 1 when the last four characters of a name match the page's file filter ("*.*" matches all).
int PgMatchFileFilter(const PageDesc* page, const WCHAR* last_four);
