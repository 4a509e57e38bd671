#pragma once

#include <QGraphicsScene>

#include <iosfwd>
#include <string>

class QGraphicsRectItem;
class QGraphicsSceneMouseEvent;
class QGraphicsSceneWheelEvent;

namespace Wazelo {

// A graphics scene that every view showing it can zoom:
//   - the wheel zooms all views, 1.2 per notch forward and 0.8 per notch
//     back (a turn of less than one notch does nothing); items and views
//     never see the wheel;
//   - a middle-button drag draws a red rubber band and, on release, fits
//     every view to the dragged rectangle (a click without a drag fits an
//     empty rectangle, which changes nothing);
//   - a left-button release emits mouse_clicked with its scene position and
//     shows, for 5 s, the tool tip of the topmost item whose shape lies
//     within 5 scene units of it.
// The zoom lives in the views' transforms; the scene keeps only the rubber
// band while a middle-button drag is in progress. GUI thread only.
class WZGraphicsSceneQt : public QGraphicsScene
{
    Q_OBJECT

public:
    // Not read by the framework; graph code names its target range by it.
    static const std::string C_GraphTargetRange;

    WZGraphicsSceneQt();
    ~WZGraphicsSceneQt() override;
    WZGraphicsSceneQt(const WZGraphicsSceneQt&) = delete;
    WZGraphicsSceneQt& operator=(const WZGraphicsSceneQt&) = delete;

    // Holds nothing to reset.
    void set_defaults(bool base = true);

    // Multiplies the scale of every view, in views() order, by factor on
    // both axes.
    void zoom(double factor);
    // Takes every item out of the scene, topmost first, without deleting
    // it: whoever holds a pointer to an item owns it afterwards.
    void clear_scene();

    virtual std::ostream& dump(std::ostream& os, int indent) const;

signals:
    void mouse_clicked(double x, double y);

protected:
    void mousePressEvent(QGraphicsSceneMouseEvent* event) override;
    void mouseMoveEvent(QGraphicsSceneMouseEvent* event) override;
    void mouseReleaseEvent(QGraphicsSceneMouseEvent* event) override;
    void wheelEvent(QGraphicsSceneWheelEvent* event) override;

private:
    void show_tooltip_near(const QPointF& pos);

    // The rubber band of a middle-button drag in progress, else null.
    QGraphicsRectItem* m_rubberBand;
};

// The normalised rectangle between the scene position where button went
// down and the event's current scene position.
QRectF mouse_rectangle(QGraphicsSceneMouseEvent& event, Qt::MouseButton button);

} // namespace Wazelo

std::ostream& operator<<(std::ostream& os, const Wazelo::WZGraphicsSceneQt& scene);
