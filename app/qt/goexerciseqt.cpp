#include "app/qt/goexerciseqt.h"

#include "LibCore/diagnostics/wzdump.h"
#include "LibCore/error/wzerrfunc.h"
#include "LibCore/error/wzpasson.h"
#include "LibCore/textstr/wznumber.h"
#include "LibGui/qt/wzbuttonboxqt.h"
#include "LibGui/qt/wzlineeditqt.h"
#include "LibGui/qt/wzqtapp.h"
#include "LibGui/qt/wzwidgetmgrqt.h"
#include "app/maths/mathsdb.h"

#include <QApplication>
#include <QFontMetrics>
#include <QFontMetricsF>
#include <QGraphicsLineItem>
#include <QGraphicsRectItem>
#include <QGraphicsScene>
#include <QGraphicsSimpleTextItem>
#include <QGraphicsView>
#include <QHeaderView>
#include <QIcon>
#include <QLayout>
#include <QPushButton>
#include <QScrollArea>
#include <QRegularExpression>
#include <QRegularExpressionValidator>
#include <QStyle>
#include <QTextBrowser>
#include <QTextDocument>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <ostream>

namespace {

const char* const C_TickIcon = ":/WazeloMathsImages/images/16/Tick.png";
const char* const C_CrossIcon = ":/WazeloMathsImages/images/16/Cross.png";
const char* const C_RunnerIcon = ":/WazeloMathsImages/images/16/Runner.png";
const char* const C_WindowIcon = ":/WazeloMathsImages/images/original/WazeloMaths.png";

const QColor C_White(255, 255, 255);
const QColor C_Green(200, 255, 200);
const QColor C_Red(255, 200, 200);
const QColor C_Yellow(255, 255, 0);
// The least height of the question list, in lines of its type.
const int C_ListLeastLines = 8;

enum E_Column { E_Number = 0, E_Text = 1, E_Field = 2, E_Mark = 3, E_Runner = 4, E_Feedback = 5, E_Columns = 6 };

int s_beeps = 0;

std::string format_g(const char* format, double value)
{
    char text[64];
    std::snprintf(text, sizeof text, format, value);
    return text;
}

} // namespace

struct GoExerciseQt::Impl
{
    Impl(MathsDB& db, Go& go)
        : m_db(&db)
        , m_goId(go.get_id())
        , m_graphView(nullptr)
        , m_graphScene(new QGraphicsScene())
        , m_bestTime(0)
        , m_closing(false)
        , m_closeButton(nullptr)
        , m_runnerRow(-1)
        , m_answering(0)
        , m_tick(C_TickIcon)
        , m_cross(C_CrossIcon)
        , m_runner(C_RunnerIcon)
    {
    }
    ~Impl() { delete m_graphScene; }

    // The run as the document now holds it: an undo rebuilds the document
    // with new objects, and can take the run away with the step it undoes,
    // so the window keeps its id, never the object.
    Go* go() const { return m_db->get_go_id(m_goId); }

    MathsDB* m_db;
    int m_goId;
    QGraphicsView* m_graphView;
    QGraphicsScene* m_graphScene;
    WZDuration m_bestTime;
    QTimer m_timer;
    bool m_closing;
    QPushButton* m_closeButton;
    int m_runnerRow;
    // The row whose answer is being typed: the first open one from here
    // on holds the keys while the run goes (see hand_keys).
    int m_answering;
    // When the run's first judged answer was typed (refresh_answered).
    WZInputClock::Moment m_firstAnswer;
    bool m_firstAnswered = false;
    QIcon m_tick;
    QIcon m_cross;
    QIcon m_runner;
    // What the answer fields take (see update_display).
    QRegularExpressionValidator m_answerCharacters;
};

int GoExerciseQt::start_exercise(MathsDB& db, int goId, QWidget* parent)
{
    Go* go = db.get_go_id(goId);
    if (go == nullptr)
        return wzerror(WZErrC_Assert, WZ_HERE, "Assertion Failed: go != nullptr");
    if (go->get_nquestions() == 0)
        WZ_RETURN_ON_WARN(db.fill_questions(*go));
    WZ_RETURN_ON_WARN(go->restart());
    auto* window = new GoExerciseQt(db, *go, parent);
    WZ_RETURN_ON_WARN(WZWidgetMgrQt::embed(*window, true, false));
    return WZErrC_ok;
}

