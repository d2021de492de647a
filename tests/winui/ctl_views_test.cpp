// Tab control, tree view and list view: their items, the refusable notifications before a
// change and the ones after, check boxes, and handles that are no longer (or never were) items.
#include <cstring>

#include "tests/winui/ctl_fixture.h"
#include "tests/winui/win_golden.h"

using namespace ctl_test;

namespace {

// The tab codes are unsigned values near the top of the range; as int they turn negative, the form
// in which the notes are compared.
const int kSelChanging = static_cast<int>(TCN_SELCHANGING), kSelChange = static_cast<int>(TCN_SELCHANGE);

// Tab controls use id 30. The helpers fill a control and click its tabs; the notes then show what
// the parent was told.
class TabTest : public CtlTest {
 protected:
  // Tab i gets lParam 100 + i, so three names carry 100, 101 and 102 and a test can tell which tab
  // it read back. Each insertion must return its own index.
  HWND Tabs(std::initializer_list<const char16_t*> names) {
    HWND t = Control(WC_TABCONTROLW, u"", 0, 10, 10, 300, 150, 30);
    int i = 0;
    for (const char16_t* n : names) {
      TCITEMW it{};
      it.mask = TCIF_TEXT | TCIF_PARAM;
      it.pszText = const_cast<LPWSTR>(n);
      it.lParam = 100 + i;
      EXPECT_EQ(SendMessageW(t, TCM_INSERTITEMW, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&it)), i);
      ++i;
    }
    Take();
    return t;
  }
  // Clicks the centre of the tab's own rectangle, as tab widths vary with their text.
  static void ClickTab(HWND t, int i) {
    RECT r;
    SendMessageW(t, TCM_GETITEMRECT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&r));
    Click(t, (r.left + r.right) / 2, (r.top + r.bottom) / 2);
  }
};

TEST_F(TabTest, ItemsAndTheProgramsSelection) {
  HWND t = Tabs({u"General", u"Paper", u"Layout"});
  EXPECT_EQ(SendMessageW(t, TCM_GETITEMCOUNT, 0, 0), 3);
  EXPECT_EQ(SendMessageW(t, TCM_GETCURSEL, 0, 0), 0) << "the first tab comes selected";
  // The return value is the tab selected before, here 0; the next call returns -1 for an index
  // that does not exist, and tab 2 stays selected.
  EXPECT_EQ(SendMessageW(t, TCM_SETCURSEL, 2, 0), 0) << "the previous selection";
  EXPECT_EQ(SendMessageW(t, TCM_SETCURSEL, 7, 0), -1);
  EXPECT_EQ(SendMessageW(t, TCM_GETCURSEL, 0, 0), 2);
  EXPECT_EQ(Take(), Notes{}) << "the program's selection notifies nothing";
  // Room for three is claimed in a buffer of four. "Paper" is cut to "Pa" plus its terminator, and
  // the last x shows whether anything went further.
  WCHAR small[4] = {u'x', u'x', u'x', u'x'};
  TCITEMW it{};
  it.mask = TCIF_TEXT | TCIF_PARAM;
  it.pszText = small;
  it.cchTextMax = 3;
  EXPECT_TRUE(SendMessageW(t, TCM_GETITEMW, 1, reinterpret_cast<LPARAM>(&it)));
  EXPECT_EQ(std::u16string(small), u"Pa");
  EXPECT_EQ(small[3], u'x') << "no write past the room given";
  EXPECT_EQ(it.lParam, 101);
  // Tab 2 was the selected one; deleting it leaves no selection and does not pass it to a
  // neighbour.
  EXPECT_TRUE(SendMessageW(t, TCM_DELETEITEM, 2, 0));
  EXPECT_EQ(SendMessageW(t, TCM_GETCURSEL, 0, 0), -1);
}

TEST_F(TabTest, ClickAsksThenChangesAndARefusalKeepsTheTab) {
  HWND t = Tabs({u"One", u"Two", u"Three"});
  ClickTab(t, 1);
  EXPECT_EQ(SendMessageW(t, TCM_GETCURSEL, 0, 0), 1);
  Notes seen = Take();
  // Only the first two notes are fixed, the question and then the news; a click may leave others
  // after them.
  ASSERT_GE(seen.size(), 2u);
  EXPECT_EQ(seen[0], N("notify", 30, kSelChanging));
  EXPECT_EQ(seen[1], N("notify", 30, kSelChange));
  // Answering TRUE to TCN_SELCHANGING refuses the change: tab 1 stays and no TCN_SELCHANGE may
  // follow.
  Script().notifyAnswers = {{TCN_SELCHANGING, TRUE}};
  ClickTab(t, 2);
  EXPECT_EQ(SendMessageW(t, TCM_GETCURSEL, 0, 0), 1);
  seen = Take();
  EXPECT_EQ(std::count(seen.begin(), seen.end(), N("notify", 30, kSelChange)), 0);
}

