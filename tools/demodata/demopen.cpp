/*
 * Keeps Arial fonts made once per cache and draws labels with them. Caches nest: each one
 * remembers the cache active before it and restores it when destroyed. Label converts the text to
 * Windows-1252, takes a font from the active cache or makes its own, and draws.
 */
#include "demopen.h"

#include <string>

#include "demotext.h"
#include "logsys.h"
#include "text.h"

namespace demopen {

FontCache* FontCache::s_active = nullptr;

FontCache::~FontCache()
{
    // Restores the enclosing cache first, so labels never reach this cache after its fonts are
    // deleted.
    s_active = m_outer;
    for (const Entry& e : m_fonts) plat::DeleteFont(e.font);
}

plat::Font* FontCache::Get(int height, int weight)
{
    for (const Entry& e : m_fonts)
        if (e.height == height && e.weight == weight) return e.font;
    plat::Font* font = Make(height, weight);
    // Failed fonts are not stored, so a later Get with the same size tries again.
    if (font) m_fonts.push_back({height, weight, font});
    return font;
}

plat::Font* FontCache::Make(int height, int weight)
{
    plat::LogFont desc;
    desc.height = height;
    desc.weight = weight;
    plat::CopyFaceName(desc.faceName, "Arial");
    return plat::CreateFont(desc);
}

int16_t Label(GFXOBJ16_MEMORY* picture, const char* utf8, int x, int y, bool centre, int height, int weight,
              const Rgb3& colour)
{
    std::string text;
    if (!picture || !picture->HasPicture() || !DEMO_Utf8ToCp1252(utf8, &text)) return -1;
    FontCache* cache = FontCache::Active();
    plat::Font* font = cache ? cache->Get(height, weight) : FontCache::Make(height, weight);
    if (!font) {
        LOG_Write(nullptr, LOG_ERROR, "DEMO_Label: No font of %d pixels.", height);
        return -1;
    }
    const bool ok = DEMO_TextOnPicture(picture, font, text.c_str(), x, y, centre, Ref(colour));
    // Only a font made without a cache is deleted here; cached fonts stay until the cache ends.
    if (!cache) plat::DeleteFont(font);
    if (!ok) {
        LOG_Write(nullptr, LOG_ERROR, "DEMO_Label: Cannot draw \"%s\".", utf8);
        return -1;
    }
    return 0;
}

}  // namespace demopen
