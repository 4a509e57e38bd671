/*
 * Shows rows that carry ids, so that selection, ticks and open branches can outlive the rows
 * themselves. These states live in id lists: a refill (start_refill, the add calls,
 * complete_refill) drops the rows, and fill_item restores each state from its list. A click or
 * Return goes to item_clicked, which decides between ticking, multiple selection and a plain
 * selection and then emits the matching signals. The tick icons are drawn in m_modeColumn, and
 * handle_select_buttons keeps the toolbar buttons in step with mode and ticks. Column widths come
 * from m_colSpec and are worked out again after a refill or a change of mode.
 */
#include "LibGui/qt/wztreewidgetqt.h"

#include "LibCore/diagnostics/wzdump.h"
#include "LibCore/error/wzerror.h"
#include "LibCore/error/wzpasson.h"
#include "LibCore/textstr/wzformat.h"
#include "LibCore/values/wzidstring.h"
#include "LibGui/base/wzwindow.h"
#include "LibGui/qt/wzbuttonboxqt.h"
#include "LibGui/qt/wzbuttonqt.h"
#include "LibGui/qt/wzcsvexportqt.h"
#include "LibGui/qt/wzswipegesture.h"
#include "LibGui/qt/wzwindowqt.h"

#include <QApplication>
#include <QCursor>
#include <QFontMetrics>
#include <QHeaderView>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLine>
#include <QScrollBar>

#include <limits>
#include <ostream>
#include <sstream>

namespace {

// A cell text with a leading colon, Qt's resource form, and .png somewhere in it stands for a
// picture: set_text then sets an icon and leaves the cell's text alone.
bool is_resource_image(const std::string& text)
{
    return !text.empty() && text[0] == ':' && text.find(".png") != std::string::npos;
}

bool is_selectable(const QTreeWidgetItem* item)
{
    return (item->flags() & Qt::ItemIsSelectable) != 0;
}

std::string display_text(const QTreeWidgetItem* item, int column)
{
    return item->data(column, Qt::DisplayRole).toString().toUtf8().toStdString();
}

// The font role is invalid unless a font was set on the item, and the widget's own font then
// applies.
QFont font_of(const QTreeWidgetItem* item, int column, const QFont& fallback)
{
    const QVariant font = item->data(column, Qt::FontRole);
    return font.isValid() ? font.value<QFont>() : fallback;
}

// The ticks that ids matches (listed true) or does not match, in one pass:
// a remove per tick moves the rest of the list each time, which grows with
// the square of the rows.
WZIdList filter_ticks(const WZIdList& ticks, const WZIdList& ids, bool listed)
{
    // Collected in a separate list, so a caller can assign the result over the list it passed in,
    // as complete_refill and set_ticked do.
    WZIdList kept;
    for (const WZId& tick : ticks)
        if (ids.is_marked(tick) == listed)
            kept.add(tick);
    return kept;
}

const char* tick_image(WZTreeWidgetQt::TreeMode mode, bool ticked)
{
    if (mode == WZTreeWidgetQt::C_ModeSelect)
        return ticked ? ":/LibGui/images/32/SelectOn.png" : ":/LibGui/images/32/SelectOff.png";
    return ticked ? ":/LibGui/images/32/CheckOn.png" : ":/LibGui/images/32/CheckOff.png";
}

} // namespace

const char* const WZTreeWidgetQt::C_IdProp = "ID";
const char* const WZTreeWidgetQt::C_SeqProp = "Seq";

WZTreeWidgetQt::WZTreeWidgetQt(QWidget* parent)
    : QTreeWidget(parent)
    , WZGestureHandlerQt(false, parent)
    , m_mode(C_ModeNone)
    , m_modeColumn(-1)
    , m_allTicked(false)
    , m_selectArrow(false)
    , m_arrowPressed(false)
    , m_rangeItem(nullptr)
    , m_rangePrevious(nullptr)
    , m_multiButton(nullptr)
    , m_cancelButton(nullptr)
    , m_allButton(nullptr)
    , m_hScroll(0)
    , m_vScroll(0)
    , m_sortColumn(0)
    , m_sortOrder(Qt::AscendingOrder)
    , m_colSpec(WZColumnSpec::C_SizeKeep, -1)
{
    set_defaults(false);
}

WZTreeWidgetQt::~WZTreeWidgetQt() = default;

