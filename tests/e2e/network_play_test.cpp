// One network mission played by two programs over loopback, headless (on the real clock, see
// below): a host and a joining player go through the network menu, the host starts the first map,
// and both play it by posted clicks and keys for several turns: moves on both sides, opportunity
// fire that stops the unit it hits, shots at units and an air strike. At the start of every turn
// each program writes the save record of every unit and item (from its game thread) and the test
// compares the two stations record by record.
//
// Then a hostile peer, written here from the transport's packets and the game messages, logs on
// to the host's kernel and has the server relay forgeries to the joined player: a shot at a unit
// and a move of a host unit as command records, a player list, game information and "game stop".
// The quiet turn around them leaves every record on both stations as it was.
//
// Before the vehicle drives into the scout's reach, items are laid on both stations around the
// scout (on its aim and on its way); what the vehicle collects is compared with the rest.
//
// The demo network troops carry no aircraft: the host gets one bomber on both stations, made the
// same way on each right after the mission was built, so that an air strike can be ordered.
//
// Options (environment, all off when unset), to try the game with one station far slower than the
// other or stalled for a while:
// - NETWORK_PLAY_CLIENT_TICK_MS, NETWORK_PLAY_HOST_TICK_MS: slow the joined player's or the host's
//   game thread by that many milliseconds a tick.
// - NETWORK_PLAY_STOP=station:moment:ms stops one station's game thread once, for ms milliseconds,
//   at the first tick on which the moment has come on that station (station: host or client):
//     turnN        turn N has begun (its requester opened; turn1: the mission's first tick);
//     opfire-move  a ground unit drives while a unit of another player is in opportunity fire
//                  (the joined player's vehicle starting its move into the scout's reach);
//     strike       an aircraft flies (the host's air strike).
//   With the moment strike, the joined player also drives the struck unit away: it stands ready
//   with the unit's move markers shown before the host orders the strike, and clicks the move as
//   soon as it sees the bomber fly.
//   NETWORK_PLAY_STOP=host:opfire-move:1500 stops the host for 1.5 s as the vehicle starts its
//   move; NETWORK_PLAY_STOP=client:strike:20000 holds the joined player's game thread 20 s around
//   the strike while its unit drives away.
#include "mainwin.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include "action.h"
#include "blmem.h"
#include "computer.h"
#include "e2egame.h"
#include "e2etest.h"
#include "gamefeld.h"
#include "item.h"
#include "globdata.h"
#include "map.h"
#include "minimap.h"
#include "mainprg.h"
#include "netroad.h"
#include "netstation.h"
#include "objctrl.h"
#include "ongame.h"
#include "ongameaccess.h"
#include "ptime.h"
#include "requestr.h"
#include "savegame.h"
#include "select.h"
#include "skplayer.h"
#include "szenario.h"
#include "testsupport.h"
#include "unit.h"
#include "unitlist.h"
#include "unitview.h"
#include "window.h"
#include "winmsg.h"

namespace {

using testsupport::ChildEnd;
using testsupport::Contains;
using testsupport::ReadFile;
using testsupport::TempDir;

// ---- what the game thread shows the probe --------------------------------------------------------

struct UnitSeen {
    uint32_t tag = 0;
    int owner = -1;
    int type = 0;
    int cellX = -1, cellY = -1;   // -1 off the map
    bool air = false;
    bool idle = true;
    bool opfire = false;
    int fireUses = 0;
    int iconX = -1;               // the centre of its place on the icon bar, -1 when not there
};

struct MarkerSeen {
    int kind = 0;
    int cellX = 0, cellY = 0;
    int screenX = 0, screenY = 0;   // the centre, in the 640 x 480 picture
};

struct Seen {
    uint64_t ticks = 0;
    bool mission = false;
    int local = -1;
    int turnsStarted = 0;         // turn-start requesters seen
    bool requester = false;       // a requester that takes input is open
    bool canAct = false;
    bool allIdle = false;
    uint32_t selected = 0;
    int selectState = 0;
    int miniX = -1, miniY = -1;   // the minimap's cell area, -1 when it is not shown
    int offX = 0, offY = 0;       // the map point at the screen's origin
    std::vector<UnitSeen> units;
    std::vector<MarkerSeen> markers;
    int laidOnField = 0, laidCollected = 0;   // of the items laid around the scout

