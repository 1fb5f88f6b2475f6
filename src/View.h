#pragma once

#include <string>

namespace Rml
{
class ElementDocument;
}

namespace multiviewer
{

// A screen of the program: one document of the GUI context, loaded from an asset file, shown,
// hidden and updated by the application object. Used on the GUI thread only.
class CView
{
public:
    // Loads the document from the asset file system into the application's GUI context; throws
    // std::runtime_error when it cannot be loaded, since the program cannot show the screen.
    explicit CView(const std::string& path);
    // Unloads the document.
    virtual ~CView();
    CView(const CView&) = delete;
    CView& operator=(const CView&) = delete;

    // Joins the application's shown views, then shows the document and gives it the focus.
    virtual void Show();
    // Hides the document, then leaves the shown views.
    virtual void Hide();
    // Once a GUI turn while shown: advances the recordings.
    virtual void Update();

    Rml::ElementDocument* GetDocument() const { return Document; }

protected:
    Rml::ElementDocument* Document = nullptr;
};

}  // namespace multiviewer
