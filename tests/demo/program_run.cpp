#include "program_run.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <thread>

#include <gtest/gtest.h>

#ifndef AFTERIMAGE_PROGRAM
#error "AFTERIMAGE_PROGRAM names the demo executable"
#endif

namespace {

std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

int counter = 0;

std::string UniqueName(const char* what)
{
    return ::testing::TempDir() + "demo_" + what + "_" + std::to_string(getpid()) + "_" + std::to_string(++counter);
}

}  // namespace

std::string SourcePath(const std::string& relative)
{
    const char* root = std::getenv("AFTERIMAGE_SOURCE_DIR");
    return std::string(root ? root : "../..") + "/" + relative;
}

ProgramResult RunProgram(const std::vector<std::string>& args, const std::string& folder, double seconds)
{
    ProgramResult result;
    const std::string out = UniqueName("out"), err = UniqueName("err");
    const pid_t pid = fork();
    if (pid < 0)
        return result;
    if (pid == 0) {
        const int o = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const int e = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (o < 0 || e < 0 || chdir(folder.c_str()) != 0)
            _exit(127);
        dup2(o, 1);
        dup2(e, 2);
        std::string exe = AFTERIMAGE_PROGRAM;
        std::vector<std::string> copy = args;
        std::vector<char*> argv{exe.data()};
        for (std::string& a : copy)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        execv(exe.c_str(), argv.data());
        _exit(127);
    }
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    int status = 0;
    for (;;) {
        if (waitpid(pid, &status, WNOHANG) == pid) {
            result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
            break;
        }
        if (std::chrono::steady_clock::now() > deadline) {
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    result.out = ReadFile(out);
    result.err = ReadFile(err);
    std::remove(out.c_str());
    std::remove(err.c_str());
    return result;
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
