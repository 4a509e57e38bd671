#include "app/qt/sessionviewqt.h"

#include "app/qt/sessionlistqt.h"

#include <QApplication>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QStyle>
#include <QStyleOptionButton>
#include <QStyledItemDelegate>

#include <algorithm>

namespace {

// The widest a row's button is, in pixels.
const int C_ButtonMaxWidth = 60;

// Draws the first column as the row's button over the row's own
// background, the other columns as text; the keys show on the button alone,
// not as a frame around the row.
class SessionButtonDelegate : public QStyledItemDelegate
{
public:
    explicit SessionButtonDelegate(SessionViewQt& view)
        : QStyledItemDelegate(&view)
        , m_view(view)
    {
    }

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        QStyleOptionViewItem item(option);
        item.state &= ~QStyle::State_HasFocus;
        if (index.column() != SessionListQt::E_Button) {
            QStyledItemDelegate::paint(painter, item, index);
            return;
        }
        initStyleOption(&item, index);
        item.state &= ~QStyle::State_HasFocus;
        item.text.clear();
        const QWidget* widget = option.widget;
        QStyle* style = widget != nullptr ? widget->style() : QApplication::style();
        style->drawControl(QStyle::CE_ItemViewItem, &item, painter, widget);
        const int run = index.data(SessionListQt::C_RunRole).toInt();
        const bool framed = m_view.hasFocus() && m_view.currentIndex().row() == index.row();
        const QRect cell = option.rect;
        const QRect button(cell.topLeft(), QSize(std::min(cell.width(), m_view.button_size().width()), cell.height()));
        m_view.paint_button(*painter, button, index.data(Qt::DisplayRole).toString(), framed,
                            m_view.pressed_run() == run);
    }

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        if (index.column() != SessionListQt::E_Button)
            return QStyledItemDelegate::sizeHint(option, index);
        return m_view.button_size();
    }

private:
    SessionViewQt& m_view;
};

bool is_space(int key)
{
    return key == Qt::Key_Space || key == Qt::Key_Select;
}

} // namespace

SessionViewQt::SessionViewQt(QWidget* parent)
    : QTreeView(parent)
{
    m_face = new QPushButton(this);
    m_face->setObjectName("sessionButtonFace");
    m_face->setFocusPolicy(Qt::NoFocus);
    m_face->setMaximumWidth(C_ButtonMaxWidth);
    m_face->hide();
    setItemDelegate(new SessionButtonDelegate(*this));
    setRootIsDecorated(false);
    // The keys show on the row's button alone, not as a frame around the row.
    setAllColumnsShowFocus(false);
    setUniformRowHeights(true);
    setTabKeyNavigation(false);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
}

SessionViewQt::~SessionViewQt() = default;

void SessionViewQt::setModel(QAbstractItemModel* model)
{
    QTreeView::setModel(model);
    m_list = qobject_cast<const SessionListQt*>(model);
}

int SessionViewQt::pressed_run() const
{
    if (m_keyPressed >= 0)
        return m_keyPressed;
    return m_mouseInside ? m_mousePressed : -1;
}

int SessionViewQt::keys_run() const
{
    return hasFocus() ? run_at(currentIndex().row()) : -1;
}

int SessionViewQt::run_at(int row) const
{
    return m_list != nullptr ? m_list->run_at(row) : -1;
}

QSize SessionViewQt::button_size() const
{
    // Measured as the buttons draw: their font and style sheet come with
    // the polish.
    m_face->ensurePolished();
    QSize size;
    for (const char* label : {"Go", "Again"}) {
        m_face->setText(QString::fromLatin1(label));
        size = size.expandedTo(m_face->sizeHint());
    }
    return size.boundedTo(m_face->maximumSize()).expandedTo(m_face->minimumSize());
}

QRect SessionViewQt::button_rect(int row) const
{
    if (model() == nullptr || row < 0 || row >= model()->rowCount())
        return QRect();
    const QRect cell = visualRect(model()->index(row, SessionListQt::E_Button));
    if (cell.isEmpty())
        return QRect();
    return QRect(cell.topLeft(), QSize(std::min(cell.width(), button_size().width()), cell.height()));
}

