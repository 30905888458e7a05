// The engine's side of the compiled tier: which code a draw runs.
#include "raster/draw_context.h"
#include "raster/jit/code_cache.h"
#include "raster/jit/color_write_avx2.h"
#include "raster/jit/interpolate_avx2.h"
#include "raster/jit/sampler_avx2.h"
#include "raster/jit/texture_copy_avx2.h"

namespace raster {

// Sets the draw's run pointers and swaps in wide helpers. The shared pointers pixelCode and
// vertexCode keep the code alive while pixelRun and vertexRun point into it.
void DrawContext::ChooseCode()
{
    const Tier tier = e.tier_;
    if (tier == Tier::Interpreter)
        return;
    // CompiledSse2 caps the host at SSE2, which also skips the AVX2 helpers below; a host with
    // None stays None.
    const jit::Isa isa = tier == Tier::CompiledSse2 && jit::HostIsa() != jit::Isa::None ? jit::Isa::Sse2 : jit::HostIsa();
    // Only Tiered may go on with a null run pointer while the worker compiles.
    const bool wait = tier != Tier::Tiered;
    jit::CodeCache& cache = jit::CodeCache::Shared();
    pixelCode = cache.Find(d.pixelProgram, isa, wait);
    pixelRun = pixelCode ? pixelCode->entry() : nullptr;
    if (isa == jit::Isa::Avx2) {
        // A unit without a wide form keeps its narrow sampler.
        for (TextureUnit& unit : pixelUnits)
            if (LaneSampler wide = jit::WiderSampler(unit.lanes))
                unit.lanes = wide;
        for (ColorWriter& writer : colorWriter)
            if (ColorWriter wide = jit::WiderColorWriter(writer))
                writer = wide;
        interpolator = jit::InterpolateAvx2;
        if (e.fast_)
            batchKernel = jit::ChooseTextureCopy(*this);
    }
    if (!pretransformed && d.vertexProgram) {
        vertexCode = cache.Find(d.vertexProgram, isa, wait);
        vertexRun = vertexCode ? vertexCode->entry() : nullptr;
    }
}

}  // namespace raster
