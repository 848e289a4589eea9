/*
 * Builds and runs the full-screen story pages, draws the story requester's contents and plays the
 * loading screen's sound. A STORY_FULLSCREEN constructor loads the button library, the page
 * picture, the page's sound when it is wanted, and its texts. It draws the texts into the picture
 * and wraps it in a one-panel REQUESTER_BASE, setting the init flag only when every step
 * succeeded. Run loops over input dispatch, panel drawing and the application flags until the
 * static Input callback leaves a flow command in the global data. FadeIn and FadeOut blend the
 * page picture with a second picture around Run, and the destructor frees whatever the constructor
 * got.
 */
#include "story.h"

#include <cctype>
#include <cstdio>
#include <cstring>

#include "blmem.h"
#include "clickit.h"
#include "fcf.h"
#include "fcflib.h"
#include "file.h"
#include "filectrl.h"
#include "gamegfx.h"
#include "gfxobj16.h"
#include "gfxsys.h"
#include "globdata.h"
#include "ioeve.h"
#include "kelsnd.h"
#include "logsys.h"
#include "mainwin.h"
#include "menus.h"
#include "ptime.h"
#include "soma.h"
#include "szenario.h"

namespace {

[[maybe_unused]] const char* const kModuleTag = "STORY";

enum : uint16_t {
    kCharEscape = 27,
    kCharEnter = 13,
    kCharSpace = 32,
    kFieldColour = 0xEF99,
};
enum : uint32_t { kStoryTextFlags = 16 };

GFXOBJ16_SURFACE* DrawScreen() { return App.gfx ? App.gfx->drawScreen : nullptr; }

bool SoundControlOn() { return GameSound && GameSound->IsOn(); }

// A data file located through the file locator, copied out of the locator's result buffer.
bool Locate(const char* name, char* out, size_t size)
{
    FILECTRL* files = GlobalData ? GlobalData->fileCtrl : nullptr;
    const char* found = files ? files->Find(name, nullptr) : nullptr;
    // The locator's result is copied only when it fits with its terminator: a 5-character result
    // needs 6 bytes, so a size of 5 fails and out is left untouched.
    if (!found || std::strlen(found) >= size) return false;
    std::memcpy(out, found, std::strlen(found) + 1);
    return true;
}

bool LocateStory(const char* name, int16_t number, const char* extension, char* out, size_t size)
{
    char file[FILECTRL_PATHLEN];
    // The story name is built first, so a name that does not fit or a number outside 0 to 999
    // fails before the locator is asked.
    return STORY_FileName(file, sizeof file, name, number, extension) == 0 && Locate(file, out, size);
}

// A sample of the whole sound file; null after the caller's log line.
SOMA_SAMPLE* LoadSample(const char* path, const char* noData, const char* noBuffer)
{
    uint32_t size = 0;
    void* data = path ? FILE_Load(path, nullptr, 0, &size) : nullptr;
    // A null path (the caller located no file) takes the missing-data branch and logs noData.
    if (!data) {
        LOG_Write(nullptr, LOG_ERROR, "%s", noData);
        return nullptr;
    }
    SOMA_SAMPLE* sample = KNEW SOMA_SAMPLE(data, size, 0, 0, nullptr);
    // The loaded file buffer is freed right after the sample is built from it, whether or not the
    // sample loaded.
    BL_FREEMEM(data);
    // A sample that was created but did not load is deleted here, so the caller gets null and
    // never a half-built sample.
    if (!sample || !sample->IsLoaded()) {
        delete sample;
        LOG_Write(nullptr, LOG_ERROR, "%s", noBuffer);
        return nullptr;
    }
    return sample;
}

// Stops a sample, takes it off its manager's playing list and releases it with its buffer.
void ReleaseSample(SOMA_SAMPLE* sample)
{
    if (!sample) return;
    sample->Stop();
    if (SOMA* manager = sample->GetManager()) manager->RemovePlaying(sample);
    sample->ReleaseBuffer();
    delete sample;
}

void Blend(GFXOBJ16_SURFACE* source, GFXOBJ16_SURFACE* target, int16_t weight)
{
    // Picks the routine for the display's pixel format; pictures are converted to 555 at load on
    // displays that are not 565, so both sides share one format.
    if (GFXSYS_Flag565) DrawBlend565(source, target, 0, 0, weight, weight, weight);
    else DrawBlend555(source, target, 0, 0, weight, weight, weight);
}

void Present(GFXOBJ16_SURFACE* picture)
{
    GFXOBJ16_SURFACE* screen = DrawScreen();
    // Without a draw screen or picture the flip still happens and presents whatever the screen
    // already holds.
    if (screen && picture) picture->Blit(screen->GetSurface(), 0);
    GFXSYS_Flip(App.gfx, GFXSYS_FLIP_WAIT);
    BlitScreenBuffers();
}

void WaitSince(uint32_t start, uint32_t ms)
{
    // Unsigned subtraction keeps the elapsed time right across a tick-counter wrap. For example,
    // start 1000, now 1030 and ms 100 sleep 70 ms, and a step that already took 100 ms or more
    // sleeps not at all.
    const uint32_t passed = plat::GetTickCount() - start;
    if (passed < ms) plat::Sleep(ms - passed);
}

GFXOBJ16_SURFACE* LoadFadePicture(const char* file)
{
    if (!file) return nullptr;
    GFXOBJ16_SURFACE* picture = KNEW GFXOBJ16_SURFACE;
    if (!picture) return nullptr;
    if (picture->LoadPicture(file, GFXSYS_MEM_SYSTEM) != 0) {
        delete picture;
        return nullptr;
    }
    // Converted to the display's format like the page picture, so Blend always mixes two pictures
    // of one format.
    if (!GFXSYS_Flag565) picture->Convert565To555();
    return picture;
}

// Each of the four weights is shown for at least STORY_FADE_STEP_MS, so a fade takes at least 400
// ms.
const int16_t kFadeWeights[4] = {0, 8, 16, 24};

}  // namespace

