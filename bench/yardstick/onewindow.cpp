// The yardstick of the start-up benchmark: a one-window Qt program that
// loads the same Qt libraries as the program (linked whole, nothing of its
// own libraries) and shows what the filled main window shows: a list of
// ten rows over a picture. It prints "filled" with the steady clock's time
// in nanoseconds once both have been painted, and ends.
#include <QApplication>
#include <QEvent>
#include <QGraphicsScene>
#include <QGraphicsView>
#include <QImage>
#include <QMainWindow>
#include <QPainter>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <chrono>
#include <cstdio>

#include <unistd.h>

namespace {

class PaintWatch : public QObject
{
public:
    PaintWatch(QWidget* list, QWidget* picture)
        : m_list(list)
        , m_picture(picture)
    {
    }

protected:
    bool eventFilter(QObject* object, QEvent* event) override
    {
        if (event->type() == QEvent::Paint) {
            m_listPainted = m_listPainted || object == m_list;
            m_picturePainted = m_picturePainted || object == m_picture;
            if (m_listPainted && m_picturePainted) {
                const long long now = std::chrono::duration_cast<std::chrono::nanoseconds>(
                                          std::chrono::steady_clock::now().time_since_epoch())
                                          .count();
                std::printf("filled %lld\n", now);
                std::fflush(stdout);
                ::_exit(0);
            }
        }
        return false;
    }

private:
    QWidget* m_list;
    QWidget* m_picture;
    bool m_listPainted = false;
    bool m_picturePainted = false;
};

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QMainWindow window;
    auto* central = new QWidget(&window);
    auto* layout = new QVBoxLayout(central);
    auto* list = new QTreeWidget(central);
    list->setColumnCount(4);
    list->setHeaderLabels({"Go", "Exercise", "Time", "Best"});
    for (int i = 0; i < 10; ++i)
        new QTreeWidgetItem(list, {"Go", QString("Exercise %1").arg(i), "", "12.5"});
    layout->addWidget(list);
    QImage picture(480, 360, QImage::Format_RGB32);
    picture.fill(QColor(120, 170, 230));
    QPainter painter(&picture);
    painter.drawEllipse(100, 80, 280, 200);
    painter.end();
    QGraphicsScene scene;
    scene.addPixmap(QPixmap::fromImage(picture));
    auto* view = new QGraphicsView(&scene, central);
    layout->addWidget(view);
    window.setCentralWidget(central);
    window.resize(1024, 768);
    PaintWatch watch(list->viewport(), view->viewport());
    app.installEventFilter(&watch);
    window.show();
    return app.exec();
}
