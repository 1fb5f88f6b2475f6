/*
 * Builds a test view from test/dialog-host.rml that owns the settings dialog and the
 * synchronized-recording dialog. It registers the document's opening and stop buttons with them
 * and updates both dialogs after the view on each update. The dialogs reach back through the
 * adapter: the slot named by the last PlaceDialog is the one read and written, and applies and
 * refreshes are counted for the tests to check.
 */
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
    m_settingsDialog = std::make_unique<CModalEditVevizerorer>(this, m_dialogHosts.Settings());
    // Each element of class btn-menu opens the settings dialog.
    m_settingsDialog->RegisterOpenButtons(ElementsOfClass(*Document, "btn-menu"));
    m_recordingDialog = std::make_unique<CModalSynchronizedRecording>(this, m_dialogHosts.Recording());
    m_recordingDialog->RegisterButtons(ElementsOfClass(*Document, "btn-synchronized-record"),
                                       ElementsOfClass(*Document, "btn-synchronized-record-stop"));
}

void CDialogHostView::Update()
{
    CView::Update();
    // The view updates first, then the settings dialog, then the recording dialog.
    m_settingsDialog->Update();
    m_recordingDialog->Update();
}

VevizerorSettings& CDialogHostView::DialogSettings()
{
    // m_slot is 0 until a dialog is placed, so before that slot 0 is edited.
    return AppInstance->GetVevizerorSettings(m_slot);
}

void CDialogHostView::ApplyDialogSettings(const VevizerorSettings& settings)
{
    // Counted even when the settings equal what the slot already holds.
    ++m_applyCount;
    AppInstance->SetVevizeror(m_slot, settings);
}

float CDialogHostView::DialogLeft()
{
    return SettingsDialogLeft(*this);
}

}  // namespace multiviewer
