#include "binding/palette_object_proxy.h"

#include <algorithm>
#include <cstring>

namespace Vimbo::Tessary::DataBinding {

namespace {
template <class T>
DataSource<T>* sourceOf(IDataSource* source) {
    return source ? dynamic_cast<DataSource<T>*>(source) : nullptr;
}
}  // namespace

_PaletteObjectProxy::_PaletteObjectProxy(IDataSource* source, ProxyType type, const ByteString& name)
    : EventResponder(name), dataSource(source), category(-1), proxyType(type) {
    std::memset(function, 0, sizeof function);
}

_PaletteObjectProxy::~_PaletteObjectProxy() {
    if (category != -1) ClassicControls().update_table_manager(false, category, this);
}

void _PaletteObjectProxy::setFunction(const ByteString& name) {
    const std::size_t untilNul = std::min(name.find('\0'), name.size());
    const std::size_t length = std::min<std::size_t>(untilNul, 255);
    std::memset(function, 0, sizeof function);
    function[0] = static_cast<unsigned char>(length);
    std::memcpy(function + 1, name.data(), length);
}

short _PaletteObjectProxy::getModifiers() {
    return static_cast<short>(static_cast<uint16_t>(ClassicControls().currentKeyModifiers() & 0xFFFFu));
}

void _PaletteObjectProxy::registerFrameworkObject(short newCategory) {
    // The destructor leaves only the last category; an earlier one must not keep a
    // pointer to this proxy.
    if (category != -1) ClassicControls().update_table_manager(false, category, this);
    category = newCategory;
    ClassicControls().update_table_manager(true, newCategory, this);
}

IDataSource* _PaletteObjectProxy::getDataSource() { return dataSource; }

short _PaletteObjectProxy::GetType() const { return 0; }

void _PaletteObjectProxy::Update(bool redraw) {
    if (redraw && dataSource) dataSource->notify(nullptr);
}

void _PaletteObjectProxy::Enable(bool enable, bool) {
    if (proxyType != ProxyEnable) return;
    if (auto* s = sourceOf<bool>(dataSource)) s->setValue(enable, nullptr);
}

bool _PaletteObjectProxy::HasFixed() { return sourceOf<int>(dataSource) != nullptr; }
bool _PaletteObjectProxy::HasShort() { return sourceOf<short>(dataSource) != nullptr; }
bool _PaletteObjectProxy::HasBool() { return sourceOf<bool>(dataSource) != nullptr; }
bool _PaletteObjectProxy::HasString() { return sourceOf<TKVStringUTF8>(dataSource) != nullptr; }

int _PaletteObjectProxy::GetFixed() {
    auto* s = sourceOf<int>(dataSource);
    return s ? s->getValue() : 0;
}

short _PaletteObjectProxy::GetShort() {
    auto* s = sourceOf<short>(dataSource);
    return s ? s->getValue() : 0;
}

bool _PaletteObjectProxy::GetBool() {
    auto* s = sourceOf<bool>(dataSource);
    return s ? s->getValue() : false;
}

void _PaletteObjectProxy::GetString(TKVStringUTF8& text) {
    if (auto* s = sourceOf<TKVStringUTF8>(dataSource)) text = s->getValue();
}

void _PaletteObjectProxy::SetBool(bool value, bool) {
    // An enable proxy holds a bool too; only a bool proxy takes bool pushes.
    if (proxyType != ProxyBool) return;
    if (auto* s = sourceOf<bool>(dataSource)) s->setValue(value, nullptr);
}

void _PaletteObjectProxy::SetShort(short value, bool) {
    if (auto* s = sourceOf<short>(dataSource)) s->setValue(value, nullptr);
}

void _PaletteObjectProxy::SetFixed(int value, bool) {
    if (auto* s = sourceOf<int>(dataSource)) s->setValue(value, nullptr);
}

void _PaletteObjectProxy::SetPixel(unsigned int value, bool) {
    if (auto* s = sourceOf<unsigned int>(dataSource)) s->setValue(value, nullptr);
}

void _PaletteObjectProxy::SetString(const TKVStringUTF8& text, bool) {
    if (auto* s = sourceOf<TKVStringUTF8>(dataSource)) s->setValue(text, nullptr);
}

void _PaletteObjectProxy::runFunction() {
    const short modifiers = getModifiers();
    ClassicControls().function_dispatcher(function, this, 0, modifiers);
}

void _PaletteObjectProxy::onSourceChanged(const IDataSource*) { runFunction(); }

void _PaletteObjectProxy::onClick(const IEventSender*, const IEventArguments*) { runFunction(); }

void _PaletteObjectProxy::onDoubleClick(const IEventSender*, const IEventArguments*) {
    if (HasShort()) {
        ClassicControls().tool_double_click(GetShort());
    } else if (HasString()) {
        TKVStringUTF8 tool;
        GetString(tool);
        ClassicControls().tool_double_click(tool);
    } else {
        runFunction();
    }
}

IEventResponder* MakeEventProxyResponder(const ByteString& eventName, const ByteString& functionName) {
    auto* proxy = new _PaletteObjectProxy(nullptr, _PaletteObjectProxy::ProxyEvent, eventName);
    proxy->setFunction(functionName);
    return proxy;
}

}  // namespace Vimbo::Tessary::DataBinding
