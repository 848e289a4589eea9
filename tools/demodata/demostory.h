#pragma once
// The story of the demo data: the story pages ("story\sin100" before the campaign, "story\intNNN"
// and "story\outNNN" before and after each mission, each a 640 x 480 picture ".gro", a spoken
// sound ".sfx" and a text library ".txt" of a title and its lines), the story screen's buttons
// "story\story.bcf" (continue: pictures 1 normal, 0 highlighted, 2 pressed; back: 4, 3, 5; 48 x 48)
// and the story requester's pictures "story\storyreq.bcf" (160 x 100 each, so that picture n lies
// at byte 4 + 32,024 n).
//
// The missions' text libraries are laid out for the story requester: entry e is the texts 7 e
// (the title) to 7 e + 6 (six lines), and a mission text id holds the requester's picture number
// in its low half and the entry in its high half.
#include <cstdint>
#include <string>

enum : int32_t {
    DEMO_STORYBUTTONS = 6,
    DEMO_STORYREQ_PICTURES = 6,
    DEMO_STORY_PAGE_LINES = 18,   // at most; the continue button covers the last rows
};

// Pictures of "story\storyreq.bcf".
enum : int16_t {
    DEMO_STORYREQ_MAP = 0,
    DEMO_STORYREQ_BUNKER = 1,
    DEMO_STORYREQ_HELICOPTER = 2,
    DEMO_STORYREQ_GUN = 3,
    DEMO_STORYREQ_RADIOCAR = 4,
    DEMO_STORYREQ_FORTRESS = 5,
};

// The text id of mission text n of the mission at `index` (0 .. DEMO_MISSION_COUNT - 1).
uint32_t DEMO_MissionTextId(int16_t index, int16_t n);
// Writes the mission's text library from its texts (0 the name, 1 the briefing, then the
// messages): entry n holds text n wrapped into the six lines under a short title. 0 or -1.
int16_t DEMO_WriteMissionTexts(const std::string& path, int16_t index, const char* const* texts, int16_t count);

// The story page files, relative to the data root, in writing order.
int32_t DEMO_StoryFileCount();
const char* DEMO_StoryFile(int32_t index);

// Creates the folder "story" when missing and writes the buttons, the requester's pictures and
// every story page. 0, or -1 after a log line.
int16_t DEMO_WriteStory(const std::string& directory);
