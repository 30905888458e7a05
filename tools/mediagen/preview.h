// A small software renderer for looking at the media from the demo's camera without the
// platform: it draws the background with its textures and the saucer through the same
// two passes as media/hlsl.fx (a C++ transcription of that effect), then composites them
// the way the demo's frame does.
#pragma once

#include <map>
#include <string>

#include "image.h"
#include "model.h"

namespace mediagen {

struct SceneView {
  float angleX = -0.54f, angleY = 1.41f, distance = 4;  // the demo's start values
  float time = 0.3f;                                   // scene time of this frame
  float frameTime = 1.0f / 60;                         // time since the previous frame
  int size = 512;
};

struct FrameImages {
  Image final;         // background with the composite blended over it
  Image intermediate;  // pass 0
  Image composite;     // pass 1 over the cleared target
  int uncovered = 0;   // background pixels left unwritten
};

using TextureSet = std::map<std::string, Image>;

FrameImages RenderFrame(const FlatModel& ufo, const FlatModel& map, const TextureSet& textures,
                        const SceneView& view, bool drawModel);

// The model's bounding box on screen, in pixels, for the given frame.
struct ScreenBox {
  float x0, y0, x1, y1;
};
ScreenBox ProjectedBox(const FlatModel& ufo, const SceneView& view);

}  // namespace mediagen