void WZTreeWidgetQt::set_defaults(bool)
{
    m_mode = C_ModeNone;
    m_modeColumn = -1;
    m_hScroll = 0;
    m_vScroll = 0;
    m_sortColumn = 0;
    // On a touch build a press may be the start of a scroll, so a row counts as chosen on release;
    // the desktop reacts to the press itself.
    if (WZWindow::is_mobile())
        connect(this, &QTreeWidget::itemClicked, this, &WZTreeWidgetQt::item_clicked);
    else
        connect(this, &QTreeWidget::itemPressed, this, &WZTreeWidgetQt::item_clicked);
    connect(this, &QTreeWidget::itemActivated, this, &WZTreeWidgetQt::item_activated);
    connect(this, &QTreeWidget::itemExpanded, this, &WZTreeWidgetQt::item_expanded);
    connect(this, &QTreeWidget::itemCollapsed, this, &WZTreeWidgetQt::item_collapsed);
    connect(this, &QTreeWidget::itemSelectionChanged, this, &WZTreeWidgetQt::selection_changed);
    setup_scrollbars(false);
    // The touch gestures on touch builds only, as on every text widget: Qt
    // tells a hold from a held mouse press too, and on the desktop a slow
    // click on a row popped the touch bar up, which took the keys.
    if (WZWindow::is_mobile()) {
        grabGesture(WZSwipeGesture::C_WZSwipeGestureID);
        grabGesture(Qt::TapAndHoldGesture);
    }
    connect(&m_listMenu, &WZListMenuQt::delete_selected, this, &WZTreeWidgetQt::delete_pressed, Qt::UniqueConnection);
    connect(&m_listMenu, &WZListMenuQt::edit_selected, this, &WZTreeWidgetQt::edit_pressed, Qt::UniqueConnection);
    connect(&m_listMenu, &WZListMenuQt::ellipsis_selected, this, &WZTreeWidgetQt::ellipsis_pressed,
            Qt::UniqueConnection);
    m_scrollTimer.setSingleShot(true);
    m_colSpec.set_widget(false, false, false, minimumSize().width(), maximumSize().width(), false, false,
                         minimumSize().height(), maximumSize().height());
    setColumnWidth(0, 20);
}

void WZTreeWidgetQt::dump(std::ostream& os, int indent) const
{
    WZDump d("WZTreeWidgetQt", os, indent);
    d.add_entry("m_mode", std::to_string(m_mode));
    d.add_entry("m_modeColumn", std::to_string(m_modeColumn));
}

QTreeWidgetItem* WZTreeWidgetQt::add(const WZId& id, bool selected, const std::string& c0, const std::string& c1,
                                     const std::string& c2, const std::string& c3, const std::string& c4,
                                     const std::string& c5, const std::string& c6, const std::string& c7)
{
    auto* item = new QTreeWidgetItem(this);
    fill_item(item, id, selected, c0, c1, c2, c3, c4, c5, c6, c7);
    return item;
}

QTreeWidgetItem* WZTreeWidgetQt::add(const WZId& id, const std::string& c0, const std::string& c1,
                                     const std::string& c2, const std::string& c3, const std::string& c4,
                                     const std::string& c5, const std::string& c6, const std::string& c7)
{
    // Takes the selected state from m_selected, which is how a refilled list gets its selection
    // back.
    return add(id, m_selected.is_marked(id), c0, c1, c2, c3, c4, c5, c6, c7);
}

QTreeWidgetItem* WZTreeWidgetQt::add(QTreeWidgetItem* parent, const WZId& id, bool selected, const std::string& c0,
                                     const std::string& c1, const std::string& c2, const std::string& c3,
                                     const std::string& c4, const std::string& c5, const std::string& c6,
                                     const std::string& c7)
{
    auto* item = new QTreeWidgetItem(parent);
    fill_item(item, id, selected, c0, c1, c2, c3, c4, c5, c6, c7);
    return item;
}

QTreeWidgetItem* WZTreeWidgetQt::add(QTreeWidgetItem* parent, const WZId& id, const std::string& c0,
                                     const std::string& c1, const std::string& c2, const std::string& c3,
                                     const std::string& c4, const std::string& c5, const std::string& c6,
                                     const std::string& c7)
{
    return add(parent, id, m_selected.is_marked(id), c0, c1, c2, c3, c4, c5, c6, c7);
}

void WZTreeWidgetQt::fill_item(QTreeWidgetItem* item, const WZId& id, bool selected, const std::string& c0,
                               const std::string& c1, const std::string& c2, const std::string& c3,
                               const std::string& c4, const std::string& c5, const std::string& c6,
                               const std::string& c7)
{
    // Selecting the row or making it current would otherwise announce a row that has no texts yet,
    // and selection_changed would run on it.
    blockSignals(true);
    // get_item_id reads the id back from this role of column 0, so nothing else may store data
    // there.
    item->setData(0, Qt::UserRole, id.to_qline());
    item->setSelected(selected);
    // Only the first selected row becomes current; later ones leave it where it is.
    if (currentItem() == nullptr && selected)
        setCurrentItem(item);
    const std::string* texts[] = {&c0, &c1, &c2, &c3, &c4, &c5, &c6, &c7};
    set_text(item, 0, c0);
    // Texts beyond the last column are dropped: with three columns, c3 to c7 go unused.
    for (int n = 1; n < 8 && columnCount() > n; ++n)
        set_text(item, n, *texts[n]);
    // m_expanded follows the expand and collapse signals, so a branch the user left open opens
    // again after a refill.
    if (m_expanded.is_marked(id))
        item->setExpanded(true);
    if (m_modeColumn >= 0 && m_modeColumn < columnCount() && is_selectable(item))
        set_mode_image(item, id);
    if (WZWindow::is_mobile()) {
        // A missing or lower size hint is raised to 30 for the finger; a taller one stays.
        const QSize hint = item->data(0, Qt::SizeHintRole).toSize();
        if (!hint.isValid() || hint.height() < 30)
            item->setSizeHint(0, QSize(columnWidth(0), 30));
    }
    blockSignals(false);
}

int WZTreeWidgetQt::set_text(QTreeWidgetItem* item, int column, const std::string& text)
{
    if (is_resource_image(text))
        item->setData(column, Qt::DecorationRole, QIcon(QString::fromStdString(text)));
    else
        item->setData(column, Qt::DisplayRole, QString::fromStdString(text));
    return WZErrC_ok;
}

