// Reference counting shared by every null object, with the bookkeeping that lets the device
// report misuse instead of crashing: an object whose count reaches zero frees what it holds
// and stays behind as an empty shell (kept until the process ends), so a later Release or
// AddRef is reported (to the diagnostics of its device) rather than touching freed memory.
#pragma once
#include <cstdio>
#include <memory>
#include <utility>
#include <vector>

#include "platform/d3d/null/null_d3d.h"

class NullDevice;

// Non-template root, so that shells of every kind can be kept in one list.
class NullLifetime {
public:
    explicit NullLifetime(std::shared_ptr<NullDiagnostics> diagnostics) : diagnostics_(std::move(diagnostics)) {}
    virtual ~NullLifetime() = default;
    virtual NullLiveObject liveInfo() const = 0;
    // The device that created the object (null for the device and the Direct3D object).
    virtual const NullDevice* owner() const { return nullptr; }
    // Where the object reports: its device's diagnostics (the device's and the Direct3D
    // object's own for those two).
    NullDiagnostics& diagnosticsRecord() const { return *diagnostics_; }
    const std::shared_ptr<NullDiagnostics>& diagnosticsHandle() const { return diagnostics_; }

private:
    std::shared_ptr<NullDiagnostics> diagnostics_;
};

// The live objects of `device` in its diagnostics (the device itself not included).
std::vector<NullLifetime*> nullLiveObjectsOf(const NullDevice* device, const NullDiagnostics& diagnostics);
// Unregisters the object and keeps its shell until exit.
void nullBury(NullLifetime* object);

template <class Interface>
class NullObject : public Interface, public NullLifetime {
public:
    ULONG AddRef() override {
        if (refs_ == 0) {
            this->diagnosticsRecord().report(NullRule::ReleasePastZero, S_OK, "AddRef",
                                             "object %p already released", static_cast<const void*>(this));
            return 0;
        }
        return ++refs_;
    }
    ULONG Release() override {
        if (refs_ == 0) {
            this->diagnosticsRecord().report(NullRule::ReleasePastZero, S_OK, "Release",
                                             "object %p released past zero", static_cast<const void*>(this));
            return 0;
        }
        if (--refs_ > 0) return refs_;
        destroy();
        if (registered_) this->diagnosticsRecord().removeLive(this);
        nullBury(this);
        return 0;
    }
    ULONG refs() const { return refs_; }
    bool alive() const { return refs_ > 0; }

protected:
    // A registered object is one of the live objects of `diagnostics` until it is released.
    explicit NullObject(std::shared_ptr<NullDiagnostics> diagnostics, bool registered = true)
        : NullLifetime(std::move(diagnostics)), registered_(registered) {
        if (registered) this->diagnosticsRecord().addLive(this);
    }
    // Frees the object's memory and drops the references it holds; the shell remains.
    virtual void destroy() = 0;

    ULONG refs_ = 1;
    bool registered_;
};
