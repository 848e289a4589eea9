/*
 * Builds the demo data directory. The entry point rejects a missing or empty directory argument,
 * creates the root and its "gfx" and "sfx" folders, and then writes each data file in a fixed
 * order through that file's own writer. It stops at the first failure and returns -1. Report wraps
 * the writers that take a full file name and adds a log line naming the file when one of them
 * fails. DEMO_WriteCampaign, DEMO_WriteStory and DEMO_WriteCampaignScreen take the root itself and
 * are not wrapped.
 */
#include "demodata.h"
#include "demoszemap.h"

#include "demobattle.h"
#include "demofilereq.h"
#include "democampaign.h"
#include "demoini.h"
#include "demolocation.h"
#include "demomenu.h"
#include "demonetmenu.h"
#include "demoongame.h"
#include "demopic.h"
#include "demoreq.h"
#include "demosnd.h"
#include "demostory.h"
#include "demotext.h"
#include "file.h"
#include "logsys.h"
#include "pfile.h"

// The names are relative to the data root and use backslashes, the form DEMO_JoinPath appends. The
// array bound makes more than DEMO_FILE_COUNT names a compile error.
const char* const DEMO_Files[DEMO_FILE_COUNT] = {
    "setup.ini",
    "tolvern.txt",
    "gfx\\kelvoxa.gro",
    "gfx\\logo.gro",
    "gfx\\mainbut.bcf",
    "gfx\\mainpic.bcf",
    "gfx\\loading1.gro",
    "gfx\\loading2.gro",
    "gfx\\loading3.gro",
    "gfx\\loading4.gro",
    "sfx\\gamesfx.bcf",
    "sfx\\msg.bcf",
    "sfx\\atmos.bcf",
    "sfx\\missfx.bcf",
    "sfx\\jingle.sfx",
    "gfx\\misbut.bcf",
    "gfx\\mispic.bcf",
    "gfx\\misanim.bcf",
    "gfx\\patcha.bcf",
    "gfx\\location.bcf",
    "gfx\\filerequ.bcf",
    "gfx\\unitpic.bcf",
    "gfx\\itempic.bcf",
    "gfx\\net_menu.bcf",
    "gfx\\szebut.bcf",
    "gfx\\szepic.bcf",
    "gfx\\dirreq.gro",
    "gfx\\credits.gro",
};

namespace {

// Creates the directory unless it exists already.
int16_t EnsureDir(const std::string& path)
{
    // A path that plat::FileExists reports is accepted as it is. Only a missing path is created,
    // and a nonzero DIR_MakeDir result counts as failure.
    if (plat::FileExists(path.c_str()) || DIR_MakeDir(path.c_str()) == 0)
        return 0;
    LOG_Write(nullptr, LOG_ERROR, "DEMO_BuildDirectory: Cannot create <%s>.", path.c_str());
    return -1;
}

// Passes the writer's result through unchanged so callers can test it inline. It logs only on a
// nonzero result, naming the file relative to the root.
int16_t Report(int16_t result, const char* name)
{
    if (result != 0)
        LOG_Write(nullptr, LOG_ERROR, "DEMO_BuildDirectory: Cannot write <%s>.", name);
    return result;
}

}  // namespace

std::string DEMO_JoinPath(const std::string& directory, const char* name)
{
    std::string path = directory;
    // A separator is added only when the directory is non-empty and does not already end in either
    // slash. "out" with "setup.ini" gives "out\setup.ini", "out/" gives "out/setup.ini", and ""
    // gives plain "setup.ini".
    if (!path.empty() && path.back() != '\\' && path.back() != '/')
        path += '\\';
    return path + name;
}

