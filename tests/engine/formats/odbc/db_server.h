// Private database servers for the ODBC tests: a PostgreSQL cluster (initdb, pg_ctl) or a MariaDB
// server (mariadb-install-db, mariadbd) in a temporary folder, on a free port of 127.0.0.1, run as
// an unprivileged system user when the tests run as root. A test program starts its server once
// for all its tests (SharedServer); a watchdog process stops the server when the program ends in
// any way, so that no server outlives it.
#pragma once

#include <netinet/in.h>
#include <pwd.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <memory>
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

// What both servers share: a temporary folder that the server user owns, a free port, and a
// watchdog process that runs the stop command once the test program is gone, however it ended.
class LocalServer {
public:
    LocalServer(const LocalServer &) = delete;
    LocalServer &operator=(const LocalServer &) = delete;
    int port() const { return port_; }
    std::string log() const { return api_test::read_file(root_ + "/log"); }

protected:
    LocalServer(const std::string &name, const std::string &user) : user_(user) {
        root_ = dir_.path() + "/" + name;
        mkdir(root_.c_str(), 0700);
        chmod(dir_.path().c_str(), 0755);
        give_to(root_, user_);
        data_ = root_ + "/data";
        port_ = free_port();
    }
    ~LocalServer() {
        if (watchdog_ > 0) {
            kill(watchdog_, SIGKILL);
            waitpid(watchdog_, nullptr, 0);
        }
    }
    // `stop` runs as `as_user` when given.
    void watch(const std::vector<std::string> &stop, const std::string &as_user) {
        const pid_t parent = getpid();
        watchdog_ = fork();
        if (watchdog_ == 0) {
            setsid();
            while (getppid() == parent) std::this_thread::sleep_for(std::chrono::milliseconds(300));
            _exit(run_program(stop, as_user));
        }
    }

    api_test::TempDir dir_;
    std::string user_, root_, data_;
    int port_ = 0;

private:
    pid_t watchdog_ = -1;
};

class PostgresServer : public LocalServer {
public:
    static constexpr const char *kBin = "/usr/lib/postgresql/15/bin/";
    static constexpr const char *kMissing = "PostgreSQL's server (postgresql) is not installed";
    static bool available() { return access((std::string(kBin) + "pg_ctl").c_str(), X_OK) == 0; }

    PostgresServer() : LocalServer("pg", server_user()) {}
    ~PostgresServer() {
        if (initialised_) stop();
    }

    // initdb with password authentication over TCP for `password` of user "qx".
    bool start(const std::string &password) {
        const std::string pwfile = root_ + "/pw";
        api_test::write_file(pwfile, password + "\n");
        give_to(pwfile, user_);
        if (run_program({std::string(kBin) + "initdb", "-D", data_, "-U", "qx", "--pwfile=" + pwfile,
                         "--auth-local=trust", "--auth-host=scram-sha-256", "-E", "UTF8", "--locale=C.UTF-8"},
                        user_) != 0)
            return false;
        initialised_ = true;
        watch({std::string(kBin) + "pg_ctl", "-D", data_, "-m", "immediate", "stop"}, user_);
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

private:
    bool initialised_ = false;
};

class MariaDbServer : public LocalServer {
public:
    static constexpr const char *kServer = "/usr/sbin/mariadbd";
    static constexpr const char *kInstall = "/usr/bin/mariadb-install-db";
    static constexpr const char *kMissing = "MariaDB's server (mariadb-server) is not installed";
    static bool available() { return access(kServer, X_OK) == 0 && access(kInstall, X_OK) == 0; }

    MariaDbServer() : LocalServer("maria", geteuid() == 0 ? (getpwnam("mysql") != nullptr ? "mysql" : "nobody") : "") {}
    ~MariaDbServer() {
        if (pid_ > 0) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
    }

    // A fresh data folder with the user "qx" (that password) and the database "qxtest".
    bool start(const std::string &password) {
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
        watch({"/bin/kill", "-KILL", std::to_string(pid_)}, "");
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

private:
    pid_t pid_ = -1;
};

// The one server of a test program: started before the program's first test, shared by all of
// them, stopped after the last. Registered with testing::AddGlobalTestEnvironment.
template <class Server>
class SharedServer : public ::testing::Environment {
public:
    explicit SharedServer(std::string password) : password_(std::move(password)) { instance() = this; }
    void SetUp() override {
        if (!Server::available()) return;
        server_ = std::make_unique<Server>();
        started_ = server_->start(password_);
    }
    void TearDown() override { server_.reset(); }

    static Server *get() { return instance() != nullptr ? instance()->server_.get() : nullptr; }
    static bool started() { return instance() != nullptr && instance()->started_; }

private:
    static SharedServer *&instance() {
        static SharedServer *the = nullptr;
        return the;
    }
    std::string password_;
    std::unique_ptr<Server> server_;
    bool started_ = false;
};

// The tests of one server: skipped when it is not installed, failed when it did not start.
template <class Server>
class ServerTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!Server::available()) GTEST_SKIP() << Server::kMissing;
        server_ = SharedServer<Server>::get();
        ASSERT_NE(server_, nullptr) << "no server was set up for this program";
        ASSERT_TRUE(SharedServer<Server>::started()) << server_->log();
    }
    Server *server_ = nullptr;
};

}  // namespace odbc_test
