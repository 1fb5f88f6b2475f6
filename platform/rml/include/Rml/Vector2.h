/*
 * A two-component value of any arithmetic type, used as Vector2i and Vector2f, with componentwise
 * sums and differences, scaling by a single number and memberwise equality.
 */
#pragma once

namespace Rml
{

template <typename T>
struct Vector2
{
    T x{}, y{};

    constexpr Vector2() = default;
    constexpr Vector2(T x_, T y_) : x(x_), y(y_) {}

    // Each result is cast back to T, so adding two ints gives an int vector rather than a promoted
    // type.
    constexpr Vector2 operator+(const Vector2& o) const { return {T(x + o.x), T(y + o.y)}; }
    constexpr Vector2 operator-(const Vector2& o) const { return {T(x - o.x), T(y - o.y)}; }
    constexpr Vector2 operator*(T s) const { return {T(x * s), T(y * s)}; }
    constexpr Vector2& operator+=(const Vector2& o)
    {
        x += o.x;
        y += o.y;
        return *this;
    }
    constexpr Vector2& operator-=(const Vector2& o)
    {
        x -= o.x;
        y -= o.y;
        return *this;
    }
    constexpr bool operator==(const Vector2&) const = default;
};

using Vector2i = Vector2<int>;
using Vector2f = Vector2<float>;

}  // namespace Rml
