/*
 * Turns RML text into elements using pugixml and the element factory. Load parses the buffer and
 * logs any error with its offset. ParseDocument then reads the head of the <rml> root (the title,
 * style blocks and linked sheets, all into one new StyleSheet) and its body. ParseFragment instead
 * appends a parsed fragment under an existing element. A TreeBuilder walks the XML nodes
 * recursively and decodes entities in text and attribute values itself. It remembers bad entities
 * and excess depth, and logs each problem once, when it is destroyed at the end of the parse.
 */
#include "RmlParser.h"

#include <pugixml.hpp>

#include "ElementTreeAccess.h"
#include "../Core/Globals.h"
#include "../Style/StyleSheet.h"
#include "Rml/Core.h"
#include "RmlEntities.h"
#include "Rml/Factory.h"
#include "Rml/Log.h"

namespace Rml
{
namespace
{

// Entities are decoded here rather than by pugixml so that bad ones are reported and &nbsp;
// is known.
constexpr unsigned parse_options = pugi::parse_cdata | pugi::parse_wconv_attribute | pugi::parse_eol;

class TreeBuilder
{
public:
    // Keeps a reference to source, so the string must outlive the builder.
    TreeBuilder(const String& source) : source_(source) {}

    ~TreeBuilder()
    {
        if (bad_entity_)
            Log::Message(Log::LT_WARNING, "RML in %s has malformed entity references, kept as text", source_.c_str());
        if (too_deep_)
            Log::Message(Log::LT_ERROR, "RML in %s nests deeper than %d levels; the deeper content was dropped",
                         source_.c_str(), RmlParser::max_depth);
    }

    XMLAttributes Attributes(const pugi::xml_node& node)
    {
        XMLAttributes attributes;
        // Every attribute value is entity-decoded; a decoding problem only sets the flag.
        for (const pugi::xml_attribute& attribute : node.attributes())
            attributes[attribute.name()] = DecodeEntities(attribute.value(), bad_entity_);
        return attributes;
    }

    void AppendChildren(Element& parent, const pugi::xml_node& node, int depth)
    {
        // The body's children come in at depth 1, so a call at depth 129 stops. Elements up to 128
        // levels below the body are built.
        if (depth > RmlParser::max_depth)
        {
            too_deep_ = true;
            return;
        }
        for (const pugi::xml_node& child : node.children())
            switch (child.type())
            {
            // Plain text is entity-decoded, while CDATA content is taken literally. Comments and
            // other node kinds fall to the default case and are skipped.
            case pugi::node_pcdata:
                parent.AppendChild(Factory::InstanceTextElement(DecodeEntities(child.value(), bad_entity_)));
                break;
            case pugi::node_cdata:
                parent.AppendChild(Factory::InstanceTextElement(child.value()));
                break;
            case pugi::node_element:
                // The XML name serves as both the instancer name and the tag. Children are built
                // only when AppendChild returns an element.
                if (Element* element = parent.AppendChild(
                        Factory::InstanceElement(&parent, child.name(), child.name(), Attributes(child))))
                    AppendChildren(*element, child, depth + 1);
                break;
            default:
                break;
            }
    }

private:
    const String& source_;
    bool bad_entity_ = false;
    bool too_deep_ = false;
};

bool Load(pugi::xml_document& xml, const String& rml, unsigned options, const String& source)
{
    // Parse errors are logged, but what pugixml read up to the error stays in xml, and both
    // callers go on with it.
    pugi::xml_parse_result result = xml.load_buffer(rml.data(), rml.size(), options, pugi::encoding_utf8);
    if (!result)
        Log::Message(Log::LT_ERROR, "RML error in %s at offset %lld: %s", source.c_str(),
                     static_cast<long long>(result.offset), result.description());
    return result;
}

String ResolvePath(const String& document_path, const String& path)
{
    // With no system interface installed, a default-constructed SystemInterface joins the path
    // relative to the document's source.
    static SystemInterface fallback;
    SystemInterface* system = GetSystemInterface();
    String resolved;
    (system ? system : &fallback)->JoinPath(resolved, document_path, path);
    return resolved;
}

// <link type="text/rcss" href="..."/> and <style>...</style>, in document order.
void ReadHeadStyle(const pugi::xml_node& item, const String& source, StyleSheet& sheet)
{
    String name = item.name();
    if (name == "style")
        sheet.Parse(item.child_value(), source + " <style>");
    else if (name == "link")
    {
        String type = item.attribute("type").value();
        // A link with no type, or with an rcss or css type, is read. Any other type is skipped
        // without a log message.
        if (!type.empty() && type != "text/rcss" && type != "text/css")
            return;
        String path = ResolvePath(source, item.attribute("href").value());
        String text;
        // A sheet that cannot be loaded is logged and skipped, and the rest of the head is still
        // read.
        if (!ActiveFileInterface().LoadFile(path, text))
        {
            Log::Message(Log::LT_ERROR, "Style sheet %s of %s could not be read", path.c_str(), source.c_str());
            return;
        }
        sheet.Parse(text, path);
    }
}

String TextOf(const pugi::xml_node& node)
{
    // Decoding problems in the title are discarded, so they are not logged.
    bool malformed = false;
    return DecodeEntities(node.child_value(), malformed);
}

}  // namespace

void RmlParser::ParseDocument(ElementDocument& document, const String& rml)
{
    const String& source = document.GetSourceURL();
    pugi::xml_document xml;
    Load(xml, rml, parse_options, source);
    pugi::xml_node root = xml.child("rml");
    if (!root)
    {
        Log::Message(Log::LT_ERROR, "RML document %s has no <rml> element", source.c_str());
        return;
    }
    TreeBuilder builder(source);
    // The sheet is attached to the document before the head is read. Every head style goes into it
    // in the order it appears.
    auto sheet = std::make_shared<StyleSheet>();
    ElementTreeAccess::DocumentSheet(document) = sheet;
    // Only the first <rml> child of the XML document is used. Text between head and body is
    // ignored without a warning, since only element nodes are warned about.
    for (const pugi::xml_node& part : root.children())
    {
        String name = part.name();
        if (name == "head")
        {
            for (const pugi::xml_node& item : part.children())
                if (String(item.name()) == "title")
                    ElementTreeAccess::SetTitle(document, TextOf(item));
                else
                    ReadHeadStyle(item, source, *sheet);
        }
        else if (name == "body")
        {
            // The body's attributes go onto the document element itself, and the body's children
            // are appended to the document.
            document.SetAttributes(builder.Attributes(part));
            builder.AppendChildren(document, part, 1);
        }
        else if (part.type() == pugi::node_element)
            Log::Message(Log::LT_WARNING, "RML document %s: <%s> ignored outside head and body", source.c_str(),
                         name.c_str());
    }
}

void RmlParser::ParseFragment(Element& parent, const String& rml)
{
    // Static so that it outlives the builder's reference to it.
    static const String source = "inner RML";
    pugi::xml_document xml;
    // parse_fragment allows several top-level nodes and bare text. All of them are appended to
    // parent in order.
    Load(xml, rml, parse_options | pugi::parse_fragment, source);
    TreeBuilder builder(source);
    builder.AppendChildren(parent, xml, 1);
}

}  // namespace Rml
