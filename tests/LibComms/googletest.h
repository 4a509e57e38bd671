// The fixture of the web-drive tests: a stand-in drive and provider on
// 127.0.0.1, a test browser, a mirror folder and a fresh service pointed at
// the stand-in through the settings.
#pragma once

#include "LibComms/web/wzgoogleservice.h"

#include "tests/LibComms/cloudtest.h"
#include "tests/LibComms/webstandin.h"
#include "tests/LibGui/shownerrors.h"

#include <gtest/gtest.h>

#include <QString>

#include <memory>
#include <string>
#include <vector>

namespace googletest {

// A time as the drive writes it: ISO 8601 in universal time.
QString iso(long seconds);

// Error dialogs are recorded, not shown, for the guard's life.
struct Dialogs
{
    Dialogs() { get_wzerror()->set_errorui(true); }
    ~Dialogs() { get_wzerror()->set_errorui(false); }
    guitest::ShownErrors shown;
    std::vector<std::string>& texts() { return guitest::ShownErrors::texts(); }
};

} // namespace googletest

class GoogleFixture : public ::testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;

    // Stores a token valid for an hour and a refresh token.
    void store_valid_token(const std::string& token = "stored-1");
    // A round of a table test on its own: a valid token, a fresh mirror
    // folder holding Practice.zavozar with the text at the time, changed
    // since the last step an earlier run recorded; its path.
    std::string new_round(const std::string& text, long modified);
    // A round of a table test on an empty drive: a valid token, a fresh
    // mirror folder, no file nor request on the stand-in.
    void empty_drive();
    // The record of the last step of Practice.zavozar, as an earlier run
    // left it: the file held the content then and was on no drive.
    void record_last_step(const std::string& content);
    // A new service initialised on the mirror folder.
    void make_service();
    // Starts the service and waits for its first good listing.
    void start_listed();
    // Runs one more cycle (as the timer would) and lets its requests end.
    void cycle();
    // Waits until no request of the service, of its sign-in or of the
    // browser is in flight and no event is left that could send one; false
    // when that did not come.
    bool settle();
    // A request is in flight, or a grant that ends without the test runs.
    bool busy() const;
    std::string mirror_path(const std::string& name) const { return m_mirror + "/" + name; }
    static int free_port();

    wztest::WebStandIn m_server;
    wztest::TestBrowser m_browser;
    std::unique_ptr<WZGoogleService> m_service;
    std::string m_mirror;
    int m_redirectPort = 0;
};
