// The settings-file dialogs of the pages: which pages are file dialogs and the file filters.
#include "ui64/pages/pg_pages.h"

#include "ui64/engine/common/ui_services.h"

int PgIsFilePage(const PageDesc* page) {
  return page && (page->flags & kUiPageFileMask) != 0 ? 1 : 0;
}

int PgIsDialogPage(const PageDesc* page) { return PgIsFilePage(page) ? 0 : 1; }

// Placeholder until the file dialogs are built: no name matches.
int PgMatchFileFilter(const PageDesc*, const WCHAR*) { return 0; }
