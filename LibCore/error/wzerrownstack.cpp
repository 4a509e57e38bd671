#include "LibCore/error/wzerrownstack.h"

#include "LibCore/error/wzerror.h"

namespace {

thread_local WZPtrArray<WZErrDetails>* t_ownStack = nullptr;

} // namespace

WZErrOwnStack::WZErrOwnStack()
    : m_records(/*managed=*/true)
    , m_below(t_ownStack)
{
    t_ownStack = &m_records;
}

WZErrOwnStack::~WZErrOwnStack()
{
    // Whatever was not taken stays pending on the stack below, as if
    // raised there.
    const std::vector<WZErrDetails> left = take();
    t_ownStack = m_below;
    get_wzerror()->take_over(left);
}

std::vector<WZErrDetails> WZErrOwnStack::take()
{
    std::vector<WZErrDetails> records;
    records.reserve(static_cast<size_t>(m_records.size()));
    for (int i = m_records.size() - 1; i >= 0; --i)
        records.push_back(*m_records[i]);
    m_records.clear();
    return records;
}

WZPtrArray<WZErrDetails>* WZErrOwnStack::current()
{
    return t_ownStack;
}
