#pragma once
// The bridge between one data source and the classic code. To the classic code it is a
// palette object, registered under an update category and receiving what the classic
// state setters push there; to its data source it is a listener that runs a legacy
// function when the value changes; to the event system it is a responder whose click
// runs the same function. Proxy data sources own one each; event proxies have no source.
//
// The order of the virtual operations is part of the contract with the classic code
// and the user-interface framework. Main thread only; may be re-entered on it (a setter
// notifies the proxy, whose classic action may push a value back into it).
#include <cstdint>

#include "binding/classic_controls.h"
#include "binding/data_source.h"
#include "binding/event.h"

namespace Vimbo::Tessary::DataBinding {

class _PaletteObjectProxy : public IPaletteObject, public IDataListener, public EventResponder {
public:
    enum ProxyType : uint8_t {
        ProxyFixed = 1,   // DataSource<int> holding 16.16
        ProxyShort = 2,   // DataSource<short>
        ProxyBool = 3,    // DataSource<bool>
        ProxyString = 4,  // DataSource<TKVStringUTF8>
        ProxyEnable = 5,  // DataSource<bool> holding an enabled state
        ProxyEvent = 255  // no source
    };

    // A non-empty name registers the proxy as an event responder.
    _PaletteObjectProxy(IDataSource* source, ProxyType type, const ByteString& name);
    // Leaves its update category, then the events and the source it listens to.
    ~_PaletteObjectProxy() override;

    // Keeps the characters up to the first NUL, at most 255 of them.
    void setFunction(const ByteString& function);
    // The length-prefixed function name (length byte, then the characters).
    const unsigned char* getFunction() const { return function; }
    // The modifier state passed with the legacy function: the low 16 bits.
    static short getModifiers();

    short getCategory() const { return category; }
    ProxyType getProxyType() const { return proxyType; }

    // ---- IPaletteObject ----
    short GetType() const override;
    void Update(bool redraw) override;
    void Enable(bool enable, bool flag) override;
    bool HasFixed() override;
    bool HasShort() override;
    bool HasBool() override;
    bool HasString() override;
    int GetFixed() override;
    short GetShort() override;
    bool GetBool() override;
    void GetString(TKVStringUTF8& text) override;
    void SetBool(bool value, bool flag) override;
    void SetShort(short value, bool flag) override;
    void SetFixed(int value, bool flag) override;
    void SetPixel(unsigned int value, bool flag) override;
    void SetString(const TKVStringUTF8& text, bool flag) override;

    // ---- its own operations, after those of IPaletteObject ----
    IDataSource* getDataSource() override;
    // Registers the proxy in the update table under category (-1 registers nothing),
    // leaving the category it was registered under before.
    virtual void registerFrameworkObject(short category);
    void onSourceChanged(const IDataSource* source) override;
    void onClick(const IEventSender* sender, const IEventArguments* arguments) override;
    void onDoubleClick(const IEventSender* sender, const IEventArguments* arguments) override;

private:
    void runFunction();

    IDataSource* dataSource;
    unsigned char function[256];
    short category;
    ProxyType proxyType;
};

// The responder of an event proxy: a proxy with no source that runs function when its
// event fires, registered as eventName. What ProxyEvents makes unless a test installs
// another maker.
IEventResponder* MakeEventProxyResponder(const ByteString& eventName, const ByteString& function);

}  // namespace Vimbo::Tessary::DataBinding
