/*
 * Records what a context shows as a list of draw commands, then replays it, and uses the same
 * recording to tell whether a render is needed at all. FrameRecorder walks the shown documents in
 * paint order, then an open select's option list, then the drag layer, so later ones land on top.
 * For each element it builds a matrix, an animated opacity and, when something changed, new
 * geometry, then emits the element's under batches, its children inside its clip and scroll, and
 * its over batches, optionally wrapped in a layer. The per-context RenderRecord holds the state
 * kept between frames: the layer support answer, reused child lists, the select list's batches,
 * and two command buffers that Render swaps after each replay.
 */
#include "Renderer.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "../Dom/DirtyFlags.h"
#include "../Dom/ElementTreeAccess.h"
#include "../Layout/ElementTransform.h"
#include "../Controls/SelectList.h"
#include "../Layout/PaintOrder.h"
#include "DrawList.h"
#include "FontEngine.h"
#include "GeometryBuilder.h"
#include "Rml/Core.h"
#include "Rml/ElementFormControlInput.h"
#include "TextureCache.h"

namespace Rml
{
namespace
{

// A clip region in window coordinates; inactive means nothing clips.
struct Clip
{
    bool active = false;
    float left = 0, top = 0, right = 0, bottom = 0;
};

// Without a system interface the time stays 0, so transitions and blinking stand still.
double Now()
{
    SystemInterface* system = GetSystemInterface();
    return system ? system->GetElapsedTime() : 0.0;
}

// The opacity an element shows now: its style's, eased over its transition, blinking.
float AnimatedOpacity(const ComputedValues& style, ElementGeometry& geometry, double now)
{
    const float target = style.opacity;
    // The first time an element is seen it shows its style's opacity at once, without a
    // transition.
    if (!geometry.drawn)
    {
        geometry.drawn = true;
        geometry.transition_to = geometry.shown_opacity = target;
    }
    // A target that differs from the one being eased to restarts the transition from the value
    // shown last.
    if (target != geometry.transition_to)
    {
        // A change starts from what was on screen the frame before.
        geometry.transition_from = geometry.shown_opacity;
        geometry.transition_to = target;
        geometry.transition_start = now;
    }
    float opacity = target;
    // Linear easing, e.g. from 0 to 1 over 0.5 s, 0.25 s after the start: t = 0.5, opacity 0.5.
    // Past t = 1 the target holds.
    if (style.opacity_transition_seconds > 0.0f && geometry.transition_start >= 0.0)
    {
        double t = (now - geometry.transition_start) / style.opacity_transition_seconds;
        if (t < 1.0)
            opacity = geometry.transition_from + static_cast<float>(t) * (target - geometry.transition_from);
    }
    // Stored before blinking, so a blink that hides the element does not become the start of the
    // next transition.
    geometry.shown_opacity = opacity;
    // The element is hidden for the second half of each period: with a 1 s period at time 3.7,
    // phase 0.7 is at least 0.5, so opacity is 0.
    if (style.blink_period_seconds > 0.0f)
    {
        double phase = std::fmod(now, static_cast<double>(style.blink_period_seconds));
        if (phase >= style.blink_period_seconds / 2.0)
            opacity = 0.0f;
    }
    return opacity;
}

// Walks what a frame shows and writes down the calls that draw it, making the geometry of
// what changed on the way.
class FrameRecorder
{
public:
    // One time is read per frame, so every element's transition, blink and caret agree. The list
    // opens by resetting the transform and turning the scissor off, so replay starts from a known
    // state.
    FrameRecorder(RenderInterface& render_interface, bool layers, DrawList& list, std::deque<ElementList>& children)
        : render_(render_interface), layers_(layers), list_(list), children_(children), now_(Now())
    {
        list_.clear();
        SetTransform(nullptr);
        Add(DrawCommand::Kind::EnableScissor).flag = false;
    }

    // Whether any element's geometry was made again while recording.
    bool Rebuilt() const { return rebuilt_; }

    // Leaves the render interface with no scissor and no transform after the last command.
    void End()
    {
        Add(DrawCommand::Kind::EnableScissor).flag = false;
        SetTransform(nullptr);
    }

