// The chapter store: the chapter, cover and slip-sheet array of a context and its keys in an
// ini file. Placeholders until the store is built: no chapter is read or written.
#include "ui64/pages/common/pg_services.h"

// Will fill the chapter array from the ini file and return wdmChapterNum.
int PgLoadChapters(DriverContext*, const WCHAR*) { return 0; }

// Will write the chapter array into the ini file.
void PgSaveChapters(DriverContext*, const WCHAR*) {}
