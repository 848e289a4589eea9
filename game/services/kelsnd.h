#pragma once
// The game's sound control: the one object through which every part of the game plays its effects
// by sound ID. It owns the library's sound manager, an on/off switch and the game sound library: a
// BCF sound library with a table that maps each sound ID to one of its samples and a volume.
// Outside a battle there is no game library and IDs play nothing.
//
//   GameSound = KNEW SOUND(window);            // never fails for want of a sound device
//   GameSound->LoadGameLib(PrgFileName(PRGFILE_GAMESFX), SOUND_GameTable, SOUND_GAMETABLE_ROWS);
//   GameSound->Play(SND_...);
//
// Playing needs both the switch and the process-wide SOUND_Available (a working device). The
// switch only gates starting, stopping and servicing: samples already sounding play on when it
// goes off. Game thread only.
#include <cstdint>

#include "kelbase.h"

class FCFLIB_SNDBUF;
class SOMA;
class SOMA_SAMPLE;

// One row of a sound table: what a sound ID plays.
struct SOUND_ENTRY {
    int16_t kind;       // carried along, read by nothing
    int16_t volume;     // hundredths of a decibel; 0 = the sample's own level
    uint8_t zero[4];
    uint16_t sample;    // index in the game library
    uint16_t zero2;
};

// The built-in table of the game library "sfx\gamesfx.bcf": sound IDs 0 .. 38.
enum : uint16_t { SOUND_GAMETABLE_ROWS = 39 };
extern const SOUND_ENTRY SOUND_GameTable[SOUND_GAMETABLE_ROWS];

enum : uint8_t { SOUND_VOICES = 64 };
// Volume of the message sounds played from a library of LoadLibSNDFX.
enum : int16_t { SOUND_MESSAGE_VOLUME = -50 };

class SOUND : public INITFLAG_BASE {
public:
    // Runs Init; the object is initialised even without a sound device (sound is then off).
    explicit SOUND(const void* window);
    virtual ~SOUND();
    SOUND(const SOUND&) = delete;
    SOUND& operator=(const SOUND&) = delete;

    // Makes the sound manager for the window (64 voices, serviced on every Update) and makes it
    // the default manager. With a working device SOUND_Available is set and the switch turned on;
    // without one, no manager is kept and sound stays off. Always 0.
    virtual int16_t Init(const void* window);
    // Switches off, frees the game library, stops every sample and deletes the manager.
    virtual void Exit();
    virtual void Off();
    virtual void On();
    virtual uint16_t IsOn();
    // When on: services the manager, so that finished samples give their voice back.
    virtual void Update();
    // A new sound library loaded from the file with owned samples; null after a log line.
    virtual FCFLIB_SNDBUF* LoadLibSNDFX(const char* fileName);
    // Destroys the library (its samples stop with it); null is ignored.
    virtual void FreeLibSNDFX(FCFLIB_SNDBUF* library);
    // LoadLibSNDFX, then SetGameLib with the table of `rows` rows. 0, or -1 when loading failed.
    virtual int16_t LoadGameLib(const char* fileName, const SOUND_ENTRY* table, uint16_t rows);
    virtual void FreeGameLib();
    // Takes the library (owned from now on) and the table (borrowed).
    virtual void SetGameLib(FCFLIB_SNDBUF* library, const SOUND_ENTRY* table, uint16_t rows);
    // The game library's sample of that index; null without a game library or such a sample.
    virtual SOMA_SAMPLE* GetSample(int32_t index);
    // Plays the ID's sample once (looping) at the row's volume; what SOMA_SAMPLE::Play returns
    // (the sample, or a copy when it was already sounding), null when nothing started.
    virtual SOMA_SAMPLE* Play(int32_t id);
    virtual SOMA_SAMPLE* PlayLoop(int32_t id);
    // When on: takes the sample off the manager's playing list and stops it.
    virtual void RemoveSample(SOMA_SAMPLE* sample);
    // When on: stops the ID's sample.
    virtual void Stop(int32_t id);
    // When on: stops every playing sample of the manager.
    virtual void StopAll();
    // The table row of the ID: row 0 for a negative ID; null without a table and for an ID
    // beyond the table's last row.
    virtual const SOUND_ENTRY* GetEntry(int32_t id);

    FCFLIB_SNDBUF* GetGameLib() const { return m_gameLib; }
    SOMA* GetManager() const { return m_manager; }

private:
    SOMA_SAMPLE* Start(int32_t id, uint32_t flags);

    [[maybe_unused]] uint32_t m_unused = 0;
    uint16_t m_on = 0;
    FCFLIB_SNDBUF* m_gameLib = nullptr;
    const SOUND_ENTRY* m_table = nullptr;
    uint16_t m_rows = 0;
    SOMA* m_manager = nullptr;
};

// 1 while a working sound manager exists.
extern uint16_t SOUND_Available;
// The game's sound control; null outside MainProgram.
extern SOUND* GameSound;
