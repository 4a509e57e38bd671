#pragma once

#include "LibDate/date/wzdate.h"

#include <ostream>
#include <string>

// One line of a status stack: the text long-running work shows, its
// progress, and the moment from which it may be shown (work that ends
// before then never shows it).
class WZAppStatusEntry
{
public:
    // delay is in microseconds from now.
    WZAppStatusEntry(const std::string& status, double percentage, int delay);
    // A copy takes the text and percentage; its show-at time is the date
    // type's default.
    WZAppStatusEntry(const WZAppStatusEntry& other);
    virtual ~WZAppStatusEntry();
    WZAppStatusEntry& operator=(const WZAppStatusEntry& other);
    bool operator==(const WZAppStatusEntry& other) const;
    void set_defaults(bool withBase = true);

    const std::string& get_status() const { return m_status; }
    void set_status(const std::string& status) { m_status = status; }
    double get_percentage() const { return m_percentage; }
    void set_percentage(double percentage) { m_percentage = percentage; }
    const WZDate& get_show_at() const { return m_showAt; }

    virtual void dump(std::ostream& os, int indent) const;

private:
    std::string m_status;
    double m_percentage;
    WZDate m_showAt;
};

std::ostream& operator<<(std::ostream& os, const WZAppStatusEntry& entry);
