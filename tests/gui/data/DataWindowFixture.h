#pragma once
// A single-crystal data set with its window in a frame of its own, and the
// look-ups the data-window tests share. The frame goes first, then the data
// set, then the crystal.
#include "diffraction/AtomicStructure.h"
#include "diffraction/DiffractionDataSingleCrystal.h"
#include "gui/WXField.h"
#include "gui/data/WXDiffractionSingleCrystal.h"
#include "gui/data/WXRadiation.h"
#include "support/ConsoleCapture.h"
#include "support/gui/GuiTestTools.h"

#include <gtest/gtest.h>
#include <wx/button.h>
#include <wx/choice.h>
#include <wx/frame.h>
#include <wx/stattext.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

struct DataWindowFrame {
    // With `withCrystal` false the data set has no crystal attached.
    explicit DataWindowFrame(const StructureDefinition& definition = NaCl, bool withCrystal = true)
        : structure(definition), frame(new wxFrame(nullptr, wxID_ANY, "data", wxPoint(0, 0), wxSize(900, 300)))
    {
        ConsoleCapture quiet;
        data = withCrystal ? std::make_unique<Tessera::DiffractionDataSingleCrystal>(*structure.crystal)
                           : std::make_unique<Tessera::DiffractionDataSingleCrystal>();
        window = dynamic_cast<Tessera::WXDiffractionSingleCrystal*>(data->WXCreate(frame));
        frame->Show();
    }
    ~DataWindowFrame()
    {
        frame->Destroy();
        GuiTest::Pump();
    }
    Tessera::WXRadiation* Row() const
    {
        return dynamic_cast<Tessera::WXRadiation*>(data->GetRadiation().WXGetPeer());
    }
    void Command(int id) const { GuiTest::SendCommand(window, wxEVT_MENU, id); }
    void ClickCrystalButton() const
    {
        GuiTest::SendCommand(window->FindWindow(Tessera::ID_SINGLE_CRYSTAL_CRYSTAL_BUTTON), wxEVT_BUTTON,
                             Tessera::ID_SINGLE_CRYSTAL_CRYSTAL_BUTTON);
    }
    std::string CrystalCaption() const
    {
        return window->FindWindow(Tessera::ID_SINGLE_CRYSTAL_CRYSTAL_BUTTON)->GetLabel().utf8_string();
    }

    AtomicStructure structure;
    std::unique_ptr<Tessera::DiffractionDataSingleCrystal> data;
    wxFrame* frame;
    Tessera::WXDiffractionSingleCrystal* window = nullptr;
};

// The fields among the window's children, in the order made.
inline std::vector<Tessera::WXField*> FieldsOf(wxWindow* window)
{
    std::vector<Tessera::WXField*> fields;
    for (wxWindow* child : window->GetChildren()) {
        if (auto* field = dynamic_cast<Tessera::WXField*>(child)) fields.push_back(field);
    }
    return fields;
}

inline std::string LabelOf(wxWindow* field)
{
    for (wxWindow* child : field->GetChildren()) {
        if (auto* label = dynamic_cast<wxStaticText*>(child)) return label->GetLabel().utf8_string();
    }
    return "";
}

// The field with this label, or null.
inline Tessera::WXField* FieldLabelled(wxWindow* window, const std::string& label)
{
    for (Tessera::WXField* field : FieldsOf(window)) {
        if (LabelOf(field) == label) return field;
    }
    return nullptr;
}

// What a field shows: the chosen entry of an option, the text otherwise.
inline std::string ShownValue(wxWindow* field)
{
    if (auto* choice = dynamic_cast<wxChoice*>(GuiTest::FieldControl(field)))
        return choice->GetStringSelection().utf8_string();
    return GuiTest::FieldText(field);
}

// The six values the radiation row shows.
inline std::vector<std::string> RowValues(const DataWindowFrame& f)
{
    std::vector<std::string> values;
    for (Tessera::WXField* field : FieldsOf(f.Row())) values.push_back(ShownValue(field));
    return values;
}

inline std::string Fixed(double value)
{
    char text[64];
    std::snprintf(text, sizeof text, "%f", value);
    return text;
}
