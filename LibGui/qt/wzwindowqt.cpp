/*
 * Saves and brings back the look of Qt windows through the system values of wzparam(), and gives
 * windows shared helpers for screen fitting, scrolling, actions, parent lookup and styling. Each
 * store function has a restore counterpart that builds the same key from object names, so renaming
 * a widget detaches it from what was stored. fit_screen leads to the scrolling part: when the
 * least size is too large, it asks the panel manager to fit its panels or calls scroll_content,
 * which in turn has show_focus run after focus changes. Most functions are static and work on
 * whatever widget they get; the state an object holds is its panel manager pointer.
 */
#include "LibGui/qt/wzwindowqt.h"

#include "LibCore/diagnostics/wzdump.h"
#include "LibCore/error/wzerror.h"
#include "LibCore/error/wzpasson.h"
#include "LibCore/param/wzparam.h"
#include "LibCore/ptrarray/wzptrarray.h"
#include "LibCore/textstr/wzextract.h"
#include "LibCore/textstr/wznumber.h"
#include "LibCore/values/wzidstring.h"
#include "LibGui/qt/wzbuttonboxqt.h"
#include "LibGui/qt/wzdialogqt.h"
#include "LibGui/qt/wzimageinformation.h"
#include "LibGui/qt/wzmainwindowqt.h"
#include "LibGui/qt/wzscreenqt.h"
#include "LibGui/qt/wzwidgetmgrqt.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QCoreApplication>
#include <QLayout>
#include <QMainWindow>
#include <QPointer>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QSplitter>
#include <QTabWidget>
#include <QTableWidget>
#include <QTextEdit>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <QWidget>

#include <algorithm>
#include <cstdlib>

namespace {

// The object name is the base of the stored keys and of the style sheet selectors below, so
// widgets that need either must have one, unique within their window.
std::string name_of(const QWidget& widget)
{
    return widget.objectName().toUtf8().toStdString();
}

int stored_int(const std::string& key, int defaultValue)
{
    return wz_string_to_int(wzparam()->get_system_value(key), defaultValue);
}

// Writes the value only when the stored one differs.
int write_if_changed(const std::string& key, int value, int defaultValue)
{
    // With nothing stored the comparison is against defaultValue, so a value equal to it is not
    // written. Callers therefore pass a default that reads back as the same state: store_geometry
    // compares ".max" with 0, and a window never maximised gets no ".max" entry.
    if (stored_int(key, defaultValue) == value)
        return WZErrC_ok;
    return WZ_PASS_ON(wzparam()->set_system_value(key, std::to_string(value)));
}

// The key of a widget's state inside its window: the window's object
// name, ".", the widget's object name and the suffix.
std::string state_key(const QWidget& widget, const char* suffix)
{
    // window() is the top-level ancestor at the time of the call. A widget must already sit in its
    // final window when its state is restored, or another key is read. A view "list" in the window
    // "main" gives "main.list.columns".
    return name_of(*widget.window()) + "." + name_of(widget) + suffix;
}

// Numbers, each followed by ",".
std::string number_list(const QList<int>& numbers)
{
    // Widths 120 and 80 give "120,80,": the last number has its comma too, which readers of the
    // list have to allow for.
    std::string text;
    for (int number : numbers)
        text += std::to_string(number) + ",";
    return text;
}

// One body serves both the tree and the table, which share columnCount() and columnWidth() but no
// base class that offers both.
template <typename View>
int store_view_columns(const View& view)
{
    QList<int> widths;
    for (int i = 0; i < view.columnCount(); ++i)
        widths.append(view.columnWidth(i));
    return WZ_PASS_ON(wzparam()->set_system_value(state_key(view, ".columns"), number_list(widths)));
}

// True when a stored width list was applied.
template <typename View>
bool restore_view_columns(View& view)
{
    const std::string stored = wzparam()->get_system_value(state_key(view, ".columns"));
    if (stored.empty())
        return false;
    const std::vector<std::string> fields = wz_tokenise(stored, ',');
    // The column count bounds the loop as well, so a list from a time with more columns sets just
    // those that exist now: "120,80,60," on a view of two columns sets 120 and 80.
    for (size_t i = 0; i < fields.size() && static_cast<int>(i) < view.columnCount(); ++i)
        view.setColumnWidth(static_cast<int>(i), wz_text_to_integer<int>(fields[i]));
    return true;
}

// Full screen counts as maximised. As ".max" holds no more than 0 or 1, a window closed in full
// screen comes back maximised.
bool is_maximised(const QWidget& widget)
{
    return (widget.windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen)) != 0;
}

} // namespace

