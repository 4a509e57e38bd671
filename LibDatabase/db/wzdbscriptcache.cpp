#include "LibDatabase/db/wzdbscriptcache.h"

#include "LibCore/diagnostics/wzdump.h"
#include "LibCore/error/wzerrfunc.h"
#include "LibCore/textstr/wzshorttext.h"
#include "LibCore/values/wzcrytpo.h"
#include "LibDatabase/db/wzvariable.h"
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
    return m_cache == other.m_cache && m_refusing == other.m_refusing && m_refused == other.m_refused;
}

void WZDBScriptCache::set_defaults(bool)
{
    m_cache.clear();
    m_refusing = false;
    m_refused = 0;
}

WZDBScriptCache::Digest WZDBScriptCache::digest_of(const std::string& text)
{
    WZCrytpo::WordHash hash;
    hash.add(text.data(), text.size());
    return hash.value();
}

void WZDBScriptCache::refuse(Digest text)
{
    std::vector<Entry>().swap(m_cache);
    m_refusing = true;
    m_refused = text;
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

void WZDBScriptCache::work_out(Entry& entry, long long document)
{
    const std::string& expression = entry.expression;
    // Its time starts here: handing it to the worker counts (the worker's
    // start does not: the watch pauses for it).
    WZScriptWatch::Run run(nullptr, true, expression, WZScriptWatch::now());
    ++s_cachedEnginesBuilt;
    const WZScriptWorker::Outcome outcome = WZScriptWorker::evaluate(
        WZScriptWorker::E_Expression, expression, std::string(), document,
        [](const WZScriptCall&, WZScriptReply&) { return false; });
    switch (outcome.status) {
    case WZScriptWorker::Outcome::E_Done:
        // Longer than a variable may hold (the worker sends none such):
        // refused, and not kept.
        if (outcome.text.size() > WZVariable::C_MaxValueSize) {
            entry.tooLarge = true;
            return;
        }
        entry.result = outcome.text;
        entry.failed = false;
        return;
    case WZScriptWorker::Outcome::E_TooLarge:
        entry.tooLarge = true;
        return;
    case WZScriptWorker::Outcome::E_Stopped:
    case WZScriptWorker::Outcome::E_Cancelled:
        run.set_stopped(outcome.line);
        if (run.cancelled()) {
            entry.why = WZScriptWatch::C_CancelledMessage;
        } else if (run.stopped_by_sweep()) {
            entry.why = WZScriptWatch::C_SweepStoppedMessage;
            WZScriptWatch::note_cut("the value " + expression);
        } else if (run.stopped_short()) {
            entry.why = WZScriptWatch::C_ShortStoppedMessage;
        } else {
            entry.why = WZScriptWatch::C_StoppedMessage;
            WZScriptWatch::mark_stopped(expression, false, entry.why);
            return;
        }
        entry.expression.clear(); // not its own doing: the next pass works it out
        return;
    case WZScriptWorker::Outcome::E_Ended:
    case WZScriptWorker::Outcome::E_Refused:
        // The worker failed on it, or it was not run or was ended by
        // something else: the log names the expression, and one that made
        // the worker fail is not worked out again in this session. A script
        // engine that could not start is told once by the worker, not once
        // for each value refused until it is tried again.
        if (outcome.text != WZScriptWorker::C_NotStartedMessage)
            wzlog(wzlocation(__FILE__, __LINE__), "Warning: the expression \"%s\" was not worked out. %s",
                  wz_short_text(expression).c_str(), outcome.text.c_str());
        entry.why = outcome.text;
        if (outcome.byCode) {
            WZScriptWatch::mark_stopped(expression, false, outcome.text);
        } else {
            run.set_not_its_doing();
            entry.expression.clear();
        }
        return;
    default:
        // Its own result (a run-time error, a thrown value, a value that is
        // no text): left as written.
        return;
    }
}

std::string WZDBScriptCache::evaluate(const std::string& expression, int slot, bool& failed, const std::string& form,
                                      long long document)
{
    if (slot < 0)
        slot = 0;
    if (m_cache.size() <= static_cast<std::size_t>(slot))
        m_cache.resize(static_cast<std::size_t>(slot) + 1);
    Entry& entry = m_cache[static_cast<std::size_t>(slot)];
    // A form stopped once, on any object, fails at once: a spec whose
    // expression loops costs the limit once, not once for every object.
    if (!form.empty()) {
        std::string formStopped = WZScriptWatch::stopped_reason(form, false);
        if (!formStopped.empty()) {
            failed = true;
            m_tooLarge = false;
            m_notWorkedOut = std::move(formStopped);
            return expression;
        }
    }
    if (entry.expression != expression) {
        // Refused by the sweep under way (its time used up, or the text or
        // its form took most of it once): the entry stays as it was, so
        // the next sweep works the expression out again.
        if (!WZScriptWatch::is_stopped(expression, false)) {
            std::string refusal = WZScriptWatch::check_start(expression, false);
            if (refusal.empty() && !form.empty())
                refusal = WZScriptWatch::check_start(form, false);
            if (!refusal.empty()) {
                if (refusal != WZScriptWatch::C_SweepUserStopMessage)
                    WZScriptWatch::note_cut("the value " + expression);
                failed = true;
                m_tooLarge = false;
                m_notWorkedOut = std::move(refusal);
                return expression;
            }
        }
        entry.expression = expression;
        entry.result = expression;
        entry.failed = true;
        entry.tooLarge = false;
        entry.why = WZScriptWatch::stopped_reason(expression, false);
        if (entry.why.empty()) {
            work_out(entry, document);
            if (!form.empty() && WZScriptWatch::is_spent(expression, false))
                WZScriptWatch::mark_spent(form, false);
        }
    }
    // An expression stopped by its own doing stops its form, on every
    // object.
    if (entry.failed && !form.empty() && !entry.why.empty() && WZScriptWatch::is_stopped(expression, false))
        WZScriptWatch::mark_stopped(form, false, entry.why);
    failed = entry.failed;
    m_tooLarge = entry.tooLarge;
    if (entry.failed)
        m_notWorkedOut = entry.why;
    else
        m_notWorkedOut.clear();
    return entry.result;
}
