// The Transact and Action runner and the Alerts of the model: runs a feature's change list
// (guarded action lists that set items, run a built-in function or name a page as a command),
// finds the Alert whose Judge holds, shows it through the driver's message boxes and runs the
// AlertAction of the answer. Keeps no state between calls. Writes settings only through the
// setting store; returns a command id instead of acting on it; never reads an image record
// through a typed pointer.
#pragma once

#include <cstdint>

#include "vxp/types.h"

struct DriverContext;
struct FeatureNode;
struct TransactEntry;
struct AlertEntry;

// Runs the list: the command id (a page's dialog id) that ended the run, or 0.
int32_t MdlRunTransactList(const TransactEntry* first, DriverContext* ctx);
// Runs the change list of the node's Exclusive record; 0 without node or record.
int32_t MdlRunChangeTransacts(const FeatureNode* node, DriverContext* ctx);
// Runs the change list of the Exclusive record with the UI item number; 0 when none. The
// middle argument is not used.
int32_t MdlRunItemChangeTransacts(uint32_t ui_number, void* unused, DriverContext* ctx);

// The first Alert entry whose Judge holds (an entry without a Judge never holds), or null.
const AlertEntry* MdlFindActiveAlert(const AlertEntry* first, DriverContext* ctx);
// The message id of that entry, 0 when none.
uint32_t MdlFindAlertMessage(const AlertEntry* first, DriverContext* ctx);
// MdlFindAlertMessage of the Alert list of the node's Exclusive record; 0 without record.
uint32_t MdlGetActiveAlertId(const FeatureNode* node, DriverContext* ctx);
// Runs the AlertAction entry of the answer: its Transact list, then the focus on its page's
// control when the page is open. The command id reached, or 0 (also without a matching entry).
int32_t MdlRunAlertAction(const AlertEntry* alert, uint32_t answer, DriverContext* ctx);
// MdlRunAlertAction; the node is not used.
int32_t MdlHandleAlertAnswer(const FeatureNode* node, const AlertEntry* alert, uint32_t answer,
                             DriverContext* ctx);

// Shows the active Alert of the node's Exclusive record as a message box (its message's
// resource string, icon and buttons; an icon or buttons name the model did not know shows no
// icon / an OK button) and runs the AlertAction of the answer. The command id reached, or 0;
// *answer (optional) receives the box's result, 0 when no Alert holds or the box failed.
int32_t MdlShowActiveAlert(const FeatureNode* node, DriverContext* ctx, HWND owner,
                           int32_t* answer);
