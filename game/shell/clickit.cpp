/*
 * Builds, draws and drives screen buttons. A CLICKIT_LIST owns a List whose nodes are
 * CLICKIT_BUTTONs made from a CLICKIT_TABLE's records. Each button has a changed flag that state
 * changes set and Draw clears, which lets DrawChanged repaint only those buttons. FindButtonAt
 * stores the last point and arms the release timer. Update then springs pressed buttons back once
 * that timer runs out, and every hover period it re-runs HoverAt at the stored point to move the
 * highlight. The list's own changed flag tells the caller that something needs drawing.
 */
#include "clickit.h"

#include "blmem.h"
#include "fcflib.h"
#include "gfxobj16.h"

namespace {
[[maybe_unused]] const char* const kModuleTag = "CLICKIT";
}

int32_t CLICKIT_TableCount(const CLICKIT_TABLE* table)
{
    if (!table) return 0;
    // The count is stored in 32 bits but read as a signed 16-bit number; a table holds 16 rows.
    const int32_t count = static_cast<int16_t>(table->count & 0xFFFFu);
    if (count < 0) return 0;
    return count > static_cast<int32_t>(CLICKIT_TABLE_ROWS) ? static_cast<int32_t>(CLICKIT_TABLE_ROWS) : count;
}

// ---- CLICKIT_BUTTON ---------------------------------------------------------------------------

CLICKIT_BUTTON::CLICKIT_BUTTON() { CLICKIT_BUTTON::Init(); }

CLICKIT_BUTTON::~CLICKIT_BUTTON() { CLICKIT_BUTTON::Deinit(); }

int16_t CLICKIT_BUTTON::Init()
{
    m_x = m_y = m_width = m_height = 0;
    m_pictureX = m_pictureY = 0;
    m_id = 0;
    for (auto& p : m_pictures) p = nullptr;
    m_flags = 0;
    m_state = CLICKIT_NORMAL;
    // A new button counts as changed, so the first DrawChanged paints it.
    MarkChanged();
    SetInitialised();
    return 0;
}

void CLICKIT_BUTTON::Deinit() { ClearInitialised(); }

void CLICKIT_BUTTON::Delete() { delete this; }

void CLICKIT_BUTTON::Draw(GFXOBJ16_SURFACE* target)
{
    GFXOBJ16_SURFACE* picture = GetPicture(m_state);
    if (picture && target) {
        picture->SetPosition(m_pictureX, m_pictureY);
        picture->Blit(target->GetSurface(), 0);
    }
    // The flag is cleared even when nothing was drawn, so a button with no picture for its state
    // is not retried on every pass.
    m_changed.ResetFlags();
}

uint32_t CLICKIT_BUTTON::GetFlags() { return m_flags; }
uint16_t CLICKIT_BUTTON::GetId() { return m_id; }
uint16_t CLICKIT_BUTTON::GetState() { return m_state; }

void CLICKIT_BUTTON::SetState(uint16_t state)
{
    m_state = state;
    MarkChanged();
}

void CLICKIT_BUTTON::SetNormal() { SetState(CLICKIT_NORMAL); }
void CLICKIT_BUTTON::SetPressed() { SetState(CLICKIT_PRESSED); }
int16_t CLICKIT_BUTTON::IsPressed() { return m_state == CLICKIT_PRESSED ? 1 : 0; }
void CLICKIT_BUTTON::SetHighlight() { SetState(CLICKIT_HIGHLIGHT); }

void CLICKIT_BUTTON::Reset()
{
    SetNormal();
    MarkChanged();
}

void CLICKIT_BUTTON::Disable()
{
    m_flags |= CLICKIT_DISABLED;
    MarkChanged();
}

void CLICKIT_BUTTON::Enable()
{
    m_flags &= ~static_cast<uint32_t>(CLICKIT_DISABLED);
    MarkChanged();
}

int16_t CLICKIT_BUTTON::Load(FCFLIB_GFXOBJ* library, const CLICKIT_RECORD* record)
{
    if (!record) return -1;
    m_x = record->x;
    m_y = record->y;
    m_width = record->width;
    m_height = record->height;
    m_pictureX = record->pictureX;
    m_pictureY = record->pictureY;
    m_id = record->id;
    for (int s = 0; s < CLICKIT_STATES; ++s) {
        const int16_t index = record->picture[s];
        // A negative index or a missing library leaves the slot null; a null from GetObject leaves
        // it null too.
        m_pictures[s] = (index >= 0 && library) ? library->GetObject(index) : nullptr;
        if (m_pictures[s]) m_pictures[s]->SetPosition(m_pictureX, m_pictureY);
    }
    // The flags are copied whole, so a record can make a button start disabled or
    // rectangle-tested.
    m_flags = record->flags;
    MarkChanged();
    return 0;
}

