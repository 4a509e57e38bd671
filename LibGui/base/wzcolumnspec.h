#pragma once

#include "LibGui/base/wzcolumndetails.h"

#include <iosfwd>
#include <vector>

// The sizing rules of a multi-column widget. It knows nothing of Qt: the
// widget measures (its size, each column's current and content width, the
// height of its rows) and applies what calculate() and adjust_height()
// give back. Details may cover fewer columns than the widget has; the rest
// follow m_mode.
//
// How a widget fits itself: adjust_height() with an overhead allowing for a
// horizontal scroll bar, calculate() with one allowing for a vertical bar;
// when not too wide, adjust_height() with the bare overhead; when that is
// not too high, calculate() with the bare overhead. Then apply the widths
// (0 hides a column) and the four limits.
class WZColumnSpec
{
public:
    enum E_SizeMode { C_SizeKeep = 0, C_SizeContents = 1 };

    WZColumnSpec(E_SizeMode mode, int fillColumn);
    WZColumnSpec(const WZColumnSpec& other);
    virtual ~WZColumnSpec();
    WZColumnSpec& operator=(const WZColumnSpec& other);
    bool operator==(const WZColumnSpec& other) const;
    // Keeps m_mode and m_fillColumn.
    void set_defaults(bool withBase = true);
    virtual void dump(std::ostream& os, int indent) const;

    // Removes the column details only.
    void clear();
    void add(bool resize, bool fill, int min, int max);
    // The details of a column to change in place; null when it has none.
    WZColumnDetails* edit_column(int column);
    void set_fill_mode(E_SizeMode mode) { m_mode = mode; }
    void set_widget(bool showAll, bool resizeWidth, bool forceWidth, int minWidth, int maxWidth, bool resizeHeight,
                    bool forceHeight, int minHeight, int maxHeight);

    // Column widths and the widget's width limits from the available width,
    // the width the widget needs besides its columns, and each column's
    // current (actual) and content width. An empty `actual`, or `contents`
    // of another length, raises an assertion error and writes nothing.
    // tooWide: the columns may not fit (a horizontal scroll bar may show).
    // Returns m_resizeWidth.
    bool calculate(int available, int overhead, bool fill, const std::vector<int>& actual,
                   const std::vector<int>& contents, std::vector<int>& widths, int& minWidth, int& maxWidth,
                   bool& tooWide);
    // The widget's height limits (in-out) from its rows' height. Without
    // m_resizeHeight the widget's own limits are remembered in the spec.
    // Returns m_resizeHeight.
    bool adjust_height(int available, int contents, int overhead, int& minHeight, int& maxHeight, bool& tooHigh);

    std::vector<WZColumnDetails> m_column;
    E_SizeMode m_mode;
    // Kept, copied and compared; the fill column comes from the details.
    int m_fillColumn;
    bool m_showAllColumns;
    bool m_resizeWidth;
    bool m_forceWidth;
    int m_minWidth;
    // 0 or less: no limit when the width is computed.
    int m_maxWidth;
    bool m_resizeHeight;
    bool m_forceHeight;
    int m_minHeight;
    int m_maxHeight;
};

std::ostream& operator<<(std::ostream& os, const WZColumnSpec& spec);
