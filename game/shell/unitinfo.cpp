/*
 * Draws the information requesters for a unit type and for an equipment item type, and loads their
 * large pictures from slices of picture files. The unit requester fills its panel image with the
 * type's name, value labels and values from the type tables, plus the experience of the unit it
 * was opened for. It then shows the current large picture directly on the draw screen. Poll,
 * called between draws, cycles through the type's pictures with a timed cross-fade. The equipment
 * requester shows the item's name, yes/no properties, picture and a description that
 * OnToggleButton hides or shows. Both builders discard a requester that did not initialise.
 */
#include "unitinfo.h"

#include "action.h"
#include "blmem.h"
#include "clickit.h"
#include "fcflib.h"
#include "filectrl.h"
#include "gamegfx.h"
#include "gfxobj16.h"
#include "gfxsys.h"
#include "globdata.h"
#include "mainwin.h"
#include "unit.h"
#include "unittype.h"

namespace {

[[maybe_unused]] const char* const kModuleTag = "UNITINFO";

enum : uint16_t { kFieldColour = 0xEF99 };

enum : int16_t {
    kUnitReqX = 12,
    kUnitReqY = 43,
    kUnitPicX = 30,
    kUnitPicY = 107,
    kEquipReqX = 7,
    kEquipReqY = 43,
    kLabelX = 366,
    kValueX = 400,
    kIconDigits = 84,    // light digit pictures, used as the movement icon
    kDigits = 115,       // dark digit pictures of the numbers
    kCrewSeat = 165,
    kCrewSpacing = 12,
    kCrewCentre = 405,
    kUnitNameText = 20,
    kItemNameText = 53,
    kDescriptionText = 120,
    kDescriptionLines = 11,
    kTextYes = 490,
    kTextNo = 491,
};

// One line of the values block: the label text and its row, the value's row and its digits.
struct ValueRow {
    int16_t label;
    int16_t labelY;
    int16_t valueY;
    // The digit count passed to the number drawer; it is 0 for the rows drawn as icons, movement
    // and crew.
    int16_t digits;
};
// Labels are 26 pixels apart from y 86, with experience set apart at 248; each value sits 14 or 16
// pixels under its label.
const ValueRow kMove = {483, 86, 100, 0};
const ValueRow kRange = {484, 112, 128, 2};
const ValueRow kFuel = {485, 138, 154, 3};
const ValueRow kMinRange = {486, 164, 180, 2};
const ValueRow kMaxRange = {487, 190, 206, 2};
const ValueRow kCrew = {488, 216, 232, 0};
const ValueRow kExperience = {497, 248, 264, 4};

GFXOBJ16_SURFACE* DrawScreen() { return App.gfx ? App.gfx->drawScreen : nullptr; }

// Assumes the requester has a holder; only the image may be null.
GFXOBJ16_SURFACE* OwnImage(REQUESTER_BASE* requester) { return requester->GetHolder()->GetImage(); }

// Blits the library's picture opaquely at (x, y) onto the image; a missing picture is skipped.
void DrawIcon(GFXOBJ16_SURFACE* image, FCFLIB_GFXOBJ* library, int32_t index, int16_t x, int16_t y)
{
    GFXOBJ16_SURFACE* icon = library ? library->GetObject(index) : nullptr;
    if (!image || !icon) return;
    icon->SetPosition(x, y);
    icon->Blit(image->GetSurface(), 0);
}

REQUESTER* Checked(REQUESTER* requester)
{
    // A requester whose constructor failed is destroyed through its own Delete and null is
    // returned; a null requester passes through as null.
    if (requester && !requester->IsInitialised()) {
        requester->Delete();
        return nullptr;
    }
    return requester;
}

void Blend(GFXOBJ16_SURFACE* source, GFXOBJ16_SURFACE* target, int16_t weight)
{
    if (GFXSYS_Flag565) DrawBlend565(source, target, 0, 0, weight, weight, weight);
    else DrawBlend555(source, target, 0, 0, weight, weight, weight);
}

}  // namespace

// ---- the large pictures -------------------------------------------------------------------------

uint32_t UNITINFO_PictureOffset(int16_t type, int16_t picture)
{
    // Types start at 1, so type 1, picture 0 lies at UNITPIC_FIRST. Each further type skips
    // UNITPIC_TYPE_BYTES, and each picture within a type skips UNITPIC_BYTES.
    return UNITPIC_FIRST + UNITPIC_TYPE_BYTES * static_cast<uint32_t>(type - 1) +
           UNITPIC_BYTES * static_cast<uint32_t>(picture);
}