int16_t STORY_FileName(char* buffer, size_t size, const char* name, int16_t number, const char* extension)
{
    if (!buffer || size == 0) return -1;
    // The buffer is emptied before the other checks, so every -1 from here on leaves an empty
    // string.
    buffer[0] = '\0';
    if (!name || !extension || number < 0 || number > 999) return -1;
    // Name "int", number 7 and extension ".gro" give "story\int007.gro"; %03d pads numbers below
    // 100 to three digits.
    const int written = std::snprintf(buffer, size, "story\\%s%03d%s", name, static_cast<int>(number), extension);
    // A truncated name is rejected and emptied rather than used.
    if (written < 0 || static_cast<size_t>(written) >= size) {
        buffer[0] = '\0';
        return -1;
    }
    return 0;
}

uint32_t STORYREQ_PictureOffset(int16_t n)
{
    // Picture 2 starts at 4 + 2 x 32024 = 64052. Negative numbers are never passed here because
    // STORY_REQUESTER returns before loading.
    return STORYREQ_FIRST + STORYREQ_PICTURE_BYTES * static_cast<uint32_t>(n);
}

// ---- STORY_FULLSCREEN ---------------------------------------------------------------------------

STORY_FULLSCREEN::STORY_FULLSCREEN(int16_t mode, const char* name, int16_t number)
{
    // The init flag stays clear on every early return below, and the destructor frees whatever was
    // loaded up to that point.
    ClearInitialised();
    m_input = nullptr;
    const char* buttons = PrgFileName(PRGFILE_STORY);
    // Without the button library there can be no panel, so nothing else is loaded.
    if (!buttons || LoadPictureLibrary(&m_buttonLib, buttons) != 0) return;

    char path[FILECTRL_PATHLEN];
    if (!LocateStory(name, number, ".gro", path, sizeof path)) return;
    m_picture = KNEW GFXOBJ16_SURFACE;
    // A picture that was allocated but failed to load stays in m_picture for the destructor to
    // delete.
    if (!m_picture || m_picture->LoadPicture(path, GFXSYS_MEM_SYSTEM) != 0) return;
    if (!GFXSYS_Flag565) m_picture->Convert565To555();

    // When the sound is wanted, a missing or broken sound file fails the whole page; when it is
    // not wanted, none is loaded.
    if (SoundWanted() && !LoadSound(name, number)) return;

    FCFLIB_TEXT* texts = KNEW FCFLIB_TEXT;
    if (!texts) {
        LOG_Write(nullptr, LOG_ERROR, "STORY_FULLSCREEN: Cannot alloc textlib.");
        return;
    }
    if (!LocateStory(name, number, ".txt", path, sizeof path) || texts->Load(path, kStoryTextFlags) != 0) {
        LOG_Write(nullptr, LOG_ERROR, "STORY_FULLSCREEN: Cannot load textlib.");
        texts->Destroy();
        return;
    }
    // The texts are baked into the picture before the panel is built around it, so the library can
    // be destroyed right after.
    DrawText(texts);
    texts->Destroy();

    // Mode 0 selects the continue-only button table; any other value selects the table with the
    // back button.
    const CLICKIT_TABLE* table = mode == 0 ? &BUTTONS_STORY : &BUTTONS_STORY_BACK;
    m_panel = KNEW REQUESTER_BASE(DrawScreen(), m_buttonLib, table, m_picture);
    // The page counts as initialised only when the panel also came up.
    if (m_panel && m_panel->IsInitialised()) SetInitialised();
}

