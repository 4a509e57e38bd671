// Helpers shared by the database tests.
#pragma once

#include "LibCore/error/wzerror.h"
#include "LibDatabase/db/wzdatabase.h"
#include "LibDate/date/wzdateutils.h"

#include <random>
#include <string>

namespace dbtest {

// Adds count plain objects under the database object in a container "X"
// that the database registers for the test.
void add_objects(WZDatabase& db, int count);

// The complete text the database writes.
std::string text_of(const WZDatabase& db);

// A copy of a good text with random damage of the kind the round number
// picks: cut short, bytes replaced, or runs of markup characters inserted.
std::string damaged(const std::string& good, int round, std::mt19937& random);

// The system text of the newest pending error, cleared afterwards.
std::string take_error_text();

// The value of a step that returns or throws an error record.
template <class F>
int value_of(F step)
{
    try {
        return step();
    } catch (WZErrDetails&) {
        return wzerrorvalue();
    }
}

} // namespace dbtest
