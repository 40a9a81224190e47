#pragma once
// The platform layer comes before the data binding, so it reaches events, responders and data
// sources through doors it declares itself (platform/mouse_tracker.h, platform/preset_list.h).
// InstallPlatformDoors fills them with the real binding objects; the application calls it once
// at start-up, before any mouse tracker or presets serializer is made. Main thread only.

namespace Vimbo::Tessary::DataBinding {

// Installs the event-sink services (each sink becomes a registered event responder of its name,
// mouse positions come from Framework::MouseEventArguments) and the preset-source services
// (data sources found in the data-source registry, presets in the user data folder's
// "Presets"). Calling it again changes nothing.
void InstallPlatformDoors();

}  // namespace Vimbo::Tessary::DataBinding
