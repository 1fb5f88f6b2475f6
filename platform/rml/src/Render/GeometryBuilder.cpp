#include "GeometryBuilder.h"

#include <algorithm>

#include "../Controls/ElementImage.h"
#include "../Controls/TextContent.h"
#include "../Dom/ElementTreeAccess.h"
#include "../Layout/BoxModel.h"
#include "../Layout/ScrollBar.h"
#include "../Layout/TextMetrics.h"
#include "../Style/ComputedValues.h"
#include "BoxDecoration.h"
#include "FontEngine.h"
#include "Rml/Context.h"
#include "Rml/ElementFormControlInput.h"
#include "Rml/ElementFormControlSelect.h"
#include "TextureCache.h"
#include "VectorImageSource.h"

namespace Rml
{
namespace
{

// Text of a control on one line, vertically centred in its content box and moved left by
// scroll.
void AddControlText(const String& text, const ComputedValues& style, const Box& box, ElementGeometry& geometry,
                    float opacity, float scroll = 0.0f)
{
    const float content_x = box.border[3] + box.padding[3] - scroll;
    FontEngine::Instance().AddText(geometry, text, style.Font(), {content_x, ControlTextBaseline(style, box)},
                                   Faded(style.colour, opacity));
}

// Cuts the quads added to the batches since their sizes were `before` to the rectangle, their
// texture coordinates with them: a glyph half outside shows the half inside.
void ClipAddedQuads(std::vector<GeometryBatch>& batches, const std::vector<size_t>& before, Vector2f min, Vector2f max)
{
    for (size_t b = 0; b < batches.size(); ++b)
    {
        std::vector<Vertex>& vertices = batches[b].vertices;
        for (size_t q = b < before.size() ? before[b] : 0; q + 3 < vertices.size(); q += 4)
        {
            // Corners in the order AddQuad puts them: top left, top right, bottom right, bottom left.
            Vertex* v = &vertices[q];
            const Vector2f a = v[0].position, c = v[2].position;
            const Vector2f uv_a = v[0].tex_coord, uv_c = v[2].tex_coord;
            Vector2f from{std::max(a.x, min.x), std::max(a.y, min.y)}, to{std::min(c.x, max.x), std::min(c.y, max.y)};
            if (to.x <= from.x || to.y <= from.y)
                to = from;  // wholly outside: nothing left to fill
            auto uv = [&](Vector2f p) {
                return Vector2f(uv_a.x + (uv_c.x - uv_a.x) * (p.x - a.x) / std::max(c.x - a.x, 1e-6f),
                                uv_a.y + (uv_c.y - uv_a.y) * (p.y - a.y) / std::max(c.y - a.y, 1e-6f));
            };
            const Vector2f corners[4] = {from, {to.x, from.y}, to, {from.x, to.y}};
            for (int i = 0; i < 4; ++i)
            {
                v[i].position = corners[i];
                v[i].tex_coord = uv(corners[i]);
            }
        }
    }
}

// A text input's value: the selection band, the text and the caret, scrolled to keep the caret
// in view and clipped to the content box.
void AddInputValue(ElementFormControlInput& input, const ComputedValues& style, const Box& box,
                   ElementGeometry& geometry, float opacity, double now)
{
    const String value = input.GetValue();
    TextMetrics& metrics = ActiveTextMetrics();
    auto x_of = [&](int offset) {
        return metrics.StringWidth(std::string_view(value).substr(0, static_cast<size_t>(offset)), style.Font());
    };
    const Vector2f content_min{box.border[3] + box.padding[3], box.border[0] + box.padding[0]};
    const Vector2f content_max = content_min + box.ContentSize();
    const float caret_x = x_of(input.GetCaretIndex());
    float& scroll = ElementTreeAccess::ScrollOffset(input).x;
    scroll = ScrollToShowCaret(scroll, caret_x, metrics.StringWidth(value, style.Font()), box.ContentSize().x);
    const float left = content_min.x - scroll;

    std::vector<size_t> before;
    for (const GeometryBatch& batch : geometry.under)
        before.push_back(batch.vertices.size());
    int start = 0, end = 0;
    input.GetSelection(&start, &end, nullptr);
    if (end > start)
    {
        // The selection: a translucent band of the text colour behind the selected text.
        Colourb band = style.colour;
        band.alpha = static_cast<byte>(band.alpha / 3);
        geometry.Batch(geometry.under, 0)
            .AddQuad({left + x_of(start), content_min.y}, {left + x_of(end), content_max.y}, Faded(band, opacity));
    }
    AddControlText(value, style, box, geometry, opacity, scroll);
    ClipAddedQuads(geometry.under, before, content_min, content_max);

    geometry.has_caret = input.IsPseudoClassSet("focus") && !input.IsDisabled();
    geometry.caret_shown = input.IsCaretVisible(now);
    if (geometry.caret_shown)
        geometry.Batch(geometry.over, 0)
            .AddQuad({left + caret_x, content_min.y}, {left + caret_x + 1.0f, content_max.y},
                     Faded(style.colour, opacity));
}

// The texture an image is drawn with: its source's, or for a vector image shown at another size
// than its own, the source rasterised at the size shown.
TextureHandle ImageTexture(ElementImage& image, Vector2f shown, RenderInterface* render_interface)
{
    TextureCache& cache = TextureCache::Instance();
    const String source = image.ResolvedSource();
    const TextureCache::Texture& own = cache.Get(source, render_interface);
    Context* context = image.GetContext();
    if (!own.handle || !context || !IsVectorImage(source))
        return own.handle;
    const Vector2i size = SizeInWholeDp(shown, context->GetDensityIndependentPixelRatio());
    if (size == own.dimensions || size.x < 1 || size.y < 1)
        return own.handle;
    const TextureCache::Texture& sized = cache.Get(SourceWithSize(source, size), render_interface);
    // A texture of another size than asked for is not the image at that size (an interface that
    // refuses the size gives its missing-image texture): the image's own is drawn instead.
    return sized.handle && sized.dimensions == size ? sized.handle : own.handle;
}

void AddScrollBars(Element& element, ElementGeometry& geometry, float opacity)
{
    for (ScrollAxis axis : {ScrollAxis::X, ScrollAxis::Y})
    {
        const ScrollBar bar = ScrollBarOf(element, axis);
        if (bar.shown)
            geometry.Batch(geometry.over, 0)
                .AddQuad(bar.thumb_origin, bar.thumb_origin + bar.thumb_size,
                         Faded(Colourb(255, 255, 255, 128), opacity));
    }
}

}  // namespace

void BuildElementGeometry(Element& element, ElementGeometry& geometry, RenderInterface* render_interface, float opacity,
                          double now)
{
    geometry.Clear();
    geometry.has_caret = geometry.caret_shown = false;
    geometry.render_interface = render_interface;
    geometry.opacity = opacity;
    geometry.generation = TextureCache::Instance().Generation() + FontEngine::Instance().Generation();
    const ComputedValues& style = ElementTreeAccess::Computed(element);
    const Box& box = ElementTreeAccess::MutableBox(element);

    if (auto* text = dynamic_cast<ElementText*>(&element))
    {
        for (const TextFragment& fragment : ElementTreeAccess::Fragments(*text))
            FontEngine::Instance().AddText(geometry, fragment.text, style.Font(), fragment.baseline,
                                           Faded(style.colour, opacity));
        return;
    }
    if (style.visibility != Visibility::Visible)
        return;
    AddBoxDecoration(style, box, geometry, opacity);

    const Vector2f content_origin{box.border[3] + box.padding[3], box.border[0] + box.padding[0]};
    if (auto* image = dynamic_cast<ElementImage*>(&element))
    {
        if (const TextureHandle texture = ImageTexture(*image, box.ContentSize(), render_interface))
            geometry.Batch(geometry.under, texture)
                .AddQuad(content_origin, content_origin + box.ContentSize(), Faded(style.image_colour, opacity), {0, 0},
                         {1, 1});
    }
    else if (auto* input = dynamic_cast<ElementFormControlInput*>(&element))
        AddInputValue(*input, style, box, geometry, opacity, now);
    else if (auto* select = dynamic_cast<ElementFormControlSelect*>(&element))
    {
        // The chosen option's text, cut short of the arrow.
        Element* option = select->GetOption(select->GetSelection());
        std::vector<size_t> before;
        for (const GeometryBatch& batch : geometry.under)
            before.push_back(batch.vertices.size());
        AddControlText(option ? TextContent(*option) : String(), style, box, geometry, opacity);
        const Vector2f content_end = content_origin + box.ContentSize();
        ClipAddedQuads(geometry.under, before, content_origin, {content_end.x - style.font_size, content_end.y});
        // The arrow: a small triangle at the right of the content box.
        const float size = style.font_size * 0.5f;
        const Vector2f centre{content_origin.x + box.ContentSize().x - size,
                              content_origin.y + box.ContentSize().y / 2};
        geometry.Batch(geometry.under, 0)
            .AddTriangle({centre.x - size / 2, centre.y - size / 4}, {centre.x + size / 2, centre.y - size / 4},
                         {centre.x, centre.y + size / 4}, Faded(style.colour, opacity));
    }
    AddScrollBars(element, geometry, opacity);
}

}  // namespace Rml
