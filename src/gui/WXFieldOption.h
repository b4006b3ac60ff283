#pragma once
// The field of one option: a choice over the option's choice names, set at once.
#include "gui/WXField.h"

class wxChoice;

namespace Tessera {

class RefObjOpt;

class WXFieldOption : public WXField {
public:
    WXFieldOption(wxWindow* parent, int fieldId, RefObjOpt* option);
    // Makes the option forget this field when it is the option's window.
    ~WXFieldOption() override;

    // Any thread; the owner's refresh writes the control.
    void ReadModel() override;
    void RefreshControls() override;
    void RestorePrevious() override;
    // Choices act at once: nothing to commit.
    void CommitInput() override {}

protected:
    void OnChoice(wxCommandEvent& event);

private:
    long cachedChoice;
    long previousChoice;
    RefObjOpt* option;
    wxChoice* choiceCtrl;

    wxDECLARE_EVENT_TABLE();
};

} // namespace Tessera