TEST_F(TabTest, AdjustRectGoesBothWays) {
  HWND t = Tabs({u"One"});
  RECT r{0, 0, 300, 150};
  // FALSE turns the control's rectangle into the page area below the tabs; TRUE does the reverse.
  // Both must use the same margins, or the round trip would not give back exactly 0, 0, 300, 150.
  SendMessageW(t, TCM_ADJUSTRECT, FALSE, reinterpret_cast<LPARAM>(&r));
  EXPECT_GT(r.top, 10);
  EXPECT_LT(r.right, 300);
  SendMessageW(t, TCM_ADJUSTRECT, TRUE, reinterpret_cast<LPARAM>(&r));
  EXPECT_EQ(r.left, 0);
  EXPECT_EQ(r.top, 0);
  EXPECT_EQ(r.right, 300);
  EXPECT_EQ(r.bottom, 150);
}

// Tree views use id 40. All helpers send to tree_, so Tree() must be called before any of them.
class TreeTest : public CtlTest {
 protected:
  HWND Tree(DWORD style = TVS_HASLINES | TVS_HASBUTTONS | TVS_LINESATROOT) {
    tree_ = Control(WC_TREEVIEWW, u"", WS_BORDER | style, 10, 10, 200, 200, 40);
    return tree_;
  }
  // Inserts one item and returns its handle, the only way the tests refer to it later. A null
  // parent puts the item at the root.
  HTREEITEM Add(HTREEITEM parent, const char16_t* text, HTREEITEM after = TVI_LAST, LPARAM param = 0) {
    TVINSERTSTRUCTW in{};
    in.hParent = parent;
    in.hInsertAfter = after;
    in.item.mask = TVIF_TEXT | TVIF_PARAM;
    in.item.pszText = const_cast<LPWSTR>(text);
    in.item.lParam = param;
    return reinterpret_cast<HTREEITEM>(SendMessageW(tree_, TVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&in)));
  }
  // Follows one relation from an item. TVGN_ROOT and TVGN_CARET need no starting item, so the
  // handle may be left out for them.
  HTREEITEM Next(UINT how, HTREEITEM from = nullptr) {
    return reinterpret_cast<HTREEITEM>(SendMessageW(tree_, TVM_GETNEXTITEM, how, reinterpret_cast<LPARAM>(from)));
  }
  std::u16string TextOf(HTREEITEM h) {
    WCHAR buf[32] = {};
    TVITEMW it{};
    it.mask = TVIF_TEXT;
    it.hItem = h;
    it.pszText = buf;
    it.cchTextMax = 32;
    return SendMessageW(tree_, TVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&it)) ? std::u16string(buf) : u"<none>";
  }
  HWND tree_ = nullptr;
};

TEST_F(TreeTest, InsertionPlacesAndNavigates) {
  Tree();
  HTREEITEM b = Add(TVI_ROOT, u"b");
  // TVI_FIRST puts a before the b that is already there, and c is appended under a null parent, so
  // the roots read a, b, c.
  HTREEITEM a = Add(TVI_ROOT, u"a", TVI_FIRST);
  HTREEITEM c = Add(nullptr, u"c");
  HTREEITEM bb = Add(b, u"bb");
  // TVI_SORT places ba before bb, and the next call puts bc right after bb: the children read ba,
  // bb, bc. With three roots that makes six items.
  HTREEITEM ba = Add(b, u"ba", TVI_SORT);
  Add(b, u"bc", bb);
  EXPECT_EQ(Next(TVGN_ROOT), a);
  EXPECT_EQ(Next(TVGN_NEXT, a), b);
  EXPECT_EQ(Next(TVGN_NEXT, b), c);
  EXPECT_EQ(Next(TVGN_PREVIOUS, a), nullptr);
  EXPECT_EQ(Next(TVGN_CHILD, b), ba);
  EXPECT_EQ(TextOf(Next(TVGN_NEXT, bb)), u"bc");
  EXPECT_EQ(Next(TVGN_PARENT, bb), b);
  EXPECT_EQ(Next(TVGN_PARENT, b), nullptr);
  EXPECT_EQ(SendMessageW(tree_, TVM_GETCOUNT, 0, 0), 6);
  // The next visible item skips the children of a collapsed parent, although TVGN_CHILD still
  // finds them.
  EXPECT_EQ(Next(TVGN_NEXTVISIBLE, b), c) << "b is collapsed";
}

