/*
 * Builds the button rows of dialogs and panels and fits them to the strip's width. Widgets enter a
 * row through add_widget(), which places them and renews the tab order. A strip keeps
 * m_buttonLayout, its own row, for life, while m_outerLayout holds whichever row's frame it shows
 * now; swap() exchanges those frames between strips. A resize runs update(), which refreshes the
 * buttons, then measures the row, folds embedded rows in or out, and last hides or shows the
 * strip. Help buttons also make the strip an event filter on their page, so that F1 reaches them.
 */
#include "LibGui/qt/wzbuttonboxqt.h"

#include "LibCore/diagnostics/wzdump.h"
#include "LibCore/error/wzerrfunc.h"
#include "LibCore/error/wzpasson.h"
#include "LibCore/help/wzhelp.h"
#include "LibCore/textstr/wznumber.h"
#include "LibGui/base/wzwindow.h"
#include "LibGui/qt/wzlineeditqt.h"
#include "LibGui/qt/wzpageintroqt.h"
#include "LibGui/qt/wzwindowqt.h"

#include <QAction>
#include <QBoxLayout>
#include <QIcon>
#include <QKeyEvent>
#include <QKeySequence>
#include <QSpacerItem>

#include <ostream>

namespace {

const char* const C_WhiteBand = "QFrame { background: white }";
const char* const C_HelpIcon = ":/LibGui/images/32/Help.png";
const char* const C_HelpTip = "Show help for this page.";

QSpacerItem* stretch()
{
    return new QSpacerItem(0, 0, QSizePolicy::Expanding, QSizePolicy::Minimum);
}

// The icon button geometry: a 24 x 24 icon in a 32 x 32 button (30 x 30 in
// 36 x 40 on a phone or tablet).
void make_icon_button(QPushButton& button)
{
    const bool mobile = WZWindow::is_mobile();
    const QSize icon = mobile ? QSize(30, 30) : QSize(24, 24);
    button.setFixedSize(mobile ? QSize(icon.width() + 6, icon.height() + 10)
                               : QSize(icon.width() + 8, icon.height() + 8));
    button.setIconSize(icon);
    button.setFlat(true);
    WZButtonBoxQt::make_tool_button(button);
}

} // namespace

void WZButtonBoxQt::mark_focus(QPushButton& button)
{
    // A flat icon button drew no focus frame: a keyboard user could not see
    // which one Space would press. The focused one gets a ring in the
    // selection colour; the others keep the style's own drawing.
    button.setStyleSheet(button.styleSheet()
                         + "\nQPushButton:focus {\nborder: 2px solid palette(highlight);\nborder-radius: 4px\n}");
}

void WZButtonBoxQt::make_tool_button(QPushButton& button)
{
    // A click on a picture button (a zoom, the menu) took the keys from
    // the control that had them, so that the next Space or Return pressed
    // the picture button again. As in a desktop tool bar, it does its job
    // and leaves the keys where they were; Tab still reaches it.
    button.setFocusPolicy(Qt::TabFocus);
    mark_focus(button);
}

// The outer layout holds one item, the frame, at index 0; swap() and is_empty() look only there.
// The frame carries its own white style because it may later stand in another strip.
WZButtonBoxQt::WZButtonBoxQt(QWidget* parent, Qt::WindowFlags flags)
    : QFrame(parent, flags)
    , m_link(nullptr)
    , m_outerLayout(new QBoxLayout(QBoxLayout::LeftToRight, this))
    , m_frame(new QFrame(this))
    , m_buttonLayout(nullptr)
    , m_buttonWidth(C_ButtonWidth)
    , m_window(nullptr)
    , m_helpButton(nullptr)
    , m_hideEmpty(false)
    , m_showFull(false)
    , m_folded(false)
{
    m_outerLayout->setContentsMargins(0, 0, 0, 0);
    m_frame->setStyleSheet(styleSheet() + C_WhiteBand);
    m_outerLayout->addWidget(m_frame);
    m_buttonLayout = new QBoxLayout(QBoxLayout::LeftToRight, m_frame);
    set_row_margins(true);
    setStyleSheet(styleSheet() + C_WhiteBand);
}

WZButtonBoxQt::~WZButtonBoxQt() = default;

void WZButtonBoxQt::dump(std::ostream& os, int indent) const
{
    WZDump d("WZButtonBoxQt", os, indent);
    d.add_entry("m_hideEmpty", wz_bool_to_string(m_hideEmpty));
    d.add_entry("m_showFull", wz_bool_to_string(m_showFull));
    d.add_entry("m_manual", m_manual);
}

