#pragma once

#include <easylogging++.h>

#include <mutex>
#include <string>
#include <vector>

// Collects every log line written while it exists, as "LEVEL message", from any thread.
class CLogLines
{
public:
    CLogLines()
    {
        {
            std::lock_guard lock(Mutex());
            Captured().clear();
        }
        el::Helpers::installLogDispatchCallback<Callback>(CallbackId);
    }

    ~CLogLines() { el::Helpers::uninstallLogDispatchCallback<Callback>(CallbackId); }

    CLogLines(const CLogLines&) = delete;
    CLogLines& operator=(const CLogLines&) = delete;

    std::vector<std::string> Lines() const
    {
        std::lock_guard lock(Mutex());
        return Captured();
    }

private:
    static constexpr const char* CallbackId = "test-log-lines";

    static std::mutex& Mutex()
    {
        static std::mutex mutex;
        return mutex;
    }

    static std::vector<std::string>& Captured()
    {
        static std::vector<std::string> lines;
        return lines;
    }

    class Callback : public el::LogDispatchCallback
    {
    protected:
        void handle(const el::LogDispatchData* data) override
        {
            const el::LogMessage* message = data->logMessage();
            std::lock_guard lock(Mutex());
            Captured().push_back(std::string(el::LevelHelper::convertToString(message->level())) + " " +
                                 message->message());
        }
    };
};