GoExerciseQt::GoExerciseQt(MathsDB& db, Go& go, QWidget* parent)
    : WZDialogQt(parent, Qt::WindowFlags())
    , impl(new Impl(db, go))
{
    setup_form();
    set_defaults(false);
    connect(&impl->m_timer, &QTimer::timeout, this, &GoExerciseQt::do_refresh);
    impl->m_timer.start(100);
}

GoExerciseQt::~GoExerciseQt()
{
    // The filter reads impl, which goes before the list does.
    questionList->removeEventFilter(this);
}

void GoExerciseQt::setup_form()
{
    setObjectName("GoExerciseQt");
    setWindowTitle("Exercise...");
    resize(733, 516);
    setWindowIcon(QIcon(C_WindowIcon));
    verticalLayout_2 = new QVBoxLayout(this);
    verticalLayout_2->setObjectName("verticalLayout_2");
    verticalLayout_2->setSpacing(0);
    verticalLayout_2->setContentsMargins(0, 0, 0, 0);
    mButtonBox = raised_panel(new WZButtonBoxQt(this), "mButtonBox");
    verticalLayout_2->addWidget(mButtonBox);
    listLayout = new QVBoxLayout();
    listLayout->setObjectName("listLayout");
    statusField = new QTextBrowser(this);
    statusField->setObjectName("statusField");
    statusField->setMaximumSize(QWIDGETSIZE_MAX, 100);
    // The field grows with its text (see refresh) instead of scrolling.
    statusField->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    QFont statusFont = statusField->font();
    statusFont.setPointSize(22);
    statusField->setFont(statusFont);
    statusField->setFrameShape(QFrame::StyledPanel);
    listLayout->addWidget(statusField);
    questionList = new QTreeWidget(this);
    questionList->setObjectName("questionList");
    questionList->setColumnCount(E_Columns);
    QStringList headers;
    for (int c = 0; c < E_Columns; ++c)
        headers << (c == E_Text ? "Question" : "");
    questionList->setHeaderLabels(headers);
    QFont listFont = questionList->font();
    listFont.setPointSize(16);
    questionList->setFont(listFont);
    // A few rows at least: squeezed under the status on a small screen (800
    // x 600 at 200 %) the list, and the graph drawn over it at the finish,
    // became a strip. The run scrolls in its column instead.
    questionList->setMinimumHeight(C_ListLeastLines * QFontMetrics(listFont).height());
    questionList->setFocusPolicy(Qt::StrongFocus);
    questionList->setAlternatingRowColors(false);
    questionList->setRootIsDecorated(false);
    questionList->setItemsExpandable(false);
    questionList->setExpandsOnDoubleClick(false);
    // No floor of its own under the columns' set widths: a floor of 140
    // pixels made six columns wider than an 800 x 600 screen.
    questionList->header()->setMinimumSectionSize(0);
    listLayout->addWidget(questionList);
    verticalLayout_2->addLayout(listLayout);
    buttonBox = raised_panel(new WZButtonBoxQt(this), "buttonBox");
    verticalLayout_2->addWidget(buttonBox);
    QMetaObject::connectSlotsByName(this);
}

void GoExerciseQt::set_defaults(bool all)
{
    if (all)
        WZDialogQt::set_defaults(true);
    buttonBox->set_link(mButtonBox);
    impl->m_closeButton = buttonBox->add_close(SLOT(close_pressed()), "", true, this);
    buttonBox->add_help(*this, "Running.html", "This window runs an exercise.");
    // Neither the list nor the status takes the keys from a click: they
    // stay with the answer being typed, or with Close (hand_keys). Set once
    // the strip is built: set before it, they left Qt's Tab order of the
    // strip's buttons as made (Close before Help) instead of as seen.
    questionList->setFocusPolicy(Qt::NoFocus);
    statusField->setFocusPolicy(Qt::NoFocus);
    // The window's own close button and Escape outside the strip end the
    // run the same way.
    connect(this, &WZDialogQt::reject_dialog, this, &GoExerciseQt::close_pressed, Qt::UniqueConnection);
    if (const Go* go = impl->go())
        impl->m_bestTime = impl->m_db->get_best_time(go->get_exercise(), -1);
    questionList->installEventFilter(this);
    impl->m_graphView = new QGraphicsView(impl->m_graphScene, this);
    impl->m_graphView->setObjectName("graphView");
    impl->m_graphView->setStyleSheet("background: transparent");
    impl->m_graphView->setFrameShape(QFrame::NoFrame);
    impl->m_graphView->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    impl->m_graphView->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The graph lies over the answer fields: clicks and the focus go to
    // the list beneath.
    impl->m_graphView->setAttribute(Qt::WA_TransparentForMouseEvents);
    impl->m_graphView->setFocusPolicy(Qt::NoFocus);
}