STORY_FULLSCREEN::~STORY_FULLSCREEN()
{
    // The sample goes whether or not the sound control is on now: it may have been switched off
    // while the page was shown.
    ReleaseSample(m_sound);
    m_sound = nullptr;
    // The panel is deleted before the picture and the button library it was built from.
    delete m_panel;
    m_panel = nullptr;
    delete m_picture;
    m_picture = nullptr;
    FreePictureLibrary(m_buttonLib);
    m_buttonLib = nullptr;
    ClearInitialised();
}

bool STORY_FULLSCREEN::SoundWanted() const
{
    // Checked both at load time and again in Run, so switching either off in between keeps the
    // page silent.
    return GlobalData && GlobalData->switches[SWITCH_MSGSOUND].IsOn() && SoundControlOn();
}

bool STORY_FULLSCREEN::LoadSound(const char* name, int16_t number)
{
    char path[FILECTRL_PATHLEN];
    const bool found = LocateStory(name, number, ".sfx", path, sizeof path);
    m_sound = LoadSample(found ? path : nullptr, "STORY_FULLSCREEN: Cannot load snddata.",
                         "STORY_FULLSCREEN: Cannot create sndbuf.");
    return m_sound != nullptr;
}

void STORY_FULLSCREEN::DrawText(FCFLIB_TEXT* texts)
{
    if (!texts || !m_picture) return;
    // The title is drawn in style 1 at (352, 154), and texts 1 to 23 in style 2 every 12 pixels
    // from y 174, so the last line lands at y 438.
    REQUESTER_DrawText(m_picture, 1, 1, texts->GetObject(0), 352, 154);
    for (int16_t i = 0; i < STORY_LINES; ++i)
        REQUESTER_DrawText(m_picture, 2, 2, texts->GetObject(i + 1), 352, static_cast<int16_t>(174 + 12 * i));
}

void STORY_FULLSCREEN::Draw() { DrawPanelScreen(m_panel); }

bool STORY_FULLSCREEN::DrawPass() { return DrawPanelScreenChanges(m_panel); }

void STORY_FULLSCREEN::Run()
{
    // A page that failed to initialise has no panel and returns before any input is registered.
    if (!m_panel || !GlobalData) return;
    // The panel's buttons are published globally because Input hit-tests through the global list;
    // LeaveLoop forgets it again.
    GlobalData->SetButtonList(m_panel->GetButtonList());
    EnterLoop(INPUT_STORY, Input);
    Draw();
    // The sound starts after the first full draw, so it begins with the page on screen.
    if (SoundWanted() && m_sound) m_sound->Play(0);
    for (;;) {
        DispatchInputEvents();
        bool presented = DrawPass();
        const int16_t flags = CheckAppFlags(true);
        // The window is closing, so Run returns without LeaveLoop and without stopping the sound.
        if (flags == SCREEN_LEAVE) return;
        // A restore already redrew the screen, so this pass does not idle.
        if (flags == SCREEN_RESTORED) presented = true;
        // The flow command set by Input ends the loop and stays in the global data for the caller.
        if (GlobalData->GetFlowCommand() != 0) break;
        if (GameSound) GameSound->Update();
        // Only a pass that presented nothing sleeps, so a static page does not spin.
        if (!presented) IdleWait();
    }
    // The sound is stopped here only while the message-sound switch is on; the destructor releases
    // it in any case.
    if (GlobalData->switches[SWITCH_MSGSOUND].IsOn() && m_sound) m_sound->Stop();
    LeaveLoop();
}

