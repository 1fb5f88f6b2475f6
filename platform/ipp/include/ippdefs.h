#pragma once
// Basic types and status codes of the image-processing layer. The names follow the IPP API so
// that callers read as they would against that library; everything here is our own code.
#include <cstdint>

typedef std::uint8_t Ipp8u;
typedef std::uint16_t Ipp16u;
typedef std::int32_t Ipp32s;

struct IppiSize
{
    int width;
    int height;
};

struct IppiRect
{
    int x;
    int y;
    int width;
    int height;
};

// Negative values are errors, zero is success.
enum IppStatus : int
{
    ippStsStepErr = -14,
    ippStsInterpolationErr = -22,
    ippStsNullPtrErr = -8,
    ippStsSizeErr = -6,
    ippStsBadArgErr = -5,
    ippStsNoMemErr = -4,
    ippStsNoErr = 0,
};

// Interpolation modes of the resize functions.
enum
{
    IPPI_INTER_NN = 1,
    IPPI_INTER_LINEAR = 2,
};

struct IppLibraryVersion
{
    int major;
    int minor;
    int build;
    const char* Name;
    const char* Version;
    const char* BuildDate;
};
