#pragma once

#include <string>

#include "View.h"

namespace multiviewer
{

// Where a not-built screen stands in the window.
enum class NotBuiltPlacement
{
    Screen,  // the whole window, as the screen in front
    Over,    // a box over the screen in front
};

// A screen whose work is not written yet. Its document says so in plain words ("The overview is
// not built yet.") and offers nothing else, so nobody mistakes it for a working screen; it is
// shown, hidden, switched to and updated like every other screen.
class CViewNotBuilt : public CView
{
public:
    // what: the screen as the sentence names it, for example "The overview".
    CViewNotBuilt(const std::string& what, NotBuiltPlacement placement);

    // The sentence the document shows.
    static std::string Message(const std::string& what);
};

}  // namespace multiviewer
