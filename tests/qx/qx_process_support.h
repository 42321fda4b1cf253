// Runs the real qx program as a child process for tests: an argument vector (no shell), its
// own working folder, a chosen environment, and pipes for its three standard streams.
#ifndef QX_TESTS_QX_PROCESS_SUPPORT_H
#define QX_TESTS_QX_PROCESS_SUPPORT_H

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <map>
#include <string>
#include <vector>

extern char **environ;

namespace qx_test {

// A folder under /tmp that is removed with everything in it when the object goes.
struct TempDir {
    std::string path;
    TempDir()
    {
        char pattern[] = "/tmp/qx_test_XXXXXX";
        if (mkdtemp(pattern) != nullptr) path = pattern;
    }
    ~TempDir()
    {
        if (path.empty()) return;
        pid_t pid = fork();
        if (pid == 0) {
            execlp("rm", "rm", "-rf", "--", path.c_str(), (char *)nullptr);
            _exit(127);
        }
        if (pid > 0) waitpid(pid, nullptr, 0);
    }
    std::string operator/(const std::string &name) const { return path + "/" + name; }
};

inline void write_file(const std::string &path, const std::string &text)
{
    FILE *f = fopen(path.c_str(), "wb");
    if (f == nullptr) return;
    fwrite(text.data(), 1, text.size(), f);
    fclose(f);
}

inline std::string read_file(const std::string &path)
{
    std::string text;
    FILE *f = fopen(path.c_str(), "rb");
    if (f == nullptr) return "<missing>";
    char buffer[4096];
    size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, f)) > 0) text.append(buffer, n);
    fclose(f);
    return text;
}

inline bool file_exists(const std::string &path) { return access(path.c_str(), F_OK) == 0; }

inline int count_of(const std::string &text, const std::string &what)
{
    int count = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) count++;
    return count;
}

inline long now_ms()
{
    struct timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return t.tv_sec * 1000L + t.tv_nsec / 1000000L;
}

// One running qx.
struct Child {
    pid_t pid = -1;
    int in = -1, out = -1, err = -1;
    std::string out_text, err_text;
    int status = -1; // the exit status once it ended; -2 when a signal ended it

    // Starts program with args (argument 0 is program itself) in folder cwd. env entries
    // replace or add variables of this process's environment; an empty value removes one.
    bool start(const std::string &program, const std::vector<std::string> &args,
               const std::string &cwd, const std::map<std::string, std::string> &env)
    {
        int pin[2], pout[2], perr[2];
        if (pipe(pin) != 0 || pipe(pout) != 0 || pipe(perr) != 0) return false;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, pin[0], 0);
        posix_spawn_file_actions_adddup2(&actions, pout[1], 1);
        posix_spawn_file_actions_adddup2(&actions, perr[1], 2);
        for (int fd : {pin[0], pin[1], pout[0], pout[1], perr[0], perr[1]})
            posix_spawn_file_actions_addclose(&actions, fd);
        posix_spawn_file_actions_addchdir_np(&actions, cwd.c_str());

        std::map<std::string, std::string> merged;
        for (char **e = environ; *e != nullptr; e++) {
            const char *eq = strchr(*e, '=');
            if (eq != nullptr) merged[std::string(*e, eq - *e)] = eq + 1;
        }
        for (const auto &[name, value] : env) {
            if (value.empty()) merged.erase(name);
            else merged[name] = value;
        }
        std::vector<std::string> env_text;
        for (const auto &[name, value] : merged) env_text.push_back(name + "=" + value);
        std::vector<char *> envp, argv;
        for (auto &e : env_text) envp.push_back(e.data());
        envp.push_back(nullptr);
        std::vector<std::string> args_copy = args;
        args_copy.insert(args_copy.begin(), program);
        for (auto &a : args_copy) argv.push_back(a.data());
        argv.push_back(nullptr);