std::ostream& operator<<(std::ostream& os, const WZButtonBoxQt& box)
{
    box.dump(os, 0);
    return os;
}

// The margins belong to the row's layout, so they travel with the frame; unfold() calls this to
// restore what fold() set to zero.
void WZButtonBoxQt::set_row_margins(bool open)
{
    if (!open)
        m_buttonLayout->setContentsMargins(0, 0, 0, 0);
    else if (WZWindow::is_mobile())
        m_buttonLayout->setContentsMargins(5, 0, 5, 0);
    else
        m_buttonLayout->setContentsMargins(10, 5, 10, 5);
}

// Traced from an empty row: Ok added at the end gives [stretch, Ok]. Edit at the start with spacer
// finds that stretch at index 0 and gives [Edit, stretch, Ok]. Add, placed the same way, finds
// Edit there and gives [Add, stretch, Edit, stretch, Ok].
QWidget* WZButtonBoxQt::add_widget(QWidget* widget, const std::string& tooltip, bool atStart, bool spacer)
{
    // With an empty tooltip the widget keeps the one it has; add_action() relies on this, as its
    // button already took the action's tooltip.
    if (!tooltip.empty())
        widget->setToolTip(QString::fromStdString(tooltip));
    const int n = m_buttonLayout->count();
    QLayoutItem* end = n == 0 ? nullptr : m_buttonLayout->itemAt(atStart ? 0 : n - 1);
    if (n == 0 || (spacer && (end == nullptr || end->spacerItem() == nullptr)))
        add_spacer(atStart);
    if (atStart)
        m_buttonLayout->insertWidget(0, widget);
    else
        m_buttonLayout->addWidget(widget);
    // Tab walks the row as it is seen, left to right: a widget added at the
    // start stands left of those made before it, which Tab reached first.
    QWidget* previous = nullptr;
    // setTabOrder() links just two widgets, so the whole chain is laid again after each addition.
    // Stretches have no widget and are skipped.
    for (int i = 0; i < m_buttonLayout->count(); ++i) {
        QWidget* item = m_buttonLayout->itemAt(i)->widget();
        if (item == nullptr)
            continue;
        if (previous != nullptr)
            QWidget::setTabOrder(previous, item);
        previous = item;
    }
    return widget;
}

void WZButtonBoxQt::add_spacer(bool atStart)
{
    if (atStart)
        m_buttonLayout->insertItem(0, stretch());
    else
        m_buttonLayout->addItem(stretch());
}

WZButtonQt* WZButtonBoxQt::add_button(const std::string& text, const std::string& icon, const std::string& tooltip,
                                      bool atStart, bool spacer, const std::string& slot, const std::string& shortcut,
                                      QObject* receiver)
{
    const bool mobile = WZWindow::is_mobile();
    // Placing the button in the row makes the row's frame its parent, so it travels with the row
    // and find_button() meets it there.
    auto* button = new WZButtonQt(text, this);
    if (!icon.empty()) {
        make_icon_button(*button);
        button->setIcon(QIcon(QString::fromStdString(icon)));
        button->setStyleSheet(button->styleSheet() + "\nQPushButton {\npadding: 0px\n}");
    } else {
        button->setMinimumWidth(m_buttonWidth);
        if (mobile) {
            button->setFixedHeight(32);
            button->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Ignored);
        } else {
            button->setFixedHeight(28);
        }
        // A bare declaration is enough because a text button has no style rules yet; after a rule
        // in braces it would need a selector.
        button->setStyleSheet(button->styleSheet() + "color: darkgreen");
    }
    if (mobile) {
        button->setFlat(true);
        button->setDefault(false);
    }
    if (!shortcut.empty())
        button->setShortcut(QKeySequence(QString::fromStdString(shortcut), QKeySequence::NativeText));
    if (!slot.empty() && receiver != nullptr)
        connect(button, SIGNAL(clicked()), receiver, slot.c_str());
    // The count is taken before the button goes in and includes stretches: in a strip named "bar"
    // the first button is bar0 and, with a stretch and that button in the row, the next is bar2.
    button->setObjectName(objectName() + QString::number(m_buttonLayout->count()));
    if (icon.empty())
        button->setFocusPolicy(Qt::StrongFocus);
    std::string tip = tooltip;
    if (!mobile && !button->shortcut().isEmpty()) {
        if (!tip.empty())
            tip += "\n";
        tip += "(" + button->shortcut().toString(QKeySequence::NativeText).toStdString() + ")";
    }
    add_widget(button, tip, atStart, spacer);
    return button;
}

