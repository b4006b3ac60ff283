// The generic window of a refinable object: its title line, renaming, the
// refresh protocol from the GUI thread and from a worker, the commands that
// fix, unfix and randomize every parameter, and the XML file of the object.
#include "gui/GuiThread.h"
#include "gui/WXCrystMenuBar.h"
#include "gui/WXFieldRefPar.h"
#include "gui/WXRefinableObj.h"
#include "gui/WindowIds.h"
#include "io/XMLCrystTag.h"
#include "refinable/RefParType.h"
#include "refinable/RefinableObj.h"
#include "support/ConsoleCapture.h"
#include "support/FileText.h"
#include "support/gui/GuiTestTools.h"
#include "support/gui/ScriptedPrompts.h"

#include <gtest/gtest.h>
#include <wx/checkbox.h>
#include <wx/filedlg.h>
#include <wx/frame.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace {

// A small object with one parameter, an optional sub-object and an element
// of its own ("Toy", with its name and value as attributes).
class Toy : public Tessera::RefinableObj {
public:
    // The parameter keeps the address of the member a, so refining or randomizing it changes a
    // directly. The starting 0.25 lies inside the limits 0 and 1.
    explicit Toy(const std::string& name) : RefinableObj(true)
    {
        SetName(name);
        AddParameter(Tessera::RefinablePar("a", &a, 0, 1, Tessera::ParTypeRoot, 0, true, false, true,
                                           false, 1, 1));
    }
    // Removes the window while the object is still whole; in the base destructor the member a
    // would already be gone.
    ~Toy() override { WXDeletePeer(); }
    // Makes the sub-object call available to tests.
    void Adopt(Toy& sub) { AddSubObject(sub); }
    // Ignores the indentation argument, so the saved text is the same at any depth. The separate
    // end tag is needed because ReadXML reads one.
    void WriteXML(std::ostream& out, int) const override
    {
        out << "<Toy Name=\"" << GetName() << "\" A=\"" << a << "\">\n</Toy>\n";
    }
    // The opening tag has already been read and arrives as an argument, so only the end tag is
    // left in the stream.
    void ReadXML(std::istream& in, const Tessera::XMLCrystTag& tag) override
    {
        SetName(Tessera::AttributeValue(tag, "Name"));
        // std::stof throws if the attribute does not begin with a number.
        a = std::stof(Tessera::AttributeValue(tag, "A"));
        // Constructed only to consume the end tag, which leaves the stream just after the element.
        Tessera::XMLCrystTag end(in);
    }
    float a = 0.25f;
};

// The generic window with the field of the toy's parameter added.
class ToyWindow : public Tessera::WXRefinableObj {
public:
    ToyWindow(wxWindow* parent, Toy* toy) : WXRefinableObj(parent, toy)
    {
        field = new Tessera::WXFieldRefPar(this, "a:", &toy->GetPar(0), 50);
        childSizer->Add(field);
        childList.Add(field);
        // Adding to a sizer does not place anything by itself; this gives the new field its
        // position.
        Layout();
    }
    // A checked box means the parameter is free, so this turns false once it is fixed.
    bool FieldShowsRefined() const
    {
        return static_cast<wxCheckBox*>(field->FindWindow(Tessera::ID_REFPAR_REFINED_CHECKBOX))->GetValue();
    }
    Tessera::WXFieldRefPar* field;
};

// The toy, then its frame: the frame (and the window) go first.
struct ToyFrame {
    explicit ToyFrame(const std::string& name = "toy") : toy(name), frame(new wxFrame(nullptr, wxID_ANY, "toy"))
    {
        frame->Show();
    }
    // Destroying a frame is deferred; the pump completes it here, before the toy that its window
    // refers to is destroyed as a member.
    ~ToyFrame()
    {
        frame->Destroy();
        GuiTest::Pump();
    }
    Toy toy;
    wxFrame* frame;
};

// Looks at direct children only and returns the first name field, or null if there is none.
Tessera::WXFieldName* TitleOf(wxWindow* window)
{
    for (wxWindow* child : window->GetChildren()) {
        if (auto* field = dynamic_cast<Tessera::WXFieldName*>(child)) return field;
    }
    return nullptr;
}

// Returns the text of the first static label directly inside the field, or an empty string if it
// has none.
std::string LabelOf(wxWindow* field)
{
    for (wxWindow* child : field->GetChildren()) {
        if (auto* label = dynamic_cast<wxStaticText*>(child)) return label->GetLabel().utf8_string();
    }
    return "";
}