        // The child must not die of a write to a closed stdin pipe of ours.
        signal(SIGPIPE, SIG_IGN);
        int rc = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), envp.data());
        posix_spawn_file_actions_destroy(&actions);
        close(pin[0]);
        close(pout[1]);
        close(perr[1]);
        in = pin[1];
        out = pout[0];
        err = perr[0];
        fcntl(out, F_SETFL, O_NONBLOCK);
        fcntl(err, F_SETFL, O_NONBLOCK);
        if (rc != 0) {
            pid = -1;
            return false;
        }
        return true;
    }

    void send(const std::string &text)
    {
        size_t done = 0;
        while (done < text.size()) {
            ssize_t n = write(in, text.data() + done, text.size() - done);
            if (n <= 0) return;
            done += (size_t)n;
        }
    }

    void close_input()
    {
        if (in >= 0) close(in);
        in = -1;
    }

    // Reads what the child wrote for up to timeout_ms; true when a stream reached its end.
    bool pump(int timeout_ms)
    {
        struct pollfd fds[2] = {{out, POLLIN, 0}, {err, POLLIN, 0}};
        int nfds = 0;
        struct pollfd active[2];
        if (out >= 0) active[nfds++] = fds[0];
        if (err >= 0) active[nfds++] = fds[1];
        if (nfds == 0) return true;
        if (poll(active, nfds, timeout_ms) <= 0) return false;
        bool ended = false;
        for (int i = 0; i < nfds; i++) {
            if (!(active[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
            char buffer[4096];
            ssize_t n = read(active[i].fd, buffer, sizeof buffer);
            std::string &sink = active[i].fd == out ? out_text : err_text;
            if (n > 0) {
                sink.append(buffer, (size_t)n);
            } else if (n == 0 || (errno != EAGAIN && errno != EINTR)) {
                if (active[i].fd == out) { close(out); out = -1; }
                else { close(err); err = -1; }
                ended = true;
            }
        }
        return ended;
    }

    // Waits until the standard error holds text; false after timeout_ms.
    bool wait_for_error_text(const std::string &text, int timeout_ms = 10000)
    {
        long end = now_ms() + timeout_ms;
        while (err_text.find(text) == std::string::npos) {
            if (now_ms() > end || (out < 0 && err < 0)) return false;
            pump(50);
        }
        return true;
    }

    bool wait_for_output_text(const std::string &text, int timeout_ms = 10000)
    {
        long end = now_ms() + timeout_ms;
        while (out_text.find(text) == std::string::npos) {
            if (now_ms() > end || (out < 0 && err < 0)) return false;
            pump(50);
        }
        return true;
    }

    // Closes stdin, reads to the end and reaps the child; false (and the child killed) when it
    // does not end within timeout_ms.
    bool finish(int timeout_ms = 20000)
    {
        close_input();
        long end = now_ms() + timeout_ms;
        while (out >= 0 || err >= 0) {
            if (now_ms() > end) break;
            pump(50);
        }
        int wstatus = 0;
        for (;;) {
            pid_t r = waitpid(pid, &wstatus, WNOHANG);
            if (r == pid) break;
            if (now_ms() > end) {
                kill(pid, SIGKILL);
                waitpid(pid, &wstatus, 0);
                status = -3;
                return false;
            }
            usleep(10000);
        }
        status = WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : -2;
        return true;
    }

    ~Child()
    {
        if (in >= 0) close(in);
        if (out >= 0) close(out);
        if (err >= 0) close(err);
        if (pid > 0 && status == -1) {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
        }
    }
};

// Runs program to its end with input on its standard input.
struct RunResult {
    int status;
    std::string out, err;
};

inline RunResult run_program(const std::string &program, const std::vector<std::string> &args,
                             const std::string &cwd, const std::map<std::string, std::string> &env,
                             const std::string &input = "")
{
    Child child;
    if (!child.start(program, args, cwd, env)) return {-4, "", "cannot start " + program};
    child.send(input);
    child.finish();
    return {child.status, child.out_text, child.err_text};
}

} // namespace qx_test

#endif
