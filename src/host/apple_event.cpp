#include "host/apple_event.h"

namespace {

constexpr uint32_t kTypeText = 0x54455854;     // 'TEXT'
constexpr uint32_t kTypeFileRef = 0x66737266;  // 'fsrf'
constexpr uint32_t kTypeList = 0x6C697374;     // 'list'
constexpr uint32_t kTypeBool = 0x626F6F6C;     // 'bool'

AEDesc bytes(uint32_t type, const std::string& text) {
    AEDesc d;
    d.descriptorType = type;
    d.data.assign(text.begin(), text.end());
    return d;
}

}  // namespace

AEDesc AEDesc::Text(const std::string& text) { return bytes(kTypeText, text); }
AEDesc AEDesc::FileRef(const std::string& path) { return bytes(kTypeFileRef, path); }

AEDesc AEDesc::List(const std::vector<AEDesc>& items) {
    AEDesc d;
    d.descriptorType = kTypeList;
    d.items = items;
    return d;
}

AEDesc AEDesc::Bool(bool value) {
    AEDesc d;
    d.descriptorType = kTypeBool;
    d.data.push_back(value ? 1 : 0);
    return d;
}
