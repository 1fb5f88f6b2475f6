#pragma once

#include <memory>

#include "Rml/Box.h"
#include "Rml/Event.h"
#include "Rml/ObserverPtr.h"
#include "Rml/Variant.h"

namespace Rml
{

class ElementInstancer;
class EventListener;
struct EventListenerEntry;
struct ElementStyle;
struct ComputedValues;
struct ElementGeometry;

// A node of a document: tag, attributes, classes, children, listeners, and what style and
// layout computed for it.
class Element : public EnableObserverPtr<Element>
{
public:
    explicit Element(const String& tag);
    virtual ~Element();
    Element(const Element&) = delete;
    Element& operator=(const Element&) = delete;

    const String& GetTagName() const { return tag_; }
    const String& GetId() const { return id_; }
    void SetId(const String& id);
    ElementDocument* GetOwnerDocument() const { return owner_document_; }
    Context* GetContext() const;

    // Tree
    Element* GetParentNode() const { return parent_; }
    Element* GetFirstChild() const;
    Element* GetLastChild() const;
    Element* GetChild(int index) const;
    int GetNumChildren() const { return static_cast<int>(children_.size()); }
    bool HasChildNodes() const { return !children_.empty(); }
    Element* GetNextSibling() const;
    Element* GetPreviousSibling() const;
    // The element gives up its old parent first. A null element is ignored (returns null).
    Element* AppendChild(ElementPtr element);
    // Appends when adjacent_element is not a child of this element.
    Element* InsertBefore(ElementPtr element, Element* adjacent_element);
    // Returns the replaced child, or null (inserted_element appended) when it is not a child.
    ElementPtr ReplaceChild(ElementPtr inserted_element, Element* replaced_element);
    // Null when element is not a child of this element.
    ElementPtr RemoveChild(Element* element);
    // A deep copy made through the factory, so custom instancers run again; listeners are not
    // copied.
    ElementPtr Clone() const;

    // Replaces the children with the parsed fragment; markup errors are logged and what could
    // be read is kept. Plain text equal to the text the element already holds changes nothing,
    // so a caption written again each frame lays nothing out and draws nothing again.
    void SetInnerRML(const String& rml);
    String GetInnerRML() const;
    void GetInnerRML(String& content) const;

    // Searches below this element, itself excluded (GetElementById includes it).
    Element* GetElementById(const String& id);
    // Breadth-first, in document order within each level.
    void GetElementsByTagName(ElementList& elements, const String& tag);
    void GetElementsByClassName(ElementList& elements, const String& class_name);

    // Attributes; "id", "class" and "style" also set the id, the classes and the inline style.
    template <typename T>
    void SetAttribute(const String& name, const T& value)
    {
        SetAttributeValue(name, Variant(value));
    }
    Variant* GetAttribute(const String& name);
    const Variant* GetAttribute(const String& name) const;
    template <typename T>
    T GetAttribute(const String& name, const T& default_value) const
    {
        const Variant* value = GetAttribute(name);
        return value ? value->Get<T>(default_value) : default_value;
    }
    bool HasAttribute(const String& name) const { return GetAttribute(name) != nullptr; }
    void RemoveAttribute(const String& name);
    void SetAttributes(const ElementAttributes& attributes);
    const ElementAttributes& GetAttributes() const { return attributes_; }

    // Classes and pseudo-classes
    void SetClass(const String& class_name, bool activate);
    bool IsClassSet(const String& class_name) const;
    void SetClassNames(const String& class_names);
    String GetClassNames() const;
    const StringList& GetClassList() const { return classes_; }
    void SetPseudoClass(const String& pseudo_class, bool activate);
    bool IsPseudoClassSet(const String& pseudo_class) const;

    // Inline style. SetProperty takes the value as it would stand in a style sheet
    // ("12px", "scaleX(0.5)"); false, logged, when the name or value is not understood.
    bool SetProperty(const String& name, const String& value);
    void RemoveProperty(const String& name);

    // Geometry after layout (the context lays out on demand, so values are current even
    // before the next Update). Client sizes are the padding box.
    float GetClientLeft();
    float GetClientTop();
    float GetClientWidth();
    float GetClientHeight();
    float GetOffsetWidth();
    float GetOffsetHeight();
    float GetAbsoluteLeft();
    float GetAbsoluteTop();
    float GetScrollLeft() const { return scroll_offset_.x; }
    float GetScrollTop() const { return scroll_offset_.y; }
    void SetScrollLeft(float scroll_left);
    void SetScrollTop(float scroll_top);
    float GetScrollWidth();
    float GetScrollHeight();
    const Box& GetBox();
    bool IsVisible() const;
    // Replaced elements (images, form controls) give the size their content wants when the
    // style leaves it auto; false for other elements.
    virtual bool GetIntrinsicDimensions(Vector2f& dimensions, float& ratio);

    // Interaction
    bool Focus();
    void Blur();
    // Sends mousedown-free click: a "click" event with this element as target.
    void Click();
    // Events the library defines take their own interruptible and bubbling settings; any
    // other name is interruptible and bubbles. False when a listener stopped the event.
    bool DispatchEvent(const String& type, const Dictionary& parameters);
    bool DispatchEvent(const String& type, const Dictionary& parameters, bool interruptible, bool bubbles = true);
    bool DispatchEvent(EventId id, const Dictionary& parameters);
    void AddEventListener(const String& event, EventListener* listener, bool in_capture_phase = false);
    void AddEventListener(EventId id, EventListener* listener, bool in_capture_phase = false);
    void RemoveEventListener(const String& event, EventListener* listener, bool in_capture_phase = false);
    void RemoveEventListener(EventId id, EventListener* listener, bool in_capture_phase = false);

protected:
    // Hooks for element kinds (form controls, images).
    virtual void OnAttributeChange(const String& name);
    virtual void OnPseudoClassChange();
    virtual void OnChildAdd(Element* child);
    virtual void OnChildRemove(Element* child);
    // Runs after the listeners of an event that reached this element as its target or
    // bubbled through it, unless a listener stopped it.
    virtual void ProcessDefaultAction(Event& event);

    // Set by text nodes, which layout and drawing tell apart from elements on every visit.
    bool is_text_ = false;

private:
    friend class ElementDocument;
    friend class Factory;
    friend class EventDispatcher;
    friend class ElementTreeAccess;
    friend struct ElementReleaser;

    void SetAttributeValue(const String& name, Variant value);
    void SetInlineStyle(const String& style);
    void AttachChild(Element* child);
    ElementPtr DetachChild(size_t index);
    void SetOwnerDocumentRecursive(ElementDocument* document);
    int ChildIndex(const Element* child) const;
    void ReleaseListeners();
    // Whether the only child is a text node holding rml, itself free of markup and entities.
    bool HoldsPlainText(const String& rml) const;

    String tag_;
    String id_;
    Element* parent_ = nullptr;
    ElementDocument* owner_document_ = nullptr;
    ElementInstancer* instancer_ = nullptr;
    std::vector<ElementPtr> children_;
    ElementAttributes attributes_;
    StringList classes_;
    unsigned pseudo_classes_ = 0;
    std::vector<std::shared_ptr<EventListenerEntry>> listeners_;
    std::vector<std::pair<String, String>> inline_declarations_;
    std::unique_ptr<ElementStyle> style_;
    std::unique_ptr<ElementGeometry> geometry_;
    uint8_t dirty_;                    // stages still to run for this element (see DirtyFlags)
    float max_content_width_ = -1.0f;  // layout's measure of the content, -1 when unknown
    Vector2f scroll_offset_;
    Box box_;
};

}  // namespace Rml
