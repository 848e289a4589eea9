// The whole road of a campaign through the program, headless and on the test clock, driven by
// posted clicks as a player gives them: "Neues Spiel", the campaign's introduction ("sin"), the
// campaign map, the first place and "Start", the briefing ("int"), the demo mission, the
// debriefing ("out") and the campaign map again with the next place open. The mission itself is
// played by a player at the in-game screen who clicks unit icons, attack and move markers toward
// the enemy's command bunker and the end-turn button until the bunker falls. A second run changes
// the mission group with + and - and walks all missions of both demo campaigns (each mission ends
// as won at its first pass, the first with a unit of the group damaged) to the end pictures and
// back to the main menu, counting the player's units, the reserve and the stock in each mission.
// A third run loses the first mission to the computer in the computer's turn, the player only
// ending turns and closing requesters, and goes on over the campaign map (saved there) into the
// mission again with the whole group.
// The screens are told apart by their pictures in the demo data; every run ends with the memory
// report clean.
#include "computer.h"
#include "mainwin.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <unistd.h>

#include "action.h"
#include "bigmap.h"
#include "blmem.h"
#include "clickit.h"
#include "display.h"
#include "e2egame.h"
#include "e2etest.h"
#include "gamefeld.h"
#include "globdata.h"
#include "gauge.h"
#include "hit.h"
#include "itemctrl.h"
#include "location.h"
#include "mainprg.h"
#include "map.h"
#include "objctrl.h"
#include "ongame.h"
#include "ongameaccess.h"
#include "ptime.h"
#include "requestr.h"
#include "savegame.h"
#include "select.h"
#include "skplayer.h"
#include "testsupport.h"
#include "unit.h"
#include "unitlist.h"
#include "unitview.h"
#include "window.h"
#include "winmsg.h"

