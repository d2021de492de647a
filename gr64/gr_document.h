// Documents and pages: the spool job's start and end, page start and page send.
#pragma once

#include "vxp/gdi.h"

BOOL DrvStartDoc(SURFOBJ* surface, LPWSTR doc_name, DWORD job_id);
BOOL DrvEndDoc(SURFOBJ* surface, FLONG flags);
BOOL DrvStartPage(SURFOBJ* surface);
BOOL DrvSendPage(SURFOBJ* surface);