TEST_F(TreeTest, SelectionAsksThenTellsAndMayBeRefused) {
  Tree();
  HTREEITEM a = Add(TVI_ROOT, u"a", TVI_LAST, 1);
  HTREEITEM b = Add(TVI_ROOT, u"b", TVI_LAST, 2);
  // Each entry packs a notification into one number: new item's data times 10, plus the old item's
  // data, plus 100 times the action. Going from a (1) to b (2) by program gives 21.
  std::vector<std::pair<UINT, LPARAM>> seen;
  // The structure behind lParam is read while the message is being handled, since it need not
  // outlive the call.
  Script().hook = [&](HWND, UINT m, WPARAM, LPARAM l, LRESULT*) {
    if (m == WM_NOTIFY) {
      const auto* nm = reinterpret_cast<const NMTREEVIEWW*>(l);
      if (nm->hdr.code == TVN_SELCHANGINGW || nm->hdr.code == TVN_SELCHANGEDW)
        seen.push_back({nm->hdr.code, nm->itemNew.lParam * 10 + nm->itemOld.lParam + static_cast<LPARAM>(nm->action) * 100});
    }
    return false;
  };
  // Nothing was selected before, so the old item's data counts as 0 and both entries are 10.
  EXPECT_TRUE(SendMessageW(tree_, TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(a)));
  EXPECT_TRUE(SendMessageW(tree_, TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(b)));
  using P = std::pair<UINT, LPARAM>;
  EXPECT_EQ(seen, (std::vector<P>{P{TVN_SELCHANGINGW, 10}, P{TVN_SELCHANGEDW, 10}, P{TVN_SELCHANGINGW, 21},
                                  P{TVN_SELCHANGEDW, 21}}));
  EXPECT_EQ(SendMessageW(tree_, TVM_GETITEMSTATE, reinterpret_cast<WPARAM>(b), TVIS_SELECTED), TVIS_SELECTED);
  // With the question answered TRUE, the select message itself returns FALSE and the caret stays
  // on b.
  Script().notifyAnswers = {{TVN_SELCHANGINGW, TRUE}};
  EXPECT_FALSE(SendMessageW(tree_, TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(a)));
  EXPECT_EQ(Next(TVGN_CARET), b);
  // The refusal must be lifted or the click below would fail too; clearing seen leaves room for
  // just that click's two entries.
  Script().notifyAnswers.clear();
  seen.clear();
  RECT r;
  // TVM_GETITEMRECT reads the item's handle from the start of the rectangle it will fill, so the
  // handle is copied in first. TRUE asks for the label alone.
  std::memcpy(&r, &a, sizeof a);
  ASSERT_TRUE(SendMessageW(tree_, TVM_GETITEMRECT, TRUE, reinterpret_cast<LPARAM>(&r)));
  Click(tree_, r.left + 2, (r.top + r.bottom) / 2);
  EXPECT_EQ(Next(TVGN_CARET), a);
  ASSERT_EQ(seen.size(), 2u);
  // From b (2) to a (1) gives 12, and the hundreds show that the mouse caused it.
  EXPECT_EQ(seen[0].second, 12 + 100 * static_cast<LPARAM>(TVC_BYMOUSE));
}

