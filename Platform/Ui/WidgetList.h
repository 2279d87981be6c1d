#pragma once
// A list widget's items and columns: item ids in rows, an item possibly holding items of its
// own (a container, shown with a disclosure), and columns that each show one property of the
// items, their texts asked of the program as rows are drawn.

#include "Platform/Ui/WidgetHandle.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace Platform::Ui {

// The container that holds the top-level items.
constexpr std::uint32_t kListRoot = 0;
enum EListItemState : std::uint32_t { kListItemSelected = 1u << 0, kListContainerOpen = 1u << 1 };

// Appends items to a container. False (nothing added) when the container is no item of the
// list, or an id is 0, repeated, or already in the list.
bool AddListItems(WidgetRef list, std::uint32_t container, const std::vector<std::uint32_t>& ids);
// Removes the items of the container with what they hold; all its items when `ids` is empty.
// False when the container or one of the items is not in the list (nothing is then removed).
bool RemoveListItems(WidgetRef list, std::uint32_t container, const std::vector<std::uint32_t>& ids);
// The container's items in row order, each followed by what it holds when `recurse`.
bool GetListItemsIn(WidgetRef list, std::uint32_t container, bool recurse, std::vector<std::uint32_t>& ids);
bool HasListItem(WidgetRef list, std::uint32_t item);
// The item's EListItemState bits; 0 for an item the list lacks.
std::uint32_t GetListItemState(WidgetRef list, std::uint32_t item);
bool SetListItemSelected(WidgetRef list, std::uint32_t item, bool selected);
bool SetListContainerOpen(WidgetRef list, std::uint32_t item, bool open);
// Draws the items' rows again (all rows for an empty list).
void RedrawListItems(WidgetRef list, const std::vector<std::uint32_t>& ids);

// A column showing `property`, inserted at `position` (0 first; past the end appends). False
// when a column already shows the property.
bool AddListColumn(WidgetRef list, std::uint32_t property, const std::string& titleUtf8, int minimumWidth,
                   int maximumWidth, std::uint32_t position);
bool RemoveListColumn(WidgetRef list, std::uint32_t property);
int CountListColumns(WidgetRef list);
// Where the cell of an item and property is, in the list's coordinates: the whole cell or
// only its content. False for an item or property the list lacks, or a row not shown.
bool GetListCellFrame(WidgetRef list, std::uint32_t item, std::uint32_t property, bool contentOnly, SFrame& frame);
// What a cell shows (UTF-8), asked as rows are drawn.
using ListCellText = std::function<std::string(std::uint32_t item, std::uint32_t property)>;
void SetListCellText(WidgetRef list, ListCellText text);

}  // namespace Platform::Ui