namespace {

using testsupport::ChildEnd;
using testsupport::Contains;
using testsupport::Picture;
using testsupport::ReadFile;
using testsupport::TempDir;

std::string g_dir;

// Written whole and renamed into place, so that a reader never finds half a file.
void Note(const std::string& text)
{
    const std::string temp = g_dir + "/probe.tmp";
    if (FILE* f = std::fopen(temp.c_str(), "w")) {
        std::fputs(text.c_str(), f);
        std::fclose(f);
        std::rename(temp.c_str(), (g_dir + "/probe.txt").c_str());
    }
}

// ---- the player at the in-game screen (game thread) -------------------------------------------

constexpr uint32_t kAircraft = 103, kBunker = 1004;
constexpr int32_t kMapLeft = 7, kMapTop = 7, kMapRight = 487, kMapBottom = 435;
constexpr int32_t kIconBarX = 8, kIconBarY = 440;
constexpr uint16_t kEndTurnButton = 31;

void Send(uint32_t message, plat::WPARAM wParam, int32_t x, int32_t y)
{
    MainWndProc(nullptr, message, wParam, plat::MakeLParam(uint32_t(x) & 0xFFFFu, uint32_t(y) & 0xFFFFu));
}

void Click(int32_t x, int32_t y)
{
    Send(plat::WM_MOUSEMOVE, 0, x, y);
    Send(plat::WM_LBUTTONDOWN, plat::MK_LBUTTON, x, y);
    Send(plat::WM_LBUTTONUP, 0, x, y);
}

UNIT* FindUnit(uint32_t tag)
{
    for (int16_t p = 0; p < SKPLAYER_SLOTS; ++p) {
        UNIT_LIST* list = GlobalData->playerCtrl->GetPlayer(p)->GetUnitList();
        for (UNIT* u = list ? list->FirstUnit() : nullptr; u; u = list->NextUnit(u))
            if (u->GetTag() == tag) return u;
    }
    return nullptr;
}

bool Alive(UNIT* unit)
{
    return unit && unit->GetAction() && !unit->GetAction()->IsDestroyed() && unit->GetView() &&
           (unit->GetCell() >= 0 || unit->GetView()->IsAir());
}

// Mission 1 played by clicks, as the in-game play tests play it: each turn every unit of the
// player in turn is chosen by its icon and fires at the enemy's command bunker when an attack
// marker shows it (the aircraft strikes at the marker nearest to it), or else drives to the move
// marker nearest to it, until it can do neither; then the turn ends. The other side is a second
// person at the station who only ends its turns. Every requester that takes input is read and
// closed with Esc.
class ClickingPlayer : public ONGAME {
public:
    using ONGAME::ONGAME;
    void Tick() override
    {
        ONGAME::Tick();
        if (++pass_ % 4 != 0) return;   // the posted input is dispatched on the next passes
        GLOBALDATA_BASE* g = GlobalData;
        if (pass_ == 4) g->playerCtrl->GetPlayer(1)->ClearComputer();
        if (g->requester) {
            gate = 1;
            if (!g->requester->IgnoresInput()) MainWndProc(nullptr, plat::WM_CHAR, 27, 0);
            return;
        }
        gate = 2;
        if (g->GetFlowCommand() != 0 || !CanUserAct()) return;
        UNIT_LIST* units = g->currentPlayer->GetUnitList();
        if (!units->AllUnitsIdle()) return;
        if (g->currentPlayer != g->playerCtrl->GetPlayer(0)) {
            EndTurn();   // the other person only ends its turns
            return;
        }
        gate = 3;
        UNIT* bunker = FindUnit(kBunker);
        if (!Alive(bunker)) return;   // the aims see it on their timer
        if (refill_) {
            queue_.clear();
            if (Alive(FindUnit(kAircraft))) queue_.push_back(kAircraft);
            for (UNIT* u = units->FirstUnit(); u; u = units->NextUnit(u))
                if (Alive(u) && !u->GetView()->IsAir()) queue_.push_back(u->GetTag());
            refill_ = false;
            orders_ = 0;
            selectTries_ = 0;
        }
        if (queue_.empty()) {
            EndTurn();
            return;
        }
        gate = 4;
        UNIT* unit = FindUnit(queue_.front());
        if (!Alive(unit) || orders_ >= 6 || selectTries_ > 3) {
            NextUnit();
            return;
        }
        if (GetSelect()->GetSelectedObject() != unit->GetView() || GetSelect()->GetSelectState() != 1) {
            int16_t slot = -1;
            for (int16_t i = 0; i < UNITLIST_BAR_POSITIONS && slot < 0; ++i)
                if (units->GetIconBarUnit(i) == unit) slot = i;
            if (slot < 0) {
                NextUnit();
                return;
            }
            Click(kIconBarX + slot * UNITLIST_BAR_STEP + UNITLIST_BAR_STEP / 2, kIconBarY + UNITLIST_BAR_STEP / 2);
            ++selectTries_;
            return;
        }
        gate = 5;
        const bool air = unit->GetView()->IsAir();
        OBJ_BASE* chosen = Nearest(GAME_OBJ::KIND_MARKER_ATTACK, bunker->GetCell(), air ? 1 << 30 : 1, false);
        if (!chosen && !air)
            chosen = Nearest(GAME_OBJ::KIND_MARKER_MOVE, bunker->GetCell(),
                             GetGamefeld()->CellDistance(unit->GetCell(), bunker->GetCell()), true);
        if (!chosen) {
            NextUnit();
            return;
        }
        int32_t x = 0, y = 0;
        if (!OnScreen(chosen, &x, &y)) {
            if (!scrolling_ || ++scrollTicks_ <= 100) {
                // Scrolled into view with the pointer at the screen's edge.
                Send(plat::WM_MOUSEMOVE, 0, x < kMapLeft ? 0 : (x >= kMapRight ? 639 : 320),
                     y < kMapTop ? 0 : (y >= kMapBottom ? 479 : 240));
                scrolling_ = true;
                gate = 6;
                return;
            }
            // Scrolled as far as it goes: a point inside the map's part of the screen will do.
            Send(plat::WM_MOUSEMOVE, 0, 320, 240);
            scrolling_ = false;
            scrollTicks_ = 0;
            if (!(x >= kMapLeft && x < kMapRight && y >= kMapTop && y < kMapBottom)) {
                NextUnit();
                return;
            }
        } else if (scrolling_) {
            Send(plat::WM_MOUSEMOVE, 0, 320, 240);
            scrolling_ = false;
            scrollTicks_ = 0;
            return;
        }
        Click(x, y);
        ++orders_;
        selectTries_ = 0;
        if (chosen->game_obj->GetKind() == GAME_OBJ::KIND_MARKER_ATTACK) ++strikes;
    }
    static std::atomic<int> strikes;
    static std::atomic<int> gate;
    static std::atomic<int> turns;

private:
    void NextUnit()
    {
        if (!queue_.empty()) queue_.erase(queue_.begin());
        orders_ = 0;
        selectTries_ = 0;
    }
    void EndTurn()
    {
        for (uint32_t i = 0; i < (BUTTONS_ONGAME_PANEL.count & 0xFFFFu); ++i) {
            const CLICKIT_RECORD& b = BUTTONS_ONGAME_PANEL.records[i];
            if (b.id == kEndTurnButton) Click(b.x + b.width / 2, b.y + b.height / 2);
        }
        refill_ = true;
        ++turns;
    }
    // The live marker of the kind nearest to the cell, closer than `within` cells; with
    // `visible` only one on the screen.
    OBJ_BASE* Nearest(int16_t kind, int32_t cell, int within, bool visible)
    {
        OBJ_BASE* chosen = nullptr;
        int best = within;
        for (LIST_NODE* n = GlobalData->objCtrl->GetList()->GetHead(); n; n = n->GetNext()) {
            OBJ_BASE* o = static_cast<OBJ_BASE*>(n);
            if (!o->game_obj || o->IsKilled() || !(o->GetState() & OBJ_CLICKABLE) || o->game_obj->GetKind() != kind)
                continue;
            int32_t x, y;
            if (visible && !OnScreen(o, &x, &y)) continue;
            const int d = GetGamefeld()->CellDistance(CellOf(o), cell);
            if (d < best) best = d, chosen = o;
        }
        return chosen;
    }
    int32_t CellOf(OBJ_BASE* o)
    {
        RECTANGLE b;
        o->GetBounds(&b);
        return PixelToCell(o->GetX() + b.x + b.W() / 2, o->GetY() + b.y + b.H() / 2);
    }
    bool OnScreen(OBJ_BASE* o, int32_t* x, int32_t* y)
    {
        RECTANGLE b;
        o->GetBounds(&b);
        *x = o->GetX() + b.x + b.W() / 2 - GetMap()->GetScrollX() - GetMap()->GetFineX() + kMapLeft;
        *y = o->GetY() + b.y + b.H() / 2 - GetMap()->GetScrollY() - GetMap()->GetFineY() + kMapTop;
        return *x >= kMapLeft + 8 && *x < kMapRight - 8 && *y >= kMapTop + 8 && *y < kMapBottom - 8;
    }
    int pass_ = 0;
    std::vector<uint32_t> queue_;
    bool refill_ = true;
    int orders_ = 0;
    int selectTries_ = 0;
    bool scrolling_ = false;
    int scrollTicks_ = 0;
};
std::atomic<int> ClickingPlayer::strikes{0};
std::atomic<int> ClickingPlayer::gate{0};
std::atomic<int> ClickingPlayer::turns{0};

// The unit of the mission group that the first mission damages.
constexpr uint32_t kDamaged = 3;

// One line per mission: player 0's units (tag/type, by tag), the structure of the damaged unit
// ("-" without it), the store's reserve (tags) and the number of items in player 0's stock; the
// first mission damages the unit before the line is written.
void NoteForces(bool damage)
{
    GLOBALDATA_BASE* g = GlobalData;
    SK_PLAYER* player = g->playerCtrl->GetPlayer(0);
    std::map<uint32_t, int16_t> units;
    UNIT* damaged = nullptr;
    for (UNIT* u = player->GetUnitList()->FirstUnit(); u; u = player->GetUnitList()->NextUnit(u)) {
        if (u->IsDeployed()) units[u->GetTag()] = u->GetType();
        if (u->GetTag() == kDamaged) damaged = u;
    }
    if (damage && damaged) {
        HIT_RECORD hit = {};
        hit.power[DAMAGE_FRAME] = 30;
        damaged->GetAction()->ApplyDamage(nullptr, &hit);
    }
    std::ostringstream line;
    for (const auto& [tag, type] : units) line << tag << "/" << type << " ";
    line << "| " << (damaged ? std::to_string(damaged->GetAction()->GetStructure()->GetPercent()) : "-") << " | r";
    const uint8_t* store = reinterpret_cast<const uint8_t*>(g->store);
    const int reserve = store[STORE_OFS_RESERVE_COUNT] | (store[STORE_OFS_RESERVE_COUNT + 1] << 8);
    for (int i = 0; i < reserve; ++i) {
        const uint8_t* tag = store + STORE_OFS_RESERVE + size_t(i) * UNIT_SAVE_RECORD_SIZE + 0x0C;
        line << " " << (tag[0] | (tag[1] << 8) | (tag[2] << 16) | (uint32_t(tag[3]) << 24));
    }
    int stock = 0;
    for (int16_t t = 0; t < ITEMCTRL_TYPES; ++t) stock += g->itemCtrl->GetStockCount(player, t);
    line << " | s " << stock << "\n";
    if (FILE* f = std::fopen((g_dir + "/forces.txt").c_str(), "a")) {
        std::fputs(line.str().c_str(), f);
        std::fclose(f);
    }
}

// Whether the first mission damages its unit (set by each test before the program starts).
bool g_damageFirst = true;

// Every mission ends as won at its first pass, as the aims end it.
class WinningAtOnce : public ONGAME {
public:
    using ONGAME::ONGAME;
    void Tick() override
    {
        ONGAME::Tick();
        GLOBALDATA_BASE* g = GlobalData;
        if (!done_ && !g->requester && g->GetFlowCommand() == 0) {
            NoteForces(missions_++ == 0 && g_damageFirst);
            g->SetFlowCommand(FLOW_WON);
            done_ = true;
        }
    }

private:
    bool done_ = false;
    static int missions_;
};
int WinningAtOnce::missions_ = 0;

// The player who only ends turns: each requester that takes input is closed with Esc (as its OK
// closes it), each of the player's turns ended with the end-turn button once the units stand
// still. The lost message is read for a minute of game time first. Each mission's forces are
// noted at its start; the decision is noted with whether it came in the computer's turn and the
// turn counter then, and the counter is noted again at every later pass.
class EndingTurns : public ONGAME {
public:
    using ONGAME::ONGAME;
    void Tick() override
    {
        GLOBALDATA_BASE* g = GlobalData;
        const bool computerBefore = IsComputerTurn() != 0;
        Decided(lastComputer_);   // in the flow's handling since the last pass
        ONGAME::Tick();
        Decided(computerBefore);
        lastComputer_ = IsComputerTurn() != 0;
        if (decidedAt_ != 0) {
            const int16_t turns = g->playerCtrl->GetCurrentIndex();
            if (turns != lastTurns_) {
                lastTurns_ = turns;
                Note("end.txt", decision_ + " " + std::to_string(turns));
            }
        }
        if (++pass_ % 4 != 0) return;
        if (pass_ == 4) NoteForces(false);
        if (g->requester) {
            if (g->requester->IgnoresInput()) return;
            if (decidedAt_ != 0 && plat::GetTickCount() - decidedAt_ < 60000) return;
            MainWndProc(nullptr, plat::WM_CHAR, 27, 0);
            return;
        }
        if (g->GetFlowCommand() != 0 || !CanUserAct() || g->currentPlayer != g->playerCtrl->GetPlayer(0)) return;
        if (!g->currentPlayer->GetUnitList()->AllUnitsIdle()) return;
        for (uint32_t i = 0; i < (BUTTONS_ONGAME_PANEL.count & 0xFFFFu); ++i) {
            const CLICKIT_RECORD& b = BUTTONS_ONGAME_PANEL.records[i];
            if (b.id == kEndTurnButton) Click(b.x + b.width / 2, b.y + b.height / 2);
        }
    }

private:
    void Decided(bool inComputersTurn)
    {
        const int16_t result = OngameTestAccess::result(this);
        if (decidedAt_ != 0 || result == ONGAME_PLAYING) return;
        decidedAt_ = plat::GetTickCount() | 1u;
        lastTurns_ = GlobalData->playerCtrl->GetCurrentIndex();
        decision_ = std::string(result == ONGAME_RESULT_LOST ? "lost" : "won") +
                    (inComputersTurn ? " computer " : " player ") + std::to_string(lastTurns_);
        Note("end.txt", decision_ + " " + std::to_string(lastTurns_));
    }
    static void Note(const std::string& name, const std::string& text)
    {
        const std::string temp = g_dir + "/" + name + ".tmp";
        if (FILE* f = std::fopen(temp.c_str(), "w")) {
            std::fputs(text.c_str(), f);
            std::fclose(f);
            std::rename(temp.c_str(), (g_dir + "/" + name).c_str());
        }
    }
    int pass_ = 0;
    bool lastComputer_ = false;
    uint32_t decidedAt_ = 0;
    int16_t lastTurns_ = 0;
    std::string decision_;
};

std::atomic<int> g_missions{0};

template <class T>
SCREEN_BASE* Factory(GFXOBJ16_SURFACE* background, int16_t mission, int16_t how, int16_t* ready)
{
    ++g_missions;
    return testsupport::MakeOngameScreen<T>(background, mission, how, ready);
}

// ---- the probe: what the screen shows, and the player's clicks outside the mission ---------------

enum StoryId { kSin100, kSin101, kInt1, kInt2, kInt3, kOut1, kOut2, kOut3, kInt7, kOut7, kStories };
struct Pictures {
    Picture menu, sidePanel, mapPanel, dirreq, credits;
    Picture story[kStories];
};
const char* const kStoryFiles[kStories] = {"sin100", "sin101", "int001", "int002", "int003",
                                           "out001", "out002", "out003", "int007", "out007"};

// Most of a grid of points inside the rectangle show the picture.
bool Shows(const plat::ScreenShot& shot, const Picture& p, int x0, int y0, int x1, int y1)
{
    int same = 0, all = 0;
    for (int y = y0; y < y1; y += 13)
        for (int x = x0; x < x1; x += 17, ++all) same += shot.At(x, y) == p.At(x, y);
    return all > 0 && same * 10 >= all * 9;
}

// A story page: the points of the whole picture where its page differs from another page (the
// pages share their sky and hills) nearly all show it.
bool IsStory(const plat::ScreenShot& s, const Pictures& p, int id)
{
    int same = 0, all = 0;
    for (int y = 2; y < 480; y += 5)
        for (int x = 2; x < 640; x += 5) {
            const uint16_t mine = p.story[id].At(x, y);
            bool differs = false;
            for (int other = 0; other < kStories && !differs; ++other) differs = other != id && p.story[other].At(x, y) != mine;
            if (!differs) continue;
            ++all;
            same += s.At(x, y) == mine;
        }
    return all > 0 && same * 10 >= all * 9;
}
bool IsMap(const plat::ScreenShot& s, const Pictures& p)
{
    // The side panel's frame: the top edge and the right-hand column.
    return Shows(s, p.mapPanel, 0, 0, 640, 4) && Shows(s, p.mapPanel, 636, 0, 640, 480);
}
bool IsMission(const plat::ScreenShot& s, const Pictures& p) { return Shows(s, p.sidePanel, 0, 0, 487, 5); }

// The program's window, once the program has made it.
plat::HWND AwaitWindow()
{
    plat::HWND window = nullptr;
    while (!(window = __atomic_load_n(&App.window, __ATOMIC_ACQUIRE))) std::this_thread::yield();
    return window;
}

// The middle of a button of the campaign map's panel.
void ButtonMiddle(uint16_t id, int* x, int* y)
{
    for (uint32_t i = 0; i < (BUTTONS_BIG_MAP.count & 0xFFFFu); ++i) {
        const CLICKIT_RECORD& b = BUTTONS_BIG_MAP.records[i];
        if (b.id == id) *x = b.x + b.width / 2, *y = b.y + b.height / 2;
    }
}

// The back arrow of a briefing.
constexpr int kStoryBackClick[2] = {585 + 32, 109 + 32};

class Road {
public:
    Road(plat::HWND window, const Pictures& p) : window_(window), p_(p) {}
    // Waits for the screen (`seconds` of real time at most) and notes its name. Every frame is
    // looked at, the program held to the frames read: a screen that shows for a while only (the
    // end pictures) is not missed however late this thread runs. The program's clock runs on
    // while the program waits for this thread, so it cannot bound the wait.
    bool Await(const std::function<bool(const plat::ScreenShot&)>& is, const char* name, int seconds = 60)
    {
        testsupport::FrameWatch watch;
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
        while (std::chrono::steady_clock::now() < end) {
            if (!watch.Next(&shot) || shot.width != 640 || shot.height != 480) continue;
            if (is(shot)) {
                seen += std::string(name) + " ";
                Note(seen);
                return true;
            }
        }
        if (!plat::ReadVisibleScreen(&shot) || shot.width != 640 || shot.height != 480) shot = plat::ScreenShot{};
        seen += std::string("no-") + name + "(" + (shot.width > 0 ? Name(shot) : "nothing") + ")";
        Note(seen);
        return false;
    }
    // Waits while the screen shows it (`seconds` of real time at most), looking now and then
    // without holding the program: for a screen that stays until its player is done, such as a
    // mission played at the in-game screen, where holding the program to every frame read would
    // make it many times slower on a busy machine. True once it shows something else.
    bool While(const std::function<bool(const plat::ScreenShot&)>& is, int seconds)
    {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
        while (std::chrono::steady_clock::now() < end) {
            if (plat::ReadVisibleScreen(&shot) && shot.width == 640 && shot.height == 480 && !is(shot)) return true;
            usleep(20000);
        }
        return false;
    }
    // Whether the screen shows it now.
    bool Now(const std::function<bool(const plat::ScreenShot&)>& is)
    {
        return plat::ReadVisibleScreen(&shot) && shot.width == 640 && shot.height == 480 && is(shot);
    }
    bool Story(int id, const char* name, int seconds = 60)
    {
        if (!Await([&](const plat::ScreenShot& s) { return IsStory(s, p_, id); }, name, seconds)) return false;
        testsupport::WaitTicks(500);
        testsupport::ClickAt(window_, testsupport::kStoryOnClick.x, testsupport::kStoryOnClick.y);
        return true;
    }
    bool Map(const char* name) { return Await([&](const plat::ScreenShot& s) { return IsMap(s, p_); }, name); }
    // The map, and whether its panel shows a chosen place ("place") or the side panel bare ("bare").
    bool MapPanel()
    {
        if (!Map("map")) return false;
        const bool bare = Shows(shot, p_.mapPanel, LOCATION_PANEL_X, LOCATION_PANEL_Y, LOCATION_PANEL_X + LOCATION_PANEL_W,
                                LOCATION_PANEL_Y + LOCATION_PANEL_H);
        seen += bare ? "bare " : "place ";
        Note(seen);
        return true;
    }
    // From the main menu through "Neues Spiel" and on through the first campaign's introduction.
    bool NewGame()
    {
        if (!Await([&](const plat::ScreenShot& s) { return Shows(s, p_.menu, 0, 0, 640, 480); }, "menu")) return false;
        testsupport::ClickAt(window_, testsupport::kNewGameClick.x, testsupport::kNewGameClick.y);
        return Story(kSin100, "sin");
    }
    // A click on the screen after a short wait.
    void Click(int x, int y)
    {
        testsupport::WaitTicks(500);
        testsupport::ClickAt(window_, x, y);
    }
    // The reserve's first unit (the grid's first) into the group with +, the group's second unit
    // (the bar's second) out with -.
    void Arrange()
    {
        int plus[2] = {0, 0}, minus[2] = {0, 0};
        ButtonMiddle(4, &plus[0], &plus[1]);
        ButtonMiddle(5, &minus[0], &minus[1]);
        Click(BIGMAP_GRID_X + UNITLIST_GRID_DX / 2, BIGMAP_GRID_Y + UNITLIST_GRID_DY / 2);
        Click(plus[0], plus[1]);
        Click(int(BIGMAP_ICONBAR_X) + UNITLIST_BAR_STEP + UNITLIST_BAR_STEP / 2,
              int(BIGMAP_ICONBAR_Y) + UNITLIST_BAR_STEP / 2);
        Click(minus[0], minus[1]);
    }
    // The briefing left with its back arrow.
    bool BackFrom(int id, const char* name)
    {
        if (!Await([&](const plat::ScreenShot& s) { return IsStory(s, p_, id); }, name)) return false;
        Click(kStoryBackClick[0], kStoryBackClick[1]);
        return true;
    }
    // A place chosen and its mission started.
    void Start(int x, int y)
    {
        testsupport::WaitTicks(500);
        testsupport::ClickAt(window_, x, y);
        testsupport::WaitTicks(500);
        testsupport::ClickAt(window_, testsupport::kStartClick.x, testsupport::kStartClick.y);
    }
    plat::HWND Window() const { return window_; }
    plat::ScreenShot shot;
    std::string seen;

private:
    // What the screen shows instead, for the failure's message.
    std::string Name(const plat::ScreenShot& s)
    {
        if (IsMap(s, p_)) return "map";
        if (IsMission(s, p_)) return "mission";
        if (Shows(s, p_.menu, 0, 0, 640, 480)) return "menu";
        for (int i = 0; i < kStories; ++i)
            if (IsStory(s, p_, i)) return kStoryFiles[i];
        return "unknown";
    }
    plat::HWND window_;
    const Pictures& p_;
};

// A probe: the road walked on the program's window, then the program asked to end. It sets the
// leave bit as a close of the window does, and the window side closes once the game thread has
// ended: a close would give the game thread a bounded wait on the test clock to free the
// game, which the waiting thread runs through in a quarter of a second of real time however
// little of it a loaded machine gives the game thread.
void Walk(const Pictures& p, const std::function<void(Road&)>& run)
{
    const plat::HWND window = AwaitWindow();
    Road road(window, p);
    run(road);
    testsupport::WaitTicks(1000);
    App.flags.SetFlags(APP_FLAG_LEAVE);
}

// Places' middles on the screen: campaign 100's three, campaign 101's one.
constexpr int kPlace[3][2] = {{171, 350}, {381, 230}, {431, 74}};
constexpr int kPlace101[2] = {311, 270};
// "Spiel laden" on the main menu.
constexpr int kLoadGameClick[2] = {450, 225};

// The pixels of a place's box on the screen, for telling whether a place shows there.
std::vector<uint16_t> Box(const plat::ScreenShot& s, int cx, int cy)
{
    std::vector<uint16_t> v;
    for (int y = cy - 30; y <= cy + 30; y += 6)
        for (int x = cx - 30; x <= cx + 30; x += 6) v.push_back(s.At(x, y));
    return v;
}

void PlayedProbe(Pictures p)
{
    Walk(p, [&](Road& road) {
        if (!road.NewGame() || !road.Map("map")) return;
        const std::vector<uint16_t> closed = Box(road.shot, kPlace[1][0], kPlace[1][1]);
        road.Start(kPlace[0][0], kPlace[0][1]);
        if (!road.Story(kInt1, "int")) return;
        if (!road.Await([&](const plat::ScreenShot& s) { return IsMission(s, p); }, "mission")) return;
        // The mission takes its turns: five minutes at most.
        if (!road.While([&](const plat::ScreenShot& s) { return IsMission(s, p); }, 300) || !road.Story(kOut1, "out")) {
            road.seen += " shots " + std::to_string(ClickingPlayer::strikes.load()) + " turns " +
                         std::to_string(ClickingPlayer::turns.load()) + " at " +
                         std::to_string(ClickingPlayer::gate.load());
            Note(road.seen);
            return;
        }
        if (!road.Map("map")) return;
        testsupport::WaitTicks(1000);
        plat::ReadVisibleScreen(&road.shot);
        road.seen += Box(road.shot, kPlace[1][0], kPlace[1][1]) != closed ? "open" : "closed";
        Note(road.seen);
    });
}

void EndProbe(Pictures p)
{
    Walk(p, [&](Road& road) {
        if (!road.NewGame()) return;
        const int ints[3] = {kInt1, kInt2, kInt3}, outs[3] = {kOut1, kOut2, kOut3};
        for (int m = 0; m < 3; ++m) {
            if (!road.Map("map")) return;
            if (m == 0) road.Arrange();
            road.Start(kPlace[m][0], kPlace[m][1]);
            if (!road.Story(ints[m], "int") || !road.Story(outs[m], "out")) return;
        }
        // The next campaign's introduction comes from the campaign map's set-up.
        if (!road.Story(kSin101, "sin") || !road.Map("map")) return;
        road.Start(kPlace101[0], kPlace101[1]);
        if (!road.Story(kInt7, "int") || !road.Story(kOut7, "out")) return;
        if (!road.Await([&](const plat::ScreenShot& s) { return Shows(s, p.dirreq, 0, 0, 640, 480); }, "end")) return;
        if (!road.Await([&](const plat::ScreenShot& s) { return Shows(s, p.credits, 0, 0, 640, 480); }, "credits"))
            return;
        road.Await([&](const plat::ScreenShot& s) { return Shows(s, p.menu, 0, 0, 640, 480); }, "menu");
    });
}

// On the map the group is arranged with + and -, a place chosen and started; the briefing is
// left with its back arrow, and on the map that comes back Start alone (the place still chosen)
// and on through the briefing starts the mission with the group as arranged. First on the map of a
// new campaign, then on the map after that mission (the second place).
void BackProbe(Pictures p)
{
    Walk(p, [&](Road& road) {
        if (!road.NewGame()) return;
        const int ints[2] = {kInt1, kInt2}, outs[2] = {kOut1, kOut2};
        for (int m = 0; m < 2; ++m) {
            if (!road.MapPanel()) return;
            road.Arrange();
            road.Start(kPlace[m][0], kPlace[m][1]);
            if (!road.BackFrom(ints[m], "int-back") || !road.MapPanel()) return;
            road.Click(testsupport::kStartClick.x, testsupport::kStartClick.y);
            if (!road.Story(ints[m], "int") || !road.Story(outs[m], "out")) return;
        }
        road.MapPanel();
    });
}

// The same with a campaign-map save loaded at the main menu ("Spiel laden", Enter in the
// requester).
void LoadedBackProbe(Pictures p)
{
    Walk(p, [&](Road& road) {
        auto menu = [&](const plat::ScreenShot& s) { return Shows(s, p.menu, 0, 0, 640, 480); };
        auto map = [&](const plat::ScreenShot& s) { return IsMap(s, p); };
        if (!road.Await(menu, "menu")) return;
        // The requester opens on the game thread's next passes, later on a busy machine: it is
        // answered with Enter (which the map coming meanwhile ignores) while something covers the
        // main menu, until the map comes; "Spiel laden" again only when the menu still shows whole
        // long after the last click on it.
        uint32_t loadClicked = 0;
        for (int tries = 0; tries < 120 && !road.Now(map); ++tries) {
            if (!road.Now(menu)) {
                plat::InjectKey(road.Window(), plat::VK_RETURN, true);
                plat::InjectKey(road.Window(), plat::VK_RETURN, false);
            } else if (tries == 0 || plat::GetTickCount() - loadClicked > 10000) {
                testsupport::ClickAt(road.Window(), kLoadGameClick[0], kLoadGameClick[1]);
                loadClicked = plat::GetTickCount();
            }
            testsupport::WaitTicks(1000);
        }
        if (!road.MapPanel()) return;
        road.Arrange();
        road.Start(kPlace[0][0], kPlace[0][1]);
        if (!road.BackFrom(kInt1, "int-back") || !road.MapPanel()) return;
        road.Click(testsupport::kStartClick.x, testsupport::kStartClick.y);
        if (!road.Story(kInt1, "int") || !road.Story(kOut1, "out")) return;
        road.MapPanel();
    });
}

// The campaign map's unit icon bar and reserve grid as the screen shows them.
std::vector<uint16_t> Troops(const plat::ScreenShot& s)
{
    std::vector<uint16_t> v;
    const int barX = BIGMAP_ICONBAR_X, barY = BIGMAP_ICONBAR_Y, gridX = BIGMAP_GRID_X, gridY = BIGMAP_GRID_Y;
    for (int y = barY; y < barY + int(UNITLIST_BAR_STEP) && y < 480; ++y)
        for (int x = barX; x < barX + int(UNITLIST_BAR_POSITIONS) * int(UNITLIST_BAR_STEP); ++x) v.push_back(s.At(x, y));
    for (int y = gridY; y < gridY + int(UNITLIST_GRID_ROWS) * int(UNITLIST_GRID_DY); ++y)
        for (int x = gridX; x < gridX + int(UNITLIST_GRID_COLUMNS) * int(UNITLIST_GRID_DX); ++x) v.push_back(s.At(x, y));
    return v;
}

// The first mission played by a player who only ends turns until it is lost; on the campaign map
// that comes back the group and the reserve show as on the new campaign's map ("troops"), the map
// is saved with S and Enter in the requester, and Nordpass is started again.
void LostProbe(Pictures p)
{
    Walk(p, [&](Road& road) {
        if (!road.NewGame() || !road.Map("map")) return;
        testsupport::WaitTicks(1000);
        plat::ReadVisibleScreen(&road.shot);
        const std::vector<uint16_t> troops = Troops(road.shot);
        road.Start(testsupport::kFirstPlaceClick.x, testsupport::kFirstPlaceClick.y);
        if (!road.Story(kInt1, "int")) return;
        if (!road.Await([&](const plat::ScreenShot& s) { return IsMission(s, p); }, "mission")) return;
        // The mission takes its turns: an hour on the program's clock at most.
        if (!road.Await([&](const plat::ScreenShot& s) { return IsMap(s, p); }, "map", 3600000)) return;
        testsupport::WaitTicks(1000);
        plat::ReadVisibleScreen(&road.shot);
        road.seen += Troops(road.shot) == troops ? "troops " : "no-troops ";
        Note(road.seen);
        // S opens the save requester; Enter takes its name. An Enter that comes before the
        // requester is open is given again.
        plat::InjectKey(road.Window(), 'S', true, "s");
        plat::InjectKey(road.Window(), 'S', false);
        auto saved = [] { return ReadFile(g_dir + "/sk.SAV").size() == SAVEGAME_CAMPAIGN_FILE_SIZE; };
        for (int tries = 0; tries < 60 && !saved(); ++tries) {
            testsupport::WaitTicks(1000);
            if (saved()) break;
            plat::InjectKey(road.Window(), plat::VK_RETURN, true);
            plat::InjectKey(road.Window(), plat::VK_RETURN, false);
        }
        road.seen += saved() ? "saved " : "not-saved ";
        Note(road.seen);
        testsupport::WaitTicks(3000);
        road.Start(testsupport::kFirstPlaceClick.x, testsupport::kFirstPlaceClick.y);
        if (!road.Story(kInt1, "int")) return;
        if (!road.Await([&](const plat::ScreenShot& s) { return IsMission(s, p); }, "mission")) return;
        // The mission's forces are noted on its first passes.
        for (int tries = 0; tries < 120; ++tries) {
            std::istringstream lines(ReadFile(g_dir + "/forces.txt"));
            int n = 0;
            for (std::string line; std::getline(lines, line);) ++n;
            if (n >= 2) break;
            testsupport::WaitTicks(500);
        }
    });
}

void MakeDemo(const TempDir& dir, Pictures* p)
{
    testsupport::MakeDemoData(dir);
    if (testing::Test::HasFatalFailure()) return;
    p->menu = testsupport::BcfPicture(ReadFile(dir.file("gfx/mainpic.bcf")), 0);
    p->sidePanel = testsupport::BcfPicture(ReadFile(dir.file("gfx/mispic.bcf")), 0);
    p->mapPanel = testsupport::BcfPicture(ReadFile(dir.file("gfx/szepic.bcf")), 0);
    p->dirreq = testsupport::PictureAt(ReadFile(dir.file("gfx/dirreq.gro")), 0);
    p->credits = testsupport::PictureAt(ReadFile(dir.file("gfx/credits.gro")), 0);
    for (int i = 0; i < kStories; ++i) {
        p->story[i] = testsupport::PictureAt(ReadFile(dir.file(std::string("story/") + kStoryFiles[i] + ".gro")), 0);
        ASSERT_TRUE(p->story[i].Valid()) << kStoryFiles[i];
    }
    ASSERT_TRUE(p->menu.Valid() && p->sidePanel.Valid() && p->mapPanel.Valid() && p->dirreq.Valid() &&
                p->credits.Valid());
}

ChildEnd RunProgram(const TempDir& dir, const Pictures& p, MAINPRG_ONGAME_FACTORY factory, void (*probe)(Pictures),
                    int seconds)
{
    return testsupport::RunInChild(
        dir.path(),
        [&] {
            g_dir = dir.path();
            MainProgramOngameFactory = factory;
            OngameOpponentFactory = COMPUTER_Create;
            std::thread(probe, p).detach();
            return WinMain(nullptr, nullptr, "", plat::SW_SHOWNORMAL);
        },
        seconds);
}

void ExpectCleanEnd(const TempDir& dir, const ChildEnd& end)
{
    EXPECT_TRUE(end.exited);
    EXPECT_EQ(0, end.code);
    const std::string log = ReadFile(dir.file("LOGFILE.TXT"));
    const std::string gameLog = ReadFile(dir.file("GAMELOG.TXT"));
    EXPECT_FALSE(Contains(gameLog, "MainProgram: Cannot")) << gameLog;
    EXPECT_FALSE(Contains(gameLog, "init failed.")) << gameLog;
    EXPECT_FALSE(Contains(gameLog, "MAP_BASE::Init")) << gameLog;
    EXPECT_FALSE(Contains(log, "SZENARIO_BASE::GenerateSzenario")) << log;
    testsupport::ExpectGameFreed(log);
}

TEST(Campaign, NewGameBriefingAMissionWonByClicksDebriefingAndTheNextPlaceOpen)
{
    TempDir dir;
    Pictures p;
    MakeDemo(dir, &p);
    if (HasFatalFailure()) return;
    const ChildEnd end = RunProgram(dir, p, Factory<ClickingPlayer>, PlayedProbe, 400);
    ASSERT_FALSE(end.timedOut) << "the program did not end; probe: " << ReadFile(dir.file("probe.txt"));
    EXPECT_EQ("menu sin map int mission out map open", ReadFile(dir.file("probe.txt")));
    const std::string log = ReadFile(dir.file("LOGFILE.TXT"));
    // Winning the first place's mission opened the second place.
    EXPECT_TRUE(Contains(log, "MODIFY LOCATION: 1 TO status 4 ")) << log;
    ExpectCleanEnd(dir, end);
}

TEST(Campaign, AfterTheLastMissionOfTheLastCampaignTheEndPicturesAndTheMainMenu)
{
    TempDir dir;
    Pictures p;
    MakeDemo(dir, &p);
    if (HasFatalFailure()) return;
    g_damageFirst = true;
    const ChildEnd end = RunProgram(dir, p, Factory<WinningAtOnce>, EndProbe, 400);
    ASSERT_FALSE(end.timedOut) << "the program did not end; probe: " << ReadFile(dir.file("probe.txt"));
    EXPECT_EQ("menu sin map int out map int out map int out sin map int out end credits menu ",
              ReadFile(dir.file("probe.txt")));
    // The group changed on the map (the reserve's Pionierpanzer in, the Spähwagen out) and the
    // first mission's own units; each next place adds its own units to the survivors of the one
    // before, the unit damaged in the first mission keeps its damage, the reserve stays, and the
    // stock grows by each mission's. The second campaign brings its own troops; the stock stays, and
    // its mission's own units and items have tags of their own.
    std::istringstream forces(ReadFile(dir.file("forces.txt")));
    std::vector<std::string> lines;
    for (std::string line; std::getline(forces, line);) lines.push_back(line);
    ASSERT_EQ(4u, lines.size()) << ReadFile(dir.file("forces.txt"));
    const std::string damaged = lines[0].substr(lines[0].find("| ") + 2, lines[0].find(" | r") - lines[0].find("| ") - 2);
    EXPECT_NE("100", damaged);
    EXPECT_EQ("1/1 3/9 4/13 101/1 102/5 103/30 | " + damaged + " | r 2 | s 3", lines[0]);
    EXPECT_EQ("1/1 3/9 4/13 101/1 102/5 103/30 201/6 202/9 | " + damaged + " | r 2 | s 6", lines[1]);
    EXPECT_EQ("1/1 3/9 4/13 101/1 102/5 103/30 201/6 202/9 301/4 302/8 | " + damaged + " | r 2 | s 9", lines[2]);
    EXPECT_EQ("11/1 12/5 701/6 702/9 | - | r | s 12", lines[3]);
    ExpectCleanEnd(dir, end);
}

// Back from the briefing the campaign map is as the player left it: the group arranged with +
// and - (the reserve's Pionierpanzer in, the Spähwagen out) and the place chosen; Start then plays
// that group. On a new campaign's map and on the map after a mission.
TEST(Campaign, BackFromTheBriefingTheMapKeepsTheArrangedGroupAndThePlace)
{
    TempDir dir;
    Pictures p;
    MakeDemo(dir, &p);
    if (HasFatalFailure()) return;
    g_damageFirst = false;
    const ChildEnd end = RunProgram(dir, p, Factory<WinningAtOnce>, BackProbe, 400);
    ASSERT_FALSE(end.timedOut) << "the program did not end; probe: " << ReadFile(dir.file("probe.txt"));
    EXPECT_EQ("menu sin map bare int-back map place int out map bare int-back map place int out map bare ",
              ReadFile(dir.file("probe.txt")));
    // After the first mission the reserve's Spähwagen comes in and the bar's second unit (the
    // first mission's Spähwagen) goes out.
    EXPECT_EQ("1/1 3/9 4/13 101/1 102/5 103/30 | 0 | r 2 | s 3\n"
              "1/1 2/5 3/9 4/13 101/1 103/30 201/6 202/9 | 0 | r 102 | s 6\n",
              ReadFile(dir.file("forces.txt")));
    ExpectCleanEnd(dir, end);
}

// The same on the map of a campaign-map save loaded at the main menu (its group the first three
// units and the aircraft, the Pionierpanzer in reserve).
TEST(Campaign, BackFromTheBriefingTheMapOfALoadedSaveKeepsTheArrangedGroup)
{
    TempDir dir;
    Pictures p;
    MakeDemo(dir, &p);
    if (HasFatalFailure()) return;
    const std::string save = ReadFile(testsupport::SourceDir() + "/fuzz/corpus/loadgame/campaign_demo");
    ASSERT_EQ(SAVEGAME_CAMPAIGN_FILE_SIZE, save.size());
    if (FILE* f = std::fopen(dir.file("sk.sav").c_str(), "wb")) {
        std::fwrite(save.data(), 1, save.size(), f);
        std::fclose(f);
    }
    g_damageFirst = false;
    const ChildEnd end = RunProgram(dir, p, Factory<WinningAtOnce>, LoadedBackProbe, 400);
    ASSERT_FALSE(end.timedOut) << "the program did not end; probe: " << ReadFile(dir.file("probe.txt"));
    EXPECT_EQ("menu map bare int-back map place int out map bare ", ReadFile(dir.file("probe.txt")));
    EXPECT_EQ("1/1 3/9 4/13 5/30 101/1 102/5 103/30 | 0 | r 2 | s 3\n", ReadFile(dir.file("forces.txt")));
    ExpectCleanEnd(dir, end);
}

// A mission lost in the computer's turn keeps the campaign's troops: the player only ends turns
// and closes requesters until the computer decides the first mission in its turn; no turn starts
// after that. The campaign map shows the group and the reserve as before the mission, its save
// holds them (a group of 3, a reserve of 1), and the mission started again fields the whole group
// beside its own units with the same reserve and stock.
TEST(Campaign, AMissionLostInTheComputersTurnKeepsTheGroupAndTheReserve)
{
    TempDir dir;
    Pictures p;
    MakeDemo(dir, &p);
    if (HasFatalFailure()) return;
    const ChildEnd end = RunProgram(dir, p, Factory<EndingTurns>, LostProbe, 400);
    ASSERT_FALSE(end.timedOut) << "the program did not end; probe: " << ReadFile(dir.file("probe.txt"));
    EXPECT_EQ("menu sin map int mission map troops saved int mission ", ReadFile(dir.file("probe.txt")))
        << ReadFile(dir.file("end.txt"));
    // Lost in the computer's turn, and the turn counter did not move after that.
    const std::string decided = ReadFile(dir.file("end.txt"));
    char result[8] = {}, turn[12] = {};
    int at = -1, last = -2;
    ASSERT_EQ(4, std::sscanf(decided.c_str(), "%7s %11s %d %d", result, turn, &at, &last)) << decided;
    std::printf("[ NOTE     ] decided: %s\n", decided.c_str());
    EXPECT_STREQ("lost", result);
    EXPECT_STREQ("computer", turn);
    EXPECT_EQ(at, last) << decided;
    // The map's save: the group and the reserve.
    const std::string save = ReadFile(dir.file("sk.SAV"));
    ASSERT_EQ(SAVEGAME_CAMPAIGN_FILE_SIZE, save.size());
    auto u16 = [&](size_t at) { return int(uint8_t(save[at]) | (uint8_t(save[at + 1]) << 8)); };
    EXPECT_EQ(3, u16(SAVEGAME_HEADER_SIZE + STORE_OFS_DEPLOYED_COUNT));
    EXPECT_EQ(1, u16(SAVEGAME_HEADER_SIZE + STORE_OFS_RESERVE_COUNT));
    // Both times the mission fields the group (1, 2, 3) with its own units, the reserve (4) stays.
    std::istringstream forces(ReadFile(dir.file("forces.txt")));
    std::vector<std::string> lines;
    for (std::string line; std::getline(forces, line);) lines.push_back(line);
    ASSERT_EQ(2u, lines.size()) << ReadFile(dir.file("forces.txt"));
    EXPECT_EQ(0u, lines[0].find("1/1 2/5 3/9 101/1 102/5 103/30 | ")) << lines[0];
    EXPECT_NE(std::string::npos, lines[0].find(" | r 4 | ")) << lines[0];
    EXPECT_EQ(lines[0], lines[1]);
    ExpectCleanEnd(dir, end);
}

}  // namespace