WZId WZTreeWidgetQt::get_item_id(const QTreeWidgetItem* item) const
{
    return WZId::from_qline(item->data(0, Qt::UserRole).toLine());
}

QTreeWidgetItem* WZTreeWidgetQt::get_item(const WZId& id)
{
    // Searches the whole tree, child rows included, and the first match wins. compare gives true
    // for equal ids; it is no ordering.
    for (QTreeWidgetItem* item : get_all_items())
        if (get_item_id(item).compare(id))
            return item;
    return nullptr;
}

// Top-level rows only, unlike get_all_items, which goes down into the branches.
WZIdList WZTreeWidgetQt::get_ids() const
{
    WZIdList ids;
    for (int i = 0; i < topLevelItemCount(); ++i)
        ids.add(get_item_id(topLevelItem(i)));
    return ids;
}

// Lists each row before its children, the order in which an open tree shows them. fill_range
// depends on this order to find the rows between two others.
std::vector<QTreeWidgetItem*> WZTreeWidgetQt::get_all_items()
{
    std::vector<QTreeWidgetItem*> items;
    for (int i = 0; i < topLevelItemCount(); ++i) {
        items.push_back(topLevelItem(i));
        get_child_items(items, topLevelItem(i));
    }
    return items;
}

void WZTreeWidgetQt::get_child_items(std::vector<QTreeWidgetItem*>& out, QTreeWidgetItem* item)
{
    for (int i = 0; i < item->childCount(); ++i) {
        out.push_back(item->child(i));
        get_child_items(out, item->child(i));
    }
}

int WZTreeWidgetQt::load(const WZIdString& list)
{
    start_refill();
    // This overload of add looks the id up in m_selected, so rows that were selected before the
    // load are selected again.
    for (int i = 0; i < list.size(); ++i)
        add(list.get_row_id(i), list.get_row_name(i));
    return WZ_PASS_ON(complete_refill());
}

// Only notes the id: a row already in the tree neither opens nor closes, and the change shows when
// a row with this id is next filled.
void WZTreeWidgetQt::set_expanded(const WZId& id, bool expanded)
{
    if (expanded)
        m_expanded.add(id);
    else
        m_expanded.remove(id);
}

void WZTreeWidgetQt::start_refill()
{
    if (WZWindow::is_mobile())
        setSelectionMode(QAbstractItemView::SingleSelection);
    // Keeps clear() below from announcing a changed selection or current row to the outside.
    blockSignals(true);
    // The bar positions and the sort order are taken while the old rows still stand, as clear()
    // resets the bars. complete_refill puts them back.
    if (horizontalScrollBar() != nullptr)
        m_hScroll = horizontalScrollBar()->value();
    if (verticalScrollBar() != nullptr)
        m_vScroll = verticalScrollBar()->value();
    if (isSortingEnabled()) {
        m_sortColumn = sortColumn();
        m_sortOrder = header()->sortIndicatorOrder();
    }
    // The user can drag all columns but the last, which stretches over the width that is left.
    for (int i = 0; i + 1 < columnCount(); ++i)
        header()->setSectionResizeMode(i, QHeaderView::Interactive);
    if (columnCount() > 0)
        header()->setSectionResizeMode(columnCount() - 1, QHeaderView::Stretch);
    updateGeometry();
    // The rows go; a range end pointing at one would be read after it died.
    m_rangeItem = nullptr;
    m_rangePrevious = nullptr;
    clear();
}

int WZTreeWidgetQt::complete_refill()
{
    const int fitted = WZ_PASS_ON(resize_columns());
    if (iswzwarn(fitted))
        return fitted;
    if (isSortingEnabled())
        sortItems(m_sortColumn, m_sortOrder);
    // The bars go back after the rows have their order and the columns their widths. A scroll bar
    // holds a value to its range, so a list that became shorter stops at its end.
    if (horizontalScrollBar() != nullptr)
        horizontalScrollBar()->setValue(m_hScroll);
    if (verticalScrollBar() != nullptr)
        verticalScrollBar()->setValue(m_vScroll);
    // Child rows carry ticks too: only a tick that no row carries goes.
    if (m_ticked.size() > 0) {
        WZIdList listed;
        for (QTreeWidgetItem* item : get_all_items())
            listed.add(get_item_id(item));
        WZIdList kept = filter_ticks(m_ticked, listed, true);
        // Filtering only takes ticks away, so equal sizes mean equal lists and the copy can be
        // left out.
        if (kept.size() != m_ticked.size())
            m_ticked = kept;
    }
    blockSignals(false);
    // A refill drops the current row with the rows.
    if (hasFocus())
        mark_current();
    return WZErrC_ok;
}

void WZTreeWidgetQt::focusInEvent(QFocusEvent* e)
{
    QTreeWidget::focusInEvent(e);
    // A click makes the row it falls on current itself.
    if (e->reason() != Qt::MouseFocusReason)
        mark_current();
}

// Gives the keyboard a row to start from. NoUpdate makes the row current without selecting it, so
// taking the focus does not choose anything; a list that already has a current row, or has no
// rows, is left alone.
void WZTreeWidgetQt::mark_current()
{
    if (!currentIndex().isValid() && topLevelItemCount() > 0)
        selectionModel()->setCurrentIndex(indexFromItem(topLevelItem(0)), QItemSelectionModel::NoUpdate);
}

