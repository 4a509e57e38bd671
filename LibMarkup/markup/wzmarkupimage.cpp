/*
 * Implements a picture piece as the shared attributes plus one image name. The copy constructor
 * and clone both end in the assignment, so a new field has to be added there, and also to the
 * comparison and the dump.
 */
#include "LibMarkup/markup/wzmarkupimage.h"

#include "LibCore/diagnostics/wzdump.h"

WZMarkupImage::WZMarkupImage(const std::string& name)
    : WZMarkupElement(true)
    , m_imageName(name)
{
}

WZMarkupImage::WZMarkupImage(const WZMarkupImage& other)
    : WZMarkupElement(false)
{
    *this = other;
}

WZMarkupImage::~WZMarkupImage() = default;

WZMarkupImage& WZMarkupImage::operator=(const WZMarkupImage& other)
{
    WZMarkupElement::operator=(other);
    m_imageName = other.m_imageName;
    return *this;
}

bool WZMarkupImage::operator==(const WZMarkupImage& other) const
{
    return WZMarkupElement::operator==(other) && m_imageName == other.m_imageName;
}

void WZMarkupImage::set_defaults(bool useDefaults)
{
    // Without the flag the call changes nothing; the attributes are not even cleared.
    if (useDefaults)
        WZMarkupElement::set_defaults(true, true);
}

WZMarkupElement* WZMarkupImage::clone() const
{
    return new WZMarkupImage(*this);
}

std::ostream& WZMarkupImage::dump(std::ostream& os, int indent) const
{
    WZDump d("WZMarkupImage", os, indent);
    d.add_entry("m_imageName", m_imageName);
    d.write_heading("Base Class");
    WZMarkupElement::dump(d.get_stream(), indent + 1);
    return os;
}
