#pragma once

#include <memory>

#include "Rml/ElementDocument.h"
#include "Rml/Input.h"

namespace Rml
{

class RenderInterface;
class ElementFormControlSelect;
struct RenderRecord;

// A set of documents sharing one window: input goes in, Update styles and lays them out,
// Render draws them through the render interface.
class Context
{
public:
    Context(const String& name, RenderInterface* render_interface);
    ~Context();
    Context(const Context&) = delete;
    Context& operator=(const Context&) = delete;

    const String& GetName() const { return name_; }
    void SetDimensions(const Vector2i& dimensions);
    const Vector2i& GetDimensions() const { return dimensions_; }
    void SetDensityIndependentPixelRatio(float ratio);
    float GetDensityIndependentPixelRatio() const { return dp_ratio_; }
    RenderInterface* GetRenderInterface() const { return render_interface_; }
    // Rows at the window's top and bottom, in pixels, that the open list of a select keeps clear
    // of: a program that draws something of its own over an edge of the window (a title bar)
    // keeps lists off it as its documents keep their content. None by default.
    void SetDropDownInsets(float top, float bottom);
    float GetDropDownInsetTop() const { return drop_down_inset_top_; }
    float GetDropDownInsetBottom() const { return drop_down_inset_bottom_; }

    // Destroys what was removed or unloaded (unless called from inside an event handler),
    // then brings style and layout up to date. May be called from event handlers.
    bool Update();
    bool Render();
    // Whether Render would draw anything other than what it drew last: a program that draws
    // nothing else need not redraw or swap its window otherwise.
    bool RenderNeeded();

    ElementDocument* CreateDocument(const String& instancer_name = "body");
    // Reads the document through the file interface; null (logged) when it cannot be read.
    ElementDocument* LoadDocument(const String& document_path);
    ElementDocument* LoadDocumentFromMemory(const String& rml, const String& source_url = "[from memory]");
    void UnloadDocument(ElementDocument* document);
    void UnloadAllDocuments();
    int GetNumDocuments() const { return static_cast<int>(documents_.size()); }
    ElementDocument* GetDocument(int index);
    ElementDocument* GetDocument(const String& id);

    Element* GetFocusElement() const { return focus_; }
    Element* GetHoverElement() const { return hover_; }

    // Input. The results are true when no element took the input.
    bool ProcessKeyDown(Input::KeyIdentifier key_identifier, int key_modifier_state);
    bool ProcessKeyUp(Input::KeyIdentifier key_identifier, int key_modifier_state);
    bool ProcessTextInput(const String& text);
    bool ProcessMouseMove(int x, int y, int key_modifier_state);
    bool ProcessMouseButtonDown(int button_index, int key_modifier_state);
    bool ProcessMouseButtonUp(int button_index, int key_modifier_state);
    // Positive deltas scroll down; the float form is the vertical wheel alone.
    bool ProcessMouseWheel(float wheel_delta, int key_modifier_state);
    // Positive x scrolls right, positive y down.
    bool ProcessMouseWheel(const Vector2f& wheel_delta, int key_modifier_state);

private:
    friend class ElementDocument;
    friend class Element;
    friend class ElementTreeAccess;

    // Called by the tree when an element leaves it: drops focus, hover and drag references.
    void OnElementDetached(Element* element);
    void OnDocumentHidden(ElementDocument* document);
    void RaiseDocument(ElementDocument* document);
    void LowerDocument(ElementDocument* document);
    ElementDocument* FrontShownDocument() const;
    Element* KeyTarget() const;
    bool DispatchKey(EventId id, Input::KeyIdentifier key_identifier, int key_modifier_state);
    bool SetFocus(Element* element);
    // Brings style and layout of one document up to date; sends resize when its size changed.
    void UpdateDocument(ElementDocument& document);

    String name_;
    RenderInterface* render_interface_;
    Vector2i dimensions_;
    float dp_ratio_ = 1.0f;
    float drop_down_inset_top_ = 0.0f;
    float drop_down_inset_bottom_ = 0.0f;
    std::vector<std::unique_ptr<ElementDocument, ElementReleaser>> documents_;  // back to front
    std::vector<std::unique_ptr<ElementDocument, ElementReleaser>> unloaded_;
    void UpdateHover();
    void SetHover(Element* element);
    Dictionary MouseParameters(int button) const;
    // Whether the pointer moved far enough from the press for a drag to start.
    bool PastDragThreshold() const;
    void StartDrag();
    void ContinueDrag();
    void EndDrag();
    // Drag mode clone: a copy of the dragged element in a document of its own, drawn over
    // everything and never hit, moving with the pointer from where the original stood.
    void CreateDragClone();
    void MoveDragClone();
    void ReleaseDragClone();
    Element* ScrollTarget(Element* element, int axis, float delta) const;
    // A press on a scroll bar takes its thumb (a press beside the thumb first centres it on the
    // pointer); moves then scroll until the release. False when no bar is under the pointer.
    bool PressScrollBar();
    void DragScrollBar();
    // The same for the scroll bar of an open select's list.
    bool PressSelectListBar();
    void DragSelectListBar();

    // The select whose list is open: drawn and hit above everything else.
    ElementFormControlSelect* open_select_ = nullptr;
    Element* focus_ = nullptr;
    // Documents in the order they last held the focus, the latest last: when the focused one
    // hides, the focus goes back to the one before it, as on a desktop when a window closes,
    // not to whatever document happens to be drawn in front.
    std::vector<ElementDocument*> focus_order_;
    Element* hover_ = nullptr;
    Element* active_ = nullptr;
    Vector2i mouse_position_{-1, -1};
    // Double clicks: the element and time of the last click.
    Element* last_click_ = nullptr;
    double last_click_time_ = -1.0;
    // Dragging: the element a press may drag, whether it does, and what is under it.
    Element* drag_candidate_ = nullptr;
    Element* drag_element_ = nullptr;
    Element* drag_hover_ = nullptr;
    bool drag_clones_ = false;
    Vector2i drag_start_mouse_;
    Vector2f drag_start_position_;
    std::unique_ptr<ElementDocument, ElementReleaser> drag_layer_;
    Element* drag_clone_ = nullptr;
    // The scroll bar whose thumb the pointer holds: its element, axis, and where along the
    // thumb it was taken.
    Element* scroll_bar_element_ = nullptr;
    int scroll_bar_axis_ = 0;
    float scroll_bar_grab_ = 0.0f;
    bool select_bar_held_ = false;
    String cursor_;
    bool laying_out_ = false;
    std::unique_ptr<RenderRecord> render_record_;
};

}  // namespace Rml