void GoExerciseQt::dump(std::ostream& os, int indent) const
{
    WZDump d("GoExerciseQt", os, indent);
    d.write_heading("impl->go()");
    if (const Go* go = impl->go())
        go->dump(os, indent + 1);
    d.write_heading("impl->m_bestTime");
    impl->m_bestTime.dump(os, indent + 1);
    d.add_entry("impl->m_closing", impl->m_closing ? "true" : "false");
    d.write_heading("Base Class");
    WZDialogQt::dump(os, indent + 1);
}

std::ostream& operator<<(std::ostream& os, const GoExerciseQt& window)
{
    window.dump(os, 0);
    return os;
}

void GoExerciseQt::take_focus()
{
    hand_keys(true);
}

int GoExerciseQt::update_display()
{
    impl->m_graphView->setGeometry(questionList->geometry());
    const Go* run = impl->go();
    if (run == nullptr)
        return WZ_PASS_ON(run_gone());
    const Go& go = *run;
    const int n = go.get_nquestions();
    // A field takes only what the run's answers are written with: digits,
    // and a minus sign or a point where an answer holds one. Any other key
    // (a second Space on Go that reached the first field) is no answer,
    // and is neither judged nor beeped at.
    QString written = "0123456789";
    for (int i = 0; i < n; ++i)
        if (const Question* q = go.get_question_no(i))
            written += QString::fromStdString(q->written_solution());
    QString characters;
    for (const QChar c : written)
        if (!characters.contains(c))
            characters += QRegularExpression::escape(c);
    impl->m_answerCharacters.setRegularExpression(QRegularExpression("[" + characters + "]*"));
    bool rebuilt = false;
    {
        const QSignalBlocker blocker(questionList);
        // A refresh of the whole window during the run (the update cycle)
        // keeps the rows as they are: rebuilding them would clear the
        // half-typed answers and take the focus away.
        rebuilt = questionList->topLevelItemCount() != n;
        if (rebuilt) {
            questionList->clear();
            for (int i = 0; i < n; ++i) {
                auto* item = new QTreeWidgetItem(questionList);
                item->setText(E_Number, QString::fromStdString(wz_int_to_string(i + 1)));
                item->setData(E_Number, Qt::UserRole, i);
                auto* field = new WZLineEditQt(questionList);
                // The answer is typed as large as its question.
                field->setFont(questionList->font());
                field->setProperty("No", i);
                field->setInputMethodHints(Qt::ImhDigitsOnly);
                field->setValidator(&impl->m_answerCharacters);
                // No keys from a click until it is the answer being
                // typed (hand_keys).
                field->setFocusPolicy(Qt::NoFocus);
                connect(field, &QLineEdit::textChanged, this, &GoExerciseQt::field_changed);
                questionList->setItemWidget(item, E_Field, field);
            }
        }
        for (int i = 0; i < n; ++i) {
            const Question* q = go.get_question_no(i);
            QTreeWidgetItem* item = questionList->topLevelItem(i);
            item->setText(E_Text, QString::fromStdString(q ? q->get_text() : std::string()));
            // An answered question takes no more input.
            if (auto* field = qobject_cast<QLineEdit*>(questionList->itemWidget(item, E_Field)))
                field->setReadOnly(q == nullptr || q->get_complete());
        }
    }
    // New fields: the one of the answer being typed takes the keys when
    // the old one had them.
    const QWidget* focus = QApplication::focusWidget();
    hand_keys(rebuilt && get_state() == E_StateOpen && (focus == nullptr || isAncestorOf(focus)));
    WZ_RETURN_ON_WARN(refresh(false));
    return WZErrC_ok;
}

int GoExerciseQt::runner_row(const std::vector<double>& solutions, double elapsed, double best)
{
    const int n = static_cast<int>(solutions.size());
    if (best <= 0 || n == 0)
        return -1;
    if (elapsed > best)
        return n - 1;
    std::vector<int> weight;
    int total = 0;
    for (double solution : solutions) {
        weight.push_back(static_cast<int>(format_g("%.0f", solution).size()) + 1);
        total += weight.back();
    }
    const int target = static_cast<int>(total * (elapsed / best));
    int sum = 0;
    for (int i = 0; i < n; ++i) {
        sum += weight[i];
        if (sum >= target)
            return i;
    }
    return n - 1;
}

