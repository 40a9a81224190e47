#pragma once
// A named data source whose value is the index of the selected item of a list of keyed
// items, each with a display text and an enabled flag. Pop-up menus and list boxes of
// the user-interface framework are bound to these; the framework calls IListDataSource
// through its table of virtual operations, so keep the order of its operations.
//
// Main thread only. Notices are sent after the list's state is complete, so a
// responder may read the list.
#include <cstdint>
#include <memory>
#include <vector>

#include "binding/binding_host.h"
#include "binding/data_source.h"
#include "binding/data_source_registry.h"
#include "binding/event.h"

namespace Vimbo::Tessary::DataBinding {

template <class T>
struct Pair {
    T key;
    WideString value;
};

namespace Detail {
// Reads the list file of a list name from the framework's "data-sources" folder.
bool LoadListFile(const ByteString& listName, std::vector<WString>& keys, std::vector<WString>& values,
                  std::vector<bool>& enabledFlags);
// Reads a stored selection: the unsigned decimal rules of the list's persisted index
// (a leading sign is allowed, so "-1" is the all-ones index). Raises BadConversion.
ListIndex ReadStoredIndex(const WideString& text);
}  // namespace Detail

template <class T>
class ListDataSource : public IListDataSource, public DataSource<unsigned long> {
public:
    ListDataSource(const ByteString& name, const T& defaultKey, bool persist = false)
        : ListDataSource(name, ByteString(), defaultKey, persist) {}
    ListDataSource(const ByteString& name, const ByteString& listFile, const T& key, bool persist = false)
        : DataSource<unsigned long>(name, kNoListIndex, persist), defaultKey(key), listFileName(listFile) {
        if (!name.empty() && DataSourceRegistry::instance()->isInitialized()) {
            try {
                load();
            } catch (const std::exception& e) {
                // A bad list file must not leave a half-built source in the registry.
                BindingHost().reportProblem("The list file of \"" + name + "\" has a key that does not convert (" +
                                            e.what() + ").");
            }
            setValue(getIndexOfKey(defaultKey), nullptr);
            loaded = true;
        }
    }
    ListDataSource(const ListDataSource&) = delete;
    ListDataSource& operator=(const ListDataSource&) = delete;
    // An operation in progress (one of its notices' receivers destroyed the list) stops.
    ~ListDataSource() override { *lifeFlag = false; }

    // ---- IListDataSource ----
    PropertyChangedEvent& PropertyChanged() override { return propertyChanged; }
    void addFront(const WideString& value) override { addFront(ValueText<T>::fromText(value), value, true); }
    void addBack(const WideString& value) override { addBack(ValueText<T>::fromText(value), value, true); }
    void insert(ListIndex index, const WideString& value) override {
        insert(index, ValueText<T>::fromText(value), value, true);
    }
    void clear() override {
        Alive alive(this);
        const ListIndex before = getSelectedIndex();
        items.clear();
        enabledFlags.clear();
        setValue(kNoListIndex, nullptr);
        if (!alive || batchDepth != 0) return;
        if (before != kNoListIndex) notifyPropertyChanged("selection");
        if (alive) notifyPropertyChanged("list");
    }
    bool empty() const override { return items.empty(); }
    ListIndex count() const override { return items.size(); }
    bool setSelectedIndex(ListIndex index) override {
        Alive alive(this);
        if (items.empty() || index >= count()) index = kNoListIndex;
        const ListIndex before = getSelectedIndex();
        setValue(index, nullptr);
        if (alive && index != before && batchDepth == 0) notifyPropertyChanged("selection");
        return index != kNoListIndex;
    }
    ListIndex getSelectedIndex() const override { return getValue(); }
    bool setSelectedValue(const WideString& value) override { return setSelectedIndex(getIndexOfValue(value)); }
    WideString getSelectedValue() const override { return getValueAtIndex(getSelectedIndex()); }
    ListIndex getIndexOfValue(const WideString& value) const override {
        for (ListIndex i = 0; i < items.size(); ++i)
            if (items[i].value == value) return i;
        return kNoListIndex;
    }
    WideString getValueAtIndex(ListIndex index) const override {
        return index < items.size() ? items[index].value : WideString();
    }
    bool getIsEnabledAtIndex(ListIndex index) const override {
        return index < enabledFlags.size() ? bool(enabledFlags[index]) : true;
    }
    bool setIsEnabledAtIndex(ListIndex index, bool enabled) override {
        if (index >= enabledFlags.size() || bool(enabledFlags[index]) == enabled) return false;
        enabledFlags[index] = enabled;
        if (batchDepth == 0) {
            Alive alive(this);
            notifyPropertyChanged("list");
            if (alive) notifyPropertyChanged("items-enabled");
        }
        return true;
    }
    void batchChange(bool begin) override {
        if (begin)
            ++batchDepth;
        else if (batchDepth > 0)
            --batchDepth;
        if (batchDepth == 0) {
            Alive alive(this);
            notifyPropertyChanged("list");
            if (alive) notifyPropertyChanged("selection");
        }
    }
    ByteString getItemCommand() const override { return itemCommand; }