int16_t CLICKIT_BUTTON::HitTest(int16_t px, int16_t py)
{
    if (m_flags & CLICKIT_DISABLED) return 0;
    int left = m_x, top = m_y, width = m_width, height = m_height;
    GFXOBJ16_SURFACE* picture = GetPicture(m_state);
    // The picture's own size at the picture position is the test area only when the current state
    // has a picture and CLICKIT_HITRECT is clear.
    if (picture && !(m_flags & CLICKIT_HITRECT)) {
        left = m_pictureX;
        top = m_pictureY;
        width = picture->W();
        height = picture->H();
    }
    // Strict on all four sides: the border rows and columns do not hit.
    return (left < px && px < left + width && top < py && py < top + height) ? 1 : 0;
}

// ---- CLICKIT_LIST -----------------------------------------------------------------------------

CLICKIT_LIST::CLICKIT_LIST() { CLICKIT_LIST::Init(); }

CLICKIT_LIST::~CLICKIT_LIST() { CLICKIT_LIST::Deinit(); }

int16_t CLICKIT_LIST::Init()
{
    // The flag is cleared first so that a failed allocation leaves the list uninitialised. An
    // existing List is kept, and the buttons in it stay.
    ClearInitialised();
    if (!m_buttons) {
        m_buttons = KNEW List;
        if (!m_buttons) {
            Deinit();
            return -1;
        }
    }
    m_lastX = -1;
    m_lastY = -1;
    m_pressTimer.Start(CLICKIT_RELEASE_MS);
    m_hoverTimer.Start(CLICKIT_HOVER_MS);
    // With nothing pending, the press timer running out does nothing until a hit arms it.
    m_releasePending = 0;
    m_changed.ResetFlags();
    SetInitialised();
    return 0;
}

void CLICKIT_LIST::Deinit()
{
    ClearInitialised();
    if (m_buttons) {
        RemoveAll();
        delete m_buttons;
        m_buttons = nullptr;
    }
}

void CLICKIT_LIST::RemoveAll()
{
    if (!m_buttons) return;
    while (LIST_NODE* node = m_buttons->First()) {
        // Each button is its own list node, so it is unlinked before Delete frees it.
        m_buttons->Remove(node);
        static_cast<CLICKIT_BUTTON*>(node)->Delete();
    }
}

int16_t CLICKIT_LIST::CreateFromTable(FCFLIB_GFXOBJ* library, const CLICKIT_TABLE* table)
{
    const int32_t count = CLICKIT_TableCount(table);
    for (int32_t i = 0; i < count; ++i) {
        // Stops at the first button that cannot be made; buttons already appended stay in the
        // list.
        if (!CreateButton(&table->records[i], library)) return -1;
    }
    return 0;
}

CLICKIT_BUTTON* CLICKIT_LIST::CreateButton(const CLICKIT_RECORD* record, FCFLIB_GFXOBJ* library)
{
    if (!m_buttons) return nullptr;
    CLICKIT_BUTTON* button = KNEW CLICKIT_BUTTON;
    if (!button) return nullptr;
    // Load fails only for a null record; the button is then deleted instead of being added.
    if (button->Load(library, record) != 0) {
        button->Delete();
        return nullptr;
    }
    AddButton(button);
    return button;
}

void CLICKIT_LIST::AddButton(CLICKIT_BUTTON* button)
{
    if (!m_buttons || !button) return;
    m_buttons->Append(button);
    button->SetState(button->GetState());  // marks it changed
    m_changed.SetFlags(1);
}

void CLICKIT_LIST::DrawAll(GFXOBJ16_SURFACE* target)
{
    if (m_buttons) {
        // Buttons are drawn in list order, so a later button paints over an earlier one where they
        // overlap.
        for (LIST_NODE* n = m_buttons->GetHead(); n; n = n->GetNext()) static_cast<CLICKIT_BUTTON*>(n)->Draw(target);
    }
    m_changed.ResetFlags();
}

