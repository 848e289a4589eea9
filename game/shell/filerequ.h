#pragma once
// File requesters: FILEREQUESTER is the logic (drives, directory navigation, the name field and
// the list of the current directory), GFXFileRequester the 400 x 320 window at (120, 80) built on
// it, with a title, one button per drive, the list, the name field, page buttons, OK and Cancel.
// The requester navigates by changing the process's current drive and directory and puts back
// those of its construction when it is deleted. The directory where OK was last pressed is
// remembered for the run: the next requester opens there.
//
//   GFXFileRequester* r = KNEW GFXFileRequester;
//   if (r && r->Open("sk.sav", "Spielstand laden")) {
//       ... the owner's loop: dispatch input (GFXFileRequester::Input gets the events),
//       r->Poll(); if (r->NeedsRedraw()) r->Draw(screen);  until r->GetResult() != 0
//       if (r->GetResult() > 0) path = r->FullPath(nullptr, 0);   // the caller frees it
//   }
//   delete r;
//
// Game thread only.
#include <cstdint>

#include "clickit.h"
#include "editfld.h"

class FCFLIB_GFXOBJ;
class GFXOBJ16_SURFACE;
struct IOEVE;

enum : uint16_t {
    FILEREQ_DIR_SIZE = 520,          // directories are kept to this many characters
    FILEREQ_NAME_MAX = 512,
    FILEREQ_FIELD_WIDTH = 44,
    FILEREQ_LIST_ROWS = 10,
    FILEREQ_MAX_DRIVES = 26,
    FILEREQ_DRIVE_BUTTONS = 12,      // the layout table's room beside the four fixed buttons

    FILEREQ_X = 120,
    FILEREQ_Y = 80,
    FILEREQ_WIDTH = 400,
    FILEREQ_HEIGHT = 320,
    FILEREQ_TITLE_X = 33,            // on the requester's picture, text format 1
    FILEREQ_TITLE_Y = 20,
    FILEREQ_LIST_X = 30,             // on the requester's picture
    FILEREQ_LIST_Y = 102,
    FILEREQ_FIELD_X = 30,
    FILEREQ_FIELD_Y = 258,

    // Redraw bits.
    FILEREQ_REDRAW_LIST = 1,
    FILEREQ_REDRAW_FIELD = 2,
    FILEREQ_REDRAW_BUTTONS = 4,

    // Button ids.
    FILEREQ_BUTTON_PAGEUP = 0,
    FILEREQ_BUTTON_PAGEDOWN = 1,
    FILEREQ_BUTTON_OK = 2,
    FILEREQ_BUTTON_CANCEL = 3,
    FILEREQ_BUTTON_DRIVE = 4,        // 4 + i: drive i of the drive table

    // Pictures of the library.
    FILEREQ_PIC_BACKGROUND = 0,
    FILEREQ_PIC_DIRMARKER = 16,
    FILEREQ_PICTURES = 17,
};

// The characters a file name may be typed with (Windows-1252).
extern const char FILEREQ_AllowedChars[];

class FILEREQUESTER {
public:
    FILEREQUESTER();
    virtual ~FILEREQUESTER();
    FILEREQUESTER(const FILEREQUESTER&) = delete;
    FILEREQUESTER& operator=(const FILEREQUESTER&) = delete;
    virtual void Nothing() {}

    // 1, or 0 when a part cannot be allocated.
    int16_t Init(const char* defaultName, const char* title);
    void BuildDriveList();
    static int16_t GetDriveCount();
    static uint16_t GetDriveLetter(int16_t i);
    // Drive number 1 (A:) to 26; the previous drive stays when it fails.
    void ChangeDrive(int16_t drive);
    // 0, or -1 (nothing changed) when the directory cannot be entered or is too long.
    int16_t SetDirectory(const char* path);
    int16_t EnterDirectory(const char* name);
    int16_t GoUp();
    const char* GetCurrentDir() const { return m_current ? m_current : ""; }
    const char* GetFileName() const { return m_field ? m_field->GetText() : ""; }
    // The directory, a backslash and the name: into the buffer of `size` bytes (empty when it does
    // not fit, or when the current directory is not known), or without a buffer into a new block
    // the caller frees (BL_FREEMEM). An empty text means no file was chosen.
    char* FullPath(char* buffer, uint32_t size) const;
    void SortByName();
    void SortDirectoriesFirst();
    // Reads the current directory into the list.
    void ReadDirectory();
    GFXEDITFIELD* GetField() const { return m_field; }
    GFXLISTBOX* GetListBox() const { return m_list; }
    const char* GetTitle() const { return m_title; }

    // The directory remembered from the last OK of the run ("" for none).
    static const char* GetRememberedDir();
    static void RememberDir(const char* dir);
    // Forgets the drive table and the remembered directory (a new run, for tests).
    static void ResetRun();

protected:
    void ReadCurrentDir();

    char m_start[FILEREQ_DIR_SIZE + 1];
    GFXEDITFIELD* m_field = nullptr;
    GFXLISTBOX* m_list = nullptr;
    char* m_current = nullptr;   // FILEREQ_DIR_SIZE + 1 bytes
    const char* m_title = nullptr;
};

class GFXFileRequester : public FILEREQUESTER {
public:
    GFXFileRequester() = default;
    ~GFXFileRequester() override;

    int16_t Open(const char* defaultName, const char* title);
    // The input callback (registered on channels 0, 3, 2, 5, 6 and 12); acts on the requester in
    // ActiveRequester.
    static void Input(void* event);
    void HandleInput(IOEVE* event);
    int16_t Poll();
    int16_t NeedsRedraw() const { return m_redraw != 0 ? 1 : 0; }
    void AddRedraw(uint16_t bits) { m_redraw = static_cast<uint16_t>(m_redraw | bits); }
    void Draw(GFXOBJ16_SURFACE* target);
    int16_t GetResult() const { return m_result; }
    void SetOK() { m_result = 1; }
    void SetCancel() { m_result = -1; }
    CLICKIT_LIST* GetButtons() const { return m_buttons; }
    CLICKIT_LIST* CreateClickControl(int16_t drives);
    void HandleButton(CLICKIT_BUTTON* button);
    void ClickList(int16_t x, int16_t y);
    void DoubleClickList(int16_t x, int16_t y);
    GFXOBJ16_SURFACE* GetPicture() const { return m_picture; }
    const CLICKIT_TABLE& GetTable() const { return m_table; }

    // The requester whose Input callback is registered (one at a time); null when none.
    static GFXFileRequester* ActiveRequester;

private:
    // The row of the list under a screen point with rows of the given height; -1 for none.
    int16_t RowAt(int16_t x, int16_t y, int16_t rowHeight) const;

    uint16_t m_redraw = 0;
    int16_t m_result = 0;
    GFXOBJ16_SURFACE* m_picture = nullptr;
    CLICKIT_LIST* m_buttons = nullptr;
    CLICKIT_TABLE m_table{};
    FCFLIB_GFXOBJ* m_library = nullptr;
};
