#pragma once
// TKVCountedPtrArray: a growable array of reference-counted object pointers. Storing a pointer
// adds a reference, removing it releases one. Growth is proportional to the size, so an array
// built one insertion at a time is not copied on every insertion.
//
// The control word packs the growth step (bits 0-26) with the flags below. Every operation that
// needs memory answers false when the allocation fails and leaves the array as it was.
//
// Also here: the out-pointer helpers TKVCountedGetHelper and TKVCountedCreateHelperNoThrow.
#include <cstdint>
#include <cstring>

#include "host/memory.h"

template <class T>
class TKVCountedPtrArray {
public:
    static constexpr uint32_t kStepMask = 0x07FFFFFFu;
    static constexpr uint32_t kFixedStorage = 1u << 27;   // the block may not be resized or freed
    static constexpr uint32_t kConstructed = 1u << 28;    // construction succeeded
    static constexpr uint32_t kHoldsElements = 1u << 29;  // the array holds its elements
    static constexpr uint32_t kProportional = 1u << 31;   // step follows the size
    static constexpr uint32_t kDefaultStep = 0x4000;

    TKVCountedPtrArray() {
        if (ArrayAlloc(0, 0, 1)) m_Control |= kConstructed;
        m_Control = (m_Control & 0x78000000u) | kDefaultStep | kProportional;
    }
    // Unlike a bare owner that forgets to free, an array still holding its elements releases
    // them when it goes; an owner that freed it and cleared kHoldsElements makes this a no-op.
    ~TKVCountedPtrArray() {
        ArrayFree();
        if (!(m_Control & kFixedStorage) && m_Elems) DisposePtr(reinterpret_cast<Ptr>(m_Elems));
    }
    TKVCountedPtrArray(TKVCountedPtrArray const&) = delete;
    TKVCountedPtrArray& operator=(TKVCountedPtrArray const&) = delete;

    uint32_t GetElemCount() const { return m_Count; }
    uint32_t GetElemSpace() const { return m_Capacity; }
    uint32_t GetControl() const { return m_Control; }
    void SetControl(uint32_t control) { m_Control = control; }
    // The owner marks the elements as freed after ArrayFree, so a second free does nothing.
    void ClearHoldsElements() { m_Control &= ~kHoldsElements; }
    // Null outside the slots.
    T* GetElem(uint32_t index) const { return index < m_Capacity ? m_Elems[index] : nullptr; }
    T* operator[](uint32_t index) const { return GetElem(index); }

    // Places the array on a caller-owned block of `slots` null pointers that it may neither
    // resize nor free. Only an empty array without a block accepts one.
    bool SetFixedStorage(T** block, uint32_t slots) {
        if (m_Elems || m_Count || !block) return false;
        for (uint32_t i = 0; i < slots; ++i) block[i] = nullptr;
        m_Elems = block;
        m_Capacity = slots;
        m_Control |= kFixedStorage;
        return true;
    }

    bool ArrayAlloc(uint32_t count, uint32_t space, uint32_t step) {
        if (m_Count) SetElemCount(0);
        if (m_Elems && !(m_Control & kFixedStorage)) {
            DisposePtr(reinterpret_cast<Ptr>(m_Elems));
            m_Elems = nullptr;
            m_Capacity = 0;
        }
        if (!(m_Control & kFixedStorage)) {
            m_Elems = nullptr;
            m_Capacity = 0;
        }
        m_Count = 0;
        uint32_t fixed = m_Control & kFixedStorage;
        m_Control = kHoldsElements | fixed;
        if (count > space) {
            m_Control = fixed;
            return false;
        }
        m_Control = (step & kStepMask) | kHoldsElements | fixed;
        if (!SetElemSpace(space)) return false;
        if (!SetElemCount(count)) {
            m_Control &= ~kHoldsElements;
            return false;
        }
        return true;
    }

    // Neither adds nor releases elements; refuses to drop slots below the count.
    bool SetElemSpace(uint32_t slots) {
        if (slots == m_Capacity) return true;
        if (m_Control & kFixedStorage) return false;
        if (slots < m_Count) return false;
        if (slots == 0) {
            DropSlotsFrom(0);
            DisposePtr(reinterpret_cast<Ptr>(m_Elems));
            m_Elems = nullptr;
            m_Capacity = 0;
            return true;
        }
        uint64_t bytes = uint64_t(slots) * sizeof(T*);
        if (bytes > uint64_t(INT64_MAX)) return false;
        T** block = reinterpret_cast<T**>(NewPtr(static_cast<Size>(bytes)));
        if (!block) return false;
        uint32_t keep = slots < m_Capacity ? slots : m_Capacity;
        if (keep) std::memcpy(block, m_Elems, keep * sizeof(T*));
        for (uint32_t i = keep; i < slots; ++i) block[i] = nullptr;
        DropSlotsFrom(keep);
        DisposePtr(reinterpret_cast<Ptr>(m_Elems));
        m_Elems = block;
        m_Capacity = slots;
        return true;
    }

