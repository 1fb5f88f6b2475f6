/*
 * Flushes every logger, then exits at once with code 1.
 */
#include "FatalExit.h"

#include <cstdlib>

#include <easylogging++.h>

namespace multiviewer
{

void ExitAfterFatalError()
{
    el::Loggers::flushAll();
    std::_Exit(1);
}

}  // namespace multiviewer