    const UnitSeen* Unit(uint32_t tag) const
    {
        for (const UnitSeen& u : units)
            if (u.tag == tag) return &u;
        return nullptr;
    }
};

std::mutex g_lock;
Seen g_seen;                      // under g_lock
std::string g_dumpRequest;        // under g_lock: a file name the game thread writes the records to
int g_dumpsWritten = 0;           // under g_lock
uint32_t g_itemsAround = 0;       // under g_lock: the unit around which the game thread lays items
int g_itemsLaid = 0;              // under g_lock
std::atomic<bool> g_road{false};
std::atomic<bool> g_missionGone{false};

std::string g_dir;                // the program's own directory
std::string g_shared;             // the directory both programs and the test share

constexpr uint32_t kBomberTag = 99001;
constexpr uint32_t kFirstLaidItemTag = 99101;
constexpr int kMapLeft = 7, kMapTop = 7, kMapRight = 487, kMapBottom = 435;

int Distance(int ax, int ay, int bx, int by) { return std::max(std::abs(ax - bx), std::abs(ay - by)); }

// ---- the options ----------------------------------------------------------------------------------

long EnvMs(const char* name)
{
    const char* ms = std::getenv(name);
    return ms ? std::max(0L, std::strtol(ms, nullptr, 10)) : 0L;
}
long TickMs(bool host)
{
    static const long hostMs = EnvMs("NETWORK_PLAY_HOST_TICK_MS"), clientMs = EnvMs("NETWORK_PLAY_CLIENT_TICK_MS");
    return host ? hostMs : clientMs;
}

// The one stop of NETWORK_PLAY_STOP; ms 0 when there is none (or it does not read).
struct Stop {
    bool host = false;
    std::string moment;
    long ms = 0;
};
const Stop& TheStop()
{
    static const Stop stop = [] {
        Stop s;
        const char* text = std::getenv("NETWORK_PLAY_STOP");
        if (!text) return s;
        const std::string all(text);
        const size_t a = all.find(':'), b = all.rfind(':');
        if (a == std::string::npos || b == a) return s;
        const std::string station = all.substr(0, a);
        if (station != "host" && station != "client") return s;
        s.host = station == "host";
        s.moment = all.substr(a + 1, b - a - 1);
        s.ms = std::max(0L, std::strtol(all.c_str() + b + 1, nullptr, 10));
        return s;
    }();
    return stop;
}
// The joined player drives the struck unit away during the strike.
bool DrivesAwayFromTheStrike() { return TheStop().ms > 0 && TheStop().moment == "strike"; }

void LayItemsAround(ONGAME* game, uint32_t tag);

// The mission screen as the program makes it, which shows the probe what a player would see.
class WatchedGame : public ONGAME {
public:
    using ONGAME::ONGAME;
    ~WatchedGame() override { g_missionGone = true; }
    void Tick() override
    {
        ONGAME::Tick();
        GLOBALDATA_BASE* g = GlobalData;
        const bool host = g->station && g->station->IsServer();
        if (g->station && TickMs(host) > 0) std::this_thread::sleep_for(std::chrono::milliseconds(TickMs(host)));
        Seen s;
        s.mission = true;
        s.local = g->station ? g->station->GetLocalIndex() : -1;
        const bool open = g->IsRequesterOpen() && !g->requester->IgnoresInput();
        if (open && !requesterWas_) ++turnsStarted_;
        requesterWas_ = open;
        s.turnsStarted = turnsStarted_;
        s.requester = open;
        s.canAct = CanUserAct() && g->GetFlowCommand() == 0;
        s.allIdle = OngameTestAccess::opfirePending(this) == 0;
        MAP_BASE* shownMap = OngameTestAccess::map(this);
        const int offX = s.offX = shownMap ? shownMap->ScreenToMapX(0) : 0;
        const int offY = s.offY = shownMap ? shownMap->ScreenToMapY(0) : 0;
        SELECT_BASE* select = GetSelect();
        OBJ_BASE* selected = select ? select->GetSelectedObject() : nullptr;
        if (selected && selected->game_obj && selected->game_obj->GetKind() == GAME_OBJ::KIND_UNIT)
            s.selected = static_cast<UNIT*>(selected->game_obj)->GetTag();
        s.selectState = select ? select->GetSelectState() : 0;
        if (UMAP* mini = OngameTestAccess::minimap(this); mini && mini->IsShown()) {
            s.miniX = mini->GetX() + mini->GetInnerDx();
            s.miniY = mini->GetY() + mini->GetInnerDy();
        }
        for (int16_t p = 0; p < 8; ++p) {
            SK_PLAYER* player = g->playerCtrl->GetPlayer(p);
            UNIT_LIST* list = player ? player->GetUnitList() : nullptr;
            if (!list) continue;
            for (UNIT* u = list->FirstUnit(); u; u = list->NextUnit(u)) {
                UnitSeen seen;
                seen.tag = u->GetTag();
                seen.owner = p;
                seen.type = u->GetType();
                GROUND_OBJECT* view = u->GetView();
                seen.air = view && view->IsAir();
                // A unit stopped in the middle of a step is idle before its view has arrived.
                seen.idle = !view || (view->GetState() == GROUND_IDLE && !view->IsMoving());
                if (!seen.idle) s.allIdle = false;
                if (view && !seen.air && view->GetX() >= 0 && view->GetY() >= 0) {
                    seen.cellX = (view->GetX() + UNIT_CELL_PIXELS / 2) / UNIT_CELL_PIXELS;
                    seen.cellY = (view->GetY() + UNIT_CELL_PIXELS / 2) / UNIT_CELL_PIXELS;
                }
                if (ACTION* a = u->GetAction()) {
                    seen.opfire = a->GetOpfire()->IsActive();
                    seen.fireUses = a->GetActionPoints(ACTION_KIND_FIRE);
                }
                s.units.push_back(seen);
            }
        }
        if (SK_PLAYER* own = g->currentPlayer)
            if (UNIT_LIST* list = own->GetUnitList())
                for (int16_t n = 0; n < UNITLIST_BAR_POSITIONS; ++n)
                    if (UNIT* u = list->GetIconBarUnit(n))
                        for (UnitSeen& seen : s.units)
                            if (seen.tag == u->GetTag()) seen.iconX = ONGAME_ICONBAR_X + UNITLIST_BAR_STEP * n + UNITLIST_BAR_STEP / 2;
        if (g->objCtrl && g->objCtrl->GetList())
            for (LIST_NODE* n = g->objCtrl->GetList()->GetHead(); n; n = n->GetNext()) {
                OBJ_BASE* object = static_cast<OBJ_BASE*>(n);
                if (!object->game_obj || object->IsKilled()) continue;
                const int kind = object->game_obj->GetKind();
                if (kind != GAME_OBJ::KIND_MARKER_MOVE && kind != GAME_OBJ::KIND_MARKER_ATTACK) continue;
                MarkerSeen m;
                m.kind = kind;
                const int cx = object->GetX() + object->GetWidth() / 2;
                const int cy = object->GetY() + object->GetHeight() / 2;
                m.cellX = cx / UNIT_CELL_PIXELS;
                m.cellY = cy / UNIT_CELL_PIXELS;
                m.screenX = cx - offX;
                m.screenY = cy - offY;
                s.markers.push_back(m);
            }

        for (uint32_t tag = kFirstLaidItemTag; tag < kFirstLaidItemTag + 24; ++tag)
            if (ITEM_BASE* item = g->FindItem(tag)) {
                if (item->GetFieldCell() >= 0) ++s.laidOnField;
                else ++s.laidCollected;
            }

        const bool stopsNow = g->station && !stopped_ && StopsNow(host, s);
        {
            std::lock_guard<std::mutex> hold(g_lock);
            s.ticks = g_seen.ticks + 1;
            g_seen = std::move(s);
            if (g_itemsAround != 0) {
                LayItemsAround(this, g_itemsAround);
                g_itemsAround = 0;
                ++g_itemsLaid;
            }
            if (!g_dumpRequest.empty()) {
                SAVEGAME_WriteRecordDump((g_dir + "/" + g_dumpRequest).c_str());
                g_dumpRequest.clear();
                ++g_dumpsWritten;
            }
        }
        // The picture of this tick is out: the probe sees what this station shows while it stops.
        if (stopsNow) {
            stopped_ = true;
            const uint32_t at = plat::GetTickCount();
            std::this_thread::sleep_for(std::chrono::milliseconds(TheStop().ms));
            // Each time in tenths of a second, as in the probe's notes.
            testsupport::WriteFile(g_dir + "/stopped.txt", "stopped at " + TheStop().moment + " from " + std::to_string(at / 100 % 10000) +
                                                               " to " + std::to_string(plat::GetTickCount() / 100 % 10000) + "\n");
        }
    }

private:
    // Whether the moment of the one stop has come on this station.
    static bool StopsNow(bool host, const Seen& s)
    {
        const Stop& stop = TheStop();
        if (stop.ms <= 0 || stop.host != host) return false;
        if (stop.moment.rfind("turn", 0) == 0) return s.turnsStarted >= std::atoi(stop.moment.c_str() + 4) - 1;
        if (stop.moment == "strike")
            return std::any_of(s.units.begin(), s.units.end(), [](const UnitSeen& u) { return u.air && !u.idle; });
        if (stop.moment == "opfire-move") {
            for (const UnitSeen& watcher : s.units)
                if (watcher.opfire)
                    for (const UnitSeen& u : s.units)
                        if (!u.air && !u.idle && u.owner != watcher.owner) return true;
        }
        return false;
    }

    bool stopped_ = false;
    bool requesterWas_ = false;
    int turnsStarted_ = 0;
};

// Items on every free cell within two of the unit (the host's scout), made alike on every station
// at the start of the same turn, with the same tags: the vehicle driving into the scout's reach
// finds them on its aim and on its way.
void LayItemsAround(ONGAME* game, uint32_t tag)
{
    GLOBALDATA_BASE* g = GlobalData;
    GAMEFELD_BASE* field = OngameTestAccess::gamefeld(game);
    UNIT* unit = g->FindUnit(tag);
    if (!field || !unit || unit->GetCell() < 0) return;
    const int cx = field->CellX(unit->GetCell());
    const int cy = field->CellY(unit->GetCell());
    uint32_t next = kFirstLaidItemTag;
    for (int y = cy - 2; y <= cy + 2; ++y)
        for (int x = cx - 2; x <= cx + 2; ++x) {
            if ((x == cx && y == cy) || x < 0 || y < 0 || x >= field->GetWidth() || y >= field->GetHeight()) continue;
            const int32_t cell = field->CellIndex(int16_t(x), int16_t(y));
            if (field->GetObjectAt(cell)) continue;
            ITEM_SAVE_RECORD r;
            r.type = 1;   // lies on its cell without blocking it
            r.owner = SKPLAYER_NEUTRAL;
            r.onMap = 1;
            r.cellX = int16_t(x);
            r.cellY = int16_t(y);
            r.tag = next++;
            CreateItem(field, g->objCtrl, g->playerCtrl, r, 1);
        }
}

// The host's bomber, made on every station the same way before the first turn.
void GiveTheHostABomber(ONGAME* game)
{
    GLOBALDATA_BASE* g = GlobalData;
    SK_PLAYER* host = g->playerCtrl->GetPlayer(0);
    MISSION_UNIT_RECORD record;
    InitUnitRecord(&record);
    record.used = 1;
    record.type = 30;
    record.deployed = 1;
    record.owner = 0;
    record.tag = kBomberTag;
    CreateUnit(OngameTestAccess::gamefeld(game), g->objCtrl, host, record, OngameTestAccess::buttonLib(game), 1);
}

SCREEN_BASE* Factory(GFXOBJ16_SURFACE* background, int16_t mission, int16_t how, int16_t* ready)
{
    WatchedGame* game = testsupport::MakeOngameScreen<WatchedGame>(background, mission, how, ready);
    if (game && game->IsInitialised() && GlobalData) GiveTheHostABomber(game);
    return game;
}

int16_t WatchedRoad(MAINTHREAD* record)
{
    g_road = true;
    return NETGAME_RunNetworkRoad(record);
}

// ---- the probes -----------------------------------------------------------------------------------

// A mark in the shared directory: one program (or the test) tells the others it got somewhere.
void Mark(const std::string& name, const std::string& text = "1")
{
    const std::string temp = g_shared + "/" + name + ".tmp";
    testsupport::WriteFile(temp, text);
    std::rename(temp.c_str(), (g_shared + "/" + name).c_str());
}
bool Marked(const std::string& name) { return access((g_shared + "/" + name).c_str(), F_OK) == 0; }

class Probe {
public:
    Probe(bool host) : host_(host), me_(host ? "host" : "client"), other_(host ? "client" : "host") {}