    bool SetElemCount(uint32_t n) {
        if (n < m_Count) {
            for (uint32_t i = m_Count; i-- > n;) SetElem(i, nullptr);
        } else if (n > m_Capacity) {
            if (!SetElemSpace(n)) return false;
        }
        m_Count = n;
        return true;
    }

    bool AddElemCount(uint32_t k) {
        uint64_t wanted = uint64_t(m_Count) + k;
        if (wanted > UINT32_MAX) return false;
        uint32_t newCount = static_cast<uint32_t>(wanted);
        if (newCount > m_Capacity) {
            uint32_t step = m_Control & kStepMask;
            if (m_Control & kProportional) {
                uint32_t fifth = static_cast<uint32_t>(static_cast<float>(m_Count) * 0.2f) + 1;
                if (fifth < step) step = fifth;
            }
            if (step == 0) return false;
            uint64_t capacity = newCount % step == 0 ? newCount : uint64_t(step) * (newCount / step + 1);
            if (capacity > UINT32_MAX) return false;
            if (!SetElemSpace(static_cast<uint32_t>(capacity))) return false;
        }
        m_Count = newCount;
        return true;
    }

    // The index must lie below the capacity (false otherwise).
    bool SetElem(uint32_t index, T* p) {
        if (index >= m_Capacity) return false;
        T* old = m_Elems[index];
        if (old == p) return true;
        if (p) p->AddRef();
        m_Elems[index] = p;
        if (old) old->Release();
        return true;
    }

    bool InsertElem(uint32_t index, T* p) {
        if (index > m_Count) {
            if (!AddElemCount(index + 1 - m_Count)) return false;
            return SetElem(index, p);
        }
        if (!AddElemCount(1)) return false;
        uint32_t tail = m_Count - 1 - index;
        if (tail) std::memmove(m_Elems + index + 1, m_Elems + index, tail * sizeof(T*));
        m_Elems[index] = nullptr;
        return SetElem(index, p);
    }

    // Releases every element and frees the block (kept when fixed). Only while the array holds
    // its elements; the owner clears that mark afterwards.
    void ArrayFree() {
        if (!(m_Control & kHoldsElements)) return;
        DropSlotsFrom(0);
        m_Count = 0;
        if (!(m_Control & kFixedStorage) && m_Elems) {
            DisposePtr(reinterpret_cast<Ptr>(m_Elems));
            m_Elems = nullptr;
            m_Capacity = 0;
        }
    }

private:
    // Releases whatever the slots from `first` on still hold, so no reference is lost.
    void DropSlotsFrom(uint32_t first) {
        for (uint32_t i = m_Capacity; i-- > first;) {
            if (T* p = m_Elems[i]) {
                m_Elems[i] = nullptr;
                p->Release();
            }
        }
    }

    uint32_t m_Count = 0;
    uint32_t m_Capacity = 0;
    uint32_t m_Control = 0;
    T** m_Elems = nullptr;
};

// Clears a caller's out-pointer on construction (releasing what it held); assigning stores an
// object that stays owned elsewhere, with a reference added for the caller.
template <class T>
class TKVCountedGetHelper {
public:
    explicit TKVCountedGetHelper(T** out) : m_Out(out) {
        if (m_Out && *m_Out) {
            T* old = *m_Out;
            *m_Out = nullptr;
            old->Release();
        }
    }
    TKVCountedGetHelper& operator=(T* p) {
        if (!m_Out) return *this;
        if (p) p->AddRef();
        T* old = *m_Out;
        *m_Out = p;
        if (old) old->Release();
        return *this;
    }

private:
    T** m_Out;
};

// The same clearing; then stores a newly made object, which already carries the caller's one
// reference, so no reference is added.
template <class T>
class TKVCountedCreateHelperNoThrow {
public:
    explicit TKVCountedCreateHelperNoThrow(T** out) : m_Out(out) {
        if (m_Out && *m_Out) {
            T* old = *m_Out;
            *m_Out = nullptr;
            old->Release();
        }
    }
    // Takes over `made`; without an out-pointer the object is released again.
    void Store(T* made) {
        if (!m_Out) {
            if (made) made->Release();
            return;
        }
        T* old = *m_Out;
        *m_Out = made;
        if (old) old->Release();
    }

private:
    T** m_Out;
};
