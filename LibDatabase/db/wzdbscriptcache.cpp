#include "LibDatabase/db/wzdbscriptcache.h"

#include "LibCore/diagnostics/wzdump.h"
#include "LibCore/error/wzerrfunc.h"
#include "LibCore/textstr/wzshorttext.h"
#include "LibDatabase/worker/wzscriptwatch.h"
#include "LibDatabase/worker/wzscriptwire.h"
#include "LibDatabase/worker/wzscriptworker.h"

namespace {
long s_cachedEnginesBuilt = 0;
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

void WZDBScriptCache::work_out(Entry& entry)
{
    const std::string& expression = entry.expression;
    // Its time starts here: handing it to the worker (and starting one)
    // counts.
    WZScriptWatch::Run run(nullptr, true, expression, WZScriptWatch::now());
    ++s_cachedEnginesBuilt;
    const WZScriptWorker::Outcome outcome = WZScriptWorker::evaluate(
        WZScriptWorker::E_Expression, expression, std::string(),
        [](const WZScriptMessage&, WZScriptMessage&) { return false; });
    switch (outcome.status) {
    case WZScriptWorker::Outcome::E_Done:
        entry.result = outcome.text;
        entry.failed = false;
        return;
    case WZScriptWorker::Outcome::E_Stopped:
    case WZScriptWorker::Outcome::E_Cancelled:
        run.set_stopped(outcome.line);
        if (!run.cancelled() && !run.stopped_by_sweep()) {
            WZScriptWatch::mark_stopped(expression, false);
        } else {
            if (run.stopped_by_sweep())
                WZScriptWatch::note_cut("the value " + expression);
            entry.expression.clear(); // not its own fault: the next sweep works it out
        }
        return;
    case WZScriptWorker::Outcome::E_Ended:
    case WZScriptWorker::Outcome::E_Refused:
        // The worker failed on it, or it could not run now: the user is
        // told which expression, and one that made the worker fail is not
        // worked out again in this session.
        wzlog(wzlocation(__FILE__, __LINE__), "Warning: the expression \"%s\" was not worked out. %s",
              wz_short_text(expression).c_str(), outcome.text.c_str());
        if (outcome.status == WZScriptWorker::Outcome::E_Ended && !outcome.byUser)
            WZScriptWatch::mark_stopped(expression, false);
        else
            entry.expression.clear();
        return;
    default:
        return;
    }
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
            WZScriptWatch::note_cut("the value " + expression);
            failed = true;
            return expression;
        }
        entry.expression = expression;
        entry.result = expression;
        entry.failed = true;
        if (!WZScriptWatch::is_stopped(expression, false)) {
            work_out(entry);
            if (!form.empty() && WZScriptWatch::is_spent(expression, false))
                WZScriptWatch::mark_spent(form, false);
        }
    }
    failed = entry.failed;
    return entry.result;
}
