#pragma once
// A named list of object pointers. It never owns what it lists (except through
// DeleteAll), keeps a clock that is ticked whenever the membership changes,
// finds members by name, and can have a window that shows one child window per
// member and follows every addition and removal.
//
// T offers GetName(), WXCreate(wxWindow*), WXGetPeer() and, for the look-up by
// class, GetObjectType().
//
// Changes of the member array and Snapshot() take the registry's mutex, so that
// another thread (an emergency save on the optimization worker) can copy the
// list while the GUI thread adds members. The mutex is held only while the
// array is changed or copied, never across window calls or destructors.
#include "refinable/RefinableObjClock.h"
#include "refinable/TesseraException.h"
#include "refinable/WindowPeer.h"

#include <algorithm>
#include <iostream>
#include <mutex>
#include <string>
#include <vector>

namespace Tessera {

template <class T>
class ObjRegistry {
public:
    ObjRegistry() = default;
    explicit ObjRegistry(const std::string& name) : name_(name) {}
    ObjRegistry(const ObjRegistry&) = delete;
    ObjRegistry& operator=(const ObjRegistry&) = delete;
    // Deletes the registry's own window, never a member.
    ~ObjRegistry() { WXDeletePeer(); }

    // An object already listed is ignored: nothing changes and nothing ticks.
    void Add(T* obj)
    {
        {
            const std::lock_guard lock(mutex_);
            if (std::find(items_.begin(), items_.end(), obj) != items_.end()) return;
            items_.push_back(obj);
        }
        listClock_.Tick();
        if (peerWindow_ != nullptr) ShowMember(obj);
    }

    // An absent object is ignored. The last member moves into the freed place:
    // removing a from a, b, c leaves c, b.
    void Remove(T* obj)
    {
        const long i = IndexOf(obj);
        if (i < 0) return;
        HideMember(obj);
        {
            const std::lock_guard lock(mutex_);
            items_[i] = items_.back();
            items_.pop_back();
        }
        listClock_.Tick();
    }

    // Empties the list; the members stay alive.
    void RemoveAll()
    {
        for (T* obj : Snapshot()) HideMember(obj);
        {
            const std::lock_guard lock(mutex_);
            items_.clear();
        }
        listClock_.Tick();
    }

    // Empties the list and deletes every member, for owners of their members.
    // Works on a copy of the list, because a member's destructor may leave
    // this registry by itself.
    void DeleteAll()
    {
        const std::vector<T*> members = Snapshot();
        for (T* obj : members) {
            HideMember(obj);
            delete obj;
        }
        {
            const std::lock_guard lock(mutex_);
            items_.clear();
        }
        listClock_.Tick();
    }

    // A copy of the member pointers, safe to take while another thread adds
    // or removes members.
    std::vector<T*> Snapshot() const
    {
        const std::lock_guard lock(mutex_);
        return items_;
    }

    // No bounds check: callers stay below GetCount().
    T* Get(long i) const { return items_[i]; }
    T* Get(const std::string& name) const { return items_[Find(name)]; }
    T* Get(const std::string& name, const std::string& className) const
    {
        return items_[Find(name, className, false)];
    }
    long GetCount() const { return static_cast<long>(items_.size()); }

    // The last member of that name (the one added last wins). Raises, after
    // printing the message and the listing, when there is none.
    long Find(const std::string& name) const
    {
        for (long i = GetCount() - 1; i >= 0; --i) {
            if (items_[i]->GetName() == name) return i;
        }
        const std::string message = "ObjRegistry<T>::Find(" + name + "): Not found !!";
        std::cout << message << std::endl;
        Print();
        throw TesseraException(message);
    }

    // The same, matching the class name too; returns -1 instead of raising
    // when nothrow is true.
    long Find(const std::string& name, const std::string& className, bool nothrow) const
    {
        for (long i = GetCount() - 1; i >= 0; --i) {
            if (items_[i]->GetName() == name && items_[i]->GetObjectType() == className) return i;
        }
        const std::string message =
            "ObjRegistry<T>::Find(" + name + "," + className + "): Not found !!";
        std::cout << message << std::endl;
        Print();
        if (nothrow) return -1;
        throw TesseraException(message);
    }

    // Position of the pointer, scanning from the last member; -1 when absent.
    long IndexOf(const T* obj) const
    {
        for (long i = GetCount() - 1; i >= 0; --i) {
            if (items_[i] == obj) return i;
        }
        return -1;
    }

    void Print() const
    {
        std::cout << name_ << " :" << GetCount() << " object registered:" << std::endl;
        for (long i = 0; i < GetCount(); ++i) {
            std::cout << i << "(" << items_[i]->GetName() << ")" << std::endl;
        }
    }

    const std::string& GetName() const { return name_; }
    void SetName(const std::string& name) { name_ = name; }
    RefinableObjClock& GetListClock() { return listClock_; }
    const RefinableObjClock& GetListClock() const { return listClock_; }

    // Creates the registry window, then the window of every member inside it,
    // in order. Creates nothing while no registry window factory is installed.
    RegistryWindowPeer* WXCreate(wxWindow* parent)
    {
        const auto create = RegistryWindowFactory<T>::hook;
        if (create == nullptr) return nullptr;
        peerWindow_ = create(parent, this);
        if (peerWindow_ == nullptr) return nullptr;
        for (T* obj : items_) ShowMember(obj);
        return peerWindow_;
    }
    void WXDeletePeer()
    {
        // The window calls WXForgetPeer() from its destructor; forget it first.
        RegistryWindowPeer* window = peerWindow_;
        peerWindow_ = nullptr;
        delete window;
    }
    // Called by the registry window from its destructor.
    void WXForgetPeer() { peerWindow_ = nullptr; }

private:
    void ShowMember(T* obj)
    {
        if (WindowPeer* window = obj->WXCreate(peerWindow_->AsParent())) {
            peerWindow_->AddObjectWindow(window);
        }
    }
    void HideMember(T* obj)
    {
        if (peerWindow_ == nullptr) return;
        if (WindowPeer* window = obj->WXGetPeer()) peerWindow_->RemoveObjectWindow(window);
    }

    std::vector<T*> items_;
    // Recursive, so that re-entry from the same thread can never deadlock.
    mutable std::recursive_mutex mutex_;
    std::string name_;
    RefinableObjClock listClock_;
    RegistryWindowPeer* peerWindow_ = nullptr;
};

} // namespace Tessera
