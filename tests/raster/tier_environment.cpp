// Runs the tests of an executable on one tier: every rasterizer they make without naming
// a tier takes it from the platform options, set here before the tests start.
#include "host/options.h"

namespace {

const bool kTierSet = [] {
    platform::MutableOptions().rasterTier = platform::RasterTier::AFTERIMAGE_TEST_TIER;
    return true;
}();

}  // namespace