    void Run()
    {
        while (!(window_ = __atomic_load_n(&App.window, __ATOMIC_ACQUIRE))) std::this_thread::yield();
        if (!Setup() || !Play()) {
            Note("FAILED: " + failure_);
            Mark(me_ + "-failed");
        } else {
            Note("done");
        }
        plat::InjectClose(window_);
    }

private:
    // ---- seeing and waiting
    Seen Look()
    {
        std::lock_guard<std::mutex> hold(g_lock);
        return g_seen;
    }
    void Pause(uint32_t ms) { testsupport::WaitTicks(ms); }
    // Waits until the condition holds; false (and the reason noted) after `ms` or when the other
    // program failed or the mission ended.
    bool Await(const std::string& what, const std::function<bool()>& cond, uint32_t ms = 30000)
    {
        const uint32_t start = plat::GetTickCount();
        const WaitingFor waiting(this, what + " (up to " + std::to_string(ms) + " ms)");
        for (;;) {
            if (cond()) return true;
            if (Marked(other_ + "-failed")) return Fail(what + ": the " + other_ + " failed");
            if (g_missionGone) return Fail(what + ": the mission ended");
            if (plat::GetTickCount() - start > ms) return Fail(what + ": not within " + std::to_string(ms) + " ms");
            Pause(20);
        }
    }
    // Waits until the condition holds, at most `ms`; whether it does.
    bool Within(const std::function<bool()>& cond, uint32_t ms)
    {
        const uint32_t start = plat::GetTickCount();
        while (!cond() && plat::GetTickCount() - start < ms) Pause(20);
        return cond();
    }
    // A picture of a view that has come to rest: the same map point at the screen's origin over
    // five ticks (at most three seconds).
    Seen Settled()
    {
        Seen last = Fresh();
        int same = 0;
        const uint32_t start = plat::GetTickCount();
        while (same < 5 && plat::GetTickCount() - start < 3000) {
            const Seen now = Fresh();
            same = (now.offX == last.offX && now.offY == last.offY) ? same + 1 : 0;
            last = now;
        }
        return last;
    }
    // A fresh picture: two ticks after now.
    Seen Fresh()
    {
        const uint64_t now = Look().ticks;
        Await("a tick", [&] { return Look().ticks >= now + 2; }, 10000);
        return Look();
    }
    bool Fail(const std::string& why)
    {
        if (failure_.empty()) failure_ = why;
        return false;
    }
    // What the probe waits for while it waits (the waits inside it after it), in waiting.txt: the
    // test tells it when the program does not end.
    struct WaitingFor {
        WaitingFor(Probe* probe, const std::string& what) : probe_(probe)
        {
            probe_->waits_.push_back(Stamp() + " " + what);
            probe_->WriteWaits();
        }
        ~WaitingFor()
        {
            probe_->waits_.pop_back();
            probe_->WriteWaits();
        }
        Probe* probe_;
    };
    void WriteWaits()
    {
        std::string text;
        for (const std::string& w : waits_) text += (text.empty() ? "" : " > ") + w;
        const std::string temp = g_dir + "/waiting.txt.tmp";
        testsupport::WriteFile(temp, text);
        std::rename(temp.c_str(), (g_dir + "/waiting.txt").c_str());
    }
    static std::string Stamp() { return std::to_string(plat::GetTickCount() / 100 % 10000); }
    void Note(const std::string& line)
    {
        // Each line begins with the time in tenths of a second.
        notes_ += Stamp() + " " + line + "\n";
        const std::string temp = g_dir + "/probe.txt.tmp";
        testsupport::WriteFile(temp, notes_);
        std::rename(temp.c_str(), (g_dir + "/probe.txt").c_str());
    }

    // ---- input
    // A click; one outside the map (icon bar, minimap) leaves the pointer in the map's middle, as
    // a pointer resting at the screen's edge scrolls the map.
    void Click(int x, int y)
    {
        testsupport::ClickAt(window_, x, y);
        if (x < kMapLeft || x >= kMapRight || y < kMapTop || y >= kMapBottom) {
            const plat::Point at = plat::PictureToWindow(window_, 247, 221);
            plat::InjectMouseMove(window_, at.x, at.y);
        }
    }
    void Key(uint32_t vk, const char* text = nullptr)
    {
        plat::InjectKey(window_, vk, true, text);
        plat::InjectKey(window_, vk, false);
    }

    // ---- the network menu
    bool Setup()
    {
        for (int i = 0; i < 60 && !g_road; ++i) {
            Click(450, 265);   // "Netzwerkspiel"
            Pause(1000);
        }
        if (!g_road) return Fail("the network road did not begin");
        Pause(1500);
        // A click (no text) or typed text, then a pause for the screen to follow.
        struct Step {
            int x, y;
            const char* text;
            uint32_t pause;
        };
        static const Step kHost[] = {
            {280, 174, nullptr, 1000},        // host
            {0, 0, "Ann", 500},               // a name
            {320, 160, nullptr, 500},         // the first map
            {240, 426, nullptr, 1000},        // OK
            {180, 112 + 46 * 2, nullptr, 500},   // unit kit 2: a light vehicle and two fast scouts
            {524, 240, nullptr, 1000},        // OK: the lobby
        };
        static const Step kClient[] = {
            {280, 224, nullptr, 1000},        // join
            {0, 0, "Bob", 300},               // a name
            {230, 260, nullptr, 300},         // the address field
            {0, 0, "127.0.0.1", 300},
            {230, 345, nullptr, 1500},        // OK: connect
            {180, 112 + 46 * 1, nullptr, 500},   // unit kit 1: a heavy vehicle and one that stops when hit
            {524, 240, nullptr, 1000},        // OK: the lobby
        };
        if (!host_ && !Await("the host's lobby", [] { return Marked("host-lobby"); }, 60000)) return false;
        for (const Step& step : host_ ? std::vector<Step>(std::begin(kHost), std::end(kHost))
                                      : std::vector<Step>(std::begin(kClient), std::end(kClient))) {
            if (step.text)
                plat::InjectText(window_, step.text);
            else
                Click(step.x, step.y);
            Pause(step.pause);
        }
        Mark(me_ + "-lobby");
        // The host starts once the joined player has chosen its troops.
        for (int i = 0; host_ && i < 60 && !Look().mission; ++i) {
            if (Marked("client-lobby")) Click(226, 383);
            Pause(1000);
        }
        if (!Await("the mission", [&] { return Look().mission; }, 60000)) return false;
        Note("mission");
        return true;
    }

    // ---- orders
    const UnitSeen* Own(const Seen& s, int type)
    {
        for (const UnitSeen& u : s.units)
            if (u.owner == s.local && u.type == type) return &u;
        return nullptr;
    }
    const UnitSeen* Enemy(const Seen& s, int type)
    {
        for (const UnitSeen& u : s.units)
            if (u.owner != s.local && u.owner != 7 && u.type == type) return &u;
        return nullptr;
    }