    // Records the element and its subtree: under batches, then the children in paint order within
    // the clip and shifted by the scroll offset, then over batches, so scroll bars and carets are
    // drawn above the children.
    void Element(Rml::Element& element, const Matrix4f& parent, bool transformed, const Clip& clip, float opacity)
    {
        const ComputedValues& style = ElementTreeAccess::Computed(element);
        if (style.display == Display::None)
            return;
        // Without transforms, here or above, the matrices are translations: added, not multiplied.
        const Vector2f offset = ElementTreeAccess::MutableBox(element).offset;
        // E.g. a parent at translation (10, 20) and an offset of (5, 5) give a translation of (15,
        // 25) with no matrix product.
        const Matrix4f local = transformed || style.HasTransform()
                                   ? parent * LocalToParent(element)
                                   : Matrix4f::FromTranslation(parent(0, 3) + offset.x, parent(1, 3) + offset.y);
        transformed = transformed || style.HasTransform();
        auto& geometry = ElementTreeAccess::Geometry(element);
        if (!geometry)
            geometry = std::make_unique<ElementGeometry>();
        const float own_opacity = AnimatedOpacity(style, *geometry, now_);
        // AnimatedOpacity runs first so the transition state advances even while nothing is drawn;
        // a zero opacity then skips the whole subtree.
        if (opacity * own_opacity <= 0.0f)
            return;
        // A translucent element with children is drawn as one layer, so that its children do
        // not show through each other; without layers each vertex takes the opacity.
        const bool layer = layers_ && own_opacity < 1.0f && element.HasChildNodes();
        const float layer_opacity = opacity * own_opacity;
        opacity = layer ? 1.0f : layer_opacity;
        if (layer)
            Add(DrawCommand::Kind::PushLayer);

        uint8_t& dirty = ElementTreeAccess::Dirty(element);
        unsigned generation = TextureCache::Instance().Generation() + FontEngine::Instance().Generation();
        // Geometry is made again when marked dirty, when its built opacity differs, when textures
        // or fonts changed generation, when it was built for another render interface, or when the
        // caret's visibility flipped.
        if ((dirty & GeometryDirty) || geometry->opacity != opacity || geometry->generation != generation ||
            geometry->render_interface != &render_ || CaretBlinked(element, *geometry))
        {
            BuildElementGeometry(element, *geometry, &render_, opacity, now_);
            dirty &= static_cast<uint8_t>(~GeometryDirty);
            rebuilt_ = true;
        }
        Draw(geometry->under, local, transformed);

        Clip inner = clip;
        // The children are clipped to the padding box only when the style asks for it; otherwise
        // they inherit the parent's clip.
        if (style.ClipsContent())
            inner = Intersect(clip, PaddingBoxOnScreen(element, local));
        SetClip(inner);
        // The scroll offset moves the children only; the element's own batches stay put.
        Vector2f scroll = ElementTreeAccess::ScrollOffset(element);
        Matrix4f content = transformed ? local * Matrix4f::FromTranslation(-scroll.x, -scroll.y)
                                       : Matrix4f::FromTranslation(local(0, 3) - scroll.x, local(1, 3) - scroll.y);
        // One list per depth, kept across frames to avoid allocating; a deque keeps the references
        // of outer levels valid when a deeper level is added during recursion.
        if (children_.size() <= depth_)
            children_.emplace_back();
        ElementList& children = children_[depth_++];
        ChildrenInPaintOrder(element, children);
        for (Rml::Element* child : children)
            Element(*child, content, transformed, inner, opacity);
        --depth_;
        // The parent's clip is restored before the over batches, so the element's own scroll bars
        // are not cut by its padding box.
        SetClip(clip);
        Draw(geometry->over, local, transformed);
        if (layer)
            Add(DrawCommand::Kind::PopLayer).opacity = layer_opacity;
    }

