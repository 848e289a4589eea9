#include "atmos.h"

#include <cmath>

#include "blmem.h"
#include "fcf.h"
#include "fcflib.h"
#include "kelsnd.h"
#include "logsys.h"
#include "soma.h"

namespace {
[[maybe_unused]] const char* const kModuleTag = "ATMOS";

// Attenuation of the levels 0 .. 9 in hundredths of a decibel.
constexpr int32_t kLevelVolume[ATMOS_MAXLEVEL + 1] = {-2200, -1300, -900, -600, -400, -350, -300, -200, -100, 0};

// The random sounds of the zones come again after 5 to 8 seconds.
constexpr uint32_t kRandomDelay = 5000;
constexpr uint32_t kRandomSpread = 3000;

// (level * 100 / 9) * scale / 100 in integers. Volume levels come from mission files: in 64 bits
// no value of theirs overflows, and the result is clamped by LevelToVolume anyway.
int64_t Scale(int64_t level, int64_t scale) { return (level * 100 / 9) * scale / 100; }
int32_t Clamp(int64_t level) { return static_cast<int32_t>(level < -1 ? -1 : (level > 1000 ? 1000 : level)); }
}

void ATMOS_SetZone(ATMOS_ZONE* zone, int32_t x, int32_t y, int32_t radius,
                   const uint16_t sample[ATMOS_MISSIONSLOTS], const uint16_t volume[ATMOS_MISSIONSLOTS])
{
    if (!zone) return;
    *zone = ATMOS_ZONE{};
    zone->x = x;
    zone->y = y;
    zone->radius = radius;
    for (int i = 0; i < ATMOS_SLOTS; ++i) {
        zone->sample[i] = 0;
        zone->volume[i] = ATMOS_MAXLEVEL;
    }
    for (int i = 0; i < ATMOS_MISSIONSLOTS; ++i) {
        zone->sample[i] = sample[i];
        zone->volume[i] = volume[i];
        if (sample[i] != ATMOS_NOSAMPLE) ++zone->samples;
    }
}

ATMOS_BASE::ATMOS_BASE(uint32_t seed)
{
    ClearInitialised();
    Init(seed);
}

ATMOS_BASE::~ATMOS_BASE() { Deinit(); }

int16_t ATMOS_BASE::Init(uint32_t seed)
{
    if (m_library) m_library->Destroy();  // a second Init must not lose a loaded library
    m_active = 0;
    m_table = nullptr;
    m_zoneCount = 0;
    m_library = nullptr;
    m_level = ATMOS_MAXLEVEL;
    TIMING_Randomize(seed);
    SetInitialised();
    return 0;
}

void ATMOS_BASE::Deinit()
{
    if (m_library) m_library->Destroy();  // its samples stop as they are deleted
    m_library = nullptr;
    m_table = nullptr;
    m_zoneCount = 0;
    m_active = 0;
    ClearInitialised();
}

int16_t ATMOS_BASE::LoadAtmoLib(const char* fileName, ATMOS_ZONETABLE* table)
{
    Unload();  // a second load must not leave the first library behind
    FCFLIB_SNDBUF* library = KNEW FCFLIB_SNDBUF;
    if (!library) {
        LOG_Write(nullptr, LOG_ERROR, "LoadAtmoLib: Cannot alloc FCFLIB_SNDBUF.");
        return -1;
    }
    if (!fileName || library->Load(fileName, FCF_LOAD_OBJECTS) != 0) {
        LOG_Write(nullptr, LOG_ERROR, "LoadAtmoLib: Cannot load FCFLIB_SNDBUF.");
        library->Destroy();
        return -1;
    }
    m_library = library;
    m_table = table;
    m_zoneCount = 0;
    if (table) {
        int16_t count = table->count;
        if (count < 0) count = 0;
        if (count > ATMOS_MAXZONES) count = ATMOS_MAXZONES;
        m_zoneCount = count;
    }
    return 0;
}

void ATMOS_BASE::Unload()
{
    if (m_library) {
        StopAll();
        m_library->Destroy();
    }
    m_library = nullptr;
    m_table = nullptr;
    m_zoneCount = 0;
}

ATMOS_ZONE* ATMOS_BASE::Zone(int16_t zone) const
{
    if (!m_table || zone < 0 || zone >= m_zoneCount) return nullptr;
    return &m_table->zone[zone];
}

SOMA_SAMPLE* ATMOS_BASE::SlotSample(const ATMOS_ZONE* zone, int32_t slot) const
{
    if (!m_library || !zone || slot < 0 || slot >= ATMOS_SLOTS) return nullptr;
    uint16_t index = zone->sample[slot];
    if (index == ATMOS_NOSAMPLE) return nullptr;
    return m_library->GetObject(index);  // null beyond the library
}