    // Selects an own unit through the icon bar, with its action markers shown; false (a failure
    // unless `mayLack`) when it shows none of the kind.
    bool Select(uint32_t tag, int markerKind, bool mayLack = false)
    {
        for (int attempt = 0; attempt < 4; ++attempt) {
            const Seen s = Fresh();
            const UnitSeen* u = s.Unit(tag);
            if (!u || u->iconX < 0) return Fail("unit " + std::to_string(tag) + " is not on the icon bar");
            if (s.selected == tag && s.selectState == 1) {
                if (std::any_of(s.markers.begin(), s.markers.end(), [&](const MarkerSeen& m) { return m.kind == markerKind; }))
                    return true;
                if (mayLack) return false;
            }
            // Each click on a unit turns the markers on or off: the click's outcome is awaited
            // before the next look, so that a slow station is never clicked twice by mistake.
            Click(u->iconX, 459);
            Within([&] { const Seen now = Look(); return now.selected == tag && now.selectState != s.selectState; }, 3000);
        }
        const Seen s = Look();
        if (mayLack) return false;
        return Fail("unit " + std::to_string(tag) + " shows no markers of kind " + std::to_string(markerKind) +
                    " (selected " + std::to_string(s.selected) + ", state " + std::to_string(s.selectState) + ")");
    }

    // Moves an own unit to the reachable cell whose distance to another unit is nearest `wanted`
    // (of those, with `longest` the one farthest from where the unit stands, else the one nearest
    // the other unit in a straight line); waits until every unit stands still again on this
    // station. The cell aimed at goes to *aim.
    bool Move(uint32_t tag, uint32_t reference, int wanted, int* aimX = nullptr, int* aimY = nullptr, bool longest = false)
    {
        if (!Select(tag, GAME_OBJ::KIND_MARKER_MOVE)) return false;
        // The view goes three cells on towards the other unit, so that the far markers show.
        {
            const Seen now = Look();
            const UnitSeen* u = now.Unit(tag);
            const UnitSeen* r = now.Unit(reference);
            if (!u || !r || r->cellX < 0) return Fail("no unit " + std::to_string(reference) + " to move towards");
            auto towards = [](int from, int to) { return from + std::clamp(to - from, -3, 3); };
            if (!CentreOn(towards(u->cellX, r->cellX), towards(u->cellY, r->cellY))) return false;
        }
        const Seen s = Settled();
        const UnitSeen* ref = s.Unit(reference);
        if (!ref || ref->cellX < 0) return Fail("no unit " + std::to_string(reference) + " to move towards");
        const UnitSeen* self = s.Unit(tag);
        if (!self) return Fail("unit " + std::to_string(tag) + " is gone");
        const MarkerSeen* best = nullptr;
        int bestScore = 0;
        for (const MarkerSeen& m : s.markers) {
            if (m.kind != GAME_OBJ::KIND_MARKER_MOVE) continue;
            if (m.screenX < kMapLeft + 4 || m.screenX >= kMapRight - 4 || m.screenY < kMapTop + 4 || m.screenY >= kMapBottom - 4) continue;
            // Ties go to the cell nearest in a straight line, so that the units keep to their row.
            const int d = Distance(m.cellX, m.cellY, ref->cellX, ref->cellY);
            const int line = (m.cellX - ref->cellX) * (m.cellX - ref->cellX) + (m.cellY - ref->cellY) * (m.cellY - ref->cellY);
            const int score =
                std::abs(d - wanted) * 10000 + (longest ? -100 * Distance(m.cellX, m.cellY, self->cellX, self->cellY) : line);
            if (!best || score < bestScore) {
                best = &m;
                bestScore = score;
            }
        }
        if (!best) return Fail("no move marker on the screen for " + std::to_string(tag));
        const int x = best->cellX, y = best->cellY;
        if (aimX) *aimX = x;
        if (aimY) *aimY = y;
        const UnitSeen* u = s.Unit(tag);
        const int fromX = u->cellX, fromY = u->cellY;
        Note(me_ + " moves " + std::to_string(tag) + " from " + std::to_string(fromX) + "," + std::to_string(fromY) + " to " +
             std::to_string(x) + "," + std::to_string(y) + " @" + std::to_string(best->screenX) + "," + std::to_string(best->screenY) +
             " sel " + std::to_string(s.selected) + "/" + std::to_string(s.selectState) + " markers " + std::to_string(s.markers.size()));
        Click(best->screenX, best->screenY);
        // The order comes back from the server on a client: the unit leaves its cell, then all
        // units come to rest.
        if (!Await("the move of " + std::to_string(tag), [&] {
                const Seen now = Look();
                const UnitSeen* v = now.Unit(tag);
                return !v || v->cellX != fromX || v->cellY != fromY || !v->idle;
            }, 15000))
            return false;
        return Await("rest after the move", [&] { return Look().allIdle; });
    }

    // Whether an own unit shows an attack marker on the target now (it has a shot left, a weapon
    // that reaches and sees it).
    bool CanFireAt(uint32_t tag, uint32_t target)
    {
        const Seen s = Look();
        const UnitSeen* u = s.Unit(tag);
        const UnitSeen* t = s.Unit(target);
        if (!u || !t || u->owner != s.local || t->owner == s.local || t->owner == 7 || u->fireUses < 1) return false;
        if (!Select(tag, GAME_OBJ::KIND_MARKER_ATTACK, true)) return false;
        const Seen now = Look();
        const UnitSeen* tt = now.Unit(target);
        return std::any_of(now.markers.begin(), now.markers.end(), [&](const MarkerSeen& m) {
            return m.kind == GAME_OBJ::KIND_MARKER_ATTACK && tt && m.cellX == tt->cellX && m.cellY == tt->cellY;
        });
    }

    // Fires with an own unit (or the bomber) at an enemy unit through its attack marker; waits
    // until the shot (or the strike) is over on this station. A click that brought no shot within
    // a few seconds is given again (the notes say so).
    bool FireAt(uint32_t tag, uint32_t target)
    {
        for (int attempt = 0; attempt < 3; ++attempt) {
            if (!Select(tag, GAME_OBJ::KIND_MARKER_ATTACK)) return false;
            const Seen s = Settled();
            const UnitSeen* t = s.Unit(target);
            const UnitSeen* u = s.Unit(tag);
            if (!t || !u) return Fail("no target " + std::to_string(target));
            const MarkerSeen* marker = nullptr;
            for (const MarkerSeen& m : s.markers)
                if (m.kind == GAME_OBJ::KIND_MARKER_ATTACK && m.cellX == t->cellX && m.cellY == t->cellY) marker = &m;
            if (!marker) return Fail("no attack marker on " + std::to_string(target));
            if (marker->screenX < kMapLeft || marker->screenX >= kMapRight || marker->screenY < kMapTop || marker->screenY >= kMapBottom)
                return Fail("the attack marker on " + std::to_string(target) + " is off the screen");
            const int uses = u->fireUses;
            Note(me_ + (u->air ? " strikes with " : " fires with ") + std::to_string(tag) + " at " + std::to_string(target) + " @" +
                 std::to_string(marker->screenX) + "," + std::to_string(marker->screenY) + " uses " + std::to_string(uses) +
                 (attempt ? " again" : ""));
            Click(marker->screenX, marker->screenY);
            if (Within([&] {
                    const Seen now = Look();
                    const UnitSeen* v = now.Unit(tag);
                    return !v || v->fireUses < uses || !v->idle;
                }, 8000))
                return Await("rest after the shot", [&] { return Look().allIdle; }, 60000);
        }
        return Fail("no shot of " + std::to_string(tag));
    }

    bool Opfire(uint32_t tag)
    {
        if (!Select(tag, GAME_OBJ::KIND_MARKER_MOVE)) return false;
        Note(me_ + " puts " + std::to_string(tag) + " into opportunity fire");
        Key('O', "o");
        return Await("opportunity fire of " + std::to_string(tag), [&] {
            const Seen now = Look();
            const UnitSeen* v = now.Unit(tag);
            return v && v->opfire;
        });
    }

