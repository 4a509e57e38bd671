// The engine the script worker keeps between evaluations: kept after what
// ordinary code does, let go after anything that changed what evaluations
// share (what the next evaluation then sees is checked through the worker,
// WZScriptWorkerKept).
#include "LibDatabase/worker/wzscriptbounds.h"
#include "LibDatabase/worker/wzscriptkeptengine.h"

#include <gtest/gtest.h>

#include <QScriptEngine>

#include <memory>

namespace {

std::unique_ptr<WZScriptKeptEngine> kept_engine()
{
    auto engine = std::make_unique<QScriptEngine>();
    WZScriptBounds::install(*engine, nullptr);
    return std::make_unique<WZScriptKeptEngine>(std::move(engine));
}

struct Row
{
    const char* code;
    bool kept;
};

} // namespace

TEST(WZScriptKeptEngine, KeptAfterOrdinaryCodeLetGoAfterAChangeToWhatIsShared)
{
    const Row rows[] = {
        // What evaluations do every day, the global object's own included.
        {"var a = [3, 1, 2].sort(); function f(x) { return x * 2; } f(a[0])", true},
        {"b = 1; Math = 2; this.c = 3; delete this.WZGet", true},
        {"throw new Error('thrown')", true},
        {"/(a)(b)/.exec('xaby'); 'a,b'.split(',').join('-') + 'x'.replace(/x/, 'y')", true},
        {"JSON.stringify({d: new Date(0), r: /r/g, n: NaN}); JSON.parse('[1]')", true},
        {"var big = []; for (var i = 0; i < 10000; i++) big.push({i: i}); big.length", true},
        {"eval('var e = 1'); new Function('return 1')()", true},
        // What the next evaluation would see.
        {"String.prototype.x = 1", false},
        {"Object.defineProperty(Array.prototype, 'join', {writable: false})", false},
        {"Object.defineProperty(Object.prototype, 'g', {get: function() { return 1; }})", false},
        {"Date.prototype.setTime(0)", false},
        {"RegExp.multiline = true", false},
        {"Math.abs.x = 1", false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.code);
        const std::unique_ptr<WZScriptKeptEngine> kept = kept_engine();
        kept->begin();
        ASSERT_TRUE(kept->end()) << "a new engine is kept";
        kept->begin().evaluate(row.code);
        EXPECT_EQ(kept->end(), row.kept);
    }
}

TEST(WZScriptKeptEngine, EachEvaluationHasAGlobalObjectOfItsOwn)
{
    const std::unique_ptr<WZScriptKeptEngine> kept = kept_engine();
    QScriptEngine& first = kept->begin();
    first.evaluate("var v = 1; w = 2; function f() {} Math = 3;");
    ASSERT_TRUE(kept->end());
    QScriptEngine& next = kept->begin();
    EXPECT_EQ(next.evaluate("[typeof v, typeof w, typeof f, typeof Math].join()").toString(),
              "undefined,undefined,undefined,object");
    // Made as the engine made its own: the same names, the same prototype.
    QScriptEngine fresh;
    const QString names =
        "Object.getOwnPropertyNames(this).sort().join() + typeof Object.getPrototypeOf(this).hasOwnProperty";
    EXPECT_EQ(next.evaluate(names).toString(), fresh.evaluate(names).toString());
    EXPECT_TRUE(kept->end());
}