WZButtonQt* WZButtonBoxQt::add_button_text_or_icon(const std::string& textOrIcon, const std::string& tooltip,
                                                   bool atStart, bool spacer, const std::string& shortcut)
{
    // ":/LibGui/images/32/Edit.png" is a picture; "Save" has no leading colon and ":png" holds no
    // ".png", so both are texts.
    const bool isIcon = textOrIcon.rfind(':', 0) == 0 && textOrIcon.find(".png") != std::string::npos;
    return add_button(isIcon ? std::string() : textOrIcon, isIcon ? textOrIcon : std::string(), tooltip, atStart,
                      spacer, "", shortcut, nullptr);
}

WZButtonQt* WZButtonBoxQt::add_action(QAction* action, bool hideDisabled, bool atStart, bool spacer, bool iconOnly)
{
    auto* button = new WZButtonQt(action, hideDisabled, iconOnly, this);
    // The button's own icon decides its shape, not iconOnly: an action without a picture gives a
    // text button even when iconOnly is set.
    if (button->icon().isNull())
        button->setFixedHeight(WZWindow::is_mobile() ? 32 : 28);
    else
        make_icon_button(*button);
    button->setCheckable(action->isCheckable());
    add_widget(button, "", atStart, spacer);
    return button;
}

WZLineEditQt* WZButtonBoxQt::add_line_edit(const std::string& tooltip, bool atStart, bool spacer,
                                           const std::string& text, const std::string& changedSlot,
                                           const std::string& returnSlot, QWidget* receiver)
{
    auto* edit = new WZLineEditQt(receiver);
    // Set before the slots are connected, so that the starting text does not call changedSlot.
    edit->setText(QString::fromStdString(text));
    if (receiver != nullptr && !changedSlot.empty())
        connect(edit, SIGNAL(textChanged(const QString&)), receiver, changedSlot.c_str());
    if (receiver != nullptr && !returnSlot.empty())
        connect(edit, SIGNAL(returnPressed()), receiver, returnSlot.c_str());
    if (m_link != nullptr)
        m_link->add_line_edit(tooltip, atStart, spacer, text, changedSlot, returnSlot, receiver);
    add_widget(edit, tooltip, atStart, spacer);
    return edit;
}

void WZButtonBoxQt::clear()
{
    if (m_link != nullptr)
        m_link->clear();
    // A placeholder holding an embedded strip's row would take that row with
    // it: give every folded row back first so the embedded strip stays usable.
    for (const auto& pair : m_embedded)
        if (!pair.first->is_empty())
            unfold(*pair.first, *pair.second);
    // The entries point at placeholders that the loop below deletes with the row; dropping them
    // first leaves no stale pointers for update() or visible_width().
    m_embedded.clear();
    // takeAt() hands over the layout item, which does not own its widget, so both are deleted. The
    // guarded m_helpButton turns null by itself, and eventFilter() tests for that.
    while (QLayoutItem* item = m_buttonLayout->takeAt(0)) {
        delete item->widget();
        delete item;
    }
}

std::pair<WZButtonQt*, WZButtonQt*> WZButtonBoxQt::add_okcancel(const std::string& okSlot,
                                                                const std::string& cancelSlot, QWidget* receiver)
{
    return add_okcancel_buttons(okSlot, cancelSlot, receiver, "", "");
}

// The pair is (Ok, Cancel) whichever button is made first. From an empty row the desktop gets
// [stretch, Ok, Cancel] on Windows and Linux and [stretch, Cancel, Ok] elsewhere; a phone or
// tablet gets [Cancel, stretch, Done] in either order of making.
std::pair<WZButtonQt*, WZButtonQt*> WZButtonBoxQt::add_okcancel_buttons(const std::string& okSlot,
                                                                        const std::string& cancelSlot,
                                                                        QWidget* receiver,
                                                                        const std::string& okShortcut,
                                                                        const std::string& cancelShortcut)
{
    const bool mobile = WZWindow::is_mobile();
    const auto ok = [&] {
        WZButtonQt* button = add_button(mobile ? "Done" : "Ok", "", "Save your changes and close this screen.", false,
                                        false, okSlot, okShortcut, receiver);
        if (!mobile)
            button->setDefault(true);
        return button;
    };
    // On a phone or tablet Cancel stands alone at the start.
    const auto cancel = [&] {
        return add_button("Cancel", "", "Throw away the changes and close this screen.", mobile, mobile, cancelSlot,
                          cancelShortcut, receiver);
    };
    if (WZWindow::is_windows() || WZWindow::is_linux()) {
        WZButtonQt* okButton = ok();
        return {okButton, cancel()};
    }
    WZButtonQt* cancelButton = cancel();
    return {ok(), cancelButton};
}

