// The scripting exports of fake_sheet_ui (a printer user-interface library whose sheet
// callbacks add pages of their own): a test loads the fake itself (the loader shares one
// module per file, so its log and script outlive the spooler's FreeLibrary) and resolves these.
#pragma once

#include "tests/fakes/fake_script.h"

// What the next sheet callbacks do. fail_init: INIT answers -1 (after adding its pages, which
// the host must then drop), leaving a stray last error. pages: 1 or 2 pages added at INIT.
// copies: written to the output device mode's dmCopies when a page applies.
struct FakeSheetScript {
  int fail_init;
  int pages;
  short copies;
};
using FakeSheetSetFn = void (*)(const FakeSheetScript* script);
inline constexpr char kFakeSheetSetName[] = "FakeSheetSet";

// Control ids of the fake's pages: a check box that marks the page changed (PSM_CHANGED).
inline constexpr int kFakeSheetCheckId = 100;
inline constexpr int kFakeSheetLabelId = 101;
