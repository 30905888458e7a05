// The background of "map.x": a terrain in a basin of hills with mountains round its edge,
// inside a sky sphere, with the light and shade baked into the textures because the demo
// draws it with the texture colour alone.
#pragma once

#include <string>
#include <vector>

#include "image.h"
#include "model.h"

namespace mediagen {

struct Texture {
  std::string fileName;
  Image image;
};

struct MapMedia {
  Model model;
  std::vector<Texture> textures;  // in the order the materials name them
};

// The sky sphere's radius: well inside the far plane (100) from an eye four units from
// the origin, and outside everything else.
constexpr float kSkyRadius = 32.0f;
constexpr float kTerrainRadius = 28.0f;

MapMedia BuildMap();

}  // namespace mediagen
