/*
 * Installs a cascade of the program's data folder and the GUI test documents as the virtual file
 * system, then builds the GUI context on the test window. TearDown undoes both steps in reverse
 * order.
 */
#include "ThemeDocumentFixture.h"

#include "CascadingVfs.h"
#include "FileSystemVfs.h"
#include "Rocket.h"

#include <string>
#include <vector>

using namespace multiviewer;

CThemeDocumentTest::CThemeDocumentTest() = default;
CThemeDocumentTest::~CThemeDocumentTest() = default;

void CThemeDocumentTest::SetUp()
{
    CGlTest::SetUp();
    m_data = std::make_unique<CFileSystemVfs>(std::string(MV_DATA_FOLDER) + "/");
    m_documents = std::make_unique<CFileSystemVfs>(std::string(MV_GUI_TEST_DATA) + "/");
    // The cascade is given raw pointers, so m_data and m_documents must outlive it. Both are
    // members kept for the fixture's lifetime.
    auto cascade = std::make_unique<CCascadingVfs>();
    cascade->Add(m_data.get());
    cascade->Add(m_documents.get());
    m_previous = CVirtualFileSystem::ExchangeInstance(std::move(cascade));
    // Built after the cascade is installed, so the context exists only while the test file system
    // is in place.
    m_rocket =
        std::make_unique<CRocket>(Window(), std::vector<FontFaceEntry>{{"gui/font/Lato-Bold.ttf", true}}, nullptr);
}

void CThemeDocumentTest::TearDown()
{
    // The context goes before the previous file system is restored.
    m_rocket.reset();
    CVirtualFileSystem::ExchangeInstance(std::move(m_previous));
}
