// Typing into the practice-run window as the keyboard does, for the
// benchmarks that time one key press.
#pragma once

#include "app/maths/go.h"
#include "app/maths/question.h"
#include "app/qt/goexerciseqt.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTreeWidget>

#include <string>

namespace practicekeys {

// One typed digit, as the keyboard delivers it to the focused field.
inline void type_digit(QLineEdit& field, char digit)
{
    const int key = Qt::Key_0 + (digit - '0');
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, QString(QChar(digit)));
    QApplication::sendEvent(&field, &press);
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, QString(QChar(digit)));
    QApplication::sendEvent(&field, &release);
}

inline QLineEdit* field(GoExerciseQt& window, int row)
{
    return qobject_cast<QLineEdit*>(window.questionList->itemWidget(window.questionList->topLevelItem(row), 2));
}

// Opens every question again but the ones before `from`, which stay right.
inline void reopen_questions(Go& go, int from)
{
    for (int i = 0; i < go.get_nquestions(); ++i) {
        Question* q = go.get_question_no(i);
        q->set_answer(i < from ? q->get_solution() : 0.0);
    }
}

// The answer of the row as typed, all but its last digit already there.
inline std::string prepare_row(GoExerciseQt& window, Go& go, int row)
{
    const std::string answer = std::to_string(static_cast<int>(go.get_question_no(row)->get_solution()));
    QLineEdit* edit = field(window, row);
    edit->setReadOnly(false);
    {
        const QSignalBlocker blocker(edit);
        edit->setText(QString::fromStdString(answer.substr(0, answer.size() - 1)));
    }
    edit->setFocus();
    return answer;
}

// Counts the paint events that reach the widgets it watches.
class PaintCounter : public QObject
{
public:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            ++m_paints;
        return false;
    }
    long m_paints = 0;
};

// A digit that makes the row's answer wrong in its last place.
inline char wrong_digit(const std::string& answer)
{
    return static_cast<char>('0' + (answer.back() - '0' + 1) % 10);
}

} // namespace practicekeys