    // ---- turns
    // The start of turn `turn` (1 = the first): its requester closed, every unit at rest; the
    // records written; then both programs have written theirs before either acts.
    bool StartTurn(int turn)
    {
        const std::string name = "turn" + std::to_string(turn);
        if (turn > 1) {
            if (!Await(name + " begins", [&] { return Look().turnsStarted >= turn - 1; }, 60000)) return false;
            // Escape closes the requester; pressed again only when it is still open long after.
            if (!Await(name + ": its requester", [&] { return Look().requester; }, 30000)) return false;
            for (int i = 0; i < 3 && Look().requester; ++i) {
                Key(plat::VK_ESCAPE);
                for (int w = 0; w < 250 && Look().requester; ++w) Pause(20);
            }
            if (!Await(name + ": its requester closes", [&] { const Seen s = Look(); return !s.requester && s.canAct; }))
                return false;
        }
        if (!Await(name + ": rest", [&] { const Seen s = Look(); return s.allIdle && s.canAct; })) return false;
        int written = 0;
        {
            std::lock_guard<std::mutex> hold(g_lock);
            g_dumpRequest = name + ".txt";
            written = g_dumpsWritten;
        }
        if (!Await(name + ": records", [&] {
                std::lock_guard<std::mutex> hold(g_lock);
                return g_dumpsWritten > written;
            }))
            return false;
        Mark(me_ + "-" + name);
        Note(name);
        return Await(name + ": the " + other_ + "'s records", [&] { return Marked(other_ + "-" + name); }, 60000);
    }

    // Ends the turn once this station's own units have arrived; the mark names where they stand.
    // The host ends last, once the joined player has given its orders, and does not wait for those
    // to finish: the next turn must start only when every unit has arrived, on every station.
    bool EndTurn(int turn)
    {
        if (!Await("rest before the end of the turn", [&] { return Look().allIdle; })) return false;
        const Seen s = Look();
        std::string where;
        for (const UnitSeen& u : s.units)
            if (u.owner == s.local)
                where += std::to_string(u.tag) + " " + std::to_string(u.cellX) + " " + std::to_string(u.cellY) + " " +
                         std::to_string(u.opfire) + "\n";
        Mark(me_ + "-acted" + std::to_string(turn), where);
        if (host_) {
            if (!Await("the joined player's orders", [&] { return Marked("client-acted" + std::to_string(turn)); }, 60000))
                return false;
        }
        Key(plat::VK_TAB);
        return true;
    }

    // Within a turn the host acts first; the joined player waits until the host's units stand
    // where the host left them (its orders have come back from the server) and all is at rest.
    bool AfterHost(int turn)
    {
        const std::string mark = "host-acted" + std::to_string(turn);
        if (!Await("the host's orders", [&] { return Marked(mark); }, 60000)) return false;
        std::istringstream in(ReadFile(g_shared + "/" + mark));
        std::vector<UnitSeen> wanted;
        UnitSeen u;
        int opfire = 0;
        while (in >> u.tag >> u.cellX >> u.cellY >> opfire) {
            u.opfire = opfire != 0;
            wanted.push_back(u);
        }
        return Await("the host's units where the host left them", [&] {
            const Seen s = Look();
            if (!s.allIdle) return false;
            for (const UnitSeen& w : wanted) {
                const UnitSeen* here = s.Unit(w.tag);
                if (!here || here->cellX != w.cellX || here->cellY != w.cellY || here->opfire != w.opfire) return false;
            }
            return true;
        });
    }

    // Centres the view on a cell through a click on the minimap.
    bool CentreOn(int cellX, int cellY)
    {
        const Seen s = Fresh();
        if (s.miniX < 0) return Fail("no minimap");
        Click(s.miniX + UMAP_CELL_PIXELS * cellX + 1, s.miniY + UMAP_CELL_PIXELS * cellY + 1);
        // The view moves when the game thread takes the click (unless it shows the place already):
        // the markers' places on the screen are read only after that.
        Within([&] { const Seen now = Look(); return now.offX != s.offX || now.offY != s.offY; }, 1500);
        return true;
    }

    // The joined player's unit the host's bomber is sent at drives off as the bomber flies: the
    // unit is selected with its move markers before the host orders the strike (the host waits for
    // that), and the marker farthest from it is clicked as soon as the bomber is seen in flight.
    bool DriveAwayFromTheStrike()
    {
        if (!Await("the strike's aim", [] { return Marked("strike-aim"); }, 60000)) return false;
        const uint32_t aim = static_cast<uint32_t>(std::stoul(ReadFile(g_shared + "/strike-aim")));
        if (!Await("rest before the strike", [&] { return Look().allIdle; })) return false;
        const Seen s = Fresh();
        const UnitSeen* u = s.Unit(aim);
        if (!u || u->owner != s.local || u->cellX < 0) {
            Note("the strike's aim " + std::to_string(aim) + " is no unit of this player's on the map");
            Mark("client-poised");
            return true;
        }
        const int fromX = u->cellX, fromY = u->cellY;
        if (!Select(aim, GAME_OBJ::KIND_MARKER_MOVE) || !CentreOn(fromX, fromY)) return false;
        const Seen now = Settled();
        const MarkerSeen* best = nullptr;
        for (const MarkerSeen& m : now.markers) {
            if (m.kind != GAME_OBJ::KIND_MARKER_MOVE) continue;
            if (m.screenX < kMapLeft + 4 || m.screenX >= kMapRight - 4 || m.screenY < kMapTop + 4 || m.screenY >= kMapBottom - 4) continue;
            if (!best || Distance(m.cellX, m.cellY, fromX, fromY) > Distance(best->cellX, best->cellY, fromX, fromY)) best = &m;
        }
        if (!best) return Fail("no move marker on the screen for " + std::to_string(aim));
        const MarkerSeen to = *best;
        Mark("client-poised");
        if (!Await("the bomber in flight", [&] {
                const Seen n = Look();
                const UnitSeen* b = n.Unit(kBomberTag);
                return b && !b->idle;
            }, 60000))
            return false;
        Click(to.screenX, to.screenY);
        Note(me_ + " drives " + std::to_string(aim) + " from " + std::to_string(fromX) + "," + std::to_string(fromY) + " to " +
             std::to_string(to.cellX) + "," + std::to_string(to.cellY) + " as the bomber flies");
        const uint32_t wait = static_cast<uint32_t>(TheStop().ms) + 30000;
        if (!Await("the drive away", [&] {
                const Seen n = Look();
                const UnitSeen* v = n.Unit(aim);
                return !v || v->cellX != fromX || v->cellY != fromY || !v->idle;
            }, wait))
            return false;
        return Await("rest after the strike", [&] { return Look().allIdle; }, wait);
    }

    int Apart(const Seen& s, uint32_t a, uint32_t b)
    {
        const UnitSeen* u = s.Unit(a);
        const UnitSeen* v = s.Unit(b);
        if (!u || !v || u->cellX < 0 || v->cellX < 0) return 99;
        return Distance(u->cellX, u->cellY, v->cellX, v->cellY);
    }