WZButtonQt* WZButtonBoxQt::add_close(const std::string& slot, const std::string& tooltip, bool spacer,
                                     QWidget* receiver)
{
    return add_button(WZWindow::is_mobile() ? "Done" : "Close", "", tooltip.empty() ? "Close this screen" : tooltip,
                      false, spacer, slot, "Esc", receiver);
}

WZButtonQt* WZButtonBoxQt::add_help(const std::string& slot, QWidget* receiver)
{
    WZButtonQt* button = add_button("", C_HelpIcon, C_HelpTip, true, false, slot, "F1", receiver);
    take_help_key(button, receiver != nullptr ? receiver : parentWidget());
    return button;
}

WZButtonQt* WZButtonBoxQt::add_help_button(WZWindow& window, const std::string& manual, const std::string& summary)
{
    window.set_manual(manual, summary);
    // The window is borrowed, not owned: help_page() reads this pointer at each use, so the window
    // has to outlive the strip's help button.
    m_window = &window;
    m_manual = manual;
    WZButtonQt* button = add_button("", C_HelpIcon, C_HelpTip, true, false, "", "F1", nullptr);
    take_help_key(button, help_page());
    return button;
}

void WZButtonBoxQt::take_help_key(WZButtonQt* button, QWidget* page)
{
    // Every panel's Help button would hold F1 for the whole window, and Qt
    // runs no shortcut that two widgets hold: the tooltip keeps "(F1)", the
    // button drops the shortcut, and the panel takes F1 as a key press
    // instead. A key press travels from the focus widget out through its
    // parents, so the innermost panel around the focus answers it.
    button->setShortcut(QKeySequence());
    // Pressed by a click or by F1, never by a key meant for the panel that
    // found it holding the keys (a Space typed as the window opens).
    button->setFocusPolicy(Qt::NoFocus);
    // A strip answers F1 with one button: a later help button takes the place of an earlier one.
    m_helpButton = button;
    if (page != nullptr)
        page->installEventFilter(this);
}

QWidget* WZButtonBoxQt::help_page() const
{
    // The cast gives null when no window is recorded and when the window is not a widget; the
    // strip's parent serves in both cases.
    if (auto* page = dynamic_cast<QWidget*>(m_window))
        return page;
    return parentWidget();
}

bool WZButtonBoxQt::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress && m_helpButton != nullptr) {
        auto* key = static_cast<QKeyEvent*>(event);
        // Only plain F1 counts; with another modifier, or with the button disabled, the key goes
        // on to the page. Returning true stops it here, so that an outer panel does not open its
        // help as well.
        if (key->key() == Qt::Key_F1 && key->modifiers() == Qt::NoModifier && m_helpButton->isEnabled()) {
            m_helpButton->click();
            return true;
        }
    }
    return QFrame::eventFilter(watched, event);
}

WZButtonQt* WZButtonBoxQt::add_help(WZWindow& window, const std::string& manual)
{
    WZButtonQt* button = add_help_button(window, manual, "");
    connect(button, &QAbstractButton::clicked, this, &WZButtonBoxQt::show_help);
    return button;
}

WZButtonQt* WZButtonBoxQt::add_help(WZWindow& window, const std::string& manual, const std::string& summary)
{
    WZButtonQt* button = add_help_button(window, manual, summary);
    connect(button, &QAbstractButton::clicked, this, &WZButtonBoxQt::show_intro);
    return button;
}

WZButtonQt* WZButtonBoxQt::add_start_icon(const char* icon, const std::string& tooltip, bool spacer,
                                          const std::string& slot, const char* shortcut, QObject* receiver)
{
    return add_button("", icon, tooltip, true, spacer, slot, shortcut, receiver);
}

WZButtonQt* WZButtonBoxQt::add_edit(const std::string& slot, const std::string& tooltip, bool spacer, QWidget* receiver)
{
    return add_start_icon(":/LibGui/images/32/Edit.png", tooltip, spacer, slot, "Ctrl+E", receiver);
}

WZButtonQt* WZButtonBoxQt::add_delete(const std::string& slot, const std::string& tooltip, bool spacer,
                                      QWidget* receiver)
{
    return add_start_icon(":/LibGui/images/32/Delete.png", tooltip, spacer, slot, "Del", receiver);
}

