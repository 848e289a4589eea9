/*
 * Implements the sound manager and samples of soma.h on the plat sound layer. A sample checks a
 * 20-byte header, keeps a copy of it and fills a static buffer from the data; Play hands it to its
 * manager's AddPlaying, which starts the buffer, links the sample into m_playing and counts a
 * voice. Update, once its timer has run out, and StopAll walk that list to take off finished or
 * all samples, deleting those marked SOMA_AUTODELETE. Samples with no manager or an uninitialised
 * one get no buffer, so Play gives NULL. SFX_Load reads the same header-plus-data layout from a
 * file.
 */
#include "soma.h"

#include <atomic>
#include <cstdarg>
#include <cstdio>

#include "blfile.h"
#include "blmem.h"
#include "lebytes.h"
#include "logsys.h"

namespace {

SOMA* g_defaultManager = nullptr;

void SomaLog(uint32_t level, const char* format, ...) __attribute__((format(printf, 2, 3)));

void SomaLog(uint32_t level, const char* format, ...) {
    // The message is formatted into 512 bytes first; vsnprintf cuts longer text, and the result is
    // wrapped in the module's SOMA prefix.
    char text[512];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    LOG_Write(nullptr, level, "SOMA: \"%s\"", text);
}

struct DSErrorEntry {
    plat::SoundResult code;
    const char* text;
};

// Searched front to back by SOMA_DSErrorText; a code not listed is logged with its number instead.
const DSErrorEntry kDSErrors[] = {
    {plat::DSERR_ALLOCATED, "DSERR_ALLOCATED - resources already used by another caller."},
    {plat::DSERR_CONTROLUNAVAIL, "DSERR_CONTROLUNAVAIL - control (vol, pan etc.) not available."},
    {plat::DSERR_INVALIDPARAM, "DSERR_INVALIDPARAM - invalid parameter."},
    {plat::DSERR_INVALIDCALL, "DSERR_INVALIDCALL - call not valid for current state of object."},
    {plat::DSERR_GENERIC, "DSERR_GENERIC - undetermined error."},
    {plat::DSERR_PRIOLEVELNEEDED, "DSERR_PRIOLEVELNEEDED - caller does not have right priority level."},
    {plat::DSERR_OUTOFMEMORY, "DSERR_OUTOFMEMORY - no comment."},
    {plat::DSERR_BADFORMAT, "DSERR_BADFORMAT - WAVE format not supported."},
    {plat::DSERR_UNSUPPORTED, "DSERR_UNSUPPORTED - function call not supported."},
    {plat::DSERR_NODRIVER, "DSERR_NODRIVER - no sound driver available."},
    {plat::DSERR_ALREADYINITIALIZED, "DSERR_ALREADYINITIALIZED - object was already initialized."},
    {plat::DSERR_NOAGGREGATION, "DSERR_NOAGGREGATION - object does not support aggregation."},
    {plat::DSERR_BUFFERLOST, "DSERR_BUFFERLOST - buffer memory lost."},
    {plat::DSERR_OTHERAPPHASPRIO, "DSERR_OTHERAPPHASPRIO - another app with higher priority prevents function call."},
    {plat::DSERR_UNINITIALIZED, "DSERR_UNINITIALIZED - object is not initialized."},
};

// Fields sit at fixed offsets: byte 12 bits, 13 channels, 14..15 rate and 16..19 length,
// little-endian. Nothing is checked here; callers must supply at least 20 bytes.
void FillInfo(const uint8_t* h, SOMA_SOUNDINFO* info) {
    info->bits = h[12];
    info->channels = h[13];
    info->rate = le::U16(h + 14);
    info->length = le::U32(h + 16);
}

} // namespace

int16_t SOMA_ReadHeader(const void* bytes, uint32_t available, SOMA_SOUNDINFO* info) {
    // NULL input or fewer than 20 bytes fails before anything is read, so FillInfo never reads
    // past the input.
    if (bytes == nullptr || info == nullptr || available < SOMA_HEADER_SIZE) return 0;
    FillInfo(static_cast<const uint8_t*>(bytes), info);
    if (info->bits != 8 && info->bits != 16) return 0;
    if (info->channels != 1 && info->channels != 2) return 0;
    if (info->rate == 0) return 0;
    // available is at least 20 here, so the subtraction cannot wrap; 1020 bytes accept a length up
    // to 1000.
    if (info->length > available - SOMA_HEADER_SIZE) return 0;
    return 1;
}

