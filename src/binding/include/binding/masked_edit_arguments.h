#pragma once
// The arguments of a masked edit field's change event: the field's current text. The interface
// framework creates them; handlers test the arguments' dynamic type and ignore any other kind.
#include "binding/event.h"
#include "platform/kv_string.h"

namespace Vimbo::Tessary::Framework {

class MaskedEditChangedArguments : public DataBinding::IEventArguments {
public:
    MaskedEditChangedArguments() = default;
    explicit MaskedEditChangedArguments(const TKVStringUTF8& current) : text(current) {}

    TKVStringUTF8 text;
};

}  // namespace Vimbo::Tessary::Framework
