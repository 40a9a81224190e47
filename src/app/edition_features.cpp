#include "app/edition_features.h"

#include <cstdio>
#include <cstdlib>

#include "platform/kv_string.h"

void fileTypeFeaturesInitialize(Vimbo::Tessary::FeatureSet& names) {
#define TESSARY_FILE_TYPE_INSERT(name) names.insert(name);
    TESSARY_FILE_TYPE_FEATURES(TESSARY_FILE_TYPE_INSERT)
#undef TESSARY_FILE_TYPE_INSERT
}

bool loadFeatureFileFromEnvironment() {
    const char* path = std::getenv(kFeatureFileVariable);
    if (!path || !*path) return true;
    if (Vimbo::Tessary::Feature::Instance()->LoadSet(TKVStringUTF8(path))) return true;
    // Start-up goes on with the edition's own set: a bad override must not stop the program.
    std::fprintf(stderr, "The feature file \"%s\" could not be read; the edition's features stay as they are.\n", path);
    return false;
}
