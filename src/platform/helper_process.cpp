#include "platform/helper_process.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <utility>

extern char** environ;

namespace vex {

namespace {

void CloseFd(int& fd) {
    if (fd >= 0) close(fd);
    fd = -1;
}

bool Pipe(int fds[2]) { return pipe2(fds, O_CLOEXEC) == 0; }

void NonBlocking(int fd) { fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK); }

bool Refuse(std::string* why, std::string text) {
    if (why) *why = std::move(text);
    return false;
}

// Three pipes, or none: what was made is closed again on a failure.
bool ThreePipes(int in[2], int out[2], int err[2]) {
    if (!Pipe(in)) return false;
    if (!Pipe(out)) {
        close(in[0]), close(in[1]);
        return false;
    }
    if (!Pipe(err)) {
        close(in[0]), close(in[1]), close(out[0]), close(out[1]);
        return false;
    }
    return true;
}

}  // namespace

std::string FindProgram(const std::string& name) {
    if (name.find('/') != std::string::npos) return access(name.c_str(), X_OK) == 0 ? name : std::string();
    const char* path = std::getenv("PATH");
    std::string dirs = path && *path ? path : "/usr/local/bin:/usr/bin:/bin";
    size_t at = 0;
    while (at <= dirs.size()) {
        const size_t end = std::min(dirs.find(':', at), dirs.size());
        // An empty entry is the current folder.
        const std::string candidate = (end > at ? dirs.substr(at, end - at) : std::string(".")) + "/" + name;
        struct stat st {};
        if (stat(candidate.c_str(), &st) == 0 && S_ISREG(st.st_mode) && access(candidate.c_str(), X_OK) == 0)
            return candidate;
        at = end + 1;
    }
    return {};
}

HelperProcess::~HelperProcess() { Stop(); }

bool HelperProcess::Start(const std::vector<std::string>& argv, const std::string& workDir, std::string* why) {
    Stop();
    pid_ = -1;
    exited_ = false;
    exitCode_ = -1;
    if (argv.empty()) return Refuse(why, "no program named");
    const std::string program = FindProgram(argv[0]);
    if (program.empty()) return Refuse(why, argv[0] + " not found");
    int in[2], out[2], err[2];
    if (!ThreePipes(in, out, err)) return Refuse(why, std::string("cannot make pipes: ") + std::strerror(errno));
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in[0], 0);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_adddup2(&actions, err[1], 2);
    if (!workDir.empty()) posix_spawn_file_actions_addchdir_np(&actions, workDir.c_str());
    // The helper starts with the signals as a fresh program has them, not
    // with the window's SIGPIPE or blocked signals.
    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    sigset_t none, all;
    sigemptyset(&none);
    sigfillset(&all);
    posix_spawnattr_setsigmask(&attr, &none);
    posix_spawnattr_setsigdefault(&attr, &all);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    pid_t pid = -1;
    const int rc = posix_spawn(&pid, program.c_str(), &actions, &attr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attr);
    close(in[0]), close(out[1]), close(err[1]);
    if (rc != 0) {
        close(in[1]), close(out[0]), close(err[0]);
        return Refuse(why, "cannot start " + argv[0] + ": " + std::strerror(rc));
    }
    pid_ = pid;
    in_ = in[1];
    out_ = out[0];
    err_ = err[0];
    NonBlocking(in_);
    NonBlocking(out_);
    NonBlocking(err_);
    return true;
}

void HelperProcess::CloseIn() { CloseFd(in_); }
void HelperProcess::CloseOut() { CloseFd(out_); }
void HelperProcess::CloseErr() { CloseFd(err_); }

bool HelperProcess::CheckExit() {
    if (pid_ <= 0) return true;
    if (exited_) return true;
    int status = 0;
    const pid_t r = waitpid(pid_, &status, WNOHANG);
    if (r == 0) return false;
    if (r < 0 && errno == EINTR) return false;
    exited_ = true;
    if (r == pid_) exitCode_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return true;
}

void HelperProcess::Signal(int sig) {
    if (Running()) kill(pid_, sig);
}

void HelperProcess::Stop() {
    if (pid_ > 0 && !exited_ && !CheckExit()) {
        kill(pid_, SIGKILL);
        int status = 0;
        while (waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
        }
        exited_ = true;
        exitCode_ = 128 + SIGKILL;
    }
    CloseFd(in_);
    CloseFd(out_);
    CloseFd(err_);
}

}  // namespace vex
