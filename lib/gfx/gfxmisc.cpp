/*
 * Implements a picture holder, a value gauge and a timed label queue that draw onto
 * GFXOBJ16_SURFACE targets. The holder's owned flag decides, in one private helper, whether the
 * held picture is deleted when replaced or freed. The gauge works out its bar rectangle in fixed
 * point, then fills it through a lock of the target. The queue keeps its labels in a list with the
 * showing label at its head, draws that label into its own image on Poll, and removes it when its
 * time runs out or an urgent label waits.
 */
#include "gfxmisc.h"

#include <algorithm>

#include "blmem.h"
#include "gfxsys.h"

// ---- Picture holder ----

GFXMISC_PICTURE::GFXMISC_PICTURE()
{
    // The member initialisers have left no picture here, so the DropOwned inside Init has nothing
    // to delete.
    GFXMISC_PICTURE::Init(nullptr);
}

GFXMISC_PICTURE::~GFXMISC_PICTURE()
{
    GFXMISC_PICTURE::Free();
}

void GFXMISC_PICTURE::Init(GFXOBJ16_SURFACE* target)
{
    ClearInitialised();
    // A holder set up again must not lose the picture it owns.
    DropOwned();
    m_target = target;
    SetInitialised();
}

void GFXMISC_PICTURE::DropOwned()
{
    // Only a picture marked owned is deleted; a lent one is left to whoever lent it, and the
    // target is never deleted by the holder.
    if (m_picture && (m_flags & GFXMISC_PICTURE_OWNED))
        delete m_picture;
    m_picture = nullptr;
    m_flags = 0;
}

void GFXMISC_PICTURE::Free()
{
    DropOwned();
    ClearInitialised();
}

int16_t GFXMISC_PICTURE::Draw()
{
    if (!m_target || !m_picture)
        return -1;
    return m_picture->Blit(m_target->GetSurface(), 0);
}

int16_t GFXMISC_PICTURE::DrawTransparent()
{
    if (!m_target || !m_picture)
        return -1;
    return m_picture->BlitPart(0, 0, 0, 0, m_picture->x, m_picture->y, nullptr, m_target->GetSurface(),
                               GFXOBJ16_BLIT_KEY | GFXOBJ16_BLIT_NOCLIP);
}

int16_t GFXMISC_PICTURE::Load(const char* path)
{
    if (!path)
        return -1;
    GFXOBJ16_SURFACE* picture = KNEW GFXOBJ16_SURFACE;
    if (!picture)
        return -1;
    // The new picture is made and loaded before the held one is dropped, so a failed load leaves
    // the held picture untouched.
    if (picture->LoadPicture(path, GFXSYS_MEM_SYSTEM) != 0) {
        delete picture;
        return -1;
    }
    // Once, here: the picture's pixels are in the display's layout from now on.
    if (GFXSYS_Flag565 == 0)
        picture->Convert565To555();
    DropOwned();
    m_picture = picture;
    m_flags = GFXMISC_PICTURE_OWNED;
    return 0;
}

GFXOBJ16_SURFACE* GFXMISC_PICTURE::GetImage()
{
    return m_picture;
}

void GFXMISC_PICTURE::SetImage(GFXOBJ16_SURFACE* picture)
{
    // Without this check, setting the owned picture again would delete it in DropOwned and leave
    // the holder pointing at freed memory.
    if (picture == m_picture)
        return;
    DropOwned();
    m_picture = picture;
}

void GFXMISC_PICTURE::SetTarget(GFXOBJ16_SURFACE* target)
{
    m_target = target;
}

void GFXMISC_PICTURE::SetPosition(int16_t px, int16_t py)
{
    // The position lives on the picture itself, so a picture loaded or set later comes with its
    // own position.
    if (m_picture)
        m_picture->SetPosition(px, py);
}

// ---- Bar gauge ----

GFXMISC_BAR::GFXMISC_BAR(GFXOBJ16_SURFACE* target, int16_t px, int16_t py, int16_t w, int16_t h,
                         uint16_t fillColour, uint16_t backColour, int32_t maximum, int32_t value, uint32_t flags)
{
    GFXMISC_BAR::Init(target, px, py, w, h, fillColour, backColour, maximum, value, flags);
}

GFXMISC_BAR::~GFXMISC_BAR()
{
    GFXMISC_BAR::Exit();
}

void GFXMISC_BAR::Init(GFXOBJ16_SURFACE* target, int16_t px, int16_t py, int16_t w, int16_t h, uint16_t fillColour,
                       uint16_t backColour, int32_t maximum, int32_t value, uint32_t flags)
{
    ClearInitialised();
    m_target = target;
    m_x = px;
    m_y = py;
    m_width = w;
    m_height = h;
    m_fillColour = fillColour;
    m_backColour = backColour;
    m_maximum = maximum;
    m_value = value;
    if ((flags & (GFXMISC_BAR_HORIZONTAL | GFXMISC_BAR_VERTICAL)) == 0)
        flags |= GFXMISC_BAR_HORIZONTAL;
    m_flags = flags;
    SetInitialised();
}

