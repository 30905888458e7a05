#include "shellprobe_run.h"

#include <chrono>
#include <csignal>
#include <cstdio>
#include <fstream>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include <gtest/gtest.h>

#ifndef SHELLPROBE_PATH
#error "SHELLPROBE_PATH names the probe executable"
#endif

bool ShellProbeRun::Start(const std::vector<std::string>& args)
{
    output_ = ::testing::TempDir() + "shellprobe_out_" + std::to_string(getpid()) + ".txt";
    FILE* out = std::fopen(output_.c_str(), "w");
    if (!out)
        return false;
    pid_ = fork();
    if (pid_ < 0) {
        std::fclose(out);
        return false;
    }
    if (pid_ == 0) {
        dup2(fileno(out), 1);
        std::string exe = SHELLPROBE_PATH;
        std::vector<std::string> copy = args;
        std::vector<char*> argv{exe.data()};
        for (std::string& a : copy)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        execv(exe.c_str(), argv.data());
        _exit(127);
    }
    std::fclose(out);
    return true;
}

ShellProbeRun::~ShellProbeRun()
{
    if (pid_ > 0) {
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
    }
    if (!output_.empty())
        std::remove(output_.c_str());
}

std::vector<std::string> ShellProbeRun::Lines() const
{
    std::vector<std::string> lines;
    std::ifstream in(output_);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

bool ShellProbeRun::WaitFor(const std::string& prefix, int count, double seconds) const
{
    auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    do {
        int seen = 0;
        for (const std::string& line : Lines())
            seen += line.rfind(prefix, 0) == 0;
        if (seen >= count)
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    } while (std::chrono::steady_clock::now() < deadline);
    return false;
}

int ShellProbeRun::Wait(double seconds)
{
    auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (pid_ > 0 && std::chrono::steady_clock::now() < deadline) {
        int status = 0;
        if (waitpid(pid_, &status, WNOHANG) == pid_) {
            pid_ = -1;
            return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return -1;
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
    int status = pclose(p);
    if (out)
        *out = text;
    return status == 0;
}