    // ---- the list's own operations (virtual, in this order: part of the framework's
    // calling contract after the three overrides of the value part) ----
    void initialize() override {
        Alive alive(this);
        if (isPersisted()) {
            WideString text;
            if (Detail::readPersistedText(getName(), text)) {
                ListIndex restored = Detail::ReadStoredIndex(text);
                if (restored >= count()) restored = kNoListIndex;
                setValue(restored, nullptr);
                if (!alive) return;
            }
        }
        if (!loaded) {
            // Marked first: a bad list file reported by the registry is not read again.
            loaded = true;
            load();
            if (alive) setValue(getIndexOfKey(defaultKey), nullptr);
        }
    }
    // The list's text form is its selected key, not its items.
    void toString(WideString& text) override { text = ValueText<T>::toText(getSelectedKey()); }
    void fromString(const WideString& text) override {
        T key = ValueText<T>::fromText(text);
        setSelectedKey(key);
    }

    // Attaches a value listener (told at once) and a property responder.
    virtual void registerForPropertyChangedNotifications(IDataListener* listener, IEventResponder* responder,
                                                         bool notifyNow) {
        Alive alive(this);
        if (listener) registerForChangeNotifications(listener, true);
        if (!alive) return;
        if (responder) propertyChanged.registerForEvent(responder);
        if (notifyNow) notifyPropertyChanged("list");
    }
    virtual void unregisterForPropertyChangedNotifications(IDataListener* listener, IEventResponder* responder) {
        if (listener) unregisterForChangeNotifications(listener);
        if (responder) propertyChanged.unregisterForEvent(responder, true);
    }

