// The user-interface framework calls data sources, listeners, events, lists and
// formatters through their tables of virtual operations, so the slot of every operation
// is fixed. These tests read the slot out of a pointer to the member function, which on
// this ABI holds 1 + the byte offset of the slot in the class's own table (slots 0 and 1
// are the destructor pair).
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <type_traits>

#include "binding/automatic_data_sources.h"
#include "binding/conversion_policy.h"
#include "binding/data_formatter.h"
#include "binding/data_source.h"
#include "binding/event.h"
#include "binding/legacy_links.h"
#include "binding/list_data_source.h"
#include "binding/palette_object_proxy.h"
#include "binding/proxy_data_sources.h"
#include "binding/reflect.h"

#if defined(__x86_64__) && defined(__GNUC__)

namespace Vimbo::Tessary::DataBinding {
namespace {

using namespace Framework;

template <class P>
long slotOf(P member) {
    static_assert(sizeof(P) == 2 * sizeof(std::uintptr_t), "not a two-word member function pointer");
    std::uintptr_t words[2];
    std::memcpy(words, &member, sizeof member);
    if ((words[0] & 1) == 0) return -1;  // not a virtual operation
    return static_cast<long>((words[0] - 1) / sizeof(void*));
}

struct Slot {
    const char* what;
    long slot;
    long expected;
};

void check(std::initializer_list<Slot> slots) {
    for (const Slot& s : slots) EXPECT_EQ(s.slot, s.expected) << s.what;
}

#define SLOT(expr, n) Slot{#expr, slotOf(expr), n}

TEST(VirtualOperationOrder, DataSourcesAndListeners) {
    using TDS = TypedDataSource<int>;
    check({
        SLOT(&IDataSource::registerForChangeNotifications, 2),
        SLOT(&IDataSource::unregisterForChangeNotifications, 3),
        SLOT(&IDataSource::registerForHasChangedNotifications, 4),
        SLOT(&IDataSource::notify, 5),
        SLOT(static_cast<TDS& (TDS::*)(const int&)>(&TDS::operator=), 6),
        SLOT(static_cast<TDS& (TDS::*)(const TDS&)>(&TDS::operator=), 7),
        SLOT(&TDS::setValue, 8),
        SLOT(&TDS::getValue, 9),
        SLOT(&TDS::getValueDirect, 10),
        SLOT(&INamedDataSource::getName, 6),
        SLOT(&INamedDataSource::initialize, 7),
        SLOT(&INamedDataSource::finalize, 8),
        SLOT(&IDataSourceSerializable::toString, 9),
        SLOT(&IDataSourceSerializable::fromString, 10),
        SLOT(&IDataSourceSerializable::isSerializable, 11),
        SLOT(static_cast<DataSource<int>& (DataSource<int>::*)(const int&)>(&DataSource<int>::operator=), 12),
        SLOT(&IDataSourceResettable::reset, 2),
        SLOT(&ResettableDataSource<int>::reset, 2),
        SLOT(static_cast<ResettableDataSource<int>& (ResettableDataSource<int>::*)(const int&)>(
                 &ResettableDataSource<int>::operator=),
             3),
        SLOT(&IDataListener::enumDataSources, 2),
        SLOT(&IDataListener::getDataSource, 3),
        SLOT(&IDataListener::setDataSource, 4),
        SLOT(&IDataListener::onSourceChanged, 5),
    });
}

struct Owner {
    void handle(const IEventSender*, const IEventArguments*) {}
};

TEST(VirtualOperationOrder, EventsAndResponders) {
    check({
        SLOT(static_cast<void (IEvent::*)(const IEventSender*)>(&IEvent::fireEvent), 2),
        SLOT(static_cast<void (IEvent::*)(const IEventSender*, const IEventArguments*)>(&IEvent::fireEvent), 3),
        SLOT(&IEvent::registerForEvent, 4),
        SLOT(&IEvent::unregisterForEvent, 5),
        SLOT(&IEventResponder::getName, 2),
        SLOT(&IEventResponder::onEvent, 3),
        SLOT(&IEventResponder::onClick, 4),
        SLOT(&IEventResponder::onDoubleClick, 5),
        SLOT(&IEventResponder::onClickAndHold, 6),
        SLOT(&IEventResponder::onDrag, 7),
        SLOT(&IEventResponder::onRightClick, 8),
        SLOT(&IEventResponder::registerAsSubscriber, 9),
        SLOT(&IEventResponder::unregisterAsSubscriber, 10),
        SLOT(&EventHandler<Owner>::onEvent, 3),
        SLOT(&EventHandler<Owner>::unregisterAsSubscriber, 10),
    });
}

TEST(VirtualOperationOrder, AutomaticAndProxySources) {
    using A = AutomaticDataSource<int>;
    using PS = ProxyDataSource<short>;
    check({
        SLOT(&A::registerForChangeNotifications, 2),
        SLOT(&A::unregisterForChangeNotifications, 3),
        SLOT(&A::getName, 6),
        SLOT(&A::isSerializable, 11),
        SLOT(static_cast<DataSource<int>& (A::*)(const int&)>(&A::operator=), 12),
        SLOT(&A::getReferenceCount, 13),
        SLOT(&IProxyDataSource::getProxy, 2),
        SLOT(&IProxyDataSource::setProxy, 3),
        SLOT(&PS::getProxy, 2),
        SLOT(&PS::setProxy, 3),
    });
}

// The legacy linker has no table of its own; a proxy's type is one byte.
static_assert(!std::is_polymorphic_v<LegacyDataSourceLinker>);
static_assert(sizeof(_PaletteObjectProxy::ProxyType) == 1);

TEST(VirtualOperationOrder, PaletteObjectsAndTheirProxy) {
    using P = _PaletteObjectProxy;
    check({
        SLOT(&IPaletteObject::GetType, 2),
        SLOT(&IPaletteObject::Update, 3),
        SLOT(&IPaletteObject::Enable, 4),
        SLOT(&IPaletteObject::HasFixed, 5),
        SLOT(&IPaletteObject::HasShort, 6),
        SLOT(&IPaletteObject::HasBool, 7),
        SLOT(&IPaletteObject::HasString, 8),
        SLOT(&IPaletteObject::GetFixed, 9),
        SLOT(&IPaletteObject::GetShort, 10),
        SLOT(&IPaletteObject::GetBool, 11),
        SLOT(&IPaletteObject::GetString, 12),
        SLOT(&IPaletteObject::SetBool, 13),
        SLOT(&IPaletteObject::SetShort, 14),
        SLOT(&IPaletteObject::SetFixed, 15),
        SLOT(&IPaletteObject::SetPixel, 16),
        SLOT(&IPaletteObject::SetString, 17),
        SLOT(&P::SetString, 17),
        SLOT(&P::getDataSource, 18),
        SLOT(&P::registerFrameworkObject, 19),
        SLOT(&P::onSourceChanged, 20),
        SLOT(&P::onClick, 21),
        SLOT(&P::onDoubleClick, 22),
    });
}

TEST(VirtualOperationOrder, ListDataSources) {
    using L = ListDataSource<int>;
    check({
        SLOT(&INotifyPropertyChanged::PropertyChanged, 2),
        SLOT(&INotifyPropertyChanged::notifyPropertyChanged, 3),
        SLOT(&IListDataSource::addFront, 4),
        SLOT(&IListDataSource::addBack, 5),
        SLOT(&IListDataSource::insert, 6),
        SLOT(&IListDataSource::clear, 7),
        SLOT(&IListDataSource::empty, 8),
        SLOT(&IListDataSource::count, 9),
        SLOT(&IListDataSource::setSelectedIndex, 10),
        SLOT(&IListDataSource::getSelectedIndex, 11),
        SLOT(&IListDataSource::setSelectedValue, 12),
        SLOT(&IListDataSource::getSelectedValue, 13),
        SLOT(&IListDataSource::getIndexOfValue, 14),
        SLOT(&IListDataSource::getValueAtIndex, 15),
        SLOT(&IListDataSource::getIsEnabledAtIndex, 16),
        SLOT(&IListDataSource::setIsEnabledAtIndex, 17),
        SLOT(&IListDataSource::batchChange, 18),
        SLOT(&IListDataSource::getItemCommand, 19),
        SLOT(&L::initialize, 20),
        SLOT(&L::toString, 21),
        SLOT(&L::fromString, 22),
        SLOT(&L::registerForPropertyChangedNotifications, 23),
        SLOT(&L::unregisterForPropertyChangedNotifications, 24),
        SLOT(static_cast<void (L::*)(const int&, const WideString&)>(&L::addFront), 25),
        SLOT(static_cast<void (L::*)(const int&, const WideString&, bool)>(&L::addFront), 26),
        SLOT(static_cast<void (L::*)(const int&, const WideString&)>(&L::addBack), 27),
        SLOT(static_cast<void (L::*)(const int&, const WideString&, bool)>(&L::addBack), 28),
        SLOT(static_cast<void (L::*)(ListIndex, const int&, const WideString&)>(&L::insert), 29),
        SLOT(static_cast<void (L::*)(ListIndex, const int&, const WideString&, bool)>(&L::insert), 30),
        SLOT(&L::remove_at, 31),
        SLOT(&L::remove, 32),
        SLOT(&L::setSelectedKey, 33),
        SLOT(&L::getSelectedKey, 34),
        SLOT(&L::renameItemByKey, 35),
        SLOT(&L::getIndexOfKey, 36),
        SLOT(&L::getKeyAtIndex, 37),
        SLOT(&L::setItemCommand, 38),
        SLOT(&L::copyFrom, 39),
    });
}

TEST(VirtualOperationOrder, Formatters) {
    using Represent = WideString (PixelDataFormatter::*)(const IDataSource*, IFormatHost*);
    check({
        SLOT(&IDataFormatter::represent, 2),
        SLOT(&IDataFormatter::parse, 3),
        SLOT(&IMaskedEditDataFilter::inputFilter, 2),
        SLOT(&INumericalMaskDataFormatter::setMax, 3),
        SLOT(&INumericalMaskDataFormatter::setMin, 4),
        SLOT(&INumericalMaskDataFormatter::setStep, 5),
        SLOT(&INumericalMaskDataFormatter::setPrecision, 6),
        SLOT(&INumericalMaskDataFormatter::increment, 7),
        SLOT(&INumericalMaskDataFormatter::decrement, 8),
        SLOT(static_cast<void (MaskedEditDataFormatter::*)(IDataSource*, double)>(
                 &MaskedEditDataFormatter::setDataSourceValue),
             9),
        SLOT(static_cast<void (MaskedEditDataFormatter::*)(IDataSource*, int)>(
                 &MaskedEditDataFormatter::setDataSourceValue),
             10),
        SLOT(&MaskedEditDataFormatter::getDataSourceValue, 11),
        SLOT(&FloatDataFormatter::inputFilter, 2),
        SLOT(&FloatDataFormatter::increment, 7),
        SLOT(&FloatDataFormatter::getLocale, 12),
        SLOT(&FloatDataFormatter::setDataScaleFactor, 13),
        SLOT(&FloatDataFormatter::getDataScaleFactor, 14),
        SLOT(&FloatDataFormatter::represent, 15),
        SLOT(&FloatDataFormatter::parse, 16),
        SLOT(&UnsignedIntegerDataFormatter::inputFilter, 2),
        SLOT(static_cast<Represent>(&PixelDataFormatter::represent), 15),
        SLOT(&DPIDataFormatter::represent, 15),
        SLOT(&DoubleDataFormatter::getLocale, 12),
        SLOT(&DoubleDataFormatter::setDataScaleFactor, 13),
        SLOT(&DoubleDataFormatter::getDataScaleFactor, 14),
        SLOT(&DoubleDataFormatter::represent, 15),
        SLOT(&DoubleDataFormatter::parse, 16),
        SLOT(&MonotonicDataFormatter::inputFilter, 2),
        SLOT(&MonotonicDataFormatter::getMask, 12),
        SLOT(&MonotonicDataFormatter::represent, 13),
        SLOT(&MonotonicDataFormatter::parse, 14),
        SLOT(&MonotonicDataFormatter::mapping, 15),
        SLOT(&MonotonicDataFormatter::inverse_mapping, 16),
        SLOT(&LogDataFormatter::getMask, 12),
        SLOT(&LogDataFormatter::mapping, 15),
        SLOT(&ZeroLogDataFormatter::inverse_mapping, 16),
        SLOT(&PercentScaleDataFormatter::getMask, 12),
        SLOT(&PercentScaleDataFormatter::represent, 13),
        SLOT(&PercentScaleDataFormatter::mapping, 15),
        SLOT(&PercentScaleDataFormatter::inverse_mapping, 16),
        SLOT(&PercentDataFormatter::inputFilter, 2),
        SLOT(&PercentDataFormatter::represent, 12),
        SLOT(&PercentDataFormatter::parse, 13),
        SLOT(&PercentLogDataFormatter::represent, 12),
        SLOT(&PercentLogDataFormatter::parse, 13),
        SLOT(&DegreeDataFormatter::represent, 12),
        SLOT(&DegreeDataFormatter::parse, 13),
        SLOT(&StringDataFormatter::represent, 2),
        SLOT(&StringDataFormatter::parse, 3),
        SLOT(&PresetDataFormatter::inputFilter, 4),
        SLOT(&PathDataFormatter::inputFilter, 2),
        SLOT(&PathDataFormatter::represent, 3),
        SLOT(&PathDataFormatter::parse, 4),
        SLOT(&IPathDataFormatterHost::fitsText, 2),
        SLOT(&IPathDataFormatterHost::wantsShortening, 3),
    });
}

TEST(VirtualOperationOrder, TypeDescriptorsAndConversionPolicies) {
    using namespace ZelqPref::Detail;
    check({
        SLOT(&ITypeInfo::Construct, 2),
        SLOT(&ITypeInfo::Destroy, 3),
        SLOT(&ITypeInfo::GetSize, 4),
        SLOT(&ITypeInfo::AssertType, 5),
        SLOT(&ITypeInfo::Clone, 6),
        SLOT(&IConversionPolicy::ToString, 2),
        SLOT(&IConversionPolicy::FromString, 3),
        SLOT(&IConversionPolicy::Clone, 4),
        SLOT(&IConversionPolicy::IsSerializable, 5),
    });
}

#undef SLOT

}  // namespace
}  // namespace Vimbo::Tessary::DataBinding

#endif
