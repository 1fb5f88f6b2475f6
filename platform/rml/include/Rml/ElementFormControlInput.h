#pragma once

#include "Rml/ElementFormControl.h"

namespace Rml
{

// A one-line text input. Its "value" attribute follows every edit, and each edit sends
// "change" with the new "value". Typing, Backspace, Delete, the arrows, Home and End (Shift
// selects), Ctrl+A, Ctrl+C, Ctrl+X and Ctrl+V work while it has the focus and is enabled.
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

protected:
    void ProcessDefaultAction(Event& event) override;
    void OnAttributeChange(const String& name) override;

private:
    void Replace(size_t from, size_t to, const String& text);
    void MoveCaret(size_t to, bool extend);
    size_t SelectionStart() const { return caret_ < anchor_ ? caret_ : anchor_; }
    size_t SelectionEnd() const { return caret_ < anchor_ ? anchor_ : caret_; }

    size_t caret_ = 0;
    size_t anchor_ = 0;  // the other end of the selection; equal to caret_ when none
};

}  // namespace Rml
