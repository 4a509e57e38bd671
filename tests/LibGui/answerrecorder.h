// Takes the answers of the choosers by name, as their callers do.
#pragma once

#include <QWidget>

#include <string>
#include <vector>

namespace guitest {

class AnswerRecorder : public QWidget
{
    Q_OBJECT

public:
    // The slots' argument type by the name the slot texts use.
    using string = std::string;
    std::vector<std::string> received;

public slots:
    void chosen(const string& text) { received.push_back(text); }
    void details_finished(string text) { received.push_back(text); }
};

} // namespace guitest
