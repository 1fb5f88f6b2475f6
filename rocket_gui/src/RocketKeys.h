#pragma once

#include <Rml/Input.h>

#include <cstdint>

namespace multiviewer
{

// The GUI library's key for an SDL keycode (KI_UNKNOWN for keys it has no name for).
Rml::Input::KeyIdentifier SdlKeyToRmlKey(int32_t keycode);
// The GUI library's modifier bits for SDL's key modifier bits; AltGr counts as Ctrl and Alt.
int SdlModToRmlModifiers(int32_t modifiers);

}  // namespace multiviewer
