#pragma once
// The loaded framework's root and its services by type. Header only, so models below the
// application reach the framework without linking its loader (which lives in the application).
#include "binding/framework/framework.h"

namespace Vimbo::Tessary::Framework {

// Set by the loader while the framework is loaded; null otherwise.
inline IFrameworkRoot* gFrameworkRoot = nullptr;

inline bool FrameworkLoaded() { return gFrameworkRoot != nullptr; }

// The framework's services by type; only valid while the framework is loaded.
template <class T> T& Quorvel();
template <> inline IItemFactory& Quorvel<IItemFactory>() { return gFrameworkRoot->GetItemFactory(); }
template <> inline IAnimation& Quorvel<IAnimation>() { return gFrameworkRoot->GetAnimation(); }
template <> inline ICursor& Quorvel<ICursor>() { return gFrameworkRoot->GetCursor(); }
template <> inline ISystemAccess& Quorvel<ISystemAccess>() { return gFrameworkRoot->GetSystemAccess(); }
template <> inline IPaletteManager& Quorvel<IPaletteManager>() { return gFrameworkRoot->GetPaletteManager(); }
template <> inline IProgress& Quorvel<IProgress>() { return gFrameworkRoot->GetProgress(); }
template <> inline IMenuManager& Quorvel<IMenuManager>() { return gFrameworkRoot->GetMenuManager(); }
template <> inline IMessageBox& Quorvel<IMessageBox>() { return gFrameworkRoot->GetMessageBox(); }
template <> inline IBarManager& Quorvel<IBarManager>() { return gFrameworkRoot->GetBarManager(); }
template <> inline IObjectManager& Quorvel<IObjectManager>() { return gFrameworkRoot->GetObjectManager(); }
template <> inline IWindowService& Quorvel<IWindowService>() { return gFrameworkRoot->GetWindowService(); }
template <> inline ICommandService& Quorvel<ICommandService>() { return gFrameworkRoot->GetCommandService(); }
template <> inline IShortcutService& Quorvel<IShortcutService>() { return gFrameworkRoot->GetShortcutService(); }
template <> inline IRefreshService& Quorvel<IRefreshService>() { return gFrameworkRoot->GetRefreshService(); }

}  // namespace Vimbo::Tessary::Framework