    // The options of an open select over everything, clipped to the list's box, on the select's
    // background and within its border, with a scroll bar when they do not all fit.
    void SelectList(ElementFormControlSelect& select, ElementGeometry& kept)
    {
        // The list and its scroll thumb are built in window coordinates from the select's absolute
        // position and drawn with the identity matrix.
        const SelectListBox list = PlaceSelectList(select);
        const Vector2f at_select{select.GetAbsoluteLeft(), select.GetAbsoluteTop()};
        Matrix4f at = Matrix4f::FromTranslation(at_select.x, at_select.y);
        const ComputedValues& style = ElementTreeAccess::Computed(select);
        const Box& box = ElementTreeAccess::MutableBox(select);
        const Vector2f list_min = at_select + list.origin, list_max = list_min + list.size;
        GeometryBatch frame;
        // The border is a full quad in the top border colour, with the background quad inset by
        // the four border widths drawn over it.
        frame.AddQuad(list_min, list_max, style.border_colour[0]);
        frame.AddQuad(list_min + Vector2f(box.border[3], box.border[0]),
                      list_max - Vector2f(box.border[1], box.border[2]), style.background_colour);
        GeometryBatch thumb;
        if (list.Scrolls())
        {
            Vector2f thumb_min, thumb_max;
            list.Thumb(thumb_min, thumb_max);
            thumb.AddQuad(at_select + thumb_min, at_select + thumb_max, Colourb(255, 255, 255, 128));
        }
        // Kept in the record so unchanged frames compare equal and raise no rebuild.
        Keep(kept.under, std::move(frame));
        Keep(kept.over, std::move(thumb));

        // The frame itself is drawn without a clip; only the options inside it are clipped.
        SetClip(Clip());
        Draw(kept.under, Matrix4f::Identity(), false);
        const Clip inside{true, list_min.x + box.border[3], list_min.y + box.border[0], list_max.x - box.border[1],
                          list_max.y - box.border[2]};
        SetClip(inside);
        for (int i = 0; i < select.GetNumOptions(); ++i)
        {
            Rml::Element& option = *select.GetOption(i);
            auto& geometry = ElementTreeAccess::Geometry(option);
            if (!geometry)
                geometry = std::make_unique<ElementGeometry>();
            // Options are hidden in the flow; their list shows them whatever their display.
            BuildListEntry(option, *geometry);
            Matrix4f local = at * LocalToParent(option);
            Draw(geometry->under, local, false);
            for (int c = 0; c < option.GetNumChildren(); ++c)
                Element(*option.GetChild(c), local, false, inside, 1.0f);
        }
        Draw(kept.over, Matrix4f::Identity(), false);
        SetClip(Clip());
    }

private:
    // has_caret is only set while building an input's value, so the cast applies to an input; a
    // flip of the caret's visibility since the build forces a rebuild.
    bool CaretBlinked(Rml::Element& element, const ElementGeometry& geometry) const
    {
        return geometry.has_caret &&
               static_cast<ElementFormControlInput&>(element).IsCaretVisible(now_) != geometry.caret_shown;
    }

    // Replaces the one batch kept in `kept` by `made` unless both hold the same triangles.
    // Such batches change with the list's place and scroll, so they are drawn, never compiled.
    void Keep(std::vector<GeometryBatch>& kept, GeometryBatch&& made)
    {
        // Vertices are compared byte by byte; indices by value.
        auto same = [&](const GeometryBatch& batch) {
            return batch.indices == made.indices && batch.vertices.size() == made.vertices.size() &&
                   (made.vertices.empty() || std::memcmp(batch.vertices.data(), made.vertices.data(),
                                                         made.vertices.size() * sizeof(Vertex)) == 0);
        };
        if (kept.size() == 1 && same(kept[0]))
            return;
        // Marked as tried so Draw never compiles these, which change with every move of the list.
        made.compile_tried = true;
        kept.assign(1, std::move(made));
        rebuilt_ = true;
    }

    void BuildListEntry(Rml::Element& option, ElementGeometry& geometry)
    {
        uint8_t& dirty = ElementTreeAccess::Dirty(option);
        // A clean option built for this interface is kept; an empty under list counts as not yet
        // built.
        if (!(dirty & GeometryDirty) && geometry.render_interface == &render_ && !geometry.under.empty())
            return;
        BuildElementGeometry(option, geometry, &render_, 1.0f, now_);
        dirty &= static_cast<uint8_t>(~GeometryDirty);
        rebuilt_ = true;
    }

