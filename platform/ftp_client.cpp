/* ftp_client.cpp - the upload side of FTP (RFC 959) over POSIX sockets. Every wait is bounded
 * by poll(); a reply is read whole (multi-line replies included) and its code checked. */
#include "platform/ftp_client.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstdio>
#include <cstring>

namespace {

/* A non-blocking connect bounded by timeout_ms; the socket or -1 (timed_out set on time-out). */
int connect_with_timeout(const addrinfo *ai, int timeout_ms, bool *timed_out, std::string *address)
{
    const int fd = socket(ai->ai_family, ai->ai_socktype | SOCK_CLOEXEC, ai->ai_protocol);
    if (fd < 0)
        return -1;
    const int flags = fcntl(fd, F_GETFL);
    // In non-blocking mode connect() returns at once with EINPROGRESS, so the wait for the
    // handshake falls to poll() and timeout_ms. In blocking mode the system's own, much longer
    // limit would apply.
    fcntl(fd, F_SETFL, flags | O_NONBLOCK);
    int rc = ::connect(fd, ai->ai_addr, ai->ai_addrlen);
    if (rc != 0 && errno == EINPROGRESS) {
        pollfd p = {fd, POLLOUT, 0};
        rc = poll(&p, 1, timeout_ms);
        if (rc == 0) {
            *timed_out = true;
            ::close(fd);
            return -1;
        }
        // POLLOUT is raised when the attempt ends, whether it succeeded or was refused. SO_ERROR
        // tells the two apart: 0 means connected, anything else is the reason for the failure.
        int err = 0;
        socklen_t len = sizeof err;
        if (rc < 0 || getsockopt(fd, SOL_SOCKET, SO_ERROR, &err, &len) != 0 || err != 0) {
            ::close(fd);
            return -1;
        }
        rc = 0;
    }
    if (rc != 0) {
        ::close(fd);
        return -1;
    }
    // The old flags put the socket back in blocking mode; later sends and reads go through
    // wait_ready first.
    fcntl(fd, F_SETFL, flags);
    if (address != nullptr) {
        char host[NI_MAXHOST];
        if (getnameinfo(ai->ai_addr, ai->ai_addrlen, host, sizeof host, nullptr, 0, NI_NUMERICHOST) == 0)
            *address = host;
    }
    return fd;
}

// Tries the addresses of the host in the resolver's order, IPv4 and IPv6 alike, until one
// connects. Each address gets the whole timeout_ms, so two silent addresses at 10000 ms can take
// 20 seconds. *timed_out is not cleared between addresses: one that ran out of time marks the
// whole failure as a time-out, even if the next one was refused.
int open_connection(const std::string &host, int port, int timeout_ms, bool *timed_out,
                    std::string *address)
{
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo *found = nullptr;
    const std::string service = std::to_string(port);
    if (getaddrinfo(host.c_str(), service.c_str(), &hints, &found) != 0)
        return -1;
    int fd = -1;
    for (addrinfo *ai = found; ai != nullptr && fd < 0; ai = ai->ai_next)
        fd = connect_with_timeout(ai, timeout_ms, timed_out, address);
    freeaddrinfo(found);
    return fd;
}
}

bool tcp_reachable(const std::string &host, int port, int timeout_seconds, std::string *address)
{
    bool timed_out = false;
    const int fd = open_connection(host, port, timeout_seconds * 1000, &timed_out, address);
    if (fd < 0)
        return false;
    ::close(fd);
    return true;
}

/* A failure of the network or of time leaves no reply of the server to quote. */
void FtpClient::fail(ftp_error error)
{
    error_ = error;
    last_response_.clear();
}

FtpClient::FtpClient(int timeout_seconds) : timeout_ms_(timeout_seconds * 1000) {}

// Closes both sockets without a QUIT; close() is the polite way to end the session.
FtpClient::~FtpClient()
{
    abort_store();
    if (control_ >= 0)
        ::close(control_);
}

int FtpClient::connect_to(const std::string &host, int port)
{
    bool timed_out = false;
    const int fd = open_connection(host, port, timeout_ms_, &timed_out, nullptr);
    // A host name that does not resolve leaves timed_out false and so counts as a network error.
    if (fd < 0)
        fail(timed_out ? FTP_TIMEOUT : FTP_NET_ERROR);
    return fd;
}