void SOMA_WriteHeader(void* bytes, const SOMA_SOUNDINFO* info) {
    uint8_t* h = static_cast<uint8_t*>(bytes);
    for (int i = 0; i < 12; ++i) h[i] = 0;
    h[12] = info->bits;
    h[13] = info->channels;
    // Low byte first, matching the le:: reads in FillInfo: a rate of 22050 (0x5622) is written as
    // 0x22, 0x56.
    h[14] = static_cast<uint8_t>(info->rate & 0xFF);
    h[15] = static_cast<uint8_t>(info->rate >> 8);
    for (int i = 0; i < 4; ++i) h[16 + i] = static_cast<uint8_t>((info->length >> (8 * i)) & 0xFF);
}

void SOMA_DSErrorText(plat::SoundResult code) {
    for (const DSErrorEntry& e : kDSErrors) {
        if (e.code == code) {
            LOG_Write(nullptr, LOG_ERROR, "DirectSound error: \"%s\".", e.text);
            return;
        }
    }
    LOG_Write(nullptr, LOG_ERROR, "DirectSound error: unknown (errnum == %lu).", static_cast<unsigned long>(code));
}

namespace {
// Without a sound device every sample of every library finds no manager: the log says so once
// (until a manager is set again), not once per sample.
std::atomic<bool> g_toldNoManager{false};

void TellNoManager() {
    // exchange returns the old value, so only the first caller since the flag was cleared logs.
    if (!g_toldNoManager.exchange(true)) SomaLog(LOG_ERROR, "Sound manager not initialized.");
}
}  // namespace

SOMA* SOMA_GetDefaultManager() { return g_defaultManager; }
void SOMA_SetDefaultManager(SOMA* manager) {
    g_defaultManager = manager;
    g_toldNoManager = false;
}

// ---------------------------------------------------------------------------------------------
// Manager

SOMA::SOMA(const void* window, uint8_t maxVoices, uint32_t interval)
    : m_maxVoices(maxVoices), m_interval(interval) {
    SomaLog(LOG_INFO, "Initializing...");
    // With no voices wanted the device is never opened and m_initialised stays 0, so samples build
    // no buffers.
    if (maxVoices == 0) return;
    plat::SoundResult rc = plat::CreateSoundDevice(&m_device);
    if (rc == plat::DS_OK) {
        rc = m_device->SetCooperativeLevel(window, plat::SNDSCL_NORMAL);
        // A device whose cooperative level fails is released at once, so the manager keeps no
        // half-set-up device; rc carries the failure to the log below.
        if (rc != plat::DS_OK) {
            m_device->Release();
            m_device = nullptr;
        }
    }
    if (rc != plat::DS_OK) {
        SOMA_DSErrorText(rc);
        return;
    }
    SomaLog(LOG_ERROR, "...initialized.");
    m_initialised = 1;
}

SOMA::~SOMA() {
    // The samples still listed outlive the manager: they must not reach back into it.
    for (LIST_NODE* n = m_playing.First(); n != nullptr; n = n->GetNext()) {
        static_cast<SOMA_SAMPLE*>(n)->m_voice = 0;
    }
    m_playing.Clear(0);
    m_voices = 0;
    if (m_device != nullptr) m_device->Release();
    m_device = nullptr;
    // A destroyed default manager must not be handed to samples made later.
    if (g_defaultManager == this) g_defaultManager = nullptr;
}

int16_t SOMA::AddPlaying(SOMA_SAMPLE* sample, uint32_t flags) {
    // With m_maxVoices of 0 this fails every time.
    if (m_voices >= m_maxVoices) return 0;
    // Only a loaded sample of this manager can take one of its voices.
    if (sample == nullptr || sample->m_manager != this || sample->m_buffer == nullptr || sample->m_voice) {
        return 0;
    }
    // The buffer is started before anything is listed, so a failed start leaves the list, count
    // and flags as they were.
    plat::SoundResult rc = sample->m_buffer->Play((flags & SOMA_LOOP) ? plat::SNDPLAY_LOOPING : 0);
    if (rc != plat::DS_OK) {
        SomaLog(LOG_ERROR, "Could not play sample.");
        SOMA_DSErrorText(rc);
        return 0;
    }
    // The loop bit follows the way the sample plays now; the delete bit stays.
    sample->m_flags = (sample->m_flags & ~SOMA_LOOP) | flags;
    m_playing.Append(sample);
    // m_voice marks list membership; Play, RemovePlaying and the destructor test it to avoid
    // listing or unlisting a sample twice.
    sample->m_voice = 1;
    m_voices++;
    return 1;
}

