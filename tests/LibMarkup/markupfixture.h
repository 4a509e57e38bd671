// Shared set-up of the markup tests.
#pragma once

#include "LibMarkup/markup/wzmarkuppage.h"
#include "LibMarkup/markup/wzmarkupsettings.h"
#include "tests/LibCore/test_wzerror_support.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

// Each test starts and ends with the built-in styles alone (current), and
// with the error registry's output captured and its records cleared.
class MarkupTest : public ::testing::Test
{
protected:
    MarkupTest() { wzmarkupsettings()->set_defaults(true); }
    ~MarkupTest() override { wzmarkupsettings()->set_defaults(true); }

    CapturedErrors errors;
};

// The raw texts of a page's body pieces, in order.
inline std::vector<std::string> raw_texts(const WZMarkupPage& page)
{
    std::vector<std::string> texts;
    for (int i = 0; i < page.get_nelements(); ++i)
        texts.push_back(page.get_element_by_index(i)->get_raw_text());
    return texts;
}
