/*
 * Replays a recorded draw list through the render interface. Hidden-geometry flags are worked out
 * first, then each command becomes the matching interface call in list order, so scissor,
 * transform and layer state set by earlier commands applies to the geometry that follows it.
 */
#include "DrawList.h"

#include "Occlusion.h"

namespace Rml
{

void Replay(DrawList& list, RenderInterface& render_interface, std::vector<uint8_t>& hidden)
{
    // Fills hidden with one flag per command, indexed like the list. It must run before the loop,
    // which reads hidden[i] for each geometry command.
    FindHiddenGeometry(list, render_interface, hidden);
    for (size_t i = 0; i < list.size(); ++i)
    {
        DrawCommand& command = list[i];
        switch (command.kind)
        {
        case DrawCommand::Kind::Geometry:
        {
            if (hidden[i])
                break;
            GeometryBatch& batch = const_cast<GeometryBatch&>(*command.batch);
            // A batch the interface compiled is drawn by its handle; otherwise the raw vertices
            // and indices are sent again on every replay.
            if (command.compiled)
                render_interface.RenderCompiledGeometry(command.compiled, command.translation);
            else
                render_interface.RenderGeometry(batch.vertices.data(), static_cast<int>(batch.vertices.size()),
                                                batch.indices.data(), static_cast<int>(batch.indices.size()),
                                                batch.texture, command.translation);
            break;
        }
        case DrawCommand::Kind::EnableScissor:
            render_interface.EnableScissorRegion(command.flag);
            break;
        case DrawCommand::Kind::SetScissor:
            render_interface.SetScissorRegion(command.rect[0], command.rect[1], command.rect[2], command.rect[3]);
            break;
        case DrawCommand::Kind::SetTransform:
            // The command outlives the frame, so an interface may keep the pointer until the next call.
            render_interface.SetTransform(command.flag ? &command.transform : nullptr);
            break;
        case DrawCommand::Kind::PushLayer:
            render_interface.PushLayer();
            break;
        case DrawCommand::Kind::PopLayer:
            render_interface.PopLayer(command.opacity);
            break;
        }
    }
}

}  // namespace Rml
