#pragma once
// What this build adds to the edition feature set: the file types it reads and writes beyond the
// edition list (so every one of them is offered and read), and a feature file named by the
// environment that may turn names on or off for one run.
#include "app/features.h"

// File types of this build that the edition list leaves off.
#define TESSARY_FILE_TYPE_FEATURES(X) X("ft_PCX") X("ft_Targa") X("ft_Movies")

// Inserts the file types above into `names`.
void fileTypeFeaturesInitialize(Vimbo::Tessary::FeatureSet& names);

// The environment variable naming a feature file merged into the installed set at start-up.
inline constexpr const char kFeatureFileVariable[] = "TESSARY_FEATURES";

// Merges the feature file the environment names, if any. False (with a message on standard error,
// and the set unchanged) when it names a file that cannot be read.
bool loadFeatureFileFromEnvironment();
