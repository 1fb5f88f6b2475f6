#pragma once

#include "Rml/Types.h"

namespace Rml
{
namespace Log
{

enum Type
{
    LT_ALWAYS = 0,
    LT_ERROR,
    LT_ASSERT,
    LT_WARNING,
    LT_INFO,
    LT_DEBUG,
    LT_MAX,
};

// Formats like printf and hands the text to the system interface's LogMessage (dropped when
// no system interface is set).
void Message(Type type, const char* format, ...) __attribute__((format(printf, 2, 3)));

}  // namespace Log
}  // namespace Rml
