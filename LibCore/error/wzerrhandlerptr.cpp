/*
 * Adds the handler on construction and removes it on destruction, through get_wzerror both times.
 */
#include "LibCore/error/wzerrhandlerptr.h"

#include "LibCore/error/wzerror.h"

WZErrHandlerPtr::WZErrHandlerPtr(WZErrHandler* handler)
    : m_handler(handler)
{
    get_wzerror()->add_handler(handler);
}

WZErrHandlerPtr::~WZErrHandlerPtr()
{
    get_wzerror()->remove_handler(m_handler);
}
