#pragma once
// Flags: a plain 32-bit flag word, a root class whose flag word is reached through virtual
// operations, the one-byte "initialised" flag, and a 16-bit value holder.
#include <cstdint>

class FLAGWORD {
public:
    explicit FLAGWORD(uint32_t value = 0) : m_flags(value) {}
    FLAGWORD& Set(uint32_t bits) { m_flags |= bits; return *this; }
    void Clear(uint32_t mask) { m_flags &= ~mask; }
    uint32_t Get() const { return m_flags; }
    void Assign(uint32_t value) { m_flags = value; }

private:
    uint32_t m_flags;
};

class KELBASE {
public:
    KELBASE() : m_flags(0) {}
    virtual ~KELBASE() {}
    virtual void SetFlags(uint32_t bits);
    virtual void SetAllFlags();
    virtual void ClearFlags(uint32_t mask);
    virtual void ResetFlags();
    // 1 when any bit of the mask is set, else 0.
    virtual int16_t TestFlags(uint32_t mask);
    virtual uint32_t GetFlags();

protected:
    uint32_t m_flags;
};

// A class deriving from it clears the flag at the start of its initialisation, sets it only when
// the whole initialisation succeeded, and clears it on shut-down.
class INITFLAG_BASE {
public:
    INITFLAG_BASE() : m_initialised(0) {}
    ~INITFLAG_BASE() {}
    void SetInitialised() { m_initialised = 1; }
    void ClearInitialised() { m_initialised = 0; }
    uint8_t IsInitialised() const { return m_initialised; }

protected:
    uint8_t m_initialised;
};

class VALUE16 {
public:
    VALUE16() : m_value(0) {}
    explicit VALUE16(uint16_t value) : m_value(value) {}
    uint16_t Get() const { return m_value; }
    void Set(uint16_t value) { m_value = value; }

protected:
    uint16_t m_value;
};
