/*
 * Pushes a status at zero progress, then pops it with the same text and foreground flag, kept for
 * that call.
 */
#include "LibCore/application/wzappstatussetter.h"

#include "LibCore/application/wzapplication.h"

WZAppStatusSetter::WZAppStatusSetter(const std::string& text, bool foreground, int delay)
    : m_statusText(text)
    , m_inForeground(foreground)
{
    wzapplication()->push_status(text, 0.0, foreground, delay);
}

WZAppStatusSetter::~WZAppStatusSetter()
{
    wzapplication()->pop_status(m_statusText, m_inForeground);
}
