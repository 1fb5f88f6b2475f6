/*
 * Tests reading documents: a view file read through the test file interface, then expanded and
 * searched; the order of element searches; inner-RML parsing and serialisation; resolving paths
 * against a document's folder; and loading a missing document. ExpandTemplates copies every
 * element marked "template" in place, so the searches see the expanded tree. Each test builds its
 * own RmlFixture, whose in-memory files, logs and context the checks read.
 */
#include <gtest/gtest.h>

#include "FixtureFiles.h"
#include "RmlTestSupport.h"

using namespace rmltest;

namespace
{

// The views' template expansion: each element of class "template" stands data-repeat times.
void ExpandTemplates(Rml::ElementDocument* document)
{
    // Each pass takes the first template still marked, so nested templates inside copies are
    // expanded on later passes.
    Rml::ElementList templates;
    for (;;)
    {
        templates.clear();
        document->GetElementsByClassName(templates, "template");
        if (templates.empty())
            return;
        Rml::Element* element = templates.front();
        // The mark is removed before copying. The copies then come without it, and the loop ends
        // once every template has been handled.
        element->SetClass("template", false);
        // For example, data-repeat 4 runs i from 1 to 3, inserting three copies before the
        // original, four in all. A missing value or 0 makes no copies and only clears the mark.
        int repeat = element->GetAttribute<int>("data-repeat", 0);
        for (int i = 1; i < repeat; ++i)
        {
            Rml::ElementPtr copy = element->Clone();
            copy->SetClassNames(element->GetClassNames());
            // Copies go before the original, which therefore stays last among them.
            element->GetParentNode()->InsertBefore(std::move(copy), element);
        }
    }
}

TEST(RmlParser, ViewDocumentIsReadThroughFileInterfaceAndSearchedAsTheViewsDo)
{
    RmlFixture rml;
    // Makes the stylesheet available from the in-memory files at the path the view document refers
    // to.
    rml.files.files["gui/view/overview.rcss"] = ReadFixture("overview.rcss");
    auto* document = rml.Load(ReadFixture("overview.rml"), "gui/view/overview.rml");
    ASSERT_NE(document, nullptr);
    // The first file opened is the document itself, which shows the load went through the file
    // interface.
    EXPECT_EQ(rml.files.opened.front(), "gui/view/overview.rml");
    EXPECT_EQ(document->GetTitle(), "Overview");
    EXPECT_EQ(document->GetId(), "overview");
    EXPECT_TRUE(document->IsClassSet("hidden"));
    EXPECT_FALSE(document->IsVisible());

    ExpandTemplates(document);
    Rml::ElementList rows, cols, templates;
    document->GetElementsByClassName(rows, "row");
    document->GetElementsByClassName(cols, "col");
    document->GetElementsByClassName(templates, "template");
    // Expects four rows after expansion, with three columns in each.
    EXPECT_EQ(rows.size(), 4u);
    EXPECT_EQ(cols.size(), 12u);  // three in every copy of the row
    EXPECT_TRUE(templates.empty());
    // Expansion must leave only "row" on each copy, with no trace of "template".
    for (auto* row : rows)
        EXPECT_EQ(row->GetClassNames(), "row");

    auto* cell = document->GetElementById("cell3");
    ASSERT_NE(cell, nullptr);
    EXPECT_EQ(cell->GetAttribute<int>("data-slot", -1), 3);
    Rml::ElementList images;
    cell->GetElementsByTagName(images, "img");
    ASSERT_EQ(images.size(), 1u);
    EXPECT_EQ(images[0]->GetAttribute<Rml::String>("src", ""), "video://3");

    Rml::ElementList names;
    document->GetElementsByClassName(names, "name");
    ASSERT_EQ(names.size(), 6u);
    // Inner RML escapes the ampersand again, while the text node holds it unescaped.
    EXPECT_EQ(names[0]->GetInnerRML(), "Source 0 &amp; friends");
    auto* text = dynamic_cast<Rml::ElementText*>(names[0]->GetFirstChild());
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->GetText(), "Source 0 & friends");
    // A clean parse logs nothing at warning level or above.
    EXPECT_EQ(rml.system.CountAtMost(Rml::Log::LT_WARNING), 0u);
}