bool SessionViewQt::make_current(int goId)
{
    const int row = m_list != nullptr ? m_list->row_of(goId) : -1;
    if (row < 0)
        return false;
    selectionModel()->setCurrentIndex(model()->index(row, SessionListQt::E_Button),
                                      QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    return true;
}

void SessionViewQt::currentChanged(const QModelIndex& current, const QModelIndex& previous)
{
    QTreeView::currentChanged(current, previous);
    // One highlight: whatever moved the current row (the keys, a click, a
    // reset of the rows), the row selected is the one with the keys.
    if (!current.isValid() || selectionModel() == nullptr)
        return;
    const QModelIndexList selected = selectionModel()->selectedRows();
    if (selected.size() != 1 || selected.front().row() != current.row())
        selectionModel()->select(current, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
}

QItemSelectionModel::SelectionFlags SessionViewQt::selectionCommand(const QModelIndex& index, const QEvent*) const
{
    // A click or key selects the row it makes current, never none (a Ctrl
    // click that took the selection off left the frame alone on its row).
    return index.isValid() ? QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows
                           : QItemSelectionModel::NoUpdate;
}

void SessionViewQt::paint_button(QPainter& painter, const QRect& rect, const QString& label, bool framed,
                                 bool down) const
{
    // The hidden button's own option: its palette, font, style sheet and
    // the window's state (active, worked by the keyboard).
    QStyleOptionButton option;
    option.initFrom(m_face);
    option.rect = rect;
    option.text = label;
    option.features = QStyleOptionButton::None;
    option.state &= ~(QStyle::State_HasFocus | QStyle::State_MouseOver | QStyle::State_Sunken | QStyle::State_Raised);
    if (framed)
        option.state |= QStyle::State_HasFocus;
    option.state |= down ? QStyle::State_Sunken : QStyle::State_Raised;
    painter.save();
    painter.setFont(m_face->font());
    m_face->style()->drawControl(QStyle::CE_PushButton, &option, &painter, m_face);
    painter.restore();
}

int SessionViewQt::button_row_at(const QPoint& point) const
{
    const QModelIndex index = indexAt(point);
    if (!index.isValid() || index.column() != SessionListQt::E_Button)
        return -1;
    return button_rect(index.row()).contains(point) ? index.row() : -1;
}

void SessionViewQt::lift()
{
    if (m_keyPressed < 0 && m_mousePressed < 0)
        return;
    m_keyPressed = -1;
    m_mousePressed = -1;
    m_mouseInside = false;
    viewport()->update();
}

bool SessionViewQt::typed_under_space(const QKeyEvent& event) const
{
    if (m_keyPressed < 0 || is_space(event.key()))
        return false;
    const QString text = event.text();
    return !text.isEmpty() && text.at(0).isPrint();
}

bool SessionViewQt::event(QEvent* event)
{
    // A key typed while Space is down is the run's: no shortcut of the
    // window takes it ("0" zooms the picture out).
    if (event->type() == QEvent::ShortcutOverride && typed_under_space(*static_cast<QKeyEvent*>(event))) {
        event->accept();
        return true;
    }
    return QTreeView::event(event);
}

void SessionViewQt::keyPressEvent(QKeyEvent* event)
{
    const int key = event->key();
    if (typed_under_space(*event)) {
        // Space is let go after the next key went down: the button is
        // released by that key, and the key is the run's first. It goes on,
        // with its own stamp, to what has the keys once the run started.
        event->accept();
        const int run = m_keyPressed;
        m_keyPressed = -1;
        viewport()->update();
        if (m_list == nullptr || m_list->row_of(run) < 0) {
            event->ignore();
            return;
        }
        emit run_chosen(run);
        QWidget* next = QApplication::focusWidget();
        if (next == nullptr || next == this) {
            // No run took the keys: the key goes where it went before.
            event->ignore();
            return;
        }
        QKeyEvent handed(*event);
        QApplication::sendEvent(next, &handed);
        return;
    }
    if (is_space(key)) {
        // Down until its release, as a button's Space: a repeat of the key
        // changes nothing.
        event->accept();
        const int run = run_at(currentIndex().row());
        if (!event->isAutoRepeat() && m_mousePressed < 0 && run >= 0) {
            m_keyPressed = run;
            viewport()->update();
        }
        return;
    }
    const bool plain = (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
    if ((key == Qt::Key_Return || key == Qt::Key_Enter) && plain) {
        const int run = run_at(currentIndex().row());
        if (run < 0) {
            event->ignore();
            return;
        }
        event->accept();
        if (!event->isAutoRepeat())
            emit run_chosen(run);
        return;
    }
    switch (key) {
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
    case Qt::Key_Home:
    case Qt::Key_End:
        // Another row takes the keys: a button held down lets go.
        lift();
        QTreeView::keyPressEvent(event);
        return;
    default:
        // Not the list's: on to the window, as from a button.
        event->ignore();
        return;
    }
}

void SessionViewQt::keyReleaseEvent(QKeyEvent* event)
{
    if (!is_space(event->key())) {
        QTreeView::keyReleaseEvent(event);
        return;
    }
    event->accept();
    if (event->isAutoRepeat() || m_keyPressed < 0)
        return;
    const int run = m_keyPressed;
    m_keyPressed = -1;
    viewport()->update();
    // The run, wherever its row is now: the rows may have been reset while
    // the key was down.
    if (m_list != nullptr && m_list->row_of(run) >= 0)
        emit run_chosen(run);
}

void SessionViewQt::mousePressEvent(QMouseEvent* event)
{
    const int row = event->button() == Qt::LeftButton ? button_row_at(event->pos()) : -1;
    if (row < 0) {
        QTreeView::mousePressEvent(event);
        return;
    }
    // The button takes the press: its row has the keys, the selection stays.
    event->accept();
    m_clickStarted = false;
    m_keyPressed = -1;
    m_mousePressed = run_at(row);
    m_mouseInside = true;
    make_current(m_mousePressed);
    viewport()->update();
}

void SessionViewQt::mouseMoveEvent(QMouseEvent* event)
{
    if (m_mousePressed < 0) {
        QTreeView::mouseMoveEvent(event);
        return;
    }
    event->accept();
    const int row = m_list != nullptr ? m_list->row_of(m_mousePressed) : -1;
    const bool inside = row >= 0 && button_rect(row).contains(event->pos());
    if (inside != m_mouseInside) {
        m_mouseInside = inside;
        viewport()->update();
    }
}

void SessionViewQt::mouseReleaseEvent(QMouseEvent* event)
{
    if (m_mousePressed < 0 || event->button() != Qt::LeftButton) {
        QTreeView::mouseReleaseEvent(event);
        return;
    }
    event->accept();
    const int run = m_mousePressed;
    m_mousePressed = -1;
    m_mouseInside = false;
    viewport()->update();
    const int row = m_list != nullptr ? m_list->row_of(run) : -1;
    if (row >= 0 && button_rect(row).contains(event->pos())) {
        m_clickStarted = true;
        m_clickStamp = event->timestamp();
        emit run_chosen(run);
    }
}

void SessionViewQt::mouseDoubleClickEvent(QMouseEvent* event)
{
    // The second click of a double click whose first started a run starts
    // nothing; after a first click that started nothing here (it fell
    // elsewhere) it presses the button as any press does.
    if (event->button() == Qt::LeftButton && button_row_at(event->pos()) >= 0) {
        const bool second = m_clickStarted
                            && event->timestamp() - m_clickStamp
                                   <= static_cast<ulong>(QApplication::doubleClickInterval());
        if (second) {
            event->accept();
            return;
        }
        mousePressEvent(event);
        return;
    }
    QTreeView::mouseDoubleClickEvent(event);
}

void SessionViewQt::focusOutEvent(QFocusEvent* event)
{
    // As a button: a pop-up of its own keeps it down.
    if (event->reason() != Qt::PopupFocusReason)
        lift();
    QTreeView::focusOutEvent(event);
}
