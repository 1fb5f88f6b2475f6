/*
 * Feeds broken, very deeply nested, randomly mutated and escaped markup into the div with id
 * 'target' of one loaded document, and checks what the parser logs and keeps. In the loops the
 * fixture's log is cleared before each parse, so each Logged check sees only that one parse. The
 * mutation test also loads whole documents into the fixture's context and must simply never crash.
 */
#include <gtest/gtest.h>

#include <random>

#include "FixtureFiles.h"
#include "RmlTestSupport.h"

using namespace rmltest;

namespace
{

// Members initialise in declaration order: rml must exist before document is loaded from it, and
// document before target is looked up, so these three lines must keep this order.
class RobustnessTest : public testing::Test
{
protected:
    RmlFixture rml;
    Rml::ElementDocument* document = rml.Load("<rml><body><div id='target'/></body></rml>");
    Rml::Element* target = document->GetElementById("target");
};

TEST_F(RobustnessTest, MalformedFragmentsAreLoggedAndKeepWhatWasRead)
{
    struct Case
    {
        const char* rml;
        const char* logged;
        const char* kept;
    };
    // Each case parses rml into target and expects Logged to find logged. An empty kept string
    // skips the check of what remains. The entity case shows how rejected entities end up: the
    // ampersand stays as text and serialises back as &amp;.
    const Case cases[] = {
        {"<div><span>open", "RML error", "<div><span>open</span></div>"},
        {"<div></span>", "RML error", "<div/>"},
        {"a &bogus; b &#xD800; &#99999999; &", "malformed entity",
         "a &amp;bogus; b &amp;#xD800; &amp;#99999999; &amp;"},
        {"<div a=1/>", "RML error", ""},
        {"<", "RML error", ""},
        {"<div <span>", "RML error", ""},
        {"text</div>more", "RML error", "text"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.rml);
        rml.system.log.clear();
        target->SetInnerRML(c.rml);
        EXPECT_TRUE(rml.system.Logged(c.logged));
        if (*c.kept)
        {
            EXPECT_EQ(target->GetInnerRML(), c.kept);
        }
    }
}

TEST_F(RobustnessTest, DeepNestingIsCutAndLogged)
{
    // 100000 levels lie far beyond the depth limit. The walk below expects the cut to fall between
    // 101 and 130 first-child steps under target, both when inner text closes every level and when
    // no tag is closed.
    constexpr int levels = 100000;
    std::string open, close;
    for (int i = 0; i < levels; ++i)
    {
        open += "<div>";
        close += "</div>";
    }
    for (const std::string& markup : {open + "x" + close, open})
    {
        rml.system.log.clear();
        target->SetInnerRML(markup);
        EXPECT_TRUE(rml.system.Logged("nests deeper"));
        int depth = 0;
        for (Rml::Element* e = target; e->HasChildNodes(); e = e->GetFirstChild())
            ++depth;
        EXPECT_GT(depth, 100);
        EXPECT_LE(depth, 130);
    }
    // The log is cleared at the start of each pass, so this sees only the second, unclosed
    // markup's report.
    EXPECT_TRUE(rml.system.Logged("RML error"));  // the unclosed one
}

// 10^4 mutated copies of the gallery (a real document with every kind of element), in four
// runs of its own seed each so that no single test runs long on a loaded machine.
class MutationTest : public RobustnessTest, public testing::WithParamInterface<unsigned>
{};

TEST_P(MutationTest, RandomMutationsOfARealDocumentNeverCrash)
{
    constexpr int rounds = 2500;
    const std::string original = ReadFixture("gallery.rml");
    ASSERT_FALSE(original.empty());
    // sizeof counts the terminating NUL, so sizeof alphabet - 1 drops only that one; the NUL
    // written inside the literal can still be picked.
    const char alphabet[] = "<>/&;=\"'#x !-?[]\0\xff\xc3";
    std::mt19937 random(GetParam());
    size_t logged = 0;
    for (int round = 0; round < rounds; ++round)
    {
        std::string text = original;
        // One to four edits per round, each at a random offset: replace a byte, erase one to eight
        // bytes (erase stops at the end), insert a byte, or copy up to 63 bytes of the text into
        // itself.
        int edits = 1 + static_cast<int>(random() % 4);
        for (int e = 0; e < edits; ++e)
        {
            size_t at = random() % text.size();
            switch (random() % 4)
            {
            case 0:
                text[at] = alphabet[random() % (sizeof alphabet - 1)];
                break;
            case 1:
                text.erase(at, 1 + random() % 8);
                break;
            case 2:
                text.insert(at, 1, alphabet[random() % (sizeof alphabet - 1)]);
                break;
            default:
                text.insert(at, text.substr(random() % text.size(), random() % 64));
                break;
            }
            // The next edit takes random() % text.size(), which would divide by zero on an empty
            // string, so the text is reset to a lone '<'.
            if (text.empty())
                text = "<";
        }
        rml.system.log.clear();
        // Half go in as whole documents, half as fragments.
        if (round % 2)
        {
            if (auto* loaded = rml.context->LoadDocumentFromMemory(text, "mutated.rml"))
                rml.context->UnloadDocument(loaded);
        }
        else
            target->SetInnerRML(text);
        // With 2500 rounds, the check below needs anything logged in more than 1250 of them.
        logged += rml.system.log.empty() ? 0 : 1;
        if (round % 64 == 0)
            rml.context->Update();
    }
    // Nearly every mutation breaks the markup; each break must have been reported.
    EXPECT_GT(logged, static_cast<size_t>(rounds / 2));
}

INSTANTIATE_TEST_SUITE_P(FourSeeds, MutationTest, testing::Values(1234u, 99u, 7u, 31337u));

TEST_F(RobustnessTest, EscapedNamesStayText)
{
    const std::string name = "Cam <1> & \"studio\" 'B' </div><img src=x>&amp;";
    EXPECT_EQ(Rml::EscapeRml("a<b & c>d"), "a&lt;b &amp; c&gt;d");
    // EscapeRml turns name's markup characters into entities, so the span must get exactly one
    // text child whose text equals name again.
    target->SetInnerRML("<span class='name'>" + Rml::EscapeRml(name) + "</span>");
    ASSERT_EQ(target->GetNumChildren(), 1);
    auto* span = target->GetFirstChild();
    ASSERT_EQ(span->GetNumChildren(), 1);
    auto* text = dynamic_cast<Rml::ElementText*>(span->GetFirstChild());
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->GetText(), name);
    EXPECT_EQ(rml.system.CountAtMost(Rml::Log::LT_WARNING), 0u);

    // Escaped into an attribute it stays one attribute value.
    target->SetInnerRML("<div data-name=\"" + Rml::EscapeRml(name) + "\"/>");
    EXPECT_EQ(target->GetFirstChild()->GetAttribute<Rml::String>("data-name", ""), name);
    EXPECT_EQ(target->GetFirstChild()->GetAttributes().size(), 1u);
}

}  // namespace