void GFXMISC_BAR::Exit()
{
    ClearInitialised();
}

void GFXMISC_BAR::SetValue(int32_t v)
{
    // Only the upper end is limited; a negative value is kept and gives a bar length of 0 or less,
    // which Draw treats as no bar.
    m_value = std::min(v, m_maximum);
}

namespace {
// The part of `full` that value shows against maximum, in 16.16 fixed point with every step
// truncating; never more than full. Wide enough that no step can overflow. A value at (or past) a
// positive maximum fills the whole length: the truncated step alone would leave a full gauge a
// pixel short whenever the maximum does not divide the length.
int32_t BarLength(int32_t full, int32_t maximum, int32_t value)
{
    // No positive maximum, no bar: with a negative one a negative value would give a positive
    // length.
    if (maximum <= 0)
        return 0;
    if (value >= maximum)
        return full;
    // Example: full 100, maximum 3: step 6553600 / 3 = 2184533, so value 1 gives 33 and value 2
    // gives 66 pixels, while value 3 took the branch above and gets 100 rather than 99.
    const int64_t step = (static_cast<int64_t>(full) * 65536) / maximum;
    const int64_t length = (step * value) / 65536;
    return static_cast<int32_t>(std::min<int64_t>(length, full));
}
} // namespace

void GFXMISC_BAR::GetBar(int32_t* bx, int32_t* by, int32_t* bw, int32_t* bh) const
{
    int32_t w = m_width, h = m_height;
    if (m_maximum <= 0) {
        w = 0;
        h = 0;
    }
    // Only the dimension of each set orientation scales; the other keeps the box size, so a
    // horizontal gauge with a positive maximum is m_height tall.
    if (m_flags & GFXMISC_BAR_HORIZONTAL)
        w = BarLength(m_width, m_maximum, m_value);
    if (m_flags & GFXMISC_BAR_VERTICAL)
        h = BarLength(m_height, m_maximum, m_value);
    int32_t px = m_x, py = m_y;
    // Growing from the right moves the left edge in: x 10, width 100, bar 33 gives x 77, so the
    // bar ends at the box's right edge.
    if ((m_flags & GFXMISC_BAR_HORIZONTAL) && (m_flags & GFXMISC_BAR_FROMRIGHT))
        px = m_x + m_width - w;
    if ((m_flags & GFXMISC_BAR_VERTICAL) && (m_flags & GFXMISC_BAR_FROMBOTTOM))
        py = m_y + m_height - h;
    *bx = px;
    *by = py;
    *bw = w;
    *bh = h;
}

void GFXMISC_BAR::Draw()
{
    if (!m_target)
        return;
    int32_t bx, by, bw, bh;
    GetBar(&bx, &by, &bw, &bh);
    // A target the caller is drawing on already is left locked for the caller.
    const bool wasDrawing = m_target->IsDrawing();
    if (!m_target->BeginDraw())
        return;
    if (m_flags & GFXMISC_BAR_BACKGROUND)
        m_target->DrawFilledRect(m_x, m_y, m_width, m_height, m_backColour);
    // A bar of 0 or less in either dimension draws nothing, leaving the background (when flagged)
    // as the whole gauge.
    if (bw > 0 && bh > 0)
        m_target->DrawFilledRect(int16_t(bx), int16_t(by), int16_t(bw), int16_t(bh), m_fillColour);
    if (!wasDrawing)
        m_target->EndDraw();
}

// ---- Labels ----

GFXMISC_LABEL::~GFXMISC_LABEL()
{
    GFXMISC_LABEL::Exit();
}

void GFXMISC_LABEL::Init(const char* text, STRFMT* format, uint32_t duration, uint32_t flags)
{
    ClearInitialised();
    m_text = text;
    m_format = format;
    m_duration = duration;
    m_flags = flags;
    SetInitialised();
}

void GFXMISC_LABEL::Exit()
{
    ClearInitialised();
}

int16_t GFXMISC_LABEL::Draw(GFXOBJ16_SURFACE* target)
{
    if (!target || !m_text || !m_format)
        return -1;
    // A text object is made from the stored pointer on every draw and drawn at the target's
    // origin, which for the queue is its own image.
    KELTXT_TEXT text(m_text);
    text.SetPosition(0, 0);
    return text.Draw(m_format, target);
}

uint32_t GFXMISC_LABEL::GetDuration()
{
    return m_duration;
}

uint32_t GFXMISC_LABEL::GetFlags()
{
    return m_flags;
}

// ---- Label queue ----

