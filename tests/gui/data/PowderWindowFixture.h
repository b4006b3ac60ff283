#pragma once
// A powder pattern shown in its window inside a frame, with the helpers the
// powder window tests share: sending its commands, answering its prompts and
// finding its fields by label.
#include "diffraction/AtomicStructure.h"
#include "diffraction/PowderPattern.h"
#include "diffraction/PowderPatternDiffraction.h"
#include "gui/WXField.h"
#include "gui/data/WXPowderPatternGraph.h"
#include "gui/data/WXPowderPattern.h"
#include "model/Crystal.h"
#include "support/gui/GuiTestTools.h"
#include "support/gui/ScriptedPrompts.h"

#include <gtest/gtest.h>
#include <wx/filedlg.h>
#include <wx/frame.h>
#include <wx/stattext.h>

#include <functional>
#include <string>
#include <vector>

namespace PowderWindowTest {

// Every descendant of `root` (depth first) for which `match` holds.
inline void Collect(wxWindow* root, const std::function<bool(wxWindow*)>& match,
                    std::vector<wxWindow*>& found)
{
    for (wxWindow* child : root->GetChildren()) {
        if (match(child)) found.push_back(child);
        Collect(child, match, found);
    }
}

// The field under `root` whose label reads `label`, or null.
inline wxWindow* FieldLabelled(wxWindow* root, const std::string& label)
{
    std::vector<wxWindow*> found;
    Collect(root, [&](wxWindow* w) {
        auto* text = dynamic_cast<wxStaticText*>(w);
        return text != nullptr && text->GetLabel() == label && dynamic_cast<Tessera::WXField*>(w->GetParent());
    }, found);
    return found.empty() ? nullptr : found.front()->GetParent();
}

inline std::string FieldValue(wxWindow* root, const std::string& label)
{
    wxWindow* field = FieldLabelled(root, label);
    return field == nullptr ? "<no field " + label + ">" : GuiTest::FieldText(field);
}

// The windows under `root` of type W.
template <class W>
std::vector<W*> WindowsOf(wxWindow* root)
{
    std::vector<wxWindow*> found;
    Collect(root, [](wxWindow* w) { return dynamic_cast<W*>(w) != nullptr; }, found);
    std::vector<W*> typed;
    for (wxWindow* w : found) typed.push_back(dynamic_cast<W*>(w));
    return typed;
}

// The chooser's entries over the crystals now registered.
inline std::vector<std::string> CrystalEntries()
{
    std::vector<std::string> entries;
    for (const Tessera::Crystal* crystal : Tessera::CrystalRegistry().Snapshot())
        entries.push_back("Crystal:" + crystal->GetName());
    return entries;
}

inline int CrystalIndex(const Tessera::Crystal& crystal)
{
    const auto members = Tessera::CrystalRegistry().Snapshot();
    for (std::size_t i = 0; i < members.size(); ++i)
        if (members[i] == &crystal) return int(i);
    return -1;
}

constexpr long OpenFile = wxFD_OPEN | wxFD_FILE_MUST_EXIST;
constexpr long SaveFile = wxFD_SAVE | wxFD_OVERWRITE_PROMPT;

class PowderWindow : public ::testing::Test {
protected:
    void SetUp() override
    {
        frame = new wxFrame(nullptr, wxID_ANY, "powder", wxDefaultPosition, wxSize(1000, 800));
        pattern = new Tessera::PowderPattern;
        window = dynamic_cast<Tessera::WXPowderPattern*>(pattern->WXCreate(frame));
        ASSERT_NE(window, nullptr);
        frame->Show();
        GuiTest::Pump();
    }
    void TearDown() override
    {
        delete pattern;
        frame->Destroy();
        GuiTest::Pump();
    }

    void Command(int id) { GuiTest::SendCommand(window, wxEVT_MENU, id); }

    // The simulation with the given answers.
    void Simulate(const std::string& min, const std::string& max, const std::string& count)
    {
        ScriptedPrompts prompts;
        prompts.ExpectText("2Theta Min", "Enter minimum 2Theta (degrees)", "0", min)
            .ExpectText("2Theta Max", "Enter maximum 2Theta (degrees)", "100", max)
            .ExpectText("Number of points", "Enter the number of points", "1000", count);
        Command(Tessera::ID_POWDER_MENU_SIMULATE);
    }

    // "Add Crystalline Phase" choosing `crystal`; the new phase.
    Tessera::PowderPatternDiffraction* AddPhase(Tessera::Crystal& crystal)
    {
        ScriptedPrompts prompts;
        prompts.ExpectChoice("Choose a Crystal Structure:", "Choose", CrystalEntries(), CrystalIndex(crystal));
        const long before = pattern->GetComponents().GetCount();
        Command(Tessera::ID_POWDER_MENU_ADD_PHASE);
        if (pattern->GetComponents().GetCount() != before + 1) return nullptr;
        return dynamic_cast<Tessera::PowderPatternDiffraction*>(pattern->GetComponents().Get(before));
    }

    // NaCl under Cu Kalpha1 on the default simulation grid, prepared by a
    // refresh of the window.
    Tessera::PowderPatternDiffraction* SimulateNaCl()
    {
        Command(99);
        Simulate("0", "100", "1000");
        Tessera::PowderPatternDiffraction* phase = AddPhase(*nacl.crystal);
        window->ReadModel();
        return phase;
    }

    Tessera::WXPowderPatternGraph* OpenPlot()
    {
        Command(Tessera::ID_POWDER_MENU_GRAPH);
        return dynamic_cast<Tessera::WXPowderPatternGraph*>(window->GetGraph());
    }

    AtomicStructure nacl{NaCl};
    wxFrame* frame = nullptr;
    Tessera::PowderPattern* pattern = nullptr;
    Tessera::WXPowderPattern* window = nullptr;
};

} // namespace PowderWindowTest
