#pragma once

#include <easylogging++.h>

#include <mutex>
#include <string>
#include <vector>

// Collects every log line written while it exists, as "LEVEL message", from any thread.
//
// The logging library is never reconfigured for it and no callback comes or goes with it: the
// library walks its callbacks and configurations unlocked against such changes while another
// thread logs. One dispatch callback is installed for the whole process the first time a capture
// is made, and a capture only switches itself on and off in that callback under a lock, so a
// thread of the code under test may go on logging while captures start and end.
class CLogLines
{
public:
    CLogLines()
    {
        InstallCallbackOnce();
        std::lock_guard lock(Mutex());
        Active().push_back(this);
    }

    ~CLogLines()
    {
        std::lock_guard lock(Mutex());
        std::erase(Active(), this);
    }

    CLogLines(const CLogLines&) = delete;
    CLogLines& operator=(const CLogLines&) = delete;

    std::vector<std::string> Lines() const
    {
        std::lock_guard lock(Mutex());
        return m_lines;
    }

    // Lines that contain text.
    std::vector<std::string> LinesWith(const std::string& text) const
    {
        std::vector<std::string> found = Lines();
        std::erase_if(found, [&](const std::string& line) { return line.find(text) == std::string::npos; });
        return found;
    }

private:
    class Callback : public el::LogDispatchCallback
    {
    protected:
        void handle(const el::LogDispatchData* data) override
        {
            const el::LogMessage* message = data->logMessage();
            const std::string line =
                std::string(el::LevelHelper::convertToString(message->level())) + " " + message->message();
            std::lock_guard lock(Mutex());
            for (CLogLines* capture : Active())
                capture->m_lines.push_back(line);
        }
    };

    // The library holds this lock while it walks its callbacks for a line, so installing under
    // it cannot meet a thread that is logging.
    static void InstallCallbackOnce()
    {
        static std::once_flag installed;
        std::call_once(installed, [] {
            el::base::threading::ScopedLock dispatchLock(ELPP->lock());
            el::Helpers::installLogDispatchCallback<Callback>("test-log-lines");
        });
    }

    static std::mutex& Mutex()
    {
        static std::mutex mutex;
        return mutex;
    }

    // The captures switched on now.
    static std::vector<CLogLines*>& Active()
    {
        static std::vector<CLogLines*> active;
        return active;
    }

    std::vector<std::string> m_lines;
};
