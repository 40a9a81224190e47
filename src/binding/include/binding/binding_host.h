#pragma once
// Services the data binding needs from the application above it (file, content,
// resource and monitor services of the application-services facade). The data
// binding comes before the application in the build, so it declares what it needs
// here with a default that does the least; the application installs the real one at
// start-up and tests install fakes through the same door.
#include <cstdint>

#include "binding/types.h"

namespace Vimbo::Tessary::DataBinding {

class IBindingHost {
public:
    virtual ~IBindingHost() = default;

    // File services. The framework's content folder followed by name; empty when
    // nothing exists there. The default knows no framework folder.
    virtual WideString getFrameworkPath(const WideString& name);
    // A path as the user sees it in the file browser. The default returns it unchanged.
    virtual WideString getLocalizedPath(const WideString& path);

    // Content services. Content type 22 is the user preferences ("UserPrefs.xml").
    virtual WideString getDefaultFileName(int contentType);
    // 0 when the user preferences of that name were found in the domain; the default
    // finds none, so the store falls back to the user folder.
    virtual int16_t openUserPrefs(const WideString& fileName, int domain);
    virtual WideString getUserPrefsPath(const WideString& fileName);
    // The user's folder, ending with a separator. The default is the per-user
    // configuration folder ($XDG_CONFIG_HOME/Tessary/, else ~/.config/Tessary/).
    virtual WideString getUserFolderPath();
    // Whether the user folder can hold preferences; the default creates it if needed.
    virtual bool validateUserPrefs();

    // Resource services: the localized string of a category and key; a missing entry
    // gives "?", the key and "?".
    virtual WideString getString(const WideString& category, const WideString& key);

    // Monitor services: the resolution of a monitor in dots per inch (default 72) and
    // the size in pixels of one user-interface base unit (default 1).
    virtual float getDPI(int monitor);
    virtual float getBaseUnit();

    // The first character of the user's decimal separator (number fields show it).
    virtual wchar_t userDecimalSeparator();

    // Problems with the preference files (unreadable file, malformed values, a failed
    // write). The default writes one line to standard error.
    virtual void reportProblem(const ByteString& message);
};

// The installed host (the default one until SetBindingHost is called).
IBindingHost& BindingHost();
// Installs a host; null restores the default. The caller keeps ownership.
void SetBindingHost(IBindingHost* host);

}  // namespace Vimbo::Tessary::DataBinding
