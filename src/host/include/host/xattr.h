#pragma once
// Extended attributes of files, where the file system supports them. Every call answers
// false when the attribute or the support is missing; none raises.
#include <string>
#include <vector>

namespace host {

bool GetXattr(std::string const& path, char const* name, std::vector<unsigned char>& value);
bool SetXattr(std::string const& path, char const* name, std::vector<unsigned char> const& value);
bool RemoveXattr(std::string const& path, char const* name);

}  // namespace host
