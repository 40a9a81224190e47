#pragma once
// Named, typed, observable values. The user-interface framework calls these classes
// through their tables of virtual operations, so the order of the virtual operations
// below is part of its calling contract: do not reorder them.
//
// Everything here runs on the main thread; nothing is locked. Listeners may set
// sources, register or unregister listeners and destroy listeners or the source
// itself while being notified.
#include <algorithm>
#include <vector>

#include "binding/bound_interfaces.h"
#include "binding/types.h"
#include "binding/value_text.h"

namespace Vimbo::Tessary::DataBinding {

namespace Detail {

// The listener lists and the notification pass shared by every typed source.
class ListenerLists {
public:
    ListenerLists() = default;
    ListenerLists(const ListenerLists&) = delete;
    ListenerLists& operator=(const ListenerLists&) = delete;
    ~ListenerLists();

    void addChange(IDataListener* l) { change.push_back(l); }
    void addHasChanged(IDataListener* l) { hasChanged.push_back(l); }
    void removeAll(IDataListener* l);
    // Detaches every listener without telling it anything, and empties both lists.
    void detachAll();
    void notify(const IDataSource* self, const IDataListener* originator) const;
    std::size_t changeCount() const { return change.size(); }
    std::size_t hasChangedCount() const { return hasChanged.size(); }

private:
    // One frame per notification pass in progress on this source; the destructor marks
    // them all so a pass stops touching a source that a listener destroyed.
    struct PassFrame {
        bool destroyed = false;
        PassFrame* outer = nullptr;
    };
    std::vector<IDataListener*> change;
    std::vector<IDataListener*> hasChanged;
    mutable PassFrame* passes = nullptr;
};

}  // namespace Detail

template <class T>
class TypedDataSource : public virtual IDataSource {
public:
    using value_type = T;

    TypedDataSource() : value() {}
    explicit TypedDataSource(const T& initialValue) : value(initialValue) {}
    TypedDataSource(const TypedDataSource&) = delete;
    // Listeners are detached, not told.
    ~TypedDataSource() override { lists.detachAll(); }

    void registerForChangeNotifications(IDataListener* listener, bool notifyNow) override {
        if (!listener) return;
        listener->setDataSource(sharedBase());
        lists.addChange(listener);
        if (notifyNow) listener->onSourceChanged(sharedBase());
    }
    void unregisterForChangeNotifications(IDataListener* listener) override {
        if (listener && listener->getDataSource() == sharedBase()) listener->setDataSource(nullptr);
        lists.removeAll(listener);
    }
    void registerForHasChangedNotifications(IDataListener* listener, bool notifyNow) override {
        if (!listener) return;
        listener->setDataSource(sharedBase());
        lists.addHasChanged(listener);
        if (notifyNow) listener->onSourceChanged(sharedBase());
    }
    void notify(const IDataListener* originator) const override {
        lists.notify(static_cast<const IDataSource*>(this), originator);
    }
    virtual TypedDataSource& operator=(const T& newValue) {
        setValue(newValue, nullptr);
        return *this;
    }
    virtual TypedDataSource& operator=(const TypedDataSource& other) {
        if (this != &other) setValue(other.getValue(), nullptr);
        return *this;
    }
    virtual void setValue(const T& newValue, const IDataListener* originator) {
        if (DataSourceEqual<T>::equal(newValue, value)) return;
        value = newValue;
        notify(originator);
    }
    virtual const T& getValue() const { return value; }
    // In-place access; nobody is told of changes made through it.
    virtual T& getValueDirect() { return value; }

    std::size_t changeListenerCount() const { return lists.changeCount(); }
    std::size_t hasChangedListenerCount() const { return lists.hasChangedCount(); }

protected:
    IDataSource* sharedBase() { return static_cast<IDataSource*>(this); }
    void detachAllListeners() { lists.detachAll(); }
    // Sets the value without telling anybody (list sources restore a selection this way).
    void assignSilently(const T& newValue) { value = newValue; }

private:
    T value;
    Detail::ListenerLists lists;
};

// Calls into the registry and the persisted-value store, kept out of line so this
// header stays light.
namespace Detail {
void registerSource(INamedDataSource* source);
void unregisterSource(INamedDataSource* source);
// Reads the stored text for a name; false when the store holds none.
bool readPersistedText(const ByteString& name, WideString& text);
// Writes the text under the name when the user preferences can be used.
void writePersistedText(const ByteString& name, const WideString& text);
}  // namespace Detail

template <class T>
class DataSource : public IDataSourceSerializable, public TypedDataSource<T> {
public:
    DataSource(const ByteString& name, const T& initialValue, bool persist = false)
        : TypedDataSource<T>(initialValue), persist(persist) {
        construct(name);
    }
    DataSource(const DataSource&) = delete;
    ~DataSource() override { finalizeOnce(); }

    DataSource& operator=(const DataSource& other) {
        if (this != &other) this->setValue(other.getValue(), nullptr);
        return *this;
    }

    const ByteString& getName() const override { return name; }

    void initialize() override {
        if (!persist) return;
        WideString text;
        if (!Detail::readPersistedText(name, text)) return;
        // A text the conversion rejects throws before anything changes.
        T stored = ValueText<T>::fromText(text);
        this->setValue(stored, nullptr);
    }
    void finalize() override { finalizeOnce(); }

    void toString(WideString& text) override { text = ValueText<T>::toText(this->getValue()); }
    void fromString(const WideString& text) override {
        T parsed = ValueText<T>::fromText(text);
        this->setValue(parsed, nullptr);
    }
    bool isSerializable() const override { return ValueText<T>::serializable; }

    DataSource& operator=(const T& newValue) override {
        this->setValue(newValue, nullptr);
        return *this;
    }

    bool isPersisted() const { return persist; }
    bool isFinalized() const { return finalized; }

private:
    void construct(const ByteString& sourceName) {
        if (sourceName.empty()) return;
        name = sourceName;
        // Last step: the value is already in place when the registry initialises us.
        Detail::registerSource(this);
    }
    void finalizeOnce() {
        if (finalized) return;
        finalized = true;
        if (!name.empty()) Detail::unregisterSource(this);
        this->detachAllListeners();
        if (persist && !name.empty()) Detail::writePersistedText(name, ValueText<T>::toText(this->getValue()));
    }

    ByteString name;
    bool persist = false;
    bool finalized = false;
};

template <class T>
class ResettableDataSource : public IDataSourceResettable, public DataSource<T> {
public:
    ResettableDataSource(const ByteString& name, const T& initialValue, bool persist = false)
        : DataSource<T>(name, initialValue, persist), resetValue(initialValue) {}

    void reset() override { this->setValue(resetValue, nullptr); }
    ResettableDataSource& operator=(const T& newValue) override {
        this->setValue(newValue, nullptr);
        return *this;
    }
    const T& getResetValue() const { return resetValue; }

private:
    T resetValue;
};

}  // namespace Vimbo::Tessary::DataBinding
