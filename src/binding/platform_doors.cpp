#include "binding/platform_doors.h"

#include <map>
#include <memory>
#include <string>

#include "binding/data_source.h"
#include "binding/data_source_registry.h"
#include "binding/event.h"
#include "binding/mouse_event_arguments.h"
#include "host/door_ledger.h"
#include "platform/app_paths.h"
#include "platform/kv_string.h"
#include "platform/mouse_tracker.h"
#include "platform/preset_list.h"

namespace Vimbo::Tessary::DataBinding {
namespace {

using Utility::IEventSink;

// The responder that stands for one sink: registered under the sink's name, it passes every
// event it is subscribed to on to the sink, whatever the event's class.
class SinkResponder final : public EventResponder {
public:
    explicit SinkResponder(IEventSink* sink) : EventResponder(sink->getName()), mSink(sink) {}
    void onEvent(const IEvent*, const IEventSender* sender, const IEventArguments* arguments) override {
        mSink->onEvent(sender, arguments);
    }

private:
    IEventSink* mSink;
};

// Made on first use and never destroyed: a sink that outlives static destruction still finds
// its responder. Sinks unregister themselves, so the map is empty when the program ends.
std::map<IEventSink*, std::unique_ptr<SinkResponder>>& sinkResponders() {
    static auto* responders = new std::map<IEventSink*, std::unique_ptr<SinkResponder>>();
    return *responders;
}

void unregisterSink(IEventSink* sink) {
    auto& responders = sinkResponders();
    auto found = responders.find(sink);
    if (found == responders.end()) return;
    // Out of the map first: nothing reached while the responder leaves its events can find it.
    std::unique_ptr<SinkResponder> responder = std::move(found->second);
    responders.erase(found);
    responder.reset();  // leaves the registry and every subscribed event
}

void registerSink(IEventSink* sink) {
    if (!sink || sink->getName().empty()) return;
    unregisterSink(sink);  // a sink is registered once, under its current name
    sinkResponders()[sink] = std::make_unique<SinkResponder>(sink);
}

bool mousePosition(const IEventArguments* arguments, Utility::Point* position) {
    const auto* mouse = dynamic_cast<const Framework::MouseEventArguments*>(arguments);
    if (!mouse || !position) return false;
    position->x = mouse->x;
    position->y = mouse->y;
    return true;
}

std::wstring userPresetsPath() {
    return utf8_to_w(std::string(Utility::AppPaths::UserDataFolder().GetUTF8()) + "Presets");
}

IDataSource* findDataSource(const std::string& name, bool flag) {
    return DataSourceRegistry::instance()->find(name, flag);
}

IDataSourceSerializable* toSerializable(IDataSource* source) { return dynamic_cast<IDataSourceSerializable*>(source); }

std::string sourceName(const IDataSourceSerializable* source) { return source ? source->getName() : std::string(); }

void sourceToString(IDataSourceSerializable* source, std::wstring& text) {
    text.clear();
    if (source) source->toString(text);
}

void sourceFromString(IDataSourceSerializable* source, const std::wstring& text) {
    if (source) source->fromString(text);
}

}  // namespace

void InstallPlatformDoors() {
    ::Vimbo::Tessary::Host::NoteDoorInstalled("InstallPlatformDoors");
    Utility::EventSinkServices events;
    events.registerEvent = registerSink;
    events.unregisterEvent = unregisterSink;
    events.getMousePosition = mousePosition;
    Utility::SetEventSinkServices(events);

    Framework::PresetSourceServices presets;
    presets.getUserPresetsPath = userPresetsPath;
    presets.findDataSource = findDataSource;
    presets.toSerializable = toSerializable;
    presets.getName = sourceName;
    presets.toString = sourceToString;
    presets.fromString = sourceFromString;
    Framework::SetPresetSourceServices(presets);
}

}  // namespace Vimbo::Tessary::DataBinding