TEST_F(TreeTest, ProgramExpansionNotifiesTheFirstTimeOnly) {
  Tree();
  HTREEITEM p = Add(TVI_ROOT, u"p");
  HTREEITEM k = Add(p, u"k");
  Take();
  // Counts one kind of tree notification and ignores the rest, as unrelated notes may stand
  // between them.
  auto count = [](const Notes& n, UINT code) {
    return std::count(n.begin(), n.end(), N("notify", 40, static_cast<int>(code)));
  };
  SendMessageW(tree_, TVM_EXPAND, TVE_EXPAND, reinterpret_cast<LPARAM>(p));
  Notes first = Take();
  EXPECT_EQ(count(first, TVN_ITEMEXPANDINGW), 1);
  EXPECT_EQ(count(first, TVN_ITEMEXPANDEDW), 1);
  EXPECT_EQ(Next(TVGN_NEXTVISIBLE, p), k);
  // The item has been expanded once already, so the program may now collapse and expand it without
  // a single note.
  SendMessageW(tree_, TVM_EXPAND, TVE_COLLAPSE, reinterpret_cast<LPARAM>(p));
  SendMessageW(tree_, TVM_EXPAND, TVE_EXPAND, reinterpret_cast<LPARAM>(p));
  EXPECT_EQ(Take(), Notes{});
  EXPECT_TRUE(SendMessageW(tree_, TVM_GETITEMSTATE, reinterpret_cast<WPARAM>(p), TVIS_EXPANDED));
  Key(VK_LEFT);  // nothing selected: nothing to collapse
  SendMessageW(tree_, TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(p));
  // Keys go to the window with the focus; the Take() after it drops what selecting and focusing
  // left.
  SetFocus(tree_);
  Take();
  Key(VK_LEFT);
  EXPECT_EQ(count(Take(), TVN_ITEMEXPANDINGW), 1) << "the user's collapse always notifies";
}

TEST_F(TreeTest, DeletedAndForgedHandlesAreRefused) {
  Tree();
  HTREEITEM p = Add(TVI_ROOT, u"p");
  HTREEITEM k = Add(p, u"k");
  Take();
  // Deleting p takes its child k along, so the parent gets two deletion notices, one for each
  // item.
  EXPECT_TRUE(SendMessageW(tree_, TVM_DELETEITEM, 0, reinterpret_cast<LPARAM>(p)));
  EXPECT_EQ(std::count_if(Seen().begin(), Seen().end(),
                          [](const std::string& s) { return s == N("notify", 40, static_cast<int>(TVN_DELETEITEMW)); }),
            2);
  EXPECT_EQ(TextOf(p), u"<none>");
  EXPECT_EQ(TextOf(k), u"<none>");
  // This value never came from the tree. It must be refused just like the handles of deleted
  // items, without being followed as a pointer.
  EXPECT_EQ(TextOf(reinterpret_cast<HTREEITEM>(static_cast<uintptr_t>(0x1234))), u"<none>");
  // k went with p, so a second deletion must fail rather than remove it twice.
  EXPECT_FALSE(SendMessageW(tree_, TVM_DELETEITEM, 0, reinterpret_cast<LPARAM>(k)));
  EXPECT_EQ(reinterpret_cast<HTREEITEM>(SendMessageW(tree_, TVM_GETNEXTITEM, TVGN_CHILD, reinterpret_cast<LPARAM>(p))),
            nullptr);
  EXPECT_EQ(SendMessageW(tree_, TVM_GETCOUNT, 0, 0), 0);
}

TEST_F(TreeTest, CheckBoxesChangeAfterTheClickNotice) {
  // The given style replaces the default one, so there are no lines or buttons, and the box stands
  // directly left of the label. State image 1 is an empty box, 2 a ticked one.
  Tree(TVS_CHECKBOXES);
  HTREEITEM a = Add(TVI_ROOT, u"a");
  EXPECT_EQ(SendMessageW(tree_, TVM_GETITEMSTATE, reinterpret_cast<WPARAM>(a), TVIS_STATEIMAGEMASK),
            static_cast<LRESULT>(INDEXTOSTATEIMAGEMASK(1)));
  // No state image mask yields -1, so this value surviving would show that NM_CLICK never came.
  LRESULT stateAtClick = -1;
  Script().hook = [&](HWND, UINT m, WPARAM, LPARAM l, LRESULT*) {
    // Asks for the state from inside the notification: it must still be 1 there and become 2 only
    // after the parent has been told.
    if (m == WM_NOTIFY && reinterpret_cast<const NMHDR*>(l)->code == NM_CLICK)
      stateAtClick = SendMessageW(tree_, TVM_GETITEMSTATE, reinterpret_cast<WPARAM>(a), TVIS_STATEIMAGEMASK);
    return false;
  };
  RECT r;
  std::memcpy(&r, &a, sizeof a);
  ASSERT_TRUE(SendMessageW(tree_, TVM_GETITEMRECT, TRUE, reinterpret_cast<LPARAM>(&r)));
  Click(tree_, r.left - 10, (r.top + r.bottom) / 2);  // on the box, left of the label
  EXPECT_EQ(stateAtClick, static_cast<LRESULT>(INDEXTOSTATEIMAGEMASK(1)));
  EXPECT_EQ(SendMessageW(tree_, TVM_GETITEMSTATE, reinterpret_cast<WPARAM>(a), TVIS_STATEIMAGEMASK),
            static_cast<LRESULT>(INDEXTOSTATEIMAGEMASK(2)));
}