void SOMA::RemovePlaying(SOMA_SAMPLE* sample) {
    if (sample == nullptr || !sample->m_voice) return;
    if (sample->m_buffer != nullptr) {
        plat::SoundResult rc = sample->m_buffer->Stop();
        // A failed stop is only logged; the sample still leaves the list and frees its voice.
        if (rc != plat::DS_OK) {
            SomaLog(LOG_ERROR, "Could not stop sample.");
            SOMA_DSErrorText(rc);
        }
    }
    m_playing.Remove(sample);
    sample->m_voice = 0;
    // The guard keeps the unsigned count from wrapping below 0.
    if (m_voices > 0) m_voices--;
}

void SOMA::StopAll() {
    LIST_NODE* n = m_playing.First();
    while (n != nullptr) {
        // next is read first because the sample may be unlinked or deleted below.
        LIST_NODE* next = n->GetNext();
        auto* s = static_cast<SOMA_SAMPLE*>(n);
        uint32_t status = 0;
        if (s->m_buffer != nullptr && s->m_buffer->GetStatus(&status) == plat::DS_OK &&
            (status & plat::SNDSTATUS_PLAYING)) {
            // Only a buffer that reports playing is stopped; a status error skips the stop but the
            // sample is unlisted regardless.
            s->m_buffer->Stop();
        }
        m_playing.Remove(s);
        // m_voice is cleared before any delete so the destructor does not call RemovePlaying on a
        // sample already unlisted.
        s->m_voice = 0;
        if (s->m_flags & SOMA_AUTODELETE) delete s;
        n = next;
    }
    // Every listed sample is gone, so the count is reset rather than decremented.
    m_voices = 0;
}

void SOMA::Update() {
    // Between expiries Update returns at once; the timer restarts before the walk, so the next
    // check comes m_interval after this one.
    if (!m_timer.IsExpired()) return;
    m_timer.Start(m_interval);
    LIST_NODE* n = m_playing.First();
    while (n != nullptr) {
        LIST_NODE* next = n->GetNext();
        auto* s = static_cast<SOMA_SAMPLE*>(n);
        uint32_t status = 0;
        // A sample whose buffer was released meanwhile sounds no more.
        if (s->m_buffer != nullptr) {
            plat::SoundResult rc = s->m_buffer->GetStatus(&status);
            if (rc != plat::DS_OK) {
                SomaLog(LOG_ERROR, "Could not get status of sound buffer.");
                SOMA_DSErrorText(rc);
                // A sample whose status cannot be read stays listed and is tried again at the next
                // check.
                n = next;
                continue;
            }
        }
        // Looping samples stay listed whatever the status reports; only Stop, StopAll or their
        // deletion ends them.
        if (!(status & plat::SNDSTATUS_PLAYING) && !(s->m_flags & SOMA_LOOP)) {
            RemovePlaying(s);
            // RemovePlaying has cleared m_voice, so the destructor's own RemovePlaying call does
            // nothing.
            if (s->m_flags & SOMA_AUTODELETE) delete s;
        }
        n = next;
    }
}

// ---------------------------------------------------------------------------------------------
// Samples

SOMA_SAMPLE::SOMA_SAMPLE(const void* image, uint32_t imageSize, uint16_t priority, uint32_t flags, SOMA* manager)
    : m_manager(manager != nullptr ? manager : SOMA_GetDefaultManager()), m_priority(priority), m_flags(flags) {
    // Without any manager the sample stays empty: no header copy, no buffer, and Play returns
    // NULL.
    if (m_manager == nullptr) {
        TellNoManager();
        return;
    }
    SOMA_SOUNDINFO info;
    if (!SOMA_ReadHeader(image, imageSize, &info)) {
        SomaLog(LOG_ERROR, "Invalid sound header.");
        return;
    }
    // The header is kept even with sound off, so GetHeader still reports the format.
    BL_CopyMem(image, m_header, SOMA_HEADER_SIZE);
    if (!m_manager->IsInitialised()) return;  // sound off: nothing to make
    // The buffer takes its own copy of the data, so nothing points into the image afterwards.
    CreateBuffer(m_header, static_cast<const uint8_t*>(image) + SOMA_HEADER_SIZE);
}

SOMA_SAMPLE::SOMA_SAMPLE(SOMA_SAMPLE* other)
    : m_manager(other->m_manager), m_priority(other->m_priority), m_flags(other->m_flags) {
    BL_CopyMem(other->m_header, m_header, SOMA_HEADER_SIZE);
    // Only a loaded original with a buffer is duplicated; otherwise the copy has no buffer and
    // AddPlaying rejects it.
    if (other->m_loaded && other->m_buffer != nullptr) DuplicateBuffer(other->m_buffer);
}

