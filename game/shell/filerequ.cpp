/*
 * Runs a file requester. FILEREQUESTER changes the process's current drive and directory, keeps
 * the result in m_current, and reloads the list box from DIR_Read after each change.
 * GFXFileRequester adds the window: Open builds the buttons, enters the remembered directory, and
 * calls Init. Input events reach HandleInput through the static ActiveRequester. Each handler
 * records what changed in m_redraw, and Draw repaints only those parts onto m_picture before
 * copying it to the target. The drive table and the last OK directory are statics shared by every
 * requester of the run. The start directory saved by the constructor is restored by the
 * destructor.
 */
#include "filerequ.h"

#include <algorithm>
#include <cstring>

#include "blmem.h"
#include "fcf.h"
#include "fcflib.h"
#include "file.h"
#include "filectrl.h"
#include "gamegfx.h"
#include "gfxobj16.h"
#include "gfxsys.h"
#include "globdata.h"
#include "globtxt.h"
#include "ioeve.h"
#include "keltxt.h"
#include "logsys.h"
#include "pfile.h"
#include "ptrary.h"

// a..z, digits, '_', '.', and the umlauts and sharp s of Windows-1252.
const char FILEREQ_AllowedChars[] = "abcdefghijklmnopqrstuvwxyz1234567890_.\xE4\xF6\xFC\xC4\xD6\xDC\xDF";

GFXFileRequester* GFXFileRequester::ActiveRequester = nullptr;

namespace {
// Kept for identification only; nothing here reads it.
[[maybe_unused]] const char* const kModuleTag = "FILEREQU";

// The run's drive table and the directory of the last OK.
uint16_t g_drives[FILEREQ_MAX_DRIVES];
// Zero means the drives have not been probed yet. BuildDriveList fills g_drives once and then
// leaves it alone.
int16_t g_driveCount = 0;
char g_remembered[FILEREQ_DIR_SIZE + 1] = "";

const char kEscape = 27, kEnter = 13;

// Copies into a buffer of FILEREQ_DIR_SIZE + 1 bytes; false (buffer unchanged) when it is longer.
bool CopyDir(char* to, const char* from)
{
    if (!from) return false;
    // strnlen stops one byte past the limit, so an overlong or unterminated source is never read
    // past FILEREQ_DIR_SIZE + 1 bytes.
    const size_t n = strnlen(from, FILEREQ_DIR_SIZE + 1);
    if (n > FILEREQ_DIR_SIZE) return false;
    std::memcpy(to, from, n + 1);
    return true;
}

// Gives the drive number of a path starting with a letter and a colon, with 1 for A: and either
// case accepted. "c:\x" gives 3, and a path without a drive gives 0.
int DriveOf(const char* dir)
{
    if (!dir || !dir[0] || dir[1] != ':') return 0;
    const char c = dir[0];
    if (c >= 'a' && c <= 'z') return c - 'a' + 1;
    if (c >= 'A' && c <= 'Z') return c - 'A' + 1;
    return 0;
}

bool IsDirectory(const DIR_ENTRY* e) { return e && (e->attributes.Get() & DIR_ATTR_DIRECTORY); }

// Compares names ignoring ASCII letter case only; bytes above 127 are compared by value. "abc"
// against "ABD" compares 'C' with 'D' and returns a negative number. Equal names return 0 when
// both reach the terminator together.
int CompareNames(const DIR_ENTRY* a, const DIR_ENTRY* b)
{
    for (const char *p = a->name, *q = b->name;; ++p, ++q) {
        int x = static_cast<unsigned char>(*p), y = static_cast<unsigned char>(*q);
        if (x >= 'a' && x <= 'z') x -= 'a' - 'A';
        if (y >= 'a' && y <= 'z') y -= 'a' - 'A';
        if (x != y || !x) return x - y;
    }
}

// Half-open rectangle: the right and bottom edges are outside.
bool InRect(int16_t px, int16_t py, int16_t x, int16_t y, int16_t w, int16_t h)
{
    return px >= x && px < x + w && py >= y && py < y + h;
}
}  // namespace

