/*
 * Computes column widths and the size limits of a multi-column widget from measurements the widget
 * passes in. Column details and widget settings are stored first, through add(), edit_column() and
 * set_widget(); calculate() then works on a copy of the details and leaves the spec unchanged.
 * adjust_height() does change it: without height resizing it stores the limits it is given, so
 * later calls depend on earlier ones.
 */
#include "LibGui/base/wzcolumnspec.h"

#include "LibCore/diagnostics/wzdump.h"
#include "LibCore/error/wzerror.h"
#include "LibCore/textstr/wznumber.h"

#include <algorithm>
#include <ostream>

namespace {

// The maximum is applied last and so wins over a larger minimum: width 50 with limits 200 and 100
// becomes 200, then 100. A maximum of 0 gives width 0 here; it does not mean unlimited.
int clamp_width(int width, const WZColumnDetails& details)
{
    if (width < details.m_min)
        width = details.m_min;
    if (width > details.m_max)
        width = details.m_max;
    return width;
}

} // namespace

WZColumnSpec::WZColumnSpec(E_SizeMode mode, int fillColumn)
    : m_mode(mode)
    , m_fillColumn(fillColumn)
{
    // The two members set in the initialiser list survive this call, which gives a value to the
    // others.
    set_defaults(false);
}

WZColumnSpec::WZColumnSpec(const WZColumnSpec& other)
    : m_mode(other.m_mode)
    , m_fillColumn(other.m_fillColumn)
{
    set_defaults(false);
    *this = other;
}

WZColumnSpec::~WZColumnSpec() = default;

WZColumnSpec& WZColumnSpec::operator=(const WZColumnSpec& other) = default;

bool WZColumnSpec::operator==(const WZColumnSpec& other) const
{
    return m_column == other.m_column && m_mode == other.m_mode && m_fillColumn == other.m_fillColumn
           && m_showAllColumns == other.m_showAllColumns && m_resizeWidth == other.m_resizeWidth
           && m_forceWidth == other.m_forceWidth && m_minWidth == other.m_minWidth && m_maxWidth == other.m_maxWidth
           && m_resizeHeight == other.m_resizeHeight && m_forceHeight == other.m_forceHeight
           && m_minHeight == other.m_minHeight && m_maxHeight == other.m_maxHeight;
}

void WZColumnSpec::set_defaults(bool)
{
    m_column.clear();
    m_showAllColumns = false;
    m_resizeWidth = false;
    m_forceWidth = false;
    m_minWidth = 0;
    m_maxWidth = 10000;
    m_resizeHeight = false;
    m_forceHeight = false;
    m_minHeight = 0;
    m_maxHeight = 10000;
}

void WZColumnSpec::dump(std::ostream& os, int indent) const
{
    WZDump d("WZColumnSpec", os, indent);
    d.add_entry("m_mode", std::to_string(m_mode));
    d.add_entry("m_fillColumn", std::to_string(m_fillColumn));
    d.add_entry("m_showAllColumns", wz_bool_to_string(m_showAllColumns));
    d.add_entry("m_resizeWidth", wz_bool_to_string(m_resizeWidth));
    d.add_entry("m_forceWidth", wz_bool_to_string(m_forceWidth));
    d.add_entry("m_minWidth", std::to_string(m_minWidth));
    d.add_entry("m_maxWidth", std::to_string(m_maxWidth));
    d.add_entry("m_resizeHeight", wz_bool_to_string(m_resizeHeight));
    d.add_entry("m_forceHeight", wz_bool_to_string(m_forceHeight));
    d.add_entry("m_minHeight", std::to_string(m_minHeight));
    d.add_entry("m_maxHeight", std::to_string(m_maxHeight));
    for (size_t i = 0; i < m_column.size(); ++i) {
        // Each column is dumped one level deeper, on the stream the heading returns.
        std::ostream& out = d.write_heading("m_column", static_cast<int>(i));
        m_column[i].dump(out, d.get_indent() + 1);
    }
}

void WZColumnSpec::clear()
{
    m_column.clear();
}

void WZColumnSpec::add(bool resize, bool fill, int min, int max)
{
    WZColumnDetails details;
    details.m_resize = resize;
    details.m_fill = fill;
    details.m_min = min;
    details.m_max = max;
    m_column.push_back(details);
}

WZColumnDetails* WZColumnSpec::edit_column(int column)
{
    if (column < 0 || column >= static_cast<int>(m_column.size()))
        return nullptr;
    // The pointer leads into the vector, so it must not be kept across add() or clear().
    return &m_column[static_cast<size_t>(column)];
}

void WZColumnSpec::set_widget(bool showAll, bool resizeWidth, bool forceWidth, int minWidth, int maxWidth,
                              bool resizeHeight, bool forceHeight, int minHeight, int maxHeight)
{
    // The values are stored unchecked. A maximum width of 0 or less lifts the width limit in
    // calculate(), but a maximum height of 0 is applied as it stands in adjust_height().
    m_showAllColumns = showAll;
    m_resizeWidth = resizeWidth;
    m_forceWidth = forceWidth;
    m_minWidth = minWidth;
    m_maxWidth = maxWidth;
    m_resizeHeight = resizeHeight;
    m_forceHeight = forceHeight;
    m_minHeight = minHeight;
    m_maxHeight = maxHeight;
}