// Collects the present and the wanted width of each column, lets m_colSpec turn them into final
// widths and size limits, and applies these to the widget and its columns. Callers must set m_mode
// first, as it decides whether the tick column is hidden.
int WZTreeWidgetQt::resize_columns()
{
    if (m_modeColumn >= 0)
        if (WZColumnDetails* details = m_colSpec.edit_column(m_modeColumn))
            details->m_hidden = m_mode == C_ModeNone;
    int minHeight = minimumSize().height();
    int maxHeight = maximumSize().height();
    bool tooHigh = false;
    const int hBar = horizontalScrollBar()->sizeHint().height();
    const int vBar = verticalScrollBar()->sizeHint().width();
    // The fit only tells whether the rows pass the widget's height (or the
    // spec's limit when the spec sizes the height): beyond it, how far does
    // not matter.
    const int contents = contents_height(m_colSpec.m_resizeHeight ? m_colSpec.m_maxHeight : height());
    m_colSpec.adjust_height(height(), contents, hBar + 5, minHeight, maxHeight, tooHigh);

    const bool headerShown = headerItem() != nullptr && !header()->isHidden();
    std::vector<int> actual;
    std::vector<int> wanted;
    for (int column = 0; column < columnCount(); ++column) {
        actual.push_back(columnWidth(column));
        int content = sizeHintForColumn(column);
        // On touch builds the first column is measured with item_width over the whole tree,
        // collapsed children included, and gets at least 20.
        if (WZWindow::is_mobile() && column == 0) {
            content = 20;
            for (int i = 0; i < topLevelItemCount(); ++i)
                content = std::max(content, item_width(topLevelItem(i), 0, 0));
        }
        if (headerShown) {
            const QFontMetrics metrics(font_of(headerItem(), column, font()));
            // A column is at least as wide as its title plus 10: contents of 45 under a title of
            // 60 ask for 70.
            content = std::max(content, metrics.horizontalAdvance(headerItem()->text(column)) + 10);
        }
        wanted.push_back(content);
    }
    if (actual.empty())
        return WZErrC_ok;
    std::vector<int> widths;
    int minWidth = 0;
    int maxWidth = 0;
    bool tooWide = false;
    m_colSpec.calculate(width(), vBar + 5, /*fill=*/true, actual, wanted, widths, minWidth, maxWidth, tooWide);
    // The first pass left room for a vertical scroll bar. If the columns fit, the height is tested
    // again without a horizontal bar, and if the rows fit too, the widths are worked out once more
    // without the vertical one. With a bar 16 wide, the room kept free drops from 21 to 5.
    if (!tooWide) {
        m_colSpec.adjust_height(height(), contents, 5, minHeight, maxHeight, tooHigh);
        if (!tooHigh)
            m_colSpec.calculate(width(), 5, /*fill=*/true, actual, wanted, widths, minWidth, maxWidth, tooWide);
    }
    // The list may not grow wider than the window around it; a list that is its own window has no
    // such limit.
    const int windowWidth = window()->width();
    if (maxWidth > windowWidth && window() != this)
        maxWidth = windowWidth;
    setMinimumWidth(minWidth);
    setMaximumWidth(maxWidth);
    setMinimumHeight(minHeight);
    setMaximumHeight(maxHeight);
    for (size_t column = 0; column < widths.size(); ++column) {
        const int c = static_cast<int>(column);
        setColumnWidth(c, widths[column]);
        // Set on each pass for each column, so a column that gets a width again also comes back
        // into view.
        setColumnHidden(c, widths[column] == 0);
    }
    return WZErrC_ok;
}

int WZTreeWidgetQt::contents_height()
{
    // No height exceeds the largest int, so the loop never stops early and the full height comes
    // out.
    return contents_height(std::numeric_limits<int>::max());
}

// Adds up row heights until they pass the given limit. With rows of 20 and a limit of 50 the sum
// goes 5, 25, 45, 65, and a longer list returns 65 there. Past the limit the result says only that
// the rows are too high, not by how much.
int WZTreeWidgetQt::contents_height(int enough)
{
    int height = 5;
    for (int i = 0; i < topLevelItemCount(); ++i) {
        // Each row's height is measured from its texts: past what the
        // caller needs, a long list would measure every row for nothing.
        if (height > enough)
            return height;
        height += item_height(topLevelItem(i));
    }
    // The last row's height stands for the header's.
    if (headerItem() != nullptr && !header()->isHidden() && topLevelItemCount() > 0)
        height += item_height(topLevelItem(topLevelItemCount() - 1));
    return height;
}

int WZTreeWidgetQt::item_height(QTreeWidgetItem* item)
{
    // A row takes up height only if it is not hidden itself and each row above it in its branch is
    // open and not hidden.
    bool shown = !item->isHidden();
    for (QTreeWidgetItem* above = item->parent(); shown && above != nullptr; above = above->parent())
        shown = above->isExpanded() && !above->isHidden();
    return rows_height(item, shown);
}

int WZTreeWidgetQt::rows_height(QTreeWidgetItem* item, bool shown)
{
    // The height of the row's visual rectangle, without asking for its
    // place: that walks every row above it, and a long list would take
    // quadratic time to measure.
    int height = shown ? rowHeight(indexFromItem(item)) : 0;
    // A collapsed or hidden row passes false down, so its whole branch adds 0.
    const bool childrenShown = shown && item->isExpanded();
    for (int i = 0; i < item->childCount(); ++i)
        height += rows_height(item->child(i), childrenShown && !item->child(i)->isHidden());
    return height;
}

