#include "app/environment.h"

#include <omp.h>
#include <xmmintrin.h>

#include "platform/kv_string.h"

namespace Vimbo::Tessary {

bool tessaryCoreEnviromentInitialized = false;

namespace {

EnvironmentMap& map() {
    static EnvironmentMap values;
    return values;
}

constexpr unsigned kFlushToZero = 0x8000;     // MXCSR FTZ
constexpr unsigned kDenormalsAreZero = 0x0040; // MXCSR DAZ

void setThreadMode() { _mm_setcsr(_mm_getcsr() | kFlushToZero | kDenormalsAreZero); }

}  // namespace

EnvironmentMap ProductEnvironment() {
    EnvironmentMap values;
#define TESSARY_ENV_ENTRY(key, value) values[key] = value;
    TESSARY_ENVIRONMENT_TABLE(TESSARY_ENV_ENTRY)
#undef TESSARY_ENV_ENTRY
    return values;
}

void setPlatformEnviroment(const EnvironmentMap& values) {
    if (&values == &map()) return;
    map() = values;
}

const std::string getEnvVariable(const std::string& key) {
    const EnvironmentMap& values = map();
    auto it = values.find(key);
    return it == values.end() ? std::string() : it->second;
}

std::wstring getEnvVariableW(const std::string& key) {
    std::string value = getEnvVariable(key);
    if (value.empty()) return {};
    TKVStringUTF8 text;
    text.FromUTF8(value.c_str());
    return static_cast<std::wstring>(text);
}

void SetProcessFloatingPointMode() {
    setThreadMode();
    // Threads started later inherit the mode; the pool that may already exist is set here.
#pragma omp parallel
    setThreadMode();
}

bool FlushToZeroActive() {
    unsigned mode = _mm_getcsr();
    return (mode & kFlushToZero) && (mode & kDenormalsAreZero);
}

}  // namespace Vimbo::Tessary
