// What a combo box and its dropped list say to each other.
#pragma once

#include "vxp/user.h"

namespace vxp {

// From the dropped list to its combo box: the mouse button came up (wParam 1 inside the
// list: the item under it is chosen; 0 outside: the list is dismissed).
constexpr UINT kComboListPicked = WM_USER + 0x0500;

// The ids Windows gives the parts of a combo box.
constexpr int kComboEditId = 1001;
constexpr int kComboListId = 1000;

}  // namespace vxp
