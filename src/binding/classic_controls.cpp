#include "binding/classic_controls.h"

namespace Vimbo::Tessary::DataBinding {

short IClassicControls::NameToCategory(const char*) { return -1; }
void IClassicControls::update_table_manager(bool, short, IPaletteObject*) {}
void IClassicControls::function_dispatcher(const unsigned char*, IPaletteObject*, int, short) {}
void IClassicControls::tool_double_click(short) {}
void IClassicControls::tool_double_click(const TKVStringUTF8&) {}
bool IClassicControls::hasEnableValue(short) { return false; }
bool IClassicControls::getEnableValue(short) { return false; }
bool IClassicControls::getBoolValue(short) { return false; }
short IClassicControls::getShortValue(short) { return 0; }
int IClassicControls::getFixedValue(short) { return 0; }
TKVStringUTF8 IClassicControls::getStringValue(short) { return TKVStringUTF8(); }
uint32_t IClassicControls::currentKeyModifiers() { return 0; }

namespace {
IClassicControls* gControls = nullptr;

// Never destroyed, so proxies destroyed during static destruction can still reach it.
IClassicControls& defaultControls() {
    static IClassicControls* controls = new IClassicControls();
    return *controls;
}
}  // namespace

IClassicControls& ClassicControls() { return gControls ? *gControls : defaultControls(); }

void SetClassicControls(IClassicControls* controls) { gControls = controls; }

}  // namespace Vimbo::Tessary::DataBinding