int16_t DEMO_BuildDirectory(const char* directory)
{
    // Null and empty are both refused before any folder or file is touched.
    if (!directory || !*directory) {
        LOG_Write(nullptr, LOG_ERROR, "DEMO_BuildDirectory: No directory given.");
        return -1;
    }
    const std::string root = directory;
    // The root comes first because the subfolders are made inside it. The || chain stops at the
    // first folder that fails, and EnsureDir has already logged it.
    if (EnsureDir(root) != 0 || EnsureDir(DEMO_JoinPath(root, "gfx")) != 0 ||
        EnsureDir(DEMO_JoinPath(root, "sfx")) != 0)
        return -1;

    // Each call builds a fresh string. Its c_str() stays valid until the end of the full
    // expression, so it lasts through the writer call it is passed to.
    auto path = [&root](const char* name) { return DEMO_JoinPath(root, name); };
    if (Report(DEMO_WriteSetupIni(path("setup.ini").c_str()), "setup.ini") != 0)
        return -1;
    if (Report(DEMO_WriteTextLib(path("tolvern.txt").c_str()), "tolvern.txt") != 0)
        return -1;
    if (Report(DEMO_WriteMakerLogo(path("gfx\\kelvoxa.gro").c_str()), "gfx\\kelvoxa.gro") != 0)
        return -1;
    if (Report(DEMO_WriteTitle(path("gfx\\logo.gro").c_str()), "gfx\\logo.gro") != 0)
        return -1;
    if (Report(DEMO_WriteMenuButtons(path("gfx\\mainbut.bcf").c_str()), "gfx\\mainbut.bcf") != 0)
        return -1;
    if (Report(DEMO_WriteMenuPictures(path("gfx\\mainpic.bcf").c_str()), "gfx\\mainpic.bcf") != 0)
        return -1;
    // The loading pictures are numbered from 1, giving "gfx\loading1.gro" up to
    // DEMO_LOADING_COUNT. The same number is also passed to the writer.
    for (int32_t n = 1; n <= DEMO_LOADING_COUNT; ++n) {
        const std::string name = "gfx\\loading" + std::to_string(n) + ".gro";
        if (Report(DEMO_WriteLoading(path(name.c_str()).c_str(), n), name.c_str()) != 0)
            return -1;
    }
    // Each entry carries its own file name, sound list and count, so the loop needs no names of
    // its own.
    for (const DEMO_SOUNDLIB& lib : DEMO_SoundLibs) {
        if (Report(DEMO_WriteSoundLib(path(lib.fileName).c_str(), lib.sounds, lib.count), lib.fileName) != 0)
            return -1;
    }
    if (Report(DEMO_WriteSoundFile(path("sfx\\jingle.sfx").c_str(), DEMO_Jingle), "sfx\\jingle.sfx") != 0)
        return -1;
    // The campaign writer is handed the root, creates its "map" folder itself and is not wrapped
    // in Report.
    if (DEMO_WriteCampaign(root) != 0) return -1;
    // The || chain ends at the first writer that fails, so the files after it in the chain and the
    // later steps are not written.
    if (Report(DEMO_WriteUnitPictures(path("gfx\\unit.bcf").c_str()), "gfx\\unit.bcf") != 0 ||
        Report(DEMO_WriteUnitIcons(path("gfx\\uniticon.bcf").c_str()), "gfx\\uniticon.bcf") != 0 ||
        Report(DEMO_WriteItemPictures(path("gfx\\item.bcf").c_str()), "gfx\\item.bcf") != 0)
        return -1;
    if (Report(DEMO_WriteOngameButtons(path("gfx\\misbut.bcf").c_str()), "gfx\\misbut.bcf") != 0 ||
        Report(DEMO_WriteOngamePictures(path("gfx\\mispic.bcf").c_str()), "gfx\\mispic.bcf") != 0 ||
        Report(DEMO_WriteOngameAnims(path("gfx\\misanim.bcf").c_str()), "gfx\\misanim.bcf") != 0 ||
        Report(DEMO_WritePatches(path("gfx\\patcha.bcf").c_str()), "gfx\\patcha.bcf") != 0 ||
        Report(DEMO_WriteLocationPictures(path("gfx\\location.bcf").c_str()), "gfx\\location.bcf") != 0 ||
        Report(DEMO_WriteFileRequester(path("gfx\\filerequ.bcf").c_str()), "gfx\\filerequ.bcf") != 0)
        return -1;
    if (Report(DEMO_WriteUnitInfoPictures(path("gfx\\unitpic.bcf").c_str()), "gfx\\unitpic.bcf") != 0 ||
        Report(DEMO_WriteItemInfoPictures(path("gfx\\itempic.bcf").c_str()), "gfx\\itempic.bcf") != 0)
        return -1;
    // The story and the campaign screen are written from the root, like the campaign.
    if (DEMO_WriteStory(root) != 0) return -1;
    if (Report(DEMO_WriteNetMenu(path("gfx\\net_menu.bcf").c_str()), "gfx\\net_menu.bcf") != 0) return -1;
    if (DEMO_WriteCampaignScreen(root) != 0) return -1;
    return 0;
}
