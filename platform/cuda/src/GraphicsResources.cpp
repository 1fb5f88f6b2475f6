// The number of registered graphics resources, kept here so that the leak check sees them
// whether or not the GL interop part is linked.
#include <atomic>

#include "Emulator.h"

namespace mvcuemu::detail
{
namespace
{

std::atomic<long> g_graphicsResources{0};

}  // namespace

void CountGraphicsResource(int change)
{
    g_graphicsResources += change;
}

size_t GraphicsResourceCount()
{
    return static_cast<size_t>(g_graphicsResources.load());
}

}  // namespace mvcuemu::detail