// The manager pointer has no initialiser in the class; this call makes it null until set_widgetmgr
// is called, and the null tests in fit_screen, is_embedded and get_widgetmgr depend on that.
WZWindowQt::WZWindowQt()
{
    set_defaults(false);
}

WZWindowQt::~WZWindowQt() = default;

void WZWindowQt::set_defaults(bool)
{
    m_widgetmgr = nullptr;
}

void WZWindowQt::dump(std::ostream& os, int indent) const
{
    WZDump d("WZWindowQt", os, indent);
}

// Default for windows with nothing to refresh: reports success without doing anything.
int WZWindowQt::do_window_update()
{
    return WZErrC_ok;
}

void WZWindowQt::mark_update_display()
{
}

// Default: no action is hidden. A window that hides some overrides this.
bool WZWindowQt::action_visible(QAction*) const
{
    return true;
}

int WZWindowQt::store_geometry(const QWidget& widget)
{
    const std::string name = name_of(widget);
    // The size is taken without the window frame and the position below with it, which is how
    // resize() and move() in restore_geometry take them.
    const QRect inside = widget.geometry();
    const QRect frame = widget.frameGeometry();
    const int horizontal = frame.width() - inside.width();
    const int vertical = frame.height() - inside.height();
    // Applies only when the frame adds more to the width than to the height. A frame adding 16
    // across and 39 down gives 0; one adding 16 and 10 gives 6, and y is stored 6 less.
    const int correction = horizontal - vertical > 0 ? horizontal - vertical : 0;
    const std::pair<const char*, int> values[] = {
        {".x", widget.pos().x()},
        {".y", widget.pos().y() - correction},
        {".width", inside.width()},
        {".height", inside.height()},
    };
    for (const auto& value : values) {
        const int written = WZ_PASS_ON(write_if_changed(name + value.first, value.second, -1));
        if (iswzwarn(written))
            return written;
    }
    // Kept apart from the four numbers because restore_geometry looks at it first and then ignores
    // the size.
    const bool maximised = is_maximised(widget);
    const bool storedMax = stored_int(name + ".max", 0) == 1;
    if (storedMax != maximised) {
        const int written = WZ_PASS_ON(wzparam()->set_system_value(name + ".max", maximised ? "1" : "0"));
        if (iswzwarn(written))
            return written;
    }
    return WZErrC_ok;
}

void WZWindowQt::fit_screen(QWidget& window)
{
    // Without a window manager nothing keeps a window on its screen: at
    // 200 % on a small screen its right and bottom parts lay past the
    // screen's edges. A window larger than the screen's free area is made
    // to fit it, and moved into it.
    const QScreen* shown = window.screen();
    // Without a screen there is no area to fit to, so the window stays untouched.
    if (shown == nullptr)
        return;
    // Both rectangles are in the coordinates of the whole desktop, so the test also holds on a
    // second screen. It fails too for a small window lying partly outside, which is then moved
    // without being resized.
    const QRect room = shown->availableGeometry();
    const QRect frame = window.frameGeometry();
    if (room.contains(frame))
        return;
    // What the frame adds around the content. With 1280 x 680 free and a frame adding 16 x 39, the
    // content may be at most 1264 x 641.
    const QSize border = frame.size() - window.size();
    const QSize most = room.size() - border;
    // A window is never made smaller than its layout's least size: content
    // that cannot shrink so far scrolls instead.
    if (QLayout* layout = window.layout())
        layout->activate();
    // Read after the layout was activated, since a pending layout change would still give the old
    // least size. The larger of the set minimum and the layout's own wish counts in each
    // direction.
    const QSize least = window.minimumSize().expandedTo(window.minimumSizeHint());
    if (least.width() > most.width() || least.height() > most.height()) {
        // A window of panels scrolls each panel in its column, not the
        // columns as a whole.
        const auto* framework = dynamic_cast<const WZWindowQt*>(&window);
        // The cast goes sideways from QWidget to the mix-in and gives null for a widget whose
        // class does not have it; such a window is scrolled as a whole.
        if (framework != nullptr && framework->get_widgetmgr() != nullptr)
            framework->get_widgetmgr()->fit_panels();
        else
            scroll_content(window);
        // The content now scrolls, so the least size has dropped. The layout must take that in
        // before the resize, because a widget cannot be resized below its minimum.
        if (QLayout* layout = window.layout())
            layout->activate();
    }
    // Only shrinks: a direction that already fits keeps its size.
    window.resize(std::min(window.width(), most.width()), std::min(window.height(), most.height()));
    // Read again because the resize changed the frame's size.
    const QRect fitted = window.frameGeometry();
    // right() is the last pixel inside, hence the + 1. With a room from 0 to 1279 and a frame 400
    // wide at 1000, the limit is 880 and the window moves there. The room's left and top edges are
    // applied last, so a window that is still too large keeps its top left corner on the screen.
    window.move(std::max(room.left(), std::min(fitted.left(), room.right() + 1 - fitted.width())),
                std::max(room.top(), std::min(fitted.top(), room.bottom() + 1 - fitted.height())));
}