// Item pictures use the same lead-in and per-picture stride, with one picture per type from type
// 1.
uint32_t EQUIP_PictureOffset(int16_t type) { return UNITPIC_FIRST + UNITPIC_BYTES * static_cast<uint32_t>(type - 1); }

GFXOBJ16_SURFACE* UNITINFO_LoadPicture(int16_t type, int16_t picture)
{
    // Type 0, types from UNIT_TYPES up and picture numbers outside 0 to UNITPIC_PER_TYPE - 1 give
    // null, so no offset is ever computed for them.
    if (type < 1 || type >= UNIT_TYPES || picture < 0 || picture >= static_cast<int16_t>(UNITPIC_PER_TYPE))
        return nullptr;
    const char* file = PrgFileName(PRGFILE_UNITPIC);
    return REQUESTER_LoadPicturePart(file, UNITINFO_PictureOffset(type, picture), UNITPIC_BYTES);
}

GFXOBJ16_SURFACE* EQUIP_LoadPicture(int16_t type)
{
    // Type 0 and types from ITEM_TYPES up give null.
    if (type < 1 || type >= ITEM_TYPES) return nullptr;
    const char* file = PrgFileName(PRGFILE_ITEMPIC);
    return REQUESTER_LoadPicturePart(file, EQUIP_PictureOffset(type), UNITPIC_BYTES);
}

int16_t UNITINFO_CrewX(int16_t crew, int16_t n)
{
    // Centres the seats on x 405: a crew of 3 gives 405 - 18 = 387, then 399 and 411, and a crew
    // of 2 gives 393 and 405.
    return static_cast<int16_t>(kCrewCentre - (kCrewSpacing * crew) / 2 + kCrewSpacing * n);
}

// ---- UNITINFO_REQUESTER -------------------------------------------------------------------------

UNITINFO_REQUESTER::UNITINFO_REQUESTER(GFXOBJ16_SURFACE* target, FCFLIB_GFXOBJ* library,
                                       const CLICKIT_TABLE* table, GFXOBJ16_SURFACE* picture, int16_t type,
                                       UNIT* unit)
    : REQUESTER(target, library, table, picture), m_type(type), m_icons(library)
{
    // The panel's init flag is saved and cleared, and set again only when the first large picture
    // loaded too.
    const bool panel = IsInitialised();
    ClearInitialised();
    if (unit) {
        // The unit is kept by tag and looked up on each use, so a unit that disappears while the
        // requester is open is noticed and not used.
        m_unitTag = unit->GetTag();
        m_hasUnit = 1;
    }
    // The first cross-fade starts UNITINFO_WAIT_MS after opening.
    m_wait.Start(UNITINFO_WAIT_MS);
    m_current = UNITINFO_LoadPicture(type, 0);
    if (panel && m_current) SetInitialised();
}

UNITINFO_REQUESTER::~UNITINFO_REQUESTER()
{
    delete m_current;
    delete m_next;
}

UNIT* UNITINFO_REQUESTER::LookUpUnit() const
{
    // Returns null for a requester opened without a unit and for a tag that is no longer found.
    if (!m_hasUnit || !GlobalData) return nullptr;
    return GlobalData->FindUnit(m_unitTag);
}

bool UNITINFO_REQUESTER::CloseWhenUnitGone()
{
    // Only a requester opened for a unit can close this way. The flow command is set again on each
    // call while the unit stays gone.
    if (!m_hasUnit || LookUpUnit()) return false;
    if (GlobalData) GlobalData->SetFlowCommand(FLOW_REQUESTER_CLOSED);
    return true;
}

void UNITINFO_REQUESTER::Poll()
{
    if (CloseWhenUnitGone()) return;
    // Phase 0 waits for the wait timer, then prepares the next picture and switches to phase 1.
    if (m_phase == 0) {
        if (!m_wait.IsExpired()) return;
        m_phase = 1;
        m_step.Start(UNITINFO_STEP_MS);
        m_weight = 0;
        delete m_next;
        m_next = nullptr;
        // Picture numbers cycle, so after UNITPIC_PER_TYPE - 1 comes 0.
        m_pictureNumber = static_cast<int16_t>(m_pictureNumber >= static_cast<int16_t>(UNITPIC_PER_TYPE) - 1
                                                   ? 0
                                                   : m_pictureNumber + 1);
        // A picture that fails to load leaves m_next null; phase 1 still counts through its steps
        // but blends nothing.
        m_next = UNITINFO_LoadPicture(m_type, m_pictureNumber);
        return;
    }
    if (!m_step.IsExpired()) return;
    // Each step blends the next picture into m_current at that step's weight and asks for a
    // requester redraw. Because m_current itself changes, the blends build on one another.
    if (m_next && m_current) {
        Blend(m_next, m_current, m_weight);
        if (GlobalData) GlobalData->redraw.SetFlags(REDRAW_REQUESTER);
    }
    m_step.Start(UNITINFO_STEP_MS);
    ++m_weight;
    // Weights 0 to UNITINFO_WEIGHT_MAX give UNITINFO_WEIGHT_MAX + 1 steps. After them, phase 0
    // pauses for UNITINFO_PAUSE_MS before the next picture.
    if (m_weight > UNITINFO_WEIGHT_MAX) {
        m_phase = 0;
        m_wait.Start(UNITINFO_PAUSE_MS);
    }
}