int GoExerciseQt::refresh(bool stamp)
{
    return WZ_PASS_ON(refresh_run(stamp, nullptr));
}

int GoExerciseQt::refresh_answered(const WZInputClock::Moment& typed)
{
    const Go* go = impl->go();
    if (go == nullptr)
        return WZ_PASS_ON(refresh_run(true, nullptr));
    // The first judged answer starts the run's clock.
    if (!go->is_started()) {
        impl->m_firstAnswer = typed;
        impl->m_firstAnswered = true;
    }
    const WZDate start = impl->m_firstAnswered ? WZQtApp::made(impl->m_firstAnswer) : go->get_time().get_start();
    const WZDateSlot span(start, WZQtApp::made(typed), true);
    return WZ_PASS_ON(refresh_run(true, &span));
}

int GoExerciseQt::refresh_run(bool stamp, const WZDateSlot* span)
{
    Go* run = impl->go();
    if (run == nullptr)
        return WZ_PASS_ON(run_gone());
    Go& go = *run;
    if (!impl->m_closing) {
        const bool wasComplete = go.is_complete();
        // Once complete the run keeps the time of its last right answer.
        if (stamp && !wasComplete && span != nullptr) {
            go.set_time(*span);
            WZ_RETURN_ON_WARN(go.update(false));
        } else {
            WZ_RETURN_ON_WARN(go.update(stamp && !wasComplete));
        }
        if (!wasComplete && go.is_complete())
            WZ_RETURN_ON_WARN(journal());
    }

    const int n = go.get_nquestions();
    const WZDateSlot& slot = go.get_time();
    const bool started = slot.get_start().is_ok();
    const WZDuration elapsed = started ? slot.get_end() - slot.get_start() : WZDuration(0);
    std::string status;
    if (!started) {
        status = "Start typing your answers to begin...";
    } else if (go.is_complete()) {
        status = format_g("Finished in %.1f seconds.", elapsed.get_as_dseconds());
        const WZDuration best = impl->m_db->get_best_time(go.get_exercise(), go.get_id());
        if (best > WZDuration(0) && elapsed < best) {
            status += "\n    Record Time!!";
            statusField->setStyleSheet("background: yellow;");
        }
        impl->m_timer.stop();
        WZ_RETURN_ON_WARN(display_stats());
    } else {
        status = format_g("%.1f", elapsed.get_as_dseconds());
    }
    const QString shown = QString::fromStdString("\n    " + status);
    if (statusField->toPlainText() != shown) {
        statusField->setPlainText(shown);
        // "Record Time!!" adds a third line that 100 pixels cut off. The
        // document's own size is for the width it was last laid out at,
        // which before the window shows is not the field's: count the
        // lines with the field's font as well and take the larger.
        QTextDocument* document = statusField->document();
        const QFontMetricsF metrics(document->defaultFont());
        const double lines = (shown.count('\n') + 1) * metrics.lineSpacing() + 2 * document->documentMargin();
        const int needed = static_cast<int>(std::ceil(std::max(lines, document->size().height())))
                           + 2 * statusField->frameWidth();
        statusField->setMinimumHeight(needed);
        statusField->setMaximumHeight(std::max(needed, 100));
    }

    std::vector<double> solutions;
    for (int i = 0; i < n; ++i) {
        const Question* q = go.get_question_no(i);
        solutions.push_back(q ? q->get_solution() : 0.0);
    }
    impl->m_runnerRow = runner_row(solutions, elapsed.get_as_dseconds(), impl->m_bestTime.get_as_dseconds());

    for (int i = 0; i < n && i < questionList->topLevelItemCount(); ++i) {
        const Question* q = go.get_question_no(i);
        QTreeWidgetItem* item = questionList->topLevelItem(i);
        QColor colour = C_White;
        item->setText(E_Mark, "");
        if (q != nullptr && q->get_complete()) {
            item->setIcon(E_Mark, q->get_correct() ? impl->m_tick : impl->m_cross);
            colour = q->get_correct() ? C_Green : C_Red;
        } else {
            item->setIcon(E_Mark, QIcon());
        }
        item->setText(E_Runner, "");
        const bool runner = i == impl->m_runnerRow;
        item->setIcon(E_Runner, runner ? impl->m_runner : QIcon());
        item->setText(E_Feedback, QString::fromStdString(q ? q->wrong_text() : std::string()));
        for (int c = 0; c < E_Columns; ++c)
            item->setBackground(c, QBrush(c == E_Runner && runner ? C_Yellow : colour));
    }
    fit_columns(solutions);
    return WZErrC_ok;
}

