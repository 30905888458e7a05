// Effect files that compile (golden/*.fx) and the IR of every shader their passes use,
// against golden/<name>.ir. AFTERIMAGE_UPDATE_GOLDEN=1 rewrites the goldens; review the
// diff, since the IR is what the device runs.
#include <gtest/gtest.h>

#include "effect_files.h"

namespace {

TEST(EffectGolden, ShadersMatchTheirGoldenIr)
{
    std::vector<std::string> files = effecttest::FilesIn("golden", ".fx");
    ASSERT_GT(files.size(), 0u);
    for (const std::string& file : files) {
        std::string text, messages, dump;
        ASSERT_TRUE(effecttest::ReadText("golden/" + file, &text));
        ASSERT_TRUE(effecttest::CompileEffect(text, file, "golden", &messages, &dump)) << messages;
        std::string goldenPath = "golden/" + file.substr(0, file.size() - 3) + ".ir";
        if (effecttest::UpdatingGoldens()) {
            effecttest::WriteText(goldenPath, dump);
            continue;
        }
        std::string golden;
        ASSERT_TRUE(effecttest::ReadText(goldenPath, &golden)) << goldenPath << " is missing";
        EXPECT_EQ(dump, golden) << file;
    }
}

// The demo's effect file and the benchmark's scene effect compile with all their shaders.
TEST(EffectGolden, TheDemoAndBenchmarkEffectsCompile)
{
    std::string root = std::getenv("AFTERIMAGE_SOURCE_DIR") ? std::getenv("AFTERIMAGE_SOURCE_DIR") : "../..";
    for (const char* file : {"/media/hlsl.fx", "/bench/effect/scene.fx"}) {
        std::string text, messages;
        ASSERT_TRUE(effecttest::ReadText(root + file, &text)) << file;
        EXPECT_TRUE(effecttest::CompileEffect(text, file, ".", &messages)) << messages;
    }
}

}  // namespace
