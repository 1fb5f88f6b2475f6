#pragma once

#include <string>

#include "View.h"

namespace multiviewer
{

// The dialog in which the six multiview slots are saved under a session name, a saved session is
// loaded into the slots and saved sessions are deleted. Shown over the screen in front without
// becoming the current screen; opened in save mode or in load mode (the name input disabled, a
// delete icon on every row). Used on the GUI thread only.
class CViewSessionManager : public CView
{
public:
    CViewSessionManager();
    // Releases the row and icon listeners; each goes with the last element it is attached to.
    ~CViewSessionManager() override;

    void ShowSave();
    void ShowLoad();
    // Empties the name input, lists the sessions and shows the dialog with the input focused.
    void Show() override;
    void Hide() override;

    // One row per saved session, in the order the settings list them.
    void UpdateSessionList();
    void DeleteSession(const std::string& name);
    // Puts the session's multiviews into the slots from the first on; "" on success, else the
    // error text, with no slot changed.
    static std::string LoadSession(const std::string& name);

    bool IsLoadMode() const { return m_loadMode; }

private:
    void OnRowClick(Rml::Event& event);
    void OnRowDoubleClick(Rml::Event& event);
    // Click on a delete icon: deletes its row's session, after a question unless Shift is held.
    // A double-click on the icon goes no further either.
    void ConfirmDeleteSession(Rml::Event& event);
    void SaveOrLoad(Rml::Event& event);
    void OnCancelClick(Rml::Event& event);
    void OnKeyUp(Rml::Event& event);
    void ShowMode(bool load);
    // Marks the row of that name as the chosen one.
    void SelectRow(const std::string& name);

    // Set by ShowSave and ShowLoad: what the action button does.
    bool m_loadMode = false;
    // Kept by this view as well as by the rows and icons they are attached to, so rebuilding the
    // list never frees them.
    CEventListener::Pinned RowClickListener;
    CEventListener::Pinned RowDoubleClickListener;
    CEventListener::Pinned DeleteClickListener;
};

}  // namespace multiviewer
