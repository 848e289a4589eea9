// CD audio: no device on this system. Opening fails as a missing device would, so callers take
// the same path as on a machine without a CD drive.
#include "pcdaudio.h"

namespace plat {

MciError CdOpen(const char*, MciDeviceId* id)
{
    if (id) *id = 0;
    return MCIERR_DEVICE_NOT_INSTALLED;
}

MciError CdClose(MciDeviceId) { return MCIERR_INVALID_DEVICE_ID; }

MciError CdSetTimeFormat(MciDeviceId, uint32_t) { return MCIERR_INVALID_DEVICE_ID; }

MciError CdPlay(MciDeviceId, uint32_t, uint32_t, bool) { return MCIERR_INVALID_DEVICE_ID; }

MciError CdStop(MciDeviceId, bool) { return MCIERR_INVALID_DEVICE_ID; }

MciError CdStatus(MciDeviceId, uint32_t, uint32_t, uint32_t* value)
{
    if (value) *value = 0;
    return MCIERR_INVALID_DEVICE_ID;
}

} // namespace plat
