// The smaller picture a sender serves to receivers that ask for the lowest bandwidth: the same
// picture sampled at every n-th pixel and row, n the smallest power of two that brings the
// width to at most kProxyMaxWidth.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "VideoLayout.h"

namespace ndi_layer
{

constexpr int kProxyMaxWidth = 640;

struct ProxyPicture
{
    int xres = 0;
    int yres = 0;
    std::vector<uint8_t> pixels;  // tightly packed, same FourCC as the source
};

// nullopt when the picture is small enough already or its layout has no proxy (planar 4:2:0).
std::optional<ProxyPicture> MakeProxyPicture(uint32_t fourCC, int xres, int yres, const std::vector<Plane>& planes,
                                             const uint8_t* pixels);

}  // namespace ndi_layer