void STORY_FULLSCREEN::Input(void* argument)
{
    IOEVE* event = static_cast<IOEVE*>(argument);
    GLOBALDATA_BASE* global = GlobalData;
    // Events that arrive while another input context is active are ignored, so the callback does
    // nothing once the page has left.
    if (!event || !global || global->GetInputContext() != INPUT_STORY) return;
    const uint32_t kind = event->kind.Get();
    if (kind & IOEVE_CHAR) {
        // Only ASCII characters are upper-cased; the three leave keys are unchanged by it.
        if (event->character < 0x80) event->character = static_cast<uint16_t>(std::toupper(event->character));
        if (event->character == kCharEscape || event->character == kCharEnter || event->character == kCharSpace) {
            global->SetFlowCommand(FLOW_LEAVE);
            global->redraw.SetAllFlags();
        }
        return;
    }
    if (!(kind & IOEVE_MOUSE)) return;
    CLICKIT_LIST* list = global->buttonList;
    if (!list) return;
    const int16_t x = static_cast<int16_t>(event->x);
    const int16_t y = static_cast<int16_t>(event->y);
    // A move forces a redraw only when HoverAt reports 1.
    if ((kind & IOEVE_MOVE) && list->HoverAt(x, y) == 1) global->redraw.SetAllFlags();
    const uint32_t leftDown = IOEVE_BTN_LEFT | IOEVE_BTN_DOWN;
    // Both the left-button bit and the down bit must be set, so releases and right presses stop
    // here.
    if ((event->buttons.Get() & leftDown) != leftDown) return;
    CLICKIT_BUTTON* button = list->FindButtonAt(x, y);
    if (!button) return;
    // All buttons return to normal first, so at most one shows pressed.
    list->SetAllStates(CLICKIT_NORMAL);
    button->SetPressed();
    // Continue and back set their commands; any other button that is hit only triggers the redraw.
    if (button->GetId() == STORY_BUTTON_CONTINUE) global->SetFlowCommand(FLOW_LEAVE);
    else if (button->GetId() == STORY_BUTTON_BACK) global->SetFlowCommand(FLOW_SKIP);
    global->redraw.SetAllFlags();
}

void STORY_FULLSCREEN::FadeIn(const char* pictureFile)
{
    // The page picture is blended into the fade copy and that copy is shown, so m_picture stays
    // unchanged for Run.
    GFXOBJ16_SURFACE* fade = LoadFadePicture(pictureFile);
    if (!fade) return;
    for (int16_t weight : kFadeWeights) {
        const uint32_t start = plat::GetTickCount();
        Blend(m_picture, fade, weight);
        Present(fade);
        WaitSince(start, STORY_FADE_STEP_MS);
    }
    delete fade;
}

void STORY_FULLSCREEN::FadeOut(const char* pictureFile)
{
    GFXOBJ16_SURFACE* fade = LoadFadePicture(pictureFile);
    if (!fade) return;
    for (int16_t weight : kFadeWeights) {
        const uint32_t start = plat::GetTickCount();
        // The blend writes into m_picture itself, so after FadeOut the page picture holds the
        // faded result.
        Blend(fade, m_picture, weight);
        Present(m_picture);
        WaitSince(start, STORY_FADE_STEP_MS);
    }
    // A last blend at weight 32 is presented after the four steps, with no wait after it.
    Blend(fade, m_picture, 32);
    Present(m_picture);
    delete fade;
}

// ---- STORY_REQUESTER ----------------------------------------------------------------------------