int WZTreeWidgetQt::item_width(QTreeWidgetItem* item, int column, int depth)
{
    const QFontMetrics metrics(font_of(item, column, font()));
    // One indentation per level, with the top level counting as one, and 30 on top: a text of 80
    // at depth 1 with an indentation of 20 gives 80 + 40 + 30 = 150. The widest row of the branch
    // decides.
    int width = metrics.horizontalAdvance(item->text(column)) + (depth + 1) * indentation() + 30;
    for (int i = 0; i < item->childCount(); ++i)
        width = std::max(width, item_width(item->child(i), column, depth + 1));
    return width;
}

int WZTreeWidgetQt::store_columns()
{
    return WZ_PASS_ON(WZWindowQt::store_columns(*this));
}

int WZTreeWidgetQt::restore_columns()
{
    return WZ_PASS_ON(WZWindowQt::restore_columns(*this));
}

bool WZTreeWidgetQt::is_scrolling() const
{
    // Kinetic scrolling belongs to touch builds only.
    return WZWindow::is_mobile() && m_scrollTimer.isActive();
}

void WZTreeWidgetQt::setup_scrollbars(bool)
{
    // Touch builds style their bars for fingers; the desktop keeps Qt's.
}

// Rebuilds m_selected from the view and keeps the earlier state in m_lastSelected. In a tick mode
// a selection of several rows also ticks them. This only adds ticks: a row that leaves the
// selection keeps its own.
void WZTreeWidgetQt::update_selection()
{
    m_lastSelected = m_selected;
    m_selected.clear();
    const QList<QTreeWidgetItem*> selected = selectedItems();
    for (QTreeWidgetItem* item : selected)
        m_selected.add(get_item_id(item));
    if (m_mode != C_ModeNone && selected.size() > 1)
        for (QTreeWidgetItem* item : selected)
            m_ticked.add(get_item_id(item));
}

void WZTreeWidgetQt::clear_selection()
{
    // The earlier block state is put back, not simply lifted, so a call made while the signals are
    // already blocked does not release them.
    const bool blocked = blockSignals(true);
    clearSelection();
    blockSignals(blocked);
    m_selected.clear();
}

void WZTreeWidgetQt::set_mode(TreeMode mode, int column)
{
    m_mode = mode;
    m_modeColumn = column;
    m_allTicked = false;
    // Both range ends belong to the clicks of the earlier mode, so a Shift+click in the new mode
    // starts without a range.
    m_rangeItem = nullptr;
    m_rangePrevious = nullptr;
    // The ticks go only when ticking ends; a change from one tick mode to another keeps them and
    // redraws them with the other icons.
    if (mode == C_ModeNone)
        m_ticked.clear();
    resize_columns();
    set_mode_images();
    handle_select_buttons();
}

void WZTreeWidgetQt::set_mode_image(QTreeWidgetItem* item, const WZId& id)
{
    if (m_modeColumn < 0 || m_modeColumn >= columnCount() || m_mode == C_ModeNone)
        return;
    // One icon of each kind for all rows: a fresh icon per row decoded its
    // picture again for every row.
    const bool ticked = m_ticked.is_marked(id);
    // Places 0 and 1 hold the unticked and ticked icon of the check mode, 2 and 3 those of the
    // select mode: a ticked row in select mode uses 2 + 1 = 3. An icon is loaded when it is first
    // needed.
    QIcon& icon = m_tickIcons[(m_mode == C_ModeSelect ? 2 : 0) + (ticked ? 1 : 0)];
    if (icon.isNull())
        icon = QIcon(tick_image(m_mode, ticked));
    item->setData(m_modeColumn, Qt::DecorationRole, icon);
}

void WZTreeWidgetQt::set_mode_images()
{
    if (m_modeColumn < 0)
        return;
    for (QTreeWidgetItem* item : get_all_items())
        if (is_selectable(item))
            set_mode_image(item, get_item_id(item));
}

// The buttons are null until multiselect_buttons has run, hence the tests. The condition for the
// SelectMid icon must stay the same as the one at the top of selectall_pressed, or the button
// would show one action and carry out another.
void WZTreeWidgetQt::handle_select_buttons()
{
    if (m_multiButton != nullptr)
        m_multiButton->setVisible(m_mode == C_ModeNone);
    if (m_cancelButton != nullptr)
        m_cancelButton->setVisible(m_mode == C_ModeSelect);
    if (m_allButton != nullptr) {
        m_allButton->setVisible(m_mode == C_ModeSelect);
        const char* icon = ":/LibGui/images/32/SelectAll.png";
        if (m_rangeItem != nullptr && m_rangePrevious != nullptr && m_ticked.size() > 1)
            icon = ":/LibGui/images/32/SelectMid.png";
        else if (m_allTicked)
            icon = ":/LibGui/images/32/SelectNone.png";
        m_allButton->setIcon(QIcon(icon));
    }
}

int WZTreeWidgetQt::multiselect_buttons(WZButtonBoxQt& box)
{
    m_multiButton = box.add_button(":/LibGui/images/32/MultiSelect.png", "Select multiple entries to work on.", false,
                                   false, this, &WZTreeWidgetQt::multiselect_pressed, "");
    m_cancelButton = box.add_button(":/LibGui/images/32/SelectCancel.png", "Cancel multiple selection.", false, false,
                                    this, &WZTreeWidgetQt::selectcancel_pressed, "");
    m_allButton = box.add_button(":/LibGui/images/32/SelectAll.png", "Select all/none entries.", false, false, this,
                                 &WZTreeWidgetQt::selectall_pressed, "");
    // Brings the new buttons in line with the mode at once, as the mode may have been set before
    // they existed.
    handle_select_buttons();
    return WZErrC_ok;
}

