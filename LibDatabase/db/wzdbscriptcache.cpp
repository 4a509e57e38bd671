#include "LibDatabase/db/wzdbscriptcache.h"

#include "LibCore/diagnostics/wzdump.h"
#include "LibDatabase/db/wzscriptbounds.h"
#include "LibDatabase/db/wzscriptthread.h"
#include "LibDatabase/db/wzscriptwatch.h"

#include <QtScript/QScriptEngine>

namespace {
long s_cachedEnginesBuilt = 0;
// Where an expression's object value waits for its conversion.
const QString C_ValueName = QStringLiteral("\u0001value");
} // namespace

WZDBScriptCache::WZDBScriptCache() = default;
WZDBScriptCache::WZDBScriptCache(const WZDBScriptCache& other) = default;
WZDBScriptCache::~WZDBScriptCache() = default;
WZDBScriptCache& WZDBScriptCache::operator=(const WZDBScriptCache& other) = default;

bool WZDBScriptCache::operator==(const WZDBScriptCache& other) const
{
    return m_cache == other.m_cache;
}

void WZDBScriptCache::set_defaults(bool)
{
    m_cache.clear();
}

void WZDBScriptCache::dump(std::ostream& os, int indent) const
{
    WZDump d("WZDBScriptCache", os, indent);
    for (std::size_t i = 0; i < m_cache.size(); ++i)
        d.add_entry("m_cache", m_cache[i].expression + " = " + m_cache[i].result, static_cast<int>(i));
}

std::ostream& operator<<(std::ostream& os, const WZDBScriptCache& cache)
{
    cache.dump(os, 0);
    return os;
}

long WZDBScriptCache::engines_built()
{
    return s_cachedEnginesBuilt;
}

std::string WZDBScriptCache::evaluate(const std::string& expression, int slot)
{
    bool failed = false;
    return evaluate(expression, slot, failed);
}

std::string WZDBScriptCache::evaluate(const std::string& expression, int slot, bool& failed, const std::string& form)
{
    if (slot < 0)
        slot = 0;
    if (m_cache.size() <= static_cast<std::size_t>(slot))
        m_cache.resize(static_cast<std::size_t>(slot) + 1);
    Entry& entry = m_cache[static_cast<std::size_t>(slot)];
    if (entry.expression != expression) {
        // Refused by the sweep under way (its time used up, or the text or
        // its form took most of it once): the entry stays as it was, so
        // the next sweep works the expression out again.
        if (!WZScriptWatch::is_stopped(expression, false)
            && (!WZScriptWatch::check_start(expression, false).empty()
                || (!form.empty() && !WZScriptWatch::check_start(form, false).empty()))) {
            failed = true;
            return expression;
        }
        entry.expression = expression;
        entry.result = expression;
        entry.failed = true;
        // On a thread of its own (WZScriptThread), from the engine's set-up
        // to its end; building the engine counts as the expression's time.
        const auto work = [&] {
            const long long started = WZScriptWatch::now();
            QScriptEngine engine;
            ++s_cachedEnginesBuilt;
            const WZScriptWatch::Run run(engine, true, expression, started);
            QScriptValue value = WZScriptBounds::evaluate(engine, QString::fromStdString(expression), 1);
            if (value.isObject() && !run.stopped() && !engine.hasUncaughtException()) {
                // An object's text comes from its own code (toString,
                // valueOf): worked out inside an evaluation, under the watch.
                engine.globalObject().setProperty(C_ValueName, value);
                value = engine.evaluate(QStringLiteral("String(this['") + C_ValueName + QStringLiteral("'])"));
            }
            // An evaluation that overran its time in a single step of the
            // engine ends as stopped, not as done.
            WZScriptWatch::check();
            if (run.stopped()) {
                if (!run.cancelled() && !run.stopped_by_sweep())
                    WZScriptWatch::mark_stopped(expression, false);
                else
                    entry.expression.clear(); // not its own fault: the next sweep works it out
            } else if (!engine.hasUncaughtException()
                       && WZScriptBounds::fits(engine, value, WZScriptBounds::C_MaxTextLength)) {
                entry.result = value.toString().toStdString();
                entry.failed = false;
            }
        };
        if (!WZScriptWatch::is_stopped(expression, false) && WZScriptThread::run(work)) {
            if (!form.empty() && WZScriptWatch::is_spent(expression, false))
                WZScriptWatch::mark_spent(form, false);
        }
    }
    failed = entry.failed;
    return entry.result;
}
