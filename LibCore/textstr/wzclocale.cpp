#include "LibCore/textstr/wzclocale.h"

namespace {

locale_t c_locale()
{
    // Made once; the C library hands out its built-in "C" locale object.
    static const locale_t made = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    return made;
}

} // namespace

WZCLocale::WZCLocale()
    : m_previous(static_cast<locale_t>(nullptr))
{
    if (const locale_t c = c_locale())
        m_previous = uselocale(c);
}

WZCLocale::~WZCLocale()
{
    if (m_previous != static_cast<locale_t>(nullptr))
        uselocale(m_previous);
}
