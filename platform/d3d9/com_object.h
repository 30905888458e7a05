// Reference counting of the runtime's objects.
//
// Every object has two counts. The public count is what AddRef and Release report and what
// the program sees. The internal count holds the runtime's own references (a texture set on
// a stage, a surface set as render target, an object held by a state block); it never shows
// in the public count but keeps the object's memory alive. An object dies when both are 0.
//
// Objects that live inside another one (texture levels, the back buffer) forward: their
// internal references go to their owner, and their public references hold the owner
// publicly while any exist, so that a level the program keeps also keeps its texture (and
// through it the device) alive.
#pragma once

#include "d3d9.h"

namespace d3d9 {

class RefCounted {
public:
    RefCounted() = default;
    RefCounted(const RefCounted&) = delete;
    RefCounted& operator=(const RefCounted&) = delete;
    virtual ~RefCounted() = default;

    ULONG AddRefPublic()
    {
        if (publicRefs_++ == 0) OnFirstPublicRef();
        return publicRefs_;
    }

    ULONG ReleasePublic()
    {
        if (publicRefs_ == 0) return 0;  // released once too often: ignored rather than freed twice
        ULONG left = --publicRefs_;
        if (left == 0 && DestroyedByOwner()) {
            // The owner may die in here, and this object with it: touch nothing after.
            OnLastPublicRef();
            return 0;
        }
        if (left == 0) {
            // Pin the object: releasing what it holds may come back and drop an internal
            // reference on it (a device that dies unbinds its states).
            ++internalRefs_;
            OnLastPublicRef();
            --internalRefs_;
            DestroyIfUnused();
        }
        return left;
    }

    void AddRefInternal()
    {
        if (RefCounted* owner = InternalOwner()) {
            owner->AddRefInternal();
            return;
        }
        ++internalRefs_;
    }

    void ReleaseInternal()
    {
        if (RefCounted* owner = InternalOwner()) {
            owner->ReleaseInternal();
            return;
        }
        if (internalRefs_ > 0) --internalRefs_;
        DestroyIfUnused();
    }

    ULONG publicRefs() const { return publicRefs_; }

protected:
    virtual void OnFirstPublicRef() {}
    // Called once the public count is 0: release what the object holds publicly (its
    // device or owner). The destructor must not touch the device, which may be gone.
    virtual void OnLastPublicRef() {}
    // The object whose internal count stands for this one's (null: its own).
    virtual RefCounted* InternalOwner() { return nullptr; }
    // Objects owned by another are destroyed by their owner, never by their counts.
    virtual bool DestroyedByOwner() const { return false; }

    void DestroyIfUnused()
    {
        if (publicRefs_ == 0 && internalRefs_ == 0 && !DestroyedByOwner()) delete this;
    }

private:
    ULONG publicRefs_ = 0;
    ULONG internalRefs_ = 0;
};

// An internal reference held by the runtime (bindings, state blocks).
template <class T>
class InternalRef {
public:
    InternalRef() = default;
    explicit InternalRef(T* p) : p_(p) { Acquire(); }
    InternalRef(const InternalRef& o) : p_(o.p_) { Acquire(); }
    InternalRef& operator=(const InternalRef& o)
    {
        Reset(o.p_);
        return *this;
    }
    ~InternalRef() { Release(); }

    void Reset(T* p = nullptr)
    {
        if (p == p_) return;
        T* old = p_;
        p_ = p;
        Acquire();
        if (old) old->ReleaseInternal();
    }
    T* get() const { return p_; }
    T* operator->() const { return p_; }
    explicit operator bool() const { return p_ != nullptr; }
    bool operator==(const InternalRef& o) const { return p_ == o.p_; }

private:
    void Acquire()
    {
        if (p_) p_->AddRefInternal();
    }
    void Release()
    {
        if (p_) p_->ReleaseInternal();
        p_ = nullptr;
    }
    T* p_ = nullptr;
};

// COM plumbing for one interface chain: AddRef/Release on the public count and
// QueryInterface over the IIDs the class lists in Supports().
template <class Interface>
class ComObject : public Interface, public RefCounted {
public:
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppv) override
    {
        if (!ppv) return E_POINTER;
        if (riid == IID_IUnknown || Supports(riid)) {
            *ppv = static_cast<Interface*>(this);
            AddRefPublic();
            return S_OK;
        }
        *ppv = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return AddRefPublic(); }
    ULONG STDMETHODCALLTYPE Release() override { return ReleasePublic(); }

protected:
    virtual bool Supports(REFIID riid) const = 0;
};

}  // namespace d3d9
