#include "host/xattr.h"

#include <sys/xattr.h>

namespace host {

bool GetXattr(std::string const& path, char const* name, std::vector<unsigned char>& value) {
    for (int attempt = 0; attempt < 3; ++attempt) {
        ssize_t n = ::getxattr(path.c_str(), name, nullptr, 0);
        if (n < 0) return false;
        value.resize(static_cast<size_t>(n));
        ssize_t got = ::getxattr(path.c_str(), name, value.data(), value.size());
        if (got >= 0) {
            value.resize(static_cast<size_t>(got));
            return true;
        }
        // The value grew between the two calls: ask again.
    }
    return false;
}

bool SetXattr(std::string const& path, char const* name, std::vector<unsigned char> const& value) {
    return ::setxattr(path.c_str(), name, value.data(), value.size(), 0) == 0;
}

bool RemoveXattr(std::string const& path, char const* name) { return ::removexattr(path.c_str(), name) == 0; }

}  // namespace host
