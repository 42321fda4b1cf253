// Private database servers for the ODBC tests: a PostgreSQL cluster (initdb, pg_ctl) or a MariaDB
// server (mariadb-install-db, mariadbd) in a temporary folder, on a free port of 127.0.0.1, run as
// an unprivileged system user when the tests run as root. A watchdog process stops the server
// when the test process ends in any way, so that no server outlives its test.
#pragma once

#include <netinet/in.h>
#include <pwd.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "tests/engine/api/api_test_support.h"

namespace odbc_test {

// Runs a program with an argument vector (no shell), as `user` when given; its exit status.
inline int run_program(const std::vector<std::string> &argv, const std::string &user = {}, bool quiet = true) {
    std::vector<std::string> full;
    if (!user.empty() && geteuid() == 0) full = {"/usr/sbin/runuser", "-u", user, "--"};
    full.insert(full.end(), argv.begin(), argv.end());
    pid_t pid = fork();
    if (pid == 0) {
        if (quiet) {
            freopen("/dev/null", "w", stdout);
            freopen("/dev/null", "w", stderr);
        }
        std::vector<char *> args;
        for (auto &a : full) args.push_back(const_cast<char *>(a.c_str()));
        args.push_back(nullptr);
        execv(args[0], args.data());
        _exit(127);
    }
    int status = 0;
    if (pid < 0 || waitpid(pid, &status, 0) < 0) return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

inline int free_port() {
    int s = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    int port = 0;
    if (bind(s, reinterpret_cast<sockaddr *>(&a), sizeof a) == 0 &&
        getsockname(s, reinterpret_cast<sockaddr *>(&a), &len) == 0)
        port = ntohs(a.sin_port);
    close(s);
    return port;
}

// The unprivileged user that runs servers when the tests run as root ("" when they do not).
inline std::string server_user() {
    if (geteuid() != 0) return {};
    for (const char *name : {"postgres", "mysql", "nobody"})
        if (getpwnam(name) != nullptr) return name;
    return "nobody";
}

// A folder the server user owns.
inline void give_to(const std::string &path, const std::string &user) {
    if (user.empty()) return;
    if (passwd *pw = getpwnam(user.c_str())) {
        chown(path.c_str(), pw->pw_uid, pw->pw_gid);
        chmod(path.c_str(), 0700);
    }
}

// Starts a process that runs `stop` when this process is gone (the test crashed or was killed).
inline pid_t start_watchdog(const std::vector<std::string> &stop, const std::string &user) {
    const pid_t parent = getpid();
    pid_t pid = fork();
    if (pid == 0) {
        setsid();
        while (getppid() == parent) std::this_thread::sleep_for(std::chrono::milliseconds(300));
        _exit(run_program(stop, user));
    }
    return pid;
}

class PostgresServer {
public:
    static constexpr const char *kBin = "/usr/lib/postgresql/15/bin/";
    static bool available() { return access((std::string(kBin) + "pg_ctl").c_str(), X_OK) == 0; }

    // initdb with password authentication over TCP for `password` of user "qx".
    bool start(const std::string &password) {
        user_ = server_user();
        root_ = dir_.path() + "/pg";
        mkdir(root_.c_str(), 0700);
        give_to(dir_.path(), user_);
        chmod(dir_.path().c_str(), 0755);
        give_to(root_, user_);
        const std::string pwfile = root_ + "/pw";
        api_test::write_file(pwfile, password + "\n");
        give_to(pwfile, user_);
        data_ = root_ + "/data";
        if (run_program({std::string(kBin) + "initdb", "-D", data_, "-U", "qx", "--pwfile=" + pwfile,
                         "--auth-local=trust", "--auth-host=scram-sha-256", "-E", "UTF8", "--locale=C.UTF-8"},
                        user_) != 0)
            return false;
        port_ = free_port();
        watchdog_ = start_watchdog({std::string(kBin) + "pg_ctl", "-D", data_, "-m", "immediate", "stop"}, user_);
        return resume();
    }
    // Starts the cluster again after stop().
    bool resume() {
        const std::string opts = "-p " + std::to_string(port_) + " -k " + root_ +
                                 " -c listen_addresses=127.0.0.1 -c fsync=off -c full_page_writes=off";
        return run_program({std::string(kBin) + "pg_ctl", "-D", data_, "-o", opts, "-l", root_ + "/log", "-w", "-t",
                            "60", "start"},
                           user_) == 0;
    }
    void stop() { run_program({std::string(kBin) + "pg_ctl", "-D", data_, "-m", "immediate", "-w", "stop"}, user_); }
    ~PostgresServer() {
        if (!data_.empty()) stop();
        if (watchdog_ > 0) {
            kill(watchdog_, SIGKILL);
            waitpid(watchdog_, nullptr, 0);
        }
    }
    int port() const { return port_; }
    std::string log() const { return api_test::read_file(root_ + "/log"); }

private:
    api_test::TempDir dir_;
    std::string user_, root_, data_;
    int port_ = 0;
    pid_t watchdog_ = -1;
};

// True once something listens on the local port.
inline bool port_open(int port) {
    int s = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(static_cast<uint16_t>(port));
    bool ok = connect(s, reinterpret_cast<sockaddr *>(&a), sizeof a) == 0;
    close(s);
    return ok;
}

class MariaDbServer {
public:
    static constexpr const char *kServer = "/usr/sbin/mariadbd";
    static constexpr const char *kInstall = "/usr/bin/mariadb-install-db";
    static bool available() { return access(kServer, X_OK) == 0 && access(kInstall, X_OK) == 0; }

    // A fresh data folder with the user "qx" (that password) and the database "qxtest".
    bool start(const std::string &password) {
        user_ = geteuid() == 0 ? (getpwnam("mysql") != nullptr ? "mysql" : "nobody") : "";
        root_ = dir_.path() + "/maria";
        mkdir(root_.c_str(), 0700);
        chmod(dir_.path().c_str(), 0755);
        give_to(root_, user_);
        data_ = root_ + "/data";
        std::vector<std::string> install = {kInstall, "--no-defaults", "--datadir=" + data_,
                                            "--auth-root-authentication-method=normal", "--skip-test-db"};
        if (!user_.empty()) install.push_back("--user=" + user_);
        if (run_program(install) != 0) return false;
        const std::string init = root_ + "/init.sql";
        std::string quoted;
        for (char c : password) {
            if (c == '\\' || c == '\'') quoted += '\\';
            quoted += c;
        }
        api_test::write_file(init, "CREATE DATABASE qxtest CHARACTER SET utf8mb4;\n"
                                   "CREATE USER 'qx'@'%' IDENTIFIED BY '" + quoted + "';\n"
                                   "GRANT ALL ON qxtest.* TO 'qx'@'%';\n");
        give_to(init, user_);
        port_ = free_port();
        pid_ = fork();
        if (pid_ == 0) {
            freopen((root_ + "/log").c_str(), "w", stderr);
            freopen("/dev/null", "w", stdout);
            std::vector<std::string> argv = {kServer, "--no-defaults", "--datadir=" + data_,
                                             "--port=" + std::to_string(port_), "--bind-address=127.0.0.1",
                                             "--socket=" + root_ + "/sock", "--pid-file=" + root_ + "/pid",
                                             "--init-file=" + init, "--skip-log-bin", "--innodb-flush-log-at-trx-commit=0",
                                             "--innodb-buffer-pool-size=64M", "--skip-name-resolve"};
            if (!user_.empty()) argv.push_back("--user=" + user_);
            std::vector<char *> args;
            for (auto &a : argv) args.push_back(const_cast<char *>(a.c_str()));
            args.push_back(nullptr);
            execv(args[0], args.data());
            _exit(127);
        }
        const pid_t server = pid_;
        const pid_t parent = getpid();
        watchdog_ = fork();
        if (watchdog_ == 0) {
            setsid();
            while (getppid() == parent) std::this_thread::sleep_for(std::chrono::milliseconds(300));
            kill(server, SIGKILL);
            _exit(0);
        }
        for (int i = 0; i < 600; ++i) {
            if (port_open(port_)) return true;
            if (waitpid(pid_, nullptr, WNOHANG) == pid_) {
                pid_ = -1;
                return false;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        return false;
    }
    ~MariaDbServer() {
        if (pid_ > 0) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
        if (watchdog_ > 0) {
            kill(watchdog_, SIGKILL);
            waitpid(watchdog_, nullptr, 0);
        }
    }
    int port() const { return port_; }
    std::string log() const { return api_test::read_file(root_ + "/log"); }

private:
    api_test::TempDir dir_;
    std::string user_, root_, data_;
    int port_ = 0;
    pid_t pid_ = -1, watchdog_ = -1;
};

}  // namespace odbc_test
