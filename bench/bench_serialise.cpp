// Writing and reading back stored objects in the tagged text form, against
// the same data written and parsed as JSON with QJsonDocument.
#include "LibCore/error/wzerror.h"
#include "LibObject/object/wzid.h"
#include "LibObject/object/wzobject.h"
#include "LibObject/object/wzsrl.h"
#include "LibObject/object/wzsrlvaluevector.h"

#include <benchmark/benchmark.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace {

// A stored class with a realistic mix of members.
class BenchItem : public WZObject
{
public:
    // With false the WZObject part stays as its own constructor, which has already run, left it.
    BenchItem() { set_defaults(false); }
    BenchItem(const BenchItem& other) = default;
    void set_defaults(bool base)
    {
        if (base)
            WZObject::set_defaults(true);
        m_id = -1;
        m_parent = -1;
        m_count = 0;
        m_score = 0.0;
        m_time = 0.0;
        m_done = false;
        m_name.clear();
        m_text.clear();
        m_links.clear();
        // Called from the constructor too, where the virtual call already reaches BenchItem's
        // override, because the base constructor has finished by then.
        register_wzobject();
    }
    void register_wzobject() override { register_objectname("BenchItem", create_wzobject); }
    // Gives a copy when source is a BenchItem and a default object when source is null or of
    // another class, since dynamic_cast yields null for both. The caller owns what out receives.
    static int create_wzobject(WZObject*& out, const WZObject* source)
    {
        const BenchItem* item = dynamic_cast<const BenchItem*>(source);
        out = item ? new BenchItem(*item) : new BenchItem();
        return WZErrC_ok;
    }
    int serialise(std::istream* in, std::ostream* out, const std::string& prefix, int flags) override
    {
        serialise_value(in, out, prefix, "I", WZSrlValue<int>(m_id, -1));
        serialise_value(in, out, prefix, "P", WZSrlValue<int>(m_parent, -1));
        serialise_value(in, out, prefix, "N", WZSrlValue<int>(m_count));
        serialise_value(in, out, prefix, "Score", WZSrlValue<double>(m_score));
        serialise_value(in, out, prefix, "Time", WZSrlValue<double>(m_time));
        serialise_value(in, out, prefix, "Done", WZSrlValue<bool>(m_done));
        serialise_string(in, out, prefix, "Name", m_name, true);
        serialise_string(in, out, prefix, "Text", m_text, true);
        serialise_value(in, out, prefix, "L", WZSrlValueVector<WZId>(m_links));
        // The base part goes last, under its own class name instead of the caller's prefix, and
        // its result is the one returned.
        return WZObject::serialise(in, out, "WZObject", flags);
    }

    int m_id;
    int m_parent;
    int m_count;
    double m_score;
    double m_time;
    bool m_done;
    std::string m_name;
    std::string m_text;
    std::vector<WZId> m_links;
};

// Built at static initialisation, so the class name is tied to its factory before the first
// BenchItem is constructed.
WZObjectPreReg s_reg("BenchItem", BenchItem::create_wzobject);

// The objects, each with two entries of a newer version that it keeps.
std::vector<std::unique_ptr<BenchItem>> make_items(int count)
{
    // Neither tag is one that serialise names, so both are entries unknown to the class.
    // write_json adds the same two by hand, which keeps the data of the two forms alike.
    std::string seed = "{BenchItem\n!Future!kept value\n!Extra+Tag!42\n}\n";
    std::vector<std::unique_ptr<BenchItem>> items;
    items.reserve(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) {
        auto item = std::make_unique<BenchItem>();
        std::istringstream in(seed);
        // The seed is read before the members are set, so nothing the read does to them can
        // overwrite the values below.
        item->read_class(in, 0);
        // For i = 25 this gives id 26, parent 2, count 25, score about 9.25, time 24.5, not done,
        // and a name with table 2. Ids start at 1, so the parent 0 of the first ten items names no
        // item.
        item->m_id = i + 1;
        item->m_parent = i / 10;
        item->m_count = i % 97;
        item->m_score = i * 0.37;
        item->m_time = 12.5 + i % 13;
        item->m_done = i % 3 == 0;
        // The backslashes, quotes, line breaks and exclamation marks, the last also the separator
        // in the seed above, put characters special to one form or the other in every item. The
        // final bytes are two UTF-8 characters of two bytes each.
        item->m_name = "Times table " + std::to_string(i % 12 + 1) + " \\ practice";
        item->m_text = "Line one: 3 x 4 = 12!\nLine two: \"quotes\" and back\\slash\nUTF-8: \xc3\xa9\xc3\xa8";
        item->m_links = {WZId(i, 1, -1), WZId(i + 7, -1, -1), WZId(3, 2, 1)};
        items.push_back(std::move(item));
    }
    return items;
}