void WZTreeWidgetQt::set_ticked(QTreeWidgetItem* item, bool ticked)
{
    const WZId id = get_item_id(item);
    if (ticked)
        m_ticked.add(id);
    else
        m_ticked.remove(id);
    set_mode_image(item, id);
}

void WZTreeWidgetQt::set_ticked(const std::vector<QTreeWidgetItem*>& items, bool ticked)
{
    if (ticked) {
        for (QTreeWidgetItem* item : items)
            m_ticked.add(get_item_id(item));
    } else if (m_ticked.size() > 0) {
        // The ids are gathered first and taken out of m_ticked in a single pass by filter_ticks.
        WZIdList unticked;
        for (QTreeWidgetItem* item : items)
            unticked.add(get_item_id(item));
        m_ticked = filter_ticks(m_ticked, unticked, false);
    }
    // The rows change only between two icons of one size: no row changes its
    // height, so the view hears of it once. Told of each row, it measured
    // the row's texts again, which cost most of a select-all.
    const bool blocked = model()->blockSignals(true);
    for (QTreeWidgetItem* item : items)
        set_mode_image(item, get_item_id(item));
    model()->blockSignals(blocked);
    // The model was silent while the icons changed, so the view has to be told to repaint.
    viewport()->update();
}

void WZTreeWidgetQt::fill_range(QTreeWidgetItem* from, QTreeWidgetItem* to, bool ticked)
{
    // A single row would turn the flag below on and never off again, and every row after it would
    // join the range.
    if (from == to) {
        set_ticked(from, ticked);
        return;
    }
    std::vector<QTreeWidgetItem*> range;
    bool inside = false;
    for (QTreeWidgetItem* item : get_all_items()) {
        // Either end may come first, as each one flips the flag. The closing end has already
        // turned it off and is taken in by the end test: ends at rows 5 and 2 give rows 2, 3, 4
        // and 5.
        const bool end = item == from || item == to;
        if (end)
            inside = !inside;
        if (end || inside)
            range.push_back(item);
    }
    set_ticked(range, ticked);
}

// Turns a selection of several rows into ticks. A tick mode must be on already, as
// update_selection adds ticks only then. id_ticked names the clicked row alone; tick_changed
// stands for the others.
void WZTreeWidgetQt::multiple_selection(QTreeWidgetItem* item)
{
    update_selection();
    set_mode_images();
    emit tick_changed();
    const WZId id = get_item_id(item);
    emit id_ticked(id, m_ticked.is_marked(id));
    handle_select_buttons();
}

void WZTreeWidgetQt::tick_click(QTreeWidgetItem* item)
{
    if (!is_selectable(item))
        return;
    const WZId id = get_item_id(item);
    const bool ticked = !m_ticked.is_marked(id);
    set_ticked(item, ticked);
    // With Shift held, the rows between this one and the one clicked before it take the new state
    // of this row. It must run before m_rangeItem moves on.
    if ((QApplication::keyboardModifiers() & Qt::ShiftModifier) && m_rangeItem != nullptr)
        fill_range(item, m_rangeItem, ticked);
    // The last two clicked rows are remembered so that the all button can fill the rows between
    // them.
    m_rangePrevious = m_rangeItem;
    m_rangeItem = item;
    emit tick_changed();
    emit id_ticked(id, ticked);
    m_allTicked = false;
    handle_select_buttons();
}

void WZTreeWidgetQt::item_clicked(QTreeWidgetItem* item, int column)
{
    // Reset before the early returns, so a selection change that comes later is not taken for an
    // arrow key.
    m_arrowPressed = false;
    if (item == nullptr || is_scrolling())
        return;
    if (m_modeColumn >= 0) {
        const int selected = selectedItems().size();
        // Several selected rows without a mode, as after a Ctrl or Shift click, turn select mode
        // on first; only then can multiple_selection tick them.
        if (m_mode == C_ModeNone && selected > 1) {
            multiselect_pressed();
            multiple_selection(item);
            return;
        }
        if (m_mode != C_ModeNone && selected > 1) {
            multiple_selection(item);
            return;
        }
        if (m_mode != C_ModeNone && column == m_modeColumn) {
            tick_click(item);
            return;
        }
    }
    const int x = QCursor::pos().x();
    // pos() is given in the parent's coordinates, so mapping it back gives the widget's own
    // origin, and mapToGlobal its left edge on the screen. For a list 400 wide starting at 100 the
    // left half runs from 100 to 300, and a pointer at 350 also emits displaySelected.
    const int left = mapToGlobal(mapFromParent(pos())).x();
    const bool leftHalf = left <= x && x <= left + width() / 2;
    // m_selected is brought up to date before the signals, so a listener finds the new row in it.
    update_selection();
    emit idSelected();
    emit idColSelected(column);
    if (!leftHalf)
        emit displaySelected();
}

void WZTreeWidgetQt::item_activated(QTreeWidgetItem* item)
{
    emit idActivated(get_item_id(item));
}

void WZTreeWidgetQt::item_expanded(QTreeWidgetItem* item)
{
    m_expanded.add(get_item_id(item));
}

