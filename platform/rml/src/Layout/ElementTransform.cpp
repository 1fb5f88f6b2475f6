/*
 * Converts coordinates between an element's border box and its parent's space, using the laid-out
 * offset and the style's translate and scale.
 */
#include "ElementTransform.h"

namespace Rml
{

Matrix4f LocalToParent(Element& element)
{
    const Box& box = BoxOf(element);
    const ComputedValues& style = Style(element);
    Matrix4f offset = Matrix4f::FromTranslation(box.offset.x, box.offset.y);
    if (!style.HasTransform())
        return offset;
    const TransformValue& t = style.transform;
    const Vector2f size = box.border_size;
    Vector2f origin{style.transform_origin_x.Resolve(size.x), style.transform_origin_y.Resolve(size.y)};
    float tx = t.translate_x_unit == ValueUnit::Percent ? t.translate_x * size.x / 100.0f : t.translate_x;
    float ty = t.translate_y_unit == ValueUnit::Percent ? t.translate_y * size.y / 100.0f : t.translate_y;
    // Scale acts about the transform origin. For a 100x40 border box with origin 50% 50% and scale
    // 2, the box's (0,0) maps to (50,20) + 2·(-50,-20) = (-50,-20) before the offset is added.
    return offset * Matrix4f::FromTranslation(origin.x + tx, origin.y + ty) *
           Matrix4f::FromScale(t.scale_x, t.scale_y) * Matrix4f::FromTranslation(-origin.x, -origin.y);
}

bool ParentToLocal(Element& element, Vector2f& point)
{
    // Without a transform, the inverse is just the offset, so the matrix inversion is skipped.
    if (!Style(element).HasTransform())
    {
        point -= BoxOf(element).offset;
        return true;
    }
    Matrix4f inverse = LocalToParent(element);
    if (!inverse.Invert())
        return false;
    inverse.TransformPoint(point.x, point.y);
    return true;
}

}  // namespace Rml
