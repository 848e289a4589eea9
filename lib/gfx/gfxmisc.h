#pragma once
// Small drawing utilities that screens and panels build on:
// - GFXMISC_PICTURE holds one picture (loaded from a .gro file and owned, or lent by the caller)
//   and draws it onto a target image at the picture's own position;
// - GFXMISC_BAR is a gauge: a filled rectangle whose length shows a value against a maximum;
// - GFXMISC_LABEL and GFXMISC_QUEUE show texts one after another, each for a time, in a box of
//   their own.
#include <cstdint>

#include "gfxobj16.h"
#include "keltxt.h"
#include "kelbase.h"
#include "list.h"
#include "timing.h"

// ---- Picture holder ----

enum : uint32_t { GFXMISC_PICTURE_OWNED = 1 };  // the holder deletes the picture when freed

class GFXMISC_PICTURE : public INITFLAG_BASE {
public:
    GFXMISC_PICTURE();
    GFXMISC_PICTURE(const GFXMISC_PICTURE&) = delete;
    GFXMISC_PICTURE& operator=(const GFXMISC_PICTURE&) = delete;
    virtual ~GFXMISC_PICTURE();

    // No picture (an owned one is deleted), flags 0, the target kept (may be null), initialised.
    virtual void Init(GFXOBJ16_SURFACE* target);
    // Deletes an owned picture; no picture, flags 0, not initialised.
    virtual void Free();
    // The whole picture, opaque, at the picture's position on the target. 0, or -1 without a
    // target or picture or when the blit fails.
    virtual int16_t Draw();
    // The same, skipping the pixels of the picture's colour key.
    virtual int16_t DrawTransparent();
    // A new system-memory picture from the .gro file (converted to RGB 555 when the display stores
    // 555), owned from then on; an owned picture held before is deleted. -1 when it cannot be made
    // or loaded (the picture held before is kept).
    virtual int16_t Load(const char* path);
    virtual GFXOBJ16_SURFACE* GetImage();
    // Lends a picture (not owned); an owned picture held before is deleted, unless it is the same.
    virtual void SetImage(GFXOBJ16_SURFACE* picture);
    virtual void SetTarget(GFXOBJ16_SURFACE* target);
    // Where the picture is drawn; nothing without a picture.
    virtual void SetPosition(int16_t px, int16_t py);

    GFXOBJ16_SURFACE* GetTarget() const { return m_target; }
    uint32_t GetFlags() const { return m_flags; }

private:
    void DropOwned();

    GFXOBJ16_SURFACE* m_picture = nullptr;
    GFXOBJ16_SURFACE* m_target = nullptr;
    uint32_t m_flags = 0;
};

// ---- Bar gauge ----

enum : uint32_t {
    GFXMISC_BAR_BACKGROUND = 1,   // fill the whole box with the background colour first
    GFXMISC_BAR_HORIZONTAL = 2,   // the value sets the bar's width
    GFXMISC_BAR_VERTICAL = 4,     // the value sets the bar's height
    GFXMISC_BAR_FROMRIGHT = 0x10, // with HORIZONTAL: the bar grows from the right edge
    GFXMISC_BAR_FROMBOTTOM = 0x40 // with VERTICAL: the bar grows from the bottom edge
};

class GFXMISC_BAR : public INITFLAG_BASE {
public:
    GFXMISC_BAR() = default;
    GFXMISC_BAR(GFXOBJ16_SURFACE* target, int16_t px, int16_t py, int16_t w, int16_t h, uint16_t fillColour,
                uint16_t backColour, int32_t maximum, int32_t value, uint32_t flags);
    virtual ~GFXMISC_BAR();

    // Stores everything; flags without HORIZONTAL and VERTICAL get HORIZONTAL.
    virtual void Init(GFXOBJ16_SURFACE* target, int16_t px, int16_t py, int16_t w, int16_t h, uint16_t fillColour,
                      uint16_t backColour, int32_t maximum, int32_t value, uint32_t flags);
    virtual void Exit();
    // The value, at most the maximum.
    virtual void SetValue(int32_t v);
    // Draws the gauge through a lock of the target; nothing when it cannot be locked. A target the
    // caller has locked already stays locked.
    virtual void Draw();