void WZTreeWidgetQt::item_collapsed(QTreeWidgetItem* item)
{
    m_expanded.remove(get_item_id(item));
}

void WZTreeWidgetQt::add_menu(bool del, bool edit, bool ellipsis)
{
    m_listMenu.set_options(del, edit, ellipsis);
    // Touch builds open the menu by a left swipe in handle_swipe and need no context menu.
    if (WZWindow::is_mobile())
        return;
    setContextMenuPolicy(Qt::CustomContextMenu);
    connect(this, &QWidget::customContextMenuRequested, this, &WZTreeWidgetQt::context_requested, Qt::UniqueConnection);
    connect(&m_listMenu, &WZListMenuQt::menu_item, this, &WZTreeWidgetQt::menu_item, Qt::UniqueConnection);
}

void WZTreeWidgetQt::context_requested(const QPoint& pos)
{
    clearSelection();
    QTreeWidgetItem* item = itemAt(pos);
    if (item == nullptr)
        return;
    // The row under the pointer becomes the only selected one, and m_selected takes it before the
    // menu opens, so a handler of the menu finds the right id.
    item->setSelected(true);
    update_selection();
    wzhandle_error(WZ_CATCH_VALUE(m_listMenu.context_at(this, pos)), 2);
}

// A left swipe goes to the first taker: the list menu of the swiped row, a connected swipe_left,
// or the enclosing handler. A right swipe has no menu; with nothing connected to swipe_right and a
// visible horizontal scroll bar it returns true and is not passed on.
bool WZTreeWidgetQt::handle_swipe(const WZSwipeGesture& gesture)
{
    if (gesture.is_left()) {
        if (m_listMenu.has_menu()) {
            // Rows are found and placed in the widget's own coordinates moved
            // by the header, as the row rectangles leave the header out.
            const int header = headerItem() != nullptr ? this->header()->height() : 0;
            QTreeWidgetItem* item = itemAt(mapFromGlobal(QPoint(gesture.m_startX, gesture.m_startY))
                                           - QPoint(0, header));
            if (item == nullptr)
                return false;
            // The swiped row enters m_selected without being selected in the view, and does so
            // before the menu is shown, so that the menu's signals refer to this row.
            m_lastSelected = m_selected;
            m_selected.clear();
            m_selected.add(get_item_id(item));
            const QRect row = visualItemRect(item);
            const QPoint topRight = mapToGlobal(row.topRight());
            const QPoint bottom = mapToGlobal(row.bottomLeft());
            wzhandle_error(WZ_CATCH_VALUE(m_listMenu.show_at(topRight.x(), topRight.y() + header, bottom.y() + header)),
                           2);
            return false;
        }
        if (receivers(SIGNAL(swipe_left())) > 0) {
            emit swipe_left();
            return false;
        }
        return pass_swipe(this, gesture);
    }
    if (gesture.is_right()) {
        if (receivers(SIGNAL(swipe_right())) > 0) {
            emit swipe_right();
            return false;
        }
        if (horizontalScrollBar()->isVisible())
            return true;
        return pass_swipe(this, gesture);
    }
    return false;
}

void WZTreeWidgetQt::delete_pressed()
{
    emit delete_item();
}

void WZTreeWidgetQt::edit_pressed()
{
    emit edit_item();
}

void WZTreeWidgetQt::ellipsis_pressed()
{
    emit ellipsis_item();
}

void WZTreeWidgetQt::multiselect_pressed()
{
    m_mode = C_ModeSelect;
    resize_columns();
    set_mode_images();
    handle_select_buttons();
    emit mode_changed();
}

void WZTreeWidgetQt::selectall_pressed()
{
    // After clicks on rows 3 and 8 that ticked both, this ticks everything from 3 to 8, in the
    // state of the row clicked last. The range ends are then dropped, so the next press goes on to
    // the whole list.
    if (m_rangeItem != nullptr && m_rangePrevious != nullptr && m_ticked.size() > 1) {
        fill_range(m_rangeItem, m_rangePrevious, m_ticked.is_marked(get_item_id(m_rangeItem)));
        m_rangeItem = nullptr;
        m_rangePrevious = nullptr;
    } else {
        std::vector<QTreeWidgetItem*> rows;
        for (QTreeWidgetItem* item : get_all_items())
            if (is_selectable(item))
                rows.push_back(item);
        // The flag says what the last press did, not what is ticked now; tick_click resets it, so
        // the press after a single click ticks all rows again.
        set_ticked(rows, !m_allTicked);
        m_allTicked = !m_allTicked;
    }
    handle_select_buttons();
    emit tick_changed();
}

void WZTreeWidgetQt::selectcancel_pressed()
{
    m_mode = C_ModeNone;
    set_mode_images();
    resize_columns();
    m_ticked.clear();
    m_allTicked = false;
    // Without this the next refill would select the same rows again, as add looks them up in
    // m_selected.
    m_selected.clear();
    m_lastSelected.clear();
    clear_selection();
    handle_select_buttons();
    emit mode_changed();
}