SOMA_SAMPLE::SOMA_SAMPLE(const char* fileName, uint16_t priority, uint32_t flags, SOMA* manager)
    : m_manager(manager != nullptr ? manager : SOMA_GetDefaultManager()), m_priority(priority), m_flags(flags) {
    if (m_manager == nullptr) {
        TellNoManager();
        return;
    }
    if (!m_manager->IsInitialised()) return;
    if (SFX_Load(fileName, m_header, &m_data) != 0) return;
    // m_ownsData is set only after SFX_Load succeeded, so the destructor frees only data allocated
    // here; the data stays held after CreateBuffer copies it.
    m_ownsData = 1;
    CreateBuffer(m_header, m_data);
}

SOMA_SAMPLE::~SOMA_SAMPLE() {
    // A sample still holding a voice is unlisted first, so the manager's list never points at
    // freed memory.
    if (m_voice && m_manager != nullptr) m_manager->RemovePlaying(this);
    ReleaseBuffer();
    if (m_ownsData && m_data != nullptr) BL_FREEMEM(m_data);
    m_data = nullptr;
    m_ownsData = 0;
}

SOMA_SAMPLE* SOMA_SAMPLE::SOMA_SAMPLE_Copy(SOMA_SAMPLE* other) {
    if (other == nullptr) return nullptr;
    return KNEW SOMA_SAMPLE(other);
}

SOMA_SAMPLE* SOMA_SAMPLE::SOMA_SAMPLE_File(const char* fileName, uint16_t priority, uint32_t flags, SOMA* manager) {
    return KNEW SOMA_SAMPLE(fileName, priority, flags, manager);
}

SOMA_SAMPLE* SOMA_SAMPLE::Play(uint32_t flags) {
    if (m_manager == nullptr) return nullptr;
    // First play: the sample itself takes the voice.
    if (!m_voice) return m_manager->AddPlaying(this, flags) ? this : nullptr;
    // Already sounding: another instance on a duplicated buffer, deleted when it finishes.
    SOMA_SAMPLE* copy = SOMA_SAMPLE_Copy(this);
    if (copy == nullptr) return nullptr;
    // The copy is marked SOMA_AUTODELETE so Update or StopAll deletes it; when no voice is free it
    // is deleted here instead.
    if (!m_manager->AddPlaying(copy, flags | SOMA_AUTODELETE)) {
        delete copy;
        return nullptr;
    }
    return copy;
}

void SOMA_SAMPLE::Stop() {
    if (m_manager != nullptr) m_manager->RemovePlaying(this);
}

int16_t SOMA_SAMPLE::SetVolume(int32_t attenuation) {
    // Without a buffer, DSERR_UNINITIALIZED is used so the failure is logged the same way as a
    // device result.
    plat::SoundResult rc = m_buffer != nullptr ? m_buffer->SetVolume(attenuation) : plat::DSERR_UNINITIALIZED;
    if (rc != plat::DS_OK) {
        SomaLog(LOG_ERROR, "Couldn't set volume for sfx to %d.", static_cast<int>(attenuation));
        SOMA_DSErrorText(rc);
        return 0;
    }
    return 1;
}