WZButtonQt* WZButtonBoxQt::add_add(const std::string& slot, const std::string& tooltip, bool spacer, QWidget* receiver)
{
    return add_start_icon(":/LibGui/images/32/Add.png", tooltip, spacer, slot, "Ctrl+I", receiver);
}

void WZButtonBoxQt::set_button_width(int width)
{
    // A link chain that comes back to this strip ends there.
    for (WZButtonBoxQt* box = this; box != nullptr; box = box->m_link == this ? nullptr : box->m_link)
        box->m_buttonWidth = width;
}

WZButtonBoxQt* WZButtonBoxQt::set_link(WZButtonBoxQt* other)
{
    if (other == nullptr)
        return this;
    // The other strip is borrowed. From here on clear(), add_line_edit(), set_button_width() and
    // update() reach it too, while buttons added here go into this row alone.
    m_link = other;
    if (WZWindow::is_mobile()) {
        swap(*other);
        hide();
    } else {
        other->hide();
    }
    return this;
}

void WZButtonBoxQt::add_embedded(WZButtonBoxQt* embedded, bool atStart, bool spacer)
{
    auto* placeholder = new WZButtonBoxQt(this);
    placeholder->m_outerLayout->setContentsMargins(0, 0, 0, 0);
    // The row owns the placeholder. The embedded strip is borrowed and has to live as long as this
    // entry, which clear() removes.
    m_embedded.emplace_back(placeholder, embedded);
    add_widget(placeholder, "", atStart, spacer);
}

namespace {

// Moves a frame into a strip's layout. Qt hides a widget that changes its
// parent and shows it again only from the event loop; the frame is shown at
// once so that widths measured right after a swap count its buttons.
void move_frame(QLayoutItem* item, QBoxLayout& to)
{
    QWidget* frame = item != nullptr ? item->widget() : nullptr;
    delete item;
    if (frame == nullptr)
        return;
    // Read before addWidget(), whose change of parent hides the frame: afterwards a frame hidden
    // on purpose could not be told from one hidden by the move.
    const bool explicitlyHidden = frame->isHidden() && frame->testAttribute(Qt::WA_WState_ExplicitShowHide);
    to.addWidget(frame);
    if (!explicitlyHidden)
        frame->show();
}

} // namespace

void WZButtonBoxQt::swap(WZButtonBoxQt& other)
{
    // Both frames come out before either goes in, so each outer layout again ends with one item at
    // index 0. m_buttonLayout is not exchanged: each strip goes on adding to its own row.
    QLayoutItem* mine = m_outerLayout->takeAt(0);
    QLayoutItem* theirs = other.m_outerLayout->takeAt(0);
    move_frame(theirs, *m_outerLayout);
    move_frame(mine, *other.m_outerLayout);
}

bool WZButtonBoxQt::is_empty() const
{
    // Looks at the row on show, not at m_buttonLayout: a placeholder's own row holds nothing, so a
    // filled one tells update() and clear() that an embedded row is folded in. A lone stretch
    // counts as content.
    QLayoutItem* item = m_outerLayout->itemAt(0);
    if (item == nullptr || item->widget() == nullptr || item->widget()->layout() == nullptr)
        return true;
    return item->widget()->layout()->count() == 0;
}

int WZButtonBoxQt::visible_width() const
{
    // A negative spacing means that the style decides; 10 is then taken. Three visible buttons of
    // 80 with a spacing of 6 give 3 x (6 + 80) = 258; stretches and margins are left out.
    const int gap = m_buttonLayout->spacing() < 0 ? 10 : m_buttonLayout->spacing();
    int width = 0;
    for (int i = 0; i < m_buttonLayout->count(); ++i) {
        QWidget* widget = m_buttonLayout->itemAt(i)->widget();
        if (widget == nullptr || !widget->isVisibleTo(this))
            continue;
        // A placeholder counts just by the folded row it shows, measured through the embedded
        // strip, whose m_buttonLayout still names that row.
        if (auto* placeholder = qobject_cast<WZButtonBoxQt*>(widget)) {
            for (const auto& pair : m_embedded)
                if (pair.first == placeholder && pair.second->m_folded)
                    width += gap + pair.second->visible_width();
            continue;
        }
        width += gap + widget->width();
    }
    return width;
}

