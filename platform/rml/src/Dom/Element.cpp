/*
 * Implements the element tree node. Each Element owns its children in order through ElementPtr,
 * keeps a raw parent_ pointer, and passes its owner document down to subtrees it adopts.
 * Structural, attribute, class, pseudo-class and inline-style changes mark dirty flags, so the
 * context's next Update restyles and lays out only what changed. Removing a child first notifies
 * the context. The id, class, style and disabled attributes are mirrored into id_, classes_,
 * inline_declarations_ and :disabled, and events go through EventDispatcher to listeners held as
 * shared entries whose attached flag is cleared on removal.
 */
#include "Rml/Element.h"

#include <algorithm>
#include <deque>

#include "DirtyFlags.h"
#include "ElementRelease.h"
#include "../Render/ElementGeometry.h"
#include "../Style/ElementStyle.h"
#include "../Style/PropertyParser.h"
#include "../Style/Selector.h"
#include "ElementTreeAccess.h"
#include "EventDispatcher.h"
#include "EventListenerEntry.h"
#include "EventSpecs.h"
#include "InnerRml.h"
#include "RmlParser.h"
#include "Rml/Context.h"
#include "Rml/ElementDocument.h"
#include "Rml/ElementText.h"
#include "Rml/Factory.h"
#include "Rml/Log.h"