int16_t SOMA_SAMPLE::CreateBuffer(const uint8_t* header, const void* data) {
    // Any previous buffer goes first, so a failure anywhere below leaves the sample unloaded.
    ReleaseBuffer();
    if (m_manager == nullptr || m_manager->GetDevice() == nullptr || header == nullptr) return 0;
    SOMA_SOUNDINFO info;
    FillInfo(header, &info);
    plat::SoundBufferDesc desc;
    desc.flags = plat::SNDBUF_STATIC | plat::SNDBUF_CTRLVOLUME | plat::SNDBUF_CTRLPAN | plat::SNDBUF_CTRLFREQUENCY;
    desc.bytes = info.length;
    desc.format.channels = info.channels;
    desc.format.samplesPerSec = info.rate;
    desc.format.bitsPerSample = info.bits;
    // blockAlign is bytes per frame and avgBytesPerSec bytes per second: 2 channels of 16 bits
    // give 4, and at 22050 Hz 88200.
    desc.format.blockAlign = static_cast<uint16_t>(info.channels * info.bits / 8);
    desc.format.avgBytesPerSec = static_cast<uint32_t>(info.rate) * desc.format.blockAlign;
    plat::SoundResult rc = m_manager->GetDevice()->CreateSoundBuffer(desc, &m_buffer);
    if (rc != plat::DS_OK) {
        SOMA_DSErrorText(rc);
        m_buffer = nullptr;
        return 0;
    }
    void* p = nullptr;
    uint32_t n = 0;
    // The whole buffer is locked as one region; n is the size the device reports for it.
    rc = m_buffer->Lock(0, info.length, &p, &n, plat::SNDLOCK_ENTIREBUFFER);
    if (rc != plat::DS_OK) {
        SomaLog(LOG_ERROR, "Could not lock sound buffer.");
        SOMA_DSErrorText(rc);
        ReleaseBuffer();
        return 0;
    }
    if (p == nullptr) {
        SomaLog(LOG_ERROR, "Got NULL ptr with DSSOUNDBUFFER::Lock().");
        ReleaseBuffer();
        return 0;
    }
    // Copies the smaller of the region and the header's length, so neither the data nor the region
    // is passed at its end.
    BL_CopyMem(data, p, n < info.length ? n : info.length);
    rc = m_buffer->Unlock(p, n);
    if (rc != plat::DS_OK) {
        SomaLog(LOG_ERROR, "Could not unlock sound buffer.");
        SOMA_DSErrorText(rc);
        ReleaseBuffer();
        return 0;
    }
    // m_loaded is set only after the unlock succeeded; ReleaseBuffer clears it again.
    m_loaded = 1;
    return 1;
}

int16_t SOMA_SAMPLE::DuplicateBuffer(plat::SoundBuffer* other) {
    ReleaseBuffer();
    if (m_manager == nullptr || m_manager->GetDevice() == nullptr || other == nullptr) return 0;
    plat::SoundResult rc = m_manager->GetDevice()->DuplicateSoundBuffer(other, &m_buffer);
    if (rc != plat::DS_OK) {
        SOMA_DSErrorText(rc);
        m_buffer = nullptr;
        return 0;
    }
    m_loaded = 1;
    return 1;
}

void SOMA_SAMPLE::ReleaseBuffer() {
    if (m_buffer != nullptr) m_buffer->Release();
    m_buffer = nullptr;
    m_loaded = 0;
}

// ---------------------------------------------------------------------------------------------
// Sound files

int16_t SFX_Load(const char* fileName, uint8_t* header, void** data) {
    // *data is cleared first so every failure leaves it NULL when it was given.
    if (data != nullptr) *data = nullptr;
    if (fileName == nullptr || header == nullptr || data == nullptr) return -1;
    int32_t size = BL_LengthFile(fileName);
    if (size < 0) {
        SomaLog(LOG_ERROR, "SFX_Load: Cannot open file <%s>.", fileName);
        return -1;
    }
    int16_t h = BL_OpenFile(fileName, BL_MODE_READ);
    if (h < 0) {
        SomaLog(LOG_ERROR, "SFX_Load: Cannot open file <%s>.", fileName);
        return -1;
    }
    SOMA_SOUNDINFO info;
    // A file under 20 bytes is rejected before any read; the header's length is then checked
    // against the whole file size, so a 1020-byte file allows up to 1000 data bytes.
    if (static_cast<uint32_t>(size) < SOMA_HEADER_SIZE || BL_ReadFile(h, header, SOMA_HEADER_SIZE) != 0 ||
        !SOMA_ReadHeader(header, static_cast<uint32_t>(size), &info)) {
        SomaLog(LOG_ERROR, "SFX_Load: Invalid sound file <%s>.", fileName);
        BL_CloseFile(h);
        return -1;
    }
    // The length was checked against the file size above, so this never allocates more than the
    // file holds.
    void* block = BL_GETMEM(info.length > 0 ? info.length : 1);
    if (block == nullptr) {
        SomaLog(LOG_ERROR, "SFX_Load: No memory.");
        BL_CloseFile(h);
        return -1;
    }
    // A zero length skips the read; the 1-byte block allocated for it keeps *data non-NULL on
    // success.
    if (info.length > 0 && BL_ReadFile(h, block, info.length) != 0) {
        SomaLog(LOG_ERROR, "SFX_Load: Cannot read file <%s>.", fileName);
        BL_FREEMEM(block);
        BL_CloseFile(h);
        return -1;
    }
    // Only on success does the block reach *data, and from then on it is the caller's to free.
    BL_CloseFile(h);
    *data = block;
    return 0;
}