// ---- FILEREQUESTER ----------------------------------------------------------------------------

FILEREQUESTER::FILEREQUESTER()
{
    m_start[0] = 0;
    // The start directory is saved so the destructor can return to it. When it cannot be read it
    // stays empty and nothing is restored.
    if (!DIR_GetCurrentDir(m_start, sizeof m_start)) m_start[0] = 0;
    BuildDriveList();
}

FILEREQUESTER::~FILEREQUESTER()
{
    if (m_start[0]) {
        // The drive is changed before the directory, as Open does with the remembered directory.
        if (const int drive = DriveOf(m_start)) plat::ChangeDrive(drive);
        DIR_ChangeDir(m_start);
    }
    delete m_field;
    delete m_list;
    if (m_current) BL_FREEMEM(m_current);
}

void FILEREQUESTER::BuildDriveList()
{
    // Probes only once per run, so the current drive is not switched around again for later
    // requesters. ResetRun clears the count to force a new probe.
    if (g_driveCount > 0) return;
    const int kept = plat::GetDrive();
    char dir[FILEREQ_DIR_SIZE + 1];
    const bool haveDir = DIR_GetCurrentDir(dir, sizeof dir) != nullptr;
    // A drive counts as present when changing to it returns 0, and its letter 'A' + d - 1 is
    // stored. Drive 3 is stored as 'C'.
    for (int d = 1; d <= FILEREQ_MAX_DRIVES; ++d)
        if (plat::ChangeDrive(d) == 0) g_drives[g_driveCount++] = static_cast<uint16_t>('A' + d - 1);
    // Probing changes the process's drive, so the previous drive and then its directory are put
    // back.
    plat::ChangeDrive(kept);
    if (haveDir) DIR_ChangeDir(dir);
}

int16_t FILEREQUESTER::GetDriveCount() { return g_driveCount; }

uint16_t FILEREQUESTER::GetDriveLetter(int16_t i) { return (i >= 0 && i < g_driveCount) ? g_drives[i] : 0; }

void FILEREQUESTER::ResetRun()
{
    g_driveCount = 0;
    g_remembered[0] = 0;
}

const char* FILEREQUESTER::GetRememberedDir() { return g_remembered; }

void FILEREQUESTER::RememberDir(const char* dir)
{
    if (!CopyDir(g_remembered, dir)) g_remembered[0] = 0;
}

void FILEREQUESTER::ReadCurrentDir()
{
    // When the directory cannot be read, m_current becomes empty. EnterDirectory and FullPath then
    // refuse to build paths from it.
    if (m_current && !DIR_GetCurrentDir(m_current, FILEREQ_DIR_SIZE + 1)) m_current[0] = 0;
}

int16_t FILEREQUESTER::Init(const char* defaultName, const char* title)
{
    m_field = KNEW GFXEDITFIELD;
    // A failure here returns 0 with whatever parts already exist still owned by the object; the
    // destructor frees them.
    if (!m_field || !m_field->Init(FILEREQ_NAME_MAX, FILEREQ_FIELD_WIDTH, FILEREQ_AllowedChars, defaultName)) return 0;
    // The name field starts in cursor mode 1.
    m_field->SetActive(1);
    m_list = KNEW GFXLISTBOX;
    if (!m_list || !m_list->Init(FILEREQ_FIELD_WIDTH, FILEREQ_LIST_ROWS)) return 0;
    m_current = static_cast<char*>(BL_GETMEM(FILEREQ_DIR_SIZE + 1));
    if (!m_current) return 0;
    m_current[0] = 0;
    ReadCurrentDir();
    // DIR_Read lists the process's current directory. Open has already entered the remembered one
    // by this point.
    m_list->SetList(DIR_Read(0, "*.*"));
    m_title = title;
    return 1;
}

void FILEREQUESTER::ReadDirectory()
{
    if (m_list) m_list->SetList(DIR_Read(0, "*.*"));
}

