#pragma once
// Common controls of our MFC stand-in: the slider (track bar) and the tree.

#include "afxwin.h"

class ZVMFC_API CSliderCtrl : public CWnd {
 public:
  void SetRange(int minimum, int maximum, BOOL redraw = FALSE);
  [[nodiscard]] int GetRangeMin() const;
  [[nodiscard]] int GetRangeMax() const;
  // Clamped to the range.
  void SetPos(int position);
  [[nodiscard]] int GetPos() const;
  void SetTicFreq(int frequency);
  int SetPageSize(int size);
  int SetLineSize(int size);
};

class ZVMFC_API CTreeCtrl : public CWnd {
 public:
  // Inserted last under the parent (TVI_ROOT: a top-level item); null when
  // the parent is unknown.
  HTREEITEM InsertItem(LPCWSTR text, HTREEITEM parent = TVI_ROOT, HTREEITEM after = TVI_LAST);
  HTREEITEM InsertItem(UINT mask, LPCWSTR text, int image, int selectedImage, UINT state,
                       UINT stateMask, LPARAM data, HTREEITEM parent, HTREEITEM after);
  HTREEITEM InsertItem(const TVINSERTSTRUCTW* insert);
  BOOL DeleteAllItems();
  BOOL SetItemData(HTREEITEM item, DWORD_PTR data);
  [[nodiscard]] DWORD_PTR GetItemData(HTREEITEM item) const;
  BOOL GetItem(TVITEMW* item) const;
  BOOL SetItemState(HTREEITEM item, UINT state, UINT stateMask);
  [[nodiscard]] UINT GetItemState(HTREEITEM item, UINT stateMask) const;
  BOOL Expand(HTREEITEM item, UINT code);
  // The caret (the selection); TVN_SELCHANGED follows when it moves.
  BOOL SelectItem(HTREEITEM item);
  BOOL Select(HTREEITEM item, UINT code);
  BOOL SelectSetFirstVisible(HTREEITEM item);
  BOOL SelectDropTarget(HTREEITEM item);
  [[nodiscard]] HTREEITEM GetSelectedItem() const;
  [[nodiscard]] HTREEITEM GetRootItem() const;
  [[nodiscard]] HTREEITEM GetChildItem(HTREEITEM item) const;
  [[nodiscard]] HTREEITEM GetNextSiblingItem(HTREEITEM item) const;
  [[nodiscard]] HTREEITEM GetParentItem(HTREEITEM item) const;
  [[nodiscard]] HTREEITEM GetNextItem(HTREEITEM item, UINT code) const;
  [[nodiscard]] UINT GetCount() const;
};
