#include "wet/lattice_switches.h"
#include "wet_fixture.h"

using wet_test::WetTest;

namespace {

class LatticeEngine : public WetTest {};

TEST_F(LatticeEngine, StabilisationNeedsTwoCloseLowLevelsInARow) {
    struct Case {
        std::vector<float> levels;
        std::vector<bool> answers;
    } cases[] = {
        {{0.05f, 0.05f, 0.05f}, {false, false, true}},
        {{0.05f, 0.2f, 0.05f, 0.05f, 0.05f}, {false, false, false, false, true}},
        {{0.125f, 0.125f, 0.125f, 0.125f}, {false, false, false, false}},
    };
    for (const Case& c : cases) {
        engine()->ResetStabilization();
        for (size_t i = 0; i < c.levels.size(); ++i)
            EXPECT_EQ(engine()->IsWaterStabilized(c.levels[i]), c.answers[i]) << "call " << i;
    }
}

}  // namespace
