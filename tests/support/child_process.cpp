/*
 * Runs a program as a child process with its output redirected to temporary files, which can be
 * read while it runs and after it ends. A positive pid_ marks a child not yet reaped: Start sets
 * it, Running clears it and records the exit code, Wait polls Running, and the destructor kills
 * whatever is left before deleting the files. RunCommand stands apart and blocks on a shell
 * command.
 */
#include "child_process.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <thread>

#include <gtest/gtest.h>

namespace {

std::string ReadWholeFile(const std::string& path)
{
    // Errors() passes an empty path when Start was told not to keep stderr.
    if (path.empty())
        return {};
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// The pid separates test processes sharing the folder, the counter separates calls:
// child_out_4711_1, then child_err_4711_2.
std::string UniqueName(const char* what)
{
    static int counter = 0;
    return ::testing::TempDir() + "child_" + what + "_" + std::to_string(getpid()) + "_" + std::to_string(++counter);
}

}  // namespace

ChildProcess::~ChildProcess()
{
    if (pid_ > 0) {
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
    }
    if (!out_.empty())
        std::remove(out_.c_str());
    if (!err_.empty())
        std::remove(err_.c_str());
}

bool ChildProcess::Start(const std::string& exe, const std::vector<std::string>& args, const std::string& folder,
                         bool keepErrors)
{
    out_ = UniqueName("out");
    err_ = keepErrors ? UniqueName("err") : std::string();
    // The files exist before the child runs, so the test can read them at once.
    const int o = open(out_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    // Close-on-exec drops these descriptors at execv, while the dup2 copies on 1 and 2 survive it.
    const int e = keepErrors ? open(err_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644) : -1;
    if (o < 0 || (keepErrors && e < 0)) {
        if (o >= 0)
            close(o);
        return false;
    }
    // The list must be complete before pointers are taken, since growing it could move the
    // strings.
    std::vector<std::string> words{exe};
    words.insert(words.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& w : words)
        argv.push_back(w.data());
    argv.push_back(nullptr);
    pid_ = fork();
    // The child leaves by _exit, so it neither runs the parent's exit handlers nor flushes its
    // copied stdio buffers.
    if (pid_ == 0) {
        if (!folder.empty() && chdir(folder.c_str()) != 0)
            _exit(127);
        // Reproducible runs are on the reference device unless the test (or whoever runs
        // the tests) asks for another with --devices or the environment.
        setenv("AFTERIMAGE_DEVICES", "ref", 0);
        dup2(o, 1);
        if (e >= 0)
            dup2(e, 2);
        // A relative exe resolves against folder, as chdir has already happened.
        execv(exe.c_str(), argv.data());
        _exit(127);
    }
    close(o);
    if (e >= 0)
        close(e);
    // True means only that fork worked; a failed chdir or execv shows up later as exit code 127.
    return pid_ > 0;
}

bool ChildProcess::Running()
{
    if (pid_ <= 0)
        return false;
    int status = 0;
    if (waitpid(pid_, &status, WNOHANG) != pid_)
        return true;
    exitCode_ = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    // Forgetting the reaped pid keeps the destructor from signalling a process that reuses it.
    pid_ = -1;
    return false;
}

// Gives -1 on timeout, leaving the child running, and also when a signal ended it; Running() tells
// the two apart.
int ChildProcess::Wait(double seconds)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (Running()) {
        if (std::chrono::steady_clock::now() >= deadline)
            return -1;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return exitCode_;
}

std::string ChildProcess::Output() const { return ReadWholeFile(out_); }

std::string ChildProcess::Errors() const { return ReadWholeFile(err_); }

std::vector<std::string> ChildProcess::OutputLines() const
{
    std::vector<std::string> lines;
    std::istringstream in(Output());
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

// On a nonzero exit out still receives the text; if popen fails it is untouched.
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