    virtual void addFront(const T& key, const WideString& value) { addFront(key, value, true); }
    virtual void addFront(const T& key, const WideString& value, bool enabled) { insertItem(0, key, value, enabled); }
    virtual void addBack(const T& key, const WideString& value) { addBack(key, value, true); }
    virtual void addBack(const T& key, const WideString& value, bool enabled) {
        insertItem(items.size(), key, value, enabled);
    }
    virtual void insert(ListIndex index, const T& key, const WideString& value) { insert(index, key, value, true); }
    virtual void insert(ListIndex index, const T& key, const WideString& value, bool enabled) {
        if (index <= items.size())
            insertItem(index, key, value, enabled);
        else if (batchDepth == 0)
            notifyPropertyChanged("list");
    }
    virtual void remove_at(ListIndex index) {
        if (index >= items.size()) return;
        Alive alive(this);
        items.erase(items.begin() + static_cast<std::ptrdiff_t>(index));
        if (index < enabledFlags.size()) enabledFlags.erase(enabledFlags.begin() + static_cast<std::ptrdiff_t>(index));
        if (batchDepth == 0) notifyPropertyChanged("list");
        if (!alive) return;
        const ListIndex selection = getSelectedIndex();
        if (selection == kNoListIndex) return;
        if (index == selection)
            setSelectedIndex(kNoListIndex);
        else if (index < selection)
            setSelectedIndex(selection - 1);
    }
    virtual void remove(const T& key) { remove_at(getIndexOfKey(key)); }
    virtual bool setSelectedKey(const T& key) { return setSelectedIndex(getIndexOfKey(key)); }
    virtual T getSelectedKey() const { return getKeyAtIndex(getSelectedIndex()); }
    virtual bool renameItemByKey(const T& key, const WideString& value) {
        const ListIndex index = getIndexOfKey(key);
        if (index == kNoListIndex || items[index].value == value) return false;
        items[index].value = value;
        if (batchDepth == 0) {
            Alive alive(this);
            notifyPropertyChanged("list");
            if (alive && index == getSelectedIndex()) notifyPropertyChanged("selection");
        }
        return true;
    }
    virtual ListIndex getIndexOfKey(const T& key) const {
        for (ListIndex i = 0; i < items.size(); ++i)
            if (DataSourceEqual<T>::equal(items[i].key, key)) return i;
        return kNoListIndex;
    }
    virtual T getKeyAtIndex(ListIndex index) const { return index < items.size() ? items[index].key : T(); }
    virtual void setItemCommand(const ByteString& command) { itemCommand = command; }
    // Takes the other list's items and selection without telling anybody; this list's
    // enabled flags stay.
    virtual void copyFrom(const ListDataSource& other) {
        if (&other != this) items = other.items;
        assignSilently(other.getSelectedIndex());
    }

    // Appends the items of the list file; a key that does not convert raises
    // BadConversion, keeping the items appended before it.
    void load() {
        std::vector<WString> keys, values;
        std::vector<bool> flags;
        if (!loadListFromXML(listName(), keys, values, flags)) return;
        Alive alive(this);
        for (std::size_t i = 0; i < keys.size(); ++i) {
            T key = ValueText<T>::fromText(keys[i]);
            addBack(key, values[i]);
            if (!alive) return;
            setIsEnabledAtIndex(items.size() - 1, flags[i]);
            if (!alive) return;
        }
    }
    static bool loadListFromXML(const ByteString& name, std::vector<WString>& keys, std::vector<WString>& values,
                                std::vector<bool>& flags) {
        return Detail::LoadListFile(name, keys, values, flags);
    }

    bool isLoaded() const { return loaded; }

private:
    ByteString listName() const { return listFileName.empty() ? getName() : listFileName; }

    // Held by an operation that sends more than one notice (or works on after one): the
    // destructor clears the shared flag, so the operation stops touching a list that a
    // receiver destroyed.
    class Alive {
    public:
        explicit Alive(const ListDataSource* l) : flag(l->lifeFlag) {}
        explicit operator bool() const { return *flag; }

    private:
        std::shared_ptr<const bool> flag;
    };

    void insertItem(ListIndex index, const T& key, const WideString& value, bool enabled) {
        // Missing bits (after copyFrom) read as enabled; fill them so the new bit lands
        // at its item's position and nothing is written outside the sequence.
        if (enabledFlags.size() < items.size()) enabledFlags.resize(items.size(), true);
        items.insert(items.begin() + static_cast<std::ptrdiff_t>(index), Pair<T>{key, value});
        enabledFlags.insert(enabledFlags.begin() + static_cast<std::ptrdiff_t>(index), enabled);
        if (batchDepth == 0) notifyPropertyChanged("list");
    }

    std::vector<Pair<T>> items;
    std::vector<bool> enabledFlags;
    T defaultKey;
    bool loaded = false;
    int32_t batchDepth = 0;
    PropertyChangedEvent propertyChanged;
    ByteString listFileName;
    ByteString itemCommand;
    std::shared_ptr<bool> lifeFlag = std::make_shared<bool>(true);
};

}  // namespace Vimbo::Tessary::DataBinding