bool FtpClient::connect(const std::string &host, int port)
{
    error_ = FTP_OK;
    last_response_.clear();
    control_ = connect_to(host, port);
    if (control_ < 0)
        return false;
    int code = 0;
    if (!read_reply(&code))
        return false;
    // The first digit decides: 220 / 100 is 2 and passes, while 120 or 421 does not. error_ is set
    // directly here, since fail() would erase the server's reply that the caller may want to
    // quote.
    if (code / 100 != 2) {
        error_ = FTP_PROTO_ERROR;
        return false;
    }
    return true;
}

bool FtpClient::wait_ready(int fd, short events)
{
    for (;;) {
        pollfd p = {fd, events, 0};
        const int ready = poll(&p, 1, timeout_ms_);
        // An error or hang-up on the socket also makes poll() return a positive number; the send
        // or recv that follows then reports it.
        if (ready > 0)
            return true;
        if (ready < 0 && errno == EINTR)
            continue;
        fail(ready == 0 ? FTP_TIMEOUT : FTP_NET_ERROR);
        return false;
    }
}

bool FtpClient::send_all(int fd, const void *bytes, size_t count)
{
    const char *p = static_cast<const char *>(bytes);
    while (count > 0) {
        if (!wait_ready(fd, POLLOUT))
            return false;
        // send() may take only part of the bytes, hence the loop. MSG_NOSIGNAL turns a connection
        // closed by the server into an error return instead of a SIGPIPE, which would end the
        // program by default.
        const ssize_t sent = send(fd, p, count, MSG_NOSIGNAL);
        if (sent < 0) {
            if (errno == EINTR || errno == EAGAIN)
                continue;
            fail(FTP_NET_ERROR);
            return false;
        }
        p += sent;
        count -= static_cast<size_t>(sent);
    }
    return true;
}

bool FtpClient::read_line(std::string &line)
{
    for (;;) {
        // One recv can bring several lines or half of one. What follows the first line break stays
        // in pending_ for the next call, so pending_ is looked at before waiting for the network.
        const size_t end = pending_.find('\n');
        if (end != std::string::npos) {
            line = pending_.substr(0, end);
            pending_.erase(0, end + 1);
            if (!line.empty() && line.back() == '\r')
                line.pop_back();
            return true;
        }
        if (!wait_ready(control_, POLLIN))
            return false;
        char buffer[1024];
        const ssize_t got = recv(control_, buffer, sizeof buffer, 0);
        // Zero bytes mean that the server closed the connection before the line was complete,
        // which is a network error here.
        if (got <= 0) {
            if (got < 0 && errno == EINTR)
                continue;
            fail(FTP_NET_ERROR);
            return false;
        }
        pending_.append(buffer, static_cast<size_t>(got));
        // Bounds the memory that a server can fill by sending text without a line break.
        if (pending_.size() > 65536) {
            error_ = FTP_PROTO_ERROR;
            return false;
        }
    }
}

bool FtpClient::read_reply(int *code)
{
    std::string line;
    if (!read_line(line))
        return false;
    if (line.size() < 3 || !std::isdigit(static_cast<unsigned char>(line[0])) ||
        !std::isdigit(static_cast<unsigned char>(line[1])) || !std::isdigit(static_cast<unsigned char>(line[2]))) {
        last_response_ = line;
        error_ = FTP_PROTO_ERROR;
        return false;
    }
    std::string reply = line;
    // A hyphen after the code opens a multi-line reply, which ends at the line with the same code
    // and a space. After "230-Welcome", lines such as "230-Rules" or " 230 files" are gathered,
    // and "230 Done" ends the reply.
    if (line.size() > 3 && line[3] == '-') {
        const std::string end = line.substr(0, 3) + " ";
        do {
            if (!read_line(line))
                return false;
            reply += "\n" + line;
        } while (line.compare(0, 4, end) != 0);
    }
    last_response_ = reply;
    last_code_ = *code = std::atoi(reply.substr(0, 3).c_str());
    return true;
}

bool FtpClient::command(const std::string &line, int *code)
{
    if (control_ < 0) {
        fail(FTP_NET_ERROR);
        return false;
    }
    // A line break inside a name would end the command early and make the server read the rest as
    // a second command. The check comes before anything is sent, so the session stays usable.
    if (line.find_first_of("\r\n") != std::string::npos) {
        error_ = FTP_PROTO_ERROR;
        last_response_ = "a command may not hold a line break";
        return false;
    }
    const std::string text = line + "\r\n";
    return send_all(control_, text.data(), text.size()) && read_reply(code);
}