// List views use id 50. Report() or a test sets lv_, and the other helpers send to it, so it must
// be set first.
class ListViewTest : public CtlTest {
 protected:
  // Makes a report with two columns of 100 pixels each; the owner-draw test relies on their sum of
  // 200.
  HWND Report(DWORD style = 0) {
    lv_ = Control(WC_LISTVIEWW, u"", WS_BORDER | LVS_REPORT | style, 10, 10, 300, 200, 50);
    for (int c = 0; c < 2; ++c) {
      LVCOLUMNW col{};
      col.mask = LVCF_TEXT | LVCF_WIDTH;
      col.pszText = const_cast<LPWSTR>(c ? u"Size" : u"Name");
      col.cx = 100;
      EXPECT_EQ(SendMessageW(lv_, LVM_INSERTCOLUMNW, static_cast<WPARAM>(c), reinterpret_cast<LPARAM>(&col)), c);
    }
    return lv_;
  }
  // The default position of 1000 lies past the end and so appends. A sorted list may put the row
  // elsewhere, so the size goes to the index the insertion returned and not to the one asked for.
  int Add(const char16_t* name, const char16_t* size, LPARAM param, int at = 1000) {
    LVITEMW it{};
    it.mask = LVIF_TEXT | LVIF_PARAM;
    it.iItem = at;
    it.pszText = const_cast<LPWSTR>(name);
    it.lParam = param;
    int i = static_cast<int>(SendMessageW(lv_, LVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&it)));
    LVITEMW sub{};
    sub.iSubItem = 1;
    sub.pszText = const_cast<LPWSTR>(size);
    SendMessageW(lv_, LVM_SETITEMTEXTW, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&sub));
    return i;
  }
  std::u16string Cell(int i, int sub) {
    WCHAR buf[32] = {};
    LVITEMW it{};
    it.iSubItem = sub;
    it.pszText = buf;
    it.cchTextMax = 32;
    SendMessageW(lv_, LVM_GETITEMTEXTW, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&it));
    return buf;
  }
  // Only bits in the mask change; the result is FALSE when the parent refuses.
  BOOL SetState(int i, UINT state, UINT mask) {
    LVITEMW it{};
    it.state = state;
    it.stateMask = mask;
    return static_cast<BOOL>(SendMessageW(lv_, LVM_SETITEMSTATE, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&it)));
  }
  HWND lv_ = nullptr;
};

TEST_F(ListViewTest, ItemsSubItemsAndSorting) {
  Report(LVS_SORTASCENDING);
  Add(u"Letter", u"1", 1);
  Add(u"A4", u"2", 2);
  // Asks for position 0, but the sorting wins: A4, legal, Letter. Case is ignored, or the capital
  // L would come before the small one.
  Add(u"legal", u"3", 3, 0);
  EXPECT_EQ(SendMessageW(lv_, LVM_GETITEMCOUNT, 0, 0), 3);
  EXPECT_EQ(Cell(0, 0), u"A4");
  EXPECT_EQ(Cell(1, 0), u"legal");
  // The second column must move with its row: legal keeps its 3 and Letter its 1.
  EXPECT_EQ(Cell(1, 1), u"3");
  EXPECT_EQ(Cell(2, 1), u"1");
  LVITEMW it{};
  it.mask = LVIF_PARAM;
  it.iItem = 2;
  EXPECT_TRUE(SendMessageW(lv_, LVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&it)));
  EXPECT_EQ(it.lParam, 1);
  // Index 3 is one past the last of three rows.
  it.iItem = 3;
  EXPECT_FALSE(SendMessageW(lv_, LVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&it)));
  // Searches by data instead of text: 3 belongs to legal, which sorting put in row 1. Starting at
  // -1 includes the first row.
  LVFINDINFOW find{};
  find.flags = LVFI_PARAM;
  find.lParam = 3;
  EXPECT_EQ(SendMessageW(lv_, LVM_FINDITEMW, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(&find)), 1);
}

