/*
 * Helpers for a 4×4 float matrix reached through `m(row, column)`: factories for identity, scale,
 * translation and raw values, the product, a 2D point transform with a perspective divide, and
 * inversion in place. Translation sits in column 3, so points act as column vectors and (A × B)
 * applied to a point applies B first.
 */
#include "Rml/Matrix4f.h"

#include <cmath>

namespace Rml
{

Matrix4f Matrix4f::Identity()
{
    return FromScale(1.0f, 1.0f, 1.0f);
}

Matrix4f Matrix4f::FromScale(float x, float y, float z)
{
    Matrix4f m;
    m(0, 0) = x;
    m(1, 1) = y;
    m(2, 2) = z;
    m(3, 3) = 1.0f;
    return m;
}

Matrix4f Matrix4f::FromTranslation(float x, float y, float z)
{
    Matrix4f m = Identity();
    m(0, 3) = x;
    m(1, 3) = y;
    m(2, 3) = z;
    return m;
}

Matrix4f Matrix4f::FromColumns(const std::array<float, 16>& columns)
{
    Matrix4f m;
    m.values_ = columns;
    return m;
}

Matrix4f Matrix4f::operator*(const Matrix4f& other) const
{
    Matrix4f result;
    for (int row = 0; row < 4; ++row)
        for (int column = 0; column < 4; ++column)
        {
            float sum = 0.0f;
            for (int k = 0; k < 4; ++k)
                sum += (*this)(row, k) * other(k, column);
            result(row, column) = sum;
        }
    return result;
}

void Matrix4f::TransformPoint(float& x, float& y) const
{
    const Matrix4f& m = *this;
    // The point is treated as (x, y, 0, 1): the z column is skipped and column 3 adds translation.
    float tx = m(0, 0) * x + m(0, 1) * y + m(0, 3);
    float ty = m(1, 0) * x + m(1, 1) * y + m(1, 3);
    float tw = m(3, 0) * x + m(3, 1) * y + m(3, 3);
    // Divides only when w is neither 0 nor 1: an affine matrix skips the division, and w of 0
    // leaves the coordinates undivided.
    if (tw != 0.0f && tw != 1.0f)
    {
        tx /= tw;
        ty /= tw;
    }
    x = tx;
    y = ty;
}

// Returns false and leaves the matrix unchanged when a pivot falls below 1e-12, as for a singular
// matrix; the matrix is written only on success.
bool Matrix4f::Invert()
{
    // Gauss-Jordan elimination with partial pivoting on a copy.
    float a[4][8];
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
        {
            a[r][c] = (*this)(r, c);
            a[r][c + 4] = r == c ? 1.0f : 0.0f;
        }
    for (int c = 0; c < 4; ++c)
    {
        // Picks the row with the largest magnitude in this column, which limits rounding error
        // from small pivots.
        int pivot = c;
        for (int r = c + 1; r < 4; ++r)
            if (std::fabs(a[r][c]) > std::fabs(a[pivot][c]))
                pivot = r;
        if (std::fabs(a[pivot][c]) < 1e-12f)
            return false;
        if (pivot != c)
            for (int k = 0; k < 8; ++k)
                std::swap(a[c][k], a[pivot][k]);
        float inverse_pivot = 1.0f / a[c][c];
        for (int k = 0; k < 8; ++k)
            a[c][k] *= inverse_pivot;
        // Clears this column in every other row, so the right half ends as the inverse.
        for (int r = 0; r < 4; ++r)
            if (r != c && a[r][c] != 0.0f)
            {
                float factor = a[r][c];
                for (int k = 0; k < 8; ++k)
                    a[r][k] -= factor * a[c][k];
            }
    }
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            (*this)(r, c) = a[r][c + 4];
    return true;
}

}  // namespace Rml
