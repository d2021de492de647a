// What the page procedure hands to the commit code (ui_page_commit.cpp): the page's commands
// and the sheet's PSN_APPLY. User-interface build only.
#pragma once

#include <cstdint>

#include "ui64/engine/ui_page_engine.h"

// WM_COMMAND of a page: commit buttons, the end of a sub-dialog with its page's rules, help,
// and every other id offered to the page's controls. The dialog procedure's answer.
INT_PTR UiOnPageCommand(DriverContext* ctx, PageDesc* page, HWND window, WPARAM wparam,
                        LPARAM lparam);
// PSN_APPLY of a page. 1 when the answer in DWLP_MSGRESULT is final (the procedure returns 1),
// 0 when the notification goes on to the controls.
int UiOnPageApply(DriverContext* ctx, PageDesc* page, HWND window);
// Runs the rules of the page's own feature through a stand-alone control with the OK flag
// set; 1 when they refuse (an Alert answered 1 or the OK flag was cleared).
int UiRunPageRules(DriverContext* ctx, PageDesc* page);
// Opens the page's help topic in the driver's help file.
void UiShowPageHelp(DriverContext* ctx, PageDesc* page, HWND window);