int16_t ATMOS_BASE::DistanceVolume(const ATMOS_ZONE* zone, int32_t x, int32_t y)
{
    if (!zone || zone->radius <= 0) return ATMOS_OUTSIDE;
    // In doubles: map pixels far apart would overflow a 32-bit square.
    double dx = static_cast<double>(x) - static_cast<double>(zone->x);
    double dy = static_cast<double>(y) - static_cast<double>(zone->y);
    double f = 1.0 - std::sqrt(dx * dx + dy * dy) / static_cast<double>(zone->radius);
    if (f < 0.0) return ATMOS_OUTSIDE;
    return static_cast<int16_t>(f * 9.0);
}

void ATMOS_BASE::UpdateZones(int32_t x, int32_t y)
{
    if (!m_active) return;
    for (int16_t i = 1; i < m_zoneCount; ++i) {  // zone 0 covers the whole map
        ATMOS_ZONE* zone = Zone(i);
        int16_t now = DistanceVolume(zone, x, y);
        int16_t before = zone->level;
        if (before == ATMOS_OUTSIDE) {
            if (now == ATMOS_OUTSIDE) continue;
            zone->level = now;
            // Starting sets the loop's own level; the distance then sets the one it plays at,
            // so that a loop entered at the rim does not start at full volume.
            PlayZoneSample(i);
            SetZoneVolume(i, now);
        } else if (now == ATMOS_OUTSIDE) {
            zone->level = ATMOS_OUTSIDE;
            StopZoneSample(i);
        } else {
            zone->level = now;
            SetZoneVolume(i, now);
        }
    }
}

void ATMOS_BASE::Start()
{
    if (!SOUND_Available) return;
    m_active = 1;
    if (!m_table) return;
    // Where the view stands is only known at the next UpdateZones: until then the zones count
    // as outside, so that one the view starts in is started then and none plays random sounds
    // from afar.
    for (int16_t i = 1; i < m_zoneCount; ++i) m_table->zone[i].level = ATMOS_OUTSIDE;
    ATMOS_ZONE* background = &m_table->zone[0];
    background->level = static_cast<int16_t>(background->volume[0]);
    if (m_zoneCount > 0) PlayZoneSample(0);
}

void ATMOS_BASE::StopAll()
{
    for (int16_t i = 0; i < m_zoneCount; ++i) {
        Zone(i)->level = ATMOS_OUTSIDE;
        StopZoneSample(i);
    }
    m_active = 0;
}

int32_t ATMOS_BASE::ScaleVolume(int32_t a, int32_t b)
{
    if (a == 0 || b == 0 || m_level == 0) return 0;
    return static_cast<int32_t>((static_cast<int64_t>(b) * 100 / m_level) * a / 100);
}

void ATMOS_BASE::SetLevel(int16_t level)
{
    for (int16_t i = 0; i < m_zoneCount; ++i) SetZoneVolume(i, level);
    m_level = level;
}

int32_t ATMOS_BASE::LevelToVolume(int32_t level)
{
    if (level < 0) return kLevelVolume[0];
    if (level > ATMOS_MAXLEVEL) return kLevelVolume[ATMOS_MAXLEVEL];
    return kLevelVolume[level];
}

void ATMOS_BASE::PlayZoneSample(int16_t zone)
{
    if (!SOUND_Available || !m_active) return;
    ATMOS_ZONE* z = Zone(zone);
    SOMA_SAMPLE* loop = SlotSample(z, 0);
    if (!loop) return;
    loop->SetVolume(LevelToVolume(Clamp(Scale(m_level, z->volume[0]))));
    loop->Play(SOMA_LOOP);
}

void ATMOS_BASE::SetZoneVolume(int16_t zone, int16_t level)
{
    if (!SOUND_Available || !m_active) return;
    SOMA_SAMPLE* loop = SlotSample(Zone(zone), 0);
    if (!loop) return;
    loop->SetVolume(LevelToVolume(Clamp(Scale(m_level, level))));
}

void ATMOS_BASE::StopZoneSample(int16_t zone)
{
    if (!SOUND_Available) return;
    SOMA_SAMPLE* loop = SlotSample(Zone(zone), 0);
    if (loop) loop->Stop();
}

void ATMOS_BASE::Tick()
{
    if (!SOUND_Available || !m_active || !m_timer.IsExpired()) return;
    for (int16_t i = 0; i < m_zoneCount; ++i) {
        ATMOS_ZONE* zone = Zone(i);
        int16_t d = zone->level;
        if (d == ATMOS_OUTSIDE || zone->samples < 2) continue;
        int32_t slot = 1;
        if (zone->samples > 2) {
            // Both 1 and 2 can always be drawn, so this ends.
            do {
                slot = TIMING_RandomRange(zone->samples, 1);
            } while (slot == zone->lastSlot);
            zone->lastSlot = static_cast<int16_t>(slot);
        }
        SOMA_SAMPLE* sample = SlotSample(zone, slot);
        if (!sample) continue;
        int64_t near = Scale(d, zone->volume[slot]);
        sample->SetVolume(LevelToVolume(Clamp(near * (static_cast<int64_t>(m_level) * 100 / 9) / 100)));
        sample->Play(0);
    }
    m_timer.Start(kRandomDelay + static_cast<uint32_t>(TIMING_Random()) % kRandomSpread);
}
