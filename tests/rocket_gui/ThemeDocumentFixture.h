#pragma once

#include "GuiTestContext.h"

#include <memory>

namespace multiviewer
{
class CRocket;
class CVirtualFileSystem;
}  // namespace multiviewer

// Base of tests of the base theme's controls in documents of the test data: the program's data
// folder with the test documents over it as the virtual file system, and a GUI context with the
// bold face of the program's font drawing into the shared test window.
class CThemeDocumentTest : public CGlTest
{
protected:
    CThemeDocumentTest();
    ~CThemeDocumentTest() override;

    void SetUp() override;
    // Ends the context and gives the file system that was there back.
    void TearDown() override;

    std::unique_ptr<multiviewer::CRocket> m_rocket;

private:
    std::unique_ptr<multiviewer::CVirtualFileSystem> m_data;
    std::unique_ptr<multiviewer::CVirtualFileSystem> m_documents;
    std::unique_ptr<multiviewer::CVirtualFileSystem> m_previous;
};
