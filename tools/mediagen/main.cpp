// mediagen: makes the demo's models and textures (media/), and previews of them.
//
//   mediagen --out DIR       write ufo.x, map.x and the textures into DIR
//   mediagen --check DIR     exit 1 if the files in DIR are not what --out would write
//   mediagen --preview DIR   render PNG previews of the scene from the demo's camera
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <string>

#include "map_model.h"
#include "preview.h"
#include "ufo_model.h"
#include "xfile_writer.h"

using namespace mediagen;

namespace {

// files is what gets written or compared; the models and the map's images stay beside it for the
// reports and previews.
struct Media {
  Model ufo;
  MapMedia map;
  std::map<std::string, std::string> files;  // name -> contents
};

// Takes no input and touches no disk, so Out and Check work on the same bytes as long as the
// builders are deterministic.
Media Generate() {
  Media m;
  m.ufo = BuildUfo();
  m.map = BuildMap();
  auto text = MakeTextXWriter();
  m.files["ufo.x"] = WriteXFile(m.ufo, *text);
  auto binary = MakeBinaryXWriter();
  m.files["map.x"] = WriteXFile(m.map.model, *binary);
  for (const Texture& t : m.map.textures) {
    // The extension picks the encoder: ground.bmp becomes a BMP, sky.png a PNG. The size test
    // comes first because size() - 4 would wrap on a shorter name.
    bool bmp = t.fileName.size() > 4 && t.fileName.compare(t.fileName.size() - 4, 4, ".bmp") == 0;
    m.files[t.fileName] = bmp ? EncodeBmp(t.image) : EncodePng(t.image, false);
  }
  return m;
}

// An empty string from Validate means no problem. Both callers run this before touching files, so
// a bad model leaves the directory as it was.
bool CheckModels(const Media& m) {
  for (const Model* model : {&m.ufo, &m.map.model}) {
    std::string problem = Validate(*model);
    if (!problem.empty()) {
      std::fprintf(stderr, "mediagen: %s\n", problem.c_str());
      return false;
    }
  }
  return true;
}

void Report(const char* file, const Model& model) {
  FlatModel flat = Flatten(model);
  size_t vertices = 0;
  // Vertices are counted in the frame tree with an explicit stack, while triangles and materials
  // come from the flattened model.
  std::vector<const Frame*> stack = {&model.root};
  while (!stack.empty()) {
    const Frame* f = stack.back();
    stack.pop_back();
    for (const Mesh& mesh : f->meshes) vertices += mesh.positions.size();
    for (const Frame& c : f->children) stack.push_back(&c);
  }
  std::printf("%s: %zu vertices, %zu triangles, %zu materials:", file, vertices, flat.triangles.size(),
              flat.materials.size());
  for (const Material& mat : flat.materials) {
    size_t count = 0;
    // Comparing addresses matches the material by its place in the list, so two materials with
    // equal contents are counted apart.
    for (const WorldTriangle& t : flat.triangles) count += &flat.materials[t.material] == &mat;
    std::printf(" %s (%zu%s%s)", mat.name.c_str(), count, mat.texture.empty() ? "" : ", ", mat.texture.c_str());
  }
  std::printf("\n");
}

// A failed open leaves the stream failed, so the one test after the write covers it too. The
// directory is not created here.
bool WriteFile(const std::string& path, const std::string& data) {
  std::ofstream out(path, std::ios::binary);
  out.write(data.data(), static_cast<std::streamsize>(data.size()));
  if (!out) std::fprintf(stderr, "mediagen: cannot write %s\n", path.c_str());
  return static_cast<bool>(out);
}

bool ReadFile(const std::string& path, std::string& data) {
  // Binary mode here and in WriteFile keeps line ends untouched, which the exact comparison in
  // Check relies on.
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  data.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return true;
}

// Stops at the first file that cannot be written; those before it stay. The files go in name
// order, as the map holds them.
int Out(const std::string& dir) {
  Media m = Generate();
  if (!CheckModels(m)) return 1;
  for (const auto& [name, data] : m.files)
    if (!WriteFile(dir + "/" + name, data)) return 1;
  Report("ufo.x", m.ufo);
  Report("map.x", m.map.model);
  return 0;
}

// Goes through every file instead of stopping at the first difference, so one run lists them all.
// Other files in the directory are ignored.
int Check(const std::string& dir) {
  Media m = Generate();
  if (!CheckModels(m)) return 1;
  int stale = 0;
  for (const auto& [name, data] : m.files) {
    std::string have;
    if (!ReadFile(dir + "/" + name, have)) {
      std::fprintf(stderr, "mediagen: %s/%s is missing\n", dir.c_str(), name.c_str());
      ++stale;
    } else if (have != data) {
      std::fprintf(stderr, "mediagen: %s/%s differs from what the generator makes\n", dir.c_str(), name.c_str());
      ++stale;
    }
  }
  if (stale == 0) std::printf("mediagen: %zu files up to date\n", m.files.size());
  return stale ? 1 : 0;
}

int Preview(const std::string& dir) {
  Media m = Generate();
  FlatModel ufo = Flatten(m.ufo), map = Flatten(m.map.model);
  TextureSet textures;
  // Keyed by the file name, which is how the materials name their texture.
  for (const Texture& t : m.map.textures) textures[t.fileName] = t.image;

  SceneView view;
  // Close-ups round the model, three times enlarged: the frame at 60 and at 20 frames a
  // second, and pass 1 alone over grey.
  const int crop = 160, zoom = 3;
  Image closeup(3 * crop * zoom, crop * zoom);
  ScreenBox box = ProjectedBox(ufo, view);
  // Centres the crop on the box, then holds it inside the view: a box centre at 40 gives 40 - 80 =
  // -40, clamped to 0. The clamp needs a view of at least 160 pixels.
  int cx = static_cast<int>((box.x0 + box.x1) / 2) - crop / 2, cy = static_cast<int>((box.y0 + box.y1) / 2) - crop / 2;
  cx = std::clamp(cx, 0, view.size - crop), cy = std::clamp(cy, 0, view.size - crop);
  auto paste = [&](const Image& img, int slot, bool overGrey) {
    for (int y = 0; y < crop * zoom; ++y)
      for (int x = 0; x < crop * zoom; ++x) {
        // Integer division repeats each source pixel three times both ways.
        Vec4 c = img.At(cx + x / zoom, cy + y / zoom);
        // Treats the colour as already multiplied by alpha: at alpha 0.4 the grey adds 0.25 * 0.6
        // = 0.15.
        if (overGrey) c = c + Vec4{0.25f, 0.25f, 0.25f, 1} * (1 - c.w);
        closeup.At(slot * crop * zoom + x, y) = c;
      }
  };
  for (float fps : {60.0f, 20.0f}) {
    view.frameTime = 1 / fps;
    FrameImages f = RenderFrame(ufo, map, textures, view, true);
    paste(f.final, fps == 60.0f ? 0 : 1, false);
    if (fps == 60.0f) paste(f.composite, 2, true);
    std::string tag = fps == 60.0f ? "" : "-20fps";
    if (!WriteFile(dir + "/frame" + tag + ".png", EncodePng(f.final, false))) return 1;
    if (fps == 60.0f) {
      WriteFile(dir + "/pass0.png", EncodePng(f.intermediate, true));
      WriteFile(dir + "/pass1.png", EncodePng(f.composite, true));
    }
    int model = 0, trail = 0;
    for (size_t i = 0; i < f.composite.pixels.size(); ++i) {
      // Pass 0 alone decides what is model; the trail is what the composite covers outside it. One
      // index serves both images, so they must be the same size.
      bool onModel = f.intermediate.pixels[i].w > 0.5f;
      model += onModel;
      trail += !onModel && f.composite.pixels[i].w > 0.1f;
    }
    std::printf("%2.0f fps: model covers %d pixels of pass 0, the trail %d more\n", fps, model, trail);
  }

  WriteFile(dir + "/closeup.png", EncodePng(closeup, false));

  // The model's size on screen round its circle, at the start rotation.
  float minSize = 1e9f, maxSize = 0;
  for (int i = 0; i < 64; ++i) {
    SceneView v;
    // The samples share a span of 2 pi / 10, about 0.628, without its end: i = 63 gives about
    // 0.619.
    v.time = 2 * kPi / 10 * static_cast<float>(i) / 64;
    ScreenBox b = ProjectedBox(ufo, v);
    float size = std::max(b.x1 - b.x0, b.y1 - b.y0);
    minSize = std::min(minSize, size);
    maxSize = std::max(maxSize, size);
  }
  std::printf("model on screen: %.0f to %.0f pixels across (of 512)\n", minSize, maxSize);

  // Every rotation the arrow keys reach: the background must cover the whole view.
  int worst = 0;
  for (int i = 0; i < 24; ++i)
    for (int j = 0; j < 16; ++j) {
      SceneView v;
      // The small view keeps 384 renders cheap, and the printed count is out of its 4096 pixels.
      // The steps are 15 and 22.5 degrees; the result does not change the exit code.
      v.size = 64;
      v.angleX = 2 * kPi * static_cast<float>(i) / 24;
      v.angleY = 2 * kPi * static_cast<float>(j) / 16;
      worst = std::max(worst, RenderFrame(ufo, map, textures, v, false).uncovered);
    }
  std::printf("background: at most %d uncovered pixels over 384 scene rotations\n", worst);

  // A sheet of views at other rotations.
  const int cols = 4, rows = 3, thumb = 192;
  Image sheet(cols * thumb, rows * thumb);
  const float angles[rows * cols][2] = {{-0.54f, 1.41f}, {-0.54f, 0.0f}, {-0.54f, 3.0f}, {-0.54f, 4.5f},
                                        {0.0f, 1.41f},   {0.4f, 1.41f},  {-1.2f, 1.41f}, {-1.57f, 2.5f},
                                        {0.9f, 0.5f},    {2.0f, 1.41f},  {3.1f, 4.0f},   {-2.5f, 5.5f}};
  for (int k = 0; k < rows * cols; ++k) {
    SceneView v;
    v.size = thumb;
    v.angleX = angles[k][0];
    v.angleY = angles[k][1];
    Image img = RenderFrame(ufo, map, textures, v, true).final;
    // Fills the sheet row by row: k = 6 goes to column 2, row 1, with its corner at (384, 192).
    for (int y = 0; y < thumb; ++y)
      for (int x = 0; x < thumb; ++x) sheet.At((k % cols) * thumb + x, (k / cols) * thumb + y) = img.At(x, y);
  }
  WriteFile(dir + "/rotations.png", EncodePng(sheet, false));
  std::printf("previews written to %s\n", dir.c_str());
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 3 && std::strcmp(argv[1], "--out") == 0) return Out(argv[2]);
  if (argc == 3 && std::strcmp(argv[1], "--check") == 0) return Check(argv[2]);
  if (argc == 3 && std::strcmp(argv[1], "--preview") == 0) return Preview(argv[2]);
  std::fprintf(stderr,
               "usage: mediagen --out DIR       write the demo's models and textures\n"
               "       mediagen --check DIR     fail if DIR's files differ from what --out writes\n"
               "       mediagen --preview DIR   render previews from the demo's camera\n");
  // 2 marks a wrong command line, apart from the 1 of a failed run.
  return 2;
}
