#pragma once
// Type-erased values and per-type conversion policies: a holder carries one value of any
// type with a text form together with a descriptor of that type, and a policy turns a
// holder into text and a text into a holder. The typed conversions themselves are
// ZelqPref::ToString / FromString (and ValueText for pointer values).
#include <cstring>
#include <new>
#include <typeinfo>
#include <vector>

#include "binding/value_text.h"

namespace Vimbo::Tessary::DataBinding::ZelqPref {

class ObjectHolder;

namespace Detail {

class ITypeInfo {
public:
    virtual ~ITypeInfo() = default;
    // Copy-constructs the value held in from into storage (nothing when storage is empty).
    virtual void Construct(std::vector<unsigned char>& storage, const ObjectHolder& from) const = 0;
    virtual void Destroy(std::vector<unsigned char>& storage) const = 0;
    virtual std::size_t GetSize() const = 0;
    // Whether asked is the described type, by the identity of the type's name.
    virtual bool AssertType(const std::type_info& asked) const = 0;
    virtual ITypeInfo* Clone() const = 0;
};

template <class T>
class TypeInfo : public ITypeInfo {
public:
    static_assert(alignof(T) <= __STDCPP_DEFAULT_NEW_ALIGNMENT__, "held values live in heap byte storage");
    void Construct(std::vector<unsigned char>& storage, const ObjectHolder& from) const override;
    void Destroy(std::vector<unsigned char>& storage) const override {
        if (storage.size() >= sizeof(T)) std::launder(reinterpret_cast<T*>(storage.data()))->~T();
    }
    std::size_t GetSize() const override { return sizeof(T); }
    bool AssertType(const std::type_info& asked) const override { return asked == typeid(T); }
    ITypeInfo* Clone() const override { return new TypeInfo<T>(); }
};

}  // namespace Detail

class ObjectHolder {
public:
    template <class T>
    explicit ObjectHolder(const T& value) : storage(sizeof(T), 0), type(new Detail::TypeInfo<T>()) {
        new (storage.data()) T(value);
        constructed = true;
    }
    ObjectHolder(const ObjectHolder& other) : storage(other.type->GetSize(), 0), type(other.type->Clone()) {
        type->Construct(storage, other);
        constructed = true;
    }
    ObjectHolder& operator=(const ObjectHolder& other) {
        if (this == &other) return *this;
        release();
        type = other.type->Clone();
        storage.assign(type->GetSize(), 0);
        type->Construct(storage, other);
        constructed = true;
        return *this;
    }
    ~ObjectHolder() { release(); }

    // The held value when it has type T; null otherwise.
    template <class T>
    const T* get() const {
        if (!constructed || !type || !type->AssertType(typeid(T)) || storage.size() < sizeof(T)) return nullptr;
        return std::launder(reinterpret_cast<const T*>(storage.data()));
    }
    const Detail::ITypeInfo& typeInfo() const { return *type; }
    const std::vector<unsigned char>& bytes() const { return storage; }

private:
    void release() {
        if (type && constructed) type->Destroy(storage);
        delete type;
        type = nullptr;
        constructed = false;
    }
    std::vector<unsigned char> storage;
    Detail::ITypeInfo* type = nullptr;
    bool constructed = false;
};

namespace Detail {

template <class T>
void TypeInfo<T>::Construct(std::vector<unsigned char>& storage, const ObjectHolder& from) const {
    const T* value = from.get<T>();
    if (storage.size() < sizeof(T) || !value) return;
    new (storage.data()) T(*value);
}

class IConversionPolicy {
public:
    virtual ~IConversionPolicy() = default;
    virtual WideString ToString(const ObjectHolder& holder) const = 0;
    virtual ObjectHolder FromString(const WideString& text) const = 0;
    virtual IConversionPolicy* Clone() const = 0;
    virtual bool IsSerializable() const { return true; }
};

template <class T>
class ConversionPolicy : public IConversionPolicy {
public:
    WideString ToString(const ObjectHolder& holder) const override {
        const T* value = holder.get<T>();
        return value ? ValueText<T>::toText(*value) : WideString();
    }
    ObjectHolder FromString(const WideString& text) const override { return ObjectHolder(ValueText<T>::fromText(text)); }
    IConversionPolicy* Clone() const override { return new ConversionPolicy<T>(); }
    bool IsSerializable() const override { return ValueText<T>::serializable; }
};

// The policy of string classes: the text itself.
template <class T>
class ConversionPolicyString : public IConversionPolicy {
public:
    WideString ToString(const ObjectHolder& holder) const override {
        const T* value = holder.get<T>();
        return value ? static_cast<std::wstring>(*value) : WideString();
    }
    ObjectHolder FromString(const WideString& text) const override { return ObjectHolder(T(text)); }
    IConversionPolicy* Clone() const override { return new ConversionPolicyString<T>(); }
};

template <>
class ConversionPolicy<TKVStringUTF8> : public ConversionPolicyString<TKVStringUTF8> {
public:
    IConversionPolicy* Clone() const override { return new ConversionPolicy<TKVStringUTF8>(); }
};

// Pointer values have no text: an empty text out, a null pointer in.
template <class T>
class UnsupportedTypePolicy : public IConversionPolicy {
public:
    WideString ToString(const ObjectHolder&) const override { return WideString(); }
    ObjectHolder FromString(const WideString&) const override { return ObjectHolder(static_cast<T>(nullptr)); }
    IConversionPolicy* Clone() const override { return nullptr; }
    bool IsSerializable() const override { return false; }
};

}  // namespace Detail
}  // namespace Vimbo::Tessary::DataBinding::ZelqPref