void FILEREQUESTER::ChangeDrive(int16_t drive)
{
    plat::ChangeDrive(drive);
    ReadCurrentDir();
}

int16_t FILEREQUESTER::SetDirectory(const char* path)
{
    // Paths longer than m_current can hold are refused before anything changes.
    if (!m_current || !path || strnlen(path, FILEREQ_DIR_SIZE + 1) > FILEREQ_DIR_SIZE) return -1;
    if (DIR_ChangeDir(path) != 0) return -1;
    ReadCurrentDir();
    return 0;
}

int16_t FILEREQUESTER::EnterDirectory(const char* name)
{
    // Without a known current directory the name would be joined to the drive's root.
    if (!m_current || !m_current[0] || !name) return -1;
    // The whole buffer, terminator included, is copied so FILE_AddName works on a terminated
    // string.
    char path[FILEREQ_DIR_SIZE + 1];
    std::memcpy(path, m_current, FILEREQ_DIR_SIZE + 1);
    // A directory whose path would not fit is not entered.
    if (FILE_AddName(path, sizeof path, name) != 0) return -1;
    if (DIR_ChangeDir(path) != 0) return -1;
    ReadCurrentDir();
    return 0;
}

int16_t FILEREQUESTER::GoUp()
{
    if (!m_current) return -1;
    // One byte more than m_current holds, so a backslash can still be appended after a bare drive.
    char path[FILEREQ_DIR_SIZE + 2];
    std::memcpy(path, m_current, FILEREQ_DIR_SIZE + 1);
    path[FILEREQ_DIR_SIZE] = 0;
    FILE_CutName(path);
    const size_t n = std::strlen(path);
    // When the cut leaves only a drive such as "C:", a backslash is added so the drive's root is
    // entered rather than that drive's current directory.
    if (n == 2 && path[1] == ':') std::memcpy(path + 2, "\\", 2);
    // Nothing left means there is no parent, and -1 is returned with nothing changed.
    if (n == 0) return -1;
    if (DIR_ChangeDir(path) != 0) return -1;
    ReadCurrentDir();
    return 0;
}

char* FILEREQUESTER::FullPath(char* buffer, uint32_t size) const
{
    const char* d = GetCurrentDir();
    const char* f = GetFileName();
    const size_t dl = std::strlen(d), fl = std::strlen(f);
    // Room for the directory, a backslash, the name and the terminator. "C:\GAMES" (8) and
    // "sk.sav" (6) need 16.
    const size_t need = dl + 2 + fl;
    if (!buffer || size == 0) {
        // With no buffer, exactly `need` bytes are allocated. This block is returned even when the
        // path is left empty, so the caller frees it in every non-null case.
        buffer = static_cast<char*>(BL_GETMEM(static_cast<uint32_t>(need)));
        if (!buffer) return nullptr;
        size = static_cast<uint32_t>(need);
    }
    buffer[0] = 0;
    // A current directory too long to be kept is empty here: the name alone would make a path in
    // the drive's root, so no path is given rather than a wrong one.
    if (dl == 0 || need > size) return buffer;
    std::memcpy(buffer, d, dl);
    size_t at = dl;
    // A directory already ending in a backslash, such as "C:\", gets none added: "C:\" plus
    // "sk.sav" gives "C:\sk.sav".
    if (dl == 0 || d[dl - 1] != '\\') buffer[at++] = '\\';
    std::memcpy(buffer + at, f, fl + 1);
    return buffer;
}

void FILEREQUESTER::SortByName()
{
    if (!m_list) return;
    std::vector<DIR_ENTRY*>& order = m_list->Order();
    // Only the list box's display order is sorted; the PTRARY itself keeps DIR_Read's order.
    std::sort(order.begin(), order.end(), [](const DIR_ENTRY* a, const DIR_ENTRY* b) { return CompareNames(a, b) < 0; });
}