void GoExerciseQt::fit_columns(const std::vector<double>& solutions)
{
    // The set widths hold for the list's 16 points at 96 dots an inch. Type
    // drawn larger (a desktop at 200 %) needs more room: each column takes
    // what its content needs when that is more. The feedback column takes
    // the rest of the list's width, so all six lie in view without a
    // sideways scroll bar on an 800 x 600 screen.
    const QFontMetrics metrics(questionList->font());
    const int itemMargins = 2
                            * (questionList->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, questionList)
                               + 1);
    const auto widest = [&](int column) {
        int width = 0;
        for (int i = 0; i < questionList->topLevelItemCount(); ++i)
            width = std::max(width, metrics.horizontalAdvance(questionList->topLevelItem(i)->text(column)));
        return width + itemMargins;
    };
    int answer = 0;
    for (double solution : solutions)
        answer = std::max(answer, metrics.horizontalAdvance(QString::fromStdString(format_g("%g", solution))));
    // The field's frame on both sides, its text margins and the cursor.
    answer += 2 * questionList->style()->pixelMetric(QStyle::PM_DefaultFrameWidth) + 6;
    const int icon = questionList->iconSize().isValid() ? questionList->iconSize().width() : 16;
    const int widths[] = {std::max(30, widest(E_Number)), std::max(100, widest(E_Text)), std::max(50, answer),
                          std::max(30, icon + itemMargins), std::max(30, icon + itemMargins)};
    for (int c = 0; c < 5; ++c)
        if (questionList->columnWidth(c) != widths[c])
            questionList->setColumnWidth(c, widths[c]);
}

double GoExerciseQt::grid_step(double max)
{
    const double eighth = max / 8;
    if (!(eighth >= 1))
        return 1;
    for (double step : {2.0, 5.0, 10.0, 20.0, 30.0, 40.0, 50.0, 100.0, 200.0, 300.0, 400.0, 500.0})
        if (step > eighth)
            return step;
    // Beyond the list: 1000, 2000, 5000, 10000, ... (a longest time that
    // is not a finite number gets one step as long as itself).
    for (double decade = 1000; std::isfinite(decade); decade *= 10)
        for (double factor : {1.0, 2.0, 5.0})
            if (decade * factor > eighth)
                return decade * factor;
    return max;
}

int GoExerciseQt::display_stats()
{
    const Go* go = impl->go();
    if (go == nullptr)
        return WZErrC_ok;
    const std::vector<double> times = impl->m_db->get_times(*go);
    const int n = static_cast<int>(times.size());
    if (n < 2)
        return WZErrC_ok;
    QGraphicsScene& scene = *impl->m_graphScene;
    scene.clear();
    const double w = impl->m_graphView->width();
    const double h = impl->m_graphView->height();
    scene.setSceneRect(0, 0, w, h);
    scene.addRect(-2, -2, w + 3, h + 3, QPen(QColor(255, 255, 255)), QBrush(QColor(255, 255, 255, 220)));
    const double left = 0.1 * w, right = 0.9 * w, top = 0.1 * h, bottom = 0.9 * h;
    scene.addRect(left, top, right - left, bottom - top, QPen(Qt::black), Qt::NoBrush);

    double max = *std::max_element(times.begin(), times.end());
    if (!(max > 0))
        max = 1;
    double min = 10000;
    for (double t : times)
        min = std::min(min, t);
    const double step = grid_step(max);
    for (double v = 0; v <= max; v += step) {
        const double y = bottom - v / max * (bottom - top);
        scene.addLine(left, y, right, y);
        QGraphicsSimpleTextItem* label = scene.addSimpleText(QString::number(static_cast<int>(v)));
        // Beside its grid line, centred on it.
        label->setPos(left - label->boundingRect().width() - 5, y - label->boundingRect().height() / 2);
    }
    QPen pen(QColor(255, 0, 0), 2, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin);
    const QRectF frame(left, top, right - left, bottom - top);
    std::vector<QPointF> points;
    std::vector<QLineF> curve;
    for (int i = 0; i < n; ++i) {
        points.emplace_back(left + (right - left) * i / (n - 1), bottom - times[i] / max * (bottom - top));
        if (i > 0)
            curve.push_back(scene.addLine(QLineF(points[i - 1], points[i]), pen)->line());
    }
    std::vector<QRectF> labels;
    bool maxLabelled = false, minLabelled = false;
    for (int i = 0; i < n; ++i) {
        const QPointF& point = points[i];
        for (bool isMax : {true, false}) {
            bool& labelled = isMax ? maxLabelled : minLabelled;
            if (labelled || times[i] != (isMax ? max : min))
                continue;
            labelled = true;
            // All times equal: one point is both, and one label says it.
            if (!isMax && max == min)
                continue;
            QGraphicsSimpleTextItem* label = scene.addSimpleText(
                QString::fromStdString(format_g("%.1f seconds", times[i])));
            const QRectF box = place_label(label->boundingRect().size(), point, isMax, frame, QRectF(0, 0, w, h),
                                           labels, curve);
            labels.push_back(box);
            // A white ground of its own: the rows beneath show faintly through
            // the backdrop and the grid runs behind, neither across the text.
            QGraphicsRectItem* ground = scene.addRect(box, Qt::NoPen, QBrush(QColor(255, 255, 255)));
            label->setZValue(1);
            ground->setZValue(0.5);
            label->setPos(box.topLeft());
        }
    }
    impl->m_graphView->fitInView(QRectF(0, 0, w, h), Qt::IgnoreAspectRatio);
    return WZErrC_ok;
}

