#pragma once

#include "Rml/FileInterface.h"

namespace Rml
{

// The file interface the program set, or the disk reader when it set none.
FileInterface& ActiveFileInterface();

}  // namespace Rml
