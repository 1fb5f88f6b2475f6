/*
 * Handles start-up, the version record and aligned memory: ippInit fills libyuv's processor flags,
 * the version record is built once, and ippsMalloc_8u rounds sizes up for aligned_alloc and is
 * paired with free.
 */
#include "ippcore.h"

#include <cstdlib>
#include <libyuv/cpu_id.h>
#include <libyuv/version.h>

#define IPP_LAYER_STRINGIFY2(x) #x
#define IPP_LAYER_STRINGIFY(x) IPP_LAYER_STRINGIFY2(x)

namespace
{
constexpr std::size_t kAlignment = 64;
}

IppStatus ippInit()
{
    libyuv::InitCpuFlags();
    return ippStsNoErr;
}

const IppLibraryVersion* ippiGetLibVersion()
{
    // The two-level macro puts the version number into the string, rather than the macro's name.
    static const IppLibraryVersion version{
        1, 0, LIBYUV_VERSION, "ippIP (libyuv)", "1.0.0 (libyuv " IPP_LAYER_STRINGIFY(LIBYUV_VERSION) ")", __DATE__};
    return &version;
}

Ipp8u* ippsMalloc_8u(int length)
{
    if (length < 1)
        return nullptr;
    // aligned_alloc wants a size that is a multiple of the alignment.
    const std::size_t rounded = (static_cast<std::size_t>(length) + kAlignment - 1) / kAlignment * kAlignment;
    // For example, a length of 100 rounds up to 128 bytes.
    return static_cast<Ipp8u*>(std::aligned_alloc(kAlignment, rounded));
}

void ippsFree(void* pointer)
{
    std::free(pointer);
}