QScrollArea* WZWindowQt::scroll_content(QWidget& window)
{
    // The name marks an area made here; finding it again is how a second call knows that the work
    // is done.
    static const QString C_AreaName = QStringLiteral("wzScrolledContent");
    auto* main = qobject_cast<QMainWindow*>(&window);
    // A main window is judged by its central widget, anything else by its layout. The search
    // covers direct children only, so a scrolled panel deeper inside does not count as this
    // window's own area.
    if (main != nullptr ? main->centralWidget() == nullptr || main->centralWidget()->objectName() == C_AreaName
                        : window.layout() == nullptr
                              || window.findChild<QScrollArea*>(C_AreaName, Qt::FindDirectChildrenOnly) != nullptr)
        return nullptr;
    // Created without a parent; it gets one below, as central widget or through the new layout,
    // and is then destroyed with the window.
    auto* area = new QScrollArea();
    area->setObjectName(C_AreaName);
    // The content grows with the area and scrolls only once the area is smaller than the content's
    // least size.
    area->setWidgetResizable(true);
    area->setFrameShape(QFrame::NoFrame);
    // Only a frame: as a Tab stop it took the window's first focus and
    // showed it nowhere. Its content's controls are the stops, and the
    // area follows them.
    area->setFocusPolicy(Qt::NoFocus);
    if (main != nullptr) {
        // The central widget is taken out first, because setCentralWidget deletes the one it
        // replaces.
        area->setWidget(main->takeCentralWidget());
        main->setCentralWidget(area);
    } else {
        // The content takes the layout, and with it every laid-out widget;
        // not yet shown there, each keeps whether it was hidden.
        auto* content = new QWidget();
        content->setObjectName(window.objectName() + "Content");
        // Handing over the layout also moves its widgets to the new parent and leaves the window
        // without a layout, which the QVBoxLayout created next needs: a widget accepts just one.
        content->setLayout(window.layout());
        area->setWidget(content);
        auto* layout = new QVBoxLayout(&window);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(area);
    }
    // A child added to a window already on screen is not visible at once; before the first show it
    // appears together with the window.
    if (window.isVisible())
        area->show();
    // The focused control is kept in view. Tab alone scrolls to the widget
    // it reaches. A focus given otherwise (the first button on the show, a
    // new page's button when the last one hid) shows the top of the content
    // first, then as little more as the control takes: the content was shown
    // where the last scroll left it, or the control lay under the window's
    // edge. Done once the layouts have run, which place a page just shown.
    // The content is held apart: the area, being destroyed, is no scroll
    // area any more when its focus goes.
    const QPointer<QWidget> content(area->widget());
    // With the area as context the connection ends when the area is destroyed. The signal comes
    // for the whole application, so focus changes outside this content are dropped here.
    QObject::connect(qApp, &QApplication::focusChanged, area, [area, content](QWidget* old, QWidget* now) {
        if (now == nullptr || content.isNull() || !content->isAncestorOf(now))
            return;
        // Moving from one visible control of the content to another scrolls only as far as needed.
        // Coming from nowhere, from a hidden control or from outside starts at the top.
        const bool fromTop = old == nullptr || !old->isVisible() || !content->isAncestorOf(old);
        QMetaObject::invokeMethod(
            area, [area, fromTop] { show_focus(*area, fromTop); }, Qt::QueuedConnection);
    });
    // Covers a focus that was set before the connection existed and so sends no signal.
    QMetaObject::invokeMethod(
        area, [area] { show_focus(*area, true); }, Qt::QueuedConnection);
    return area;
}

