// The saucer of "ufo.x".
#pragma once

#include "model.h"

namespace mediagen {

// A flying saucer about 0.7 units across once its frame's scale is applied: a lens-shaped
// hull, a glass canopy, running lights round the rim and a beacon, and an engine ring
// underneath. Materials in subset order: hull, canopy, lights, engine.
Model BuildUfo();

}  // namespace mediagen
