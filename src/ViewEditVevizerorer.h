#pragma once

#include <Rml/Types.h>

#include <cstdint>
#include <string>

#include "VevizerorSettings.h"
#include "View.h"

namespace Rml
{
class Event;
}

namespace multiviewer
{

// The source editor of one multiview slot: a preview of the slot's layout with one rectangle per
// cell beside the list of everything a cell can show (an empty cell, the two clocks, the
// network's sources narrowed by a filter, then the slot's own sources that are not among them).
// A cell is chosen by a click on it, or by dropping a list entry on it. Every change goes to a
// copy of the slot's settings, which "btn-save" hands to the application and "btn-cancel" drops;
// both return to the overview. Made once by the application; used on the GUI thread only.
class CViewEditVevizerorer : public CView
{
public:
    CViewEditVevizerorer();
    ~CViewEditVevizerorer() override;

    // Edits a copy of the slot's stored settings, from its first cell; the editor comes to the
    // front at the start of the next turn.
    void Edit(int slot);
    // Edits a new multiview of that layout for the slot.
    void EditNew(int slot, int layout);

    // Comes to the front without a filter, with the preview and the list built anew.
    void Show() override;

    // One rectangle per cell of the copy's layout, sized to the preview's container; the selected
    // cell is marked "active", so the cell shown as selected is the one a list click fills.
    void UpdateLayoutPreview();
    // The list rebuilt from the network's sources as they are now, marking the selected cell's
    // source.
    void UpdateSourceList();
    // Marks the list entry whose source name is exactly name; every other entry is unmarked.
    void MarkSelectedSource(const std::string& name);

    int GetSlot() const { return Slot; }
    int GetSelectedCell() const { return SelectedCell; }
    // The copy being edited.
    const VevizerorSettings& GetSettings() const { return Settings; }

private:
    void OnCellClick(Rml::Event& event);
    void OnCellDrop(Rml::Event& event);
    void OnCellDragMove(Rml::Event& event);
    void OnCellDragOut(Rml::Event& event);
    void OnSourceClick(Rml::Event& event);
    void OnFilterChange(Rml::Event& event);
    void OnRefreshClick(Rml::Event& event);
    void OnSaveClick(Rml::Event& event);
    void OnCancelClick(Rml::Event& event);
    void OnDocumentResize(Rml::Event& event);

    // The element that holds the preview's cells; null when the document has none.
    Rml::Element* PreviewContainer() const;
    // The cell index a preview cell stands for, or -1 when it names no source of the copy (an
    // index missing, not a number, or beyond the copy's cells).
    int CellIndexOf(const Rml::Element* cell) const;
    // The cell shows name from now on. Its label and audio source go; its overlay flags stay,
    // as when the slot's compositor is built anew.
    void AssignSource(int cell, const std::string& name);

    int32_t Slot = 0;
    int32_t SelectedCell = 0;
    VevizerorSettings Settings;
    std::string Filter;  // upper case; empty when nothing narrows the list
    // Shared by every cell and every list entry; pinned, so they outlive the elements rebuilt
    // under them, and released with the view.
    CEventListener::Pinned CellClickListener;
    CEventListener::Pinned CellDropListener;
    CEventListener::Pinned CellDragMoveListener;
    CEventListener::Pinned CellDragOutListener;
    CEventListener::Pinned SourceClickListener;
    // Kept between list rebuilds, so that marking an entry allocates no list.
    Rml::ElementList m_radios;
};

}  // namespace multiviewer
