#include "BoxDecoration.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "RoundedShape.h"

namespace Rml
{
namespace
{

// Half a pixel either side of an edge: drawn as a ramp from full colour to none, a rounded
// edge covers each pixel about as much as the shape does.
constexpr float feather = 0.5f;

ContourColours Uniform(const std::vector<Vector2f>& contour, Colourb colour)
{
    return ContourColours(contour.size(), colour);
}

// The shape filled, its edge anti-aliased when it is rounded (a straight edge on whole pixels
// needs none, and stays crisp).
void FillShape(GeometryBatch& batch, const RoundedRect& shape, const ContourColours& colours,
               const std::vector<Vector2f>& contour_inside, const std::vector<Vector2f>& contour_outside)
{
    FillContour(batch, contour_inside, colours);
    if (shape.IsRounded())
        FillBand(batch, contour_outside, Faded(colours, 0.0f), contour_inside, colours);
}

void AddShadow(const BoxShadow& shadow, const RoundedRect& border_box, GeometryBatch& batch, float opacity)
{
    const RoundedRect shape = [&] {
        RoundedRect moved = border_box;
        moved.origin = moved.origin + Vector2f(shadow.offset_x, shadow.offset_y);
        return moved.Offset(shadow.spread);
    }();
    float largest = 0.0f;
    for (const Vector2f& r : shape.radii)
        largest = std::max({largest, r.x, r.y});
    const int steps = CornerSteps(largest + shadow.blur);
    const Colourb colour = Faded(shadow.colour, opacity);
    std::vector<Vector2f> inner, outer;
    if (shadow.blur <= 0.0f)
    {
        Contour(shape.IsRounded() ? shape.Offset(-feather) : shape, steps, inner);
        Contour(shape.Offset(feather), steps, outer);
        FillShape(batch, shape, Uniform(inner, colour), inner, outer);
        return;
    }
    // A Gaussian edge of deviation blur / 2, sampled at five distances from the shape's edge:
    // the shadow's share there is 0.5 * erfc(d / (deviation * sqrt 2)).
    constexpr int rings = 5;
    std::vector<Vector2f> contours[rings];
    float shares[rings];
    for (int i = 0; i < rings; ++i)
    {
        const float distance = shadow.blur * (static_cast<float>(i) / 2.0f - 1.0f);
        Contour(shape.Offset(distance), steps, contours[i]);
        const float deviation = shadow.blur / 2.0f;
        shares[i] = i == rings - 1 ? 0.0f : 0.5f * std::erfc(distance / (deviation * std::numbers::sqrt2_v<float>));
    }
    const ContourColours full = Uniform(contours[0], colour);
    FillContour(batch, contours[0], Faded(full, shares[0]));
    for (int i = 1; i < rings; ++i)
        FillBand(batch, contours[i], Faded(full, shares[i]), contours[i - 1], Faded(full, shares[i - 1]));
}

// The colour of a two-stop linear gradient at a point of the box: CSS's gradient line runs
// through the centre at the angle, long enough that the corners fall on its ends.
Colourb GradientAt(const LinearGradient& gradient, Vector2f origin, Vector2f size, Vector2f point)
{
    const float radians = gradient.angle_degrees * std::numbers::pi_v<float> / 180.0f;
    const Vector2f direction{std::sin(radians), -std::cos(radians)};
    const float length = std::fabs(size.x * direction.x) + std::fabs(size.y * direction.y);
    const Vector2f from_centre = point - (origin + size * 0.5f);
    float t = length > 0.0f ? (from_centre.x * direction.x + from_centre.y * direction.y) / length + 0.5f : 0.0f;
    t = std::clamp(t, 0.0f, 1.0f);
    auto mix = [t](byte a, byte b) { return static_cast<byte>(std::lround(a + (b - a) * t)); };
    return {mix(gradient.from.red, gradient.to.red), mix(gradient.from.green, gradient.to.green),
            mix(gradient.from.blue, gradient.to.blue), mix(gradient.from.alpha, gradient.to.alpha)};
}

void AddGradient(const LinearGradient& gradient, const RoundedRect& padding_box, GeometryBatch& batch, float opacity)
{
    float largest = 0.0f;
    for (const Vector2f& r : padding_box.radii)
        largest = std::max({largest, r.x, r.y});
    const int steps = CornerSteps(largest);
    std::vector<Vector2f> inside, outside;
    Contour(padding_box.IsRounded() ? padding_box.Offset(-feather) : padding_box, steps, inside);
    Contour(padding_box.Offset(feather), steps, outside);
    ContourColours colours;
    for (const Vector2f& point : inside)
        colours.push_back(Faded(GradientAt(gradient, padding_box.origin, padding_box.size, point), opacity));
    FillShape(batch, padding_box, colours, inside, outside);
}

// Borders of a rounded box: the band between the border box and the padding box, each side
// in its colour, blending over the middle of each corner.
void AddRoundedBorders(const ComputedValues& style, const Box& box, const RoundedRect& border_box,
                       const RoundedRect& padding_box, GeometryBatch& batch, float opacity)
{
    float largest = 0.0f;
    for (const Vector2f& r : border_box.radii)
        largest = std::max({largest, r.x, r.y});
    const int steps = CornerSteps(largest);
    std::vector<Vector2f> outer, inner, outside;
    Contour(border_box.Offset(-feather), steps, outer);
    Contour(padding_box, steps, inner);
    Contour(border_box.Offset(feather), steps, outside);
    // A point in the first half of corner k belongs to the side before it, the rest to side k
    // (sides top, right, bottom, left; corners top-left, top-right, bottom-right, bottom-left).
    ContourColours colours;
    for (int corner = 0; corner < 4; ++corner)
        for (int i = 0; i <= steps; ++i)
        {
            int side = 2 * i < steps ? (corner + 3) % 4 : corner;
            Colourb colour = box.border[side] > 0.0f ? style.border_colour[side] : Colourb(0, 0, 0, 0);
            colours.push_back(Faded(colour, opacity));
        }
    FillBand(batch, outer, colours, inner, colours);
    FillBand(batch, outside, Faded(colours, 0.0f), outer, colours);
}

void AddSquareBorders(const ComputedValues& style, const Box& box, GeometryBatch& batch, float opacity)
{
    const Vector2f size = box.border_size;
    const float* b = box.border;
    auto edge = [&](int side, Vector2f a, Vector2f c) {
        if (b[side] > 0 && style.border_colour[side].alpha > 0)
            batch.AddQuad(a, c, Faded(style.border_colour[side], opacity));
    };
    edge(0, {0, 0}, {size.x, b[0]});
    edge(2, {0, size.y - b[2]}, size);
    edge(3, {0, b[0]}, {b[3], size.y - b[2]});
    edge(1, {size.x - b[1], b[0]}, {size.x, size.y - b[2]});
}

}  // namespace

void AddBoxDecoration(const ComputedValues& style, const Box& box, ElementGeometry& geometry, float opacity)
{
    GeometryBatch& batch = geometry.Batch(geometry.under, 0);
    const RoundedRect border_box = MakeRoundedRect({0, 0}, box.border_size, style.border_radius);
    const float* b = box.border;
    RoundedRect padding_box{{b[3], b[0]}, box.PaddingSize(), {}};
    // Inner corners: the outer radius less the widths of the borders meeting there.
    const int horizontal[4] = {3, 1, 1, 3}, vertical[4] = {0, 0, 2, 2};
    for (int i = 0; i < 4; ++i)
        padding_box.radii[i] = {std::max(0.0f, border_box.radii[i].x - b[horizontal[i]]),
                                std::max(0.0f, border_box.radii[i].y - b[vertical[i]])};

    if (style.box_shadow.IsShown())
        AddShadow(style.box_shadow, border_box, batch, opacity);
    if (style.background_colour.alpha > 0)
    {
        if (border_box.IsRounded())
        {
            std::vector<Vector2f> inside, outside;
            const int steps = CornerSteps(std::max({border_box.radii[0].x, border_box.radii[1].x,
                                                    border_box.radii[2].x, border_box.radii[3].x}));
            Contour(border_box.Offset(-feather), steps, inside);
            Contour(border_box.Offset(feather), steps, outside);
            FillShape(batch, border_box, Uniform(inside, Faded(style.background_colour, opacity)), inside,
                      outside);
        }
        else
            batch.AddQuad({0, 0}, box.border_size, Faded(style.background_colour, opacity));
    }
    if (style.gradient.shown && padding_box.size.x > 0.0f && padding_box.size.y > 0.0f)
        AddGradient(style.gradient, padding_box, batch, opacity);
    if (b[0] + b[1] + b[2] + b[3] <= 0.0f)
        return;
    if (border_box.IsRounded())
        AddRoundedBorders(style, box, border_box, padding_box, batch, opacity);
    else
        AddSquareBorders(style, box, batch, opacity);
}

}  // namespace Rml
