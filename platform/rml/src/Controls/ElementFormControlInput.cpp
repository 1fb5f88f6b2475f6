/*
 * A one-line text input whose text lives in its "value" attribute, with the caret and the
 * selection's fixed end held as byte offsets (caret_ and anchor_) into that text. Every edit from
 * keys, typed text or the clipboard goes through Replace. Replace trims new text to maxlength,
 * writes the attribute and sends "change". OnAttributeChange then redraws and, unless an edit is
 * running, moves the caret to the end. Mouse positions map to code point boundaries by measuring
 * string widths in the computed font, and each caret move scrolls the text sideways to keep the
 * caret visible and restarts the blink.
 */
#include "Rml/ElementFormControlInput.h"

#include <algorithm>
#include <cmath>

#include "../Dom/DirtyFlags.h"
#include "../Dom/ElementTreeAccess.h"
#include "../Layout/TextMetrics.h"
#include "../Style/ComputedValues.h"
#include "Rml/Core.h"
#include "TextContent.h"

namespace Rml
{
namespace
{

// The caret is lit for the first half of each second after it last moved and hidden for the second
// half.
constexpr double caret_blink_seconds = 1.0;

// Without a system interface the clock stays at 0, so the blink never advances and a focused caret
// stays lit.
double Now()
{
    SystemInterface* system = GetSystemInterface();
    return system ? system->GetElapsedTime() : 0.0;
}

}  // namespace

ElementFormControlInput::ElementFormControlInput(const String& tag) : ElementFormControl(tag) {}

String ElementFormControlInput::GetValue() const
{
    return GetAttribute<String>("value", "");
}

void ElementFormControlInput::SetValue(const String& value)
{
    SetAttribute("value", value);
}

void ElementFormControlInput::OnAttributeChange(const String& name)
{
    ElementFormControl::OnAttributeChange(name);
    if (name != "value")
        return;
    MarkGeometryDirty(*this);
    // A value set from outside is a new text (a dialog filling its field for another record):
    // the caret goes to its end with nothing selected, whatever an edit of the text before left.
    // An edit of the input's own has put the caret where the edit ended.
    if (!editing_)
        caret_ = anchor_ = GetValue().size();
    // Restarting the blink timer keeps the caret lit right after any change of the text.
    caret_moved_ = Now();
    KeepCaretInView();
}

void ElementFormControlInput::SetSelectionRange(int selection_start, int selection_end)
{
    const String value = GetValue();
    // Onto a code point boundary inside the value.
    auto boundary = [&](int offset) {
        // Clamps to [0, size], then steps back over UTF-8 continuation bytes (10xxxxxx). For "aé"
        // (bytes 61 C3 A9), offset 2 lands on A9 and becomes 1.
        size_t bounded = std::min(static_cast<size_t>(std::max(0, offset)), value.size());
        while (bounded > 0 && bounded < value.size() && (static_cast<unsigned char>(value[bounded]) & 0xC0) == 0x80)
            --bounded;
        return bounded;
    };
    // The anchor is the fixed end and the caret the moving end, so selection_start may lie after
    // selection_end.
    anchor_ = boundary(selection_start);
    caret_ = boundary(selection_end);
    caret_moved_ = Now();
    KeepCaretInView();
    MarkGeometryDirty(*this);
}

void ElementFormControlInput::KeepCaretInView()
{
    const String value = GetValue();
    const FontSpec font = ElementTreeAccess::Computed(*this).Font();
    TextMetrics& metrics = ActiveTextMetrics();
    // The scroll offset is updated in place from the caret's pixel x, the whole text's width and
    // the content box width.
    float& scroll = ElementTreeAccess::ScrollOffset(*this).x;
    scroll = ScrollToShowCaret(scroll, metrics.StringWidth(std::string_view(value).substr(0, caret_), font),
                               metrics.StringWidth(value, font), GetBox().ContentSize().x);
}

void ElementFormControlInput::SelectWordAtCaret()
{
    const String value = GetValue();
    auto [start, end] = WordAround(value, caret_);
    anchor_ = start;
    MoveCaret(end, true);
}

void ElementFormControlInput::GetSelection(int* selection_start, int* selection_end, String* selected_text) const
{
    if (selection_start)
        *selection_start = static_cast<int>(SelectionStart());
    if (selection_end)
        *selection_end = static_cast<int>(SelectionEnd());
    if (selected_text)
        *selected_text = GetValue().substr(SelectionStart(), SelectionEnd() - SelectionStart());
}

bool ElementFormControlInput::GetIntrinsicDimensions(Vector2f& dimensions, float& ratio)
{
    const ComputedValues& style = ElementTreeAccess::Computed(*this);
    // With a 16px font the default box is 160 pixels wide and one line high.
    dimensions = {10.0f * style.font_size, style.LineHeightPx()};
    ratio = 0.0f;
    return true;
}

bool ElementFormControlInput::IsCaretVisible(double now) const
{
    if (!IsPseudoClassSet("focus") || IsDisabled())
        return false;
    // Clamped at zero so a clock behind caret_moved_ still shows the caret. For example, 1.3 s
    // after a move fmod gives 0.3, below 0.5, so the caret is lit; at 1.7 s it is hidden.
    double since = std::max(0.0, now - caret_moved_);
    return std::fmod(since, caret_blink_seconds) < caret_blink_seconds / 2.0;
}

size_t ElementFormControlInput::OffsetAt(float mouse_x)
{
    // Refreshes the scroll first, so the pointer is mapped against the offset the text is actually
    // drawn at.
    KeepCaretInView();
    const Box& box = GetBox();
    // Window x minus the content box's left edge (left border and padding), plus the horizontal
    // scroll, gives an x within the text.
    const float x =
        mouse_x - (GetAbsoluteLeft() + box.border[3] + box.padding[3]) + ElementTreeAccess::ScrollOffset(*this).x;
    const FontSpec font = ElementTreeAccess::Computed(*this).Font();
    const String value = GetValue();
    TextMetrics& metrics = ActiveTextMetrics();
    size_t best = 0;
    // Offset 0 is the first candidate, at distance |x| from the text's left edge.
    float best_distance = std::fabs(x);
    for (size_t offset = NextCodePoint(value, 0); offset > best; offset = NextCodePoint(value, offset))
    {
        float distance = std::fabs(x - metrics.StringWidth(std::string_view(value).substr(0, offset), font));
        if (distance >= best_distance)
            break;  // boundaries only move further right from here
        best = offset;
        best_distance = distance;
    }
    return best;
}

void ElementFormControlInput::DragSelectTo(float mouse_x)
{
    if (!IsDisabled())
        MoveCaret(OffsetAt(mouse_x), true);
}

// How many code points may go between from and to: unlimited (the largest size_t) without
// maxlength, otherwise maxlength minus the code points kept outside the range, floored at 0. For
// example, maxlength 5 and "abcdef" with 1..3 replaced keeps 4, so 1 fits.
size_t ElementFormControlInput::Room(const String& value, size_t from, size_t to) const
{
    const int max_length = GetAttribute<int>("maxlength", -1);
    if (max_length < 0)
        return static_cast<size_t>(-1);
    const size_t kept = CodePointCount(std::string_view(value).substr(0, from)) +
                        CodePointCount(std::string_view(value).substr(to));
    return kept >= static_cast<size_t>(max_length) ? 0 : static_cast<size_t>(max_length) - kept;
}

void ElementFormControlInput::Replace(size_t from, size_t to, std::string_view typed)
{
    String value = GetValue();
    // A value above maxlength (set from outside) keeps its characters; edits only shorten it.
    // Only the text that fits is taken out of what was typed or pasted, so a huge paste costs
    // what the limit lets in.
    const String text = OneLineText(typed, Room(value, from, to));
    if (text.empty() && from == to)
        return;
    value.replace(from, to - from, text);
    // The caret collapses to just after the inserted text.
    caret_ = anchor_ = from + text.size();
    // Tells OnAttributeChange, which SetAttribute triggers, to keep the caret where the line above
    // put it instead of jumping to the end.
    editing_ = true;
    SetAttribute("value", value);  // keeps the caret in view
    editing_ = false;
    DispatchEvent(EventId::Change, Dictionary{{"value", value}});
}

void ElementFormControlInput::Insert(std::string_view typed)
{
    // Input from which OneLineText keeps nothing is ignored entirely, so it does not delete the
    // current selection.
    if (!OneLineText(typed, 1).empty())
        Replace(SelectionStart(), SelectionEnd(), typed);
}

void ElementFormControlInput::MoveCaret(size_t to, bool extend)
{
    caret_ = to;
    if (!extend)
        anchor_ = to;
    caret_moved_ = Now();
    KeepCaretInView();
    MarkGeometryDirty(*this);
}

void ElementFormControlInput::ProcessDefaultAction(Event& event)
{
    SystemInterface* system = GetSystemInterface();
    switch (event.GetId())
    {
    case EventId::Focus:
        caret_moved_ = Now();
        MarkGeometryDirty(*this);  // the caret shows while focused
        if (system)
            system->ActivateKeyboard({GetAbsoluteLeft(), GetAbsoluteTop()}, GetClientHeight());
        return;
    case EventId::Blur:
        MarkGeometryDirty(*this);
        if (system)
            system->DeactivateKeyboard();
        return;
    default:
        break;
    }
    // Focus and blur above apply whatever the target is; the editing actions below run only for
    // events aimed at this input while it is enabled.
    if (IsDisabled() || event.GetTargetElement() != this)
        return;

    if (event.GetId() == EventId::Mousedown && event.GetParameter<int>("button", 0) == 0)
    {
        // Only the primary button (0) places the caret, and it collapses any selection.
        MoveCaret(OffsetAt(event.GetParameter<float>("mouse_x", 0.0f)), false);
        return;
    }
    if (event.GetId() == EventId::Dblclick)
    {
        // The second press already put the caret where the pointer is.
        SelectWordAtCaret();
        return;
    }
    if (event.GetId() == EventId::Textinput)
    {
        Insert(event.GetParameter<String>("text", ""));
        return;
    }
    if (event.GetId() != EventId::Keydown)
        return;

    const String value = GetValue();
    const bool shift = event.GetParameter<int>("shift_key", 0) != 0;
    const bool ctrl = event.GetParameter<int>("ctrl_key", 0) != 0;
    // Equal offsets mean a bare caret with nothing selected.
    const bool has_selection = caret_ != anchor_;
    switch (event.GetParameter<int>("key_identifier", 0))
    {
    case Input::KI_BACK:
        if (has_selection)
            Replace(SelectionStart(), SelectionEnd(), "");
        else if (caret_ > 0)
            Replace(PreviousCodePoint(value, caret_), caret_, "");
        break;
    case Input::KI_DELETE:
        if (has_selection)
            Replace(SelectionStart(), SelectionEnd(), "");
        else if (caret_ < value.size())
            Replace(caret_, NextCodePoint(value, caret_), "");
        break;
    case Input::KI_LEFT:
        // With a selection and no Shift, Left collapses to the selection's start instead of
        // stepping one code point.
        MoveCaret(has_selection && !shift ? SelectionStart() : PreviousCodePoint(value, caret_), shift);
        break;
    case Input::KI_RIGHT:
        MoveCaret(has_selection && !shift ? SelectionEnd() : NextCodePoint(value, caret_), shift);
        break;
    case Input::KI_HOME:
        MoveCaret(0, shift);
        break;
    case Input::KI_END:
        MoveCaret(value.size(), shift);
        break;
    case Input::KI_A:
        if (ctrl)
        {
            anchor_ = 0;
            // The anchor is set first, so MoveCaret's extend keeps it at 0 and the whole text is
            // selected.
            MoveCaret(value.size(), true);
        }
        break;
    case Input::KI_C:
    case Input::KI_X:
        if (ctrl && has_selection && system)
        {
            system->SetClipboardText(value.substr(SelectionStart(), SelectionEnd() - SelectionStart()));
            // Cut is a copy followed by deleting the selection through Replace, which also sends
            // "change".
            if (event.GetParameter<int>("key_identifier", 0) == Input::KI_X)
                Replace(SelectionStart(), SelectionEnd(), "");
        }
        break;
    case Input::KI_V:
        if (ctrl && system)
        {
            String pasted;
            system->GetClipboardText(pasted);
            Insert(pasted);
        }
        break;
    default:
        break;
    }
}

}  // namespace Rml
