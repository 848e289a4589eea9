#pragma once
// The sound manager and its samples.
//
// SOMA owns the sound device, keeps the list of samples that hold a voice, enforces the number of
// voices and, when serviced with Update, retires samples that have finished. SOMA_SAMPLE is one
// sound: a 20-byte sound header, the PCM data and a static sound buffer made from them. Samples
// come from objects of BCF sound libraries or from ".sfx" sound files (the header followed by the
// data).
//
// Sound header (20 bytes, little-endian): 12 bytes not interpreted, u8 bits per sample (8 or 16),
// u8 channels (1 or 2), u16 samples per second, u32 length of the PCM data in bytes.
//
// Every message of the module goes to the default log as: SOMA: "<text>".
// Game thread only.
#include <cstdint>

#include "list.h"
#include "sound.h"
#include "timing.h"

enum : uint32_t {
    SOMA_HEADER_SIZE = 20,
};

// Sample flags.
enum : uint32_t {
    SOMA_LOOP = 1,          // play looping
    SOMA_AUTODELETE = 2,    // the manager deletes the sample when it finishes or is stopped by StopAll
};

// Fields of a sound header.
struct SOMA_SOUNDINFO {
    uint8_t bits;
    uint8_t channels;
    uint16_t rate;
    uint32_t length;
};

// Reads a sound header from `available` bytes (header and data). 1 when the header is complete,
// has 8 or 16 bits, 1 or 2 channels, a rate above 0 and a data length that fits in the bytes after
// it; 0 otherwise.
int16_t SOMA_ReadHeader(const void* bytes, uint32_t available, SOMA_SOUNDINFO* info);

// Writes a sound header (SOMA_HEADER_SIZE bytes; the first 12 are not interpreted and written as 0).
void SOMA_WriteHeader(void* bytes, const SOMA_SOUNDINFO* info);

// Logs the text of a sound result code: DirectSound error: "<text>".
void SOMA_DSErrorText(plat::SoundResult code);

class SOMA;

// The manager that samples made without one use (the game's sound control sets it).
SOMA* SOMA_GetDefaultManager();
void SOMA_SetDefaultManager(SOMA* manager);

class SOMA_SAMPLE : public LIST_NODE {
public:
    // From a memory image of `imageSize` bytes: the sound header followed by the PCM data (a BCF
    // sound object). The data is copied into the sound buffer; the sample keeps no pointer into
    // the image, which the caller may free at once. A NULL manager means the default manager.
    SOMA_SAMPLE(const void* image, uint32_t imageSize, uint16_t priority, uint32_t flags, SOMA* manager);
    // SOMA_SAMPLE_Copy: shares the other's sound data through a duplicated buffer; takes its
    // manager, priority and flags, owns no data and is unloaded when the other is.
    explicit SOMA_SAMPLE(SOMA_SAMPLE* other);
    // SOMA_SAMPLE_File: from a sound file (SFX_Load); owns the data.
    SOMA_SAMPLE(const char* fileName, uint16_t priority, uint32_t flags, SOMA* manager);
    // Takes the sample off its manager's playing list, releases the buffer, frees owned data.
    ~SOMA_SAMPLE() override;
    SOMA_SAMPLE(const SOMA_SAMPLE&) = delete;
    SOMA_SAMPLE& operator=(const SOMA_SAMPLE&) = delete;

    // New tracked samples, as the constructors above (NULL when memory runs out).
    static SOMA_SAMPLE* SOMA_SAMPLE_Copy(SOMA_SAMPLE* other);
    static SOMA_SAMPLE* SOMA_SAMPLE_File(const char* fileName, uint16_t priority, uint32_t flags, SOMA* manager);

    uint32_t IsLoaded() const { return m_loaded; }

    // Plays the sample with these flags and returns it; when it is already holding a voice, plays
    // a copy (flags plus SOMA_AUTODELETE) and returns the copy. NULL when nothing started.
    SOMA_SAMPLE* Play(uint32_t flags);
    void Stop();
    // Attenuation in hundredths of a decibel (0 full, -10000 silent). 1, or 0 after logging.
    int16_t SetVolume(int32_t attenuation);

    // Releases a previous buffer and makes a new one of the header's format holding the data.
    // 1 on success.
    virtual int16_t CreateBuffer(const uint8_t* header, const void* data);
    virtual int16_t DuplicateBuffer(plat::SoundBuffer* other);
    virtual void ReleaseBuffer();

    SOMA* GetManager() const { return m_manager; }
    plat::SoundBuffer* GetBuffer() const { return m_buffer; }
    const uint8_t* GetHeader() const { return m_header; }
    uint16_t GetPriority() const { return m_priority; }
    uint32_t GetFlags() const { return m_flags; }
    uint32_t IsPlaying() const { return m_voice; }

private:
    friend class SOMA;

    uint32_t m_loaded = 0;
    uint32_t m_ownsData = 0;
    SOMA* m_manager = nullptr;
    uint8_t m_header[SOMA_HEADER_SIZE] = {};
    void* m_data = nullptr;       // owned data only; image data is not kept
    uint32_t m_voice = 0;
    uint16_t m_priority = 0;
    uint32_t m_flags = 0;
    plat::SoundBuffer* m_buffer = nullptr;
};

class SOMA {
public:
    // Logs "Initializing..."; with maxVoices above 0 opens the sound device for the window. A
    // failure is logged and leaves the manager uninitialised (sound off).
    SOMA(const void* window, uint8_t maxVoices, uint32_t interval);
    // Forgets the playing list without deleting its samples (their owners stop them first) and
    // closes the device.
    ~SOMA();
    SOMA(const SOMA&) = delete;
    SOMA& operator=(const SOMA&) = delete;

    uint32_t IsInitialised() const { return m_initialised; }

    // Starts the sample (looping with SOMA_LOOP) and lists it. 1, or 0 when every voice is taken
    // or the buffer does not start.
    int16_t AddPlaying(SOMA_SAMPLE* sample, uint32_t flags);
    // Stops a sample holding a voice and takes it off the list.
    void RemovePlaying(SOMA_SAMPLE* sample);
    // Stops every playing sample; deletes those with SOMA_AUTODELETE.
    void StopAll();
    // When the service interval has passed: retires the samples that finished (deleting those
    // with SOMA_AUTODELETE).
    void Update();

    plat::SoundDevice* GetDevice() const { return m_device; }
    uint32_t GetVoiceCount() const { return m_voices; }
    uint8_t GetMaxVoices() const { return m_maxVoices; }

private:
    uint32_t m_initialised = 0;
    uint8_t m_maxVoices = 0;
    uint32_t m_voices = 0;
    List m_playing;
    uint32_t m_interval = 0;
    TIMER m_timer;
    plat::SoundDevice* m_device = nullptr;
};

// Loads a sound file: the 20-byte header into `header`, then the data of the length it gives into
// a new tracked block (*data, freed with BL_FREEMEM). The header is checked, and its length
// against the file size, before anything is allocated. 0, or -1 after logging.
int16_t SFX_Load(const char* fileName, uint8_t* header, void** data);
