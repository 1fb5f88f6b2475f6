#pragma once

#include <functional>
#include <string>
#include <vector>

#include "View.h"

namespace multiviewer
{

// A one-shot question or report over whatever is on screen: a title, a message and a row of
// buttons. Pressing a button (or Return and keypad Enter, which press the default one) calls the
// callback with the button's index and closes the box. The application owns open boxes.
//
// The program's conventions: errors are titled "Error" with the one button "ok"; confirmations
// have an empty title, the question as the message, "yes" (0, the default) and "no" (1), and act
// only on 0.
class CViewMessagebox : public CView
{
public:
    // Callers pass at least one button: a box without any cannot be closed.
    static void Open(const std::string& title, const std::string& message, const std::vector<std::string>& buttons,
                     int defaultButton, const std::function<void(int)>& callback);

    CViewMessagebox(const std::string& title, const std::string& message, const std::vector<std::string>& buttons,
                    int defaultButton, const std::function<void(int)>& callback);

    // Shows the box over the screen and works out hover under the pointer now and once more a
    // few turns later, when the box's layout has settled.
    void Show() override;
    void Update() override;

    int GetDefaultButton() const { return DefaultButton; }

private:
    void OnKeyUp(Rml::Event& event);
    void OnButtonClick(Rml::Event& event);

    int HoverRefreshCountdown = 0;
    int DefaultButton = 0;
    std::function<void(int)> Callback;
    // Kept between key presses so that a press allocates no list.
    Rml::ElementList m_buttonScratch;
};

}  // namespace multiviewer