void WZButtonBoxQt::fold(WZButtonBoxQt& placeholder, WZButtonBoxQt& embedded)
{
    placeholder.swap(embedded);
    // Stays set until unfold(): meanwhile the embedded strip's own update() hides the strip and
    // never shows it.
    embedded.m_folded = true;
    placeholder.m_buttonLayout->setContentsMargins(0, 0, 0, 0);
    embedded.m_buttonLayout->setContentsMargins(0, 0, 0, 0);
    embedded.hide();
    placeholder.setContentsMargins(0, 0, 0, 0);
    embedded.setContentsMargins(0, 0, 0, 0);
}

void WZButtonBoxQt::unfold(WZButtonBoxQt& placeholder, WZButtonBoxQt& embedded)
{
    // A second swap brings both rows home. m_folded is cleared before show(), because a resize
    // that comes with showing runs the embedded strip's update(), which would hide it again.
    placeholder.swap(embedded);
    embedded.m_folded = false;
    embedded.show();
    embedded.set_row_margins(true);
}

int WZButtonBoxQt::update()
{
    if (m_link != nullptr)
        WZ_RETURN_ON_WARN(m_link->update());
    bool visibleButtons = false;
    for (int i = 0; i < m_buttonLayout->count(); ++i) {
        if (auto* button = qobject_cast<WZButtonQt*>(m_buttonLayout->itemAt(i)->widget())) {
            // Refreshed before the measuring below, since an action can change its button's text,
            // picture and visibility.
            WZ_RETURN_ON_WARN(button->update());
            visibleButtons = visibleButtons || button->isVisibleTo(this);
        }
    }
    // With 300 used, an embedded row of 250 and a room of 600, 550 fits and the row folds in. With
    // a spacing of 10 the next pass finds 560 used, and the row folds out once the room is 560 or
    // less. An exact fit counts as too narrow.
    const int used = visible_width();
    const int room = width();
    for (const auto& [placeholder, embedded] : m_embedded) {
        if (placeholder->is_empty()) {
            if (used + embedded->visible_width() >= room)
                continue;
            fold(*placeholder, *embedded);
        } else if (used >= room) {
            unfold(*placeholder, *embedded);
            continue;
        }
        if (!placeholder->is_empty())
            visibleButtons = true;
    }
    // A folded strip hides in either branch, as its row shows elsewhere. Otherwise visible buttons
    // show the strip just with m_showFull, and their absence hides it just with m_hideEmpty;
    // without the flag its visibility stays as it was.
    if (visibleButtons) {
        if (m_folded)
            hide();
        else if (m_showFull)
            show();
    } else if (m_hideEmpty || m_folded) {
        hide();
    }
    return WZErrC_ok;
}

void WZButtonBoxQt::set_show_hide(bool hideEmpty, bool showFull)
{
    m_hideEmpty = hideEmpty;
    m_showFull = showFull;
}

void WZButtonBoxQt::lock_height()
{
    // Freezes the height of this moment, so the strip has to be laid out already.
    setMinimumHeight(height());
    setMaximumHeight(height());
}

// The text has to match exactly, with any & of a mnemonic. The search goes through nested widgets,
// so it also finds buttons of a row folded into a placeholder.
WZButtonQt* WZButtonBoxQt::find_button(const std::string& text) const
{
    // The row's frame may be shown by another strip; its buttons are there.
    for (WZButtonQt* button : m_frame->findChildren<WZButtonQt*>())
        if (button->text().toStdString() == text)
            return button;
    return nullptr;
}

void WZButtonBoxQt::do_update()
{
    int value = WZErrC_ok;
    if (auto* window = dynamic_cast<WZWindowQt*>(this->window()))
        value = WZ_CATCH_VALUE(window->do_window_update());
    wzhandle_error(value, 3);
}

void WZButtonBoxQt::show_help()
{
    wzhandle_error(WZ_CATCH_VALUE(wzhelp()->start(m_manual, this)), 2);
}

void WZButtonBoxQt::show_intro()
{
    // The 1 is the mark that Qt's SLOT() puts before a slot's signature. With neither a recorded
    // window nor a parent nothing opens.
    if (QWidget* page = help_page())
        wzhandle_error(WZ_CATCH_VALUE(WZPageIntroQt::start(page, "1do_update()")), 2);
}

void WZButtonBoxQt::resizeEvent(QResizeEvent* event)
{
    // width() already has the new size here, so update() folds rows by the room there is now.
    QFrame::resizeEvent(event);
    // A failure of a button's refresh is already recorded; the resize goes on.
    static_cast<void>(WZ_CATCH_VALUE(update()));
}
