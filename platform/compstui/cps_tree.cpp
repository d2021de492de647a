// The host's groups and pages, their handles, and the pfnComPropSheet callback through which
// sheet callbacks add pages and child callbacks and report their results.
#include <cstdint>
#include <mutex>
#include <unordered_map>

#include "cps_internal.h"
#include "vxp/errors.h"
#include "vxp/text.h"

namespace cps {
namespace {

// Handles of every running host of the process. A handle is good only on the thread that runs
// its host: a sheet belongs to one thread's message loop.
struct Table {
  std::mutex lock;
  std::unordered_map<HANDLE, Node*> nodes;
  uintptr_t next = 0;
};
Table& Handles() {
  static Table t;  // goes with the library when it is unloaded
  return t;
}

HANDLE Register(Node* node) {
  Table& t = Handles();
  std::lock_guard<std::mutex> g(t.lock);
  // Small odd-looking values no pointer takes; never reused while the process lives.
  HANDLE h = reinterpret_cast<HANDLE>(uintptr_t{0x5C500000} + (++t.next << 4));
  t.nodes[h] = node;
  return h;
}

void Forget(HANDLE h) {
  Table& t = Handles();
  std::lock_guard<std::mutex> g(t.lock);
  t.nodes.erase(h);
}

Node* Find(HANDLE h) {
  if (!h) return nullptr;
  Table& t = Handles();
  std::lock_guard<std::mutex> g(t.lock);
  auto it = t.nodes.find(h);
  if (it == t.nodes.end()) return nullptr;
  Node* n = it->second;
  if (!n->alive || n->host->thread != std::this_thread::get_id()) return nullptr;
  return n;
}

Node* FindGroup(HANDLE h) {
  Node* n = Find(h);
  return n && n->group ? n : nullptr;
}

// A page of the same host as group; null otherwise.
Node* FindPageOf(Node* group, LPARAM handle) {
  Node* n = Find(reinterpret_cast<HANDLE>(handle));
  return n && !n->group && n->host == group->host ? n : nullptr;
}

bool IsUnder(const Node* node, const Node* group) {
  for (const Node* p = node->parent; p; p = p->parent)
    if (p == group) return true;
  return false;
}

Node* NewNode(Host& host, Node* parent, bool group) {
  host.nodes.push_back(std::make_unique<Node>());
  Node* n = host.nodes.back().get();
  n->group = group;
  n->host = &host;
  n->parent = parent;
  n->handle = Register(n);
  if (parent) parent->children.push_back(n);
  return n;
}

LPARAM AddPage(Node* group, HPROPSHEETPAGE page) {
  Host& host = *group->host;
  Node* n = NewNode(host, group, false);
  n->page = page;
  if (host.running && host.sheet) {
    // The running sheet takes the page (and releases it) when it accepts it.
    n->taken = true;
    SendMessageW(host.sheet, PSM_ADDPAGE, 0, reinterpret_cast<LPARAM>(page));
  }
  return reinterpret_cast<LPARAM>(n->handle);
}

LPARAM AddCallback(Node* group, LPARAM callback, LPARAM lparam) {
  if (!callback) return 0;
  Node* child = NewGroup(*group->host, group, reinterpret_cast<PFNPROPSHEETUI>(callback), lparam);
  if (CallGroup(child, PROPSHEETUI_REASON_INIT, lparam) <= 0) {
    DeleteNode(child, FALSE);  // its pages go with it
    return 0;
  }
  return reinterpret_cast<LPARAM>(child->handle);
}

// SET_RESULT: the callback of the page's group (or of the group itself) and then every
// parent's, until one answers less than 1; the number called, -1 for a bad handle.
LONG_PTR SetResult(Node* group, LPARAM target, LPARAM result) {
  Node* from = group;
  HANDLE set = group->handle;
  if (target) {
    Node* n = Find(reinterpret_cast<HANDLE>(target));
    if (!n || n->host != group->host) return -1;
    from = n->group ? n : n->parent;
    set = n->handle;
  }
  SETRESULT_INFO info{};
  info.cbSize = sizeof info;
  info.hSetResult = set;
  info.Result = result;  // a callback may change it for its parents
  LONG_PTR called = 0;
  for (Node* g = from; g; g = g->parent) {
    if (!g->alive) continue;  // deleted: nothing to tell (a group in its DESTROY still hears)
    ++called;
    if (CallGroup(g, PROPSHEETUI_REASON_SET_RESULT, reinterpret_cast<LPARAM>(&info)) < 1) break;
  }
  return called;
}

LONG_PTR Dispatch(Node* group, UINT function, LPARAM p1, LPARAM p2) {
  Host& host = *group->host;
  switch (function) {
    case CPSFUNC_ADD_HPROPSHEETPAGE:
      return p1 ? AddPage(group, reinterpret_cast<HPROPSHEETPAGE>(p1)) : 0;
    case CPSFUNC_ADD_PROPSHEETPAGEW: {
      auto* record = reinterpret_cast<LPCPROPSHEETPAGEW>(p1);
      HPROPSHEETPAGE page = record ? CreatePropertySheetPageW(record) : nullptr;
      return page ? AddPage(group, page) : 0;
    }
    case CPSFUNC_ADD_PFNPROPSHEETUIW: return AddCallback(group, p1, p2);
    case CPSFUNC_DELETE_HCOMPROPSHEET: {
      // Only what this group added, directly or through its children.
      Node* n = Find(reinterpret_cast<HANDLE>(p1));
      if (!n || !IsUnder(n, group)) return 0;
      DeleteNode(n, FALSE);
      return 1;
    }
    case CPSFUNC_SET_HSTARTPAGE: {
      Node* n = FindPageOf(group, p1);
      if (!n) return 0;
      host.start = n;
      if (host.running && host.sheet)
        SendMessageW(host.sheet, PSM_SETCURSEL, 0, reinterpret_cast<LPARAM>(n->page));
      return 1;
    }
    case CPSFUNC_GET_PAGECOUNT: {
      std::vector<Node*> pages;
      CollectPages(group, pages);
      return static_cast<LONG_PTR>(pages.size());
    }
    case CPSFUNC_SET_RESULT: return SetResult(group, p1, p2);
    case CPSFUNC_GET_HPSUIPAGES: {
      auto* out = reinterpret_cast<HANDLE*>(p1);
      if (!out || p2 <= 0) return 0;
      std::vector<Node*> pages;
      CollectPages(group, pages);
      LONG_PTR n = 0;
      for (Node* p : pages) {
        if (n >= p2) break;
        out[n++] = p->handle;
      }
      return n;
    }
    case CPSFUNC_SET_PSUIPAGE_TITLEW: {
      Node* n = FindPageOf(group, p1);
      auto* text = reinterpret_cast<LPCWSTR>(p2);
      if (!n || !text) return 0;
      n->title.assign(text, static_cast<size_t>(lstrlenW(text)));
      n->has_title = true;
      if (host.running && host.sheet) ApplyTitle(n);
      return 1;
    }
    // Both concern the host's own option pages; it makes none, so a good page handle is all
    // there is to check.
    case CPSFUNC_IGNORE_CPSUI_PSN_APPLY:
    case CPSFUNC_DO_APPLY_CPSUI: return FindPageOf(group, p1) ? 1 : 0;
    default: return 0;  // the ANSI codes and what the host does not offer
  }
}

}  // namespace

// The host's own fields of a group's record; a callback owns only UserData and Result.
static void SetHostFields(Node* group) {
  group->info.cbSize = sizeof(PROPSHEETUI_INFO);
  group->info.Version = PROPSHEETUI_INFO_VERSION;
  group->info.Flags = PSUIINFO_UNICODE;
  group->info.hComPropSheet = group->handle;
  group->info.pfnComPropSheet = &ComPropSheet;
}

Node* NewGroup(Host& host, Node* parent, PFNPROPSHEETUI callback, LPARAM lparam) {
  Node* n = NewNode(host, parent, true);
  n->callback = callback;
  n->info.lParamInit = lparam;  // the host's own fields are set before each call
  return n;
}

LONG CallGroup(Node* group, WORD reason, LPARAM lparam) {
  if (reason == PROPSHEETUI_REASON_INIT) group->inited = true;
  SetHostFields(group);  // put back before each call
  group->info.Reason = reason;
  return group->callback(&group->info, lparam);
}

void DeleteNode(Node* node, BOOL ok) {
  if (!node->alive) return;
  Host& host = *node->host;
  if (node->group) {
    for (auto it = node->children.rbegin(); it != node->children.rend(); ++it)
      DeleteNode(*it, ok);
    if (node->inited && !node->destroyed) {
      node->destroyed = true;
      CallGroup(node, PROPSHEETUI_REASON_DESTROY, ok);
    }
  } else {
    if (host.start == node) host.start = nullptr;
    if (!node->taken) {
      DestroyPropertySheetPage(node->page);
    } else if (host.running && host.sheet) {
      SendMessageW(host.sheet, PSM_REMOVEPAGE, 0, reinterpret_cast<LPARAM>(node->page));
    }
    node->page = nullptr;
  }
  node->alive = false;
  Forget(node->handle);
}

void CollectPages(Node* group, std::vector<Node*>& pages) {
  for (Node* n : group->children) {
    if (!n->alive) continue;
    if (n->group)
      CollectPages(n, pages);
    else
      pages.push_back(n);
  }
}

void ForgetHost(Host& host) {
  for (auto& n : host.nodes) {
    n->alive = false;
    Forget(n->handle);
  }
}

void ApplyTitle(Node* page) {
  HWND sheet = page->host->sheet;
  LRESULT index = SendMessageW(sheet, PSM_PAGETOINDEX, 0, reinterpret_cast<LPARAM>(page->page));
  auto tab = reinterpret_cast<HWND>(SendMessageW(sheet, PSM_GETTABCONTROL, 0, 0));
  if (index < 0 || !tab) return;
  TCITEMW item{};
  item.mask = TCIF_TEXT;
  item.pszText = page->title.data();
  SendMessageW(tab, TCM_SETITEMW, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&item));
}

LONG_PTR ComPropSheet(HANDLE group, UINT function, LPARAM param1, LPARAM param2) {
  try {
    Node* g = FindGroup(group);
    if (!g) return function == CPSFUNC_SET_RESULT ? -1 : 0;
    return Dispatch(g, function, param1, param2);
  } catch (...) {
    return function == CPSFUNC_SET_RESULT ? -1 : 0;
  }
}

}  // namespace cps
