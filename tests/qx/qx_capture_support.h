// In-process redirection of qx's standard streams for unit tests: what a function writes to
// standard error or standard output, and answers it reads from standard input.
#ifndef QX_TESTS_QX_CAPTURE_SUPPORT_H
#define QX_TESTS_QX_CAPTURE_SUPPORT_H

#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

#include <string>

namespace qx_test {

// Sends everything written to stream (stdout or stderr) into a temporary file while it lives.
struct StreamCapture {
    FILE *stream;
    int saved = -1;
    int fd = -1;
    explicit StreamCapture(FILE *s) : stream(s)
    {
        char pattern[] = "/tmp/qx_capture_XXXXXX";
        fd = mkstemp(pattern);
        unlink(pattern);
        fflush(stream);
        saved = dup(fileno(stream));
        dup2(fd, fileno(stream));
    }
    std::string text()
    {
        fflush(stream);
        std::string all;
        char buffer[4096];
        ssize_t n;
        off_t at = 0;
        while ((n = pread(fd, buffer, sizeof buffer, at)) > 0) {
            all.append(buffer, (size_t)n);
            at += n;
        }
        return all;
    }
    ~StreamCapture()
    {
        fflush(stream);
        dup2(saved, fileno(stream));
        close(saved);
        close(fd);
    }
};

// Makes standard input read text (from a temporary file) while it lives.
struct InputFeed {
    int saved = -1;
    explicit InputFeed(const std::string &text)
    {
        char pattern[] = "/tmp/qx_input_XXXXXX";
        int fd = mkstemp(pattern);
        unlink(pattern);
        if (!text.empty() && write(fd, text.data(), text.size()) != (ssize_t)text.size()) {}
        lseek(fd, 0, SEEK_SET);
        fflush(stdin);
        saved = dup(0);
        dup2(fd, 0);
        close(fd);
        clearerr(stdin);
    }
    ~InputFeed()
    {
        fflush(stdin); // drops what was buffered and not read
        dup2(saved, 0);
        close(saved);
        clearerr(stdin);
    }
};

} // namespace qx_test

#endif
