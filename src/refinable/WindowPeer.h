#pragma once
// The library side of the windows that show model objects. The model creates
// windows only through factory hooks that the window framework installs at
// start-up, keeps one pointer to each window it created and calls it only
// through these interfaces. Every hook is null until installed, and every call
// is skipped while an object has no window, so the library runs without any.
#include <string>

class wxWindow; // parents are toolkit windows; the library never needs their definition

namespace Tessera {

class RefinablePar;
class RefObjOpt;
template <class T> class ObjRegistry;

// A window that shows one model object (or one parameter or option). It calls
// its object's WXForgetPeer() from its destructor; the object deletes a window
// it owns through the virtual destructor.
class WindowPeer {
public:
    virtual ~WindowPeer() = default;
    // Copies the shown model values into the window's cache. Called from
    // whichever thread changes the model; the window defers the drawing of its
    // controls to the GUI thread.
    virtual void ReadModel() = 0;
    // Disables (false) or re-enables (true) the window around an optimization
    // run; called from the thread that runs it, the window marshals the call.
    // Returns what the toolkit's own Enable returns, so a toolkit window can
    // override both with one function.
    virtual bool Enable(bool enable) = 0;
};

// The window that lists the members of one registry, one child window each.
class RegistryWindowPeer {
public:
    virtual ~RegistryWindowPeer() = default;
    // The toolkit window inside which the members' windows are created.
    virtual wxWindow* AsParent() = 0;
    // Takes over a member window that was just created inside AsParent().
    virtual void AddObjectWindow(WindowPeer* window) = 0;
    // Takes a member window out of the list and destroys it. Passing a window
    // that the list does not hold is a programming error.
    virtual void RemoveObjectWindow(WindowPeer* window) = 0;
};

// Creates the field window of a parameter.
using ParFieldWindowFactory = WindowPeer* (*)(wxWindow* parent, const std::string& label,
                                              RefinablePar* par, int width);
inline constinit ParFieldWindowFactory ParFieldWindowHook = nullptr;

// Creates the choice field of an option.
using OptionFieldWindowFactory = WindowPeer* (*)(wxWindow* parent, int id, RefObjOpt* option);
inline constinit OptionFieldWindowFactory OptionFieldWindowHook = nullptr;

// Creates the window of a registry; one hook per element type.
template <class T>
struct RegistryWindowFactory {
    using Function = RegistryWindowPeer* (*)(wxWindow* parent, ObjRegistry<T>* registry);
    static inline constinit Function hook = nullptr;
};

} // namespace Tessera
