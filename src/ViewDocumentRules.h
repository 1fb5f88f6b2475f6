#pragma once

#include <Rml/Types.h>

namespace multiviewer
{

// The conventions of the program's documents, on plain elements so they hold for any document.

// Lets every element of class "template" below root stand "data-repeat" times in its parent:
// the copies go before it, and none of them (the element included) keeps the class. Templates
// inside templates are expanded in every copy.
void ExpandTemplates(Rml::Element* root);

// A click on target: when target has class "dismiss-modal", every open element of class
// "modal" in its nearest container (id "modal" or "modal2", target itself included) is sent
// "hide" (interruptible, bubbling) and hidden unless a listener stopped it; the container is
// hidden when one was hidden and none stays open. scratch is a list kept by the caller so that no click
// allocates one.
void DismissModals(Rml::Element* target, Rml::ElementList& scratch);

}  // namespace multiviewer
