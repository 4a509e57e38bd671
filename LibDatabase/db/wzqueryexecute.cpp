// Running a query: its patterns matched in the script worker first, then a
// nested-loop join over the objects of the database that binds each From
// type to one object at a time, tests every condition as soon as its types
// are bound, and makes one result row per combination that passes; then
// every cell is read from its row's objects.
#include "LibDatabase/db/wzquery.h"

#include "LibCore/textstr/wzshorttext.h"
#include "LibCore/error/wzerrcodes.h"
#include "LibCore/error/wzpasson.h"
#include "LibDatabase/db/wzdatabase.h"
#include "LibDatabase/db/wzobjectspec.h"
#include "LibDatabase/db/wzquerycond.h"
#include "LibDatabase/db/wzquerycondid.h"
#include "LibDatabase/db/wzquerycondregex.h"
#include "LibDatabase/db/wzquerycondspec.h"
#include "LibDatabase/db/wzqueryfield.h"
#include "LibDatabase/db/wzqueryid.h"
#include "LibDatabase/db/wzqueryresult.h"
#include "LibDatabase/db/wzvariable.h"
#include "LibDatabase/worker/wzpatternrun.h"

#include <cstdio>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>

namespace {
// A cross product of a few types of a large document would otherwise
// take all the memory there is before the run ends.
int s_rowLimit = WZQuery::C_MaxRows;
double s_workLimit = WZQuery::C_MaxWork;
int s_patternLimit = WZQuery::C_PatternLimitMs;

bool is_bound(const WZPtrArray<WZDBObject>& binding, const std::string& type)
{
    for (const WZDBObject* object : binding)
        if (object->get_container_tag() == type)
            return true;
    return false;
}

// For each From type of the condition, the first object of the list that
// has it; false (selection incomplete) when one has none.
bool select_objects(const WZQueryCond& condition, const WZPtrArray<WZDBObject>& from, WZPtrArray<WZDBObject>& out,
                    std::string* missing)
{
    for (int t = 0; t < condition.get_nobjects(); ++t) {
        const std::string& type = condition.get_object_no(t);
        WZDBObject* found = nullptr;
        for (WZDBObject* object : from) {
            if (object->get_container_tag() == type) {
                found = object;
                break;
            }
        }
        if (found == nullptr) {
            if (missing)
                *missing = type;
            return false;
        }
        out.push_back(found);
    }
    return true;
}
} // namespace

void WZQuery::set_row_limit(int rows)
{
    s_rowLimit = rows < 1 ? 1 : rows;
}

int WZQuery::get_row_limit()
{
    return s_rowLimit;
}

void WZQuery::set_work_limit(double steps)
{
    s_workLimit = steps < 1 ? 1 : steps;
}

double WZQuery::get_work_limit()
{
    return s_workLimit;
}

void WZQuery::set_pattern_limit(int ms)
{
    s_patternLimit = ms < 1 ? 1 : ms;
}

int WZQuery::get_pattern_limit()
{
    return s_patternLimit;
}

int WZQuery::execute(const WZDatabase& db, WZQueryResult& result)
{
    result.clear();
    for (const WZQueryField* field : m_field)
        WZ_RETURN_ON_WARN(result.add_field(*field));
    WZPtrArray<WZDBObject> binding(false);
    WZ_RETURN_ON_WARN(expand_condition(db, result, 0, binding));
    WZ_RETURN_ON_WARN(fill_cells(db, result));
    return WZ_PASS_ON(result.finalise());
}

struct WZQuery::JoinRun
{
    TypeIndex types;
    // The database object alone, which "DB" binds.
    std::vector<WZDBObject*> database;
    // The objects a type binds in index order; null when none.
    const std::vector<WZDBObject*>* objects_of(const std::string& type) const
    {
        if (type == WZDatabase::C_DatabaseTag)
            return &database;
        const auto found = types.find(type);
        return found == types.end() ? nullptr : &found->second;
    }
    // For each distinct pattern, whether it matches each value its
    // conditions may be tested on; for each condition, its pattern's
    // verdicts (null for a condition of another kind).
    using Verdicts = std::unordered_map<std::string, bool>;
    std::unordered_map<std::string, Verdicts> patterns;
    std::vector<const Verdicts*> verdicts;
    // Emptied for each condition tested: one list and one text for the run.
    WZPtrArray<WZDBObject> selection{false};
    std::string value;
    double work = 0;
};

