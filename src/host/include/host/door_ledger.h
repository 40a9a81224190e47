#pragma once
// A record of the doors the running program has installed. Every door setter notes its own name
// here, so a test of the real start-up can tell a door the program installs from one that keeps
// its default because only tests ever fill it.
#include <string>
#include <vector>

namespace Vimbo::Tessary::Host {

// Called by each door setter with its own name.
void NoteDoorInstalled(const char* name);
// Whether the named setter has been called since the ledger was last cleared.
bool DoorInstalled(const std::string& name);
// The names noted so far, sorted.
std::vector<std::string> InstalledDoors();
void ForgetInstalledDoors();

} // namespace Vimbo::Tessary::Host
