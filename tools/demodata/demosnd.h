#pragma once
// Sounds of the demo data: short synthesised sounds (tones, chirps, note sequences, filtered
// noise) as sound objects, the 20-byte sound header followed by mono PCM (8-bit unsigned or
// 16-bit signed), written as BCF sound libraries and as the ".sfx" sound file of the loading
// screen. Sound header (little-endian): 12 bytes not interpreted (0), u8 bits per sample, u8
// channels, u16 samples per second, u32 length of the PCM data in bytes.
#include <cstdint>
#include <vector>

enum : uint8_t {
    DEMO_WAVE_SINE,
    DEMO_WAVE_SQUARE,
    DEMO_WAVE_SAW,
    DEMO_WAVE_NOISE,    // white noise through a low-pass whose cut-off is the "frequency"
};

enum : uint8_t {
    DEMO_ENV_FADE,      // attack, then a straight fade to silence at the end
    DEMO_ENV_DECAY,     // attack, then a fast (cubic) decay
    DEMO_ENV_HOLD,      // full level throughout (loops)
};

// One synthesised sound. With notes, each note gets an equal share of the length and its own
// envelope; without, the frequency sweeps from freqStart to freqEnd.
struct DEMO_SOUND {
    const char* what;          // what it is meant to be
    uint8_t bits = 16;         // 8 or 16
    uint16_t rate = 11025;     // 11025 or 22050
    uint16_t ms = 200;         // length
    uint8_t wave = DEMO_WAVE_SINE;
    uint16_t freqStart = 440;  // Hz
    uint16_t freqEnd = 440;
    uint8_t noise = 0;         // percent of (low-passed, 2 kHz) noise mixed into a tone
    uint8_t volume = 70;       // percent of full scale
    uint8_t envelope = DEMO_ENV_FADE;
    uint16_t attackMs = 5;
    uint16_t tremoloHz = 0;    // amplitude wobble, 0 none
    uint16_t notes[8] = {};    // frequencies played one after the other; 0 ends the list
};

// A BCF sound library of the demo data and the sounds of its objects, in index order.
struct DEMO_SOUNDLIB {
    const char* fileName;      // relative to the data root
    const DEMO_SOUND* sounds;
    int32_t count;
};

// The four libraries: "sfx\gamesfx.bcf" (37 samples of the game sound table), "sfx\msg.bcf" (22
// message sounds), "sfx\atmos.bcf" (ambient loops and random sounds), "sfx\missfx.bcf".
extern const DEMO_SOUNDLIB DEMO_SoundLibs[4];
// The sound of the loading screen, "sfx\jingle.sfx".
extern const DEMO_SOUND DEMO_Jingle;

// The sound object (header and PCM) of a sound into `object`. False for a sound that cannot be
// made (bits not 8 or 16, rate or length 0).
bool DEMO_BuildSound(const DEMO_SOUND& sound, std::vector<uint8_t>* object);

// Writes the sounds as a BCF library / one sound as a sound file, under the (DOS) file name.
// 0, or -1 after a log line.
int16_t DEMO_WriteSoundLib(const char* fileName, const DEMO_SOUND* sounds, int32_t count);
int16_t DEMO_WriteSoundFile(const char* fileName, const DEMO_SOUND& sound);