    // b is active in every call here; a result with right below left gives a zero-sized scissor in
    // SetClip.
    static Clip Intersect(const Clip& a, const Clip& b)
    {
        if (!a.active)
            return b;
        return {true, std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
                std::min(a.bottom, b.bottom)};
    }

    // The padding box on the window; under a transform, the box around its corners.
    static Clip PaddingBoxOnScreen(Rml::Element& element, const Matrix4f& local)
    {
        const Box& box = ElementTreeAccess::MutableBox(element);
        Vector2f a{box.border[3], box.border[0]}, b = a + box.PaddingSize();
        // Starts inverted so the first corner sets all four edges.
        Clip clip{true, 1e30f, 1e30f, -1e30f, -1e30f};
        for (Vector2f corner : {a, b, Vector2f(a.x, b.y), Vector2f(b.x, a.y)})
        {
            local.TransformPoint(corner.x, corner.y);
            clip.left = std::min(clip.left, corner.x);
            clip.top = std::min(clip.top, corner.y);
            clip.right = std::max(clip.right, corner.x);
            clip.bottom = std::max(clip.bottom, corner.y);
        }
        return clip;
    }

    DrawCommand& Add(DrawCommand::Kind kind)
    {
        DrawCommand& command = list_.emplace_back();
        command.kind = kind;
        return command;
    }

    void SetTransform(const Matrix4f* transform)
    {
        DrawCommand& command = Add(DrawCommand::Kind::SetTransform);
        command.flag = transform != nullptr;
        if (transform)
            command.transform = *transform;
    }

    // Emits commands only when the scissor changes. Coordinates are widened to whole pixels: left
    // 10.4, right 50.2 give x 10 and width 51 - 10 = 41.
    void SetClip(const Clip& clip)
    {
        if (!clip.active)
        {
            if (scissor_on_)
                Add(DrawCommand::Kind::EnableScissor).flag = false;
            scissor_on_ = false;
            return;
        }
        int x = static_cast<int>(std::floor(clip.left)), y = static_cast<int>(std::floor(clip.top));
        int w = std::max(0, static_cast<int>(std::ceil(clip.right)) - x);
        int h = std::max(0, static_cast<int>(std::ceil(clip.bottom)) - y);
        // The region already set stays: most boxes inside a clipping one do not clip again.
        if (scissor_on_ && scissor_[0] == x && scissor_[1] == y && scissor_[2] == w && scissor_[3] == h)
            return;
        if (!scissor_on_)
            Add(DrawCommand::Kind::EnableScissor).flag = true;
        scissor_on_ = true;
        scissor_[0] = x, scissor_[1] = y, scissor_[2] = w, scissor_[3] = h;
        DrawCommand& command = Add(DrawCommand::Kind::SetScissor);
        command.rect[0] = x, command.rect[1] = y, command.rect[2] = w, command.rect[3] = h;
    }

    // Untransformed batches carry their translation on the command; a matrix is set only for
    // transformed ones, and transform_set_ makes the switch back emit a single reset.
    void Draw(std::vector<GeometryBatch>& batches, const Matrix4f& local, bool transformed)
    {
        if (batches.empty())
            return;
        Vector2f translation;
        if (transformed)
        {
            SetTransform(&local);
            transform_set_ = true;
        }
        else
        {
            if (transform_set_)
                SetTransform(nullptr);
            transform_set_ = false;
            translation = {local(0, 3), local(1, 3)};
        }
        for (GeometryBatch& batch : batches)
        {
            if (batch.indices.empty())
                continue;
            // Compiling is tried once per batch; the result, whatever it is, goes on every command
            // that draws it.
            if (!batch.compile_tried)
            {
                batch.compiled = render_.CompileGeometry(batch.vertices.data(), static_cast<int>(batch.vertices.size()),
                                                         batch.indices.data(), static_cast<int>(batch.indices.size()),
                                                         batch.texture);
                batch.compile_tried = true;
            }
            DrawCommand& command = Add(DrawCommand::Kind::Geometry);
            command.batch = &batch;
            command.compiled = batch.compiled;
            command.translation = translation;
        }
    }