void FILEREQUESTER::SortDirectoriesFirst()
{
    SortByName();
    if (!m_list) return;
    std::vector<DIR_ENTRY*>& order = m_list->Order();
    // stable_partition moves directories ahead of files while keeping the name order from
    // SortByName inside each group.
    std::stable_partition(order.begin(), order.end(), IsDirectory);
}

// ---- GFXFileRequester -------------------------------------------------------------------------

GFXFileRequester::~GFXFileRequester()
{
    // Clearing the static stops the Input callback from reaching a deleted requester.
    if (ActiveRequester == this) ActiveRequester = nullptr;
    if (m_library) m_library->Destroy();
    m_library = nullptr;
    delete m_buttons;
    m_buttons = nullptr;
    if (m_picture) {
        m_picture->Free();
        delete m_picture;
    }
    m_picture = nullptr;
}

int16_t GFXFileRequester::Open(const char* defaultName, const char* title)
{
    m_picture = KNEW GFXOBJ16_SURFACE;
    // When the picture cannot be created it stays null. Draw then paints nothing and the requester
    // still works without a window.
    if (m_picture && m_picture->Create(FILEREQ_X, FILEREQ_Y, FILEREQ_WIDTH, FILEREQ_HEIGHT, GFXSYS_MEM_SYSTEM) != 0) {
        delete m_picture;
        m_picture = nullptr;
    }
    // Every redraw bit is set so the first Draw paints everything.
    m_redraw = 0xFFFF;
    m_result = 0;
    // The button table is sized from the drive table that the constructor's BuildDriveList filled.
    m_buttons = CreateClickControl(GetDriveCount());
    // The remembered directory is entered first, so that the list shows the directory the file
    // will be saved in.
    if (g_remembered[0]) {
        if (const int drive = DriveOf(g_remembered)) plat::ChangeDrive(drive);
        DIR_ChangeDir(g_remembered);
    }
    // Init reads the current directory into m_current and the list, so the remembered directory
    // must be entered first.
    const int16_t ready = Init(defaultName, title);
    if (m_picture && m_library) {
        if (GFXOBJ16_SURFACE* background = m_library->GetObject(FILEREQ_PIC_BACKGROUND))
            background->BlitPart(0, 0, 0, 0, 0, 0, nullptr, m_picture->GetSurface(), GFXOBJ16_BLIT_NOCLIP);
    }
    if (GlobalData && GlobalData->fonts) {
        GlobalData->fonts->SelectFont(1);
        if (m_picture && title) {
            KELTXT_TEXT text(title);
            text.SetPosition(FILEREQ_TITLE_X, FILEREQ_TITLE_Y);
            text.Draw(GlobalData->fonts->GetStrFmt(1), m_picture);
        }
    }
    // Sorting waits until Init has filled the list.
    SortDirectoriesFirst();
    if (GlobalData && GlobalData->fonts) {
        // The format must be set before drawing, because SetFont and SetFormat measure the cell
        // from it.
        if (m_field) m_field->SetFont(GlobalData->fonts->GetStrFmt(2));
        if (m_list) m_list->SetFormat(GlobalData->fonts->GetStrFmt(2));
    }
    // Only Init's result is returned: a missing picture or button list does not make Open fail.
    return ready;
}

