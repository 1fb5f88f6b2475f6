/*
 * Builds the geometry of rounded boxes. MakeRoundedRect scales the radii as CSS does, and Offset
 * derives the outer and inner shapes from it. CornerSteps picks how finely the corners are traced,
 * and Contour turns a shape into points. FillContour fans a contour into triangles, and FillBand
 * stitches two contours into a ring; both append to a GeometryBatch with one colour per point.
 * Contours meant to pair must be traced with the same steps, so that point i of each lines up.
 */
#include "RoundedShape.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace Rml
{

RoundedRect MakeRoundedRect(Vector2f origin, Vector2f size, const float radii[4])
{
    RoundedRect shape{origin, size, {}};
    // Adjacent radii longer than their side shrink together by the worst side's factor.
    float scale = 1.0f;
    // Only two radii whose sum overflows their side lower the scale, and a zero sum is skipped so
    // the division never sees it. Example: width 100 with top radii 80 and 40 gives 100 / 120, so
    // every radius shrinks to about 0.833 of itself, here 66.7 and 33.3.
    auto fit = [&](float side, float a, float b) {
        if (a + b > side && a + b > 0.0f)
            scale = std::min(scale, side / (a + b));
    };
    fit(size.x, radii[0], radii[1]);
    fit(size.y, radii[1], radii[2]);
    fit(size.x, radii[2], radii[3]);
    fit(size.y, radii[3], radii[0]);
    // One factor for all four corners keeps their proportions; each corner gets the same value on
    // both axes.
    for (int i = 0; i < 4; ++i)
        shape.radii[i] = {radii[i] * scale, radii[i] * scale};
    return shape;
}

RoundedRect RoundedRect::Offset(float distance) const
{
    // Never shrunk past its centre.
    distance = std::max(distance, -0.5f * std::min(size.x, size.y) + 0.01f);
    // Example: a 10 by 20 box offset by -8 is held at -4.99, leaving it 0.02 wide. Radii stop at
    // zero, so a zero radius grown by 3 becomes 3 but shrunk by 3 stays 0.
    RoundedRect grown{origin - Vector2f(distance, distance), size + Vector2f(2 * distance, 2 * distance), {}};
    for (int i = 0; i < 4; ++i)
        grown.radii[i] = {std::max(0.0f, radii[i].x + distance), std::max(0.0f, radii[i].y + distance)};
    return grown;
}

bool RoundedRect::IsRounded() const
{
    for (const Vector2f& r : radii)
        if (r.x > 0.0f && r.y > 0.0f)
            return true;
    return false;
}

int CornerSteps(float largest_radius)
{
    // The count grows with the square root of the radius and stays within 1 to 16. Radius 4 gives
    // 3 and radius 100 gives 15. Radius 200 would give 22 and is held at 16, and radius 0 still
    // gives 1.
    return std::clamp(static_cast<int>(std::ceil(1.5f * std::sqrt(std::max(0.0f, largest_radius)))), 1, 16);
}

void Contour(const RoundedRect& shape, int steps, std::vector<Vector2f>& points)
{
    // Refilled from empty with 4 × (steps + 1) points, steps being at least 1. A zero-radius
    // corner repeats its corner point, so shapes of different roundness still pair point for
    // point.
    points.clear();
    const Vector2f a = shape.origin, b = shape.origin + shape.size;
    const Vector2f* r = shape.radii;
    // Corner centres and the angle each corner's arc starts at (y grows downwards).
    const Vector2f centres[4] = {{a.x + r[0].x, a.y + r[0].y},
                                 {b.x - r[1].x, a.y + r[1].y},
                                 {b.x - r[2].x, b.y - r[2].y},
                                 {a.x + r[3].x, b.y - r[3].y}};
    const float half_pi = std::numbers::pi_v<float> / 2.0f;
    for (int corner = 0; corner < 4; ++corner)
    {
        // Corner 0 sweeps from π (left) to 3π/2, which points up since y grows downwards. Each
        // next corner starts a quarter turn later, so the arcs run clockwise on screen.
        const float start = half_pi * static_cast<float>(corner + 2);
        for (int i = 0; i <= steps; ++i)
        {
            const float angle = start + half_pi * static_cast<float>(i) / static_cast<float>(steps);
            points.push_back({centres[corner].x + r[corner].x * std::cos(angle),
                              centres[corner].y + r[corner].y * std::sin(angle)});
        }
    }
}

void FillContour(GeometryBatch& batch, const std::vector<Vector2f>& contour, const ContourColours& colours)
{
    if (contour.size() < 3)
        return;
    Vector2f centre;
    float sum[4] = {};
    for (size_t i = 0; i < contour.size(); ++i)
    {
        centre = centre + contour[i];
        const byte* c = &colours[i].red;
        for (int k = 0; k < 4; ++k)
            sum[k] += c[k];
    }
    const float n = static_cast<float>(contour.size());
    centre = centre * (1.0f / n);
    auto mean = [&](int k) { return static_cast<byte>(std::lround(sum[k] / n)); };
    const int base = static_cast<int>(batch.vertices.size());
    batch.vertices.push_back({centre, Colourb(mean(0), mean(1), mean(2), mean(3)), {}});
    for (size_t i = 0; i < contour.size(); ++i)
        batch.vertices.push_back({contour[i], colours[i], {}});
    const int count = static_cast<int>(contour.size());
    // One triangle per edge, centre first; the modulo joins the last point back to the first,
    // closing the fan.
    for (int i = 0; i < count; ++i)
    {
        batch.indices.push_back(base);
        batch.indices.push_back(base + 1 + i);
        batch.indices.push_back(base + 1 + (i + 1) % count);
    }
}

void FillBand(GeometryBatch& batch, const std::vector<Vector2f>& outer, const ContourColours& outer_colours,
              const std::vector<Vector2f>& inner, const ContourColours& inner_colours)
{
    const int count = static_cast<int>(std::min(outer.size(), inner.size()));
    const int base = static_cast<int>(batch.vertices.size());
    for (int i = 0; i < count; ++i)
    {
        batch.vertices.push_back({outer[i], outer_colours[i], {}});
        batch.vertices.push_back({inner[i], inner_colours[i], {}});
    }
    for (int i = 0; i < count; ++i)
    {
        const int o0 = base + 2 * i, i0 = o0 + 1;
        const int o1 = base + 2 * ((i + 1) % count), i1 = o1 + 1;
        // Two triangles cover the quad between pair i and pair i + 1; the modulo closes the ring.
        for (int index : {o0, o1, i1, o0, i1, i0})
            batch.indices.push_back(index);
    }
}

ContourColours Faded(const ContourColours& colours, float factor)
{
    ContourColours faded = colours;
    for (Colourb& colour : faded)
        colour.alpha = static_cast<byte>(std::lround(colour.alpha * std::clamp(factor, 0.0f, 1.0f)));
    return faded;
}

}  // namespace Rml