TEST_F(ListViewTest, StateChangesAskThenTellAndSingleSelectionMovesAlone) {
  Report(LVS_SINGLESEL);
  Add(u"a", u"", 10);
  Add(u"b", u"", 20);
  std::vector<std::string> seen;
  // Writes each change as kind, row and old>new state. LVIS_SELECTED is 2, so "changing:0:0>2"
  // asks about selecting row 0.
  Script().hook = [&](HWND, UINT m, WPARAM, LPARAM l, LRESULT*) {
    if (m == WM_NOTIFY) {
      const auto* nm = reinterpret_cast<const NMLISTVIEW*>(l);
      if (nm->hdr.code == LVN_ITEMCHANGING || nm->hdr.code == LVN_ITEMCHANGED)
        seen.push_back(std::string(nm->hdr.code == LVN_ITEMCHANGING ? "changing" : "changed") + ":" +
                       std::to_string(nm->iItem) + ":" + std::to_string(nm->uOldState) + ">" +
                       std::to_string(nm->uNewState));
    }
    return false;
  };
  EXPECT_TRUE(SetState(0, LVIS_SELECTED, LVIS_SELECTED));
  // Row 0 has to let go before row 1 is selected, and each of the two steps asks and then tells,
  // giving four entries for one call.
  EXPECT_TRUE(SetState(1, LVIS_SELECTED, LVIS_SELECTED));
  EXPECT_EQ(seen, (std::vector<std::string>{"changing:0:0>2", "changed:0:0>2", "changing:0:2>0", "changed:0:2>0",
                                            "changing:1:0>2", "changed:1:0>2"}));
  EXPECT_EQ(SendMessageW(lv_, LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_SELECTED), 1);
  // The search starts after the given row, so from row 1 it finds no other selected one.
  EXPECT_EQ(SendMessageW(lv_, LVM_GETNEXTITEM, 1, LVNI_SELECTED), -1);
  // The refusal must leave everything alone: row 0 stays unselected and row 1 keeps its selection,
  // so the count is still 1.
  Script().notifyAnswers = {{LVN_ITEMCHANGING, TRUE}};
  EXPECT_FALSE(SetState(0, LVIS_SELECTED, LVIS_SELECTED));
  EXPECT_EQ(SendMessageW(lv_, LVM_GETITEMSTATE, 0, LVIS_SELECTED), 0);
  EXPECT_EQ(SendMessageW(lv_, LVM_GETSELECTEDCOUNT, 0, 0), 1);
}

TEST_F(ListViewTest, ClickSelectsTheRowAndFocusesIt) {
  Report();
  Add(u"a", u"", 1);
  Add(u"b", u"", 2);
  // This list allows several selected rows, so row 0 is selected first to show that a plain click
  // drops it.
  SetState(0, LVIS_SELECTED, LVIS_SELECTED);
  RECT r;
  SendMessageW(lv_, LVM_GETITEMRECT, 1, reinterpret_cast<LPARAM>(&r));
  Click(lv_, 30, (r.top + r.bottom) / 2);
  EXPECT_EQ(SendMessageW(lv_, LVM_GETITEMSTATE, 1, LVIS_SELECTED | LVIS_FOCUSED),
            static_cast<LRESULT>(LVIS_SELECTED | LVIS_FOCUSED));
  EXPECT_EQ(SendMessageW(lv_, LVM_GETITEMSTATE, 0, LVIS_SELECTED), 0);
  // The click left the focus on row 1; Up takes the selection to row 0.
  Key(VK_UP);
  EXPECT_EQ(SendMessageW(lv_, LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_SELECTED), 0);
}

TEST_F(ListViewTest, DeletionNoticesAndTheAnswerThatSparesThem) {
  Report();
  Add(u"a", u"", 1);
  Add(u"b", u"", 2);
  Add(u"c", u"", 3);
  Take();
  const int kDel = static_cast<int>(LVN_DELETEITEM), kAll = static_cast<int>(LVN_DELETEALLITEMS);
  EXPECT_TRUE(SendMessageW(lv_, LVM_DELETEITEM, 1, 0));
  // No row 5 exists; the failed call leaves no notice, so only the deletion of b is noted below.
  EXPECT_FALSE(SendMessageW(lv_, LVM_DELETEITEM, 5, 0));
  // c has moved up into the gap left by b.
  EXPECT_EQ(Cell(1, 0), u"c");
  EXPECT_EQ(Take(), Notes{N("notify", 50, kDel)});
  // TRUE as the answer to LVN_DELETEALLITEMS spares the parent a notice for each row. The two rows
  // still go, but the notes hold only the one for all.
  Script().notifyAnswers = {{LVN_DELETEALLITEMS, TRUE}};
  EXPECT_TRUE(SendMessageW(lv_, LVM_DELETEALLITEMS, 0, 0));
  EXPECT_EQ(Take(), Notes{N("notify", 50, kAll)});
  EXPECT_EQ(SendMessageW(lv_, LVM_GETITEMCOUNT, 0, 0), 0);
}

