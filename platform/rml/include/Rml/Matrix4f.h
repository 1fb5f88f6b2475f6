#pragma once

#include <array>

namespace Rml
{

// A 4x4 matrix stored column by column: element 4*c + r is row r of column c, so the
// translation sits in elements 12, 13 and 14. Products compose as in linear algebra:
// (A * B) applied to a point applies B first.
class Matrix4f
{
public:
    constexpr Matrix4f() = default;

    static Matrix4f Identity();
    static Matrix4f FromScale(float x, float y, float z = 1.0f);
    static Matrix4f FromTranslation(float x, float y, float z = 0.0f);
    static Matrix4f FromColumns(const std::array<float, 16>& columns);

    Matrix4f operator*(const Matrix4f& other) const;
    bool operator==(const Matrix4f&) const = default;

    // Maps a point of the plane z = 0 (perspective divide included).
    void TransformPoint(float& x, float& y) const;
    // The inverse; false, leaving the matrix unchanged, when it is singular.
    bool Invert();

    float& operator()(int row, int column) { return values_[column * 4 + row]; }
    float operator()(int row, int column) const { return values_[column * 4 + row]; }
    const float* data() const { return values_.data(); }

private:
    std::array<float, 16> values_{};
};

}  // namespace Rml
