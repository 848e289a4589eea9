#pragma once
// The selection: which map object the player has selected, the marker drawn at its place, and the
// selection panel beside the map (the selected unit's picture, gauges and carried item slots).
// ClickOnObject is where a click on any map object becomes an action: selecting a unit or an item,
// or the order of an action marker (move, attack, take over, hand over crew, cancel).
//
//   SELECT_BASE* select = KNEW SELECT_BASE(screen, markerPicture);
//   select->Select(unit->GetView());   // null deselects
//   select->DrawPanel();               // redraw bit 0x400
//
// Game thread only.
#include <cstdint>

#include "kelbase.h"

class GFXOBJ16_SURFACE;
class OBJ_BASE;
class ITEM_BASE;
class CLONE_OBJ;

// State bit of the selected map view.
enum : uint32_t { OBJ_SELECTED = 0x10000 };
// The selection's (empty) panel in the menu chain.
enum : uint16_t { SELECT_MENU_ID = 3 };

class SELECT_BASE : public INITFLAG_BASE {
public:
    SELECT_BASE(GFXOBJ16_SURFACE* target, GFXOBJ16_SURFACE* marker);
    virtual ~SELECT_BASE();
    SELECT_BASE(const SELECT_BASE&) = delete;
    SELECT_BASE& operator=(const SELECT_BASE&) = delete;

    // The marker view comes from the object controller: -1 without it or without memory.
    virtual int16_t Init(GFXOBJ16_SURFACE* target, GFXOBJ16_SURFACE* marker);
    // Takes the marker off the selected view and out of the controller, and deletes it.
    virtual void Deinit();

    // Null deselects (the marker is parked off the map).
    void Select(OBJ_BASE* view);
    void ClickOnGround();
    // Takes the selected unit's action markers off the map (click state 0): after any order they
    // would offer what the unit could do before it.
    void HideActionMarkers();
    // 1 when the press hit a carried item of the selected unit, which becomes the panel item.
    int16_t ClickItemSlot(int32_t x, int32_t y);
    void DrawPanel();
    void OpenMenu();
    void CloseMenu();

    OBJ_BASE* GetSelectedObject() const { return m_selected; }
    ITEM_BASE* GetPanelParam() const { return m_panelItem; }
    void SetPanelParam(ITEM_BASE* item) { m_panelItem = item; }
    uint16_t GetSelectState() const { return m_state; }
    void SetSelectState(uint16_t state) { m_state = state; }
    uint16_t GetSelectSubState() const { return m_subState; }
    void SetSelectSubState(uint16_t state) { m_subState = state; }
    uint16_t IsMenuOpen() const { return m_menuOpen; }
    OBJ_BASE* GetMarkerView() const { return m_markerView; }
    CLONE_OBJ* GetMarkerClone() const { return m_markerClone; }

private:
    // The marker at (-2020, -2020), off the map.
    void ParkMarker();

protected:
    GFXOBJ16_SURFACE* m_target = nullptr;
    OBJ_BASE* m_selected = nullptr;
    ITEM_BASE* m_panelItem = nullptr;
    uint16_t m_state = 0;
    uint16_t m_subState = 0;
    uint16_t m_menuOpen = 0;  // stays 1 from the first unit click on
    OBJ_BASE* m_markerView = nullptr;
    CLONE_OBJ* m_markerClone = nullptr;
};

// A click on a map object (map pixel position of the click).
void ClickOnObject(OBJ_BASE* view, int32_t mapX, int32_t mapY);
