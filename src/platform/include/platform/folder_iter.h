#pragma once
// Lists the entries of one folder as full paths (folders without a trailing "/"), every
// entry including dot files, not descending. A folder that cannot be listed behaves as
// an empty one.
#include <string>
#include <vector>

#include "platform/kv_string.h"

namespace Vimbo::Tessary::Utility {

class FileIterator {
public:
    static FileIterator* Create(TKVStringUTF8 const& folder);  // the caller deletes it
    virtual ~FileIterator();
    virtual TKVStringUTF8 First();
    virtual TKVStringUTF8 Next();
    virtual bool More();

protected:
    explicit FileIterator(TKVStringUTF8 const& folder);
    void Init() {}
    void Dispose() {}

private:
    TKVStringUTF8 fFolder;
    bool fMore = true;
    unsigned long long fNextIndex = 0;
    std::vector<std::string> fEntries;  // the names found by First
};

}  // namespace Vimbo::Tessary::Utility
