#pragma once
// Browse-column helpers: column widths to keep and give back, right-aligned
// and centred columns, and the moves of a browse over an array.
#include <cstdint>
#include <vector>

#include "platform/xbase/value.h"

namespace pyx {
namespace gui {
class XbpBrowse;
}

// The width of every column, in column order.
std::vector<int> BroGetColWidth(gui::XbpBrowse* browse);
// Gives columns 1.. the widths (heights kept); the browse is configured once.
void BROSETCOLWIDTH(gui::XbpBrowse* browse, const std::vector<int>& widths);
// The width a column's heading needs to stand whole in the header's font
// (0 without a heading), and the width the browse leaves its columns beside
// its frame and vertical scroll bar.
int BroHeadingWidth(gui::XbpBrowse* browse, int column);
int BroRoom(gui::XbpBrowse* browse);
// Right-aligned or centred data cells for the columns (numbers from 1).
void BROSETCOLRIGHT(gui::XbpBrowse* browse, const std::vector<int>& columns);
void BROSETCOLCENTER(gui::XbpBrowse* browse, const std::vector<int>& columns);
inline void BROSETCOLRIGHT(gui::XbpBrowse* b, int column) { BROSETCOLRIGHT(b, std::vector<int>{column}); }
inline void BROSETCOLCENTER(gui::XbpBrowse* b, int column) { BROSETCOLCENTER(b, std::vector<int>{column}); }
// Skips n rows of an array browse whose cargo is {current row, rows}; returns
// the rows moved, kept between the first and the last row.
int64_t ArSkipper(int64_t n, gui::XbpBrowse* browse);
// Moves an array browse of that cargo: its skip, top, bottom and position
// blocks, first position 1 and last the rows it holds now (at least 1).
void moveOverArray(gui::XbpBrowse* browse);

}  // namespace pyx