namespace {

// Whether any part of the segment, drawn `pen` pixels wide, lies in the box.
bool segment_in(const QLineF& segment, const QRectF& box, double pen)
{
    const QRectF inked = box.adjusted(-pen / 2, -pen / 2, pen / 2, pen / 2);
    if (inked.contains(segment.p1()) || inked.contains(segment.p2()))
        return true;
    const QLineF edges[] = {{inked.topLeft(), inked.topRight()},
                            {inked.topRight(), inked.bottomRight()},
                            {inked.bottomRight(), inked.bottomLeft()},
                            {inked.bottomLeft(), inked.topLeft()}};
    return std::any_of(std::begin(edges), std::end(edges), [&](const QLineF& edge) {
        return segment.intersects(edge, nullptr) == QLineF::BoundedIntersection;
    });
}

} // namespace

QRectF GoExerciseQt::place_label(const QSizeF& size, const QPointF& point, bool above, const QRectF& frame,
                                 const QRectF& view, const std::vector<QRectF>& taken, const std::vector<QLineF>& curve)
{
    // The longest time is the highest point: its label stands above it, in
    // the margin over the frame when that has room. The shortest is the
    // lowest: its label stands below it. A label that does not fit whole
    // on its side of the frame's edge, or that would cover another label or
    // the curve, tries the left of its point, then the margin beyond the
    // frame's edge on its side, then the other side of its point.
    const double gap = 3;
    const double rightX = point.x() + gap;
    const double leftX = point.x() - gap - size.width();
    const double aboveY = point.y() - gap - size.height();
    const double belowY = point.y() + gap;
    const double firstY = above ? aboveY : belowY;
    const double secondY = above ? belowY : aboveY;
    const double marginY = above ? frame.top() - gap - size.height() : frame.bottom() + gap;
    const auto fits = [&](const QRectF& box) {
        // Never past the frame's sides: in the side margins a label ends at
        // the window's edge.
        if (!view.contains(box) || box.left() < frame.left() || box.right() > frame.right())
            return false;
        // Whole inside the frame or whole outside it across the top or bottom.
        const bool inside = box.top() > frame.top() && box.bottom() < frame.bottom();
        const bool over = box.bottom() < frame.top();
        const bool under = box.top() > frame.bottom();
        if (!inside && !over && !under)
            return false;
        // Nor across the curve: at the end of the line a label beside its
        // point lay over the last stretch of it.
        if (std::any_of(curve.begin(), curve.end(), [&](const QLineF& line) { return segment_in(line, box, 2); }))
            return false;
        return std::none_of(taken.begin(), taken.end(), [&](const QRectF& other) { return other.intersects(box); });
    };
    for (double y : {firstY, marginY, secondY})
        for (double x : {rightX, leftX}) {
            const QRectF box(QPointF(x, y), size);
            if (fits(box))
                return box;
        }
    // No side fits (a very small window): beside the point, inside the view.
    const double x = std::max(view.left(), std::min(rightX, view.right() - size.width()));
    const double y = std::max(view.top(), std::min(firstY, view.bottom() - size.height()));
    return QRectF(QPointF(x, y), size);
}