CLICKIT_LIST* GFXFileRequester::CreateClickControl(int16_t drives)
{
    if (drives < 0) drives = 0;
    // Clamped to the table's room. With at most 12 drive buttons, i / 13 below is always 0, so
    // every drive button sits in one row.
    if (drives > FILEREQ_DRIVE_BUTTONS) drives = FILEREQ_DRIVE_BUTTONS;
    if (m_library) m_library->Destroy();
    m_library = nullptr;
    // The table is rebuilt from zero. It holds 4 fixed buttons followed by the drive buttons, with
    // ids FILEREQ_BUTTON_DRIVE + i.
    m_table = CLICKIT_TABLE{};
    m_table.count = static_cast<uint32_t>(drives + 4);
    auto record = [](int16_t x, int16_t y, uint16_t id, int16_t a, int16_t b, int16_t c, int16_t d) {
        return CLICKIT_RECORD{0, 0, 0, 0, x, y, id, {a, b, c, d}, 0};
    };
    m_table.records[0] = record(363, 98, FILEREQ_BUTTON_PAGEUP, 10, 10, 11, 12);
    m_table.records[1] = record(363, 220, FILEREQ_BUTTON_PAGEDOWN, 13, 13, 14, 15);
    m_table.records[2] = record(41, 281, FILEREQ_BUTTON_OK, 1, 1, 2, 3);
    m_table.records[3] = record(289, 281, FILEREQ_BUTTON_CANCEL, 4, 4, 5, 6);
    // Drive button i sits at x = 12 + 29 * i and y = 50; drive index 2 lands at (70, 50). Draw
    // places the letter at the same offsets plus (10, 1).
    for (int16_t i = 0; i < drives; ++i)
        m_table.records[4 + i] = record(static_cast<int16_t>(12 + 29 * (i % 13)), static_cast<int16_t>(50 + 18 * (i / 13)),
                                        static_cast<uint16_t>(FILEREQ_BUTTON_DRIVE + i), 7, 7, 8, 9);
    LOG_Write(nullptr, LOG_DEBUG, "GFXFileRequester::CreateClickControl(): Loading buttons for %d drives", drives);

    // Keyed pictures: the directory marker is drawn through its colour key.
    const char* file = PrgFileName(PRGFILE_FILEREQU);
    // A failed load is only logged. CreateFromTable is then given a null library, and its result
    // decides whether buttons exist.
    if (!file || LoadPictureLibrary(&m_library, file) != 0)
        LOG_Write(nullptr, LOG_ERROR, "GFXFileRequester::CreatelickControl(): Can't load filerequ libray");
    CLICKIT_LIST* list = KNEW CLICKIT_LIST;
    // When the list cannot be built, both it and the library are released, so m_buttons ends up
    // null and m_library null.
    if (!list || list->CreateFromTable(m_library, &m_table) != 0) {
        LOG_Write(nullptr, LOG_ERROR, "CreateClickControl(): Can't Initialize filerequ.bcf WithData");
        delete list;
        if (m_library) m_library->Destroy();
        m_library = nullptr;
        return nullptr;
    }
    return list;
}

void GFXFileRequester::Input(void* argument)
{
    // Registered as a plain callback: events go to whichever requester is in ActiveRequester and
    // are dropped when it is null.
    if (ActiveRequester) ActiveRequester->HandleInput(static_cast<IOEVE*>(argument));
}

void GFXFileRequester::HandleInput(IOEVE* event)
{
    if (!event) return;
    const uint32_t kind = event->kind.Get();
    if (kind & IOEVE_CHAR) {
        const uint16_t c = event->character;
        // Escape gives -1 and Enter gives 1. Unlike the OK button, Enter does not record the
        // directory with RememberDir.
        if (c == kEscape || c == kEnter) {
            if (c == kEscape) SetCancel();
            else SetOK();
            AddRedraw(FILEREQ_REDRAW_FIELD);
        } else if (c != 0 && c < 256 && m_field) {
            // Characters 1 to 255 are offered to the field. AddChar refuses those outside
            // FILEREQ_AllowedChars and leaves the text unchanged.
            m_field->AddChar(static_cast<uint8_t>(c));
            AddRedraw(FILEREQ_REDRAW_FIELD);
        }
        return;
    }
    if (!(kind & IOEVE_MOUSE)) return;
    const int16_t x = static_cast<int16_t>(event->x);
    const int16_t y = static_cast<int16_t>(event->y);
    if (kind & IOEVE_MOVE) {
        // Button coordinates are relative to the requester's picture, so the window's screen
        // origin is subtracted. A repaint is requested only when HoverAt reports a change.
        if (m_buttons && m_buttons->HoverAt(x - FILEREQ_X, y - FILEREQ_Y)) AddRedraw(FILEREQ_REDRAW_BUTTONS);
        return;
    }
    const uint32_t buttons = event->buttons.Get();
    if (!(buttons & IOEVE_BTN_LEFT)) return;
    // Double clicks are handled before the button-down test, so they never also act as a plain
    // click on a button.
    if (buttons & IOEVE_BTN_DOUBLE) {
        DoubleClickList(x, y);
        return;
    }
    if (!(buttons & IOEVE_BTN_DOWN)) return;
    // The list is tested first and buttons next; the two areas are separate, so at most one of
    // them acts.
    ClickList(x, y);
    if (!m_buttons) return;
    if (CLICKIT_BUTTON* button = m_buttons->FindButtonAt(x - FILEREQ_X, y - FILEREQ_Y)) {
        button->SetPressed();
        HandleButton(button);
    }
}