// Requests caught by RecordPost instead of reaching the event loop. They sit at namespace scope
// because a plain function has nowhere else to keep them. There is no lock: the worker that fills
// the vector is joined before the test reads it.
std::vector<std::function<void()>> postedCalls;
void RecordPost(std::function<void()> call)
{
    postedCalls.push_back(std::move(call));
}

} // namespace

TEST(WXRefinableObj, ShowsClassNameNameAndAnEmptyBarAndTheTitleRenames)
{
    ToyFrame f;
    auto* window = dynamic_cast<Tessera::WXRefinableObj*>(f.toy.WXCreate(f.frame));
    ASSERT_NE(window, nullptr);
    Tessera::WXFieldName* title = TitleOf(window);
    ASSERT_NE(title, nullptr);
    // Toy supplies no class name of its own, so the base class's name appears.
    EXPECT_EQ(LabelOf(title), "RefinableObj");
    EXPECT_EQ(GuiTest::FieldText(title), "toy");
    EXPECT_EQ(window->GetMenuBar()->GetMenuCount(), 0u);

    GuiTest::EnterText(title, "renamed");
    EXPECT_EQ(f.toy.GetName(), "renamed");

    // The window goes first: the object forgets it.
    window->Destroy();
    // A child window is destroyed at once, unlike a frame, so no pump is needed before this check.
    EXPECT_EQ(f.toy.WXGetPeer(), nullptr);
}

// On the GUI thread ReadModel updates the controls before it returns. On another thread it may
// only post a request, and the controls change when that request runs on the GUI thread.
TEST(WXRefinableObj, ReadModelRefreshesAtOnceOnTheGuiThreadAndPostsOneRequestPerCallElsewhere)
{
    ToyFrame f;
    auto* window = static_cast<Tessera::WXRefinableObj*>(f.toy.WXCreate(f.frame));
    Tessera::WXFieldName* title = TitleOf(window);
    f.toy.SetName("first");
    window->ReadModel();
    EXPECT_EQ(GuiTest::FieldText(title), "first");

    f.toy.SetName("second");
    postedCalls.clear();
    // Swap in the recorder, so that requests are held and the state before they run can be
    // checked.
    const Tessera::GuiPostFunction saved = Tessera::SetGuiPostFunction(&RecordPost);
    std::thread([window] {
        window->ReadModel();
        // Two calls must give two requests; they are not merged into one.
        window->ReadModel();
    }).join();
    // The previous function goes back as soon as the worker has ended, so later posts take their
    // usual route.
    Tessera::SetGuiPostFunction(saved);
    EXPECT_EQ(postedCalls.size(), 2u);
    EXPECT_EQ(GuiTest::FieldText(title), "first") << "no control changed off the GUI thread";
    // Runs the requests here, on the GUI thread, as the event loop would. The second finds the
    // name already shown and must do no harm.
    for (auto& call : postedCalls) call();
    EXPECT_EQ(GuiTest::FieldText(title), "second");
}

// One command sent to the window has to reach the toy's own parameter and the one in its
// sub-object. The checkbox must follow without a ReadModel from the test.
TEST(WXRefinableObj, FixAllAndUnfixAllReachSubObjectsAndTheFieldsShowIt)
{
    ToyFrame f;
    Toy sub("sub");
    f.toy.Adopt(sub);
    auto* window = new ToyWindow(f.frame, &f.toy);
    // Start from a checked box; otherwise the later check for an unchecked one would prove
    // nothing.
    ASSERT_TRUE(window->FieldShowsRefined());

    GuiTest::SendCommand(window, wxEVT_MENU, Tessera::ID_MENU_FIX_ALL);
    EXPECT_TRUE(f.toy.GetPar(0).IsFixed());
    EXPECT_TRUE(sub.GetPar(0).IsFixed());
    EXPECT_FALSE(window->FieldShowsRefined());

    GuiTest::SendCommand(window, wxEVT_MENU, Tessera::ID_MENU_UNFIX_ALL);
    EXPECT_FALSE(f.toy.GetPar(0).IsFixed());
    EXPECT_FALSE(sub.GetPar(0).IsFixed());
    EXPECT_TRUE(window->FieldShowsRefined());
    // Closes the window while both toys exist; sub leaves scope before f, whose destructor would
    // remove the window only later.
    window->Destroy();
}

