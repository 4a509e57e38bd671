#pragma once

#include "LibMarkup/markup/wzmarkupelement.h"

// A run of text. A preformatted run keeps its spacing when rendered.
class WZMarkupTextElement : public WZMarkupElement
{
public:
    // Starts from the current default base style.
    WZMarkupTextElement(const std::string& text, bool preformatted);
    WZMarkupTextElement(const WZMarkupTextElement& other);
    ~WZMarkupTextElement() override;

    WZMarkupTextElement& operator=(const WZMarkupTextElement& other);
    bool operator==(const WZMarkupTextElement& other) const;

    // With useDefaults the attributes take the default base style first;
    // the text is emptied and the flag cleared.
    void set_defaults(bool useDefaults);

    WZMarkupElement* clone() const override;
    std::ostream& dump(std::ostream& os, int indent) const override;
    std::string get_raw_text() const override { return m_text; }

    const std::string& get_text() const { return m_text; }
    void set_text(const std::string& text) { m_text = text; }
    bool get_preformatted() const { return m_preformatted; }
    void set_preformatted(bool preformatted) { m_preformatted = preformatted; }

private:
    std::string m_text;
    bool m_preformatted;
};