void WZWindowQt::show_focus(QScrollArea& area, bool fromTop)
{
    QWidget* content = area.widget();
    // The window's own focus widget is known even while the window is not active, unlike the
    // application's, so this also works around the first show.
    QWidget* focus = area.window()->focusWidget();
    if (content == nullptr || focus == nullptr || !content->isAncestorOf(focus) || !focus->isVisible())
        return;
    // Positions must be current before scrolling to the control, and a layout may still be
    // pending.
    if (QLayout* layout = content->layout())
        layout->activate();
    if (fromTop) {
        area.verticalScrollBar()->setValue(area.verticalScrollBar()->minimum());
        area.horizontalScrollBar()->setValue(area.horizontalScrollBar()->minimum());
    }
    area.ensureWidgetVisible(focus);
}

int WZWindowQt::restore_geometry(QWidget& widget)
{
    const std::string name = name_of(widget);
    int x = stored_int(name + ".x", -1);
    int y = stored_int(name + ".y", -1);
    const int width = stored_int(name + ".width", -1);
    const int height = stored_int(name + ".height", -1);
    if (stored_int(name + ".max", -1) == 1) {
        widget.setWindowState(widget.windowState() | Qt::WindowMaximized);
        return WZErrC_ok;
    }
    // -1 stands for nothing stored, and one missing dimension is enough to leave the widget as it
    // is.
    if (width < 0 || height < 0)
        return WZErrC_ok;
    const QRect area = WZScreenQt::available_geometry(widget);
    // On an area 1920 wide, x 1500 with width 600 would end at 2100, so x becomes 0.
    if (x < 0 || x + width > area.width())
        x = 0;
    if (y < 0 || y + height > area.height())
        y = 0;
    // A size beyond the area has failed the test above in that direction, so a window cut down
    // here starts at 0.
    widget.resize(std::min(width, area.width()), std::min(height, area.height()));
    widget.move(x, y);
    return WZErrC_ok;
}

int WZWindowQt::store_tab(const QTabWidget& tabs)
{
    // currentWidget() is null when there are no tabs.
    const QWidget* page = tabs.currentWidget();
    const std::string current = page != nullptr ? name_of(*page) : std::string();
    return WZ_PASS_ON(wzparam()->set_system_value(state_key(tabs, ".selectedTab"), current));
}

int WZWindowQt::restore_tab(QTabWidget& tabs)
{
    const std::string stored = wzparam()->get_system_value(state_key(tabs, ".selectedTab"));
    for (int i = 0; i < tabs.count(); ++i) {
        // Pages are found by name rather than by index, so the choice survives pages being added
        // or reordered.
        if (name_of(*tabs.widget(i)) == stored) {
            tabs.setCurrentIndex(i);
            return WZErrC_ok;
        }
    }
    return WZErrC_okCancel;
}

int WZWindowQt::store_columns(const QTreeWidget& view)
{
    return WZ_PASS_ON(store_view_columns(view));
}

int WZWindowQt::store_columns(const QTableWidget& view)
{
    return WZ_PASS_ON(store_view_columns(view));
}

int WZWindowQt::restore_columns(QTreeWidget& view)
{
    // The last column is fitted only after stored widths were applied; otherwise the tree keeps
    // its own. The count test keeps column -1 from being asked for.
    if (restore_view_columns(view) && view.columnCount() > 0)
        view.resizeColumnToContents(view.columnCount() - 1);
    return WZErrC_ok;
}

int WZWindowQt::restore_columns(QTableWidget& view)
{
    restore_view_columns(view);
    return WZErrC_ok;
}

int WZWindowQt::store_splitter(const QSplitter& splitter)
{
    const QList<int> sizes = splitter.sizes();
    int sum = 0;
    for (int size : sizes)
        sum += size;
    // Three panes with a total of 90 or less are not stored, with 91 they are. A splitter without
    // panes ends here as well, at 0 <= 0.
    if (sum <= splitter.count() * 30)
        return WZErrC_ok;
    return WZ_PASS_ON(wzparam()->set_system_value(state_key(splitter, ".splitter"), number_list(sizes)));
}

