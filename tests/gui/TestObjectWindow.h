#pragma once
// A top object window for the window tests, built the way the object windows
// are: its fields in a child list, ReadModel copies under the cache guard and
// then refreshes at once on the GUI thread or posts one refresh request, which
// its own table handles.
#include "gui/DisplayCacheGuard.h"
#include "gui/WXCrystObjBasic.h"
#include "gui/WXCrystObjBasicList.h"
#include "gui/WindowIds.h"
#include "support/gui/GuiTestTools.h"

#include <wx/frame.h>
#include <wx/sizer.h>
#include <wx/weakref.h>

#include <atomic>
#include <functional>

class TestObjectWindow : public Tessera::WXCrystObjBasic {
public:
    explicit TestObjectWindow(wxWindow* parent)
        : WXCrystObjBasic(parent), sizer_(new wxBoxSizer(wxVERTICAL))
    {
        SetSizer(sizer_);
        Bind(wxEVT_UPDATE_UI, &TestObjectWindow::OnRefreshRequest, this, Tessera::ID_REFRESH_REQUEST);
    }
    ~TestObjectWindow() override
    {
        if (onDestroy) onDestroy();
    }

    // Adds a field made inside this window to the list and the sizer.
    template <class Field>
    Field* AddField(Field* field)
    {
        children_.Add(field);
        sizer_->Add(field);
        return field;
    }

    void ReadModel() override
    {
        {
            const Tessera::DisplayCacheGuard guard;
            children_.ReadModel();
        }
        RefreshNowOrPost();
    }
    void RefreshControls() override
    {
        children_.RefreshControls();
        Layout();
    }

    int RefreshRequests() const { return refreshRequests_; }
    // Called from the destructor (for windows that tell their model object).
    std::function<void()> onDestroy;

private:
    void OnRefreshRequest(wxUpdateUIEvent&)
    {
        ++refreshRequests_;
        RefreshControls();
    }

    wxBoxSizer* sizer_;
    Tessera::WXCrystObjBasicList children_;
    int refreshRequests_ = 0;
};

// A shown frame holding one TestObjectWindow, destroyed with the scope (after
// the model values declared before it, which its fields read until then).
struct TestFrame {
    TestFrame() : frame(new wxFrame(nullptr, wxID_ANY, "test")), window(new TestObjectWindow(frame))
    {
        frame->Show();
    }
    ~TestFrame()
    {
        if (!alive) return;
        alive->Destroy();
        GuiTest::Pump();
    }
    TestFrame(const TestFrame&) = delete;
    TestFrame& operator=(const TestFrame&) = delete;

    wxFrame* frame;
    TestObjectWindow* window;

private:
    wxWeakRef<wxFrame> alive{frame};
};
