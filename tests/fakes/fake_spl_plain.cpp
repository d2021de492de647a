// The recording spool library of an older kind: no DrvSplStartDocEx, only DrvSplStartDoc.
#define FAKE_SPL_NO_STARTDOCEX
#include "fake_spl.cpp"
