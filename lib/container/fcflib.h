#pragma once
// The containers of sound samples and pictures: BCF files whose objects become SOMA_SAMPLEs or
// 16-bit graphic objects. Both own their elements when loaded with flags 9 (FCF_LOAD_OBJECTS).
#include <cstdint>

#include "fcf.h"

class SOMA_SAMPLE;
class GFXOBJ16_SURFACE;

class FCFLIB_SNDBUF : public FCF {
public:
    FCFLIB_SNDBUF();
    ~FCFLIB_SNDBUF() override;

    void Destroy() override;
    // Destroys a SOMA_SAMPLE.
    void DeleteElement(void* element) override;
    void DeleteObject(void* element) { FCFLIB_SNDBUF::DeleteElement(element); }
    // A new SOMA_SAMPLE from the object's sound header and data (priority 0, flags 0, the default
    // sound manager); the sample copies the data. NULL when the header is not a valid sound
    // header or its data length runs past the available bytes.
    void* CreateObject(void* data, uint32_t available) override;

    // The sample at the index, NULL outside the container.
    SOMA_SAMPLE* GetObject(int32_t index) const;
};

class FCFLIB_GFXOBJ : public FCF {
public:
    FCFLIB_GFXOBJ();
    ~FCFLIB_GFXOBJ() override;

    void Destroy() override;
    // Destroys a GFXOBJ16_SURFACE.
    void DeleteElement(void* element) override;
    void DeleteObject(void* element) { FCFLIB_GFXOBJ::DeleteElement(element); }
    // A new graphic object with a surface made from the picture image (checked against the
    // available bytes), converted from 565 to 555 when the display uses 555 and the convert flag
    // is set; NULL when either fails.
    void* CreateObject(void* data, uint32_t available) override;

    virtual void SetPixelConvert() { m_convert = 1; }
    virtual void ClearPixelConvert() { m_convert = 0; }
    // The graphic object at the index, NULL outside the container.
    virtual GFXOBJ16_SURFACE* GetObject(int32_t index) const;

    uint16_t GetPixelConvert() const { return m_convert; }

private:
    uint16_t m_convert;
};
