/*
 * A drop-down select whose options are its "option" children, with `selection_` holding a position
 * counted among option children only, so other children never shift it. `SetValue`,
 * `SetSelection`, key presses and clicks all end in `Select`. `Select` moves the "checked"
 * pseudo-class, asks the next list placement to reveal the option, marks layout and geometry dirty
 * and dispatches Change. `OnChildAdd` and `OnChildRemove` keep `selection_` naming the same
 * element as children come and go, and a value set before its option exists waits in
 * `pending_value_`. `ShowSelectBox` and `HideSelectBox` toggle `open_` and tell the context which
 * select is open.
 */
#include "Rml/ElementFormControlSelect.h"

#include <algorithm>

#include "../Dom/DirtyFlags.h"
#include "../Dom/ElementTreeAccess.h"
#include "../Layout/TextMetrics.h"
#include "../Style/ComputedValues.h"
#include "Rml/Context.h"
#include "Rml/Factory.h"
#include "TextContent.h"

namespace Rml
{
namespace
{

bool IsOption(const Element* element)
{
    return element && element->GetTagName() == "option";
}

}  // namespace

ElementFormControlSelect::ElementFormControlSelect(const String& tag) : ElementFormControl(tag) {}

int ElementFormControlSelect::GetNumOptions() const
{
    int count = 0;
    for (int i = 0; i < GetNumChildren(); ++i)
        count += IsOption(GetChild(i)) ? 1 : 0;
    return count;
}

// `index` counts option children only: with children [option, div, option], `GetOption(1)` returns
// the third child. The decrement runs only on options, so a negative index such as an empty
// `selection_` of -1 never reaches zero and yields nullptr, as does an index past the last option.
Element* ElementFormControlSelect::GetOption(int index) const
{
    for (int i = 0; i < GetNumChildren(); ++i)
        if (IsOption(GetChild(i)) && index-- == 0)
            return GetChild(i);
    return nullptr;
}

// Returns the number of option children before `option`, and -1 only when it is not a child at
// all; a non-option child still gets a count.
int ElementFormControlSelect::IndexOf(const Element* option) const
{
    int index = 0;
    for (int i = 0; i < GetNumChildren(); ++i)
    {
        if (GetChild(i) == option)
            return index;
        index += IsOption(GetChild(i)) ? 1 : 0;
    }
    return -1;
}

// Empty when nothing is selected or the selected option has no "value" attribute.
String ElementFormControlSelect::GetValue() const
{
    Element* option = GetOption(selection_);
    return option ? option->GetAttribute<String>("value", "") : String();
}

void ElementFormControlSelect::MarkValueChanged()
{
    // The shown text and so the intrinsic size follow the selection.
    MarkLayoutDirty(*this);
    MarkGeometryDirty(*this);
}

// When no option carries the value, the current selection is left as it is and the value is
// remembered; `OnChildAdd` selects the first later-added option that has it.
void ElementFormControlSelect::SetValue(const String& value)
{
    for (int i = 0; i < GetNumOptions(); ++i)
        if (GetOption(i)->GetAttribute<String>("value", "") == value)
        {
            pending_value_.clear();
            Select(i, true);
            return;
        }
    pending_value_ = value;
}

// Any out-of-range selection, negative or too large, clears the selection to -1 rather than being
// clamped.
void ElementFormControlSelect::SetSelection(int selection)
{
    Select(selection >= 0 && selection < GetNumOptions() ? selection : -1, true);
}

// Re-selecting the current index returns early, so no repeated Change event is sent. Selecting -1
// only clears the old option's "checked".
void ElementFormControlSelect::Select(int index, bool send_change)
{
    if (index == selection_)
        return;
    if (Element* old = GetOption(selection_))
        old->SetPseudoClass("checked", false);
    selection_ = index;
    if (Element* option = GetOption(selection_))
        option->SetPseudoClass("checked", true);
    // `PlaceSelectList` reads this to scroll the newly selected option into view, then resets it.
    reveal_option_ = selection_;
    MarkValueChanged();
    if (send_change)
        DispatchEvent(EventId::Change, Dictionary{{"value", GetValue()}});
}

// Returns the new option's position among options, or -1 when the factory makes no element. A
// non-selectable option gets "disabled", which key navigation and clicks skip. A negative or too
// large `before` gives a null adjacent element.
int ElementFormControlSelect::Add(const String& rml, const String& value, int before, bool selectable)
{
    ElementPtr option = Factory::InstanceElement(this, "option", "option", {{"value", value}});
    if (!option)
        return -1;
    if (!selectable)
        option->SetAttribute("disabled", "");
    option->SetInnerRML(rml);
    Element* adjacent = before >= 0 ? GetOption(before) : nullptr;
    Element* added = InsertBefore(std::move(option), adjacent);
    return IndexOf(added);
}

void ElementFormControlSelect::Remove(int index)
{
    if (Element* option = GetOption(index))
        RemoveChild(option);
}

void ElementFormControlSelect::RemoveAll()
{
    // Makes `OnChildRemove` ignore each removal, so the selection is neither shifted nor reported
    // once per option. At most one Change with an empty value follows, and only if something was
    // selected.
    removing_all_ = true;
    while (Element* option = GetOption(0))
        RemoveChild(option);
    removing_all_ = false;
    HideSelectBox();
    if (selection_ != -1)
    {
        selection_ = -1;
        MarkValueChanged();
        DispatchEvent(EventId::Change, Dictionary{{"value", String()}});
    }
}

void ElementFormControlSelect::OnChildAdd(Element* child)
{
    if (!IsOption(child))
        return;
    int index = IndexOf(child);
    // An option inserted at or before the selected position pushes the selected element down one.
    // For example, with `selection_` 2 and a new option at index 1, `selection_` becomes 3.
    if (index <= selection_ && selection_ >= 0)
        ++selection_;  // the selected option moved down one place
    String value = child->GetAttribute<String>("value", "");
    // A "selected" attribute, or a match with the value waiting from `SetValue`, makes the new
    // option the selection and sends Change.
    if ((!pending_value_.empty() && value == pending_value_) || child->HasAttribute("selected"))
    {
        pending_value_.clear();
        Select(index, true);
    }
    MarkValueChanged();
}

void ElementFormControlSelect::OnChildRemove(Element* child)
{
    if (!IsOption(child) || removing_all_)
        return;
    int index = IndexOf(child);
    // Removing the selected option clears the selection with an empty-valued Change. Removing an
    // earlier option decrements `selection_` so it keeps naming the same element.
    if (index == selection_)
    {
        child->SetPseudoClass("checked", false);
        selection_ = -1;
        DispatchEvent(EventId::Change, Dictionary{{"value", String()}});
    }
    else if (index < selection_)
        --selection_;
    MarkValueChanged();
}

void ElementFormControlSelect::ShowSelectBox()
{
    // Opening resets the list to its top and asks placement to reveal the selection. The select's
    // own "checked" pseudo-class marks it open.
    if (open_ || IsDisabled())
        return;
    open_ = true;
    list_scroll_ = 0.0f;
    reveal_option_ = selection_;
    SetPseudoClass("checked", true);
    MarkValueChanged();
    if (Context* context = GetContext())
        ElementTreeAccess::SetOpenSelect(*context, this);
}

void ElementFormControlSelect::HideSelectBox()
{
    if (!open_)
        return;
    open_ = false;
    SetPseudoClass("checked", false);
    MarkValueChanged();
    if (Context* context = GetContext())
        ElementTreeAccess::SetOpenSelect(*context, nullptr);
}

bool ElementFormControlSelect::GetIntrinsicDimensions(Vector2f& dimensions, float& ratio)
{
    // Wide enough for the longest option and the arrow, one line high.
    const ComputedValues& style = ElementTreeAccess::Computed(*this);
    float widest = 0.0f;
    for (int i = 0; i < GetNumOptions(); ++i)
        widest = std::max(widest, ActiveTextMetrics().StringWidth(TextContent(*GetOption(i)), style.Font()));
    // Example: widest option 80 px and font size 16 give a width of 80 + 24 = 104 px, room for the
    // arrow, and a height of one line.
    dimensions = {widest + style.font_size * 1.5f, style.LineHeightPx()};
    ratio = 0.0f;
    return true;
}

// Starts one step past `from` and returns the first option without "disabled" in that direction,
// or -1 when it runs off either end.
int ElementFormControlSelect::SeekSelectable(int from, int step) const
{
    for (int index = from + step; index >= 0 && index < GetNumOptions(); index += step)
        if (!GetOption(index)->HasAttribute("disabled"))
            return index;
    return -1;
}

void ElementFormControlSelect::ProcessKey(int key_identifier)
{
    // A failed search (-1) leaves the current selection untouched.
    auto select_found = [this](int index) {
        if (index >= 0)
            Select(index, true);
    };
    switch (key_identifier)
    {
    // With no selection (-1), Up searches from -2 and finds nothing, while Down starts at option
    // 0.
    case Input::KI_UP:
        select_found(SeekSelectable(selection_, -1));
        break;
    case Input::KI_DOWN:
        select_found(SeekSelectable(selection_, 1));
        break;
    // Home searches upward from -1 so option 0 is tested first; End searches downward from one
    // past the last option.
    case Input::KI_HOME:
        select_found(SeekSelectable(-1, 1));
        break;
    case Input::KI_END:
        select_found(SeekSelectable(GetNumOptions(), -1));
        break;
    case Input::KI_RETURN:
    case Input::KI_NUMPADENTER:
        if (open_)
            HideSelectBox();
        else
            ShowSelectBox();
        break;
    case Input::KI_ESCAPE:
        HideSelectBox();
        break;
    default:
        break;
    }
}

void ElementFormControlSelect::ProcessDefaultAction(Event& event)
{
    if (event.GetId() == EventId::Keydown)
    {
        // Only keys aimed at the select itself are handled, not keys bubbling up from its
        // children.
        if (event.GetTargetElement() == this && !IsDisabled())
            ProcessKey(event.GetParameter<int>("key_identifier", 0));
        return;
    }
    if (event.GetId() == EventId::Blur)
    {
        HideSelectBox();
        return;
    }
    if (event.GetId() == EventId::Mousescroll && open_)
    {
        // Three options' worth of lines per notch; placing the list keeps it in range.
        list_scroll_ += event.GetParameter<float>("wheel_delta", 0.0f) * 3.0f *
                        ElementTreeAccess::Computed(*this).LineHeightPx();
        MarkGeometryDirty(*this);
        return;
    }
    if (event.GetId() != EventId::Click || IsDisabled())
        return;
    Element* option = event.GetTargetElement();
    // Climbs from the clicked element to the nearest option ancestor, stopping at the select.
    while (option && option != this && !IsOption(option))
        option = option->GetParentNode();
    // Clicking an option acts only while the list is open; a disabled option closes the list
    // without being selected. Any other click toggles the list.
    if (IsOption(option) && open_)
    {
        if (!option->HasAttribute("disabled"))
            Select(IndexOf(option), true);
        HideSelectBox();
    }
    else if (open_)
        HideSelectBox();
    else
        ShowSelectBox();
}

}  // namespace Rml
