#pragma once
// The network menu's tests: input posted as the window would, a menu the test plays through a
// script, and the in-game fixture's global data with the fonts the setup screens write in.
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "clickit.h"
#include "display.h"
#include "gfxsys.h"
#include "gfxtest.h"
#include "globtxt.h"
#include "ioeve.h"
#include "keltxt.h"
#include "mainwin.h"
#include "netmenu.h"
#include "netstation.h"
#include "ongametest.h"
#include "window.h"

namespace netmenutest {

const uint32_t kLeftDown = IOEVE_BTN_LEFT | IOEVE_BTN_DOWN;

inline IOEVE Blank()
{
    IOEVE* made = IOEVE_Create();
    IOEVE e = *made;
    IOEVE_Free(made);
    return e;
}

inline void Post(const IOEVE& e, uint32_t message)
{
    IOEVE* copy = IOEVE_Create();
    *copy = e;
    copy->message = message;
    MTX_QLIST_Put(App.eventQueue, copy, MAIN_EVENT_SIZE);
}

inline void Click(int16_t x, int16_t y)
{
    IOEVE e = Blank();
    e.kind.Set(IOEVE_MOUSE | IOEVE_POSITION);
    e.buttons.Set(kLeftDown);
    e.x = static_cast<uint16_t>(x);
    e.y = static_cast<uint16_t>(y);
    Post(e, 0x201);
}

inline void Key(uint16_t c)
{
    IOEVE e = Blank();
    e.kind.Set(IOEVE_CHAR);
    e.character = c;
    Post(e, 0x102);
}

inline void Type(const char* text)
{
    for (const char* p = text; *p; ++p) Key(static_cast<uint8_t>(*p));
}

// The screen the menu shows, by its class.
inline std::string Kind(ScreenNetBase* screen)
{
    if (dynamic_cast<ScreenChooseMode*>(screen)) return "mode";
    if (dynamic_cast<ScreenServerMap*>(screen)) return "map";
    if (dynamic_cast<ScreenClientConfig*>(screen)) return "join";
    if (dynamic_cast<ScreenTroops*>(screen)) return "troops";
    if (dynamic_cast<ScreenLobby*>(screen)) return "lobby";
    return "?";
}

// A menu the test plays: after every drawing pass it calls the script with the current screen,
// its pass number on that screen (0 on the first) and the menu; the script posts input.
class ScriptedMenu : public NET_MENU {
public:
    using Script = std::function<void(ScreenNetBase*, int pass)>;
    explicit ScriptedMenu(Script s) : script(std::move(s)) {}

    void Draw() override
    {
        NET_MENU::Draw();
        ScreenNetBase* screen = GetScreen();
        if (!screen) return;
        if (GetScreenNumber() != last) {
            last = GetScreenNumber();
            pass = 0;
            trace.push_back(Kind(screen));
            // A menu that goes round its screens without end is left as the closing window would.
            if (trace.size() > 20) {
                App.flags.SetFlags(APP_FLAG_LEAVE);
                stalled = true;
                return;
            }
        } else {
            ++pass;
        }
        // A script that stalls ends the run instead of hanging the test.
        if (pass > 2000) {
            GlobalData->SetFlowCommand(FLOW_LEAVE);
            stalled = true;
            return;
        }
        if (script) script(screen, pass);
    }

    Script script;
    uint32_t last = 0;
    int pass = 0;
    bool stalled = false;
    std::vector<std::string> trace;
};

// With NETMENU_SHOTS set to a directory, the visible screen is saved there as NAME.bmp (to look
// at the screens).
inline void Shot(const char* name)
{
    const char* dir = std::getenv("NETMENU_SHOTS");
    if (dir) plat::SaveVisibleScreen((std::string(dir) + "/" + name + ".bmp").c_str());
}

inline uint16_t Screen(int x, int y) { return testsupport::PixelAt(*App.gfx->drawScreen, x, y); }

// The in-game fixture's global data, with the fonts the screens write in.
class NetMenuTest : public testsupport::OngameEnvTest {
protected:
    void SetUp() override
    {
        testsupport::OngameEnvTest::SetUp();
        // Headless, the display has no window: the fonts are described with the screen's context.
        if (!App.gfx->windowDC) App.gfx->windowDC = screenDC_ = plat::GetDC(nullptr);
        fontSystem_ = InitSystem(App.gfx, 16);
        ASSERT_NE(nullptr, fontSystem_);
        delete GlobalData->fonts;
        GlobalData->fonts = new GLOBAL_TXT(nullptr);
        ASSERT_EQ(1, GlobalData->fonts->IsInitialised());
    }
    void TearDown() override
    {
        App.flags.ClearFlags(APP_FLAG_LEAVE);
        delete GlobalData->station;
        GlobalData->station = nullptr;
        delete GlobalData->fonts;
        GlobalData->fonts = nullptr;
        if (fontSystem_) RemoveSystem(fontSystem_);
        if (screenDC_) {
            App.gfx->windowDC = nullptr;
            plat::ReleaseDC(nullptr, screenDC_);
        }
        testsupport::OngameEnvTest::TearDown();
    }
    FONT_SYSTEM* fontSystem_ = nullptr;
    plat::DC* screenDC_ = nullptr;
    GFXOBJ16_SURFACE* Target() { return App.gfx->drawScreen; }
};

}  // namespace netmenutest
