#include "Occlusion.h"

#include <algorithm>

namespace Rml
{
namespace
{

struct Area
{
    float left = 0, top = 0, right = 0, bottom = 0;

    bool Empty() const { return right <= left || bottom <= top; }
    bool Contains(const Area& other) const
    {
        return other.left >= left && other.top >= top && other.right <= right && other.bottom <= bottom;
    }
    Area Intersected(const Area& other) const
    {
        return {std::max(left, other.left), std::max(top, other.top), std::min(right, other.right),
                std::min(bottom, other.bottom)};
    }
};

// Where a command's geometry lands on the window; unknown under a transform that turns or
// skews it.
struct Placement
{
    bool known = false;
    bool covers = false;  // an opaque rectangle: whatever was drawn under it is gone
    Area area;            // on the window, cut to the scissor region
};

// Window coordinates of a box under a transform that only moves and scales (column-major),
// false for any other transform.
bool MapBox(const Matrix4f& transform, Area& box)
{
    const float* m = transform.data();
    if (m[1] != 0 || m[4] != 0 || m[3] != 0 || m[7] != 0 || m[15] != 1)
        return false;
    const float x0 = m[0] * box.left + m[12], x1 = m[0] * box.right + m[12];
    const float y0 = m[5] * box.top + m[13], y1 = m[5] * box.bottom + m[13];
    box = {std::min(x0, x1), std::min(y0, y1), std::max(x0, x1), std::max(y0, y1)};
    return true;
}

void Place(const DrawList& list, RenderInterface& render_interface, std::vector<Placement>& placements)
{
    placements.assign(list.size(), Placement());
    bool scissor_on = false;
    Area scissor;
    const Matrix4f* transform = nullptr;
    for (size_t i = 0; i < list.size(); ++i)
    {
        const DrawCommand& command = list[i];
        switch (command.kind)
        {
        case DrawCommand::Kind::EnableScissor:
            scissor_on = command.flag;
            break;
        case DrawCommand::Kind::SetScissor:
            scissor = {static_cast<float>(command.rect[0]), static_cast<float>(command.rect[1]),
                       static_cast<float>(command.rect[0] + command.rect[2]),
                       static_cast<float>(command.rect[1] + command.rect[3])};
            break;
        case DrawCommand::Kind::SetTransform:
            transform = command.flag ? &command.transform : nullptr;
            break;
        case DrawCommand::Kind::Geometry:
        {
            const GeometryBatch& batch = *command.batch;
            const GeometryBatch::Outline& shape = batch.Shape();
            Area box{shape.min.x + command.translation.x, shape.min.y + command.translation.y,
                     shape.max.x + command.translation.x, shape.max.y + command.translation.y};
            Placement& placement = placements[i];
            placement.known = !batch.indices.empty() && (!transform || MapBox(*transform, box));
            placement.area = scissor_on ? box.Intersected(scissor) : box;
            placement.covers = placement.known && shape.solid_rectangle &&
                               (batch.texture == 0 || render_interface.IsTextureOpaque(batch.texture));
            break;
        }
        case DrawCommand::Kind::PushLayer:
        case DrawCommand::Kind::PopLayer:
            break;
        }
    }
}

}  // namespace

void FindHiddenGeometry(const DrawList& list, RenderInterface& render_interface, std::vector<uint8_t>& hidden)
{
    static thread_local std::vector<Placement> placements;
    static thread_local std::vector<std::vector<Area>> layers;
    Place(list, render_interface, placements);
    hidden.assign(list.size(), 0);
    // From the last command back: the covering rectangles drawn after the one at hand, per
    // layer. Inside a layer, what is drawn over the layer once it is blended down covers too.
    layers.resize(1);
    layers[0].clear();
    size_t depth = 0;
    for (size_t i = list.size(); i-- > 0;)
    {
        const DrawCommand& command = list[i];
        if (command.kind == DrawCommand::Kind::PopLayer)
        {
            if (layers.size() <= depth + 1)
                layers.emplace_back();
            layers[depth + 1] = layers[depth];
            ++depth;
            continue;
        }
        if (command.kind == DrawCommand::Kind::PushLayer)
        {
            depth -= depth > 0 ? 1 : 0;
            continue;
        }
        if (command.kind != DrawCommand::Kind::Geometry || !placements[i].known)
            continue;
        const Placement& placement = placements[i];
        std::vector<Area>& covering = layers[depth];
        if (placement.area.Empty() ||
            std::any_of(covering.begin(), covering.end(), [&](const Area& c) { return c.Contains(placement.area); }))
        {
            hidden[i] = 1;
            continue;
        }
        if (placement.covers)
            covering.push_back(placement.area);
    }
}

}  // namespace Rml
