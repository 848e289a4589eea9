/*
 * Two FCF containers whose CreateObject hooks turn each BCF object into an owned object, a sound
 * sample or a 16-bit surface. Their DeleteElement destroys that object when the container is
 * cleared. The hooks see the file bytes only while loading runs.
 */
#include "fcflib.h"

#include "blmem.h"
#include "gfxobj16.h"
#include "gfxsys.h"
#include "logsys.h"
#include "soma.h"

// ---- FCFLIB_SNDBUF ------------------------------------------------------------------------------

FCFLIB_SNDBUF::FCFLIB_SNDBUF() : FCF() {}

// The base destructors cannot reach DeleteElement of this class: clear here.
FCFLIB_SNDBUF::~FCFLIB_SNDBUF() { Clear(); }

void FCFLIB_SNDBUF::Destroy()
{
    Clear();
    delete this;
}

void FCFLIB_SNDBUF::DeleteElement(void* element) { delete static_cast<SOMA_SAMPLE*>(element); }

void* FCFLIB_SNDBUF::CreateObject(void* data, uint32_t available)
{
    SOMA_SOUNDINFO info;
    if (!SOMA_ReadHeader(data, available, &info)) {
        LOG_Write(nullptr, LOG_ERROR, "FCFLIB_SNDBUF: Invalid sound object (header or length).");
        return nullptr;
    }
    // The sample covers the header plus the data length the header declares, which SOMA_ReadHeader
    // has checked against available.
    return KNEW SOMA_SAMPLE(data, SOMA_HEADER_SIZE + info.length, 0, 0, nullptr);
}

SOMA_SAMPLE* FCFLIB_SNDBUF::GetObject(int32_t index) const { return static_cast<SOMA_SAMPLE*>(GetAt(index)); }

// ---- FCFLIB_GFXOBJ ------------------------------------------------------------------------------

FCFLIB_GFXOBJ::FCFLIB_GFXOBJ() : FCF(), m_convert(1) {}

FCFLIB_GFXOBJ::~FCFLIB_GFXOBJ() { Clear(); }

void FCFLIB_GFXOBJ::Destroy()
{
    Clear();
    delete this;
}

void FCFLIB_GFXOBJ::DeleteElement(void* element) { delete static_cast<GFXOBJ16_SURFACE*>(element); }

void* FCFLIB_GFXOBJ::CreateObject(void* data, uint32_t available)
{
    GFXOBJ16_SURFACE* object = KNEW GFXOBJ16_SURFACE;
    if (!object) return nullptr;
    if (object->CreateFromPicture(static_cast<const uint8_t*>(data), available, GFXSYS_MEM_SYSTEM) != 0) {
        // The container never saw this object, so it is deleted here.
        delete object;
        return nullptr;
    }
    // m_convert starts at 1, so conversion is on unless ClearPixelConvert is called before
    // loading.
    if (GFXSYS_Flag565 == 0 && m_convert) object->Convert565To555();
    return object;
}

GFXOBJ16_SURFACE* FCFLIB_GFXOBJ::GetObject(int32_t index) const
{
    return static_cast<GFXOBJ16_SURFACE*>(GetAt(index));
}