void UNITINFO_REQUESTER::Draw()
{
    // A vanished unit leaves the panel undrawn, and the flow command set by the check closes the
    // requester.
    if (CloseWhenUnitGone()) return;
    UNIT* unit = LookUpUnit();
    GFXOBJ16_SURFACE* image = OwnImage(this);
    if (image) {
        REQUESTER_Fill(image, 45, 10, 267, 24, kFieldColour);
        // Unit names are global texts from 20 onward, indexed by type.
        REQUESTER_DrawText(image, 1, 1, REQUESTER_GlobalText(m_type + kUnitNameText), 54, 12);

        REQUESTER_Fill(image, 362, 80, 88, 211, kFieldColour);
        for (const ValueRow* row : {&kMove, &kRange, &kFuel, &kMinRange, &kMaxRange, &kCrew, &kExperience})
            REQUESTER_DrawText(image, 2, 2, REQUESTER_GlobalText(row->label), kLabelX, row->labelY);

        if (const UNITINFO_ENTRY* entry = UNITINFO_Get(m_type)) {
            const MOTOR_RECORD& motor = entry->action.motor;
            // Movement is a single digit picture chosen by the move points, not a drawn number.
            DrawIcon(image, m_icons, kIconDigits + entry->move.movePoints, kValueX, kMove.valueY);
            DrawNumberSpritesSimple(image, kValueX, kRange.valueY, m_icons, kDigits, motor.range, kRange.digits);
            // A type that burns no fuel has no range limit from its tank: 0.
            const int32_t fuelFields = motor.fuelPerField != 0 ? motor.fuel / motor.fuelPerField : 0;
            // Fuel 300 at 4 per field shows 75 in three digits.
            DrawNumberSpritesSimple(image, kValueX, kFuel.valueY, m_icons, kDigits, fuelFields, kFuel.digits);
            // No built-in weapon (-1): no ranges.
            const WEAPONINFO_ENTRY* weapon = WEAPONINFO_Get(entry->action.weapon);
            DrawNumberSpritesSimple(image, kValueX, kMinRange.valueY, m_icons, kDigits, weapon ? weapon->minRange : 0,
                                    kMinRange.digits);
            DrawNumberSpritesSimple(image, kValueX, kMaxRange.valueY, m_icons, kDigits, weapon ? weapon->maxRange : 0,
                                    kMaxRange.digits);
            const int16_t crew = entry->action.crew;
            // One seat icon per crew member, centred by UNITINFO_CrewX; a crew of 0 draws none.
            for (int16_t n = 0; n < crew; ++n) DrawIcon(image, m_icons, kCrewSeat, UNITINFO_CrewX(crew, n), kCrew.valueY);
        }
        ACTION* action = unit ? unit->GetAction() : nullptr;
        // Experience comes from the live unit; without one it shows 0.
        DrawNumberSpritesSimple(image, kValueX, kExperience.valueY, m_icons, kDigits,
                                action ? action->GetExperience() : 0, kExperience.digits);
        image->SetPosition(kUnitReqX, kUnitReqY);
    }
    // The large picture is blitted onto the draw screen after DrawTransparent, so it lies over the
    // panel at (30, 107) in screen coordinates.
    DrawTransparent();
    GFXOBJ16_SURFACE* screen = DrawScreen();
    if (m_current && screen) {
        m_current->SetPosition(kUnitPicX, kUnitPicY);
        m_current->Blit(screen->GetSurface(), 0);
    }
}

// ---- EQUIP_REQUESTER ----------------------------------------------------------------------------