namespace Rml
{

// A new element starts style-dirty, so its style is resolved on the first update.
Element::Element(const String& tag) : tag_(tag), dirty_(StyleDirty) {}

Element::~Element()
{
    // Listeners get OnDetach before any child is destroyed.
    ReleaseListeners();
    // Children go with their parent, now: nothing of a destroyed element may outlive it.
    for (ElementPtr& child : children_)
    {
        Element* raw = child.release();
        // parent_ is cleared so the child holds no pointer to the parent being destroyed.
        raw->parent_ = nullptr;
        ReleaseElementNow(raw);
    }
}

void Element::ReleaseListeners()
{
    // The list is moved out before callbacks run, so an OnDetach that adds or removes listeners
    // here does not disturb the loop. clear leaves the moved-from vector empty.
    auto listeners = std::move(listeners_);
    listeners_.clear();
    for (auto& entry : listeners)
    {
        // Entries whose listener is no longer callable are skipped rather than notified.
        if (!entry->Callable())
            continue;
        entry->attached = false;
        entry->listener->OnDetach(this);
    }
}

void Element::SetId(const String& id)
{
    // Goes through the attribute, so id_ and the attribute stay in step.
    SetAttributeValue("id", Variant(id));
}

Context* Element::GetContext() const
{
    // An element not yet in a document has no context.
    return owner_document_ ? ElementTreeAccess::DocumentContext(*owner_document_) : nullptr;
}

Element* Element::GetFirstChild() const
{
    return children_.empty() ? nullptr : children_.front().get();
}

Element* Element::GetLastChild() const
{
    return children_.empty() ? nullptr : children_.back().get();
}

Element* Element::GetChild(int index) const
{
    return index >= 0 && index < GetNumChildren() ? children_[index].get() : nullptr;
}

int Element::ChildIndex(const Element* child) const
{
    for (size_t i = 0; i < children_.size(); ++i)
        if (children_[i].get() == child)
            return static_cast<int>(i);
    return -1;
}

Element* Element::GetNextSibling() const
{
    if (!parent_)
        return nullptr;
    // Each sibling lookup scans the parent's children, so it costs time in proportion to their
    // number.
    return parent_->GetChild(parent_->ChildIndex(this) + 1);
}

Element* Element::GetPreviousSibling() const
{
    if (!parent_)
        return nullptr;
    int index = parent_->ChildIndex(this);
    return index > 0 ? parent_->GetChild(index - 1) : nullptr;
}

void Element::SetOwnerDocumentRecursive(ElementDocument* document)
{
    // Stops at an element that already has this owner and at nested documents, which keep their
    // own ownership.
    if (owner_document_ == document || dynamic_cast<ElementDocument*>(this) == this)
        return;
    owner_document_ = document;
    for (auto& child : children_)
        child->SetOwnerDocumentRecursive(document);
}

void Element::AttachChild(Element* child)
{
    child->parent_ = this;
    // The new child's whole subtree restyles, since selectors may match differently under its new
    // parent, and this parent's layout is marked.
    MarkStyleDirty(*child, true);
    MarkLayoutDirty(*child);
    if (owner_document_)
        child->SetOwnerDocumentRecursive(owner_document_);
    OnChildAdd(child);
}

Element* Element::AppendChild(ElementPtr element)
{
    return InsertBefore(std::move(element), nullptr);
}

Element* Element::InsertBefore(ElementPtr element, Element* adjacent_element)
{
    if (!element)
        return nullptr;
    // Refuses to insert an element into itself or under one of its own descendants, which would
    // make a cycle.
    for (Element* ancestor = this; ancestor; ancestor = ancestor->parent_)
        if (ancestor == element.get())
        {
            Log::Message(Log::LT_ERROR, "An element cannot be inserted into its own subtree");
            return nullptr;
        }
    Element* raw = element.get();
    // A null adjacent element, or one that is not a child here, appends at the end.
    int index = adjacent_element ? ChildIndex(adjacent_element) : -1;
    if (index < 0)
        children_.push_back(std::move(element));
    else
        children_.insert(children_.begin() + index, std::move(element));
    // AttachChild runs after the child is in children_, so OnChildAdd sees it in place.
    AttachChild(raw);
    return raw;
}

ElementPtr Element::ReplaceChild(ElementPtr inserted_element, Element* replaced_element)
{
    // When replaced_element is not a child, the new element is appended and null is returned.
    if (ChildIndex(replaced_element) < 0)
    {
        AppendChild(std::move(inserted_element));
        return nullptr;
    }
    InsertBefore(std::move(inserted_element), replaced_element);
    // Inserts first, then removes; the caller receives the replaced element and owns it.
    return RemoveChild(replaced_element);
}

ElementPtr Element::RemoveChild(Element* element)
{
    int index = ChildIndex(element);
    if (index < 0)
        return nullptr;
    return DetachChild(static_cast<size_t>(index));
}

ElementPtr Element::DetachChild(size_t index)
{
    Element* child = children_[index].get();
    // The context hears of the detach while the child is still in the tree and in this element's
    // list.
    if (Context* context = GetContext())
        ElementTreeAccess::NotifyDetached(*context, child);
    OnChildRemove(child);
    // Marking through the child marks this parent's layout; this element's drawing is rebuilt too.
    MarkLayoutDirty(*child);
    MarkGeometryDirty(*this);
    ElementPtr removed = std::move(children_[index]);
    children_.erase(children_.begin() + static_cast<std::ptrdiff_t>(index));
    // The removed subtree keeps its owner_document_ as it was.
    removed->parent_ = nullptr;
    return removed;
}

ElementPtr Element::Clone() const
{
    ElementPtr clone;
    if (auto* text = dynamic_cast<const ElementText*>(this))
        clone = Factory::InstanceTextElement(text->GetText());
    else
    {
        XMLAttributes attributes = attributes_;
        // Classes live in classes_, so they are written back into the copied attributes.
        if (!classes_.empty())
            attributes["class"] = GetClassNames();
        clone = Factory::InstanceElement(nullptr, tag_, tag_, attributes);
    }
    if (!clone)
        return nullptr;
    // An instancer may have made children of its own; the copy takes this element's instead.
    while (clone->HasChildNodes())
        clone->DetachChild(clone->children_.size() - 1);
    if (owner_document_)
        clone->SetOwnerDocumentRecursive(owner_document_);
    for (const auto& child : children_)
        clone->AppendChild(child->Clone());
    return clone;
}

void Element::SetInnerRML(const String& rml)
{
    // Setting the same plain text the element already holds as its only text child changes nothing
    // and dirties nothing.
    if (HoldsPlainText(rml))
        return;
    // Children are detached from the end, so each removal erases the last slot.
    while (!children_.empty())
        DetachChild(children_.size() - 1);
    if (!rml.empty())
        RmlParser::ParseFragment(*this, rml);
}

bool Element::HoldsPlainText(const String& rml) const
{
    // Text containing '<' or '&' may parse into markup or entities, so only literal text is
    // compared: "Hello" against a single text child "Hello" matches.
    if (children_.size() != 1 || !children_[0]->is_text_ || rml.find_first_of("<&") != String::npos)
        return false;
    return static_cast<const ElementText&>(*children_[0]).GetText() == rml;
}

String Element::GetInnerRML() const
{
    String content;
    GetInnerRML(content);
    return content;
}

void Element::GetInnerRML(String& content) const
{
    content.clear();
    for (const auto& child : children_)
        AppendOuterRml(content, *child);
}

Element* Element::GetElementById(const String& id)
{
    if (id.empty())
        return nullptr;
    // Depth-first in document order with this element included; children are pushed in reverse so
    // the first child pops first.
    std::vector<Element*> stack{this};
    while (!stack.empty())
    {
        Element* element = stack.back();
        stack.pop_back();
        if (element->id_ == id)
            return element;
        for (auto it = element->children_.rbegin(); it != element->children_.rend(); ++it)
            stack.push_back(it->get());
    }
    return nullptr;
}

namespace
{

// Visits level by level with the root excluded, so every child of the root comes before any
// grandchild.
template <typename Predicate>
void CollectBreadthFirst(Element* root, ElementList& elements, Predicate matches)
{
    std::deque<Element*> queue;
    for (int i = 0; i < root->GetNumChildren(); ++i)
        queue.push_back(root->GetChild(i));
    while (!queue.empty())
    {
        Element* element = queue.front();
        queue.pop_front();
        if (matches(*element))
            elements.push_back(element);
        for (int i = 0; i < element->GetNumChildren(); ++i)
            queue.push_back(element->GetChild(i));
    }
}

}  // namespace

void Element::GetElementsByTagName(ElementList& elements, const String& tag)
{
    CollectBreadthFirst(this, elements, [&](const Element& e) { return e.GetTagName() == tag; });
}

void Element::GetElementsByClassName(ElementList& elements, const String& class_name)
{
    CollectBreadthFirst(this, elements, [&](const Element& e) { return e.IsClassSet(class_name); });
}

void Element::SetAttributeValue(const String& name, Variant value)
{
    // class is not stored as written. It is split into classes_, which writes the normalized
    // attribute back.
    if (name == "class")
    {
        SetClassNames(value.Get<String>());
        return;
    }
    // The value is stored first so the branches below read it back. Any disabled value, even
    // "false", sets :disabled, and only RemoveAttribute clears it.
    attributes_[name] = std::move(value);
    if (name == "id")
    {
        id_ = attributes_[name].Get<String>();
        // id changes restyle, since selectors may match on it.
        MarkStyleDirty(*this);
    }
    else if (name == "disabled")
        SetPseudoClass("disabled", true);
    else if (name == "style")
        SetInlineStyle(attributes_[name].Get<String>());
    OnAttributeChange(name);
}

Variant* Element::GetAttribute(const String& name)
{
    auto it = attributes_.find(name);
    return it == attributes_.end() ? nullptr : &it->second;
}

const Variant* Element::GetAttribute(const String& name) const
{
    auto it = attributes_.find(name);
    return it == attributes_.end() ? nullptr : &it->second;
}

void Element::RemoveAttribute(const String& name)
{
    if (name == "class")
    {
        SetClassNames("");
        return;
    }
    // Removing an absent attribute does nothing and notifies no one.
    if (!attributes_.erase(name))
        return;
    if (name == "id")
    {
        id_.clear();
        MarkStyleDirty(*this);
    }
    else if (name == "style")
        SetInlineStyle("");
    else if (name == "disabled")
        SetPseudoClass("disabled", false);
    OnAttributeChange(name);
}

void Element::SetAttributes(const ElementAttributes& attributes)
{
    for (const auto& [name, value] : attributes)
        SetAttributeValue(name, value);
}

void Element::SetClass(const String& class_name, bool activate)
{
    auto it = std::find(classes_.begin(), classes_.end(), class_name);
    // Adding a present class, removing an absent one, or an empty name changes nothing.
    if (activate == (it != classes_.end()) || class_name.empty())
        return;
    if (activate)
        classes_.push_back(class_name);
    else
        classes_.erase(it);
    attributes_["class"] = GetClassNames();
    MarkStyleDirty(*this);
    OnAttributeChange("class");
}

bool Element::IsClassSet(const String& class_name) const
{
    return std::find(classes_.begin(), classes_.end(), class_name) != classes_.end();
}

void Element::SetClassNames(const String& class_names)
{
    StringList classes;
    size_t start = 0;
    // Splits on spaces, tabs and line breaks, dropping empty pieces and duplicates: " a  b a"
    // gives [a, b].
    while (start < class_names.size())
    {
        size_t end = class_names.find_first_of(" \t\r\n", start);
        if (end == String::npos)
            end = class_names.size();
        String name = class_names.substr(start, end - start);
        if (!name.empty() && std::find(classes.begin(), classes.end(), name) == classes.end())
            classes.push_back(std::move(name));
        start = end + 1;
    }
    // The same names in the same order mean no style change and no notification; a new order
    // counts as a change.
    if (classes == classes_)
        return;
    classes_ = std::move(classes);
    if (classes_.empty())
        attributes_.erase("class");
    else
        attributes_["class"] = GetClassNames();
    MarkStyleDirty(*this);
    OnAttributeChange("class");
}

String Element::GetClassNames() const
{
    String names;
    for (const auto& name : classes_)
    {
        if (!names.empty())
            names += ' ';
        names += name;
    }
    return names;
}

void Element::SetPseudoClass(const String& pseudo_class, bool activate)
{
    unsigned bit = PseudoClassBit(pseudo_class);
    unsigned updated = activate ? (pseudo_classes_ | bit) : (pseudo_classes_ & ~bit);
    // A zero bit or an unchanged set returns here without marking anything.
    if (updated == pseudo_classes_)
        return;
    pseudo_classes_ = updated;
    MarkStyleDirty(*this);
    OnPseudoClassChange();
}

bool Element::IsPseudoClassSet(const String& pseudo_class) const
{
    unsigned bit = PseudoClassBit(pseudo_class);
    return bit && (pseudo_classes_ & bit);
}

bool Element::Focus()
{
    Context* context = GetContext();
    return context && ElementTreeAccess::Focus(*context, this);
}

void Element::Blur()
{
    Context* context = GetContext();
    // Blurring hands the focus to the owner document rather than clearing it.
    if (context && context->GetFocusElement() == this)
        ElementTreeAccess::Focus(*context, owner_document_);
}

void Element::Click()
{
    DispatchEvent(EventId::Click, Dictionary());
}

bool Element::DispatchEvent(const String& type, const Dictionary& parameters)
{
    EventId id = GetEventId(type);
    // Event names with no id default to interruptible and bubbling.
    bool interruptible = true, bubbles = true;
    if (id != EventId::Invalid)
        GetEventBehaviour(id, interruptible, bubbles);
    return EventDispatcher::Dispatch(*this, type, parameters, interruptible, bubbles);
}

bool Element::DispatchEvent(const String& type, const Dictionary& parameters, bool interruptible, bool bubbles)
{
    return EventDispatcher::Dispatch(*this, type, parameters, interruptible, bubbles);
}

bool Element::DispatchEvent(EventId id, const Dictionary& parameters)
{
    return DispatchEvent(GetEventName(id), parameters);
}

void Element::AddEventListener(const String& event, EventListener* listener, bool in_capture_phase)
{
    if (!listener || event.empty())
        return;
    auto entry = std::make_shared<EventListenerEntry>();
    entry->event = event;
    entry->listener = listener;
    entry->capture = in_capture_phase;
    // Listeners that expose a life flag have it recorded in the entry.
    if (auto* observed = dynamic_cast<EnableObserverPtr<EventListener>*>(listener))
        entry->alive = observed->GetLifeFlag();
    listeners_.push_back(std::move(entry));
    listener->OnAttach(this);
}

void Element::AddEventListener(EventId id, EventListener* listener, bool in_capture_phase)
{
    AddEventListener(GetEventName(id), listener, in_capture_phase);
}

void Element::RemoveEventListener(const String& event, EventListener* listener, bool in_capture_phase)
{
    for (auto it = listeners_.begin(); it != listeners_.end(); ++it)
    {
        auto& entry = **it;
        if (entry.listener == listener && entry.event == event && entry.capture == in_capture_phase)
        {
            // A copy keeps the entry alive while it is erased, and it is then marked unattached;
            // only the first match is removed.
            auto removed = *it;
            listeners_.erase(it);
            removed->attached = false;
            listener->OnDetach(this);
            return;
        }
    }
}

void Element::RemoveEventListener(EventId id, EventListener* listener, bool in_capture_phase)
{
    RemoveEventListener(GetEventName(id), listener, in_capture_phase);
}

bool Element::SetProperty(const String& name, const String& value)
{
    DeclarationList parsed;
    String error;
    // The value is checked before storing but kept as the raw string; setting the value already
    // stored returns true without marking style.
    if (!ParseDeclaration(name, value, parsed, error))
    {
        Log::Message(Log::LT_WARNING, "SetProperty on <%s>: %s", tag_.c_str(), error.c_str());
        return false;
    }
    auto it = std::find_if(inline_declarations_.begin(), inline_declarations_.end(),
                           [&](const auto& declaration) { return declaration.first == name; });
    if (it == inline_declarations_.end())
        inline_declarations_.emplace_back(name, value);
    else if (it->second != value)
        it->second = value;
    else
        return true;
    MarkStyleDirty(*this);
    return true;
}

void Element::RemoveProperty(const String& name)
{
    if (std::erase_if(inline_declarations_, [&](const auto& declaration) { return declaration.first == name; }))
        MarkStyleDirty(*this);
}

void Element::SetInlineStyle(const String& style)
{
    // Kept as written, one declaration a pair; bad ones are reported once, here.
    inline_declarations_.clear();
    size_t start = 0;
    while (start < style.size())
    {
        size_t end = style.find(';', start);
        if (end == String::npos)
            end = style.size();
        String item = style.substr(start, end - start);
        start = end + 1;
        // Blank segments, such as the empty one after a trailing ';', are skipped silently.
        size_t colon = item.find(':');
        if (item.find_first_not_of(" \t\r\n") == String::npos)
            continue;
        DeclarationList parsed;
        String error;
        // "color: red; width" keeps color and warns that "width" has no ':'.
        if (colon == String::npos || !ParseDeclaration(item.substr(0, colon), item.substr(colon + 1), parsed, error))
        {
            Log::Message(Log::LT_WARNING, "style attribute of <%s>: %s", tag_.c_str(),
                         colon == String::npos ? ("no ':' in '" + item + "'").c_str() : error.c_str());
            continue;
        }
        String name = item.substr(0, colon);
        // Only the name is trimmed; the value is stored with its surrounding spaces.
        name.erase(0, name.find_first_not_of(" \t\r\n"));
        name.erase(name.find_last_not_of(" \t\r\n") + 1);
        inline_declarations_.emplace_back(name, item.substr(colon + 1));
    }
    // Style is marked even when the declarations came out the same.
    MarkStyleDirty(*this);
}

bool Element::GetIntrinsicDimensions(Vector2f&, float&)
{
    // By default an element reports no intrinsic size.
    return false;
}

// Hooks for subclasses; the base versions do nothing.
void Element::OnAttributeChange(const String&) {}
void Element::OnPseudoClassChange() {}
void Element::OnChildAdd(Element*) {}
void Element::OnChildRemove(Element*) {}
void Element::ProcessDefaultAction(Event&) {}

}  // namespace Rml
