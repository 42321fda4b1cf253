/* opener.cpp - starting the desktop's viewer for a document, detached, without a shell.
 *
 * The program is started by a double fork: the intermediate child starts a new session, forks
 * the program and ends at once, so the caller only waits for that short-lived child and the
 * program itself is adopted by init when it ends. A close-on-exec pipe tells the caller
 * whether the exec worked: it reaches its end without data when it did, and carries errno when
 * it did not. Between fork and exec only async-signal-safe calls are made; the PATH search and
 * every allocation happen before the fork.
 */
#include "platform/opener.h"

#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <string.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "platform/machine_settings.h"

extern char **environ;

namespace {

bool is_executable_file(const std::string &path)
{
    struct stat info;
    return stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) && access(path.c_str(), X_OK) == 0;
}

/* The file to execute for program: the program itself when it names a path, else the first
 * executable file of that name in PATH. false (errno ENOENT) when there is none. */
bool resolve_program(const char *program, std::string &path)
{
    if (program[0] == '\0') {
        errno = ENOENT;
        return false;
    }
    if (strchr(program, '/') != nullptr) {
        path = program;
        return true;
    }
    const char *search = getenv("PATH");
    if (search == nullptr || search[0] == '\0')
        search = "/usr/local/bin:/usr/bin:/bin";
    for (const char *at = search;; ++at) {
        const char *end = strchr(at, ':');
        std::string folder = end != nullptr ? std::string(at, end) : std::string(at);
        if (folder.empty())
            folder = "."; /* an empty entry is the current folder */
        std::string candidate = folder + "/" + program;
        if (is_executable_file(candidate)) {
            path = candidate;
            return true;
        }
        if (end == nullptr)
            break;
        at = end;
    }
    errno = ENOENT;
    return false;
}

/* In the program's process, before exec: every descriptor above 2 closes on exec. */
void mark_descriptors_close_on_exec(int highest)
{
#ifdef CLOSE_RANGE_CLOEXEC
    if (close_range(3, ~0u, CLOSE_RANGE_CLOEXEC) == 0)
        return;
#endif
    for (int fd = 3; fd <= highest; ++fd)
        fcntl(fd, F_SETFD, FD_CLOEXEC);
}

void report_errno(int fd, int error)
{
    ssize_t ignored = write(fd, &error, sizeof error);
    (void)ignored;
}

} // namespace

int opener_program(char *buffer, size_t size)
{
    if (buffer == nullptr || size == 0)
        return -1;
    buffer[0] = '\0';
    const char *chosen = OPENER_DEFAULT;
    const char *from_environment = getenv(OPENER_ENV);
    char setting[4096];
    size_t setting_size = sizeof setting;
    if (from_environment != nullptr && from_environment[0] != '\0')
        chosen = from_environment;
    else if (read_hklm_value(OPENER_SETTINGS_KEY, OPENER_SETTINGS_VALUE, setting, &setting_size) == 0 &&
             setting[0] != '\0')
        chosen = setting;
    size_t length = strlen(chosen);
    if (length >= size)
        return -1;
    memcpy(buffer, chosen, length + 1);
    return 0;
}

int start_detached(const char *const argv[])
{
    if (argv == nullptr || argv[0] == nullptr) {
        errno = EINVAL;
        return -1;
    }
    std::string path;
    if (!resolve_program(argv[0], path))
        return -1;
    std::vector<char *> arguments;
    for (const char *const *a = argv; *a != nullptr; ++a)
        arguments.push_back(const_cast<char *>(*a));
    arguments.push_back(nullptr);

    struct rlimit limit;
    int highest = 1023;
    if (getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY)
        highest = limit.rlim_cur > 65536 ? 65535 : (int)limit.rlim_cur - 1;

    int null_fd = open("/dev/null", O_RDWR | O_CLOEXEC);
    if (null_fd < 0)
        return -1;
    int report[2];
    if (pipe2(report, O_CLOEXEC) != 0) {
        int error = errno;
        close(null_fd);
        errno = error;
        return -1;
    }

    pid_t middle = fork();
    if (middle < 0) {
        int error = errno;
        close(null_fd);
        close(report[0]);
        close(report[1]);
        errno = error;
        return -1;
    }
    if (middle == 0) {
        /* The intermediate child: a session of its own, then the program, then gone. */
        setsid();
        pid_t program = fork();
        if (program < 0) {
            report_errno(report[1], errno);
            _exit(1);
        }
        if (program > 0)
            _exit(0);
        /* The program's process: default signal handling, nothing blocked, quiet streams. */
        struct sigaction default_action;
        memset(&default_action, 0, sizeof default_action);
        default_action.sa_handler = SIG_DFL;
        for (int signal_number : {SIGINT, SIGQUIT, SIGPIPE, SIGCHLD, SIGTERM, SIGHUP, SIGALRM})
            sigaction(signal_number, &default_action, nullptr);
        sigset_t none;
        sigemptyset(&none);
        sigprocmask(SIG_SETMASK, &none, nullptr);
        if (dup2(null_fd, 0) < 0 || dup2(null_fd, 1) < 0 || dup2(null_fd, 2) < 0) {
            report_errno(report[1], errno);
            _exit(127);
        }
        mark_descriptors_close_on_exec(highest);
        execve(path.c_str(), arguments.data(), environ);
        report_errno(report[1], errno);
        _exit(127);
    }

    close(null_fd);
    close(report[1]);
    while (waitpid(middle, nullptr, 0) < 0 && errno == EINTR) {
    }
    int error = 0;
    ssize_t got;
    do
        got = read(report[0], &error, sizeof error);
    while (got < 0 && errno == EINTR);
    close(report[0]);
    if (got == (ssize_t)sizeof error) {
        errno = error != 0 ? error : EIO;
        return -1;
    }
    return 0;
}

int open_document(const char *document)
{
    if (document == nullptr) {
        errno = EINVAL;
        return -1;
    }
    char program[4096];
    if (opener_program(program, sizeof program) != 0) {
        errno = ENAMETOOLONG;
        return -1;
    }
    const char *argv[] = {program, document, nullptr};
    return start_detached(argv);
}