TEST_F(ListViewTest, CheckBoxesAreTheStateImage) {
  Report();
  // Set before the row is added; the new row then starts with state image 1, the empty box.
  SendMessageW(lv_, LVM_SETEXTENDEDLISTVIEWSTYLE, LVS_EX_CHECKBOXES, LVS_EX_CHECKBOXES);
  Add(u"a", u"", 1);
  EXPECT_EQ(SendMessageW(lv_, LVM_GETITEMSTATE, 0, LVIS_STATEIMAGEMASK), static_cast<LRESULT>(INDEXTOSTATEIMAGEMASK(1)));
  RECT r;
  SendMessageW(lv_, LVM_GETITEMRECT, 0, reinterpret_cast<LPARAM>(&r));
  // Six pixels in from the row's left edge is on the box; the click there turns state image 1 into
  // 2.
  Click(lv_, r.left + 6, (r.top + r.bottom) / 2);
  EXPECT_EQ(SendMessageW(lv_, LVM_GETITEMSTATE, 0, LVIS_STATEIMAGEMASK), static_cast<LRESULT>(INDEXTOSTATEIMAGEMASK(2)));
}

// An owner-drawn report hands each visible row to its parent, with the row's state; a plain
// one draws its rows itself.
TEST_F(ListViewTest, OwnerDrawnReportRowsAreDrawnByTheParent) {
  // The second pass, without the owner-draw style, is the counter-check: its rows must not ask the
  // parent at all.
  for (DWORD style : {DWORD{LVS_OWNERDRAWFIXED}, DWORD{0}}) {
    SCOPED_TRACE(style);
    // On the second pass the list of the first is still there with the same id and place, so it
    // goes first.
    if (lv_) DestroyWindow(lv_);
    Report(style | LVS_SHOWSELALWAYS);
    Add(u"Tray 1", u"A4", 11);
    Add(u"Tray 2", u"A3", 12);
    SetState(1, LVIS_SELECTED, LVIS_SELECTED);
    Take();
    std::vector<std::string> rows;  // type, row, data and the row's top of each draw
    Script().hook = [&rows](HWND, UINT m, WPARAM, LPARAM l, LRESULT* answer) {
      if (m != WM_DRAWITEM) return false;
      const auto* di = reinterpret_cast<const DRAWITEMSTRUCT*>(l);
      // The parts read type/row/data/state/width. For the selected second row that is 102, 1, 12,
      // ODS_SELECTED and 200, where 102 is ODT_LISTVIEW.
      rows.push_back(std::to_string(di->CtlType) + "/" + std::to_string(di->itemID) + "/" +
                     std::to_string(di->itemData) + "/" + std::to_string(di->itemState) + "/" +
                     std::to_string(di->rcItem.right - di->rcItem.left));
      *answer = TRUE;
      // True makes the TRUE in *answer the reply, which tells the control that the row has been
      // drawn.
      return true;
    };
    InvalidateRect(lv_, nullptr, TRUE);
    UpdateWindow(lv_);
    // The hook refers to rows, which ends with this pass of the loop, so it must not stay
    // installed.
    Script().hook = nullptr;
    const std::string selected = std::to_string(ODS_SELECTED);
    // Both columns of 100 pixels: the whole row is the owner's to draw.
    const std::vector<std::string> want =
        style ? std::vector<std::string>{"102/0/11/0/200", "102/1/12/" + selected + "/200"}
              : std::vector<std::string>{};
    EXPECT_EQ(rows, want);
  }
}

