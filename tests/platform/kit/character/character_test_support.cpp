/*
 * Registers CallCounter's counter and its Count operation under string names.
 */
#include "character_test_support.hpp"

namespace engine::kit_test {

GANGCITY_DESCRIBE(CallCounter, Behaviour) {
    t.Field("calls", &CallCounter::calls).Op("Count", &CallCounter::Count);
}

}  // namespace engine::kit_test
