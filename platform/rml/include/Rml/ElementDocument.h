#pragma once

#include "Rml/Element.h"

namespace Rml
{

enum class ModalFlag
{
    None,
    Modal,
    Keep
};

enum class FocusFlag
{
    None,
    Document,
    Keep,
    Auto
};

class StyleSheet;

// The body of a loaded document: it holds the document's elements and style sheet, and takes
// classes like any element. Hidden when loaded.
class ElementDocument : public Element
{
public:
    explicit ElementDocument(const String& tag);
    ~ElementDocument() override;

    const String& GetTitle() const { return title_; }
    const String& GetSourceURL() const { return source_url_; }

    // Shows the document; FocusFlag::Auto and Document focus it and raise it above the others.
    void Show(ModalFlag modal_flag = ModalFlag::None, FocusFlag focus_flag = FocusFlag::Auto);
    void Hide();
    // Unloads the document from its context (destroyed at the context's next update).
    void Close();
    void PullToFront();
    void PushToBack();
    bool IsModal() const { return modal_; }

    // Elements made for this document (not yet inserted): the caller owns them.
    ElementPtr CreateElement(const String& name);
    ElementPtr CreateTextNode(const String& text);

private:
    friend class Context;
    friend class DocumentParser;
    friend class ElementTreeAccess;

    Context* context_ = nullptr;
    String title_;
    String source_url_;
    bool modal_ = false;
    bool shown_ = false;
    std::shared_ptr<StyleSheet> style_sheet_;
};

}  // namespace Rml