namespace {
// Counts `steps` against the run's work; false when they would pass the limit.
bool spend(double& work, double steps)
{
    if (work + steps > s_workLimit)
        return false;
    work += steps;
    return true;
}
} // namespace

int WZQuery::too_much_work() const
{
    return wzwarnuser(WZErrC_InvalidValue, wzlocation(__FILE__, __LINE__),
                      "The query %s needs more work than one run may do: at most %.0f steps.",
                      wz_short_text(m_name).c_str(), s_workLimit);
}

int WZQuery::expand_condition(const WZDatabase& db, WZQueryResult& result, int index, WZPtrArray<WZDBObject>& binding)
{
    JoinRun run;
    TypeIndex& types = run.types;
    for (int i = 1; i < db.get_nobjects(); ++i) {
        WZDBObject* object = db.get_object_by_index(i);
        if (object && object->get_obj_state() != WZDBObject::E_Deleted)
            types[object->get_container_tag()].push_back(object);
    }
    // The database object itself comes first in index order.
    WZDBObject* self = db.get_object_by_index(0);
    if (self && self->get_obj_state() != WZDBObject::E_Deleted) {
        auto& own = types[self->get_container_tag()];
        own.insert(own.begin(), self);
    }
    run.database = {self};
    WZ_RETURN_ON_WARN(match_patterns(db, run));
    return WZ_PASS_ON(join(db, result, index, binding, run));
}

namespace {
// A pattern as its refusal or stop names it: cut, as every text of the
// document that is shown.
std::string named_pattern(const std::string& pattern)
{
    return "\"" + wz_short_text(pattern, 80) + "\"";
}

// The pattern limit as a sentence says it: "3 s", "0.25 s".
std::string seconds_of(int ms)
{
    char text[32];
    std::snprintf(text, sizeof text, "%g s", ms / 1000.0);
    return text;
}
} // namespace

// The patterns are matched before the join, each once against the distinct
// values it may meet: a condition reads its value from the object bound to
// its first type (WZQuery::get_value), which is one of that type's objects,
// or from no object when it has no type. A value whose reading warns is the
// join's to report when it gets there; nothing is matched for it.
int WZQuery::match_patterns(const WZDatabase& db, JoinRun& run)
{
    run.verdicts.assign(static_cast<std::size_t>(m_condition.size()), nullptr);
    std::vector<std::pair<const WZQueryCondRegex*, JoinRun::Verdicts*>> order;
    WZPtrArray<WZDBObject> selection(false);
    std::string value;
    const auto gather = [&](const WZQueryCondRegex& condition, JoinRun::Verdicts& values) {
        value.clear();
        const int read = get_value(db, selection, condition, value);
        if (iswzwarn(read))
            get_wzerror()->clear_last_error();
        else
            values.emplace(value, false);
    };
    for (int i = 0; i < m_condition.size(); ++i) {
        const auto* condition = dynamic_cast<const WZQueryCondRegex*>(m_condition[i]);
        if (condition == nullptr)
            continue;
        const auto made = run.patterns.emplace(condition->get_text(), JoinRun::Verdicts());
        if (made.second)
            order.emplace_back(condition, &made.first->second);
        JoinRun::Verdicts& values = made.first->second;
        run.verdicts[static_cast<std::size_t>(i)] = &values;
        selection.clear();
        if (condition->get_nobjects() == 0) {
            gather(*condition, values);
            continue;
        }
        const std::vector<WZDBObject*>* objects = run.objects_of(condition->get_object_no(0));
        for (std::size_t k = 0; objects != nullptr && k < objects->size(); ++k) {
            selection.clear();
            selection.push_back((*objects)[k]);
            gather(*condition, values);
        }
    }
    std::unique_ptr<WZPatternRun::Time> time;
    for (const auto& [condition, values] : order) {
        if (values->empty())
            continue;
        if (time == nullptr)
            time = std::make_unique<WZPatternRun::Time>(s_patternLimit);
        std::vector<std::string_view> texts;
        texts.reserve(values->size());
        for (const auto& entry : *values)
            texts.emplace_back(entry.first);
        const WZPatternRun::Verdict verdict = WZPatternRun::match(condition->pattern(), texts);
        const std::string name = wz_short_text(m_name);
        const std::string pattern = named_pattern(condition->get_text());
        switch (verdict.status) {
        case WZPatternRun::Status::E_Matched:
            break;
        case WZPatternRun::Status::E_Refused:
            return wzwarnuser(WZErrC_InvalidValue, wzlocation(__FILE__, __LINE__),
                              "The query %s refused its pattern %s: %s", name.c_str(), pattern.c_str(),
                              verdict.why.c_str());
        case WZPatternRun::Status::E_Stopped:
            return wzwarnuser(WZErrC_InvalidValue, wzlocation(__FILE__, __LINE__),
                              "The query %s was stopped at its pattern %s: its patterns may take %s together.",
                              name.c_str(), pattern.c_str(), seconds_of(s_patternLimit).c_str());
        case WZPatternRun::Status::E_Failed:
            return wzwarnuser(WZErrC_InvalidValue, wzlocation(__FILE__, __LINE__),
                              "The query %s was stopped at its pattern %s: %s", name.c_str(), pattern.c_str(),
                              verdict.why.c_str());
        }
        std::size_t k = 0;
        for (auto& entry : *values)
            entry.second = verdict.matched[k++] != 0;
    }
    return WZErrC_ok;
}