    bool Play()
    {
        // Units: the host's scouts (type 6, opportunity fire at one or two cells) and light
        // vehicle (13); the joined player's heavy vehicle (4) and the vehicle that stops when an
        // opportunity shot hits it (12).
        Seen s = Fresh();
        const UnitSeen* scout = host_ ? Own(s, 6) : Enemy(s, 6);
        const UnitSeen* target = host_ ? Enemy(s, 12) : Own(s, 12);
        const UnitSeen* heavy = host_ ? Enemy(s, 4) : Own(s, 4);
        const UnitSeen* light = host_ ? Own(s, 13) : Enemy(s, 13);
        if (!scout || !target || !heavy || !light) return Fail("the troops are not as chosen");
        const uint32_t F = scout->tag, T = target->tag, H = heavy->tag, L = light->tag;

        // Both sides close in until the vehicle stands three cells from the scout. Both
        // stations decide alike: each turn begins with the same battlefield on both.
        int turn = 1;
        for (;; ++turn) {
            if (turn > 7) return Fail("the sides did not meet");
            if (!StartTurn(turn)) return false;
            if (Apart(Look(), F, T) <= 3) break;
            if (host_) {
                if (Apart(Look(), F, T) > 6 && !Move(F, T, 6)) return false;
                if (turn == 1 && !Move(L, T, 1)) return false;
            } else {
                if (!AfterHost(turn) || !Move(T, F, 3)) return false;
                if (Apart(Look(), H, F) > 3 && !Move(H, F, 3)) return false;
            }
            if (!EndTurn(turn)) return false;
        }

        // Items around the scout, laid on both stations at the start of this turn, before anything
        // moves: on the vehicle's aim and on the cells it enters on its way.
        {
            int laid = 0;
            {
                std::lock_guard<std::mutex> hold(g_lock);
                g_itemsAround = F;
                laid = g_itemsLaid;
            }
            if (!Await("items around the scout", [&] {
                    std::lock_guard<std::mutex> hold(g_lock);
                    return g_itemsLaid > laid;
                }))
                return false;
        }

        // The scout waits in opportunity fire; the vehicle drives into its reach and around it to
        // the cell two from it that is farthest from where the vehicle stands: the shot at its
        // first cell in reach stops it on the way.
        if (host_) {
            if (!Opfire(F)) return false;
        } else {
            int aimX = 0, aimY = 0;
            if (!AfterHost(turn)) return false;
            const Seen start = Look();
            if (!start.Unit(F)) return Fail("the scout is gone");
            const UnitSeen before = *start.Unit(F);
            if (!Move(T, F, 2, &aimX, &aimY, true)) return false;
            // The scout's shot: its one shot of the turn spent, its setting over. The server
            // decides it: a station ahead of a slow server may see its vehicle reach the aim
            // first, until the server's shot comes and puts it where the server stopped it.
            auto scoutShot = [&](const Seen& now) {
                const UnitSeen* scoutNow = now.Unit(F);
                return scoutNow && !scoutNow->opfire && scoutNow->fireUses < before.fireUses;
            };
            Within([&] { return scoutShot(Look()); }, 30000);
            if (!Await("rest after the scout's shot", [&] { return Look().allIdle; }, 60000)) return false;
            const Seen now = Settled();
            const bool shot = scoutShot(now);
            if (const UnitSeen* after = now.Unit(T))
                Note("stopped " + std::to_string(after->cellX) + "," + std::to_string(after->cellY) + " aimed " +
                     std::to_string(aimX) + "," + std::to_string(aimY) + " shot " + std::to_string(shot ? 1 : 0) +
                     " items on the field " + std::to_string(now.laidOnField) + " collected " +
                     std::to_string(now.laidCollected));
        }
        if (!EndTurn(turn)) return false;

        // Shots on both sides and the host's air strike.
        if (!StartTurn(++turn)) return false;
        s = Look();
        if (host_) {
            if (!CanFireAt(F, T) || !FireAt(F, T)) return Fail("no shot of the scout at the vehicle");
            // The bomber strikes at the joined player's other unit (or, when that is gone, at any),
            // brought onto the screen through the minimap.
            s = Fresh();
            const UnitSeen* aim = nullptr;
            for (const UnitSeen& u : s.units)
                if (u.owner != s.local && u.owner != 7 && u.cellX >= 0 && (!aim || u.tag == H)) aim = &u;
            if (!aim) return Fail("nothing to strike at");
            const uint32_t aimTag = aim->tag;
            if (DrivesAwayFromTheStrike()) {
                Mark("strike-aim", std::to_string(aimTag));
                if (!Await("the joined player ready to drive away", [] { return Marked("client-poised"); }, 60000)) return false;
            }
            if (!CentreOn(aim->cellX, aim->cellY) || !FireAt(kBomberTag, aimTag)) return false;
        } else {
            if (DrivesAwayFromTheStrike() && !DriveAwayFromTheStrike()) return false;
            // The stopped vehicle fires at the scout when it reaches; the heavy vehicle drives up
            // to three cells from it and fires.
            if (!AfterHost(turn)) return false;
            int shots = 0;
            if (CanFireAt(T, F)) {
                if (!FireAt(T, F)) return false;
                ++shots;
            }
            const Seen now = Look();
            const UnitSeen* h = now.Unit(H);
            // A unit that drove away from the strike has moved this turn.
            if (h && h->owner == s.local && now.Unit(F)) {
                if (!DrivesAwayFromTheStrike() && Apart(Look(), H, F) != 3 && !Move(H, F, 3)) return false;
                if (CanFireAt(H, F)) {
                    if (!FireAt(H, F)) return false;
                    ++shots;
                }
            }
            if (shots == 0 && !DrivesAwayFromTheStrike()) return Fail("no shot of the joined player");
        }
        if (!EndTurn(turn)) return false;

        // A quiet turn: nobody acts; the hostile peer sends its forgeries meanwhile.
        if (!StartTurn(++turn)) return false;
        if (host_) Mark("hostile-go", "turn" + std::to_string(turn));
        if (!Await("the hostile peer", [] { return Marked("hostile-done"); }, 60000)) return false;
        if (!EndTurn(turn)) return false;
        if (!StartTurn(++turn)) return false;
        Note("last " + std::to_string(turn));
        Pause(500);
        return true;
    }

