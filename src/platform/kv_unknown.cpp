#include "platform/kv_unknown.h"

#include <new>

// Bookkeeping hooks kept for debugging tools; nothing in the program reads them.
TKVCountedObject** gFirstCountedObject = nullptr;
TKVCountedObject** gLastCountedObject = nullptr;
TKVSMPCountedObject** gFirstSMPCountedObject = nullptr;
TKVSMPCountedObject** gLastSMPCountedObject = nullptr;
int* gTotalCountedObjects = nullptr;
int* gCurrentCountedObjects = nullptr;

namespace {
template <class T>
void CreateCounted(T** out) {
    if (!out) return;
    if (*out) {
        T* old = *out;
        *out = nullptr;
        old->Release();
    }
    *out = new (std::nothrow) T();
}
}  // namespace

void TKVCountedObject::Create(TKVCountedObject** out) { CreateCounted(out); }
KVErr TKVCountedObject::QueryInterface(KVGUID const&, void**) { return kKVErrNoInterface; }
int32_t TKVCountedObject::AddRef() { return ++fRefCount; }
int32_t TKVCountedObject::Release() {
    int32_t n = --fRefCount;
    if (n == 0) delete this;
    return n;
}

void TKVSMPCountedObject::Create(TKVSMPCountedObject** out) { CreateCounted(out); }
KVErr TKVSMPCountedObject::QueryInterface(KVGUID const&, void**) { return kKVErrNoInterface; }
int32_t TKVSMPCountedObject::AddRef() { return ++fRefCount; }
int32_t TKVSMPCountedObject::Release() {
    int32_t n = --fRefCount;
    if (n == 0) delete this;
    return n;
}

void InitKVCountedObject(TKVCountedObject** first, TKVCountedObject** last, TKVSMPCountedObject** firstSMP,
                         TKVSMPCountedObject** lastSMP, int* total, int* current) {
    gFirstCountedObject = first;
    gLastCountedObject = last;
    gFirstSMPCountedObject = firstSMP;
    gLastSMPCountedObject = lastSMP;
    gTotalCountedObjects = total;
    gCurrentCountedObjects = current;
}

int32_t CallAddRef(void* object) { return object ? static_cast<IKVUnknown*>(object)->AddRef() : 0; }
int32_t CallRelease(void* object) { return object ? static_cast<IKVUnknown*>(object)->Release() : 0; }
