#pragma once

#include <iosfwd>
#include <string>

class WZDateSlot;
class WZMarkupElement;

// A source of whole report sections for a calendar's day page. An
// application derives from it; the base reports nothing. Not stored.
class WZCalendarReporter
{
public:
    WZCalendarReporter();
    WZCalendarReporter(const std::string& title, const std::string& image);
    WZCalendarReporter(const WZCalendarReporter& other);
    virtual ~WZCalendarReporter();

    WZCalendarReporter& operator=(const WZCalendarReporter& other);
    bool operator==(const WZCalendarReporter& other) const;
    void set_defaults(bool base);

    const std::string& get_title() const { return m_title; }
    const std::string& get_image() const { return m_image; }

    virtual void dump(std::ostream& out, int indent) const;
    // A new markup element reporting on the range (the caller owns it), or
    // null when there is nothing to report. mode is the asking view's
    // display mode, passed through.
    virtual WZMarkupElement* generate_report(const WZDateSlot& range, int mode) const;

private:
    std::string m_title;
    std::string m_image;
};

std::ostream& operator<<(std::ostream& out, const WZCalendarReporter& reporter);
