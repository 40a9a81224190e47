#pragma once
// Host tables: an earlier module reaches a later one through a table of function pointers that
// the later module fills at start-up. Every slot starts with a default that does the least its
// caller needs, so callers call a door without testing it and a missing service cannot crash.
// `kDoNothing` converts to any door type: it does nothing and answers the zero of its result
// (false, 0, null); a door that needs more gets its own default beside it.

struct DoNothingDoor {
    template <class R, class... A>
    using Fn = R (*)(A...);
    template <class R, class... A>
    constexpr operator Fn<R, A...>() const {
        return [](A...) -> R { return R(); };
    }
};
inline constexpr DoNothingDoor kDoNothing{};
