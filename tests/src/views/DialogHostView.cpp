#include "DialogHostView.h"

#include <Rml/Element.h>
#include <Rml/ElementDocument.h>

#include "App.h"
#include "VevizerorSettings.h"

namespace multiviewer
{

namespace
{

Rml::ElementList ElementsOfClass(Rml::ElementDocument& document, const char* className)
{
    Rml::ElementList elements;
    document.GetElementsByClassName(elements, className);
    return elements;
}

}  // namespace

CDialogHostView::CDialogHostView(bool fullscreen)
    : CView("test/dialog-host.rml"), m_fullscreen(fullscreen)
{
    m_settingsDialog = std::make_unique<CModalEditVevizerorer>(this, &m_settingsHost);
    m_settingsDialog->RegisterOpenButtons(ElementsOfClass(*Document, "btn-menu"));
    m_recordingDialog = std::make_unique<CModalSynchronizedRecording>(this, &m_recordingHost);
    m_recordingDialog->RegisterButtons(ElementsOfClass(*Document, "btn-synchronized-record"),
                                       ElementsOfClass(*Document, "btn-synchronized-record-stop"));
}

void CDialogHostView::Update()
{
    CView::Update();
    m_settingsDialog->Update();
    m_recordingDialog->Update();
}

VevizerorSettings* CDialogHostView::SettingsHost::GetSettings()
{
    return &AppInstance->GetVevizerorSettings(View.m_slot);
}

void CDialogHostView::SettingsHost::ApplySettings(const VevizerorSettings& settings)
{
    ++View.m_applyCount;
    AppInstance->SetVevizeror(View.m_slot, settings);
}

void CDialogHostView::SettingsHost::PlaceModal(Rml::Element*, int slot)
{
    View.m_slot = slot;
}

void CDialogHostView::SettingsHost::Refresh()
{
    ++View.m_refreshCount;
}

float CDialogHostView::SettingsHost::GetModalLeft()
{
    return View.GetElementById("modal-edit-multiviewer")->GetAbsoluteLeft();
}

VevizerorSettings& CDialogHostView::RecordingHost::GetSettings()
{
    return AppInstance->GetVevizerorSettings(View.m_slot);
}

void CDialogHostView::RecordingHost::PlaceModal(Rml::Element*, int slot)
{
    View.m_slot = slot;
}

bool CDialogHostView::RecordingHost::IsFullscreen()
{
    return View.m_fullscreen;
}

}  // namespace multiviewer