bool WZColumnSpec::calculate(int available, int overhead, bool fill, const std::vector<int>& actual,
                             const std::vector<int>& contents, std::vector<int>& widths, int& minWidth, int& maxWidth,
                             bool& tooWide)
{
    if (actual.empty()) {
        wzerror(WZErrC_Assert, wzlocation(__FILE__, __LINE__), "%s", "Assertion Failed: actual.size() > 0");
        return m_resizeWidth;
    }
    if (contents.size() != actual.size()) {
        wzerror(WZErrC_Assert, wzlocation(__FILE__, __LINE__), "%s",
                "Assertion Failed: actual.size() == contents.size()");
        return m_resizeWidth;
    }
    // A working copy exactly as long as the widget's columns; the spec
    // itself keeps its surplus details.
    std::vector<WZColumnDetails> details(
        m_column.begin(), m_column.begin() + static_cast<long>(std::min(m_column.size(), actual.size())));
    // Columns beyond the stored details get default limits; they follow their content in
    // C_SizeContents mode and otherwise keep their current width.
    while (details.size() < actual.size()) {
        WZColumnDetails extra;
        extra.m_resize = m_mode == C_SizeContents;
        details.push_back(extra);
    }
    // The last column is the fallback when no detail has m_fill. The check for an empty actual
    // above keeps this subtraction from wrapping.
    size_t fillColumn = details.size() - 1;
    for (size_t i = 0; i < details.size(); ++i) {
        if (details[i].m_fill) {
            fillColumn = i;
            break;
        }
    }
    // widths must not be the same vector as actual or contents, because both are still read after
    // this.
    widths.clear();
    int total = overhead + 2;
    for (size_t i = 0; i < details.size(); ++i) {
        int width = actual[i];
        if (details[i].m_hidden)
            width = 0;
        else if (details[i].m_resize)
            width = clamp_width(contents[i], details[i]);
        widths.push_back(width);
        total += width;
    }
    // A widget that follows its columns replaces the available width by the one it wants. With a
    // total of 172, a maximum of 150 gives 150; with a minimum of 200 and a large maximum it
    // becomes 200.
    if (m_resizeWidth) {
        if (m_maxWidth > 0 && m_maxWidth < total)
            available = m_maxWidth;
        else
            available = std::max(m_minWidth, total);
    }
    // The fill column takes the difference between available and total. With available 300,
    // overhead 10 and widths 110 and 50, the total is 172, so a second column that fills gets 300
    // + 50 - 172 = 178 and the sum is 300 again. With m_showAllColumns the difference may be
    // negative, which shrinks the column down to its own minimum.
    if (m_showAllColumns || (fill && total < available))
        widths[fillColumn] = clamp_width(available + widths[fillColumn] - total, details[fillColumn]);
    if (m_resizeWidth) {
        minWidth = m_forceWidth ? available : m_minWidth;
        maxWidth = available;
    } else {
        minWidth = m_minWidth;
        maxWidth = m_maxWidth;
    }
    // Without m_forceWidth the lower limit stays at m_minWidth, so the widget may end up narrower
    // than computed and a scroll bar has to be allowed for.
    tooWide = available < total || (m_resizeWidth && !m_forceWidth);
    return m_resizeWidth;
}

bool WZColumnSpec::adjust_height(int available, int contents, int overhead, int& minHeight, int& maxHeight,
                                 bool& tooHigh)
{
    // Here the rows decide the height and available is not used. Contents 500 with overhead 20 and
    // a maximum of 400 give 400 and tooHigh; contents 100 with m_forceHeight give 120 for both
    // limits.
    if (m_resizeHeight) {
        int total = contents + overhead;
        tooHigh = false;
        if (total > m_maxHeight) {
            tooHigh = true;
            total = m_maxHeight;
        }
        // The minimum wins over the maximum.
        if (total < m_minHeight)
            total = m_minHeight;
        maxHeight = total;
        if (m_forceHeight) {
            minHeight = total;
        } else {
            minHeight = m_minHeight;
            if (total > m_minHeight)
                tooHigh = true;
        }
        return m_resizeHeight;
    }
    // A positive limit from the caller overwrites the stored one; 0 or less asks for the stored
    // one back.
    if (minHeight > 0)
        m_minHeight = minHeight;
    else
        minHeight = m_minHeight;
    if (maxHeight > 0)
        m_maxHeight = maxHeight;
    else
        maxHeight = m_maxHeight;
    tooHigh = contents + overhead > available;
    return m_resizeHeight;
}

std::ostream& operator<<(std::ostream& os, const WZColumnSpec& spec)
{
    spec.dump(os, 0);
    return os;
}
