/*
 * Holds the game's sound manager, an on/off switch and a game library whose table maps sound IDs
 * to samples and volumes. Init creates the manager and keeps it only when it initialised;
 * otherwise sound stays off, while the object still counts as initialised. Start resolves an ID
 * through GetEntry and GetSample, sets the row's volume and plays the sample. Exit frees the
 * library before stopping and deleting the manager. When the switch is off, starting, stopping and
 * Update do nothing.
 */
#include "kelsnd.h"

#include "blmem.h"
#include "fcflib.h"
#include "logsys.h"
#include "soma.h"

namespace {
[[maybe_unused]] const char* const kModuleTag = "KELSND";
}

// Set by Init when the manager works and cleared when Exit deletes it.
uint16_t SOUND_Available = 0;
SOUND* GameSound = nullptr;

SOUND::SOUND(const void* window)
{
    ClearInitialised();
    Init(window);
}

SOUND::~SOUND() { Exit(); }

int16_t SOUND::Init(const void* window)
{
    ClearInitialised();
    m_on = 0;
    m_gameLib = nullptr;
    m_table = nullptr;
    m_rows = 0;
    // If the allocation fails, no manager is kept and sound stays off.
    m_manager = KNEW SOMA(window, SOUND_VOICES, 0);
    if (m_manager) {
        if (m_manager->IsInitialised()) {
            // Made the default manager only after a successful initialisation.
            SOMA_SetDefaultManager(m_manager);
            SOUND_Available = 1;
            m_on = 1;
        } else {
            // No device: nothing may keep pointing at the manager.
            delete m_manager;
            m_manager = nullptr;
        }
    }
    // Reached on every path, so Init never reports a failure.
    SetInitialised();
    return 0;
}

void SOUND::Exit()
{
    ClearInitialised();
    m_on = 0;
    // Freed while the manager still exists.
    FreeGameLib();
    if (m_manager) {
        m_manager->StopAll();
        // The default is only cleared if it still points at this manager.
        if (SOMA_GetDefaultManager() == m_manager) SOMA_SetDefaultManager(nullptr);
        delete m_manager;
        m_manager = nullptr;
        SOUND_Available = 0;
    }
}

void SOUND::Off() { m_on = 0; }
void SOUND::On() { m_on = 1; }
uint16_t SOUND::IsOn() { return m_on; }

void SOUND::Update()
{
    if (m_on && m_manager) m_manager->Update();
}

FCFLIB_SNDBUF* SOUND::LoadLibSNDFX(const char* fileName)
{
    FCFLIB_SNDBUF* library = KNEW FCFLIB_SNDBUF;
    if (!library) {
        LOG_Write(nullptr, LOG_ERROR, "LoadLibSNDFX: Cannot alloc FCFLIB_SNDBUF.");
        return nullptr;
    }
    // A null file name fails through the same log line as a failed load.
    if (!fileName || library->Load(fileName, FCF_LOAD_OBJECTS) != 0) {
        LOG_Write(nullptr, LOG_ERROR, "LoadLibSNDFX: Cannot load FCFLIB_SNDBUF.");
        delete library;
        return nullptr;
    }
    return library;
}

void SOUND::FreeLibSNDFX(FCFLIB_SNDBUF* library)
{
    if (library) library->Destroy();  // deletes the library with its samples
}

int16_t SOUND::LoadGameLib(const char* fileName, const SOUND_ENTRY* table, uint16_t rows)
{
    FCFLIB_SNDBUF* library = LoadLibSNDFX(fileName);
    if (!library) return -1;
    SetGameLib(library, table, rows);
    return 0;
}

void SOUND::FreeGameLib()
{
    FreeLibSNDFX(m_gameLib);
    m_gameLib = nullptr;
    m_table = nullptr;
    m_rows = 0;
}

void SOUND::SetGameLib(FCFLIB_SNDBUF* library, const SOUND_ENTRY* table, uint16_t rows)
{
    m_gameLib = library;
    m_table = table;
    // Without a table the row count is forced to 0, so GetEntry returns null for every ID.
    m_rows = table ? rows : 0;
}

SOMA_SAMPLE* SOUND::GetSample(int32_t index)
{
    return m_gameLib ? m_gameLib->GetObject(index) : nullptr;
}

const SOUND_ENTRY* SOUND::GetEntry(int32_t id)
{
    if (!m_table || m_rows == 0) return nullptr;
    // Example with 39 rows: IDs -5 and 0 both give row 0, and ID 39 gives null.
    if (id < 0) return &m_table[0];
    if (id >= m_rows) return nullptr;
    return &m_table[id];
}

SOMA_SAMPLE* SOUND::Start(int32_t id, uint32_t flags)
{
    // Needs both the switch and a working device.
    if (!m_on || !SOUND_Available) return nullptr;
    const SOUND_ENTRY* entry = GetEntry(id);
    if (!entry) return nullptr;
    SOMA_SAMPLE* sample = GetSample(entry->sample);
    if (!sample) return nullptr;
    // The volume is set on the library's shared sample before every start.
    sample->SetVolume(entry->volume);
    return sample->Play(flags);
}

SOMA_SAMPLE* SOUND::Play(int32_t id) { return Start(id, 0); }

SOMA_SAMPLE* SOUND::PlayLoop(int32_t id) { return Start(id, SOMA_LOOP); }

void SOUND::RemoveSample(SOMA_SAMPLE* sample)
{
    // With the switch off, a sounding sample is neither removed nor stopped.
    if (!m_on || !sample) return;
    if (m_manager) m_manager->RemovePlaying(sample);
    sample->Stop();
}

void SOUND::Stop(int32_t id)
{
    if (!m_on) return;
    const SOUND_ENTRY* entry = GetEntry(id);
    if (!entry) return;
    // This stops the library's own sample, not a copy that Play may have returned.
    RemoveSample(GetSample(entry->sample));
}

void SOUND::StopAll()
{
    if (m_on && m_manager) m_manager->StopAll();
}
