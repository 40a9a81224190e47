#pragma once
// The application-services facade: the one object through which the framework reaches the
// program (and the program's own code reaches some shared services). Operations answer from the
// subsystems that exist; those whose subsystem is not part of the program yet answer the least.
#include "binding/framework/services.h"

namespace Vimbo::Tessary::Framework {
class AppServicesImpl;
}

extern Vimbo::Tessary::Framework::ICombinedServices* mpAppServices;

// The facade, created on first use; always the same object.
Vimbo::Tessary::Framework::ICombinedServices* AppServices();
