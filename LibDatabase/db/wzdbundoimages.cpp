#include "LibDatabase/db/wzdbundoimages.h"

#include <algorithm>
#include <limits>
#include <utility>

const size_t WZDBUndoImages::C_StepsKept = 100;

// A text of its own is the whole shared text: the size field's largest
// value says so, which keeps a text of any length whole.
static constexpr std::uint32_t C_WholeText = std::numeric_limits<std::uint32_t>::max();

WZDBUndoImages::Image::Image(std::string text)
    : m_whole(std::make_shared<const std::string>(std::move(text)))
    , m_size(C_WholeText)
{
}

WZDBUndoImages::Image::Image(std::shared_ptr<const std::string> whole, size_t offset, size_t size)
{
    if (!whole)
        return;
    // The caller's slice lies in the text; kept inside it all the same.
    offset = std::min(offset, whole->size());
    size = std::min(size, whole->size() - offset);
    if (offset + size >= C_WholeText) {
        *this = Image(whole->substr(offset, size));
        return;
    }
    m_whole = std::move(whole);
    m_offset = static_cast<std::uint32_t>(offset);
    m_size = static_cast<std::uint32_t>(size);
}

std::string_view WZDBUndoImages::Image::text() const
{
    if (!m_whole)
        return std::string_view();
    if (m_size == C_WholeText)
        return *m_whole;
    return std::string_view(m_whole->data() + m_offset, m_size);
}

void WZDBUndoImages::clear()
{
    m_steps.clear();
    m_known.clear();
    forget_before();
}

// A map keeps the buckets it once grew to, and clear() walks them all: after
// a step that made the whole document, every later step would pay for it.
void WZDBUndoImages::forget_before()
{
    if (!m_before.empty())
        std::unordered_map<int, Image>().swap(m_before);
    m_created.clear();
}

bool WZDBUndoImages::was_created(int id) const
{
    return !m_created.empty() && std::binary_search(m_created.begin(), m_created.end(), id);
}

bool WZDBUndoImages::wants_before(int id) const
{
    return !was_created(id) && m_before.count(id) == 0 && m_known.count(id) == 0;
}

void WZDBUndoImages::keep_before(int id, Image image)
{
    m_before.emplace(id, std::move(image));
}

void WZDBUndoImages::note_created(int id)
{
    // Ids are handed out ascending, so the list is nearly always appended to.
    if (m_created.empty() || m_created.back() < id) {
        m_created.push_back(id);
        return;
    }
    const auto at = std::lower_bound(m_created.begin(), m_created.end(), id);
    if (*at != id)
        m_created.insert(at, id);
}

WZDBUndoImages::Image WZDBUndoImages::before_of(int id, bool& known) const
{
    // A made object had no text before the step, whatever was taken for it.
    if (was_created(id)) {
        known = true;
        return nullptr;
    }
    auto it = m_before.find(id);
    if (it == m_before.end()) {
        it = m_known.find(id);
        known = it != m_known.end();
        return known ? it->second : nullptr;
    }
    known = true;
    return it->second;
}

void WZDBUndoImages::add_step(Step step)
{
    if (step.operation.empty()) {
        // A save journals every change not yet journalled this way: holding
        // an image of each object it wrote would keep the whole journal text
        // while the saved file is verified.
        if (!m_known.empty())
            for (const Change& change : step.changes)
                m_known.erase(change.id);
        std::vector<Change>().swap(step.changes);
        step.complete = false;
        step.direct = false;
    } else {
        m_known.reserve(m_known.size() + step.changes.size());
        for (const Change& change : step.changes)
            set_known(change.id, change.after);
    }
    m_steps.push_back(std::move(step));
    while (m_steps.size() > C_StepsKept)
        m_steps.pop_front();
    forget_before();
}

void WZDBUndoImages::fold_into(int transaction, std::vector<Change> changes, bool complete, bool direct)
{
    for (const Change& change : changes)
        set_known(change.id, change.after);
    forget_before();
    auto in = m_steps.begin();
    while (in != m_steps.end() && in->transaction != transaction)
        ++in;
    // An undone step later than the one in force begins from the text the
    // chunk left, where it is the first to change the object.
    for (const Change& change : changes) {
        bool found = false;
        for (auto later = m_steps.begin(); later != m_steps.end() && !found; ++later)
            for (Change& held : later->changes)
                if (later->transaction > transaction && held.id == change.id) {
                    held.before = change.after;
                    found = true;
                    break;
                }
    }
    // A mark of a step no undo reaches holds no images.
    if (in == m_steps.end() || in->operation.empty())
        return;
    Step& last = *in;
    last.complete = last.complete && complete;
    last.direct = last.direct && direct;
    for (Change& change : changes) {
        bool merged = false;
        for (Change& held : last.changes)
            if (held.id == change.id) {
                held.after = change.after;
                merged = true;
                break;
            }
        if (!merged)
            last.changes.push_back(std::move(change));
    }
}

void WZDBUndoImages::end_step()
{
    forget_before();
}

WZDBUndoImages::Step* WZDBUndoImages::find_step(int transaction)
{
    for (Step& step : m_steps)
        if (step.transaction == transaction)
            return &step;
    return nullptr;
}

void WZDBUndoImages::set_known(int id, Image image)
{
    if (image)
        m_known[id] = std::move(image);
    else
        m_known.erase(id);
}
