#include "program_run.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdio>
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

RunningProgram::~RunningProgram()
{
    if (pid_ > 0) {
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
    }
    std::remove(out_.c_str());
    std::remove(err_.c_str());
}

bool RunningProgram::Start(const std::vector<std::string>& args, const std::string& folder)
{
    out_ = UniqueName("out");
    err_ = UniqueName("err");
    pid_ = fork();
    if (pid_ < 0)
        return false;
    if (pid_ == 0) {
        const int o = open(out_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const int e = open(err_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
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
    return true;
}

bool RunningProgram::Running()
{
    if (pid_ <= 0)
        return false;
    int status = 0;
    if (waitpid(pid_, &status, WNOHANG) != pid_)
        return true;
    exitCode_ = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    pid_ = -1;
    return false;
}

ProgramResult RunningProgram::Wait(double seconds)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (Running() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    ProgramResult result;
    result.exitCode = Running() ? -1 : exitCode_;
    result.out = ReadFile(out_);
    result.err = ReadFile(err_);
    return result;
}

ProgramResult RunProgram(const std::vector<std::string>& args, const std::string& folder, double seconds)
{
    RunningProgram program;
    if (!program.Start(args, folder))
        return {};
    return program.Wait(seconds);
}

bool RunCommand(const std::string& command, std::string* out)
{
    FILE* p = popen(command.c_str(), "r");
    if (!p)
        return false;
    std::string text;
    char buffer[256];
    while (std::fgets(buffer, sizeof buffer, p))
        text += buffer;
    const int status = pclose(p);
    if (out)
        *out = text;
    return status == 0;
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
