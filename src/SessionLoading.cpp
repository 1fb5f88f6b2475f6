/*
 * Applies a saved session to the live multiview slots, either on request or at start-up.
 */
#include "SessionLoading.h"

#include "Settings.h"
#include "VevizerorSlots.h"

#include <easylogging++.h>

namespace multiviewer
{

std::string LoadSessionIntoSlots(CVevizerorSlots& slots, CSettings& settings, const std::string& name)
{
    const std::vector<VevizerorSettings> records = settings.LoadSession(name);
    // A session file that exists but holds no records also counts as a failure, because it gives
    // the same empty vector as a missing one.
    if (records.empty())
        return "Loading of session " + name + " failed.";
    for (size_t i = 0; i < records.size(); ++i)
    {
        slots.SetVevizeror(static_cast<int>(i), VevizerorSettings(0));
        slots.SetVevizeror(static_cast<int>(i), records[i]);
    }
    return "";
}

void LoadStartupSession(CVevizerorSlots& slots, CSettings& settings, const std::string& name)
{
    slots.DestroyTransmitters();
    const std::string error = LoadSessionIntoSlots(slots, settings, name);
    if (error.empty())
        LOG(INFO) << "Loaded session " << name;
    else
        LOG(ERROR) << error;
    slots.StartMissing();
}

}  // namespace multiviewer
