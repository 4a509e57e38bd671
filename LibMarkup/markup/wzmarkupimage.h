#pragma once

#include "LibMarkup/markup/wzmarkupelement.h"

// A picture: a file name, a URL or a Qt resource path. Its raw text is
// empty.
class WZMarkupImage : public WZMarkupElement
{
public:
    // Starts from the current default base style.
    explicit WZMarkupImage(const std::string& name);
    WZMarkupImage(const WZMarkupImage& other);
    ~WZMarkupImage() override;

    WZMarkupImage& operator=(const WZMarkupImage& other);
    bool operator==(const WZMarkupImage& other) const;

    // With useDefaults the attributes take the default base style; the name
    // is kept.
    void set_defaults(bool useDefaults);

    WZMarkupElement* clone() const override;
    std::ostream& dump(std::ostream& os, int indent) const override;

    const std::string& get_image() const { return m_imageName; }

private:
    std::string m_imageName;
};
