#include "ViewEditVevizerorer.h"

#include <Rml/Context.h>
#include <Rml/Element.h>
#include <Rml/ElementDocument.h>
#include <Rml/Event.h>

#include <algorithm>
#include <stdexcept>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "App.h"
#include "NdiFinder.h"
#include "NetworkSourceNames.h"
#include "Rocket.h"
#include "ShownName.h"
#include "SourceNames.h"
#include "StringHelpers.h"
#include "VevizerorLayout.h"

namespace multiviewer
{
namespace
{

// Neighbouring cells of the preview stand this far apart.
constexpr int kCellGap = 2;

// The list's name of a source: the empty name is an empty cell.
std::string EntryText(const std::string& name)
{
    return name.empty() ? "none" : ShownName(name);
}

}  // namespace

CViewEditVevizerorer::CViewEditVevizerorer()
    : CView("gui/view/edit-multiviewer.rml"),
      CellClickListener(CEventListener::CreatePinned([this](Rml::Event& event) { OnCellClick(event); })),
      CellDropListener(CEventListener::CreatePinned([this](Rml::Event& event) { OnCellDrop(event); })),
      CellDragMoveListener(CEventListener::CreatePinned([this](Rml::Event& event) { OnCellDragMove(event); })),
      CellDragOutListener(CEventListener::CreatePinned([this](Rml::Event& event) { OnCellDragOut(event); })),
      SourceClickListener(CEventListener::CreatePinned([this](Rml::Event& event) { OnSourceClick(event); }))
{
    const auto listen = [this](const char* id, Rml::EventId event, void (CViewEditVevizerorer::*handler)(Rml::Event&)) {
        Rml::Element* element = GetElementById(id);
        if (!element)
            throw std::runtime_error(std::string("The source editor's document has no element \"") + id + "\"");
        element->AddEventListener(event, CEventListener::Create([this, handler](Rml::Event& e) { (this->*handler)(e); }));
    };
    listen("btn-cancel", Rml::EventId::Click, &CViewEditVevizerorer::OnCancelClick);
    listen("btn-save", Rml::EventId::Click, &CViewEditVevizerorer::OnSaveClick);
    listen("btn-refresh", Rml::EventId::Click, &CViewEditVevizerorer::OnRefreshClick);
    listen("source-name-filter", Rml::EventId::Change, &CViewEditVevizerorer::OnFilterChange);
    if (!GetElementById("sources") || !PreviewContainer())
        throw std::runtime_error("The source editor's document has no source list or no preview");
    Document->AddEventListener(Rml::EventId::Resize,
                               CEventListener::Create([this](Rml::Event& event) { OnDocumentResize(event); }));
}

// The pinned listeners are released with their members; each goes once the last cell or entry
// it is attached to has gone with the document.
CViewEditVevizerorer::~CViewEditVevizerorer() = default;

void CViewEditVevizerorer::Edit(int slot)
{
    Slot = slot;
    Settings = AppInstance->GetVevizerorSettings(slot);
    SelectedCell = 0;
    AppInstance->SetPendingView(this);
}

void CViewEditVevizerorer::EditNew(int slot, int layout)
{
    Slot = slot;
    Settings = VevizerorSettings(layout);
    SelectedCell = 0;
    AppInstance->SetPendingView(this);
}

void CViewEditVevizerorer::Show()
{
    CView::Show();
    Filter.clear();
    GetElementById("source-name-filter")->SetAttribute("value", Rml::String());
    UpdateLayoutPreview();
    UpdateSourceList();
}

Rml::Element* CViewEditVevizerorer::PreviewContainer() const
{
    Rml::ElementList containers;
    Document->GetElementsByClassName(containers, "aspect-item");
    return containers.empty() ? nullptr : containers.front();
}

int CViewEditVevizerorer::CellIndexOf(const Rml::Element* cell) const
{
    const int index = cell ? cell->GetAttribute<int>("data-index", -1) : -1;
    return index >= 0 && static_cast<size_t>(index) < Settings.Sources.size() ? index : -1;
}

void CViewEditVevizerorer::UpdateLayoutPreview()
{
    Rml::Element* preview = PreviewContainer();
    // Reading the size lays the document out, which may report a resize of its own and so build
    // the preview from inside this call: the container is emptied only after that.
    const VevizerorLayout layout(static_cast<int>(preview->GetClientWidth() + 0.5f),
                                 static_cast<int>(preview->GetClientHeight() + 0.5f), Settings.Layout);
    preview->SetInnerRML("");
    const std::vector<Rectangle>& tiles = layout.GetTiles();
    for (size_t i = 0; i < tiles.size(); ++i)
    {
        const Rectangle& tile = tiles[i];
        Rml::ElementPtr cell = Document->CreateElement("div");
        // An empty slot's cells have no area; a negative size would not be a size at all.
        SetElementRect(cell.get(), {tile.x1, tile.y1},
                       {std::max(0, tile.x2 - tile.x1 - kCellGap), std::max(0, tile.y2 - tile.y1 - kCellGap)});
        // After a resize, too, the cell shown as selected is the one a list click fills.
        cell->SetClass("active", static_cast<int>(i) == SelectedCell);
        cell->SetAttribute("data-index", static_cast<int>(i));
        cell->AddEventListener(Rml::EventId::Click, CellClickListener.get());
        cell->AddEventListener(Rml::EventId::Dragdrop, CellDropListener.get());
        cell->AddEventListener(Rml::EventId::Dragmove, CellDragMoveListener.get());
        cell->AddEventListener(Rml::EventId::Dragout, CellDragOutListener.get());
        preview->AppendChild(std::move(cell));
    }
}

void CViewEditVevizerorer::UpdateSourceList()
{
    std::vector<std::string> names = CopyNetworkSourceNames(*CNdiFinder::Instance(), Filter);

    std::string marked;
    Rml::ElementList active;
    PreviewContainer()->GetElementsByClassName(active, "active");
    if (!active.empty() && static_cast<size_t>(SelectedCell) < Settings.Sources.size())
        marked = Settings.Sources[static_cast<size_t>(SelectedCell)].SourceName;

    Rml::Element* sources = GetElementById("sources");
    sources->SetInnerRML("");

    // Byte order, so upper-case letters come before lower-case ones.
    std::sort(names.begin(), names.end());
    names.insert(names.begin(), {"", ClockSourceNames[0], ClockSourceNames[1]});
    const size_t networkEnd = names.size();
    // The slot's own sources that the list does not hold yet: offline, or narrowed away.
    std::unordered_set<std::string_view> listed(names.begin(), names.end());
    std::vector<std::string> configured;
    for (const SourceSettings& source : Settings.Sources)
    {
        if (listed.insert(source.SourceName).second)
            configured.push_back(source.SourceName);
    }
    std::sort(configured.begin(), configured.end());
    names.insert(names.end(), configured.begin(), configured.end());

    for (size_t i = 0; i < names.size(); ++i)
    {
        if (i == networkEnd)
            sources->AppendChild(Document->CreateElement("hr"));
        Rml::ElementPtr entry = Document->CreateElement("label");
        entry->SetClass("uc", true);
        entry->SetClass("dragable", true);
        entry->SetClass("first-child", i == 0);
        Rml::ElementPtr radio = Document->CreateElement("radio");
        radio->SetClass("first-child", true);
        radio->SetAttribute("name", Rml::String("source-name"));
        // Names come from the network: they go into an attribute and a text node, never into
        // markup.
        radio->SetAttribute("value", names[i]);
        entry->AppendChild(std::move(radio));
        entry->AppendChild(Document->CreateTextNode(EntryText(names[i])));
        entry->AddEventListener(Rml::EventId::Click, SourceClickListener.get());
        sources->AppendChild(std::move(entry));
    }
    MarkSelectedSource(marked);
}

void CViewEditVevizerorer::MarkSelectedSource(const std::string& name)
{
    m_radios.clear();
    GetElementById("sources")->GetElementsByTagName(m_radios, "radio");
    for (Rml::Element* radio : m_radios)
        radio->SetClass("on", radio->GetAttribute<Rml::String>("value", "") == name);
}

void CViewEditVevizerorer::AssignSource(int cell, const std::string& name)
{
    SourceSettings& source = Settings.Sources[static_cast<size_t>(cell)];
    SourceSettings chosen(name);
    // Choosing the source a cell already shows keeps the slot's compositor, which would then
    // drop the cell's name box, tally and meter: nothing else carries them over.
    chosen.ShowAudioMeter = source.ShowAudioMeter;
    chosen.ShowSourceName = source.ShowSourceName;
    chosen.ShowTallyIndicator = source.ShowTallyIndicator;
    source = chosen;
}

void CViewEditVevizerorer::OnCellClick(Rml::Event& event)
{
    Rml::Element* cell = event.GetTargetElement();
    const int index = CellIndexOf(cell);
    if (index < 0)
        return;
    if (Rml::Element* preview = cell->GetParentNode())
    {
        for (int i = 0; i < preview->GetNumChildren(); ++i)
            preview->GetChild(i)->SetClass("active", false);
    }
    cell->SetClass("active", true);
    SelectedCell = index;
    MarkSelectedSource(Settings.Sources[static_cast<size_t>(index)].SourceName);
}

void CViewEditVevizerorer::OnCellDrop(Rml::Event& event)
{
    Rml::Element* cell = event.GetTargetElement();
    // The library ends a drag with the drop alone: no drag-out tells the cell the entry has left.
    if (cell)
        cell->SetClass("drag-over", false);
    const int index = CellIndexOf(cell);
    auto* dragged = static_cast<Rml::Element*>(event.GetParameter<void*>("drag_element", nullptr));
    Rml::Element* radio = dragged ? dragged->GetFirstChild() : nullptr;
    // Only an entry of the list, whose first child is its radio, carries a source name.
    if (index < 0 || !dragged || dragged->GetParentNode() != GetElementById("sources") ||
        dragged->GetTagName() != "label" || !radio || radio->GetTagName() != "radio")
        return;
    SelectedCell = index;
    AssignSource(index, radio->GetAttribute<Rml::String>("value", ""));
    OnCellClick(event);
}

void CViewEditVevizerorer::OnCellDragMove(Rml::Event& event)
{
    if (Rml::Element* cell = event.GetTargetElement())
        cell->SetClass("drag-over", true);
}

void CViewEditVevizerorer::OnCellDragOut(Rml::Event& event)
{
    if (Rml::Element* cell = event.GetTargetElement())
        cell->SetClass("drag-over", false);
}

void CViewEditVevizerorer::OnSourceClick(Rml::Event& event)
{
    Rml::Element* entry = event.GetCurrentElement();
    Rml::ElementList radios;
    entry->GetElementsByTagName(radios, "radio");
    if (radios.empty() || static_cast<size_t>(SelectedCell) >= Settings.Sources.size())
        return;
    AssignSource(SelectedCell, radios.front()->GetAttribute<Rml::String>("value", ""));
}

void CViewEditVevizerorer::OnFilterChange(Rml::Event&)
{
    Filter = GetElementById("source-name-filter")->GetAttribute<Rml::String>("value", "");
    ToUpper(Filter);
    UpdateSourceList();
}

void CViewEditVevizerorer::OnRefreshClick(Rml::Event&)
{
    UpdateSourceList();
}

void CViewEditVevizerorer::OnSaveClick(Rml::Event&)
{
    AppInstance->SetVevizeror(Slot, Settings);
    AppInstance->ShowOverview();
}

void CViewEditVevizerorer::OnCancelClick(Rml::Event&)
{
    AppInstance->ShowOverview();
}

void CViewEditVevizerorer::OnDocumentResize(Rml::Event&)
{
    // The preview's container has its new size only once the context has laid the document out.
    AppInstance->GetRocket()->GetContext()->Update();
    UpdateLayoutPreview();
}

}  // namespace multiviewer
