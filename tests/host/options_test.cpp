// The platform's options: command line over environment, pass-through of the program's
// own arguments, and refusal of malformed values.
#include <map>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "host/option_parser.h"

namespace {

using ::testing::ElementsAre;

struct Parsed {
    bool ok;
    platform::Options options;
    std::vector<std::string> rest;
    std::string error;
};

// Runs the parser on a map that stands in for the process environment, so a case does not depend
// on the variables of the shell that started it. A name missing from the map reads as null, as
// with getenv; the pointers handed out point into `env`, which lives until this returns.
Parsed Parse(std::vector<std::string> args, std::map<std::string, std::string> env = {})
{
    Parsed p;
    p.ok = platform::ParsePlatformOptions(
        args,
        [&](const char* name) -> const char* {
            auto it = env.find(name);
            return it == env.end() ? nullptr : it->second.c_str();
        },
        &p.options, &p.rest, &p.error);
    return p;
}

TEST(OptionsTest, CommandLineWinsAndIsRemoved)
{
    // AFTERIMAGE_FRAMES says 5 and the argument says 120, so the argument must win. The seconds,
    // desktop, registry and threads come from the environment alone.
    Parsed p = Parse({"-x", "--frames=120", "--capture=out.png", "--backend=headless", "level2", "--immediate-vblank"},
                     {{"AFTERIMAGE_FRAMES", "5"}, {"AFTERIMAGE_SECONDS", "2.5"}, {"AFTERIMAGE_DESKTOP", "800x600@75:R5G6B5"},
                      {"AFTERIMAGE_REGISTRY", "reg.txt"}, {"AFTERIMAGE_THREADS", "3"}});
    ASSERT_TRUE(p.ok) << p.error;
    EXPECT_THAT(p.rest, ElementsAre("-x", "level2"));
    EXPECT_EQ(p.options.runFrames, 120u);
    EXPECT_EQ(p.options.runSeconds, 2.5);
    EXPECT_EQ(p.options.capturePath, "out.png");
    EXPECT_EQ(p.options.backend, platform::Backend::Headless);
    EXPECT_TRUE(p.options.immediateVBlank);
    EXPECT_EQ(p.options.desktop.width, 800u);
    EXPECT_EQ(p.options.desktop.height, 600u);
    EXPECT_EQ(p.options.desktop.refreshRate, 75u);
    EXPECT_EQ(p.options.desktop.format, 23u);
    EXPECT_EQ(p.options.registryFile, "reg.txt");
    EXPECT_EQ(p.options.rasterThreads, 3u);
}

TEST(OptionsTest, DeviceTypes)
{
    // The order of the names does not matter, and naming one device turns the other off. With
    // nothing given, both stay on.
    const struct {
        const char* value;
        bool hal, ref;
    } cases[] = {{"hal,ref", true, true}, {"ref,hal", true, true}, {"hal", true, false}, {"ref", false, true}};
    for (const auto& c : cases) {
        Parsed p = Parse({}, {{"AFTERIMAGE_DEVICES", c.value}});
        ASSERT_TRUE(p.ok) << c.value << ": " << p.error;
        EXPECT_EQ(p.options.halDevice, c.hal) << c.value;
        EXPECT_EQ(p.options.refDevice, c.ref) << c.value;
    }
    EXPECT_TRUE(Parse({}).options.halDevice && Parse({}).options.refDevice);
}

TEST(OptionsTest, MalformedValuesAreRefused)
{
    // Each entry breaks one rule: for example, 800x600 lacks its refresh rate, 0x600 has no width,
    // and "ref," ends in an empty name.
    const std::vector<std::vector<std::string>> bad = {
        {"--backend=gl"}, {"--frames=-1"}, {"--frames=ten"}, {"--seconds=nan"}, {"--desktop=800x600"},
        {"--desktop=0x600@60"}, {"--desktop=800x600@60:RGB"}, {"--threads=100000"}, {"--fixed-step=-0.1"},
        {"--devices="}, {"--devices=hal,sw"}, {"--devices=ref,"},
    };
    for (const auto& args : bad) {
        Parsed p = Parse(args);
        EXPECT_FALSE(p.ok) << args[0];
        // The error names the setting as the user gave it: the option with its dashes, or the
        // variable's name for a value from the environment.
        EXPECT_NE(p.error.find("--"), std::string::npos) << p.error;
    }
    Parsed env = Parse({}, {{"AFTERIMAGE_FRAMES", "lots"}});
    EXPECT_FALSE(env.ok);
    EXPECT_NE(env.error.find("AFTERIMAGE_FRAMES"), std::string::npos) << env.error;
}

}  // namespace