TEST(RmlParser, SearchesAreBreadthFirstAndExcludeTheElementItself)
{
    RmlFixture rml;
    auto* document = rml.Load(R"(<rml><body><div id="a" class="x"><div id="a1" class="x"><p id="deep" class="x"/></div>
        <p id="a2" class="x"/></div><p id="b" class="x"/></body></rml>)");
    Rml::ElementList found;
    document->GetElementById("a")->GetElementsByClassName(found, "x");
    std::vector<std::string> ids;
    for (auto* e : found)
        ids.push_back(e->GetId());
    // The search looks at a's children a1 and a2 before the grandchild deep, and never at a
    // itself.
    EXPECT_EQ(ids, (std::vector<std::string>{"a1", "a2", "deep"}));

    found.clear();
    document->GetElementsByTagName(found, "p");
    ids.clear();
    for (auto* e : found)
        ids.push_back(e->GetId());
    // "b" is a direct child of the body, so it comes before the deeper "a2" and "deep".
    EXPECT_EQ(ids, (std::vector<std::string>{"b", "a2", "deep"}));
    // Unlike the class search, a lookup by id can return the element it starts from.
    EXPECT_EQ(document->GetElementById("a")->GetElementById("a"), document->GetElementById("a"));
    EXPECT_EQ(document->GetElementById("missing"), nullptr);
}

TEST(RmlParser, InnerRmlRoundTripsElementsAttributesEntitiesAndText)
{
    RmlFixture rml;
    auto* document = rml.Load("<rml><body/></rml>");
    auto div = document->CreateElement("div");
    // Covers named and numeric entities, a self-closing tag and trailing text, which together give
    // three children.
    div->SetInnerRML(R"(<span class="a b" data-i="2">x &lt; y &#x41;&#66;&nbsp;z</span><br/>tail)");
    EXPECT_EQ(div->GetNumChildren(), 3);
    EXPECT_EQ(div->GetFirstChild()->GetTagName(), "span");
    EXPECT_EQ(div->GetFirstChild()->GetAttribute<int>("data-i", 0), 2);
    // "&lt;" is written back escaped, while the numeric references come back as the plain letters
    // A and B.
    EXPECT_EQ(div->GetInnerRML(), "<span class=\"a b\" data-i=\"2\">x &lt; y AB\xC2\xA0z</span><br/>tail");

    auto copy = document->CreateElement("div");
    copy->SetInnerRML(div->GetInnerRML());
    // Parsing the output again must produce the same serialised form.
    EXPECT_EQ(copy->GetInnerRML(), div->GetInnerRML());
    EXPECT_EQ(div->GetFirstChild()->GetOwnerDocument(), document);
}

TEST(RmlParser, PathsInDocumentsResolveAgainstTheDocumentsFolder)
{
    Rml::SystemInterface system;
    // Each case lists a path as written in a document, then what it resolves to against
    // gui/view/overview.rml. A leading slash is taken from the root without the slash; a scheme
    // path is untouched; ".." steps out of the folder and the query string is kept; ".." past the
    // root stops at the root.
    const std::pair<std::string, std::string> cases[] = {
        {"b.rcss", "gui/view/b.rcss"},     {"/gui/img/circle-switch.svg", "gui/img/circle-switch.svg"},
        {"video://3", "video://3"},        {"../img/x.png?w=10&h=20", "gui/img/x.png?w=10&h=20"},
        {"./a/../../../up.png", "up.png"},
    };
    for (const auto& [path, expected] : cases)
    {
        std::string resolved;
        system.JoinPath(resolved, "gui/view/overview.rml", path);
        EXPECT_EQ(resolved, expected) << path;
    }
    std::string resolved;
    // A document path that starts with a slash keeps it in the result.
    system.JoinPath(resolved, "/opt/app/data/doc.rml", "doc.rcss");
    EXPECT_EQ(resolved, "/opt/app/data/doc.rcss");
}

TEST(RmlParser, MissingDocumentIsLoggedAndGivesNull)
{
    RmlFixture rml;
    // The context returns null for a missing file, logs the path and adds no document.
    EXPECT_EQ(rml.context->LoadDocument("gui/view/none.rml"), nullptr);
    EXPECT_TRUE(rml.system.Logged("gui/view/none.rml"));
    EXPECT_EQ(rml.context->GetNumDocuments(), 0);
}

}  // namespace
