#pragma once
// Data sources made on demand from their names. An automatic name carries the value
// type, the inner name and the default, "automatic<int>sample-count=4;"; its first
// look-up creates a plain value registered under the inner name, so every later
// look-up of that inner name reaches the same value. Formatter data sources, which hand
// a text formatter to the user interface, are made and kept here too.
//
// Automatic sources live while somebody listens: each registration of a change
// listener counts one, each unregistration takes one off, and the source destroys
// itself when the count comes back to exactly 0. A caller must not touch a source
// after the call that removed its last listener. Main thread only.
#include <set>

#include "binding/data_source.h"
#include "platform/kv_string.h"

namespace Vimbo::Tessary::DataBinding {

using DataSourceSet = std::set<IDataSource*>;

template <class T>
class AutomaticDataSource : public DataSource<T> {
public:
    // Registers the source under name (never persisted) and enters it in collection.
    AutomaticDataSource(const ByteString& name, const T& value, DataSourceSet* owningCollection)
        : DataSource<T>(name, value, false), referenceCount(0), collection(owningCollection), destroying(false) {
        if (collection) collection->insert(static_cast<IDataSource*>(this));
    }
    AutomaticDataSource(const AutomaticDataSource&) = delete;
    AutomaticDataSource& operator=(const AutomaticDataSource&) = delete;
    ~AutomaticDataSource() override {
        destroying = true;
        leaveCollection();
    }

    void registerForChangeNotifications(IDataListener* listener, bool notifyNow) override {
        // Counted before the immediate call: a listener told at once may unregister
        // others, and must not bring the count to 0 under this registration.
        TypedDataSource<T>::registerForChangeNotifications(listener, false);
        ++referenceCount;
        // May destroy the source: nothing is touched after it.
        if (notifyNow && listener) listener->onSourceChanged(static_cast<IDataSource*>(this));
    }
    // May destroy the source.
    void unregisterForChangeNotifications(IDataListener* listener) override {
        TypedDataSource<T>::unregisterForChangeNotifications(listener);
        --referenceCount;
        if (referenceCount == 0 && !destroying) {
            leaveCollection();
            delete this;
        }
    }
    using DataSource<T>::operator=;
    virtual long long getReferenceCount() const { return referenceCount; }

protected:
    // Called first by a derived destructor, so that its own listeners leaving cannot
    // destroy the source a second time.
    void markDestroying() { destroying = true; }

private:
    void leaveCollection() {
        if (collection) collection->erase(static_cast<IDataSource*>(this));
    }

    long long referenceCount;
    DataSourceSet* collection;
    bool destroying;
};

// Owns its formatter and deletes it with itself.
class FormatterDataSource : public AutomaticDataSource<Framework::IDataFormatter*>, public Framework::IFormatterSource {
public:
    FormatterDataSource(const ByteString& name, Framework::IDataFormatter* formatter, DataSourceSet* collection);
    ~FormatterDataSource() override;
    Framework::IDataFormatter* formatter() const override { return getValue(); }
};

class AutomaticDataSources {
public:
    static AutomaticDataSources* instance();

    // The source an automatic name designates, made if needed; null when the name is
    // not an automatic one or lacks a part. A default the type rejects raises
    // ZelqPref::Detail::BadConversion and creates nothing.
    IDataSource* create(const ByteString& name);
    // A new source of type word "bool", "int", "float" or "Fixed" (16.16 in an int);
    // null for any other word.
    IDataSource* create(const ByteString& name, const WideString& type, const WideString& defaultText);
    // A new formatter data source that takes ownership of formatter.
    IDataSource* create(const ByteString& name, Framework::IDataFormatter* formatter);

    bool getName(const ByteString& name, ByteString& innerName) const;
    bool getType(const ByteString& name, WideString& type) const;
    bool getDefault(const ByteString& name, WideString& defaultText) const;

    // Destroys every source of the collection and the collection itself.
    static void finalize();

    std::size_t size() const { return sources.size(); }

private:
    AutomaticDataSources() = default;
    DataSourceSet sources;
    static AutomaticDataSources* mpInstance;
};

// The "Fixed" default of an automatic name: the value times 65536 plus one half,
// truncated toward zero, limited to the 32-bit range (NaN gives 0).
int AutomaticFixedFromFloat(float value);

}  // namespace Vimbo::Tessary::DataBinding
