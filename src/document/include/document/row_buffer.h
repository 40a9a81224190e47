#pragma once
// A row buffer from the pointer allocator, so that allocation failures (and the tests' failure
// hook) reach the selection and channel code the way they reach the rest of the program.
#include <cstddef>
#include <cstdint>

#include "host/memory.h"

template <class T>
class host_row {
public:
    explicit host_row(std::size_t count) {
        if (count > 0 && count < (std::size_t{1} << 28)) data_ = reinterpret_cast<T*>(NewPtr(static_cast<Size>(count * sizeof(T))));
    }
    ~host_row() { DisposePtr(reinterpret_cast<Ptr>(data_)); }
    host_row(const host_row&) = delete;
    host_row& operator=(const host_row&) = delete;
    explicit operator bool() const { return data_ != nullptr; }
    T* get() const { return data_; }
    T& operator[](std::size_t i) const { return data_[i]; }

private:
    T* data_ = nullptr;
};
