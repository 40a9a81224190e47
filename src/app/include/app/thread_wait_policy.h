#pragma once
// How long the program's worker threads spin before they sleep, when they wait at the end of a
// parallel loop or for the next one. The parallel runtime reads this from the environment once,
// when it loads; the program sets it for itself before that moment (see thread_wait_policy.cpp).

namespace Vimbo::Tessary {

// Spins a waiting worker makes before it sleeps, unless the person running the program chose a
// wait policy or spin count of their own: some microseconds, enough to catch the next phase of a
// stroke point on an idle machine, short enough that a waiting thread gives its core back to the
// one it waits for when other programs keep the machine busy (measured on a shared machine:
// a bristle stroke on six threads held 1.0-1.2 times one thread at 1,000 to 2,000 spins, 0.4 at
// 20,000 and 0.06 at the runtime's default).
inline constexpr const char* kThreadSpinSetting = "GOMP_SPINCOUNT=1000";

// The wait policy this run has, as "GOMP_SPINCOUNT=<n>" or "OMP_WAIT_POLICY=<policy>", or
// "runtime default" when neither is set (the set-up could not run). Start-up logs it; calling it
// also keeps the early set-up linked into the program.
const char* thread_wait_policy();

}  // namespace Vimbo::Tessary
