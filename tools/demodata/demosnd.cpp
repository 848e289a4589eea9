/*
 * Synthesises each DEMO_SOUND into a sound object, the 20-byte header followed by mono PCM, and
 * writes objects as BCF libraries or single files. Synthesise produces one clipped double per
 * sample. For each sample it asks Frequency for the pitch and the current note's span, makes the
 * waveform or filtered noise, and mixes in hiss. It then scales the sample by Envelope (restarted
 * for each note), tremolo and volume. DEMO_BuildSound quantises those values to 8 or 16 bits after
 * the header.
 */
#include "demosnd.h"

#include <cmath>

#include "blmem.h"
#include "demomath.h"
#include "fcfwrite.h"
#include "file.h"
#include "logsys.h"
#include "soma.h"

namespace {

// The PCM starts right after the header that SOMA_WriteHeader fills, at this offset.
enum : uint32_t { HEADER_SIZE = 20 };

// Level 0 .. 1 of the envelope at sample i of n.
double Envelope(const DEMO_SOUND& s, uint32_t i, uint32_t n, uint32_t attack)
{
    double level = 1.0;
    // HOLD skips the attack ramp. With an attack of 0 no sample is below it, so there is no
    // division by zero.
    if (s.envelope != DEMO_ENV_HOLD && i < attack)
        level = static_cast<double>(i) / static_cast<double>(attack);
    // rest falls from 1 at the first sample to 0 at the last. For n = 100, sample 50 gives about
    // 0.495, which DECAY cubes to about 0.121.
    const double rest = n > 1 ? 1.0 - static_cast<double>(i) / static_cast<double>(n - 1) : 0.0;
    switch (s.envelope) {
    case DEMO_ENV_FADE:
        return level * rest;
    case DEMO_ENV_DECAY:
        return level * rest * rest * rest;
    default:
        return level;
    }
}

// The frequency at sample i of n, and the first sample of the current note (0 without notes).
double Frequency(const DEMO_SOUND& s, uint32_t i, uint32_t n, uint32_t* noteStart, uint32_t* noteLength)
{
    int notes = 0;
    // The note list runs until its first 0 or through all eight slots.
    while (notes < 8 && s.notes[notes] != 0)
        ++notes;
    if (notes == 0) {
        *noteStart = 0;
        *noteLength = n;
        const double t = n > 1 ? static_cast<double>(i) / static_cast<double>(n - 1) : 0.0;
        return s.freqStart + (static_cast<double>(s.freqEnd) - s.freqStart) * t;
    }
    // Each note gets n / notes samples, and the last note takes the remainder. With n = 100 and 3
    // notes the notes get 33, 33 and 34 samples, and sample 99 (index 3) is clamped to the last
    // note.
    const uint32_t length = n / static_cast<uint32_t>(notes);
    uint32_t index = length ? i / length : 0;
    if (index >= static_cast<uint32_t>(notes))
        index = static_cast<uint32_t>(notes) - 1;
    *noteStart = index * length;
    *noteLength = index + 1 == static_cast<uint32_t>(notes) ? n - *noteStart : length;
    return s.notes[index];
}

// A one-pole low-pass coefficient for the cut-off frequency.
double LowPass(double cutoff, double rate)
{
    const double k = 2.0 * DEMO_PI * cutoff / rate;
    // The coefficient is held to 0.001..1. A 2000 Hz cut-off at 11025 Hz gives about 1.14, clamped
    // to 1 (no filtering); at 22050 Hz it gives about 0.57.
    return k > 1.0 ? 1.0 : (k < 0.001 ? 0.001 : k);
}

// Gain that brings uniform noise through the low-pass k to a spread of about 0.45 (its spread
// before the filter is 0.577, after it 0.577 * sqrt(k / (2 - k))).
double NoiseGain(double k)
{
    // For k = 1 the gain is about 0.78; a smaller k gives a narrower, quieter output and therefore
    // a larger gain.
    return 0.45 / (0.577 * std::sqrt(k / (2.0 - k)));
}

void Synthesise(const DEMO_SOUND& s, std::vector<double>* out)
{
    // The sample count is rate * ms / 1000, computed in 32 bits: 11025 Hz for 200 ms gives 2205.
    const uint32_t n = static_cast<uint32_t>(s.rate) * s.ms / 1000u;
    const uint32_t attack = static_cast<uint32_t>(s.rate) * s.attackMs / 1000u;
    out->assign(n, 0.0);
    // Each sound gets its own noise, the same on every run.
    DEMO_RANDOM random(0x9E3779B9u ^ (static_cast<uint32_t>(s.freqStart) << 16) ^ s.freqEnd ^
                       (static_cast<uint32_t>(s.ms) << 8) ^ s.wave);
    double phase = 0.0;    // in cycles, 0 .. 1
    double filtered = 0.0;
    double hiss = 0.0;
    const double hissK = LowPass(2000.0, s.rate);
    const double hissGain = NoiseGain(hissK);
    for (uint32_t i = 0; i < n; ++i) {
        uint32_t noteStart = 0;
        uint32_t noteLength = n;
        const double f = Frequency(s, i, n, &noteStart, &noteLength);
        double v = 0.0;
        switch (s.wave) {
        case DEMO_WAVE_SINE:
            v = DEMO_Sine(2.0 * DEMO_PI * phase);
            break;
        case DEMO_WAVE_SQUARE:
            v = phase < 0.5 ? 1.0 : -1.0;
            break;
        case DEMO_WAVE_SAW:
            v = 2.0 * phase - 1.0;
            break;
        default:
        {
            const double k = LowPass(f, s.rate);
            // The noise wave uses the current frequency as its cut-off and rescales each step by
            // the gain for that cut-off.
            filtered += k * (random.NextSigned() - filtered);
            v = filtered * NoiseGain(k);
            break;
        }
        }
        phase += f / s.rate;
        // Dropping the integer part keeps the phase in 0..1, the range the waveform formulas above
        // expect.
        phase -= static_cast<double>(static_cast<int64_t>(phase));
        if (s.noise) {
            hiss += hissK * (random.NextSigned() - hiss);
            // noise is the percentage of hiss that replaces the tone: 30 keeps 70 percent of the
            // tone.
            const double mix = s.noise / 100.0;
            v = v * (1.0 - mix) + hiss * hissGain * mix;
        }
        // Passing the offset within the note and the note's length restarts the attack and fade at
        // every note.
        double level = Envelope(s, i - noteStart, noteLength, attack);
        if (s.tremoloHz)
            level *= 0.7 + 0.3 * DEMO_Sine(2.0 * DEMO_PI * s.tremoloHz * i / s.rate);
        v *= level * (s.volume / 100.0);
        (*out)[i] = v > 1.0 ? 1.0 : (v < -1.0 ? -1.0 : v);
    }
}

}  // namespace