int GoExerciseQt::adjust_widgets()
{
    for (int i = 0; i < questionList->topLevelItemCount(); ++i) {
        QTreeWidgetItem* item = questionList->topLevelItem(i);
        if (QWidget* field = questionList->itemWidget(item, E_Field)) {
            const QRect row = questionList->visualItemRect(item);
            field->setGeometry(field->x(), row.top(), field->width(), row.height());
        }
    }
    return WZErrC_ok;
}

int GoExerciseQt::open_row(int from) const
{
    const Go* go = impl->go();
    if (go == nullptr)
        return -1;
    const int n = std::min(go->get_nquestions(), questionList->topLevelItemCount());
    for (int k = 0; k < n; ++k) {
        const int row = (std::max(from, 0) + k) % n;
        const Question* q = go->get_question_no(row);
        if (q != nullptr && !q->get_complete())
            return row;
    }
    return -1;
}

void GoExerciseQt::hand_keys(bool give)
{
    // The keys have one holder, chosen from the run's state: while it goes,
    // the field of the answer being typed (the first open row from the one
    // after the last right answer, wrapping); once no question is open,
    // Close. Only the holder takes keys: the other fields, the list, the
    // status and the graph take none from a click, so a click anywhere in
    // the panel leaves the keys where they were, and the next answer typed
    // is the holder's.
    const int row = open_row(impl->m_answering);
    impl->m_answering = row;
    for (int i = 0; i < questionList->topLevelItemCount(); ++i)
        if (QWidget* field = questionList->itemWidget(questionList->topLevelItem(i), E_Field))
            field->setFocusPolicy(i == row ? Qt::StrongFocus : Qt::NoFocus);
    if (row < 0) {
        if (impl->m_closeButton != nullptr) {
            impl->m_closeButton->setDefault(true);
            if (give)
                impl->m_closeButton->setFocus(Qt::OtherFocusReason);
        }
        return;
    }
    if (!give)
        return;
    QTreeWidgetItem* item = questionList->topLevelItem(row);
    questionList->setCurrentItem(item);
    questionList->scrollToItem(item, QAbstractItemView::EnsureVisible);
    adjust_widgets();
    if (QWidget* field = questionList->itemWidget(item, E_Field))
        field->setFocus(Qt::OtherFocusReason);
}

int GoExerciseQt::handle_input(QLineEdit& field, bool force)
{
    const int index = field.property("No").toInt();
    Go* go = impl->go();
    Question* q = go != nullptr ? go->get_question_no(index) : nullptr;
    if (q == nullptr || impl->m_closing)
        return WZErrC_ok;
    // A question answered right is settled: more digits would judge it again.
    if (q->get_complete())
        return WZErrC_ok;
    // The moment the key that made the answer was typed.
    const WZInputClock::Moment typed = WZQtApp::input_moment();
    const int judged = q->set_answer(field.text().toStdString(), force);
    if (judged == WZErrC_okNotFinished)
        return WZErrC_ok;
    if (judged == WZErrC_okFinished) {
        field.setReadOnly(true);
        WZ_RETURN_ON_WARN(refresh_answered(typed));
        impl->m_answering = index + 1;
        hand_keys(true);
        go = impl->go();
        if (go != nullptr && go->is_complete())
            show_finished_line();
        return WZErrC_ok;
    }
    if (judged == WZErrC_okFailed) {
        {
            const QSignalBlocker blocker(field);
            field.clear();
        }
        beep();
        WZ_RETURN_ON_WARN(refresh_answered(typed));
        return WZErrC_ok;
    }
    return wzerror(WZErrC_InvalidValue, WZ_HERE, "Unknown response.");
}

void GoExerciseQt::beep()
{
    ++s_beeps;
    QApplication::beep();
}

int GoExerciseQt::beep_count()
{
    return s_beeps;
}

void GoExerciseQt::field_changed(const QString&)
{
    if (auto* field = qobject_cast<QLineEdit*>(sender()))
        wzhandle_error(WZ_CATCH_VALUE(handle_input(*field, false)), 2);
}

void GoExerciseQt::do_refresh()
{
    const Go* go = impl->go();
    const bool stamp = go != nullptr && go->get_time().get_start().is_ok() && !go->is_complete();
    wzhandle_error(WZ_CATCH_VALUE(refresh(stamp)), 2);
}

int GoExerciseQt::run_gone()
{
    if (impl->m_closing)
        return WZErrC_ok;
    impl->m_closing = true;
    impl->m_timer.stop();
    return WZ_PASS_ON(dialog_done(WZErrC_ok, false));
}

