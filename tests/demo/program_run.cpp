/*
 * Launches the demo executable as a child process, collects its exit code and output, and makes
 * throwaway copies of the media folder through shell commands.
 */
#include "program_run.h"

#include <unistd.h>

#include <cstdlib>

#include <gtest/gtest.h>

#ifndef AFTERIMAGE_PROGRAM
#error "AFTERIMAGE_PROGRAM names the demo executable"
#endif

namespace {

int counter = 0;

std::string UniqueName(const char* what)
{
    // The process id separates test processes running at once, the counter separates names within
    // one: demo_media_4711_1, then demo_media_4711_2.
    return ::testing::TempDir() + "demo_" + what + "_" + std::to_string(getpid()) + "_" + std::to_string(++counter);
}

}  // namespace

std::string SourcePath(const std::string& relative)
{
    const char* root = std::getenv("AFTERIMAGE_SOURCE_DIR");
    return std::string(root ? root : "../..") + "/" + relative;
}

bool RunningProgram::Start(const std::vector<std::string>& args, const std::string& folder)
{
    return child_.Start(AFTERIMAGE_PROGRAM, args, folder, true);
}

ProgramResult RunningProgram::Wait(double seconds)
{
    ProgramResult result;
    result.exitCode = child_.Wait(seconds);
    result.out = child_.Output();
    result.err = child_.Errors();
    return result;
}

ProgramResult RunProgram(const std::vector<std::string>& args, const std::string& folder, double seconds)
{
    RunningProgram program;
    // A failed start yields the default result, whose exit code -1 is also that of a timeout.
    if (!program.Start(args, folder))
        return {};
    return program.Wait(seconds);
}

MediaCopy::MediaCopy() : folder_(UniqueName("media"))
{
    const std::string command = "mkdir -p '" + folder_ + "' && cp '" + SourcePath("media") + "'/* '" + folder_ + "'/";
    EXPECT_EQ(std::system(command.c_str()), 0);
}

MediaCopy::~MediaCopy()
{
    std::system(("rm -rf '" + folder_ + "'").c_str());
}