std::string write_text(const std::vector<std::unique_ptr<BenchItem>>& items)
{
    std::ostringstream out;
    for (const auto& item : items)
        item->write_class(out, 0);
    return out.str();
}

int read_text(const std::string& text)
{
    std::istringstream in(text);
    int count = 0;
    // Any result but ok ends the loop, the end of the text included, so the count is of the
    // records read up to that point. Each object read is deleted within the loop, which makes its
    // destruction part of the time measured.
    for (;;) {
        WZObject* object = nullptr;
        if (WZObject::read_class(in, object, 0) != WZErrC_ok)
            break;
        ++count;
        delete object;
    }
    return count;
}

QByteArray write_json(const std::vector<std::unique_ptr<BenchItem>>& items)
{
    QJsonArray array;
    for (const auto& item : items) {
        QJsonObject o;
        o.insert("I", item->m_id);
        o.insert("P", item->m_parent);
        o.insert("N", item->m_count);
        o.insert("Score", item->m_score);
        o.insert("Time", item->m_time);
        o.insert("Done", item->m_done);
        o.insert("Name", QString::fromStdString(item->m_name));
        o.insert("Text", QString::fromStdString(item->m_text));
        QJsonArray links;
        // A link travels as one string, made by to_string and taken apart by from_string in
        // read_json, so the cost of both conversions counts towards JSON.
        for (const WZId& id : item->m_links)
            links.append(QString::fromStdString(id.to_string()));
        o.insert("L", links);
        o.insert("Future", "kept value");
        o.insert("Extra+Tag", "42");
        array.append(o);
    }
    return QJsonDocument(array).toJson(QJsonDocument::Compact);
}

int read_json(const QByteArray& json)
{
    const QJsonArray array = QJsonDocument::fromJson(json).array();
    int count = 0;
    for (const QJsonValue& value : array) {
        const QJsonObject o = value.toObject();
        // A whole BenchItem is filled for each element, so the JSON side also pays for
        // constructing and destroying the object, not for parsing alone.
        BenchItem item;
        item.m_id = o.value("I").toInt();
        item.m_parent = o.value("P").toInt();
        item.m_count = o.value("N").toInt();
        item.m_score = o.value("Score").toDouble();
        item.m_time = o.value("Time").toDouble();
        item.m_done = o.value("Done").toBool();
        item.m_name = o.value("Name").toString().toStdString();
        item.m_text = o.value("Text").toString().toStdString();
        for (const QJsonValue& link : o.value("L").toArray())
            item.m_links.push_back(WZId::from_string(link.toString().toStdString()));
        // BenchItem has no member for these two, so they are fetched and their sizes consumed;
        // otherwise JSON would be spared work on them.
        benchmark::DoNotOptimize(o.value("Future").toString().size() + o.value("Extra+Tag").toString().size());
        ++count;
    }
    return count;
}

