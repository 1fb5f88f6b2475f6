#pragma once

#include <string>

namespace multiviewer
{

class CSettings;
class CVevizerorSlots;

// Loads the named session into the slots, record i into slot i, each through an empty slot
// first, so its compositor is built anew and the record's own overlay flags stand. Slots beyond
// the session's records keep their multiviews. Returns "" on success, else the error text
// "Loading of session <name> failed." with nothing changed.
std::string LoadSessionIntoSlots(CVevizerorSlots& slots, CSettings& settings, const std::string& name);

// The session named on the command line, loaded once start-up has built the slots: every
// compositor goes, the session's records are set, and every other non-empty slot composes again.
// A session that cannot be loaded is logged and the saved slots compose as they are.
void LoadStartupSession(CVevizerorSlots& slots, CSettings& settings, const std::string& name);

}  // namespace multiviewer
