#include "GeometryBuilder.h"

#include <algorithm>

#include "../Controls/ElementImage.h"
#include "../Controls/TextContent.h"
#include "../Dom/ElementTreeAccess.h"
#include "../Layout/BoxModel.h"
#include "../Layout/ScrollBar.h"
#include "../Layout/TextMetrics.h"
#include "../Style/ComputedValues.h"
#include "FontEngine.h"
#include "Rml/ElementFormControlInput.h"
#include "Rml/ElementFormControlSelect.h"
#include "TextureCache.h"

namespace Rml
{
namespace
{

Colourb Faded(Colourb colour, float opacity)
{
    colour.alpha = static_cast<byte>(colour.alpha * std::clamp(opacity, 0.0f, 1.0f) + 0.5f);
    return colour;
}

void AddBoxDecoration(const ComputedValues& style, const Box& box, ElementGeometry& geometry, float opacity)
{
    const Vector2f size = box.border_size;
    GeometryBatch& batch = geometry.Batch(geometry.under, 0);
    if (style.background_colour.alpha > 0)
        batch.AddQuad({0, 0}, size, Faded(style.background_colour, opacity));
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

// Text of a control on one line, vertically centred in its content box; the caret's x.
float AddControlText(const String& text, const ComputedValues& style, const Box& box, ElementGeometry& geometry,
                     float opacity, size_t caret)
{
    const float content_x = box.border[3] + box.padding[3];
    FontEngine::Instance().AddText(geometry, text, style.font_size, {content_x, ControlTextBaseline(style, box)},
                                   Faded(style.colour, opacity));
    return content_x + ActiveTextMetrics().StringWidth(std::string_view(text).substr(0, caret), style.font_size);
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
            FontEngine::Instance().AddText(geometry, fragment.text, style.font_size, fragment.baseline,
                                           Faded(style.colour, opacity));
        return;
    }
    if (style.visibility != Visibility::Visible)
        return;
    AddBoxDecoration(style, box, geometry, opacity);

    const Vector2f content_origin{box.border[3] + box.padding[3], box.border[0] + box.padding[0]};
    if (auto* image = dynamic_cast<ElementImage*>(&element))
    {
        const TextureCache::Texture& texture = TextureCache::Instance().Get(image->ResolvedSource(), render_interface);
        if (texture.handle)
            geometry.Batch(geometry.under, texture.handle)
                .AddQuad(content_origin, content_origin + box.ContentSize(),
                         Faded(Colourb(255, 255, 255, 255), opacity), {0, 0}, {1, 1});
    }
    else if (auto* input = dynamic_cast<ElementFormControlInput*>(&element))
    {
        int start = 0, end = 0;
        input->GetSelection(&start, &end, nullptr);
        if (end > start)
        {
            // The selection: a translucent band of the text colour behind the selected text.
            const String value = input->GetValue();
            TextMetrics& metrics = ActiveTextMetrics();
            float left =
                content_origin.x + metrics.StringWidth(std::string_view(value).substr(0, start), style.font_size);
            float right =
                content_origin.x + metrics.StringWidth(std::string_view(value).substr(0, end), style.font_size);
            Colourb band = style.colour;
            band.alpha = static_cast<byte>(band.alpha / 3);
            geometry.Batch(geometry.under, 0)
                .AddQuad({left, content_origin.y}, {right, content_origin.y + box.ContentSize().y},
                         Faded(band, opacity));
        }
        float caret_x = AddControlText(input->GetValue(), style, box, geometry, opacity,
                                       static_cast<size_t>(input->GetCaretIndex()));
        geometry.has_caret = input->IsPseudoClassSet("focus") && !input->IsDisabled();
        geometry.caret_shown = input->IsCaretVisible(now);
        if (geometry.caret_shown)
            geometry.Batch(geometry.over, 0)
                .AddQuad({caret_x, content_origin.y}, {caret_x + 1.0f, content_origin.y + box.ContentSize().y},
                         Faded(style.colour, opacity));
    }
    else if (auto* select = dynamic_cast<ElementFormControlSelect*>(&element))
    {
        Element* option = select->GetOption(select->GetSelection());
        AddControlText(option ? TextContent(*option) : String(), style, box, geometry, opacity, 0);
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
