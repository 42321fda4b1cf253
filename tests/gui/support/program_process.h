/* program_process.h - the real qx32w as a child process: copied with its files into a private
 * program folder (so a test can take files away), started with its own HOME, its standard
 * error read while it runs. */
#ifndef QX_TESTS_PROGRAM_PROCESS_H
#define QX_TESTS_PROGRAM_PROCESS_H

#include <map>
#include <memory>
#include <string>

class wxProcess;

/* A program folder: qx32w with "select.html", "OpenSourceLicenses.txt" and qx.htb. */
std::string make_program_folder(const std::string &folder);

class ProgramProcess {
public:
    /* Starts program with environment additions env (HOME among them). */
    ProgramProcess(const std::string &program, const std::map<std::string, std::string> &env);
    ~ProgramProcess();
    bool running() const;
    /* Waits up to ms for the end; the exit code, or -1000 on time-out. */
    int wait(int ms = 10000);
    /* Standard error read so far. */
    const std::string &error_text();
    long pid() const { return pid_; }

private:
    class Child;
    Child *child_;
    long pid_;
};

#endif
