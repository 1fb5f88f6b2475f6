#include "GeometryBuilder.h"

#include <algorithm>

#include "../Controls/ElementImage.h"
#include "../Controls/TextContent.h"
#include "../Dom/ElementTreeAccess.h"
#include "../Layout/ScrollBar.h"
#include "../Layout/TextMetrics.h"
#include "../Style/ComputedValues.h"
#include "BoxDecoration.h"
#include "FontEngine.h"
#include "Rml/ElementFormControlInput.h"
#include "Rml/ElementFormControlSelect.h"
#include "TextureCache.h"

namespace Rml
{
namespace
{

// Text of a control on one line, vertically centred in its content box; the caret's x.
float AddControlText(const String& text, const ComputedValues& style, const Box& box, ElementGeometry& geometry,
                     float opacity, size_t caret)
{
    const Vector2f content{box.border[3] + box.padding[3], box.border[0] + box.padding[0]};
    const float line = style.LineHeightPx();
    TextMetrics& metrics = ActiveTextMetrics();
    float half_leading = (line - metrics.Ascent(style.Font()) - metrics.Descent(style.Font())) / 2.0f;
    float baseline = content.y + (box.ContentSize().y - line) / 2.0f + half_leading + metrics.Ascent(style.Font());
    FontEngine::Instance().AddText(geometry, text, style.Font(), {content.x, baseline},
                                   Faded(style.colour, opacity));
    return content.x + metrics.StringWidth(std::string_view(text).substr(0, caret), style.Font());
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
        const TextureCache::Texture& texture = TextureCache::Instance().Get(image->ResolvedSource(), render_interface);
        if (texture.handle)
            geometry.Batch(geometry.under, texture.handle)
                .AddQuad(content_origin, content_origin + box.ContentSize(),
                         Faded(style.image_colour, opacity), {0, 0}, {1, 1});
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
                content_origin.x + metrics.StringWidth(std::string_view(value).substr(0, start), style.Font());
            float right =
                content_origin.x + metrics.StringWidth(std::string_view(value).substr(0, end), style.Font());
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