TEST_F(ListViewTest, IconModeLaysItemsInAGrid) {
  // Report() always adds LVS_REPORT, so the icon list is made directly; storing it in lv_ lets
  // Add() work on it.
  lv_ = Control(WC_LISTVIEWW, u"", LVS_ICON, 10, 10, 300, 200, 50);
  for (int i = 0; i < 5; ++i) Add(u"item", u"", i);
  RECT a, b;
  SendMessageW(lv_, LVM_GETITEMRECT, 0, reinterpret_cast<LPARAM>(&a));
  SendMessageW(lv_, LVM_GETITEMRECT, 1, reinterpret_cast<LPARAM>(&b));
  // Equal tops and a larger left mean that items fill a line from left to right before a new one
  // starts.
  EXPECT_EQ(a.top, b.top);
  EXPECT_GT(b.left, a.left);
  EXPECT_TRUE(VxpRenderWindow(parent_, u"C:\\icons.png")) << GetLastError();
}

}  // namespace

namespace {

// The views painted with items: the selected row of a focused list view in the highlight
// colour, the tree's selected label too, the tab row above its page.
class ViewsPaintTest : public ListViewTest {};

TEST_F(ViewsPaintTest, SelectedItemsPaintInTheHighlightColour) {
  Report(LVS_SHOWSELALWAYS);
  // A mask of 0 means that all the extended styles given are applied.
  SendMessageW(lv_, LVM_SETEXTENDEDLISTVIEWSTYLE, 0, LVS_EX_FULLROWSELECT | LVS_EX_GRIDLINES);
  Add(u"Letter", u"8.5 x 11", 1);
  Add(u"A4", u"210 x 297", 2);
  // A focused list paints its selection in the highlight colour, which is what the pixel check
  // looks for.
  SetFocus(lv_);
  SetState(1, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
  HWND tab = Control(WC_TABCONTROLW, u"", 0, 10, 215, 150, 80, 31);
  for (const char16_t* n : {u"General", u"Paper"}) {
    TCITEMW it{};
    it.mask = TCIF_TEXT;
    it.pszText = const_cast<LPWSTR>(n);
    // Index 9 is past the end, so each tab is appended.
    SendMessageW(tab, TCM_INSERTITEMW, 9, reinterpret_cast<LPARAM>(&it));
  }
  HWND tree = Control(WC_TREEVIEWW, u"", WS_BORDER | TVS_HASLINES | TVS_HASBUTTONS | TVS_LINESATROOT |
                                          TVS_CHECKBOXES | TVS_SHOWSELALWAYS, 170, 215, 200, 80, 41);
  TVINSERTSTRUCTW in{};
  // The parent is still null from the initialisation, so this first item becomes a root; the same
  // structure is then reused with that root as parent.
  in.hInsertAfter = TVI_LAST;
  in.item.mask = TVIF_TEXT;
  in.item.pszText = const_cast<LPWSTR>(u"Printer");
  auto root = reinterpret_cast<HTREEITEM>(SendMessageW(tree, TVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&in)));
  in.hParent = root;
  for (const char16_t* n : {u"Tray 1", u"Tray 2"}) {
    in.item.pszText = const_cast<LPWSTR>(n);
    SendMessageW(tree, TVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&in));
  }
  // Without this the two trays would stay hidden in the collapsed root and out of the picture.
  SendMessageW(tree, TVM_EXPAND, TVE_EXPAND, reinterpret_cast<LPARAM>(root));
  ASSERT_TRUE(VxpRenderWindow(parent_, u"C:\\views.png")) << GetLastError();
  std::string png = machine_.Map(u"C:\\views.png");
  RECT row;
  SendMessageW(lv_, LVM_GETITEMRECT, 1, reinterpret_cast<LPARAM>(&row));
  DWORD hl = GetSysColor(COLOR_HIGHLIGHT);
  // A COLORREF keeps red in its lowest byte, while the picture's pixels read as 0xRRGGBB, so the
  // bytes are swapped: RGB(0, 120, 215) becomes 0x0078D7. The pixel checked is 150 across, in the
  // second column, which lights up only if the whole row is selected.
  long want = static_cast<long>((GetRValue(hl) << 16) | (GetGValue(hl) << 8) | GetBValue(hl));
  // The list view's client starts inside its border at (11, 11) of the parent.
  EXPECT_EQ(win_test::PngPixel(png, 11 + 150, 11 + row.top + 2), want) << "full-row selection";
  // Four pixels above the top of row 1 is still inside row 0.
  EXPECT_NE(win_test::PngPixel(png, 11 + 150, 11 + row.top - 4), want) << "the row above is not selected";
}

}  // namespace