    bool host_;
    std::string me_, other_;
    plat::HWND window_ = nullptr;
    std::string failure_;
    std::string notes_;
    std::vector<std::string> waits_;
};

// ---- the hostile peer -------------------------------------------------------------------------

constexpr uint32_t kMagic = 0xDABAFBEF;
constexpr uint32_t kServer = 0xEFFFFFCC;
constexpr uint32_t kAll = 0xEFFFFFDD;
constexpr uint32_t kNobody = 0xEFFFFFEE;

uint32_t Crc(const std::string& bytes)
{
    uint32_t table[256];
    for (uint32_t i = 0; i < 256; ++i) {
        uint32_t c = i;
        for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
        table[i] = c;
    }
    uint32_t crc = 0;
    for (unsigned char b : bytes) crc = table[(crc ^ b) & 255] ^ (crc >> 8);
    return crc;
}

void Put16(std::string* s, uint16_t v)
{
    s->push_back(static_cast<char>(v & 255));
    s->push_back(static_cast<char>(v >> 8));
}
void Put32(std::string* s, uint32_t v)
{
    for (int i = 0; i < 4; ++i) s->push_back(static_cast<char>((v >> (8 * i)) & 255));
}
uint32_t Get32(const std::string& s, size_t at)
{
    uint32_t v = 0;
    for (int i = 3; i >= 0; --i) v = (v << 8) | static_cast<uint8_t>(s[at + i]);
    return v;
}
std::string Field(const char* text, size_t size)
{
    std::string f(size, '\0');
    std::memcpy(f.data(), text, std::min(size - 1, std::strlen(text)));
    return f;
}

// A station written from the transport's packets and the game messages alone.
class HostilePeer {
public:
    ~HostilePeer()
    {
        if (fd_ >= 0) close(fd_);
    }
    bool Connect(uint16_t port)
    {
        fd_ = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = htons(port);
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        return fd_ >= 0 && connect(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
    }
    bool Send(uint32_t from, uint32_t to, uint32_t type, const std::string& payload)
    {
        std::string p;
        Put32(&p, kMagic);
        Put32(&p, from);
        Put32(&p, to);
        Put32(&p, type);
        Put32(&p, 0);
        Put32(&p, static_cast<uint32_t>(payload.size()));
        Put32(&p, Crc(payload));
        p += payload;
        return send(fd_, p.data(), p.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(p.size());
    }
    // The next packet's type and payload; false after `ms` without one or when the line closed.
    bool Receive(uint32_t* type, std::string* payload, int ms)
    {
        std::string head;
        if (!Read(&head, 28, ms) || Get32(head, 0) != kMagic) return false;
        *type = Get32(head, 12);
        const uint32_t length = Get32(head, 20);
        if (length > 1000000) return false;
        return Read(payload, length, ms);
    }
    // Logs on to the kernel; the id the server gave, 0 when refused.
    uint32_t Logon()
    {
        std::string request;
        Put32(&request, kMagic);
        Put32(&request, kNobody);
        request += Field("Mallory", 32);
        request += Field("", 8);
        Put32(&request, 1);
        if (!Send(kNobody, kServer, 3, request)) return 0;
        uint32_t type = 0;
        std::string answer;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (Receive(&type, &answer, Left(deadline)))
            if (type == 5 && answer.size() >= 8) return id_ = Get32(answer, 4);
        return 0;
    }
    // A game message as custom data.
    bool Game(uint32_t to, uint16_t type, const std::string& payload)
    {
        std::string m;
        Put16(&m, 6);
        Put16(&m, type);
        return Send(id_, to, 2, m + payload);
    }
    // Waits for a game message of the type from the server.
    bool AwaitGame(uint16_t type, int ms)
    {
        uint32_t kind = 0;
        std::string payload;
        // Within `ms` in all: the kernel's keep-alives would otherwise wait on for ever.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        while (Receive(&kind, &payload, Left(deadline)))
            if (kind == 2 && payload.size() >= 4 && static_cast<uint8_t>(payload[2]) == (type & 255) &&
                static_cast<uint8_t>(payload[3]) == (type >> 8))
                return true;
        return false;
    }
    uint32_t Id() const { return id_; }

private:
    static int Left(std::chrono::steady_clock::time_point deadline)
    {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        return left.count() > 0 ? static_cast<int>(left.count()) : 0;
    }
    bool Read(std::string* out, size_t size, int ms)
    {
        out->assign(size, '\0');
        size_t got = 0;
        while (got < size) {
            pollfd p{fd_, POLLIN, 0};
            if (poll(&p, 1, ms) <= 0) return false;
            const ssize_t n = recv(fd_, out->data() + got, size - got, 0);
            if (n <= 0) return false;
            got += static_cast<size_t>(n);
        }
        return true;
    }
    int fd_ = -1;
    uint32_t id_ = 0;
};

// ---- the records both stations wrote -----------------------------------------------------------

// "unit 0 100001" or "item 100007" -> the record's hex. What each station has seen of an item
// is its own player's view and differs between stations: those flag bits are left out.
std::map<std::string, std::string> Records(const std::string& text)
{
    std::map<std::string, std::string> records;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        const size_t cut = line.rfind(' ');
        if (cut == std::string::npos) continue;
        std::string hex = line.substr(cut + 1);
        if (line.rfind("item", 0) == 0 && hex.size() == 2 * ITEM_SAVE_RECORD_SIZE)
            for (const size_t at : {size_t(ITEM_OFS_FLAGS), size_t(ITEM_OFS_FLAGS2)}) {
                const uint32_t seen = ITEM_SEEN | ITEM_STAYS_SEEN;
                for (size_t b = 0; b < 4; ++b) {
                    const unsigned byte = std::stoul(hex.substr(2 * (at + b), 2), nullptr, 16) & ~((seen >> (8 * b)) & 255u);
                    char two[3];
                    std::snprintf(two, sizeof two, "%02x", byte);
                    hex.replace(2 * (at + b), 2, two);
                }
            }
        records[line.substr(0, cut)] = hex;
    }
    return records;
}

// The cell of a unit record: x and y are bytes 16..19 of the 60-byte mission record.
std::pair<int, int> CellOf(const std::string& hex)
{
    auto i16 = [&](size_t at) {
        const int v = std::stoi(hex.substr(2 * at, 2), nullptr, 16) | (std::stoi(hex.substr(2 * at + 2, 2), nullptr, 16) << 8);
        return v >= 0x8000 ? v - 0x10000 : v;
    };
    return {i16(16), i16(18)};
}

void ExpectSameRecords(const std::string& what, const std::map<std::string, std::string>& a,
                       const std::map<std::string, std::string>& b)
{
    EXPECT_FALSE(a.empty()) << what;
    for (const auto& [key, hex] : a) {
        auto other = b.find(key);
        if (other == b.end()) {
            ADD_FAILURE() << what << ": " << key << " only on the first";
            continue;
        }
        if (hex == other->second) continue;
        std::string where;
        if (key.rfind("unit", 0) == 0) {
            const auto [ax, ay] = CellOf(hex);
            const auto [bx, by] = CellOf(other->second);
            where = " (cells " + std::to_string(ax) + "," + std::to_string(ay) + " and " + std::to_string(bx) + "," + std::to_string(by) + ")";
        }
        ADD_FAILURE() << what << ": " << key << where << " differs\n  " << hex << "\n  " << other->second;
    }
    for (const auto& [key, hex] : b)
        if (!a.count(key)) ADD_FAILURE() << what << ": " << key << " only on the second";
}

// The hostile peer's visit: kernel logon, the forgeries relayed to the joined player (id 1), a
// game login that the running game refuses, whose answer shows every packet before it was handled.
std::string RunHostilePeer(uint16_t port, const std::map<std::string, std::string>& records)
{
    std::string seen;
    uint32_t hostUnit = 0, clientUnit = 0;
    int hostX = 0, hostY = 0;
    for (const auto& [key, hex] : records) {
        unsigned owner = 0;
        unsigned long tag = 0;
        if (std::sscanf(key.c_str(), "unit %u %lu", &owner, &tag) != 2) continue;
        const auto [x, y] = CellOf(hex);
        if (x < 0) continue;
        if (owner == 0 && !hostUnit) {
            hostUnit = static_cast<uint32_t>(tag);
            hostX = x;
            hostY = y;
        }
        if (owner == 1 && !clientUnit) clientUnit = static_cast<uint32_t>(tag);
    }
    if (!hostUnit || !clientUnit) return "no units to forge orders for";
    HostilePeer peer;
    if (!peer.Connect(port)) return "no connection";
    if (!peer.Logon()) return "no kernel logon";
    seen += "logon ";

    // A shot of the host's unit at the joined player's unit that nothing survives.
    std::string fire;
    Put16(&fire, 1);
    Put16(&fire, 0);
    Put32(&fire, hostUnit);
    Put32(&fire, clientUnit);
    for (int i = 0; i < 7; ++i) Put32(&fire, 1000000);
    for (int i = 0; i < 7; ++i) Put32(&fire, 100);
    // The host's unit driven two cells on.
    std::string move;
    Put16(&move, 0);
    Put16(&move, 0);
    Put32(&move, hostUnit);
    const int toY = hostY >= 2 ? hostY - 2 : hostY + 2;
    Put32(&move, static_cast<uint32_t>(toY * 32 + hostX));
    // A player list with nobody in it but the forger.
    std::string players;
    for (int slot = 0; slot < 7; ++slot) {
        Put16(&players, slot == 2 ? 2 : 0xFFFF);
        players += Field(slot == 2 ? "Mallory" : "", 18);
        Put16(&players, slot == 2 ? 3 : 0);
    }
    // Game information for another map.
    std::string info;
    Put16(&info, 2);
    Put16(&info, 2);
    for (int i = 0; i < 8; ++i) Put16(&info, static_cast<uint16_t>(i));
    for (int i = 0; i < 48; ++i) Put16(&info, i % 3 == 0 && i < 6 ? 0 : 0xFFFF);
    const std::string bye("bye", 4);

    for (uint32_t to : {kAll, 1u}) {
        const bool sent = peer.Game(to, 0x200, fire) && peer.Game(to, 0x200, move) && peer.Game(to, 4, players) &&
                          peer.Game(to, 0x20, info) && peer.Game(to, 0x100, bye);
        if (!sent) return seen + "forgeries not sent";
    }
    seen += "forged ";
    // The game login, refused to all while a game runs: its answer comes after the forgeries.
    std::string entry;
    Put16(&entry, static_cast<uint16_t>(peer.Id()));
    entry += Field("Mallory", 18);
    Put16(&entry, 2);
    if (!peer.Game(kServer, 1, entry)) return seen + "login not sent";
    seen += peer.AwaitGame(2, 15000) ? "refused" : "no-answer";
    return seen;
}

// The test's own time limit (its TIMEOUT in the test list).
constexpr int kTestSeconds = 300;

TEST(NetworkPlay, TwoStationsPlayOneMissionTheSameWayAndRelayedForgeriesChangeNothing)
{
    const auto started = std::chrono::steady_clock::now();
    TempDir hostDir, clientDir, shared;
    testsupport::MakeDemoData(hostDir);
    if (HasFatalFailure()) return;
    testsupport::MakeDemoData(clientDir);
    if (HasFatalFailure()) return;
    const uint16_t port = testsupport::FreePort();
    ASSERT_NE(0, port);
    g_shared = shared.path();

    auto program = [port](bool host, const std::string& dir) {
        return [port, host, dir] {
            // The kernel's threads wait on sockets in real time, and the window thread gives the
            // game thread five seconds to end: on the test clock those would pass at once.
            plat::UseRealClock();
            g_dir = dir;
            NETGAME_SetRoadPort(port);
            MainProgramOngameFactory = Factory;
            OngameOpponentFactory = COMPUTER_Create;
            MainProgramNetworkRoad = WatchedRoad;
            std::thread([host] { Probe(host).Run(); }).detach();
            return WinMain(nullptr, nullptr, "", plat::SW_SHOWNORMAL);
        };
    };
    const pid_t hostPid = testsupport::StartInChild(hostDir.path(), program(true, hostDir.path()));
    ASSERT_GT(hostPid, 0);
    const pid_t clientPid = testsupport::StartInChild(clientDir.path(), program(false, clientDir.path()));
    ASSERT_GT(clientPid, 0);

    // The hostile peer comes when the host says so; both programs end by themselves. The test
    // gives them until shortly before the test's own time limit, measured on the clock, so that
    // it always tells how far each got.
    const auto limit = started + std::chrono::seconds(kTestSeconds - 20);
    std::string hostile = "not run";
    ChildEnd hostEnd, clientEnd;
    bool hostDone = false, clientDone = false;
    while ((!hostDone || !clientDone) && std::chrono::steady_clock::now() < limit) {
        if (hostile == "not run" && Marked("hostile-go")) {
            const std::string quiet = ReadFile(shared.file("hostile-go"));
            hostile = RunHostilePeer(port, Records(ReadFile(hostDir.file(quiet + ".txt"))));
            Mark("hostile-done");
        }
        if (!hostDone) hostDone = testsupport::ChildEnded(hostPid, &hostEnd);
        if (!clientDone) clientDone = testsupport::ChildEnded(clientPid, &clientEnd);
        usleep(10000);
    }
    if (!hostDone) hostEnd = testsupport::WaitChild(hostPid, 0);
    if (!clientDone) clientEnd = testsupport::WaitChild(clientPid, 0);
    // What a failure needs to be understood: how each program ended, the last stage it reached
    // and what it waited for, its notes and the orders either station refused.
    auto refusals = [](const std::string& log) {
        std::string lines;
        std::istringstream in(log);
        for (std::string line; std::getline(in, line);)
            if (Contains(line, "refused")) lines += line + "\n";
        return lines;
    };
    auto station = [&](const char* name, const TempDir& dir, const ChildEnd& end) {
        const std::string probe = ReadFile(dir.file("probe.txt"));
        const size_t last = probe.find_last_of('\n', probe.size() >= 2 ? probe.size() - 2 : 0);
        const std::string waiting = ReadFile(dir.file("waiting.txt"));
        return std::string(name) + ": " + testsupport::DescribeEnd(end) + "; last stage: " +
               (probe.empty() ? std::string("none") : probe.substr(last == std::string::npos ? 0 : last + 1)) +
               "  waiting for: " + (waiting.empty() ? std::string("nothing") : waiting) + "\n" + probe +
               ReadFile(dir.file("stopped.txt")) + refusals(ReadFile(dir.file("LOGFILE.TXT"))) +
               refusals(ReadFile(dir.file("GAMELOG.TXT")));
    };
    const std::string notes = station("host", hostDir, hostEnd) + station("client", clientDir, clientEnd) +
                              "hostile: " + hostile;
    ASSERT_FALSE(hostEnd.timedOut || clientEnd.timedOut) << notes;
    EXPECT_TRUE(hostEnd.exited && hostEnd.code == 0) << notes << "\n" << ReadFile(hostDir.file("GAMELOG.TXT")).substr(0, 4000);
    EXPECT_TRUE(clientEnd.exited && clientEnd.code == 0) << notes << "\n" << ReadFile(clientDir.file("GAMELOG.TXT")).substr(0, 4000);
    std::printf("[ NOTE     ] %s\n", notes.c_str());

    // Every turn began with the same battlefield on both stations (as far as the two got).
    for (int turn = 1; turn < 20; ++turn) {
        const std::string name = "turn" + std::to_string(turn) + ".txt";
        if (access(hostDir.file(name).c_str(), F_OK) != 0 || access(clientDir.file(name).c_str(), F_OK) != 0) break;
        ExpectSameRecords(name, Records(ReadFile(hostDir.file(name))), Records(ReadFile(clientDir.file(name))));
    }
    ASSERT_TRUE(Contains(ReadFile(hostDir.file("probe.txt")), "done")) << notes;
    ASSERT_TRUE(Contains(ReadFile(clientDir.file("probe.txt")), "done")) << notes;
    int last = 0;
    const std::string hostNotes = ReadFile(hostDir.file("probe.txt"));
    ASSERT_EQ(1, std::sscanf(hostNotes.c_str() + hostNotes.find("last "), "last %d", &last)) << notes;
    // The opportunity shot hit the vehicle driving at the scout and stopped it short of its aim.
    const std::string clientNotes = ReadFile(clientDir.file("probe.txt"));
    int stopX = 0, stopY = 0, aimX = 0, aimY = 0, hit = 0, onField = 0, collected = 0;
    const size_t at = clientNotes.find("stopped ");
    ASSERT_NE(std::string::npos, at) << notes;
    ASSERT_EQ(7, std::sscanf(clientNotes.c_str() + at, "stopped %d,%d aimed %d,%d shot %d items on the field %d collected %d",
                             &stopX, &stopY, &aimX, &aimY, &hit, &onField, &collected));
    EXPECT_EQ(1, hit) << notes;
    EXPECT_TRUE(stopX != aimX || stopY != aimY) << notes;
    // It collected what lay on its way up to the shot, and the item on its aim still lies there
    // (each station's records of them were compared with the rest every turn).
    EXPECT_GE(collected, 1) << notes;
    EXPECT_GE(onField, 1) << notes;

    // The forgeries changed nothing: the quiet turn ends as it began, on both stations.
    EXPECT_EQ("logon forged refused", hostile);
    const std::string quiet = "turn" + std::to_string(last - 1) + ".txt", after = "turn" + std::to_string(last) + ".txt";
    ExpectSameRecords("host, the quiet turn", Records(ReadFile(hostDir.file(quiet))), Records(ReadFile(hostDir.file(after))));
    ExpectSameRecords("client, the quiet turn", Records(ReadFile(clientDir.file(quiet))), Records(ReadFile(clientDir.file(after))));

    for (const TempDir* dir : {&hostDir, &clientDir}) {
        const std::string log = ReadFile(dir->file("LOGFILE.TXT"));
        // Setting opportunity fire writes its line as an error; no other line of the program flow may.
        std::string errors;
        std::istringstream in(log);
        for (std::string line; std::getline(in, line);)
            if ((Contains(line, "ERROR: MainProgram") && !Contains(line, "OPFIRE Set.")) || Contains(line, "ERROR: ONGAME"))
                errors += line + "\n";
        EXPECT_EQ("", errors);
        testsupport::ExpectGameFreed(log);
    }
}

}  // namespace
