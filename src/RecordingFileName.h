#pragma once

#include <cstddef>
#include <string>

namespace multiviewer
{

// The longest file name (one path component) that the usual file systems take, in bytes.
constexpr std::size_t kMaxFileNameBytes = 255;
// Bytes left free for the extension that the recorder adds to the base name it is given.
constexpr std::size_t kRecorderExtensionRoom = 16;

// Base name of a recording's file, without extension: directory + "/qxmv_" + "iso_" when
// isolated + multiview name + "_" + source index + "_" + source name + "_" + timestamp + suffix.
// Each of the nine characters that file names may not hold in the two names becomes "_". When
// the file name would not fit in kMaxFileNameBytes with room for the recorder's extension, the
// two names are cut at character boundaries: each keeps at least half of the room left to both,
// and one that needs less leaves the rest to the other. Short names stay whole.
std::string BuildRecordingFileName(const std::string& directory, bool isolated, const std::string& multiviewName,
                                   int sourceIndex, const std::string& sourceName, const std::string& timestamp,
                                   const std::string& suffix);

}  // namespace multiviewer