STORY_REQUESTER::STORY_REQUESTER(GFXOBJ16_SURFACE* target, FCFLIB_GFXOBJ* library, const CLICKIT_TABLE* table,
                                 GFXOBJ16_SURFACE* picture, FCFLIB_TEXT* texts, int16_t pictureNumber,
                                 int16_t entry)
    : REQUESTER(target, library, table, picture), m_texts(texts),
      m_firstText(static_cast<int16_t>(STORYREQ_TEXTS_PER_ENTRY * entry))
{
    // The base REQUESTER's init flag is saved and cleared, and set again only when the panel came
    // up and the story picture loaded.
    const bool panel = IsInitialised();
    ClearInitialised();
    // A negative picture number loads nothing and leaves the requester uninitialised, so
    // CreateStoryRequester discards it.
    if (pictureNumber < 0) return;
    m_storyPicture = REQUESTER_LoadPicturePart(PrgFileName(PRGFILE_STORYREQ), STORYREQ_PictureOffset(pictureNumber),
                                               STORYREQ_PICTURE_BYTES);
    if (panel && m_storyPicture) SetInitialised();
}

STORY_REQUESTER::~STORY_REQUESTER() { delete m_storyPicture; }

void STORY_REQUESTER::Draw()
{
    // The story picture goes at (37, 10) inside the holder's image, and the image goes at (37, 55)
    // on the target.
    GFXOBJ16_SURFACE* image = GetHolder()->GetImage();
    if (image) {
        image->SetPosition(37, 55);
        if (m_storyPicture) {
            m_storyPicture->SetPosition(37, 10);
            m_storyPicture->Blit(image->GetSurface(), 0);
        }
        // Without the mission text library every text is null.
        auto text = [this](int32_t n) { return m_texts ? m_texts->GetObject(n) : nullptr; };
        REQUESTER_Fill(image, 229, 98, 157, 24, kFieldColour);
        REQUESTER_DrawText(image, 1, 1, text(m_firstText), 234, 101);
        REQUESTER_Fill(image, 21, 160, 373, 96, kFieldColour);
        // Six lines are drawn every 16 pixels from y 160 (160 to 240). Entry 3 uses text 21 for
        // the title and texts 22 to 27 for the lines.
        for (int16_t i = 0; i < STORYREQ_LINES; ++i)
            REQUESTER_DrawText(image, 2, 2, text(m_firstText + 1 + i), 21, static_cast<int16_t>(160 + 16 * i));
    }
    // DrawTransparent runs even when the holder has no image.
    DrawTransparent();
}

REQUESTER* CreateStoryRequester(GFXOBJ16_SURFACE* picture, FCFLIB_GFXOBJ* library, const uint32_t* entry)
{
    if (!entry) return nullptr;
    // The low half holds the picture number and the high half the text entry: 0x00030002 gives
    // picture 2 and entry 3, so the first text is 21.
    const int16_t pictureNumber = static_cast<int16_t>(*entry & 0xFFFFu);
    const int16_t textEntry = static_cast<int16_t>(*entry >> 16);
    // The texts are borrowed from the current mission; without a scenario the requester draws no
    // texts.
    FCFLIB_TEXT* texts = (GlobalData && GlobalData->szenario) ? GlobalData->szenario->GetMissionTexts() : nullptr;
    STORY_REQUESTER* requester =
        KNEW STORY_REQUESTER(DrawScreen(), library, &BUTTONS_STORY_REQUESTER, picture, texts, pictureNumber, textEntry);
    // A requester that did not initialise is destroyed through Delete and null is returned; a
    // failed allocation also yields null.
    if (requester && !requester->IsInitialised()) {
        requester->Delete();
        return nullptr;
    }
    return requester;
}

// ---- the loading screen -------------------------------------------------------------------------

void GLOBALDATA_BASE::ShowLoadingScreen(const char* pictureFile, const char* soundFile)
{
    // The sound is loaded only while the sound control is on. A sample that fails returns before
    // the picture is shown.
    if (SoundControlOn()) {
        // A loading sound still playing would be lost (and its voice kept) under the new one.
        StopLoadingScreen();
        loadingSound = LoadSample(soundFile, "ShowLoadingScreen: Cannot load snddata.",
                                  "ShowLoadingScreen: Cannot create sndbuf.");
        if (!loadingSound) return;
        // Loops until StopLoadingScreen releases it.
        loadingSound->Play(SOMA_LOOP);
    }
    if (pictureFile) ShowFullscreenPicture(pictureFile);
}

void GLOBALDATA_BASE::StopLoadingScreen()
{
    if (loadingSound) {
        ReleaseSample(loadingSound);
        loadingSound = nullptr;
    }
    // The sound system is updated even when there was no loading sound.
    if (GameSound) GameSound->Update();
}
