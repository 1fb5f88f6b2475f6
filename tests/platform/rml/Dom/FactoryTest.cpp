/*
 * Tests that a custom instancer registered for the "switch" tag runs whenever the library creates
 * such an element: when parsing a document, in CreateElement, in Clone, and in SetInnerRML.
 * SwitchInstancer builds each element from the plain instancer, adds an img child and registers
 * itself as that element's click listener. Clicks then toggle class "on". ExpectOneWorkingSwitch
 * checks the child and that a click flips the class.
 */
#include <gtest/gtest.h>

#include "RmlTestSupport.h"

using namespace rmltest;

namespace
{

// Like the program's check/switch instancer: a plain element with an image child, toggling
// class "on" when clicked.
class SwitchInstancer : public Rml::ElementInstancerElement, public Rml::EventListener
{
public:
    // Counts the elements this instancer has built. Clones are counted too.
    int made = 0;

    Rml::ElementPtr InstanceElement(Rml::Element* parent, const Rml::String& tag,
                                    const Rml::XMLAttributes& attributes) override
    {
        ++made;
        // The base instancer builds a plain element with the parsed attributes, such as the class
        // "big" that the first test checks.
        Rml::ElementPtr element = ElementInstancerElement::InstanceElement(parent, tag, attributes);
        // The instancer is the listener for every switch it builds, so it must outlive all of
        // them.
        element->AddEventListener("click", this);
        // The img is made through the factory and appended here, so each switch starts with
        // exactly one child.
        Rml::ElementPtr image = Rml::Factory::InstanceElement(element.get(), "img", "img", {});
        image->SetAttribute("src", "/gui/img/circle-switch.svg");
        element->AppendChild(std::move(image));
        return element;
    }

    void ProcessEvent(Rml::Event& event) override
    {
        Rml::Element* element = event.GetCurrentElement();
        // Toggles "on" on the element whose listener runs, which is the switch itself.
        element->SetClass("on", !element->IsClassSet("on"));
    }
};

class FactoryTest : public testing::Test
{
protected:
    // Registration happens before rml is constructed, so documents loaded in the tests already see
    // it. The destructor unregisters it.
    FactoryTest() { Rml::Factory::RegisterElementInstancer("switch", &instancer); }
    ~FactoryTest() override { Rml::Factory::RegisterElementInstancer("switch", nullptr); }

    void ExpectOneWorkingSwitch(Rml::Element* element)
    {
        ASSERT_NE(element, nullptr);
        ASSERT_EQ(element->GetNumChildren(), 1);
        EXPECT_EQ(element->GetFirstChild()->GetTagName(), "img");
        EXPECT_EQ(element->GetFirstChild()->GetAttribute<Rml::String>("src", ""), "/gui/img/circle-switch.svg");
        bool was_on = element->IsClassSet("on");
        element->Click();
        // The click passes through the switch's own listener, so the class must flip either way.
        EXPECT_NE(element->IsClassSet("on"), was_on);
    }

    SwitchInstancer instancer;
    // Declared after instancer, so the context and its elements are destroyed before the instancer
    // they listen to.
    RmlFixture rml;
};

TEST_F(FactoryTest, CustomInstancerRunsForParserCreateElementAndClone)
{
    auto* document = rml.Load(R"(<rml><body><div id="box"><switch id="parsed" class="big"/></div></body></rml>)");
    auto* parsed = document->GetElementById("parsed");
    EXPECT_TRUE(parsed->IsClassSet("big"));
    ExpectOneWorkingSwitch(parsed);

    auto* created = document->AppendChild(document->CreateElement("switch"));
    ExpectOneWorkingSwitch(created);

    // Clone goes through the instancer again rather than copying the child tree alone. A switch
    // with a second img would fail the one-child check.
    auto* clone = document->AppendChild(parsed->Clone());
    ExpectOneWorkingSwitch(clone);
    EXPECT_TRUE(clone->IsClassSet("big"));

    auto* box_copy = document->AppendChild(document->GetElementById("box")->Clone());
    ExpectOneWorkingSwitch(box_copy->GetFirstChild());
    // Four builds: the parsed switch, the created one, its clone, and the switch inside the cloned
    // box.
    EXPECT_EQ(instancer.made, 4);
}

TEST_F(FactoryTest, InnerRmlGoesThroughTheFactory)
{
    auto* document = rml.Load("<rml><body/></rml>");
    // Elements parsed from inner RML also pass through the registered instancer.
    document->SetInnerRML("<switch/><switch/>");
    ASSERT_EQ(document->GetNumChildren(), 2);
    ExpectOneWorkingSwitch(document->GetChild(1));
}

}  // namespace