GFXMISC_QUEUE::~GFXMISC_QUEUE()
{
    Exit();
}

int16_t GFXMISC_QUEUE::Init(GFXOBJ16_SURFACE* target, int16_t px, int16_t py, int16_t w, int16_t h, int16_t unused,
                            uint16_t backColour, uint32_t period, uint32_t flags)
{
    // Exit first releases any image and labels from an earlier Init, so Init can be repeated.
    Exit();
    m_target = target;
    m_x = px;
    m_y = py;
    m_width = w;
    m_height = h;
    m_unused = unused;
    m_backColour = backColour;
    // The showing and urgent bits describe the labels; the caller cannot preset them.
    m_state = flags & ~uint32_t(GFXMISC_QUEUE_SHOWING | GFXMISC_QUEUE_URGENT);
    m_period = period;
    m_periodTimer.Start(period);
    m_count = 0;
    m_showing = nullptr;
    if (w <= 0 || h <= 0)
        return -1;
    m_labels = KNEW List;
    m_image = KNEW GFXOBJ16_SURFACE;
    if (!m_labels || !m_image || m_image->Create(px, py, uint16_t(w), uint16_t(h), GFXSYS_MEM_SYSTEM) != 0 ||
        m_image->Clear(backColour) != 0) {
        Exit();
        return -1;
    }
    SetInitialised();
    return 0;
}

void GFXMISC_QUEUE::Exit()
{
    // The image goes first, so the Clear that Empty may call finds no image and draws nothing.
    delete m_image;
    m_image = nullptr;
    Empty();
    delete m_labels;
    m_labels = nullptr;
    ClearInitialised();
}

bool GFXMISC_QUEUE::Add(GFXMISC_LABEL* label)
{
    if (!label)
        return false;
    // The count includes the showing label, so a droppable label is refused once two labels are
    // held, say one showing and one waiting; a refused label is deleted, so the caller never keeps
    // it.
    if (!m_labels || (m_count > 1 && (label->GetFlags() & GFXMISC_LABEL_DROPPABLE))) {
        delete label;
        return false;
    }
    m_labels->Append(label);
    ++m_count;
    if (label->GetFlags() & GFXMISC_LABEL_URGENT)
        m_state |= GFXMISC_QUEUE_URGENT;
    return true;
}

void GFXMISC_QUEUE::UpdateUrgent()
{
    m_state &= ~uint32_t(GFXMISC_QUEUE_URGENT);
    if (!m_labels)
        return;
    for (LIST_NODE* node = m_labels->GetHead(); node; node = node->GetNext()) {
        auto* label = static_cast<GFXMISC_LABEL*>(node);
        if (label != m_showing && (label->GetFlags() & GFXMISC_LABEL_URGENT)) {
            m_state |= GFXMISC_QUEUE_URGENT;
            return;
        }
    }
}

bool GFXMISC_QUEUE::Poll()
{
    if (!m_labels || !m_periodTimer.IsExpired())
        return false;
    m_periodTimer.Start(m_period);
    if (!m_showing) {
        auto* first = static_cast<GFXMISC_LABEL*>(m_labels->GetHead());
        if (!first)
            return false;
        m_showing = first;
        m_state |= GFXMISC_QUEUE_SHOWING;
        m_labelTimer.Start(first->GetDuration());
        first->Draw(m_image);
        // The label now showing no longer waits.
        UpdateUrgent();
        return true;
    }
    const bool cutShort =
        (m_state & GFXMISC_QUEUE_URGENT) && !(m_showing->GetFlags() & GFXMISC_LABEL_FULLTIME);
    if (!m_labelTimer.IsExpired() && !cutShort)
        return false;
    m_labels->Remove(m_showing);
    delete m_showing;
    m_showing = nullptr;
    --m_count;
    m_state &= ~uint32_t(GFXMISC_QUEUE_SHOWING);
    // The next label starts only on a later Poll, at least one period on, so the cleared image
    // stays empty until then; the urgent state is recomputed only when that label starts.
    Clear();
    return true;
}

int16_t GFXMISC_QUEUE::Draw()
{
    if (!m_image || !m_target)
        return -1;
    return m_image->Blit(m_target->GetSurface(), 0);
}

void GFXMISC_QUEUE::Clear()
{
    if (m_image)
        m_image->Clear(m_backColour);
}

void GFXMISC_QUEUE::Empty()
{
    // The list deletes the labels, the showing one with them, so only the pointer is dropped
    // below; the image is cleared only when a label was showing.
    if (m_labels)
        m_labels->Clear(1);
    m_count = 0;
    if (m_showing) {
        m_showing = nullptr;
        Clear();
    }
    m_state &= ~uint32_t(GFXMISC_QUEUE_SHOWING | GFXMISC_QUEUE_URGENT);
}