    // The bar's rectangle for the current value, on the target; width or height 0 or less: no bar.
    // A maximum of 0 or less gives no bar (the box is still filled with flag 1).
    void GetBar(int32_t* bx, int32_t* by, int32_t* bw, int32_t* bh) const;
    int32_t GetValue() const { return m_value; }
    int32_t GetMaximum() const { return m_maximum; }
    uint32_t GetFlags() const { return m_flags; }

private:
    int32_t m_maximum = 0;
    int32_t m_value = 0;
    int16_t m_x = 0, m_y = 0, m_width = 0, m_height = 0;
    uint16_t m_fillColour = 0;
    uint16_t m_backColour = 0;
    uint32_t m_flags = 0;
    GFXOBJ16_SURFACE* m_target = nullptr;
};

// ---- Labels and the label queue ----

enum : uint32_t {
    GFXMISC_LABEL_FULLTIME = 1,  // shown for its full duration even when an urgent label waits
    GFXMISC_LABEL_URGENT = 2,
    GFXMISC_LABEL_DROPPABLE = 4, // dropped when the queue is busy
};

class GFXMISC_LABEL : public LIST_NODE, public INITFLAG_BASE {
public:
    GFXMISC_LABEL() = default;
    ~GFXMISC_LABEL() override;

    // The text is not copied: it must outlive the label.
    virtual void Init(const char* text, STRFMT* format, uint32_t duration, uint32_t flags);
    virtual void Exit();
    // The text with its format at 0, 0 of the target. 0 or -1.
    virtual int16_t Draw(GFXOBJ16_SURFACE* target);
    virtual uint32_t GetDuration();
    virtual uint32_t GetFlags();

private:
    const char* m_text = nullptr;
    STRFMT* m_format = nullptr;
    uint32_t m_duration = 0;
    uint32_t m_flags = 0;
};

enum : uint32_t {
    GFXMISC_QUEUE_SHOWING = 1,   // a label is showing
    GFXMISC_QUEUE_URGENT = 2,    // an urgent label waits
};

class GFXMISC_QUEUE : public INITFLAG_BASE {
public:
    GFXMISC_QUEUE() = default;
    GFXMISC_QUEUE(const GFXMISC_QUEUE&) = delete;
    GFXMISC_QUEUE& operator=(const GFXMISC_QUEUE&) = delete;
    ~GFXMISC_QUEUE();

    // Stores the values, starts the polling period, makes the label list and a system-memory image
    // of w x h at x, y cleared with the background colour. 0, or -1 with nothing left behind.
    int16_t Init(GFXOBJ16_SURFACE* target, int16_t px, int16_t py, int16_t w, int16_t h, int16_t unused,
                 uint16_t backColour, uint32_t period, uint32_t flags);
    // Deletes the image, every label and the list.
    void Exit();
    // Takes the label (the queue owns it from now on). A droppable label is deleted instead when
    // more than one label waits already; false then (and when the queue is not set up).
    bool Add(GFXMISC_LABEL* label);
    // Once per period: starts showing the first label, or ends the showing one when its time is
    // up or an urgent label waits. True when a label started or ended.
    bool Poll();
    // The queue's image, opaque, at its position on the target. 0 or -1.
    int16_t Draw();
    // The image filled with the background colour.
    void Clear();
    // Deletes every label, the showing one too.
    void Empty();

    uint32_t GetState() const { return m_state; }
    int16_t GetCount() const { return m_count; }
    GFXMISC_LABEL* GetShowing() const { return m_showing; }
    GFXOBJ16_SURFACE* GetImage() const { return m_image; }

private:
    // Sets or clears the urgent state from the labels waiting behind the showing one.
    void UpdateUrgent();

    int16_t m_x = 0, m_y = 0, m_width = 0, m_height = 0;
    int16_t m_unused = 0;
    uint16_t m_backColour = 0;
    uint32_t m_state = 0;
    GFXOBJ16_SURFACE* m_target = nullptr;
    List* m_labels = nullptr;
    int16_t m_count = 0;
    TIMER m_periodTimer;
    uint32_t m_period = 0;
    TIMER m_labelTimer;
    GFXMISC_LABEL* m_showing = nullptr;
    GFXOBJ16_SURFACE* m_image = nullptr;
};
