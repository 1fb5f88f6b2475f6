#pragma once

#include "Rml/ElementFormControl.h"

namespace Rml
{

struct SelectListBox;

// A drop-down list of its "option" children. A click or Return opens the list over everything
// else, below the select or above it, whichever has the room, and no taller than the window
// (less the context's drop-down insets) lets it be; what does not fit scrolls with the wheel.
// A click on an option selects it; a click outside, Return or Escape closes it. While it has
// the focus, Up, Down, Home and End select the previous, next, first or last selectable option,
// keeping it in view. The chosen option has the pseudo-class "checked". Every change of the
// selection, by the user or the program, sends "change" with the new "value".
class ElementFormControlSelect : public ElementFormControl
{
public:
    explicit ElementFormControlSelect(const String& tag);

    // The selected option's "value" attribute, "" when none is selected.
    String GetValue() const override;
    // Selects the option with that value; when there is none yet, the first one added later
    // with that value is selected.
    void SetValue(const String& value) override;

    // Adds an option made from the RML; its index.
    int Add(const String& rml, const String& value, int before = -1, bool selectable = true);
    void Remove(int index);
    void RemoveAll();
    int GetSelection() const { return selection_; }
    void SetSelection(int selection);
    int GetNumOptions() const;
    Element* GetOption(int index) const;

    void ShowSelectBox();
    void HideSelectBox();
    bool IsSelectBoxVisible() const { return open_; }

    bool GetIntrinsicDimensions(Vector2f& dimensions, float& ratio) override;

protected:
    void ProcessDefaultAction(Event& event) override;
    void OnChildAdd(Element* child) override;
    void OnChildRemove(Element* child) override;

private:
    int IndexOf(const Element* option) const;
    void MarkValueChanged();
    void Select(int index, bool send_change);
    // The nearest selectable option from `from` (excluded) in steps of `step`; -1 when none.
    int SeekSelectable(int from, int step) const;
    void ProcessKey(int key_identifier);

    friend SelectListBox PlaceSelectList(ElementFormControlSelect& select);
    friend void ScrollSelectList(ElementFormControlSelect& select, float scroll);

    int selection_ = -1;
    // The open list: how far it is scrolled, and an option to bring into view when next placed.
    float list_scroll_ = 0.0f;
    int reveal_option_ = -1;
    String pending_value_;
    bool open_ = false;
    bool removing_all_ = false;
};

}  // namespace Rml