// The join walks the conditions as a loop with its own list of levels, one
// per type bound, rather than as one call per condition and per binding: a
// query of some thousand conditions (the search bar writes one per word)
// overflowed the stack.
//   1. From the current condition on, each condition whose types are all
//      bound is tested: a failure goes back (step 3), a pass moves on.
//   2. A condition with an unbound type opens a level over that type's
//      objects and binds the first; past the last condition a row is made,
//      then the walk goes back.
//   3. Going back unbinds the innermost level's object and binds its next
//      one, resuming at the level's condition; a level with no objects left
//      is closed and the one before it steps on. No level left: done.
int WZQuery::join(const WZDatabase& db, WZQueryResult& result, int index, WZPtrArray<WZDBObject>& binding, JoinRun& run)
{
    struct Level
    {
        int condition;
        const std::vector<WZDBObject*>* objects;
        std::size_t next;
    };
    std::vector<Level> levels;
    // Every way out, a warning too, leaves the binding as it came.
    struct Unbind
    {
        WZPtrArray<WZDBObject>& binding;
        const int size;
        ~Unbind()
        {
            while (binding.size() > size)
                binding.extract(binding.size() - 1);
        }
    } unbind{binding, binding.size()};
    // Binds the level's next object; false (the warning pending) past the work limit.
    const auto bind_next = [&](Level& level) {
        if (!spend(run.work, 1))
            return false;
        binding.push_back((*level.objects)[level.next++]);
        return true;
    };
    bool forward = true;
    for (;;) {
        if (forward) {
            if (index >= m_condition.size()) {
                if (result.get_nids() >= s_rowLimit)
                    return wzwarnuser(WZErrC_InvalidValue, wzlocation(__FILE__, __LINE__),
                                      "The query %s gives more than %d rows.", wz_short_text(m_name).c_str(),
                                      s_rowLimit);
                auto* rowId = new WZQueryId;
                for (const WZDBObject* object : binding)
                    rowId->add_id(WZId(object->get_id(), -1, -1));
                WZ_RETURN_ON_WARN(result.add_id(rowId));
                forward = false;
                continue;
            }
            const WZQueryCond& condition = *m_condition[index];
            const std::string* unbound = nullptr;
            for (int t = 0; t < condition.get_nobjects() && unbound == nullptr; ++t) {
                if (!is_bound(binding, condition.get_object_no(t)))
                    unbound = &condition.get_object_no(t);
            }
            if (unbound == nullptr) {
                run.selection.clear();
                select_objects(condition, binding, run.selection, nullptr);
                run.value.clear();
                WZ_RETURN_ON_WARN(get_value(db, run.selection, condition, run.value));
                if (!spend(run.work, 1))
                    return too_much_work();
                bool holds = false;
                if (const JoinRun::Verdicts* verdicts = run.verdicts[static_cast<std::size_t>(index)]) {
                    // Every value a pattern may meet was matched before the join.
                    const auto found = verdicts->find(run.value);
                    if (found == verdicts->end())
                        return wzerror(WZErrC_Assert, wzlocation(__FILE__, __LINE__), "%s",
                                       "Assertion Failed: a pattern's value was matched before the join");
                    holds = found->second;
                } else {
                    holds = condition.evaluate(run.value, db);
                }
                if (holds)
                    ++index;
                else
                    forward = false;
                continue;
            }
            const std::vector<WZDBObject*>* objects = run.objects_of(*unbound);
            if (objects == nullptr || objects->empty()) {
                forward = false;
                continue;
            }
            levels.push_back(Level{index, objects, 0});
            if (!bind_next(levels.back()))
                return too_much_work();
            continue;
        }
        while (!levels.empty() && levels.back().next >= levels.back().objects->size()) {
            binding.extract(binding.size() - 1);
            levels.pop_back();
        }
        if (levels.empty())
            return WZErrC_ok;
        binding.extract(binding.size() - 1);
        if (!bind_next(levels.back()))
            return too_much_work();
        index = levels.back().condition;
        forward = true;
    }
}

