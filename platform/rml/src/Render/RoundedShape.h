#pragma once

#include <vector>

#include "ElementGeometry.h"

namespace Rml
{

// A rectangle with elliptical corners (top-left, top-right, bottom-right, bottom-left), as
// CSS draws border boxes: radii that do not fit are scaled down together.
struct RoundedRect
{
    Vector2f origin;
    Vector2f size;
    Vector2f radii[4];

    // The same shape grown by `distance` on every side (shrunk when negative), its corners
    // following: an outer offset of a sharp corner is round, an inner one stays sharp.
    RoundedRect Offset(float distance) const;
    bool IsRounded() const;
};

RoundedRect MakeRoundedRect(Vector2f origin, Vector2f size, const float radii[4]);

// Points around the shape, clockwise from the top-left corner, `steps` + 1 points per corner,
// so that contours of related shapes with the same steps pair up point by point.
void Contour(const RoundedRect& shape, int steps, std::vector<Vector2f>& points);
// Enough corner points that the largest radius of the shapes looks round.
int CornerSteps(float largest_radius);

using ContourColours = std::vector<Colourb>;

// Fills the contour (convex) with a colour per point; the centre takes their mean.
void FillContour(GeometryBatch& batch, const std::vector<Vector2f>& contour, const ContourColours& colours);
// The band between two paired contours, with a colour per point on each.
void FillBand(GeometryBatch& batch, const std::vector<Vector2f>& outer, const ContourColours& outer_colours,
              const std::vector<Vector2f>& inner, const ContourColours& inner_colours);
// The same colours with their alpha scaled by `factor`.
ContourColours Faded(const ContourColours& colours, float factor);

}  // namespace Rml
