#include "probe_runner.h"

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <sstream>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#ifndef WINPROBE_PATH
#error "WINPROBE_PATH names the probe executable"
#endif

bool ProbeRun::Start(const std::vector<std::string>& args)
{
    char path[] = "/tmp/winprobe_outXXXXXX";
    int fd = mkstemp(path);
    if (fd < 0)
        return false;
    output_ = path;
    pid_ = fork();
    if (pid_ < 0) {
        close(fd);
        return false;
    }
    if (pid_ == 0) {
        dup2(fd, 1);
        std::vector<char*> argv;
        std::string exe = WINPROBE_PATH;
        argv.push_back(exe.data());
        std::vector<std::string> copy = args;
        for (std::string& a : copy)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        execv(exe.c_str(), argv.data());
        _exit(127);
    }
    close(fd);
    return true;
}

ProbeRun::~ProbeRun()
{
    if (pid_ > 0) {
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
    }
    if (!output_.empty())
        std::remove(output_.c_str());
}

std::vector<ProbeMessage> ProbeRun::Messages() const
{
    std::vector<ProbeMessage> out;
    std::ifstream in(output_);
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream words(line);
        ProbeMessage m;
        std::string w, l;
        if (!(words >> m.name >> w >> l))
            continue;
        m.wParam = std::strtoull(w.c_str(), nullptr, 16);
        m.lParam = std::strtoull(l.c_str(), nullptr, 16);
        out.push_back(m);
    }
    return out;
}

std::vector<ProbeMessage> ProbeRun::Only(const std::vector<std::string>& names) const
{
    std::vector<ProbeMessage> out;
    for (const ProbeMessage& m : Messages())
        for (const std::string& n : names)
            if (m.name == n)
                out.push_back(m);
    return out;
}

bool ProbeRun::WaitFor(const std::string& name, int count, double seconds)
{
    auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (std::chrono::steady_clock::now() < deadline) {
        int seen = 0;
        for (const ProbeMessage& m : Messages())
            seen += m.name == name;
        if (seen >= count)
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
}

int ProbeRun::Wait(double seconds)
{
    auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (pid_ > 0 && std::chrono::steady_clock::now() < deadline) {
        int status = 0;
        pid_t r = waitpid(pid_, &status, WNOHANG);
        if (r == pid_) {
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
