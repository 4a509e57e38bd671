/*
 * Translates mouse input on the scene into changes of the views' transforms, a signal and tool
 * tips. A middle-button drag runs through press, move and release: the press adds the band, the
 * move resizes it, and the release fits the views and deletes it, with m_rubberBand telling
 * whether one exists. All three take their rectangle from mouse_rectangle. Middle-button events
 * stop here, while those of other buttons also reach QGraphicsScene.
 */
#include "LibGui/qt/wzgraphicssceneqt.h"

#include "LibCore/diagnostics/wzdump.h"

#include <QBrush>
#include <QGraphicsRectItem>
#include <QGraphicsSceneMouseEvent>
#include <QGraphicsSceneWheelEvent>
#include <QGraphicsView>
#include <QPen>
#include <QToolTip>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <ostream>

namespace Wazelo {

const std::string WZGraphicsSceneQt::C_GraphTargetRange = "TargetRange";

namespace {
// One wheel notch in the units of QWheelEvent::delta.
const int C_WheelNotch = 120;
// One notch forward and one back multiply to 0.96, so the view does not return exactly to its old
// scale.
const double C_ZoomInStep = 1.2;
const double C_ZoomOutStep = 0.8;
// Half the side of the square around a left click in which an item counts
// as hit; in scene units, so it shrinks on screen as the view zooms in.
const double C_HitTolerance = 5.0;
const int C_TooltipMs = 5000;
// Above the pictures and graphs the scene shows.
const qreal C_RubberBandZ = 100;
} // namespace

WZGraphicsSceneQt::WZGraphicsSceneQt()
    : QGraphicsScene(nullptr)
    , m_rubberBand(nullptr)
{
    set_defaults();
}

WZGraphicsSceneQt::~WZGraphicsSceneQt() = default;

void WZGraphicsSceneQt::set_defaults(bool)
{
}

void WZGraphicsSceneQt::zoom(double factor)
{
    for (QGraphicsView* view : views()) {
        QTransform transform = view->transform();
        transform.scale(factor, factor);
        // False replaces the view's transform; combining would multiply the old scale in a second
        // time.
        view->setTransform(transform, false);
    }
}

void WZGraphicsSceneQt::clear_scene()
{
    // The list is fetched anew after each removal, because removeItem takes an item's children out
    // too and an older list could still name them.
    for (QList<QGraphicsItem*> left = items(Qt::DescendingOrder); !left.isEmpty(); left = items(Qt::DescendingOrder))
        removeItem(left.first());
}

std::ostream& WZGraphicsSceneQt::dump(std::ostream& os, int indent) const
{
    WZDump d("WZGraphicsSceneQt", os, indent);
    return d.write();
}

void WZGraphicsSceneQt::wheelEvent(QGraphicsSceneWheelEvent* event)
{
    event->accept();
    // A delta of 240 makes 2 notches and the factor 1.44, -240 makes 0.64, and 119 makes 0 notches
    // and leaves the factor at 1.
    const int notches = event->delta() / C_WheelNotch; // truncated toward zero
    double factor = 1.0;
    if (notches > 0)
        factor = std::pow(C_ZoomInStep, notches);
    else if (notches < 0)
        factor = std::pow(C_ZoomOutStep, -notches);
    zoom(factor);
}

void WZGraphicsSceneQt::mousePressEvent(QGraphicsSceneMouseEvent* event)
{
    if (event == nullptr || event->button() != Qt::MiddleButton) {
        QGraphicsScene::mousePressEvent(event);
        return;
    }
    event->accept();
    // A second press while a drag is under way keeps the band it has.
    if (m_rubberBand != nullptr)
        return;
    m_rubberBand = addRect(mouse_rectangle(*event, Qt::MiddleButton), QPen(QColor(255, 0, 0), 1), QBrush());
    m_rubberBand->setZValue(C_RubberBandZ);
}

void WZGraphicsSceneQt::mouseMoveEvent(QGraphicsSceneMouseEvent* event)
{
    // A move event has no causing button, so the test is on buttons(), the ones held down.
    if (event == nullptr || !(event->buttons() & Qt::MiddleButton)) {
        QGraphicsScene::mouseMoveEvent(event);
        return;
    }
    event->accept();
    if (m_rubberBand != nullptr) {
        m_rubberBand->setRect(mouse_rectangle(*event, Qt::MiddleButton));
        update(m_rubberBand->rect());
    }
}

void WZGraphicsSceneQt::mouseReleaseEvent(QGraphicsSceneMouseEvent* event)
{
    if (event != nullptr && event->button() == Qt::MiddleButton) {
        event->accept();
        const QRectF rect = mouse_rectangle(*event, Qt::MiddleButton);
        for (QGraphicsView* view : views())
            view->fitInView(rect, Qt::KeepAspectRatio);
        if (m_rubberBand != nullptr) {
            // removeItem hands the band back to the caller, so it is deleted here; the null lets
            // the next press start a new one.
            removeItem(m_rubberBand);
            delete m_rubberBand;
            m_rubberBand = nullptr;
        }
        return;
    }
    if (event != nullptr && event->button() == Qt::LeftButton) {
        const QPointF pos = event->scenePos();
        // Directly connected slots run before the tip is looked up, so the search sees the scene
        // as they leave it.
        emit mouse_clicked(pos.x(), pos.y());
        show_tooltip_near(pos);
    }
    QGraphicsScene::mouseReleaseEvent(event);
}

void WZGraphicsSceneQt::show_tooltip_near(const QPointF& pos)
{
    const QRectF square(pos.x() - C_HitTolerance, pos.y() - C_HitTolerance, 2 * C_HitTolerance, 2 * C_HitTolerance);
    const QList<QGraphicsItem*> hit = items(square, Qt::IntersectsItemShape, Qt::DescendingOrder, QTransform());
    for (QGraphicsItem* item : hit) {
        // An item without a tip does not hide one beneath it that has one.
        if (item->toolTip().isEmpty())
            continue;
        const QList<QGraphicsView*> shown = views();
        if (shown.isEmpty())
            return;
        QGraphicsView* view = shown.first();
        const QRect g = view->geometry();
        const QPoint at(g.x() + g.width() / 2, g.y() + 10);
        QToolTip::showText(view->mapToGlobal(at), item->toolTip(), view, QRect(), C_TooltipMs);
        return;
    }
}

QRectF mouse_rectangle(QGraphicsSceneMouseEvent& event, Qt::MouseButton button)
{
    const QPointF down = event.buttonDownScenePos(button);
    const QPointF now = event.scenePos();
    // A drag from (50, 80) to (20, 100) gives the corner (20, 80) and the size 30 by 20, so the
    // size is not negative in whichever direction the mouse went.
    return QRectF(std::min(down.x(), now.x()), std::min(down.y(), now.y()), std::abs(now.x() - down.x()),
                  std::abs(now.y() - down.y()));
}

} // namespace Wazelo

std::ostream& operator<<(std::ostream& os, const Wazelo::WZGraphicsSceneQt& scene)
{
    return scene.dump(os, 0);
}
