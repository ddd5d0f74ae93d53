// A helper program started with an argument vector (never through a shell),
// its standard input, output and error on pipes whose far ends only it
// holds, and its working directory chosen. Our ends are non-blocking and
// close on exec. The process is ended by its own pid only, and reaped.
// GUI thread (or the thread that started it).
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

namespace vex {

class HelperProcess {
public:
    HelperProcess() = default;
    ~HelperProcess();
    HelperProcess(const HelperProcess&) = delete;
    HelperProcess& operator=(const HelperProcess&) = delete;

    // Starts argv[0], looked up in PATH, in folder workDir (empty: ours).
    // False, with why, when it could not start (not found, not runnable).
    bool Start(const std::vector<std::string>& argv, const std::string& workDir, std::string* why);

    int InFd() const { return in_; }    // its standard input; -1 once closed
    int OutFd() const { return out_; }  // its standard output; -1 once closed
    int ErrFd() const { return err_; }  // its standard error; -1 once closed
    pid_t Pid() const { return pid_; }
    bool Running() const { return pid_ > 0 && !exited_; }

    void CloseIn();
    void CloseOut();
    void CloseErr();

    // Reaps it if it has ended; true once it has (then ExitCode holds).
    bool CheckExit();
    // Its exit status, or 128 + the signal that ended it.
    int ExitCode() const { return exitCode_; }
    // SIGTERM, or SIGKILL, to its pid while it runs.
    void Signal(int sig);
    // Kills and reaps it, and closes the pipes.
    void Stop();

private:
    pid_t pid_ = -1;
    bool exited_ = false;
    int exitCode_ = -1;
    int in_ = -1, out_ = -1, err_ = -1;
};

// The full path of a program found in PATH, or empty.
std::string FindProgram(const std::string& name);

}  // namespace vex
