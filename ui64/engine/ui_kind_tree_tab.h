// The kind data of the tab control (tag 6): which controls of the page each tab shows. The
// records are static data of the control table, laid out as the table writes them.
#pragma once

#include <cstdint>

// One tab: its caption string and the dialog item ids of the controls it shows.
struct UiTabRecord {
  uint16_t captionId;
  int16_t controlCount;
  const uint16_t* controlIds;
};

// The tab page list a tab control's kind data points at.
struct UiTabPageList {
  uint16_t tag;  // kUiKindDataTabs
  int16_t tabCount;
  const UiTabRecord* tabs;
};