int WZQuery::fill_cells(const WZDatabase& db, WZQueryResult& result)
{
    // One set of working lists for the whole run, emptied for each use.
    WZPtrArray<WZDBObject> objects(false);
    WZPtrArray<WZDBObject> selection(false);
    std::string value;
    for (int row = 0; row < result.get_nids(); ++row) {
        const WZQueryId* rowId = result.get_id_no(row);
        objects.clear();
        for (int k = 0; rowId && k < rowId->get_nids(); ++k) {
            if (WZDBObject* object = db.get_object_by_id(rowId->get_id_no(k).m_id))
                objects.push_back(object);
        }
        for (int column = 0; column < result.get_nfields(); ++column) {
            const WZQueryField& field = *result.get_field_no(column);
            selection.clear();
            std::string missing;
            if (!select_objects(field, objects, selection, &missing))
                return wzwarnuser(WZErrC_MissingObjectType, wzlocation(__FILE__, __LINE__),
                                  "Object type %s used in %s field is missing from the query.", missing.c_str(),
                                  field.get_title().c_str());
            value.clear();
            WZ_RETURN_ON_WARN(get_value(db, selection, field, value));
            result.set_entry(WZTableEntry::plain(value), column, row);
        }
        // Every row binds the same types, so once the first row is read the
        // rest will be: the table takes its full size at once. Grown cell by
        // cell it would move all its rows again at every doubling.
        if (row == 0 && result.get_nfields() > 0)
            result.set_size(result.get_columns(), result.get_nids());
    }
    return WZErrC_ok;
}

int WZQuery::get_value(const WZDatabase& db, const WZPtrArray<WZDBObject>& objects, const WZQueryCond& condition,
                       std::string& value)
{
    WZ_RETURN_ON_WARN(extract_qualifiers(condition));
    const std::string& field = condition.get_field();
    if (field == WZQueryCondSpec::C_QuerySpec) {
        if (objects.empty())
            return wzwarnuser(WZErrC_MissingObjectType, wzlocation(__FILE__, __LINE__), "%s",
                              "Spec conditions need an Entry");
        // An object without a spec (a new one, until specs are applied
        // again) reads as the empty value, as a missing variable does.
        const WZObjectSpec* spec = db.get_objectspec_by_id(objects[0]->get_specid());
        if (spec == nullptr)
            return WZErrC_okFailed;
        value = spec->get_name();
        return WZErrC_ok;
    }
    if (objects.empty())
        return WZErrC_okFailed;
    const WZDBObject& first = *objects[0];
    if (field == WZQueryCondId::C_QueryID) {
        value = std::to_string(first.get_id());
    } else if (field == "*") {
        for (int i = 0; i < first.get_nvars(false); ++i) {
            if (const WZVariable* variable = first.get_var_by_index(i, false)) {
                // Appended in place: a free-text search reads this for every object.
                value += variable->get_value();
                value += ' ';
            }
        }
    } else {
        const WZVariable* variable = first.get_var_by_tag(field, false);
        if (variable == nullptr)
            return WZErrC_okFailed;
        value = variable->get_value();
    }
    return WZErrC_ok;
}

int WZQuery::extract_qualifiers(const WZQueryCond& condition)
{
    const std::string& start = condition.get_qualifier(WZQueryCond::C_QualStart);
    const std::string& end = condition.get_qualifier(WZQueryCond::C_QualEnd);
    if (!start.empty() && !end.empty())
        m_dateRange = WZDateSlot(WZDate(start, nullptr, nullptr), WZDate(end, nullptr, nullptr), true);
    else
        m_dateRange.set_blank();
    m_format = condition.get_qualifier(WZQueryCond::C_QualFormat);
    return WZErrC_ok;
}
