#pragma once
// COM-like reference counting shared by file, volume and font objects. Counts are plain
// (unlocked) counters: an object is counted from one thread at a time.
#include <cstdint>

// Status codes of file, volume, font and counted objects.
using KVErr = int32_t;
inline constexpr KVErr kKVNoErr = 0;
inline constexpr KVErr kKVErrNoInterface = static_cast<KVErr>(0x80014002u);

struct KVGUID {
    uint32_t data1 = 0;
    uint16_t data2 = 0;
    uint16_t data3 = 0;
    uint8_t data4[8] = {};
};

class IKVUnknown {
public:
    virtual ~IKVUnknown() = default;
    virtual KVErr QueryInterface(KVGUID const& iid, void** out) = 0;
    virtual int32_t AddRef() = 0;
    virtual int32_t Release() = 0;
};

class TKVCountedObject : public IKVUnknown {
public:
    TKVCountedObject() = default;
    static void Create(TKVCountedObject** out);
    KVErr QueryInterface(KVGUID const& iid, void** out) override;
    int32_t AddRef() override;
    int32_t Release() override;

protected:
    int32_t fRefCount = 1;
};

class TKVSMPCountedObject : public IKVUnknown {
public:
    TKVSMPCountedObject() = default;
    static void Create(TKVSMPCountedObject** out);
    KVErr QueryInterface(KVGUID const& iid, void** out) override;
    int32_t AddRef() override;
    int32_t Release() override;

protected:
    int32_t fRefCount = 1;
};

// Holds one reference and releases it when it goes.
template <class T>
class TKVCountedPtr {
public:
    TKVCountedPtr() = default;
    explicit TKVCountedPtr(T* adopted) : fPtr(adopted) {}
    TKVCountedPtr(TKVCountedPtr const& other) : fPtr(other.fPtr) {
        if (fPtr) fPtr->AddRef();
    }
    TKVCountedPtr& operator=(TKVCountedPtr const& other) {
        if (other.fPtr) other.fPtr->AddRef();
        reset();
        fPtr = other.fPtr;
        return *this;
    }
    ~TKVCountedPtr() { reset(); }

    void reset() {
        if (fPtr) {
            T* p = fPtr;
            fPtr = nullptr;
            p->Release();
        }
    }
    T* get() const { return fPtr; }
    T* operator->() const { return fPtr; }
    T& operator*() const { return *fPtr; }
    explicit operator bool() const { return fPtr != nullptr; }
    // The out-pointer that the Create factories fill; releases what is held first.
    T** Out() {
        reset();
        return &fPtr;
    }

private:
    T* fPtr = nullptr;
};

void InitKVCountedObject(TKVCountedObject** first, TKVCountedObject** last, TKVSMPCountedObject** firstSMP,
                         TKVSMPCountedObject** lastSMP, int* total, int* current);
int32_t CallAddRef(void* object);
int32_t CallRelease(void* object);
