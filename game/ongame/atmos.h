#pragma once
// Ambient sound of the battlefield. A mission defines up to 16 sound zones: zone 0 is a background
// loop for the whole map; every further zone is a circle with a looping sound that grows louder
// towards its centre and falls silent outside, plus up to three sounds of which a random one is
// played now and then (every 5 to 8 seconds) while the view centre is inside.
//
//   ATMOS_BASE* atmos = KNEW ATMOS_BASE;
//   atmos->LoadAtmoLib(PrgFileName(...), &zoneTable);   // the table stays the caller's
//   atmos->Start();
//   atmos->UpdateZones(viewCentreX, viewCentreY);       // on every scroll
//   atmos->Tick();                                      // every pass of the loop
//
// Samples come from a BCF sound library; nothing sounds without a working sound device
// (SOUND_Available). Game thread only.
#include <cstdint>

#include "kelbase.h"
#include "timing.h"

class FCFLIB_SNDBUF;
class SOMA_SAMPLE;

enum : int16_t {
    ATMOS_MAXZONES = 16,
    ATMOS_SLOTS = 16,          // sample slots of a zone: 0 is the loop, 1 and up the random sounds
    ATMOS_MISSIONSLOTS = 4,    // slots a mission fills
    ATMOS_NOSAMPLE = 99,       // sample index of an empty slot
    ATMOS_OUTSIDE = -1,        // distance level of a zone the view centre is not in
    ATMOS_MAXLEVEL = 9,
};

// One zone. Levels are 0 (faintest) to 9 (full).
struct ATMOS_ZONE {
    int16_t samples;                  // slots of the first four that hold a sample
    int16_t lastSlot;                 // slot of the random sound played last
    int16_t level;                    // distance level of the view centre, or ATMOS_OUTSIDE
    int16_t pad;
    int32_t x;                        // centre, map pixels
    int32_t y;
    int32_t radius;                   // a zone with radius <= 0 has no inside
    uint16_t sample[ATMOS_SLOTS];     // index in the ambient library, ATMOS_NOSAMPLE for none
    uint16_t volume[ATMOS_SLOTS];     // volume level per slot
};

// The zone table the mission fills; the ambient sound reads and updates it but does not own it.
struct ATMOS_ZONETABLE {
    int16_t count;                    // used only after clamping to 0 .. ATMOS_MAXZONES
    int16_t pad;
    ATMOS_ZONE zone[ATMOS_MAXZONES];
};

// Fills a zone from a mission's four sample numbers and volume levels: the other slots get
// sample 0 and level 9, the count is the number of the four that are not ATMOS_NOSAMPLE, the last
// pick and the distance level start at 0.
void ATMOS_SetZone(ATMOS_ZONE* zone, int32_t x, int32_t y, int32_t radius,
                   const uint16_t sample[ATMOS_MISSIONSLOTS], const uint16_t volume[ATMOS_MISSIONSLOTS]);

class ATMOS_BASE : public INITFLAG_BASE {
public:
    // Runs Init with the seed.
    explicit ATMOS_BASE(uint32_t seed = 0);
    // Runs Deinit.
    virtual ~ATMOS_BASE();
    ATMOS_BASE(const ATMOS_BASE&) = delete;
    ATMOS_BASE& operator=(const ATMOS_BASE&) = delete;

    // Inactive, no library (one still loaded is destroyed), no table, ambient level 9. Seeds the program's random generator: with
    // the tick counter when seed is 0 (the game), with the given value otherwise (tests). 0.
    virtual int16_t Init(uint32_t seed = 0);
    // Destroys the library (its samples stop) and forgets it and the table.
    virtual void Deinit();
    // Loads the BCF sound library (after unloading a previous one) and attaches the zone table,
    // whose count is clamped to 0 .. ATMOS_MAXZONES. 0, or -1 after a log line.
    virtual int16_t LoadAtmoLib(const char* fileName, ATMOS_ZONETABLE* table);
    // StopAll, then destroys the library; forgets library and table.
    virtual void Unload();
    // The view centre moved (map pixels): zones 1 and up start, follow and stop their loops.
    // Only while active.
    virtual void UpdateZones(int32_t x, int32_t y);
    // With sound available: active, zone 0's loop plays at its own level. The other zones count
    // as outside until the next UpdateZones.
    virtual void Start();
    // Every zone outside and its loop stopped; inactive.
    virtual void StopAll();
    // 0 when a, b or the ambient level is 0; else (b * 100 / ambient level) * a / 100.
    virtual int32_t ScaleVolume(int32_t a, int32_t b);
    // Sets every zone's loop volume from the level, then keeps the level as the ambient level.
    virtual void SetLevel(int16_t level);
    // When the random-sound timer has expired: one random sound in every zone the view is in.
    virtual void Tick();
    virtual void PlayZoneSample(int16_t zone);
    virtual void StopZoneSample(int16_t zone);
    virtual void SetZoneVolume(int16_t zone, int16_t level);
    // 9 at the centre down to 0 at the rim, ATMOS_OUTSIDE beyond it (and for radius <= 0).
    virtual int16_t DistanceVolume(const ATMOS_ZONE* zone, int32_t x, int32_t y);
    // Level 0 .. 9 to attenuation in hundredths of a decibel; clamped at both ends.
    static int32_t LevelToVolume(int32_t level);

    uint32_t IsActive() const { return m_active; }
    int16_t GetLevel() const { return m_level; }
    int16_t GetZoneCount() const { return m_zoneCount; }
    FCFLIB_SNDBUF* GetLibrary() const { return m_library; }
    const TIMER& GetTimer() const { return m_timer; }

private:
    // The zone, null outside the table's clamped count.
    ATMOS_ZONE* Zone(int16_t zone) const;
    // The library's sample of the zone's slot; null for an empty slot or an index beyond the
    // library.
    SOMA_SAMPLE* SlotSample(const ATMOS_ZONE* zone, int32_t slot) const;

    uint32_t m_active = 0;
    int16_t m_level = ATMOS_MAXLEVEL;
    int16_t m_zoneCount = 0;
    ATMOS_ZONETABLE* m_table = nullptr;
    TIMER m_timer;
    FCFLIB_SNDBUF* m_library = nullptr;
};
