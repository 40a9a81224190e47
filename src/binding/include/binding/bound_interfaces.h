#pragma once
// The abstract side of data binding, complete in this header and free of project code, so the
// user-interface framework (a library that links nothing of the program) can derive from and call
// these classes. The framework calls them through their tables of virtual operations, so the
// order of the virtual operations below is part of its calling contract: do not reorder them.
#include "binding/event.h"
#include "binding/types.h"

namespace Vimbo::Tessary::DataBinding {

class IDataSource;
class IDataListener;

namespace Detail {
// Told as a listener is destroyed; the registry installs it when a listener first waits for a
// name. A copy of this header in another library keeps its own (null) hook, and that library's
// listeners must not wait.
inline void (*gListenerGone)(IDataListener* listener) = nullptr;
}  // namespace Detail

// Implemented by the user-interface framework; we only call its first operation.
class IDataSourceCollection {
public:
    virtual ~IDataSourceCollection() = default;
    virtual void addDataSource(IDataSource* source) = 0;
};

class IDataSource {
public:
    virtual ~IDataSource() = default;
    virtual void registerForChangeNotifications(IDataListener* listener, bool notifyNow) = 0;
    virtual void unregisterForChangeNotifications(IDataListener* listener) = 0;
    virtual void registerForHasChangedNotifications(IDataListener* listener, bool notifyNow) = 0;
    virtual void notify(const IDataListener* originator) const = 0;
};

class IDataListener {
public:
    IDataListener() = default;
    IDataListener(const IDataListener&) = delete;
    IDataListener& operator=(const IDataListener&) = delete;
    // Leaves the source it is attached to, so either side may be destroyed first.
    virtual ~IDataListener() {
        if (Detail::gListenerGone) Detail::gListenerGone(this);
        if (source) source->unregisterForChangeNotifications(this);
    }
    virtual void enumDataSources(IDataSourceCollection* collection) {
        if (collection) collection->addDataSource(getDataSource());
    }
    virtual IDataSource* getDataSource() { return source; }
    virtual void setDataSource(IDataSource* newSource) { source = newSource; }
    virtual void onSourceChanged(const IDataSource* source) = 0;

private:
    IDataSource* source = nullptr;
};

class INamedDataSource : public virtual IDataSource {
public:
    virtual const ByteString& getName() const = 0;
    virtual void initialize() = 0;
    virtual void finalize() = 0;
};

class IDataSourceSerializable : public INamedDataSource {
public:
    virtual void toString(WideString& text) = 0;
    virtual void fromString(const WideString& text) = 0;
    virtual bool isSerializable() const = 0;
};

class IDataSourceResettable {
public:
    virtual ~IDataSourceResettable() = default;
    virtual void reset() = 0;
};

// ---- Lists ----

using ListIndex = unsigned long;
// The all-ones index: nothing selected, or no such item.
inline constexpr ListIndex kNoListIndex = static_cast<ListIndex>(-1);

class PropertyChangedEventArgs : public IEventArguments {
public:
    explicit PropertyChangedEventArgs(const ByteString& changed) : property(changed) {}
    // One of "list", "selection", "items-enabled".
    ByteString property;
};

class INotifyPropertyChanged : public IEventSender {
public:
    virtual PropertyChangedEvent& PropertyChanged() = 0;
    // Fires PropertyChanged() with this object as sender and the property's name.
    virtual void notifyPropertyChanged(const ByteString& property) {
        PropertyChangedEventArgs arguments(property);
        PropertyChanged().fireEvent(this, &arguments);
    }
};

class IListDataSource : public INotifyPropertyChanged {
public:
    virtual void addFront(const WideString& value) = 0;
    virtual void addBack(const WideString& value) = 0;
    virtual void insert(ListIndex index, const WideString& value) = 0;
    virtual void clear() = 0;
    virtual bool empty() const = 0;
    virtual ListIndex count() const = 0;
    virtual bool setSelectedIndex(ListIndex index) = 0;
    virtual ListIndex getSelectedIndex() const = 0;
    virtual bool setSelectedValue(const WideString& value) = 0;
    virtual WideString getSelectedValue() const = 0;
    virtual ListIndex getIndexOfValue(const WideString& value) const = 0;
    virtual WideString getValueAtIndex(ListIndex index) const = 0;
    virtual bool getIsEnabledAtIndex(ListIndex index) const = 0;
    virtual bool setIsEnabledAtIndex(ListIndex index, bool enabled) = 0;
    virtual void batchChange(bool begin) = 0;
    virtual ByteString getItemCommand() const = 0;
};

}  // namespace Vimbo::Tessary::DataBinding

namespace Vimbo::Tessary::Framework {

using DataBinding::IDataSource;
using DataBinding::WideString;

class IFormatHost {
public:
    virtual ~IFormatHost() = default;
};

class IDataFormatter {
public:
    virtual ~IDataFormatter() = default;
    virtual WideString represent(const IDataSource* source, IFormatHost* host) = 0;
    virtual void parse(const WideString& text, IDataSource* source) = 0;
};

// A source that hands out a formatter (a field names one beside its value).
class IFormatterSource {
public:
    virtual ~IFormatterSource() = default;
    virtual IDataFormatter* formatter() const = 0;
};

}  // namespace Vimbo::Tessary::Framework
