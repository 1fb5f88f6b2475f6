/*
 * Builds a placeholder screen. The constructor loads the not-built document, sets the class for
 * the placement and writes Message(what) into the "message" element: "The overview" gives "The
 * overview is not built yet."
 */
#include "ViewNotBuilt.h"

#include <Rml/ElementDocument.h>

#include <stdexcept>

namespace multiviewer
{

namespace
{

const char* PlacementClass(NotBuiltPlacement placement)
{
    switch (placement)
    {
    case NotBuiltPlacement::Screen:
        return "screen";
    case NotBuiltPlacement::Over:
        return "over";
    }
    // Reached only for a value outside the enum, which falls back to the whole-window class.
    return "screen";
}

}  // namespace

CViewNotBuilt::CViewNotBuilt(const std::string& what, NotBuiltPlacement placement) : CView("gui/view/not-built.rml")
{
    Rml::Element* message = Document->GetElementById("message");
    if (!message)
        throw std::runtime_error("The not-built screen's document has no element \"message\"");
    Document->SetClass(PlacementClass(placement), true);
    message->AppendChild(Document->CreateTextNode(Message(what)));
}

std::string CViewNotBuilt::Message(const std::string& what)
{
    return what + " is not built yet.";
}

}  // namespace multiviewer
