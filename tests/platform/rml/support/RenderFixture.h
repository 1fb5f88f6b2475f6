/*
 * Test base that loads one document into a 400 x 300 context drawing into a memory image. Frame
 * clears to opaque black, then updates and renders.
 */
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "MemoryRenderInterface.h"
#include "RmlTestSupport.h"

namespace rmltest
{

// One document drawn into a 400 x 300 memory image, on black.
class RenderTest : public testing::Test
{
protected:
    Rml::ElementDocument* Show(const std::string& style, const std::string& body, const std::string& path = "doc.rml")
    {
        auto* document = rml.Load(
            "<rml><head><style>body { margin: 0; } " + style + "</style></head><body>" + body + "</body></rml>", path);
        document->Show();
        return document;
    }

    void Frame()
    {
        render.Clear({0, 0, 0, 255});
        rml.context->Update();
        rml.context->Render();
    }

    // Declared before rml, so it is built first and destroyed after the context that draws into
    // it.
    MemoryRenderInterface render{400, 300};
    RmlFixture rml{{400, 300}, &render};
};

}  // namespace rmltest
