/*
 * Initialises the image-processing library, then logs the name and version it reports.
 */
#include "IppHelpers.h"

#include <easylogging++.h>
#include <ipp.h>

namespace multiviewer::Ipp
{

void Init()
{
    ippInit();
    const IppLibraryVersion* version = ippiGetLibVersion();
    LOG(INFO) << version->Name << " " << version->Version;
}

}  // namespace multiviewer::Ipp