void GFXFileRequester::HandleButton(CLICKIT_BUTTON* button)
{
    if (!button) return;
    AddRedraw(FILEREQ_REDRAW_LIST | FILEREQ_REDRAW_BUTTONS);
    const uint16_t id = button->GetId();
    // Paging moves one row less than the window, so one row stays in view: with 10 rows, 9 scroll
    // steps. Without a list, page is 0 and the loops do nothing.
    const int16_t page = m_list ? static_cast<int16_t>(m_list->GetRows() - 1) : 0;
    switch (id) {
    case FILEREQ_BUTTON_PAGEUP:
        for (int16_t i = 0; i < page; ++i) m_list->ScrollUp();
        break;
    case FILEREQ_BUTTON_PAGEDOWN:
        for (int16_t i = 0; i < page; ++i) m_list->ScrollDown();
        break;
    case FILEREQ_BUTTON_OK:
        // The directory is remembered before OK so the next requester of the run opens here.
        RememberDir(GetCurrentDir());
        SetOK();
        break;
    case FILEREQ_BUTTON_CANCEL:
        SetCancel();
        break;
    default: {
        // Drive buttons carry id 4 + i. An index outside the drive table gives letter 0 and
        // nothing happens.
        const int16_t i = static_cast<int16_t>(id - FILEREQ_BUTTON_DRIVE);
        const uint16_t letter = GetDriveLetter(i);
        if (!letter) break;
        // Letter to drive number: 'C' gives 3.
        ChangeDrive(static_cast<int16_t>(letter - 'A' + 1));
        ReadDirectory();
        SortDirectoriesFirst();
        break;
    }
    }
}

int16_t GFXFileRequester::RowAt(int16_t x, int16_t y, int16_t rowHeight) const
{
    if (!m_list || rowHeight <= 0) return -1;
    const int16_t left = FILEREQ_X + FILEREQ_LIST_X, top = FILEREQ_Y + FILEREQ_LIST_Y;
    if (!InRect(x, y, left, top, m_list->GetPixelWidth(), m_list->GetPixelHeight())) return -1;
    // Only rows holding an entry are hit. With 12 entries, top 5 and 10 rows, just rows 0 to 6
    // count.
    const int16_t rows = std::min<int16_t>(static_cast<int16_t>(m_list->GetRows()),
                                           static_cast<int16_t>(m_list->GetCount() - m_list->GetTop()));
    for (int16_t row = 0; row < rows; ++row)
        if (InRect(x, y, left, static_cast<int16_t>(top + row * rowHeight), m_list->GetPixelWidth(), rowHeight))
            return row;
    return -1;
}

void GFXFileRequester::ClickList(int16_t x, int16_t y)
{
    if (!m_list || RowAt(x, y, m_list->GetLineHeight()) < 0) {
        // A click inside the list below its last entry still repaints the list without selecting
        // anything.
        if (m_list && InRect(x, y, FILEREQ_X + FILEREQ_LIST_X, FILEREQ_Y + FILEREQ_LIST_Y, m_list->GetPixelWidth(),
                             m_list->GetPixelHeight()))
            AddRedraw(FILEREQ_REDRAW_LIST);
        return;
    }
    AddRedraw(FILEREQ_REDRAW_LIST);
    m_list->SelectRow(RowAt(x, y, m_list->GetLineHeight()));
    DIR_ENTRY* entry = m_list->GetSelectedEntry();
    // Only a file's name goes into the field; selecting a directory leaves the typed name as it
    // is.
    if (entry && !IsDirectory(entry) && m_field) {
        m_field->SetText(entry->name);
        AddRedraw(FILEREQ_REDRAW_FIELD);
    }
}

