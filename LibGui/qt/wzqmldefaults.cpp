/*
 * Fills, copies, compares and dumps one set of look values, and hands out the shared instance.
 * Both constructors start from set_defaults, which takes the scaling factor from the screen. Sizes
 * are kept unscaled next to that factor, and colours are kept as std::string and converted to and
 * from QString at the accessors.
 */
#include "LibGui/qt/wzqmldefaults.h"

#include "LibCore/diagnostics/wzdump.h"
#include "LibCore/textstr/wznumber.h"
#include "LibGui/qt/wzscreenqt.h"

namespace {

// The density at which sizes are taken as they are.
const double C_BaseDpi = 120.0;

} // namespace

WZQmlDefaults::WZQmlDefaults()
{
    set_defaults(false);
}

// The singleton base is built afresh, not copied from other. The assignment then replaces every
// default, the scaling factor included.
WZQmlDefaults::WZQmlDefaults(const WZQmlDefaults& other)
    : WZSingleton<WZQmlDefaults>()
{
    set_defaults(false);
    *this = other;
}

WZQmlDefaults::~WZQmlDefaults() = default;

// A new field has to be added here, in the comparison, in set_defaults and in dump.
WZQmlDefaults& WZQmlDefaults::operator=(const WZQmlDefaults& other)
{
    m_scaling = other.m_scaling;
    m_fontColour = other.m_fontColour;
    m_buttonFontColour = other.m_buttonFontColour;
    m_toolbarHeight = other.m_toolbarHeight;
    m_toolbarColour = other.m_toolbarColour;
    m_fontSmall = other.m_fontSmall;
    m_fontMedium = other.m_fontMedium;
    m_fontLarge = other.m_fontLarge;
    return *this;
}

// Compares stored values, not scaled ones: size 10 at factor 2.0 and size 20 at 1.0 both read as
// 20 yet differ here.
bool WZQmlDefaults::operator==(const WZQmlDefaults& other) const
{
    return m_scaling == other.m_scaling && m_fontColour == other.m_fontColour
           && m_buttonFontColour == other.m_buttonFontColour && m_toolbarHeight == other.m_toolbarHeight
           && m_toolbarColour == other.m_toolbarColour && m_fontSmall == other.m_fontSmall
           && m_fontMedium == other.m_fontMedium && m_fontLarge == other.m_fontLarge;
}

void WZQmlDefaults::set_defaults(bool)
{
    // 0 when there is no screen, which keeps the factor at 1.0.
    const double dpi = WZScreenQt::physical_dpi();
    // 180 dpi gives 1.5, so the tool bar's 40 reads as 60 and the small font's 10 as 15. At 96 dpi
    // the factor stays 1.0, so sizes never shrink by default.
    m_scaling = dpi > C_BaseDpi ? dpi / C_BaseDpi : 1.0;
    m_fontColour = "#000000";
    m_buttonFontColour = "#00AA00";
    m_toolbarHeight = 40;
    m_toolbarColour = "#EEEEEE";
    m_fontSmall = 10;
    m_fontMedium = 14;
    m_fontLarge = 18;
}

// Sizes are written unscaled, so they can differ from what the getters return.
void WZQmlDefaults::dump(std::ostream& os, int indent) const
{
    WZDump d("WZQmlDefaults", os, indent);
    d.add_entry("m_scaling", wz_double_to_string(m_scaling));
    d.add_entry("m_fontColour", m_fontColour);
    d.add_entry("m_buttonFontColour", m_buttonFontColour);
    d.add_entry("m_toolbarHeight", std::to_string(m_toolbarHeight));
    d.add_entry("m_toolbarColour", m_toolbarColour);
    d.add_entry("m_fontSmall", std::to_string(m_fontSmall));
    d.add_entry("m_fontMedium", std::to_string(m_fontMedium));
    d.add_entry("m_fontLarge", std::to_string(m_fontLarge));
}

std::ostream& operator<<(std::ostream& os, const WZQmlDefaults& defaults)
{
    defaults.dump(os, 0);
    return os;
}

QString WZQmlDefaults::get_fontcolour() const
{
    return QString::fromStdString(m_fontColour);
}

// The text is stored as UTF-8 without a check that it names a colour.
void WZQmlDefaults::set_fontcolour(const QString& colour)
{
    m_fontColour = colour.toStdString();
}

QString WZQmlDefaults::get_buttonfontcolour() const
{
    return QString::fromStdString(m_buttonFontColour);
}

void WZQmlDefaults::set_buttonfontcolour(const QString& colour)
{
    m_buttonFontColour = colour.toStdString();
}

QString WZQmlDefaults::get_toolbarcolour() const
{
    return QString::fromStdString(m_toolbarColour);
}

void WZQmlDefaults::set_toolbarcolour(const QString& colour)
{
    m_toolbarColour = colour.toStdString();
}

// An instance registered earlier is returned as it is. If the first call comes before there is a
// screen, the factor stays 1.0 until set_defaults or set_scaling is called.
WZQmlDefaults* wzqmldefaults()
{
    if (WZQmlDefaults::get_instance() == nullptr)
        WZQmlDefaults::register_instance(new WZQmlDefaults(), true);
    return WZQmlDefaults::get_instance();
}
