#pragma once
// A platform file object for one path, released when it goes out of scope.
#include <string>

#include "platform/kv_file.h"

class NativeFileObject {
public:
    explicit NativeFileObject(const std::string& path) {
        TKVFile::Create(&fFile, TKVFile::sDefaultCreator, TKVFile::sDefaultType);
        if (fFile && fFile->SetWithFullPathName(TKVStringUTF8(path), false) != 0) {
            fFile->Release();
            fFile = nullptr;
        }
    }
    ~NativeFileObject() {
        if (fFile) fFile->Release();
    }
    NativeFileObject(const NativeFileObject&) = delete;
    NativeFileObject& operator=(const NativeFileObject&) = delete;
    explicit operator bool() const { return fFile != nullptr; }
    TKVFile* operator->() const { return fFile; }

private:
    TKVFile* fFile = nullptr;
};
