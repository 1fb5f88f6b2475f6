// One rectangle in two triangles, as renderers and the library's occlusion recognise it: only
// geometry that fills its box exactly may be taken for a box (cleared, or covering what is under).
#include <gtest/gtest.h>

#include <vector>

#include "Rml/RectangleGeometry.h"

namespace
{

// Checks Rml::IsRectangleOfTwoTriangles against hand-built vertex and index lists, each case
// stating whether the geometry must be taken for one rectangle. Every vertex gets the same colour
// and an empty third field, so the cases differ only in positions and indices.
struct ShapeCase
{
    const char* what;
    std::vector<Rml::Vector2f> positions;
    std::vector<int> indices;
    bool rectangle;
};

TEST(RectangleGeometry, OnlyTwoTrianglesThatSplitTheirBoxAlongADiagonalAreOneRectangle)
{
    // The box spans x 10 to 50 and y 20 to 80, listed top-left, top-right, bottom-right,
    // bottom-left, so index pairs 0,2 and 1,3 are its two diagonals.
    const std::vector<Rml::Vector2f> box = {{10, 20}, {50, 20}, {50, 80}, {10, 80}};
    // Each negative case breaks one condition: a repeated or degenerate triangle, a vertex off a
    // box corner, zero width, an index outside 0 to vertex count minus 1, or other than six
    // indices over four vertices.
    const ShapeCase cases[] = {
        {"a quad as the library builds it", box, {0, 1, 2, 0, 2, 3}, true},
        {"split along the other diagonal", box, {0, 1, 3, 1, 2, 3}, true},
        {"corners in another order", {{50, 80}, {10, 20}, {50, 20}, {10, 80}}, {1, 2, 0, 1, 0, 3}, true},
        {"the same triangle twice: half the box", box, {0, 1, 2, 2, 1, 0}, false},
        {"a triangle of three repeated corners", box, {0, 1, 1, 0, 2, 3}, false},
        {"a corner off the box", {{10, 20}, {50, 20}, {45, 80}, {10, 80}}, {0, 1, 2, 0, 2, 3}, false},
        {"two vertices on one corner", {{10, 20}, {50, 20}, {50, 80}, {50, 80}}, {0, 1, 2, 0, 2, 3}, false},
        {"no width", {{10, 20}, {10, 20}, {10, 80}, {10, 80}}, {0, 1, 2, 0, 2, 3}, false},
        {"an index outside the vertices", box, {0, 1, 2, 0, 2, 4}, false},
        {"a negative index", box, {0, 1, 2, -1, 2, 3}, false},
        {"three triangles", box, {0, 1, 2, 0, 2, 3, 0, 1, 3}, false},
        {"three vertices", {{10, 20}, {50, 20}, {50, 80}}, {0, 1, 2, 0, 2, 1}, false},
    };
    for (const ShapeCase& c : cases)
    {
        std::vector<Rml::Vertex> vertices;
        for (const Rml::Vector2f& p : c.positions)
            vertices.push_back({p, {255, 0, 0, 255}, {}});
        // The sizes are cast from size_t to the int counts the function takes. The streamed
        // description names the failing case, since this loop has no SCOPED_TRACE.
        EXPECT_EQ(Rml::IsRectangleOfTwoTriangles(vertices.data(), static_cast<int>(vertices.size()), c.indices.data(),
                                                 static_cast<int>(c.indices.size())),
                  c.rectangle)
            << c.what;
    }
}

}  // namespace
