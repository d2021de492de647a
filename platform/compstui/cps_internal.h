// The sheet host's tree: one group per sheet callback (the caller's, and each one a callback
// added), holding its pages and child groups in the order they were added. Callbacks see
// groups and pages only through handles, looked up in a table of the host's thread, so a
// stale or made-up handle is refused instead of followed.
#pragma once

#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "vxp/compstui.h"

namespace cps {

struct Host;

struct Node {
  bool group = false;
  HANDLE handle = nullptr;  // what callbacks see
  Host* host = nullptr;
  Node* parent = nullptr;   // the group that added it; null for the top group
  bool alive = true;        // false once deleted (the node itself lives as long as the host)
  // A group.
  PFNPROPSHEETUI callback = nullptr;
  PROPSHEETUI_INFO info{};
  std::vector<Node*> children;
  bool inited = false;      // INIT was called: DESTROY is owed
  bool destroyed = false;
  // A page.
  HPROPSHEETPAGE page = nullptr;
  bool taken = false;       // handed to the sheet, which releases it
  bool has_title = false;
  std::u16string title;
};

struct Host {
  HWND owner = nullptr;
  std::thread::id thread;
  std::vector<std::unique_ptr<Node>> nodes;  // every node made, freed with the host
  Node* root = nullptr;
  Node* start = nullptr;    // CPSFUNC_SET_HSTARTPAGE
  HWND sheet = nullptr;     // the sheet's window while it runs
  bool running = false;
};

// A new group under parent (null: the top group) with its PROPSHEETUI_INFO filled in.
Node* NewGroup(Host& host, Node* parent, PFNPROPSHEETUI callback, LPARAM lparam);
// Calls a group's callback for one reason; the group's info carries the reason.
LONG CallGroup(Node* group, WORD reason, LPARAM lparam);
// Deletes a node: a group's children first (last added first), then DESTROY to the group
// (lparam ok) when its INIT ran; a page still the host's is destroyed, one the running sheet
// holds is removed from it.
void DeleteNode(Node* node, BOOL ok);
// The alive pages under a group, depth first in the order added.
void CollectPages(Node* group, std::vector<Node*>& pages);
// Drops every handle of the host from the table.
void ForgetHost(Host& host);
// Sets a page's tab text on the running sheet.
void ApplyTitle(Node* page);

// The host's callback handed to sheet callbacks (PROPSHEETUI_INFO::pfnComPropSheet).
LONG_PTR ComPropSheet(HANDLE group, UINT function, LPARAM param1, LPARAM param2);

}  // namespace cps
