/*
 * Builds the audio-meter colour table once, at static initialisation, as 100 (Y, Cb, Cr) entries.
 * The first 60 entries are copies of one colour, and the 40 entries of a fixed scale follow them
 * in order.
 */
#include "OverlayColours.h"

namespace multiviewer
{
namespace
{

std::vector<Colour3> BuildAudioMeterGradient()
{
    const Colour3 upperScale[] = {
        {151, 41, 60},  {152, 41, 67},  {152, 41, 74},  {153, 40, 81},  {153, 40, 88},  {154, 40, 95},  {154, 39, 102},
        {155, 39, 109}, {155, 39, 116}, {156, 39, 123}, {157, 38, 130}, {157, 38, 137}, {158, 38, 144}, {158, 37, 151},
        {159, 37, 158}, {159, 37, 165}, {160, 36, 172}, {160, 36, 179}, {161, 36, 186}, {162, 36, 193}, {157, 38, 196},
        {153, 40, 199}, {149, 43, 202}, {144, 45, 205}, {140, 48, 208}, {136, 50, 211}, {131, 53, 214}, {127, 55, 217},
        {123, 58, 220}, {119, 60, 224}, {114, 62, 227}, {110, 65, 230}, {106, 67, 233}, {101, 70, 236}, {97, 72, 239},
        {93, 75, 242},  {88, 77, 245},  {84, 80, 248},  {80, 82, 251},  {76, 85, 255},
    };
    // The lower 60 entries are one green, then the scale rises through yellow to red.
    std::vector<Colour3> gradient;
    // Reserving the exact final size of 100 means the pushes below never reallocate.
    gradient.reserve(60 + std::size(upperScale));
    // assign fills entries 0 to 59, and the loop appends the scale as entries 60 to 99.
    gradient.assign(60, Colour3{151, 42, 54});
    for (const Colour3& colour : upperScale)
        gradient.push_back(colour);
    return gradient;
}

}  // namespace

// Readers index this table from 0 to 99.
const std::vector<Colour3> AudioMeterGradientYCbCr = BuildAudioMeterGradient();

}  // namespace multiviewer