// Covers the selection changes made from the keyboard. After an arrow key the first selected row
// is treated as clicked. Otherwise the loop leaves at the first selectable row that is not
// selected, so only a selection of the whole list, as after Ctrl+A, goes on to tick mode.
void WZTreeWidgetQt::selection_changed()
{
    const QList<QTreeWidgetItem*> selected = selectedItems();
    if (m_arrowPressed && !selected.isEmpty()) {
        item_clicked(selected.first(), 0);
        return;
    }
    int selectable = 0;
    for (QTreeWidgetItem* item : get_all_items()) {
        if (!is_selectable(item))
            continue;
        if (!item->isSelected())
            return;
        ++selectable;
    }
    // One row alone is an ordinary selection, and without a tick column there is nowhere to show
    // ticks.
    if (selectable < 2 || m_modeColumn < 0)
        return;
    if (m_mode == C_ModeNone)
        multiselect_pressed();
    update_selection();
    set_mode_images();
    emit tick_changed();
    handle_select_buttons();
}

// Counts levels, not rows: a row without children is 1, a row with such children 2.
int WZTreeWidgetQt::item_depth(QTreeWidgetItem& item)
{
    int deepest = 0;
    for (int i = 0; i < item.childCount(); ++i)
        deepest = std::max(deepest, item_depth(*item.child(i)));
    return 1 + deepest;
}

// Only rows without children get a line of their own. A parent appears as the text of its first
// column in front of each line below it: a row Milk under Food gives Food, Milk and then the other
// columns of Milk. The parent's text is taken off the list again on both ways out, so the next
// branch starts with the right parents.
int WZTreeWidgetQt::write_item(QTreeWidgetItem& item, std::ostream& out, std::vector<std::string>& parents)
{
    if (item.childCount() == 0) {
        for (const std::string& parent : parents)
            out << wz_csv_out(parent) << ",";
        for (int column = 0; column < item.columnCount(); ++column)
            out << wz_csv_out(display_text(&item, column)) << ",";
        out << "\n";
        return WZErrC_ok;
    }
    parents.push_back(display_text(&item, 0));
    for (int i = 0; i < item.childCount(); ++i) {
        const int written = WZ_PASS_ON(write_item(*item.child(i), out, parents));
        if (iswzwarn(written)) {
            parents.pop_back();
            return written;
        }
    }
    parents.pop_back();
    return WZErrC_ok;
}

int WZTreeWidgetQt::export_csv()
{
    return WZ_PASS_ON(WZCsvExportQt::ask_file(this, window()));
}

void WZTreeWidgetQt::confirm_export_csv(string fileName)
{
    if (fileName.empty())
        return;
    int depth = 1;
    for (int i = 0; i < topLevelItemCount(); ++i)
        depth = std::max(depth, item_depth(*topLevelItem(i)));
    // The text is put together in memory and handed to write once, after the last row.
    std::ostringstream out;
    if (QTreeWidgetItem* head = headerItem()) {
        for (int column = 0; column < columnCount(); ++column) {
            const std::string field = wz_csv_out(display_text(head, column)) + ",";
            // The first title is repeated once per level, to stand over the parent texts that
            // write_item puts in front: with two levels and the columns Name and Size the line is
            // Name, Name, Size.
            for (int n = column == 0 ? depth : 1; n > 0; --n)
                out << field;
        }
    }
    out << "\n";
    for (int i = 0; i < topLevelItemCount(); ++i) {
        std::vector<std::string> parents;
        const int written = write_item(*topLevelItem(i), out, parents);
        // A failed row is shown; a severity above warn-user ends the export
        // with the earlier file left as it was.
        if (wzhandle_error(written, 2) > WZErrSeverityWarnUser)
            return;
    }
    WZCsvExportQt::write(fileName, out.str());
}

bool WZTreeWidgetQt::event(QEvent* e)
{
    if (handle_event(e, pos(), hasFocus(), false))
        return true;
    if (e->type() == QEvent::ScrollPrepare) {
        e->accept();
    } else if (e->type() == QEvent::Scroll) {
        e->accept();
        // Each scroll event starts the half second again, so is_scrolling holds until 500 ms after
        // the last one, and on touch builds item_clicked ignores a tap in that time.
        m_scrollTimer.start(500);
    }
    return QTreeWidget::event(e);
}

void WZTreeWidgetQt::keyPressEvent(QKeyEvent* e)
{
    // Return and keypad Enter act on the row drawn as current, as a click
    // on it would: a current row that is not selected (the first row, made
    // current when the list took the keys) is selected first.
    if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) {
        if (QTreeWidgetItem* item = currentItem()) {
            if (!item->isSelected() && is_selectable(item))
                selectionModel()->setCurrentIndex(indexFromItem(item),
                                                  QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
            item_clicked(item, 0);
        }
        // The base class does not get the key, so it cannot activate the row as well and emit
        // idActivated on top.
        return;
    }
    // Space ticks or unticks the current row, as in every checkable list,
    // so that the ticks can be set from the keyboard alone.
    if (e->key() == Qt::Key_Space && (e->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier && m_mode != C_ModeNone
        && m_modeColumn >= 0) {
        // Without a current row the key goes on to the base class.
        if (QTreeWidgetItem* item = currentItem()) {
            tick_click(item);
            return;
        }
    }
    // Set before the base class handles the key, as the selection moves inside that call and
    // selection_changed reads the flag then.
    if ((e->key() == Qt::Key_Up || e->key() == Qt::Key_Down) && m_selectArrow)
        m_arrowPressed = true;
    QTreeWidget::keyPressEvent(e);
}

std::ostream& operator<<(std::ostream& os, const WZTreeWidgetQt& tree)
{
    tree.dump(os, 0);
    return os;
}
