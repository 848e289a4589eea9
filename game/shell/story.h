#pragma once
// The story: full-screen story pages (a picture with a title and up to 23 lines drawn onto it, an
// optional spoken sound, a continue button and in some pages a back button), the story requester
// that mission events open during a mission (a picture, a title and six lines of the mission's
// text library), and the loading screen's sound.
//
// A page's files are "story\" + name + three-digit number + ".gro" (picture), ".sfx" (sound) and
// ".txt" (texts: 0 the title, 1 to 23 the lines). The names in use: "sin" with the campaign number,
// "int" (briefing) and "out" (debriefing) with the mission number.
//
//   STORY_FULLSCREEN* page = KNEW STORY_FULLSCREEN(1, "int", mission);
//   if (page && page->IsInitialised()) {
//       page->FadeIn(PrgFileName(PRGFILE_LOADING3));
//       page->Run();                 // flow command 5: continue, 6: back
//       page->FadeOut(PrgFileName(PRGFILE_LOADING3));
//   }
//   delete page;
//
// Game thread only.
#include <cstddef>
#include <cstdint>

#include "kelbase.h"
#include "requestr.h"
#include "screen.h"

class FCFLIB_GFXOBJ;
class FCFLIB_TEXT;
class GFXOBJ16_SURFACE;
class SOMA_SAMPLE;

enum : uint32_t {
    STORYREQ_PICTURE_BYTES = 32024,   // one picture of "story\storyreq.bcf": 160 x 100 with its header
    STORYREQ_FIRST = 4,
    STORY_FADE_STEP_MS = 100,
};
enum : int16_t {
    STORY_LINES = 23,
    STORYREQ_LINES = 6,
    STORYREQ_TEXTS_PER_ENTRY = 7,     // a title and six lines
    STORY_BUTTON_CONTINUE = 36,
    STORY_BUTTON_BACK = 37,
};

// "story\" + name + the number in three digits + the extension, cut to fit: 0, or -1 when the
// name does not fit into the buffer.
int16_t STORY_FileName(char* buffer, size_t size, const char* name, int16_t number, const char* extension);
// Byte offset of picture n in "story\storyreq.bcf".
uint32_t STORYREQ_PictureOffset(int16_t n);

class STORY_FULLSCREEN : public SCREEN_BASE, public INITFLAG_BASE {
public:
    // Mode 0: continue only; any other mode: continue and back. The caller tests the init flag.
    STORY_FULLSCREEN(int16_t mode, const char* name, int16_t number);
    ~STORY_FULLSCREEN() override;

    void Run() override;
    void Draw() override;
    // The fades the callers run before and after Run; a picture that cannot be loaded skips them.
    void FadeIn(const char* pictureFile);
    void FadeOut(const char* pictureFile);

    // The input callback (acts only in input context 13).
    static void Input(void* event);

    // Draws the title and the lines of the text library onto the story picture; texts the
    // library does not have are skipped.
    void DrawText(FCFLIB_TEXT* texts);

    REQUESTER_BASE* GetPanel() const { return m_panel; }
    GFXOBJ16_SURFACE* GetPicture() const { return m_picture; }
    SOMA_SAMPLE* GetSound() const { return m_sound; }

private:
    // One pass's drawing when the redraw bits or the buttons ask for it; true when it presented.
    bool DrawPass();
    // Loads the page's sound when the spoken messages and the sound control are on. False after
    // the log line of a failure.
    bool LoadSound(const char* name, int16_t number);
    bool SoundWanted() const;

    GFXOBJ16_SURFACE* m_picture = nullptr;
    REQUESTER_BASE* m_panel = nullptr;
    FCFLIB_GFXOBJ* m_buttonLib = nullptr;
    SOMA_SAMPLE* m_sound = nullptr;
};

class STORY_REQUESTER : public REQUESTER {
public:
    // The text library is borrowed (the current mission's); the first text is 7 x the entry.
    STORY_REQUESTER(GFXOBJ16_SURFACE* target, FCFLIB_GFXOBJ* library, const CLICKIT_TABLE* table,
                    GFXOBJ16_SURFACE* picture, FCFLIB_TEXT* texts, int16_t pictureNumber, int16_t entry);
    ~STORY_REQUESTER() override;
    void Draw() override;

    int16_t GetFirstText() const { return m_firstText; }
    GFXOBJ16_SURFACE* GetStoryPicture() const { return m_storyPicture; }

protected:
    GFXOBJ16_SURFACE* m_storyPicture = nullptr;
    FCFLIB_TEXT* m_texts;
    int16_t m_firstText;
};

// The entry: a mission text id, read as two i16 (the picture number, then the text entry number).
REQUESTER* CreateStoryRequester(GFXOBJ16_SURFACE* picture, FCFLIB_GFXOBJ* library, const uint32_t* entry);
