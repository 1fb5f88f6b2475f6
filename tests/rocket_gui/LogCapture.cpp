/*
 * Installs an easylogging++ dispatch callback that appends each logged message as "LEVEL message"
 * to one list shared under a mutex. The constructor empties the list before installing the
 * callback, the destructor uninstalls it, and Lines returns a copy taken under the lock.
 */
#include "LogCapture.h"

#include <easylogging++.h>
#include <mutex>

namespace {

const char* const kCallbackId = "test-log-capture";

std::mutex linesMutex;
std::vector<std::string> capturedLines;

class CCaptureCallback : public el::LogDispatchCallback {
protected:
    void handle(const el::LogDispatchData* data) override
    {
        const el::LogMessage* message = data->logMessage();
        // Dispatch may run on whichever thread logs, so pushes and reads share the lock.
        std::lock_guard lock(linesMutex);
        capturedLines.push_back(std::string(el::LevelHelper::convertToString(message->level())) + " "
                                + message->message());
    }
};

} // namespace

CLogCapture::CLogCapture()
{
    {
        std::lock_guard lock(linesMutex);
        // Cleared first so that lines from an earlier capture do not show.
        capturedLines.clear();
    }
    el::Helpers::installLogDispatchCallback<CCaptureCallback>(kCallbackId);
}

CLogCapture::~CLogCapture()
{
    el::Helpers::uninstallLogDispatchCallback<CCaptureCallback>(kCallbackId);
}

std::vector<std::string> CLogCapture::Lines() const
{
    std::lock_guard lock(linesMutex);
    return capturedLines;
}