bool FtpClient::login(const std::string &user, const std::string &password)
{
    int code = 0;
    if (!command("USER " + user, &code))
        return false;
    // A server that needs no password answers USER with 230, and PASS is skipped. After 331, code
    // is overwritten by the reply to PASS, so the test below judges whichever reply came last.
    if (code == 331 && !command("PASS " + password, &code))
        return false;
    if (code != 230 && code != 202) {
        error_ = FTP_PROTO_ERROR;
        return false;
    }
    return true;
}

bool FtpClient::set_binary()
{
    int code = 0;
    if (!command("TYPE I", &code))
        return false;
    if (code / 100 != 2) {
        error_ = FTP_PROTO_ERROR;
        return false;
    }
    return true;
}

bool FtpClient::change_dir(const std::string &folder)
{
    int code = 0;
    if (!command("CWD " + folder, &code))
        return false;
    if (code / 100 != 2) {
        error_ = FTP_PROTO_ERROR;
        return false;
    }
    return true;
}

bool FtpClient::begin_store(const std::string &name)
{
    int code = 0;
    if (!command("PASV", &code))
        return false;
    unsigned h[4], p[2];
    const size_t open = last_response_.find('(');
    // The reply must hold six numbers in brackets, each fitting a byte. The first four, the
    // address, are checked but not used.
    if (code != 227 || open == std::string::npos ||
        std::sscanf(last_response_.c_str() + open, "(%u,%u,%u,%u,%u,%u)", &h[0], &h[1], &h[2], &h[3],
                    &p[0], &p[1]) != 6 ||
        h[0] > 255 || h[1] > 255 || h[2] > 255 || h[3] > 255 || p[0] > 255 || p[1] > 255) {
        error_ = FTP_PROTO_ERROR;
        return false;
    }
    /* The data connection goes to the host of the control connection: a server cannot send the
     * client's data elsewhere. */
    sockaddr_storage peer{};
    socklen_t len = sizeof peer;
    char host[NI_MAXHOST];
    if (getpeername(control_, reinterpret_cast<sockaddr *>(&peer), &len) != 0 ||
        getnameinfo(reinterpret_cast<sockaddr *>(&peer), len, host, sizeof host, nullptr, 0, NI_NUMERICHOST) != 0) {
        fail(FTP_NET_ERROR);
        return false;
    }
    // The port comes as high and low byte: (127,0,0,1,19,137) gives 19 * 256 + 137 = 5001.
    // Connecting comes before STOR because in passive mode the server is already listening.
    data_ = connect_to(host, static_cast<int>(p[0] * 256 + p[1]));
    if (data_ < 0)
        return false;
    if (!command("STOR " + name, &code)) {
        abort_store();
        return false;
    }
    // 125 and 150 are preliminary replies: the transfer may start, and a second reply follows at
    // its end, which finish_store reads.
    if (code != 125 && code != 150) {
        error_ = FTP_PROTO_ERROR;
        abort_store();
        return false;
    }
    return true;
}

bool FtpClient::write(const void *bytes, size_t count)
{
    if (data_ < 0) {
        fail(FTP_NET_ERROR);
        return false;
    }
    return send_all(data_, bytes, count);
}

bool FtpClient::finish_store()
{
    if (data_ < 0) {
        fail(FTP_NET_ERROR);
        return false;
    }
    ::close(data_);
    // Closing the data connection is what marks the end of the file, so it must come before the
    // wait for the verdict; otherwise the server would go on waiting for more data.
    data_ = -1;
    int code = 0;
    if (!read_reply(&code))
        return false;
    if (code / 100 != 2) {
        error_ = FTP_PROTO_ERROR;
        return false;
    }
    return true;
}

// Harmless when no transfer is open, so the failure paths, close() and the destructor can all call
// it.
void FtpClient::abort_store()
{
    if (data_ >= 0)
        ::close(data_);
    data_ = -1;
}

void FtpClient::close()
{
    abort_store();
    if (control_ >= 0) {
        const std::string quit = "QUIT\r\n";
        // QUIT is a courtesy: neither the result of the send nor the server's answer is looked at,
        // as the socket is closed next in any case.
        send(control_, quit.data(), quit.size(), MSG_NOSIGNAL);
        ::close(control_);
    }
    // With -1 here a second close() or the destructor does nothing more, and command() fails with
    // a network error until the next connect().
    control_ = -1;
}
