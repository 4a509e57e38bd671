#pragma once

#include "LibCore/values/wzpoint.h"

#include <iosfwd>
#include <string>

// One plotted point: its data coordinates, the label drawn beside it, the
// tool tip of its marker (the label when none is given) and the text under
// the x axis at its position.
class WZGraphPoint : public WZPoint
{
public:
    WZGraphPoint();
    WZGraphPoint(double x, double y, const std::string& label, const std::string& toolTip, const std::string& xLabel);
    WZGraphPoint(const WZGraphPoint& other);
    ~WZGraphPoint() override;
    WZGraphPoint& operator=(const WZGraphPoint& other);
    bool operator==(const WZGraphPoint& other) const;
    void set_defaults(bool bases);

    const std::string& get_label() const { return m_label; }
    const std::string& get_tooltip() const { return m_toolTip; }
    const std::string& get_xlabel() const { return m_xLabel; }

    std::ostream& dump(std::ostream& os, int indent) const override;

private:
    std::string m_label;
    std::string m_toolTip;
    std::string m_xLabel;
};

std::ostream& operator<<(std::ostream& os, const WZGraphPoint& point);