TEST(WXRefinableObj, RandomizeMovesTheParameterAndPrintsTheListing)
{
    ToyFrame f;
    auto* window = new ToyWindow(f.frame, &f.toy);
    const std::string before = GuiTest::FieldText(window->field);
    // Capturing starts before the command, because the listing is printed while it runs.
    ConsoleCapture console;
    GuiTest::SendCommand(window, wxEVT_MENU, Tessera::ID_MENU_RANDOMIZE);
    EXPECT_NE(f.toy.a, 0.25f);
    EXPECT_NE(console.Text().find("a"), std::string::npos) << console.Text();
    EXPECT_NE(GuiTest::FieldText(window->field), before);
    window->Destroy();
}

// Four stages share one object: save, load back, refuse a foreign element, and failed or cancelled
// dialogs. Each stage scripts its prompts in its own scope. The values 0.25, 0.5 and 0.75 are
// exact in binary, so plain equality works.
TEST(WXRefinableObj, SavesAndLoadsTheObjectsOwnElementAndRefusesOthers)
{
    ToyFrame f;
    auto* window = static_cast<Tessera::WXRefinableObj*>(f.toy.WXCreate(f.frame));
    const std::string path = std::filesystem::absolute("toy.xml").string();
    // The scripts are given these styles too: saving asks before overwriting, and opening accepts
    // existing files only.
    const long save = wxFD_SAVE | wxFD_OVERWRITE_PROMPT;
    const long open = wxFD_OPEN | wxFD_FILE_MUST_EXIST;
    {
        ScriptedPrompts prompts;
        prompts.ExpectFilePath("Choose a file", "*.xml", path, save);
        GuiTest::SendCommand(window, wxEVT_MENU, Tessera::ID_MENU_SAVE_XML);
    }
    // The whole file is compared, so the save must write the object's own element and nothing
    // around it.
    EXPECT_EQ(ReadFileText(path), "<Toy Name=\"toy\" A=\"0.25\">\n</Toy>\n");

    // Both attributes are changed first, so the load has to bring back each of them.
    f.toy.a = 0.5f;
    f.toy.SetName("changed");
    {
        ScriptedPrompts prompts;
        prompts.ExpectFilePath("Choose a file", "*.xml", path, open);
        GuiTest::SendCommand(window, wxEVT_MENU, Tessera::ID_MENU_LOAD_XML);
    }
    EXPECT_EQ(f.toy.a, 0.25f);
    EXPECT_EQ(f.toy.GetName(), "toy");

    // Another element is refused; the object stays as it is.
    const std::string other = std::filesystem::absolute("other.xml").string();
    // The temporary stream closes at the end of the statement, so the text is on disk before the
    // load opens the file.
    std::ofstream(other) << "<Crystal Name=\"toy\" A=\"0.75\">\n</Crystal>\n";
    // Differs from the 0.75 in the file and from the 0.25 loaded earlier, so a load of either
    // would be noticed.
    f.toy.a = 0.5f;
    {
        ScriptedPrompts prompts;
        prompts.ExpectFilePath("Choose a file", "*.xml", other, open)
            .ExpectMessage("The file " + other + " holds a \"Crystal\" element, not a \"Toy\"", "Whooops");
        GuiTest::SendCommand(window, wxEVT_MENU, Tessera::ID_MENU_LOAD_XML);
    }
    EXPECT_EQ(f.toy.a, 0.5f);

    // A file that cannot be written is reported; Cancel says nothing.
    const std::string missing = std::filesystem::absolute("no/such/dir/toy.xml").string();
    {
        ScriptedPrompts prompts;
        // Three commands use these four prompts in order: the first save takes the path and the
        // message, while the second save and the load are each cancelled at the file dialog.
        prompts.ExpectFilePath("Choose a file", "*.xml", missing, save)
            .ExpectMessage("Cannot write the file " + missing, "Whooops")
            .ExpectFilePath("Choose a file", "*.xml", std::nullopt, save)
            .ExpectFilePath("Choose a file", "*.xml", std::nullopt, open);
        GuiTest::SendCommand(window, wxEVT_MENU, Tessera::ID_MENU_SAVE_XML);
        GuiTest::SendCommand(window, wxEVT_MENU, Tessera::ID_MENU_SAVE_XML);
        GuiTest::SendCommand(window, wxEVT_MENU, Tessera::ID_MENU_LOAD_XML);
    }
    // The failed save must not create the missing directories or the file.
    EXPECT_FALSE(std::filesystem::exists(missing));
}
