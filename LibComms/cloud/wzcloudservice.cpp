#include "LibComms/cloud/wzcloudservice.h"

void WZCloudService::reset_all()
{
}

void WZCloudInstance::refresh_cloud()
{
}
