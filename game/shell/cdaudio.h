#pragma once
// Audio CD playback through the platform's CD audio device. One device id for the process, set by
// CDAUDIO_Open. Failures show only in the results (0); on a system without a CD device every
// function fails.
#include <cstdint>

// 1 when the device "cdaudio" opened, else 0.
int16_t CDAUDIO_Open();
// 1 when the device closed.
int16_t CDAUDIO_Close();
// The track's length cut to 16 bits: minutes in the low byte, seconds in the high byte; 0 on
// failure.
uint16_t CDAUDIO_GetTrackLength(uint32_t track);
// Plays the whole track (time format track/minute/second/frame), reporting its end; 1 or 0.
int16_t CDAUDIO_PlayTrack(int32_t unused, uint32_t track);
// 1 when the device stopped.
int16_t CDAUDIO_Stop();
// The device's ready item, 0 on failure.
uint32_t CDAUDIO_IsReady();
// 1 while the device is playing.
int16_t CDAUDIO_IsPlaying();
// 0 when the device is not ready; else the tracks counted from track 1 up to the first one whose
// length is 0 (at most the 99 tracks an audio CD can hold).
uint32_t CDAUDIO_GetTrackCount();
