// The database's owning object index, held against a model of what it
// promises: the list in the order objects were added, one object per id, an
// add under a known id replacing (and deleting) that object in its place.
//   WZDBObjectIndex - adds of dense, repeated, outlying and negative ids,
//                     and of ids ahead of the table that it covers later,
//                     extracts and removals, in long mixed runs
#include "LibDatabase/db/wzdbobject.h"
#include "LibDatabase/db/wzdbobjectindex.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <random>
#include <vector>

namespace {

// What the index promises, kept the plain way.
struct Model
{
    std::vector<WZDBObject*> list;
    std::map<int, WZDBObject*> byId;

    void add(WZDBObject* object, int id)
    {
        auto found = byId.find(id);
        if (found == byId.end()) {
            list.push_back(object);
            byId[id] = object;
            return;
        }
        std::replace(list.begin(), list.end(), found->second, object);
        found->second = object;
    }
    WZDBObject* extract(int id)
    {
        auto found = byId.find(id);
        if (found == byId.end())
            return nullptr;
        WZDBObject* object = found->second;
        byId.erase(found);
        list.erase(std::find(list.begin(), list.end(), object));
        return object;
    }
};

void expect_same(const WZDBObjectIndex& index, const Model& model, const std::vector<int>& asked)
{
    ASSERT_EQ(index.size(), static_cast<int>(model.list.size()));
    for (int i = 0; i < index.size(); ++i)
        ASSERT_EQ(index[i], model.list[static_cast<size_t>(i)]) << "at " << i;
    for (int id : asked) {
        auto found = model.byId.find(id);
        ASSERT_EQ(index.find_value(id), found == model.byId.end() ? nullptr : found->second) << "id " << id;
    }
}

} // namespace

// Runs of each kind of step, and steps of every kind mixed: what a load, an
// import, a journal's replay and edits do to the index. Every id asked
// about is looked up after every step.
TEST(WZDBObjectIndex, FollowsItsModelThroughAddsExtractsAndReplacements)
{
    enum Kind { Dense, Ahead, Repeat, Outlying, Negative, Extract, Remove, Back };
    const struct
    {
        const char* name;
        std::vector<Kind> kinds; // drawn from at random, evenly
        int steps;
    } cases[] = {
        {"a load", {Dense}, 2000},
        {"outlying ids first", {Outlying, Outlying, Dense}, 1500},
        {"replacements", {Dense, Repeat}, 1500},
        {"ids ahead of the table, met again once it covers them", {Dense, Dense, Ahead, Repeat}, 2000},
        {"extracted and put back", {Dense, Dense, Extract, Back}, 1500},
        {"everything", {Dense, Dense, Dense, Ahead, Repeat, Outlying, Negative, Extract, Remove, Back}, 2000},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::mt19937 random(12345);
        WZDBObjectIndex index;
        Model model;
        std::vector<std::pair<int, std::unique_ptr<WZDBObject>>> extracted;
        std::vector<int> asked = {-7, -1, 0, 1, 2, 1023, 1024, 5000, 70000};
        int nextDense = 0;
        const auto any_id = [&]() {
            auto it = model.byId.begin();
            std::advance(it, static_cast<long>(random() % model.byId.size()));
            return it->first;
        };
        for (int step = 0; step < c.steps; ++step) {
            const Kind kind = c.kinds[random() % c.kinds.size()];
            if (model.byId.empty() && (kind == Repeat || kind == Extract || kind == Remove))
                continue;
            int id = -1;
            switch (kind) {
            case Dense:
                id = nextDense++;
                break;
            case Ahead:
                // Past what the table covers now, within what it will.
                id = nextDense + 1100 + static_cast<int>(random() % 1500);
                break;
            case Repeat:
                id = any_id();
                break;
            case Outlying:
                id = 60000 + static_cast<int>(random() % 20000);
                break;
            case Negative:
                id = -1 - static_cast<int>(random() % 8);
                break;
            case Extract: {
                id = any_id();
                WZDBObject* out = index.extract_value(id);
                ASSERT_EQ(out, model.extract(id));
                extracted.emplace_back(id, std::unique_ptr<WZDBObject>(out));
                break;
            }
            case Remove:
                id = any_id();
                ASSERT_TRUE(index.remove_value(id));
                model.extract(id);
                break;
            case Back:
                if (extracted.empty())
                    continue;
                id = extracted.back().first;
                WZDBObject* object = extracted.back().second.release();
                extracted.pop_back();
                index.add(object, id);
                model.add(object, id);
                break;
            }
            if (kind == Dense || kind == Ahead || kind == Repeat || kind == Outlying || kind == Negative) {
                WZDBObject* object = new WZDBObject();
                index.add(object, id);
                model.add(object, id);
            }
            if (std::find(asked.begin(), asked.end(), id) == asked.end())
                asked.push_back(id);
            ASSERT_NO_FATAL_FAILURE(expect_same(index, model, asked)) << "step " << step;
        }
        // What the index hands back whole is what the model holds, in order.
        const std::vector<WZDBObject*> released = index.release_all();
        EXPECT_EQ(released, model.list);
        EXPECT_EQ(index.size(), 0);
        for (WZDBObject* object : released)
            delete object;
    }
}