EQUIP_REQUESTER::EQUIP_REQUESTER(GFXOBJ16_SURFACE* target, FCFLIB_GFXOBJ* library, const CLICKIT_TABLE* table,
                                 GFXOBJ16_SURFACE* picture, int16_t type)
    : REQUESTER(target, library, table, picture), m_type(type)
{
    const bool panel = IsInitialised();
    ClearInitialised();
    m_picture = EQUIP_LoadPicture(type);
    if (panel && m_picture) SetInitialised();
}

EQUIP_REQUESTER::~EQUIP_REQUESTER() { delete m_picture; }

// Flips between 0 and 1; the next Draw shows or hides the description.
void EQUIP_REQUESTER::OnToggleButton() { m_descriptionHidden = m_descriptionHidden ? 0 : 1; }

void EQUIP_REQUESTER::Draw()
{
    GFXOBJ16_SURFACE* image = OwnImage(this);
    if (image) {
        REQUESTER_Fill(image, 173, 8, 157, 26, kFieldColour);
        // Item names are global texts from 53 onward, indexed by type.
        REQUESTER_DrawText(image, 1, 1, REQUESTER_GlobalText(m_type + kItemNameText), 178, 12);
        REQUESTER_Fill(image, 374, 100, 86, 156, kFieldColour);
        REQUESTER_DrawText(image, 3, 3, "Ausrustung", 374, 100);
        REQUESTER_Fill(image, 372, 101, 88, 154, kFieldColour);
        const ITEMINFO_ENTRY* entry = ITEMINFO_Get(m_type);
        if (entry) {
            auto yesNo = [](bool yes) { return REQUESTER_GlobalText(yes ? kTextYes : kTextNo); };
            REQUESTER_DrawText(image, 2, 2, REQUESTER_GlobalText(494), 374, 100);
            // Each property is a label text with yes or no (texts 490 and 491) drawn on the row
            // below it, indented to x 394.
            REQUESTER_DrawText(image, 2, 2, yesNo((entry->flags & 0x1) != 0), 394, 112);
            REQUESTER_DrawText(image, 2, 2, REQUESTER_GlobalText(492), 374, 128);
            REQUESTER_DrawText(image, 2, 2, yesNo(entry->useUp != 0), 394, 140);
            REQUESTER_DrawText(image, 2, 2, REQUESTER_GlobalText(489), 374, 156);
            // A weapon row of -1 is no weapon, like row 0.
            REQUESTER_DrawText(image, 2, 2, yesNo(entry->weapon > 0), 394, 168);
            REQUESTER_DrawText(image, 2, 2, REQUESTER_GlobalText(495), 374, 182);
            // This row reads yes when bit 0x8 is clear, the opposite sense of the other flag rows.
            REQUESTER_DrawText(image, 2, 2, yesNo((entry->flags & 0x8) == 0), 394, 194);
            REQUESTER_DrawText(image, 2, 2, REQUESTER_GlobalText(496), 374, 208);
            REQUESTER_DrawText(image, 2, 2, yesNo((entry->flags & 0x20) != 0), 394, 220);
        }
        if (m_picture) {
            m_picture->SetPosition(17, 56);
            m_picture->Blit(image->GetSurface(), 0);
        }
        // A type without a description (-1) shows none.
        if (m_descriptionHidden == 0 && entry && entry->description >= 0) {
            for (int16_t i = 0; i < kDescriptionLines; ++i) {
                // Each description takes 11 consecutive texts from 120, so description 2 uses
                // texts 142 to 152, drawn every 14 pixels from y 66.
                const int32_t text = kDescriptionLines * entry->description + kDescriptionText + i;
                REQUESTER_DrawText(image, 2, 4, REQUESTER_GlobalText(text), 27, static_cast<int16_t>(66 + 14 * i));
            }
        }
        image->SetPosition(kEquipReqX, kEquipReqY);
    }
    DrawTransparent();
}

// ---- builders -----------------------------------------------------------------------------------

REQUESTER* CreateUnitInfoRequester(GFXOBJ16_SURFACE* picture, FCFLIB_GFXOBJ* library, int16_t type, UNIT* unit)
{
    // The unit builder uses the unit-info button table and the item builder the equipment table;
    // both return null for a failed requester.
    return Checked(KNEW UNITINFO_REQUESTER(DrawScreen(), library, &BUTTONS_UNIT_INFO, picture, type, unit));
}

REQUESTER* CreateEquipRequester(GFXOBJ16_SURFACE* picture, FCFLIB_GFXOBJ* library, int16_t type)
{
    return Checked(KNEW EQUIP_REQUESTER(DrawScreen(), library, &BUTTONS_EQUIP, picture, type));
}
