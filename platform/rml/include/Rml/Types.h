#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "Rml/Matrix4f.h"
#include "Rml/Vector2.h"

namespace Rml
{

using String = std::string;
using StringList = std::vector<String>;
using byte = unsigned char;

// A colour of four bytes with straight (not premultiplied) alpha.
template <typename T>
struct Colour
{
    T red{}, green{}, blue{}, alpha{};

    constexpr Colour() = default;
    constexpr Colour(T r, T g, T b, T a) : red(r), green(g), blue(b), alpha(a) {}
    bool operator==(const Colour&) const = default;
};
using Colourb = Colour<byte>;

struct Vertex
{
    Vector2f position;
    Colourb colour;
    Vector2f tex_coord;
};
static_assert(sizeof(Vertex) == 20, "render interfaces upload vertices as 20-byte records");

using TextureHandle = uintptr_t;
using CompiledGeometryHandle = uintptr_t;
using FileHandle = uintptr_t;

class Element;
class ElementDocument;
class Context;
class Event;
class EventListener;

// Hands an element back to the library, which releases it through the instancer that made it.
// While an event is being dispatched the release waits for the next context update, so a
// handler may drop the element that is running it.
struct ElementReleaser
{
    void operator()(Element* element) const noexcept;
};
using ElementPtr = std::unique_ptr<Element, ElementReleaser>;
using ElementList = std::vector<Element*>;

}  // namespace Rml
