// Reference counting shared by every null object, with the bookkeeping that lets the device
// report misuse instead of crashing: an object whose count reaches zero frees what it holds
// and stays behind as an empty shell (kept until the process ends), so a later Release or
// AddRef is reported rather than touching freed memory.
#pragma once
#include <cstdio>
#include <vector>

#include "platform/d3d/null/null_d3d.h"

class NullDevice;

// Non-template root, so that shells of every kind can be kept in one list.
class NullLifetime {
public:
    virtual ~NullLifetime() = default;
    virtual NullLiveObject liveInfo() const = 0;
    // The device that created the object (null for the device and the Direct3D object).
    virtual const NullDevice* owner() const { return nullptr; }
};

void nullRegisterLive(NullLifetime* object);
std::vector<NullLifetime*> nullLiveObjectsOf(const NullDevice* device);
// Unregisters the object and keeps its shell until exit.
void nullBury(NullLifetime* object);
void nullReport(NullRule rule, HRESULT code, const char* call, const char* format = "", ...)
    __attribute__((format(printf, 4, 5)));
// Reports the rule a refused call (on `object`, if given) breaks; gives the code it returns.
HRESULT nullRefuse(const d3d::Check& check, const char* call, const void* object = nullptr);

template <class Interface>
class NullObject : public Interface, public NullLifetime {
public:
    ULONG AddRef() override {
        if (refs_ == 0) {
            nullReport(NullRule::ReleasePastZero, S_OK, "AddRef", "object %p already released",
                       static_cast<const void*>(this));
            return 0;
        }
        return ++refs_;
    }
    ULONG Release() override {
        if (refs_ == 0) {
            nullReport(NullRule::ReleasePastZero, S_OK, "Release",
                       "object %p released past zero", static_cast<const void*>(this));
            return 0;
        }
        if (--refs_ > 0) return refs_;
        destroy();
        nullBury(this);
        return 0;
    }
    ULONG refs() const { return refs_; }
    bool alive() const { return refs_ > 0; }

protected:
    explicit NullObject(bool registered = true) {
        if (registered) nullRegisterLive(this);
    }
    // Frees the object's memory and drops the references it holds; the shell remains.
    virtual void destroy() = 0;

    ULONG refs_ = 1;
};