    // scissor_on_ and scissor_ mirror the last scissor commands in the list; depth_ indexes
    // children_ during recursion.
    RenderInterface& render_;
    bool layers_;
    DrawList& list_;
    std::deque<ElementList>& children_;
    size_t depth_ = 0;
    double now_;
    bool rebuilt_ = false;
    bool scissor_on_ = false;
    int scissor_[4] = {};
    bool transform_set_ = false;
};

// Frees the compiled geometry of the element and every descendant, keeping the vertex data.
void ReleaseGeometryBelow(Element& element)
{
    if (auto& geometry = ElementTreeAccess::Geometry(element))
        geometry->ReleaseCompiled();
    for (const ElementPtr& child : ElementTreeAccess::Children(element))
        ReleaseGeometryBelow(*child);
}

// Whether the render interface draws layers: asked once per context with an empty layer.
bool LayersSupported(RenderInterface& render_interface, RenderRecord& record)
{
    // A negative value means not yet asked. The test layer is popped at opacity 0 so it leaves
    // nothing visible.
    if (record.layers < 0)
    {
        record.layers = render_interface.PushLayer() ? 1 : 0;
        if (record.layers)
            render_interface.PopLayer(0.0f);
    }
    return record.layers == 1;
}

// Records the frame the context shows now; true when some element's geometry was made again.
bool Record(Context& context, RenderInterface& render_interface, DrawList& list)
{
    // Paint order across the frame: documents, then the open select's list, then the drag layer,
    // each later one drawn over the earlier.
    RenderRecord& record = ElementTreeAccess::Record(context);
    FrameRecorder frame(render_interface, LayersSupported(render_interface, record), list, record.children);
    std::vector<ElementDocument*> documents;
    DocumentsInPaintOrder(context, documents);
    for (ElementDocument* document : documents)
    {
        if (!ElementTreeAccess::IsShown(*document))
            continue;
        document->GetBox();  // lays the document out if it changed
        frame.Element(*document, Matrix4f::Identity(), false, {}, 1.0f);
    }
    if (ElementFormControlSelect* select = ElementTreeAccess::OpenSelect(context))
        if (select->IsVisible())
            frame.SelectList(*select, record.select_list);
    if (ElementDocument* drag_layer = ElementTreeAccess::DragLayer(context))
    {
        drag_layer->GetBox();
        frame.Element(*drag_layer, Matrix4f::Identity(), false, {}, 1.0f);
    }
    frame.End();
    return frame.Rebuilt();
}

}  // namespace

// Nothing is drawn without a render interface.
void Renderer::Render(Context& context)
{
    RenderInterface* render_interface = context.GetRenderInterface();
    if (!render_interface)
        return;
    RenderRecord& record = ElementTreeAccess::Record(context);
    Record(context, *render_interface, record.recording);
    // record.hidden is passed along with the list to Replay.
    Replay(record.recording, *render_interface, record.hidden);
    // The buffers change places: the one drawn is kept to compare with, the other is reused.
    std::swap(record.drawn, record.recording);
    record.has_drawn = true;
}

// Records a fresh frame and compares it with the one last drawn, without drawing it; Render
// records again before replaying.
bool Renderer::RenderNeeded(Context& context)
{
    RenderInterface* render_interface = context.GetRenderInterface();
    if (!render_interface)
        return false;
    RenderRecord& record = ElementTreeAccess::Record(context);
    const bool rebuilt = Record(context, *render_interface, record.recording);
    // An equal list can still point at batches whose contents were made again, so a rebuild alone
    // asks for a render.
    return rebuilt || !record.has_drawn || record.recording != record.drawn;
}

// Walks the documents of every context and releases what each element compiled.
void Renderer::ReleaseCompiledGeometry()
{
    for (int i = 0; i < GetNumContexts(); ++i)
        for (int d = 0; d < GetContext(i)->GetNumDocuments(); ++d)
            ReleaseGeometryBelow(*GetContext(i)->GetDocument(d));
}

}  // namespace Rml
