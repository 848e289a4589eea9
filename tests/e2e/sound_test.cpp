// Sound heard end to end: the program runs on the demo data with SDL's disk audio driver, which
// writes the mixed output (44100 Hz, 16-bit stereo) into a file. "Neues Spiel" starts demo
// mission 1; with the ambient and message sounds switched off a unit fires its gun, and the
// shot's sample must be found in the file, whole and at the device's rate.
#include "computer.h"
#include "mainwin.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "action.h"
#include "blmem.h"
#include "display.h"
#include "e2etest.h"
#include "fieldhook.h"
#include "globdata.h"
#include "kelsnd.h"
#include "mainprg.h"
#include "ongame.h"
#include "skplayer.h"
#include "soma.h"
#include "testsupport.h"
#include "unit.h"
#include "unitlist.h"
#include "unittype.h"
#include "unitview.h"
#include "window.h"

namespace {

using testsupport::ChildEnd;
using testsupport::ReadFile;
using testsupport::TempDir;

constexpr uint32_t kDeviceRate = 44100;  // what the platform asks the driver for
constexpr int kShotTick = 300;           // ticks of the mission before the shot

// Set by the screen when it fired (child process only).
std::atomic<bool> g_fired{false};
std::atomic<bool> g_started{false};   // the mission screen exists
std::string g_dir;

void WriteNote(const std::string& text)
{
    const std::string temp = g_dir + "/sound.tmp";
    if (FILE* f = std::fopen(temp.c_str(), "w")) {
        std::fputs(text.c_str(), f);
        std::fclose(f);
        std::rename(temp.c_str(), (g_dir + "/sound.txt").c_str());
    }
}

long FileSize(const std::string& path)
{
    struct stat st;
    return stat(path.c_str(), &st) == 0 ? static_cast<long>(st.st_size) : -1;
}

// Frames of a sample at the device's rate.
uint32_t DeviceFrames(SOMA_SAMPLE* sample)
{
    SOMA_SOUNDINFO info{};
    // The header alone: the length it names is all that is asked of it.
    if (!sample || !SOMA_ReadHeader(sample->GetHeader(), SOMA_HEADER_SIZE + 0xFFFFFFu, &info)) return 0;
    const uint32_t frames = info.length / (info.bits / 8u * info.channels);
    return static_cast<uint32_t>(uint64_t(frames) * kDeviceRate / info.rate);
}

// The in-game screen of demo mission 1 that silences the ambient and message sounds at once and
// later lets the player's first armed ground unit fire at the first enemy ground unit: its
// muzzle effects play the weapon's shot sound, each after its own delay (in updates of the game,
// which a busy machine makes slower than the clock). Notes how long that sample lasts at the
// device's rate, and where the output file stood when it fired and when the last effect started
// its sound (seen in the field's sound hook, which the effects call).
class ShotScreen : public ONGAME {
public:
    using ONGAME::ONGAME;
    ~ShotScreen() override
    {
        if (screen_ == this) screen_ = nullptr;
    }
    void Tick() override
    {
        ONGAME::Tick();
        ++ticks_;
        if (ticks_ == 1) {
            if (GlobalData->switches[SWITCH_ATMOS].IsOn()) ToggleAmbientSound();
            if (GlobalData->switches[SWITCH_MSGSOUND].IsOn()) ToggleMessageSounds();
        }
        if (ticks_ == kShotTick) Shoot();
    }

private:
    void Shoot()
    {
        UNIT* attacker = First(0, true);
        UNIT* target = First(1, false);
        WEAPON* weapon = attacker ? attacker->GetAction()->GetWeapon() : nullptr;
        if (!weapon || !target || !GameSound) {
            WriteNote("no shot");
            g_fired = true;
            return;
        }
        const WEAPONINFO_ENTRY* info = weapon->GetInfo();
        const SOUND_ENTRY* entry = GameSound->GetEntry(info->shotSound[0]);
        frames_ = entry ? DeviceFrames(GameSound->GetSample(entry->sample)) : 0;
        for (int i = 0; i < 4; ++i)
            if (info->shotEffect[i] != 0 && info->shotSound[i] != -1) shotSounds_.push_back(info->shotSound[i]);
        if (shotSounds_.empty()) {
            WriteNote("no shot sound");
            g_fired = true;
            return;
        }
        sizeAtShot_ = FileSize(g_dir + "/audio.raw");
        screen_ = this;
        play_ = FieldHooks.playSound;
        FieldHooks.playSound = Heard;
        ShowFireEffect(attacker, target->GetView()->GetX(), target->GetView()->GetY());
    }
    // The field's sound hook while the shot's effects start (game thread).
    static void Heard(int16_t sound)
    {
        if (play_) play_(sound);
        if (screen_) screen_->Started(sound);
    }
    void Started(int16_t sound)
    {
        auto at = std::find(shotSounds_.begin(), shotSounds_.end(), sound);
        if (at == shotSounds_.end()) return;
        shotSounds_.erase(at);
        if (!shotSounds_.empty() || g_fired) return;
        WriteNote(std::to_string(frames_) + " " + std::to_string(sizeAtShot_) + " " +
                  std::to_string(FileSize(g_dir + "/audio.raw")));
        g_fired = true;
    }
    static UNIT* First(int16_t player, bool armed)
    {
        UNIT_LIST* list = GlobalData->playerCtrl->GetPlayer(player)->GetUnitList();
        for (UNIT* u = list->FirstUnit(); u; u = list->NextUnit(u))
            if (u->GetView() && !u->GetView()->IsAir() && u->GetCell() >= 0 && (!armed || u->GetAction()->GetWeapon()))
                return u;
        return nullptr;
    }
    int ticks_ = 0;
    uint32_t frames_ = 0;
    std::vector<int16_t> shotSounds_;  // of the effects yet to start
    long sizeAtShot_ = -1;
    static ShotScreen* screen_;
    static void (*play_)(int16_t sound);
};
ShotScreen* ShotScreen::screen_ = nullptr;
void (*ShotScreen::play_)(int16_t sound) = nullptr;

SCREEN_BASE* CreateShotScreen(GFXOBJ16_SURFACE* background, int16_t mission, int16_t how, int16_t* ready)
{
    ShotScreen* game = KNEW ShotScreen(background, mission, how);
    g_started = true;
    const int16_t ok = (game && game->IsInitialised()) ? 1 : 0;
    if (ok && GlobalData) GlobalData->ongame = game;
    if (ready) *ready = ok;
    return game;
}

// In the program's process: clicks "Neues Spiel" once the main menu shows, waits for the shot
// and for its sound to be written (real time: the driver writes as fast as a sound card plays),
// then closes the window.
void Probe(testsupport::Picture menu)
{
    plat::HWND window = nullptr;
    while (!(window = __atomic_load_n(&App.window, __ATOMIC_ACQUIRE))) std::this_thread::yield();
    for (bool clicked = false; !clicked;) {
        usleep(10000);
        plat::ScreenShot shot;
        if (!plat::ReadVisibleScreen(&shot) || shot.width != 640 || shot.height != 480) continue;
        int same = 0, all = 0;
        for (int y = 10; y < 480; y += 47)
            for (int x = 7; x < 640; x += 61, ++all) same += shot.At(x, y) == menu.At(x, y);
        if (same * 10 < all * 9) continue;
        clicked = true;
    }
    // The road into the first mission: the introduction, the campaign map, the briefing.
    testsupport::WalkIntoMission(window, [] { return g_started.load(); });
    {
    }
    while (!g_fired) usleep(10000);
    usleep(2500000);
    plat::InjectClose(window);
}

// The stretches of sound in 16-bit stereo frames from `first` on: [start, end) of frames with a
// sample at or above `floor`, stretches less than `gap` frames apart joined.
std::vector<std::pair<size_t, size_t>> Stretches(const std::string& raw, size_t first, int floor, size_t gap)
{
    std::vector<std::pair<size_t, size_t>> runs;
    const size_t frames = raw.size() / 4;
    for (size_t f = first; f < frames; ++f) {
        bool loud = false;
        for (int c = 0; c < 2; ++c) {
            const size_t at = 4 * f + 2 * c;
            const int v = static_cast<int16_t>(static_cast<uint8_t>(raw[at]) | (static_cast<uint8_t>(raw[at + 1]) << 8));
            loud |= std::abs(v) >= floor;
        }
        if (!loud) continue;
        if (!runs.empty() && f - runs.back().second < gap)
            runs.back().second = f + 1;
        else
            runs.push_back({f, f + 1});
    }
    return runs;
}

TEST(Sound, AShotInAMissionIsHeardWholeAtTheDevicesRate)
{
    TempDir dir;
    testsupport::MakeDemoData(dir);
    if (HasFatalFailure()) return;
    const testsupport::Picture menu = testsupport::BcfPicture(ReadFile(dir.file("gfx/mainpic.bcf")), 0);
    ASSERT_TRUE(menu.Valid());

    const ChildEnd end = testsupport::RunInChild(
        dir.path(),
        [&] {
            // This process only: the disk driver counts as a device and writes into the test's
            // directory.
            g_dir = dir.path();
            setenv("SDL_AUDIODRIVER", "disk", 1);
            setenv("SDL_DISKAUDIOFILE", dir.file("audio.raw").c_str(), 1);
            MainProgramOngameFactory = CreateShotScreen;
            OngameOpponentFactory = COMPUTER_Create;
            std::thread(Probe, menu).detach();
            return WinMain(nullptr, nullptr, "", plat::SW_SHOWNORMAL);
        },
        180);
    ASSERT_FALSE(end.timedOut);
    ASSERT_TRUE(end.exited);
    EXPECT_EQ(0, end.code);

    const std::string log = ReadFile(dir.file("LOGFILE.TXT"));
    EXPECT_TRUE(testsupport::Contains(log, "SOMA: \"...initialized.\"")) << log;
    const std::string note = ReadFile(dir.file("sound.txt"));
    unsigned long frames = 0;
    long atShot = -1, allStarted = -1;
    ASSERT_EQ(3, std::sscanf(note.c_str(), "%lu %ld %ld", &frames, &atShot, &allStarted)) << note;
    ASSERT_GT(frames, kDeviceRate / 20);  // a sample of some length
    ASSERT_GE(atShot, 0);
    ASSERT_GE(allStarted, atShot);

    const std::string raw = ReadFile(dir.file("audio.raw"));
    ASSERT_GT(raw.size(), static_cast<size_t>(allStarted) + 4 * frames) << "the shot was not written whole";
    // Each muzzle effect plays the sample once, the later ones at most `spread` frames of output
    // after the first (what the driver wrote meanwhile, and two mixing buffers on either side: on a
    // loaded machine the start of the last one is seen up to a buffer late). So
    // after the moment of the shot the output holds one or more stretches of sound, then silence:
    // every stretch at least one whole sample long (a sample played too fast would be shorter,
    // and its own fade-out ends below the floor a little before its last frame), all of them
    // together no longer than one sample and the spread (one played too slowly would be longer).
    const size_t spread = static_cast<size_t>(allStarted - atShot) / 4 + 4 * 1024;
    const std::vector<std::pair<size_t, size_t>> runs =
        Stretches(raw, static_cast<size_t>(atShot) / 4, 64, kDeviceRate / 20);
    ASSERT_GE(runs.size(), 1u);
    for (const auto& r : runs) EXPECT_GE(r.second - r.first, frames * 8 / 10) << r.first;
    EXPECT_LE(runs.back().second - runs.front().first, frames + spread);
    EXPECT_LT(runs.back().second + kDeviceRate / 10, raw.size() / 4) << "no silence after the shot";
}

}  // namespace