int GoExerciseQt::journal()
{
    // A finished run is kept whatever is undone later; an unfinished one
    // leaves only planning, which goes with the newest step.
    const Go* go = impl->go();
    if (go != nullptr && go->is_complete())
        return WZ_PASS_ON(impl->m_db->journal_run());
    return WZ_PASS_ON(impl->m_db->journal_planning());
}

void GoExerciseQt::close_pressed()
{
    if (impl->m_closing)
        return;
    impl->m_closing = true;
    impl->m_timer.stop();
    MathsDB& db = *impl->m_db;
    Go* go = impl->go();
    if (go == nullptr) {
        // Taken away by an undo: nothing of it is left to keep.
    } else if (!go->is_complete()) {
        wzhandle_error(WZ_CATCH_VALUE(go->clear()), 2);
    } else {
        // Each step is told as it fails (the next clears what is pending),
        // and the steps after it still run.
        wzhandle_error(WZ_CATCH_VALUE(db.collate_incorrect(*go)), 2);
        wzhandle_error(WZ_CATCH_VALUE(db.update()), 2);
        std::string unused;
        wzhandle_error(WZ_CATCH_VALUE(db.next_image(unused)), 2);
    }
    wzhandle_error(WZ_CATCH_VALUE(journal()), 2);
    dialog_done(WZErrC_ok, false);
}

void GoExerciseQt::resizeEvent(QResizeEvent* event)
{
    impl->m_graphView->setGeometry(questionList->geometry());
    QWidget::resizeEvent(event);
}

void GoExerciseQt::show_finished_line()
{
    // Scrolled on a small screen, the run showed Close, which now has the
    // keys, and left the finished time half out of view above: the time is
    // shown whole, and Close as well as long as both fit. After the scroll
    // that follows the focus, which is queued too.
    QMetaObject::invokeMethod(
        this,
        [this] {
            for (QWidget* w = statusField->parentWidget(); w != nullptr; w = w->parentWidget())
                if (auto* area = qobject_cast<QScrollArea*>(w);
                    area != nullptr && area->widget() != nullptr && area->widget()->isAncestorOf(statusField)) {
                    // Placed as the grown status places them.
                    if (QLayout* layout = area->widget()->layout())
                        layout->activate();
                    // Whole widgets: a text field's own answer is its
                    // cursor's line.
                    for (const QWidget* shown :
                         {static_cast<QWidget*>(impl->m_closeButton), static_cast<QWidget*>(statusField)}) {
                        const QRect rect(shown->mapTo(area->widget(), QPoint(0, 0)), shown->size());
                        area->ensureVisible(rect.center().x(), rect.center().y(), rect.width() / 2, rect.height() / 2);
                    }
                    return;
                }
        },
        Qt::QueuedConnection);
}

bool GoExerciseQt::eventFilter(QObject* watched, QEvent* event)
{
    // The list moves when the status above it grows ("Record Time!!"),
    // with no resize of the window: the graph over it follows, drawn
    // again for its new size once there is one.
    // Put into a scroll area (a small screen), the list has a new parent:
    // the graph goes with it, to lie over it and scroll with it.
    if (watched == questionList && event->type() == QEvent::ParentChange
        && impl->m_graphView->parentWidget() != questionList->parentWidget()) {
        impl->m_graphView->setParent(questionList->parentWidget());
        impl->m_graphView->setGeometry(questionList->geometry());
        impl->m_graphView->show();
    }
    if (watched == questionList && (event->type() == QEvent::Move || event->type() == QEvent::Resize)
        && impl->m_graphView->geometry() != questionList->geometry()) {
        impl->m_graphView->setGeometry(questionList->geometry());
        if (!impl->m_graphScene->items().isEmpty())
            wzhandle_error(WZ_CATCH_VALUE(display_stats()), 2);
    }
    return WZDialogQt::eventFilter(watched, event);
}

int GoExerciseQt::get_runner_row() const
{
    return impl->m_runnerRow;
}

const Go* GoExerciseQt::get_go() const
{
    return impl->go();
}

QPushButton* GoExerciseQt::close_button() const
{
    return impl->m_closeButton;
}

QTimer& GoExerciseQt::refresh_timer()
{
    return impl->m_timer;
}

QGraphicsScene& GoExerciseQt::graph_scene() const
{
    return *impl->m_graphScene;
}

QGraphicsView& GoExerciseQt::graph_view() const
{
    return *impl->m_graphView;
}
