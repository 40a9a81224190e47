#pragma once
// Small adapters through which objects follow data sources and answer events with
// their own member functions, without a listener class of their own each time.
#include <memory>
#include <vector>

#include "binding/data_source.h"
#include "binding/data_source_registry.h"
#include "binding/event.h"

namespace Vimbo::Tessary::DataBinding {

// Forwards every change of its source to a member function of its owner.
template <class T>
class ReflectBinding : public IDataListener {
public:
    using NotifyProc = void (T::*)(const IDataSource*);

    ReflectBinding() = default;
    ReflectBinding(T* bindingOwner, NotifyProc notifyProc) : owner(bindingOwner), proc(notifyProc) {}

    void onSourceChanged(const IDataSource* source) override {
        if (owner && proc) (owner->*proc)(source);
    }

    T* owner = nullptr;
    NotifyProc proc = nullptr;
    ByteString name;
};

// Owns the listeners it creates; destroying the set detaches them all, so nothing is
// called on the owner afterwards.
class VirtualReflectManyBindings {
public:
    VirtualReflectManyBindings() = default;
    VirtualReflectManyBindings(const VirtualReflectManyBindings&) = delete;
    VirtualReflectManyBindings& operator=(const VirtualReflectManyBindings&) = delete;
    virtual ~VirtualReflectManyBindings() = default;

    template <class T>
    bool bind(IDataSource* source, T* owner, typename ReflectBinding<T>::NotifyProc proc, bool notifyNow) {
        if (!source) return false;
        auto binding = std::make_shared<ReflectBinding<T>>(owner, proc);
        // Kept before the immediate call, so an owner that throws leaves nothing dangling.
        bindings.push_back(binding);
        source->registerForChangeNotifications(binding.get(), notifyNow);
        return true;
    }
    template <class T>
    bool bind(const ByteString& name, T* owner, typename ReflectBinding<T>::NotifyProc proc, bool notifyNow) {
        return bind<T>(DataSourceRegistry::instance()->find(name, false), owner, proc, notifyNow);
    }

    std::size_t bindingCount() const { return bindings.size(); }
    // Drops every listener it created; each leaves its source as it goes.
    void clear() {
        std::vector<std::shared_ptr<IDataListener>> released;
        released.swap(bindings);
    }

protected:
    std::vector<std::shared_ptr<IDataListener>> bindings;
};

class VirtualReflectFixedSource : private VirtualReflectManyBindings {
public:
    explicit VirtualReflectFixedSource(IDataSource* fixedSource) : source(fixedSource) {}

    template <class T>
    bool bind(T* owner, typename ReflectBinding<T>::NotifyProc proc, bool notifyNow) {
        return VirtualReflectManyBindings::bind<T>(source, owner, proc, notifyNow);
    }
    using VirtualReflectManyBindings::bindingCount;

private:
    IDataSource* source;
};

// Hands the new value of a typed source to a member function of its owner.
template <class T, class Owner>
class DataListener : public IDataListener {
public:
    using Proc = void (Owner::*)(const T&);

    DataListener(TypedDataSource<T>& source, Owner& listenerOwner, Proc listenerProc) {
        source.registerForChangeNotifications(this, false);
        owner = &listenerOwner;
        proc = listenerProc;
    }

    void setDataSource(IDataSource* source) override {
        IDataListener::setDataSource(source);
        typedSource = source ? dynamic_cast<TypedDataSource<T>*>(source) : nullptr;
    }
    void onSourceChanged(const IDataSource*) override {
        if (owner && proc && typedSource) (owner->*proc)(typedSource->getValue());
    }

private:
    Owner* owner = nullptr;
    TypedDataSource<T>* typedSource = nullptr;
    Proc proc = nullptr;
};

// A resettable named value of a dialog that calls a member function of the dialog with
// every new value. Its own listener is attached last, so neither the initial value nor
// a persisted value read during construction reaches the dialog.
template <class T, class Owner>
class Property : public ResettableDataSource<T> {
public:
    using ChangedProc = void (Owner::*)(const T&);

    Property(const ByteString& name, Owner& propertyOwner, const T& initialValue, ChangedProc changed,
             bool persist = false)
        : ResettableDataSource<T>(name, initialValue, persist),
          listener(*this, *this, &Property::onPropertyChanged),
          owner(&propertyOwner),
          onChanged(changed) {}
    using ResettableDataSource<T>::operator=;

    void onPropertyChanged(const T&) {
        if (owner && onChanged) (owner->*onChanged)(this->getValue());
    }

private:
    DataListener<T, Property> listener;
    Owner* owner;
    ChangedProc onChanged;
};

// Forwards every event it receives to a member function of its owner, and tells the
// owner once, at the first unsubscription.
template <class T>
class EventHandler : public EventResponder {
public:
    using Handler = void (T::*)(const IEventSender*, const IEventArguments*);
    using Unsubscribed = void (T::*)(IEvent*);

    EventHandler(const ByteString& name, T* handlerOwner, Handler handlerProc, Unsubscribed unsubscribedProc = nullptr)
        : EventResponder(name), owner(handlerOwner), handler(handlerProc), unsubscribed(unsubscribedProc) {}
    EventHandler(T* handlerOwner, Handler handlerProc, Unsubscribed unsubscribedProc = nullptr)
        : owner(handlerOwner), handler(handlerProc), unsubscribed(unsubscribedProc) {}
    // Leaves every event here, so no event reaches a handler whose owner part is gone.
    ~EventHandler() override { clear(); }

    void onEvent(const IEvent*, const IEventSender* sender, const IEventArguments* arguments) override {
        if (owner && handler) (owner->*handler)(sender, arguments);
    }
    void unregisterAsSubscriber(IEvent* event) override {
        EventResponder::unregisterAsSubscriber(event);
        if (unsubscribed) {
            Unsubscribed call = unsubscribed;
            unsubscribed = nullptr;
            if (owner) (owner->*call)(event);
        }
    }

private:
    T* owner;
    Handler handler;
    Unsubscribed unsubscribed;
};

}  // namespace Vimbo::Tessary::DataBinding

// Declares a file-scope listener that keeps program state in step with one data
// source for the whole run: the body runs at once with the source's current value and
// after every change. Use as
//   TESSARY_FOLLOW_DATA_SOURCE(185, sHighQualityDisplay) { gHighQuality = sHighQualityDisplay.getValue(); }
#define TESSARY_FOLLOW_DATA_SOURCE(N, V)                                                               \
    class Absolutely_Random_ClassName_##N##V : public ::Vimbo::Tessary::DataBinding::IDataListener {  \
    public:                                                                                            \
        Absolutely_Random_ClassName_##N##V() { (V).registerForChangeNotifications(this, true); }       \
        void onSourceChanged(const ::Vimbo::Tessary::DataBinding::IDataSource*) override;             \
    };                                                                                                 \
    static Absolutely_Random_ClassName_##N##V Absolutely_Random_Name_##N##V;                          \
    void Absolutely_Random_ClassName_##N##V::onSourceChanged(const ::Vimbo::Tessary::DataBinding::IDataSource*)