int WZWindowQt::restore_splitter(QSplitter& splitter)
{
    const std::string stored = wzparam()->get_system_value(state_key(splitter, ".splitter"));
    if (stored.empty())
        return WZErrC_ok;
    QList<int> sizes;
    // Skips an empty field, such as one after the last comma, which would otherwise count as one
    // more pane.
    for (const std::string& field : wz_tokenise(stored, ','))
        if (!field.empty())
            sizes.append(wz_text_to_integer<int>(field));
    // setSizes treats the numbers as proportions when their sum differs from the splitter's
    // present size, so a list saved in a larger window still divides a smaller one.
    if (!sizes.isEmpty())
        splitter.setSizes(sizes);
    return WZErrC_ok;
}

int WZWindowQt::load_combo(QComboBox* box, const WZIdString& list, int selected)
{
    if (box == nullptr)
        return WZErrC_ok;
    // Clearing and filling would each report a change of the current entry, and handlers would
    // take that for a choice by the user.
    box->blockSignals(true);
    box->clear();
    for (int i = 0; i < list.size(); ++i) {
        const int id = list.get_row_id(i).m_id;
        box->addItem(QString::fromStdString(list.get_row_name(i)), id);
        // When several rows have the id, the last one wins. When none has it, the first entry
        // normally stays current, as QComboBox selects it on being filled from empty.
        if (id == selected)
            box->setCurrentIndex(box->count() - 1);
    }
    box->blockSignals(false);
    return WZErrC_ok;
}

// Replaces both tips whole, so a reason added by disable_control goes with them.
void WZWindowQt::set_action_enabled(QAction* action, bool enabled, const std::string& tip)
{
    action->setEnabled(enabled);
    action->setToolTip(QString::fromStdString(tip));
    action->setStatusTip(QString::fromStdString(tip));
}

void WZWindowQt::disable_control(QAction* action, const std::string& reason)
{
    const QString marker = QString::fromStdString(C_Unavail);
    const QString added = marker + QString::fromStdString(reason);
    // The marker shows that a reason is already there. A second call with another reason keeps the
    // first one until enable_control removes it. Each tip is tested by itself, as they can differ.
    if (!action->toolTip().contains(marker))
        action->setToolTip(action->toolTip() + added);
    if (!action->statusTip().contains(marker))
        action->setStatusTip(action->statusTip() + added);
    action->setEnabled(false);
}

// Undoes disable_control by cutting each tip at the marker, which leaves the text before it. A
// tip's own text must therefore not contain the marker.
void WZWindowQt::enable_control(QAction* action)
{
    const QString marker = QString::fromStdString(C_Unavail);
    const int tip = action->toolTip().indexOf(marker);
    if (tip >= 0)
        action->setToolTip(action->toolTip().left(tip));
    const int status = action->statusTip().indexOf(marker);
    if (status >= 0)
        action->setStatusTip(action->statusTip().left(status));
    action->setEnabled(true);
}

namespace {

template <typename Window>
Window* nearest(QWidget* widget)
{
    // Starts with the widget itself and does not stop at window borders: from a dialog it goes on
    // to the dialog's parent, so a main window behind a dialog is found too.
    for (QWidget* w = widget; w != nullptr; w = w->parentWidget())
        if (Window* window = dynamic_cast<Window*>(w))
            return window;
    return nullptr;
}

} // namespace

WZDialogQt* WZWindowQt::parent_dialog(QWidget* widget)
{
    return nearest<WZDialogQt>(widget);
}

WZMainWindowQt* WZWindowQt::parent_main_window(QWidget* widget)
{
    return nearest<WZMainWindowQt>(widget);
}

QWidget* WZWindowQt::parent_window(QWidget* widget)
{
    return WZWidgetMgrQt::get_last_widget(widget);
}

bool WZWindowQt::is_embedded(QWidget* widget)
{
    // Casting null gives null, so a missing parent window simply counts as not embedded.
    const auto* window = dynamic_cast<WZWindowQt*>(parent_window(widget));
    return window != nullptr && window->get_widgetmgr() != nullptr && window->get_widgetmgr()->count() > 0;
}

