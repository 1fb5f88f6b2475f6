#pragma once

#include <string_view>

#include "Rml/ElementFormControl.h"

namespace Rml
{

// A one-line text input. Its "value" attribute follows every edit, and each edit sends
// "change" with the new "value". Typing, Backspace, Delete, the arrows, Home and End (Shift
// selects), Ctrl+A, Ctrl+C, Ctrl+X and Ctrl+V work while it has the focus and is enabled. A
// press puts the caret at the nearest character boundary and dragging with the button held
// selects; a double click selects the word under the pointer. A "maxlength" attribute bounds
// the characters (code points) that typing and pasting can bring the value to: what goes past
// it is dropped, cut at a character boundary. A value set from outside (SetValue or the
// attribute) puts the caret at its end with nothing selected. The value is clipped to the
// content box and scrolls sideways to keep the caret in view. The caret blinks, shown again at
// once after each edit or move. A disabled input takes no focus.
class ElementFormControlInput : public ElementFormControl
{
public:
    explicit ElementFormControlInput(const String& tag);

    String GetValue() const override;
    void SetValue(const String& value) override;

    // Byte offsets into the value (always at code point boundaries).
    int GetCaretIndex() const { return static_cast<int>(caret_); }
    void SetSelectionRange(int selection_start, int selection_end);
    void GetSelection(int* selection_start, int* selection_end, String* selected_text) const;

    bool GetIntrinsicDimensions(Vector2f& dimensions, float& ratio) override;

    // Whether the caret shows at that time (SystemInterface::GetElapsedTime's clock): only while
    // focused and enabled, on for the first half of each blink period after its last move.
    bool IsCaretVisible(double now) const;

protected:
    void ProcessDefaultAction(Event& event) override;
    void OnAttributeChange(const String& name) override;

private:
    friend class Context;

    // Moves the caret to the pointer (window x), keeping the anchor: a drag that selects.
    void DragSelectTo(float mouse_x);
    // The character boundary nearest to the window x.
    size_t OffsetAt(float mouse_x);
    // Scrolls the value sideways (GetScrollLeft) as little as it takes to show the caret, and
    // no further than its end.
    void KeepCaretInView();
    void SelectWordAtCaret();
    // Characters (code points) the "maxlength" attribute leaves for text in place of the bytes
    // from..to of the value; no bound without the attribute.
    size_t Room(const String& value, size_t from, size_t to) const;
    // Puts what fits of the typed text in place of the bytes from..to, sends "change".
    void Replace(size_t from, size_t to, std::string_view typed);
    // Typed or pasted text in place of the selection; text with nothing printable changes nothing.
    void Insert(std::string_view typed);
    void MoveCaret(size_t to, bool extend);
    size_t SelectionStart() const { return caret_ < anchor_ ? caret_ : anchor_; }
    size_t SelectionEnd() const { return caret_ < anchor_ ? anchor_ : caret_; }

    size_t caret_ = 0;
    size_t anchor_ = 0;         // the other end of the selection; equal to caret_ when none
    double caret_moved_ = 0.0;  // when the caret last moved: the blink starts over
    bool editing_ = false;      // the value being set is the input's own edit, not from outside
};

}  // namespace Rml
