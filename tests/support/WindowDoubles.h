#pragma once
// Stand-ins for the windows of the window framework, installed through the
// library's factory hooks. They record what happens to them in Events() and,
// like real windows, tell the shown object from their destructor that the
// window is gone.
#include "refinable/ObjRegistry.h"
#include "refinable/RefObjOpt.h"
#include "refinable/RefinablePar.h"
#include "refinable/WindowPeer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

namespace TestWindows {

// Creations and destructions of every double, in order ("create ...", "destroy ...").
std::vector<std::string>& Events();

// A parent window to pass where the toolkit would pass one; never dereferenced.
wxWindow* FakeParent();

class FakeWindow : public Tessera::WindowPeer {
public:
    // `forgetPeer` is called from the destructor, as a real window calls its
    // object's WXForgetPeer().
    FakeWindow(std::string label, wxWindow* parent, std::function<void()> forgetPeer);
    ~FakeWindow() override;
    FakeWindow(const FakeWindow&) = delete;
    FakeWindow& operator=(const FakeWindow&) = delete;

    void ReadModel() override { ++readModelCalls_; }
    bool Enable(bool enable) override
    {
        enableHistory_.push_back(enable);
        return true;
    }

    const std::string& Label() const { return label_; }
    wxWindow* Parent() const { return parent_; }
    int ReadModelCalls() const { return readModelCalls_; }
    const std::vector<bool>& EnableHistory() const { return enableHistory_; }

private:
    std::string label_;
    wxWindow* parent_;
    std::function<void()> forgetPeer_;
    int readModelCalls_ = 0;
    std::vector<bool> enableHistory_;
};

// Records "create field <label> width <width>".
Tessera::WindowPeer* MakeFakeParField(wxWindow* parent, const std::string& label,
                                      Tessera::RefinablePar* par, int width);
// Records "create option <name> id <id>".
Tessera::WindowPeer* MakeFakeOptionField(wxWindow* parent, int id, Tessera::RefObjOpt* option);

// A registry window: holds the member windows it is given, destroys one when it
// is removed, and destroys the rest with itself, as the toolkit destroys
// children with their parent.
template <class T>
class FakeRegistryWindow : public Tessera::RegistryWindowPeer {
public:
    FakeRegistryWindow(wxWindow* parent, Tessera::ObjRegistry<T>* registry)
        : parent_(parent), registry_(registry), name_(registry->GetName())
    {
        Events().push_back("create registry " + name_);
    }
    ~FakeRegistryWindow() override
    {
        registry_->WXForgetPeer();
        for (Tessera::WindowPeer* window : members_) delete window;
        Events().push_back("destroy registry " + name_);
    }
    FakeRegistryWindow(const FakeRegistryWindow&) = delete;
    FakeRegistryWindow& operator=(const FakeRegistryWindow&) = delete;

    wxWindow* AsParent() override { return reinterpret_cast<wxWindow*>(&asParent_); }
    void AddObjectWindow(Tessera::WindowPeer* window) override { members_.push_back(window); }
    void RemoveObjectWindow(Tessera::WindowPeer* window) override
    {
        const auto it = std::find(members_.begin(), members_.end(), window);
        if (it == members_.end()) {
            ADD_FAILURE() << "Trying to remove a non-existing window...aborting";
            return;
        }
        members_.erase(it);
        delete window;
    }

    wxWindow* Parent() const { return parent_; }
    const std::vector<Tessera::WindowPeer*>& Members() const { return members_; }

private:
    wxWindow* parent_;
    Tessera::ObjRegistry<T>* registry_;
    std::string name_;
    std::vector<Tessera::WindowPeer*> members_;
    char asParent_ = 0; // its address stands for this window as a parent
};

template <class T>
Tessera::RegistryWindowPeer* MakeFakeRegistryWindow(wxWindow* parent, Tessera::ObjRegistry<T>* registry)
{
    return new FakeRegistryWindow<T>(parent, registry);
}

// Installs the parameter and option field doubles and clears Events(); the
// destructor puts the previous factories back.
class ScopedFieldDoubles {
public:
    ScopedFieldDoubles();
    ~ScopedFieldDoubles();
    ScopedFieldDoubles(const ScopedFieldDoubles&) = delete;
    ScopedFieldDoubles& operator=(const ScopedFieldDoubles&) = delete;

private:
    Tessera::ParFieldWindowFactory savedPar_;
    Tessera::OptionFieldWindowFactory savedOption_;
};

// Installs the registry window double for element type T and clears Events();
// the destructor puts the previous factory back.
template <class T>
class ScopedRegistryWindowDouble {
public:
    ScopedRegistryWindowDouble() : saved_(Tessera::RegistryWindowFactory<T>::hook)
    {
        Tessera::RegistryWindowFactory<T>::hook = &MakeFakeRegistryWindow<T>;
        Events().clear();
    }
    ~ScopedRegistryWindowDouble() { Tessera::RegistryWindowFactory<T>::hook = saved_; }
    ScopedRegistryWindowDouble(const ScopedRegistryWindowDouble&) = delete;
    ScopedRegistryWindowDouble& operator=(const ScopedRegistryWindowDouble&) = delete;

private:
    typename Tessera::RegistryWindowFactory<T>::Function saved_;
};

} // namespace TestWindows
