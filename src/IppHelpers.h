#pragma once

namespace multiviewer::Ipp
{

// Starts the image-processing library once for the process (it picks the code paths for this
// processor) and logs its name and version.
void Init();

}  // namespace multiviewer::Ipp
