// Shared pieces of the recurrence-rule tests: a fixture that pins the date
// settings and silences the error streams, rules read from their stored
// form, and configs with work days and capabilities.
#pragma once

#include "LibCore/error/wzerrfunc.h"
#include "LibCore/error/wzerror.h"
#include "LibCore/values/wzidstring.h"
#include "LibDate/date/wzdatedetails.h"
#include "LibDate/dateset/wzdaterepeat.h"
#include "LibDate/dateset/wzrepeatconfig.h"
#include "LibObject/object/wzid.h"
#include "tests/LibDate/datefixture.h"

#include <iostream>
#include <string>

class RepeatTest : public DateFixture
{
protected:
    void SetUp() override
    {
        DateFixture::SetUp();
        get_wzerror()->set_stream(nullptr, WZErrSeverityWarning);
        get_wzerror()->clear_last_error();
    }
    void TearDown() override
    {
        get_wzerror()->clear_last_error();
        get_wzerror()->set_stream(&std::cerr, WZErrSeverityWarning);
        DateFixture::TearDown();
    }

    static WZDateRepeat rule(const std::string& text)
    {
        WZDateRepeat made;
        EXPECT_EQ(made.from_string(text), WZErrC_ok) << text;
        return made;
    }

    // The system text of the pending warning, "" when none.
    static std::string last_message()
    {
        const WZErrDetails* details = get_wzerror()->error_details();
        return details == nullptr ? std::string() : details->get_details(WZErrAspectSystem);
    }
};

// Monday to Friday are work days, of every time type; time type 0 is "shift".
class WeekdayConfig : public WZRepeatConfig
{
public:
    explicit WeekdayConfig(int capability = WZDateRepeat::encode_capability(WZDateRepeat::E_RangeDue,
                                                                            WZDateRepeat::E_LevelTime))
        : m_capability(capability)
    {
    }
    bool is_workday(const WZDateDetails& day, const std::string&) const override
    {
        return day.m_dayWeek != 0 && day.m_dayWeek != 6;
    }
    WZIdString get_timetypes() const override
    {
        WZIdString types;
        types.add(WZId(0, -1, -1), "shift");
        return types;
    }
    int get_capability() const override { return m_capability; }

private:
    int m_capability;
};