bool DEMO_BuildSound(const DEMO_SOUND& sound, std::vector<uint8_t>* object)
{
    if ((sound.bits != 8 && sound.bits != 16) || sound.rate == 0 || sound.ms == 0 || !object)
        return false;
    std::vector<double> wave;
    Synthesise(sound, &wave);
    // If rate * ms is below 1000, the integer division yields no samples, and the sound is
    // refused.
    if (wave.empty())
        return false;
    const uint32_t bytesPerSample = sound.bits / 8u;
    const uint32_t length = static_cast<uint32_t>(wave.size()) * bytesPerSample;
    // The object is zero-filled first, so any header bytes SOMA_WriteHeader leaves untouched stay
    // 0.
    object->assign(HEADER_SIZE + length, 0);
    const SOMA_SOUNDINFO info{sound.bits, 1, sound.rate, length};
    SOMA_WriteHeader(object->data(), &info);
    uint8_t* pcm = object->data() + HEADER_SIZE;
    for (size_t i = 0; i < wave.size(); ++i) {
        if (sound.bits == 8) {
            // 8-bit PCM is unsigned around 128: 1.0 becomes 255, 0 becomes 128 and -1.0 becomes 1.
            pcm[i] = static_cast<uint8_t>(128 + std::lround(wave[i] * 127.0));
        } else {
            const long v = std::lround(wave[i] * 32767.0);
            // 16-bit PCM is signed, scaled to plus or minus 32767, and stored through BL_PutWord.
            BL_PutWord(pcm + 2 * i, static_cast<uint16_t>(static_cast<int16_t>(v)), 1);
        }
    }
    return true;
}

int16_t DEMO_WriteSoundLib(const char* fileName, const DEMO_SOUND* sounds, int32_t count)
{
    if (!sounds || count < 1) {
        LOG_Write(nullptr, LOG_ERROR, "DEMO_WriteSoundLib: No sounds for <%s>.", fileName);
        return -1;
    }
    // Both vectors are sized before the loop, so the objects' buffers never move while blocks
    // point into them.
    std::vector<std::vector<uint8_t>> objects(static_cast<size_t>(count));
    std::vector<FCF_BLOCK> blocks(static_cast<size_t>(count));
    for (int32_t i = 0; i < count; ++i) {
        // The first sound that cannot be made stops the library before anything is written.
        if (!DEMO_BuildSound(sounds[i], &objects[i])) {
            LOG_Write(nullptr, LOG_ERROR, "DEMO_WriteSoundLib: Cannot make sound %d (%s) of <%s>.", static_cast<int>(i),
                      sounds[i].what ? sounds[i].what : "", fileName);
            return -1;
        }
        blocks[i] = FCF_BLOCK{objects[i].data(), static_cast<uint32_t>(objects[i].size())};
    }
    return FCF_WriteBCF(fileName, blocks.data(), count);
}

int16_t DEMO_WriteSoundFile(const char* fileName, const DEMO_SOUND& sound)
{
    std::vector<uint8_t> object;
    if (!DEMO_BuildSound(sound, &object)) {
        LOG_Write(nullptr, LOG_ERROR, "DEMO_WriteSoundFile: Cannot make the sound of <%s>.", fileName);
        return -1;
    }
    // A single sound file is the bare object, header and PCM, with no library around it.
    return FILE_Save(fileName, object.data(), static_cast<uint32_t>(object.size())) < 0 ? -1 : 0;
}
