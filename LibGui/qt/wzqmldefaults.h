#pragma once

#include "LibCore/ptrarray/wzsingleton.h"

#include <QString>

#include <ostream>
#include <string>

// The process-wide look defaults of a declarative interface: a scaling
// factor from the screen's density, three colours, a tool-bar height and
// three font sizes. Sizes are stored unscaled and read multiplied by the
// factor (truncated toward zero). The factor is the primary screen's
// physical density over 120 dots per inch when it is above 120, else 1.0
// (also with no screen); it is read once, by set_defaults.
class WZQmlDefaults : public WZSingleton<WZQmlDefaults>
{
public:
    WZQmlDefaults();
    WZQmlDefaults(const WZQmlDefaults& other);
    ~WZQmlDefaults() override;
    WZQmlDefaults& operator=(const WZQmlDefaults& other);
    bool operator==(const WZQmlDefaults& other) const;
    void set_defaults(bool withBase = true);
    virtual void dump(std::ostream& os, int indent) const;

    // False on this desktop build.
    bool get_mobile() const { return false; }

    double get_scaling() const { return m_scaling; }
    void set_scaling(double scaling) { m_scaling = scaling; }
    QString get_fontcolour() const;
    void set_fontcolour(const QString& colour);
    QString get_buttonfontcolour() const;
    void set_buttonfontcolour(const QString& colour);
    QString get_toolbarcolour() const;
    void set_toolbarcolour(const QString& colour);

    // Read scaled, stored as given.
    int get_toolbarheight() const { return scaled(m_toolbarHeight); }
    void set_toolbarheight(int height) { m_toolbarHeight = height; }
    int get_fontsmall() const { return scaled(m_fontSmall); }
    void set_fontsmall(int size) { m_fontSmall = size; }
    int get_fontmedium() const { return scaled(m_fontMedium); }
    void set_fontmedium(int size) { m_fontMedium = size; }
    int get_fontlarge() const { return scaled(m_fontLarge); }
    void set_fontlarge(int size) { m_fontLarge = size; }

private:
    int scaled(int size) const { return static_cast<int>(size * m_scaling); }

    double m_scaling;
    std::string m_fontColour;
    std::string m_buttonFontColour;
    int m_toolbarHeight;
    std::string m_toolbarColour;
    int m_fontSmall;
    int m_fontMedium;
    int m_fontLarge;
};

std::ostream& operator<<(std::ostream& os, const WZQmlDefaults& defaults);

// The registered look defaults; the first call makes them, owned by the slot.
WZQmlDefaults* wzqmldefaults();