void CLICKIT_LIST::DrawChanged(GFXOBJ16_SURFACE* target)
{
    if (m_buttons) {
        for (LIST_NODE* n = m_buttons->GetHead(); n; n = n->GetNext()) {
            CLICKIT_BUTTON* b = static_cast<CLICKIT_BUTTON*>(n);
            if (b->IsChanged()) b->Draw(target);
        }
    }
    m_changed.ResetFlags();
}

CLICKIT_BUTTON* CLICKIT_LIST::FindButtonAt(int16_t px, int16_t py)
{
    // The point is stored before any check, so Update's hover test always uses the latest point,
    // even one that hits nothing.
    m_lastX = px;
    m_lastY = py;
    if (!m_buttons) return nullptr;
    for (LIST_NODE* n = m_buttons->GetHead(); n; n = n->GetNext()) {
        CLICKIT_BUTTON* b = static_cast<CLICKIT_BUTTON*>(n);
        if (b->HitTest(px, py)) {
            // Each hit restarts the release period. Disabled buttons never hit, so they never arm
            // it.
            m_pressTimer.Start(CLICKIT_RELEASE_MS);
            m_releasePending = 1;
            return b;
        }
    }
    return nullptr;
}

void CLICKIT_LIST::SetAllStates(uint16_t state)
{
    if (m_buttons) {
        for (LIST_NODE* n = m_buttons->GetHead(); n; n = n->GetNext()) static_cast<CLICKIT_BUTTON*>(n)->SetState(state);
    }
    m_changed.SetFlags(1);
}

void CLICKIT_LIST::ReleasePressed()
{
    if (!m_buttons) return;
    for (LIST_NODE* n = m_buttons->GetHead(); n; n = n->GetNext()) {
        CLICKIT_BUTTON* b = static_cast<CLICKIT_BUTTON*>(n);
        // Only pressed buttons go back to normal; highlighted ones are left alone.
        if (b->IsPressed()) {
            b->SetNormal();
            m_changed.SetFlags(1);
        }
    }
}

void CLICKIT_LIST::ClearHighlight()
{
    if (!m_buttons) return;
    for (LIST_NODE* n = m_buttons->GetHead(); n; n = n->GetNext()) {
        CLICKIT_BUTTON* b = static_cast<CLICKIT_BUTTON*>(n);
        if (b->GetState() == CLICKIT_HIGHLIGHT) {
            b->Reset();
            m_changed.SetFlags(1);
        }
    }
}

int16_t CLICKIT_LIST::HoverAt(int16_t px, int16_t py)
{
    // FindButtonAt arms the release, so each hover test over a button also restarts the
    // spring-back period.
    CLICKIT_BUTTON* b = FindButtonAt(px, py);
    if (!b) {
        ClearHighlight();
        return -1;
    }
    if ((b->GetFlags() & CLICKIT_DISABLED) || b->IsPressed()) return -1;
    if (b->GetState() == CLICKIT_HIGHLIGHT) return 0;
    // Any old highlight is cleared first, so at most one button holds it.
    ClearHighlight();
    b->SetHighlight();
    m_changed.SetFlags(1);
    return 1;
}

int16_t CLICKIT_LIST::Update()
{
    int16_t result = 0;
    // Pending is cleared after the release, so each hit springs buttons back once.
    if (m_releasePending && m_pressTimer.IsExpired()) {
        ReleasePressed();
        m_releasePending = 0;
        result = 1;
    }
    if (m_hoverTimer.IsExpired()) {
        // Until the first FindButtonAt the point is (-1, -1). Any non-zero HoverAt result, -1
        // included, makes Update return 1.
        if (HoverAt(m_lastX, m_lastY) != 0) result = 1;
        // The timer restarts after each test, so the hover tests repeat once per period.
        m_hoverTimer.Start(CLICKIT_HOVER_MS);
    }
    return result;
}

CLICKIT_BUTTON* CLICKIT_LIST::GetButton(int32_t index)
{
    if (!m_buttons || index < 0) return nullptr;
    LIST_NODE* n = m_buttons->GetHead();
    // An index past the last button leaves n null, so the result is null.
    for (int32_t i = 0; n && i < index; ++i) n = n->GetNext();
    return static_cast<CLICKIT_BUTTON*>(n);
}
