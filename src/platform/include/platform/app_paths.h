#pragma once
// Where the program keeps its files on Linux. The classic locations map as follows
// (each folder path returned ends with "/"):
//   user's application-support folder -> $XDG_DATA_HOME/Tessary   (~/.local/share/Tessary)
//   preferences folder (user)         -> $XDG_CONFIG_HOME/Tessary (~/.config/Tessary)
//   preferences folder (machine)      -> first of $XDG_CONFIG_DIRS/Tessary (/etc/xdg/Tessary)
//   caches and the swap file's folder -> $XDG_CACHE_HOME/Tessary  (~/.cache/Tessary), else
//                                        Tessary-$uid in the temporary folder
//   temporary items                   -> $TMPDIR, else /tmp
//   Trash                             -> freedesktop.org trash: $XDG_DATA_HOME/Trash, or
//                                        $topdir/.Trash-$uid on other file systems
// A variable that is unset, empty or not an absolute path counts as unset.
#include "platform/kv_string.h"

namespace Vimbo::Tessary::Utility::AppPaths {

TKVStringUTF8 UserDataFolder();
TKVStringUTF8 UserConfigFolder();
TKVStringUTF8 MachineConfigFolder();
TKVStringUTF8 CacheFolder();
TKVStringUTF8 TemporaryFolder();
// The user's home trash ($XDG_DATA_HOME/Trash/), not created here.
TKVStringUTF8 HomeTrashFolder();
// Creates the folder and its missing parents; true when it exists afterwards.
bool EnsureFolder(TKVStringUTF8 const& folder);

}  // namespace Vimbo::Tessary::Utility::AppPaths
