#include "Logging.h"

#include <easylogging++.h>

namespace multiviewer
{
namespace
{

constexpr const char* kLogFormat = "%datetime %level %fbase: %msg";
// The log file is started afresh when a write finds it larger than this.
constexpr const char* kMaxLogFileBytes = "5242880";

}  // namespace

void InitLogging(int argc, char** argv, const std::string& logFilePath, const std::string& levelName, bool console)
{
    el::Helpers::setArgs(argc, argv);

    el::Configurations configuration;
    configuration.setToDefault();
    configuration.setGlobally(el::ConfigurationType::Format, kLogFormat);

    // Hierarchical: every level from the threshold on in the library's order (Debug, Fatal,
    // Error, Warning, Verbose, Info) is written, so Fatal as threshold leaves out only DEBUG.
    el::Loggers::addFlag(el::LoggingFlag::HierarchicalLogging);
    el::Loggers::setLoggingLevel(levelName == "debug" ? el::Level::Debug : el::Level::Fatal);

    if (logFilePath.empty())
    {
        configuration.setGlobally(el::ConfigurationType::ToFile, "false");
    }
    else
    {
        configuration.setGlobally(el::ConfigurationType::MaxLogFileSize, kMaxLogFileBytes);
        el::Loggers::addFlag(el::LoggingFlag::StrictLogFileSizeCheck);
        configuration.setGlobally(el::ConfigurationType::ToFile, "true");
        configuration.setGlobally(el::ConfigurationType::Filename, logFilePath);
    }
    configuration.setGlobally(el::ConfigurationType::ToStandardOutput, console ? "true" : "false");

    el::Loggers::reconfigureAllLoggers(configuration);
}

}  // namespace multiviewer
