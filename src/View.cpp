#include "View.h"

#include <Rml/Context.h>
#include <Rml/ElementDocument.h>

#include <stdexcept>

#include "App.h"
#include "RecordingHandler.h"
#include "Rocket.h"

namespace multiviewer
{

CView::CView(const std::string& path)
{
    Document = AppInstance->GetRocket()->GetContext()->LoadDocument(path);
    if (!Document)
        throw std::runtime_error("The screen document " + path + " could not be loaded");
}

CView::~CView()
{
    Document->GetContext()->UnloadDocument(Document);
}

void CView::Show()
{
    AppInstance->AddShownView(this);
    Document->Show(Rml::ModalFlag::None, Rml::FocusFlag::Auto);
}

void CView::Hide()
{
    Document->Hide();
    AppInstance->RemoveShownView(this);
}

void CView::Update()
{
    CRecordingHandler::Instance()->Tick();
}

}  // namespace multiviewer
