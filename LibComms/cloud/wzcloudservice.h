#pragma once

// The cloud services behind external copies. This build starts none, so
// there is nothing to reset or refresh.
class WZCloudService
{
public:
    // Makes every service forget what it has read, so that every copy is
    // read again.
    static void reset_all();
};

class WZCloudInstance
{
public:
    // Asks the platform's cloud storage to refresh; nothing on this platform.
    static void refresh_cloud();
};