void GFXFileRequester::DoubleClickList(int16_t x, int16_t y)
{
    if (!m_list) return;
    // Rows of the same height as a single click's, so that both pick the same entry.
    const int16_t row = RowAt(x, y, m_list->GetLineHeight());
    if (row < 0) return;
    AddRedraw(FILEREQ_REDRAW_LIST);
    m_list->SelectRow(row);
    DIR_ENTRY* entry = m_list->GetSelectedEntry();
    if (!entry) return;
    // ".." is matched by name because SetList drops only ".", so the parent entry shows as an
    // ordinary directory.
    if (std::strcmp(entry->name, "..") == 0) {
        GoUp();
        ReadDirectory();
        SortDirectoriesFirst();
    } else if (IsDirectory(entry)) {
        char name[DIR_NAME_MAX + 1];
        std::memcpy(name, entry->name, sizeof name);   // the entry goes with the old list
        if (EnterDirectory(name) != 0) return;
        PTRARY* entries = DIR_Read(0, "*.*");
        // When the entered directory cannot be listed, the requester goes back up and lists the
        // parent. If that fails too, the old list stays.
        if (!entries) {
            GoUp();
            entries = DIR_Read(0, "*.*");
        }
        if (entries) m_list->SetList(entries);
        SortDirectoriesFirst();
    } else if (m_field) {
        m_field->SetText(entry->name);
        AddRedraw(FILEREQ_REDRAW_FIELD);
    }
}

int16_t GFXFileRequester::Poll()
{
    // A nonzero Update means the buttons changed, so they are repainted and 1 is returned.
    if (!m_buttons || m_buttons->Update() == 0) return 0;
    AddRedraw(FILEREQ_REDRAW_BUTTONS);
    return 1;
}

void GFXFileRequester::Draw(GFXOBJ16_SURFACE* target)
{
    if (m_picture) {
        if (m_redraw & FILEREQ_REDRAW_FIELD && m_field) m_field->Draw(FILEREQ_FIELD_X, FILEREQ_FIELD_Y, m_picture);
        if (m_redraw & FILEREQ_REDRAW_LIST && m_list)
            m_list->Draw(FILEREQ_LIST_X, FILEREQ_LIST_Y, m_library ? m_library->GetObject(FILEREQ_PIC_DIRMARKER) : nullptr,
                         m_picture);
        if (m_redraw & FILEREQ_REDRAW_BUTTONS) {
            if (m_buttons) m_buttons->DrawAll(m_picture);
            if (GlobalData && GlobalData->fonts) {
                GlobalData->fonts->SelectFont(2);
                // Letters are drawn only for drives that have a button, in text format 4 over each
                // button.
                const int16_t n = std::min<int16_t>(GetDriveCount(), FILEREQ_DRIVE_BUTTONS);
                for (int16_t i = 0; i < n; ++i) {
                    const char letter[2] = {static_cast<char>(GetDriveLetter(i)), 0};
                    KELTXT_TEXT text(letter);
                    text.SetPosition(static_cast<int16_t>(12 + 29 * (i % 13) + 10), static_cast<int16_t>(50 + 18 * (i / 13) + 1));
                    text.Draw(GlobalData->fonts->GetStrFmt(4), m_picture);
                }
            }
        }
        if (target && target->GetSurface()) m_picture->Blit(target->GetSurface(), 0);
    }
    // The bits are cleared even without a picture, so NeedsRedraw falls back to 0 either way.
    m_redraw = 0;
}