QWidget* WZWindowQt::get_widgetmgr(QWidget* widget)
{
    const auto* window = dynamic_cast<WZWindowQt*>(widget);
    if (window != nullptr && window->get_widgetmgr() != nullptr)
        return window->get_widgetmgr()->window();
    return widget;
}

WZWidgetMgrQt* WZWindowQt::get_widgetmgr_of(QWidget* widget)
{
    // The dialog must be asked first: a dialog opened over a main window would also find that main
    // window among its ancestors and get the wrong manager.
    if (const WZDialogQt* dialog = parent_dialog(widget))
        return dialog->get_widgetmgr();
    if (const WZMainWindowQt* main = parent_main_window(widget))
        return main->get_widgetmgr();
    return nullptr;
}

void WZWindowQt::force_layout(QWidget* widget)
{
    if (widget == nullptr)
        return;
    // Kept so that limits set elsewhere survive. A widget of 200 x 100 is limited to 99 high and
    // 199 wide for a moment, which forces a resize, and then gets its old limits back.
    const QSize maximum = widget->maximumSize();
    // A widget not laid out yet has no size to narrow below.
    widget->setMaximumHeight(std::max(0, widget->height() - 1));
    widget->setMaximumWidth(std::max(0, widget->width() - 1));
    widget->setMaximumHeight(maximum.height());
    widget->setMaximumWidth(maximum.width());
}

void WZWindowQt::set_background_colour(QWidget* widget, const std::string& colour)
{
    // The "#name" selector limits the colour to this widget; a bare declaration would pass to its
    // children too.
    const std::string sheet = "#" + name_of(*widget) + "\n{\nbackground-color: " + colour + ";\n}\n";
    // Replaces the widget's whole style sheet, so of a colour and a picture set in turn only the
    // later one remains.
    widget->setStyleSheet(QString::fromStdString(sheet));
}

void WZWindowQt::set_background_image(QWidget* widget, const std::string& file)
{
    // Shared by all windows for the life of the program, so a file that changes on disk keeps the
    // size first read.
    static WZPtrArray<WZImageInformation> info;
    const WZImageInformation* picture = nullptr;
    for (int i = 0; i < info.size() && picture == nullptr; ++i)
        if (info[i]->get_file() == file)
            picture = info[i];
    if (picture == nullptr) {
        info.add(new WZImageInformation(file));
        picture = info[info.size() - 1];
    }
    const QWidget* window = widget->window();
    std::string sheet = "#" + name_of(*widget) + "\n{\n";
    // Both directions must be covered: on a window of 1280 x 800 a picture of 1920 x 1080 is drawn
    // at its own size, one of 1024 x 1200 is stretched. The choice is made once per call and does
    // not follow a later resize.
    if (picture->get_width() >= window->width() && picture->get_height() >= window->height())
        sheet += "background-image: url(\"" + file + "\");\n";
    else
        sheet += "border-image: url(\"" + file + "\") 0 0 0 0 stretch stretch;\n";
    sheet += "}\n";
    widget->setStyleSheet(QString::fromStdString(sheet));
}

void WZWindowQt::set_widget_theme(QWidget* widget, const std::string& file, const std::string& colour)
{
    for (QObject* object : widget->children()) {
        // children() also lists layouts and actions, which give null here.
        auto* child = qobject_cast<QWidget*>(object);
        if (child == nullptr)
            continue;
        set_widget_theme(child, file, colour);
        if (qobject_cast<QTreeWidget*>(child) != nullptr || qobject_cast<WZButtonBoxQt*>(child) != nullptr
            || qobject_cast<QTextEdit*>(child) != nullptr) {
            // Trees and text edits scroll but are not QScrollArea objects, so they do not reach
            // the branch below.
            set_background_colour(child, colour);
        } else if (auto* area = qobject_cast<QScrollArea*>(child)) {
            if (area->widget() != nullptr)
                set_background_image(area->widget(), file);
        }
    }
}

int WZWindowQt::on_error(int code)
{
    // The value must be read before clear_all, which drops the pending error it comes from.
    if (code < 0)
        code = wzerrorvalue();
    get_wzerror()->clear_all();
    QCoreApplication::exit(code);
    return code;
}
