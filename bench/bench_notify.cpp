// Notifications: one engine cycle (reset, 300 adds, update, draining the new
// and removed items) meant to stay under 5 ms, and the on-screen refill of a
// tree with 100 notification rows meant to stay under 20 ms (offscreen). The
// checker alone gives up to 100 items a cycle, and a cycle runs every few
// seconds.
#include "LibGui/base/wzdesktop.h"
#include "LibGui/base/wznotifylist.h"
#include "LibGui/qt/wzapplicationqt.h"
#include "LibGui/qt/wznotifylistqt.h"
#include "LibGui/qt/wzqtapp.h"
#include "LibGui/qt/wztreewidgetqt.h"

#include <benchmark/benchmark.h>

#include <QMainWindow>

#include <memory>
#include <string>
#include <vector>

namespace {

// The list's update reports the badge count through the graphical
// application object.
class BenchAppQt : public WZApplicationQt
{
public:
    explicit BenchAppQt(WZQtApp& app)
        : WZApplicationQt(0, nullptr, app, "BenchNotify", "Bench", ".zavozar", "1.0", "", "", "", "Wazelo", "", "", "",
                          "", "", "", "")
    {
    }
    int load_file(const std::string&) override { return WZErrC_ok; }
};

const int C_Items = 300;
const int C_Rows = 100;

// Items of the program's three schemes with their priorities; every cycle
// replaces a tenth of them, as edited notes and fixed findings do.
std::vector<WZNotifyItem> make_items(int count, int cycle)
{
    const int schemes[] = {1000, 1001, 800};
    const double priorities[] = {300, 199, 50};
    std::vector<WZNotifyItem> items;
    items.reserve(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) {
        const int kind = i % 3;
        const int version = i % 10 == 0 ? cycle : 0;
        items.emplace_back("Finding " + std::to_string(i) + " v" + std::to_string(version), WZId(i, 1, 1),
                           schemes[kind], priorities[kind], WZDate(WZDate::E_Blank));
    }
    return items;
}

template <typename List>
void register_schemes(List& list)
{
    list.add_scheme(new WZNotifyScheme(1000, "Database error", 40, "", true, WZColour(100, 50, 50)));
    list.add_scheme(new WZNotifyScheme(1001, "Notes", 40, "", true, WZColour(0, 100, 0)));
    list.add_scheme(new WZNotifyScheme(800, "Next Session", 40, "", true, WZColour(100, 100, 0)));
}

void BM_EngineCycleOf300Items(benchmark::State& state)
{
    WZNotifyList list;
    register_schemes(list);
    const std::vector<WZNotifyItem> even = make_items(C_Items, 0);
    const std::vector<WZNotifyItem> odd = make_items(C_Items, 1);
    bool flip = false;
    for (auto _ : state) {
        list.reset();
        for (const WZNotifyItem& item : flip ? odd : even)
            list.add(item);
        list.update();
        while (std::unique_ptr<WZNotifyItem> item{list.pop_new()})
            benchmark::DoNotOptimize(item.get());
        while (std::unique_ptr<WZNotifyItem> item{list.pop_removed()})
            benchmark::DoNotOptimize(item.get());
        flip = !flip;
    }
    state.counters["items"] = C_Items;
}
BENCHMARK(BM_EngineCycleOf300Items)->Unit(benchmark::kMillisecond);

void BM_RefillTreeWith100Rows(benchmark::State& state)
{
    QMainWindow window;
    auto* tree = new WZTreeWidgetQt(&window);
    tree->setColumnCount(8);
    window.setCentralWidget(tree);
    window.resize(800, 600);
    window.show();
    WZNotifyListQt list;
    list.initialise(tree, &window, "");
    register_schemes(list);
    list.reset();
    for (const WZNotifyItem& item : make_items(C_Rows, 0))
        list.add(item);
    list.update();
    for (auto _ : state)
        list.update_tree();
    state.counters["rows"] = tree->topLevelItemCount();
}
BENCHMARK(BM_RefillTreeWith100Rows)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    WZQtApp qtApp(argc, argv);
    BenchAppQt app(qtApp);
    // No tray and the program in the background, whatever the machine.
    WZDesktop::set_test_tray(false, false);
    WZDesktop::set_test_active(false);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
