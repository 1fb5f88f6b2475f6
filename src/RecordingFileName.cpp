/*
 * Builds a recording's path from fixed pieces and two user-given names. Unsafe characters in the
 * names are replaced, then FitNames cuts both names so the file name leaves room for the
 * recorder's extension.
 */
#include "RecordingFileName.h"

#include <algorithm>

#include "StringHelpers.h"
#include "Utf8.h"

namespace multiviewer
{
namespace
{

// Characters that file names may not hold; each becomes "_".
const std::string kFileNameUnsafe = "\\/:?\"<>|*";

std::string FileNamePart(std::string text)
{
    return ReplaceChars(text, '_', kFileNameUnsafe);
}

// Cuts the two names so that together they take at most room bytes.
void FitNames(std::string& first, std::string& second, std::size_t room)
{
    if (first.size() + second.size() <= room)
        return;
    const std::size_t half = room / 2;
    // Example with room 100, first 30 bytes and second 90: half is 50, the first keeps all 30, and
    // the second gets 70.
    const std::size_t firstRoom = std::min(first.size(), std::max(half, room - std::min(room, second.size())));
    first = Utf8Prefix(first, firstRoom);
    // Utf8Prefix may keep fewer bytes to end on a character boundary, so the second name's room
    // uses the first's actual size.
    second = Utf8Prefix(second, room - first.size());
}

}  // namespace

std::string BuildRecordingFileName(const std::string& directory, bool isolated, const std::string& multiviewName,
                                   int sourceIndex, const std::string& sourceName, const std::string& timestamp,
                                   const std::string& suffix)
{
    const std::string start = isolated ? "qxmv_iso_" : "qxmv_";
    const std::string middle = "_" + std::to_string(sourceIndex) + "_";
    const std::string end = "_" + timestamp + suffix;
    const std::size_t fixed = start.size() + middle.size() + end.size();
    // 255 - 16 leaves 239 bytes for the whole file name.
    const std::size_t limit = kMaxFileNameBytes - kRecorderExtensionRoom;
    std::string multiviewPart = FileNamePart(multiviewName);
    std::string sourcePart = FileNamePart(sourceName);
    // std::min keeps the subtraction from wrapping: when the fixed pieces exceed the limit, both
    // names get no room.
    FitNames(multiviewPart, sourcePart, limit - std::min(limit, fixed));
    return directory + "/" + start + multiviewPart + middle + sourcePart + end;
}

}  // namespace multiviewer
