#include "Logging.h"

#include <easylogging++.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "LogEscape.h"
#include "LogFile.h"
#include "Utf8.h"

namespace multiviewer
{
namespace
{

constexpr const char* kLogFormat = "%datetime %level %fbase: %msg";
// The log file is started afresh when a write finds it larger than this.
constexpr const char* kMaxLogFileBytes = "5242880";
// Longer lines are cut: one line beyond the file's size would start the file afresh right after
// it was written, taking every earlier line and itself along.
constexpr size_t kMaxLineBytes = 64 * 1024;

// Formats lines as the library does, escapes control characters, so that every entry is one line
// whatever names it carries and no escape sequence reaches a terminal, and cuts lines that are
// too long, saying how much went.
class CLogLineBuilder : public el::base::DefaultLogBuilder
{
public:
    el::base::type::string_t build(const el::LogMessage* message, bool appendNewLine) const override
    {
        std::string line = EscapeForLog(DefaultLogBuilder::build(message, false));
        if (line.size() > kMaxLineBytes)
        {
            // Room for the note of what was cut.
            const size_t kept = Utf8Prefix(line, kMaxLineBytes - 64).size();
            const size_t leftOut = line.size() - kept;
            line.resize(kept);
            line += " [cut: " + std::to_string(leftOut) + " bytes left out]";
        }
        if (appendNewLine)
            line += '\n';
        return line;
    }
};

}  // namespace

std::string InitLogging(int argc, char** argv, const std::string& logFilePath, const std::string& levelName,
                        bool console)
{
    el::Helpers::setArgs(argc, argv);

    el::Configurations configuration;
    configuration.setToDefault();
    configuration.setGlobally(el::ConfigurationType::Format, kLogFormat);

    // Hierarchical: every level from the threshold on in the library's order (Debug, Fatal,
    // Error, Warning, Verbose, Info) is written, so Fatal as threshold leaves out only DEBUG.
    el::Loggers::addFlag(el::LoggingFlag::HierarchicalLogging);
    SetLogLevel(levelName);

    std::string refusal;
    const std::optional<std::string> logFile =
        logFilePath.empty() ? std::nullopt : OpenLogFile(logFilePath, refusal);
    if (!logFile)
    {
        configuration.setGlobally(el::ConfigurationType::ToFile, "false");
    }
    else
    {
        configuration.setGlobally(el::ConfigurationType::MaxLogFileSize, kMaxLogFileBytes);
        el::Loggers::addFlag(el::LoggingFlag::StrictLogFileSizeCheck);
        configuration.setGlobally(el::ConfigurationType::ToFile, "true");
        configuration.setGlobally(el::ConfigurationType::Filename, *logFile);
    }
    configuration.setGlobally(el::ConfigurationType::ToStandardOutput, console ? "true" : "false");

    el::Loggers::reconfigureAllLoggers(configuration);

    el::LogBuilderPtr builder = std::make_shared<CLogLineBuilder>();
    el::Loggers::setDefaultLogBuilder(builder);
    std::vector<std::string> loggers;
    el::Loggers::populateAllLoggerIds(&loggers);
    for (const std::string& id : loggers)
        el::Loggers::getLogger(id)->setLogBuilder(builder);

    if (!refusal.empty())
        LOG(WARNING) << "Log file " << logFilePath << " " << refusal << "; "
                     << (console ? "logging to standard output only" : "no log is written");
    return logFile.value_or("");
}

void SetLogLevel(const std::string& levelName)
{
    el::Loggers::setLoggingLevel(levelName == "debug" ? el::Level::Debug : el::Level::Fatal);
}

}  // namespace multiviewer
