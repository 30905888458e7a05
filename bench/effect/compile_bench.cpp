// Compile time of an ordinary effect file (scene.fx, about 200 lines, six shaders): the
// front end alone, and the whole effect with every pass's shaders lowered and written as
// bytecode.
#include <benchmark/benchmark.h>

#include <fstream>
#include <sstream>

#include "d3dx/effect/effect_data.h"
#include "shader/hlsl/compiler.h"

namespace {

std::string SceneText()
{
    std::ifstream f(SCENE_FX);
    std::ostringstream s;
    s << f.rdbuf();
    return s.str();
}

void FrontEnd(benchmark::State& state)
{
    std::string text = SceneText();
    for (auto _ : state) {
        hlsl::FrontEnd fe;
        bool ok = fe.Compile(text, "scene.fx", {}, nullptr);
        benchmark::DoNotOptimize(ok);
        if (!ok) state.SkipWithError("scene.fx does not compile");
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}
BENCHMARK(FrontEnd)->Unit(benchmark::kMicrosecond);

void WholeEffect(benchmark::State& state)
{
    std::string text = SceneText();
    for (auto _ : state) {
        hlsl::FrontEnd fe;
        d3dx_effect::EffectData data;
        bool ok = fe.Compile(text, "scene.fx", {}, nullptr) && d3dx_effect::BuildEffect(fe, &data);
        benchmark::DoNotOptimize(ok);
        if (!ok) state.SkipWithError("scene.fx does not compile");
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}
BENCHMARK(WholeEffect)->Unit(benchmark::kMicrosecond);

}  // namespace