void set_counters(benchmark::State& state, size_t bytes)
{
    const double objects = static_cast<double>(state.range(0));
    // bytes is the size of one pass over all objects, hence the product with the iterations.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes));
    state.counters["objects/s"] = benchmark::Counter(objects * state.iterations(), benchmark::Counter::kIsRate);
    // kIsRate divides by the elapsed seconds and kInvert takes the reciprocal. With 1000 objects,
    // 50 iterations and 0.1 s, 50000 * 1e-9 / 0.1 is 0.0005, shown as 2000 ns per object.
    state.counters["ns/object"] = benchmark::Counter(objects * state.iterations() * 1e-9,
                                                     benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_WriteText(benchmark::State& state)
{
    const auto items = make_items(static_cast<int>(state.range(0)));
    size_t bytes = 0;
    for (auto _ : state) {
        // The string is built and freed inside the loop, so its allocation is timed, while making
        // the items is not.
        const std::string text = write_text(items);
        bytes = text.size();
        benchmark::DoNotOptimize(text.data());
    }
    set_counters(state, bytes);
}

void BM_ReadText(benchmark::State& state)
{
    // The items are a temporary, gone before the timing starts; only the text outlives this line.
    const std::string text = write_text(make_items(static_cast<int>(state.range(0))));
    for (auto _ : state)
        benchmark::DoNotOptimize(read_text(text));
    set_counters(state, text.size());
}

void BM_WriteJson(benchmark::State& state)
{
    const auto items = make_items(static_cast<int>(state.range(0)));
    size_t bytes = 0;
    for (auto _ : state) {
        const QByteArray json = write_json(items);
        bytes = static_cast<size_t>(json.size());
        benchmark::DoNotOptimize(json.data());
    }
    set_counters(state, bytes);
}

void BM_ReadJson(benchmark::State& state)
{
    const QByteArray json = write_json(make_items(static_cast<int>(state.range(0))));
    for (auto _ : state)
        benchmark::DoNotOptimize(read_json(json));
    set_counters(state, static_cast<size_t>(json.size()));
}

BENCHMARK(BM_WriteText)->Arg(1000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadText)->Arg(1000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WriteJson)->Arg(1000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadJson)->Arg(1000)->Arg(100000)->Unit(benchmark::kMillisecond);

// Best of a few runs, in seconds.
template <class F>
double best_time(F f)
{
    // Larger than any run here could take, so the first run replaces it. The smallest time is kept
    // because other load on the machine can only lengthen a run.
    double best = 1e9;
    for (int i = 0; i < 5; ++i) {
        const auto start = std::chrono::steady_clock::now();
        f();
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        best = seconds < best ? seconds : best;
    }
    return best;
}

// Times the four operations by hand, apart from the benchmark library, so that their times can be
// divided by each other. The last figure of each line compares times for the same objects: 0.6 s
// for JSON against 0.2 s for text prints 3.00, and above 1 the text form is faster. The MB/s
// figures each use their own form's size, so they do not compare directly.
void print_ratios()
{
    const auto items = make_items(100000);
    const std::string text = write_text(items);
    const QByteArray json = write_json(items);
    const double textWrite = best_time([&] { benchmark::DoNotOptimize(write_text(items).size()); });
    const double textRead = best_time([&] { benchmark::DoNotOptimize(read_text(text)); });
    const double jsonWrite = best_time([&] { benchmark::DoNotOptimize(write_json(items).size()); });
    const double jsonRead = best_time([&] { benchmark::DoNotOptimize(read_json(json)); });
    const double mb = 1024.0 * 1024.0;
    std::printf("\n100000 objects: text %.1f MB, JSON %.1f MB\n", text.size() / mb, json.size() / mb);
    std::printf("write: text %.1f MB/s %.0f objects/s, JSON %.1f MB/s; JSON time / text time = %.2f\n",
                text.size() / mb / textWrite, 100000 / textWrite, json.size() / mb / jsonWrite, jsonWrite / textWrite);
    std::printf("read:  text %.1f MB/s %.0f objects/s, JSON %.1f MB/s; JSON time / text time = %.2f\n",
                text.size() / mb / textRead, 100000 / textRead, json.size() / mb / jsonRead, jsonRead / textRead);
}

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    // Initialize removes the flags it knows from argv, so whatever is left is a mistyped or
    // foreign argument and ends the program before anything is timed.
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    // Setting the variable to any value, even an empty one, skips the ratios. They do not heed a
    // benchmark filter, and cost five runs of each of four operations on 100000 objects.
    if (std::getenv("WZ_BENCH_NO_RATIOS") == nullptr)
        print_ratios();
    benchmark::Shutdown();
    return 0;
}
