// Type and creator codes kept in an extended attribute: any value gives the stored codes (eight
// bytes, big-endian) or the codes of the name's extension, never anything read past the value.
#include "fuzz_support.h"
#include "host/xattr.h"
#include "platform/kv_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::string path = fuzzsupport::WriteInput("coded.png", nullptr, 0);
    const std::vector<unsigned char> value(data, data + size);
    if (!host::SetXattr(path, TKVFile::kTypeCreatorAttribute, value)) return 0;  // no attributes here
    TKVFile* file = nullptr;
    TKVFile::Create(&file, 0, 0);
    if (!file) return 0;
    file->SetWithFullPathName(TKVStringUTF8(path.c_str()), false);
    APIFileInfo info;
    if (file->GetFileInfo(info) == 0 && size == 8) {
        const uint32_t type = uint32_t(data[0]) << 24 | uint32_t(data[1]) << 16 | uint32_t(data[2]) << 8 | data[3];
        fuzzsupport::Check(info.fFileType == type, "eight bytes are the stored type");
    }
    file->Release();
    return 0;
}
