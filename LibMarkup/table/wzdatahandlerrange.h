#pragma once

#include "LibMarkup/table/wzdatahandler.h"

#include <iosfwd>

// Reads a cell as a number, colours it by whether the number lies below
// (light blue), within (light green) or above (light red) the expected range,
// and records the smallest and largest numbers seen. A cell whose text does
// not start with a digit or '-' is left alone.
class WZDataHandlerRange : public WZDataHandler
{
public:
    // A limit equal to this is unset.
    static const double C_NoRange;

    WZDataHandlerRange(double minimum = C_NoRange, double maximum = C_NoRange);
    WZDataHandlerRange(const WZDataHandlerRange& other);
    ~WZDataHandlerRange() override;
    WZDataHandlerRange& operator=(const WZDataHandlerRange& other);
    bool operator==(const WZDataHandlerRange& other) const;
    // No limits; nothing recorded (reported as 1e11 and -1e11 until the
    // first number, which then replaces both).
    void set_defaults();

    double get_minimum() const { return m_minimum; }
    void set_minimum(double minimum) { m_minimum = minimum; }
    double get_maximum() const { return m_maximum; }
    void set_maximum(double maximum) { m_maximum = maximum; }
    double get_recordedmin() const { return m_recordedMin; }
    double get_recordedmax() const { return m_recordedMax; }

    void dump(std::ostream& os, int indent) const override;
    void process(WZTableEntry& entry) override;

private:
    double m_minimum;
    double m_maximum;
    double m_recordedMin;
    double m_recordedMax;
    // The starting values are only what is reported before any number; a
    // sentinel compared against would lose numbers beyond it.
    bool m_recorded;
};

std::ostream& operator<<(std::ostream& os, const WZDataHandlerRange& handler);
