// The process's web-drive service on a stand-in drive, for the tests of the
// document window that sync through it.
#pragma once

#include "tests/LibComms/webstandin.h"

#include <string>
#include <vector>

class WZGoogleService;

namespace drivetest {

// For its life, the process's web-drive service is signed in to the
// stand-in (a token valid for validSecs of the program's clock), set on the
// mirror folder and started; the constructor waits for the first listing
// (connected() says whether it came), unless told not to (a drive that
// fails from the program's first cycle on). At its end the service is signed
// out, stopped and without a client, as the other tests of the process
// expect it.
class SignedInDrive
{
public:
    explicit SignedInDrive(wztest::WebStandIn& server, long validSecs = 3600, bool waitListed = true);
    ~SignedInDrive();
    SignedInDrive(const SignedInDrive&) = delete;
    SignedInDrive& operator=(const SignedInDrive&) = delete;

    WZGoogleService* get() const { return m_drive; }
    bool connected() const { return m_connected; }

private:
    WZGoogleService* m_drive;
    bool m_connected = false;
    std::vector<std::string> m_endpoints;
};

} // namespace drivetest
