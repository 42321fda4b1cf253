/* ftp_client.h - a small FTP client for uploading one file: binary type, passive mode, every
 * reply of the server checked, and a time limit on every wait (connect, reply, data). */
#ifndef QX_PLATFORM_FTP_CLIENT_H
#define QX_PLATFORM_FTP_CLIENT_H

#include <cstddef>
#include <string>

/* Why the last step failed. */
enum ftp_error {
    FTP_OK = 0,
    FTP_NET_ERROR = 1,   /* the network failed (refused, reset, name not found) */
    FTP_PROTO_ERROR = 2, /* the server answered with a refusal (its reply is last_response) */
    FTP_TIMEOUT = 3,     /* the server did not answer in time */
};

class FtpClient {
public:
    explicit FtpClient(int timeout_seconds);
    ~FtpClient();
    FtpClient(const FtpClient &) = delete;
    FtpClient &operator=(const FtpClient &) = delete;

    /* Connects and reads the greeting (2xx). */
    bool connect(const std::string &host, int port);
    /* USER, then PASS when asked for; 230 or 202 is success. */
    bool login(const std::string &user, const std::string &password);
    bool set_binary();                          /* TYPE I */
    bool change_dir(const std::string &folder); /* CWD */
    /* PASV, the data connection, STOR name: true once the server is ready to receive. */
    bool begin_store(const std::string &name);
    /* Sends count bytes on the data connection; false when not all of them went. */
    bool write(const void *bytes, size_t count);
    /* Closes the data connection and reads the server's verdict on the transfer (2xx); after a
     * failed write it collects the server's reason. */
    bool finish_store();
    /* Drops a transfer in progress (closes the data connection, reads no verdict). */
    void abort_store();
    /* QUIT when connected, and closes. */
    void close();

    const std::string &last_response() const { return last_response_; }
    int last_code() const { return last_code_; }
    ftp_error error() const { return error_; }

private:
    bool command(const std::string &line, int *code);
    bool read_reply(int *code);
    /* Waits up to the time-out for `events` on `fd`; false with the failure set otherwise. */
    bool wait_ready(int fd, short events);
    bool read_line(std::string &line);
    bool send_all(int fd, const void *bytes, size_t count);
    int connect_to(const std::string &host, int port);
    void fail(ftp_error error);

    int timeout_ms_;
    int control_ = -1;
    int data_ = -1;
    std::string pending_;
    std::string last_response_;
    int last_code_ = 0;
    ftp_error error_ = FTP_OK;
};

/* Whether a TCP connection to host:port can be opened within timeout_seconds; on success
 * *address holds the peer's address text. */
bool tcp_reachable(const std::string &host, int port, int timeout_seconds, std::string *address);

#endif
