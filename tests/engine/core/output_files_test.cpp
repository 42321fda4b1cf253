// Output temporaries: what a killed or stopped writer leaves, names that fit wherever the
// output's name fits, links and files that are not to be replaced.
#include <gtest/gtest.h>

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "engine/core/output_files.h"

namespace {

// Owns a scratch folder and removes it with all its content when it goes out of scope. Pass it by
// reference: the destructor of a copy would remove the folder under the original.
struct Folder {
    std::string path;
    Folder() {
        // A writable array, because mkdtemp replaces the six X characters in place; on failure
        // path stays empty and the destructor runs no rm.
        char pattern[] = "/tmp/qx_outfiles_XXXXXX";
        if (::mkdtemp(pattern) != nullptr) path = pattern;
    }
    ~Folder() {
        if (path.empty()) return;
        pid_t pid = ::fork();
        if (pid == 0) {
            ::execlp("rm", "rm", "-rf", "--", path.c_str(), static_cast<char *>(nullptr));
            ::_exit(127);
        }
        if (pid > 0) ::waitpid(pid, nullptr, 0);
    }
    std::string operator/(const std::string &name) const { return path + "/" + name; }
    // Hidden names are kept, since the temporaries begin with a full stop, and the list is sorted,
    // since readdir promises no order. A folder that cannot be opened gives an empty list.
    std::vector<std::string> names() const {
        std::vector<std::string> out;
        DIR *d = ::opendir(path.c_str());
        while (struct dirent *e = d != nullptr ? ::readdir(d) : nullptr) {
            std::string n = e->d_name;
            if (n != "." && n != "..") out.push_back(n);
        }
        if (d != nullptr) ::closedir(d);
        std::sort(out.begin(), out.end());
        return out;
    }
};

void put(const std::string &path, const std::string &text) {
    std::FILE *f = std::fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fwrite(text.data(), 1, text.size(), f);
    std::fclose(f);
}

std::string get(const std::string &path) {
    std::string text;
    std::FILE *f = std::fopen(path.c_str(), "rb");
    if (f == nullptr) return "<missing>";
    char buffer[4096];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) text.append(buffer, n);
    std::fclose(f);
    return text;
}

// Runs a writer in a child that stops, with its temporary written, until the signal comes.
// named: the child writes under a temporary name (file systems without unnamed files).
void kill_writer_mid_way(const Folder &folder, const std::string &target, bool named, int signal_number) {
    // The child sends one byte once its text is written, and the parent sends the signal only
    // after reading it, so the signal finds a temporary with data.
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        ::close(ready[0]);
        qxe::TransactionalOutputFiles files;
        if (named) files.use_named_temporaries();
        std::string error;
        std::FILE *f = files.create(folder / target, error);
        if (f == nullptr) ::_exit(2);
        std::fputs("half of the new data", f);
        // Moves the text out of the stdio buffer into the temporary before the parent is told.
        std::fflush(f);
        (void)::write(ready[1], "r", 1);
        // The child never leaves this loop by itself, so no destructor of files runs: what is
        // cleaned up is due to the signal's handling or to the kernel.
        for (;;) ::pause();
    }
    ::close(ready[1]);
    char c;
    // If the child ends early its end of the pipe closes; with the parent's write end closed as
    // well, read returns 0 and the test fails instead of hanging.
    ASSERT_EQ(::read(ready[0], &c, 1), 1);
    ::close(ready[0]);
    ::kill(pid, signal_number);
    int status = 0;
    ::waitpid(pid, &status, 0);
    // The writer has to die from the signal itself; tidying up and then exiting normally would
    // fail here.
    EXPECT_TRUE(WIFSIGNALED(status));
}

TEST(OutputFilesTest, SignalsLeaveTheOldOutputAndNoTemporary) {
    struct Case {
        bool named;
        int signal_number;
    };
    // SIGKILL comes only with the unnamed temporary, which has no folder entry and vanishes with
    // the process. A named one outlives SIGKILL, as no handler can run; the next test covers that.
    for (Case c : {Case{false, SIGKILL}, Case{false, SIGTERM}, Case{true, SIGTERM}, Case{true, SIGHUP},
                   Case{true, SIGINT}, Case{true, SIGPIPE}}) {
        SCOPED_TRACE(std::string(c.named ? "named " : "unnamed ") + strsignal(c.signal_number));
        Folder folder;
        put(folder / "out.csv", "old data\n");
        kill_writer_mid_way(folder, "out.csv", c.named, c.signal_number);
        EXPECT_EQ(folder.names(), std::vector<std::string>{"out.csv"});
        EXPECT_EQ(get(folder / "out.csv"), "old data\n");
    }
}

TEST(OutputFilesTest, TemporaryOfAKilledWriterIsRemovedByTheNextWrite) {
    Folder folder;
    put(folder / "data.csv", "old\n");
    kill_writer_mid_way(folder, "data.csv", true, SIGKILL);
    ASSERT_EQ(folder.names().size(), 2u) << "the killed writer's temporary stays until the next write";
    // One more writer of the output that is alive: its temporary is locked and stays.
    put(folder / ".~livexyz", "x");  // not of this output: another name's length
    qxe::TransactionalOutputFiles live;
    live.use_named_temporaries();
    std::string error;
    ASSERT_NE(live.create(folder / "data.csv", error), nullptr) << error;
    std::vector<std::string> names = folder.names();
    // Creating the live temporary swept the killed writer's away: two names, plus the unrelated
    // file, plus the live one, minus the abandoned one makes 3.
    EXPECT_EQ(names.size(), 3u);  // data.csv, the live temporary and the unrelated file

    qxe::TransactionalOutputFiles next;
    std::FILE *f = next.create(folder / "data.csv", error);
    ASSERT_NE(f, nullptr) << error;
    std::fputs("new\n", f);
    ASSERT_TRUE(next.commit(error)) << error;
    EXPECT_EQ(folder.names(), names) << "the live writer's temporary is kept";
    live.rollback();
    EXPECT_EQ(folder.names(), (std::vector<std::string>{".~livexyz", "data.csv"}));
    EXPECT_EQ(get(folder / "data.csv"), "new\n");
}

// A scratch file that a library opens by name: its own opens and locks of the file (the HDF5
// library's) neither fail nor make it look abandoned; a signal removes it, and after a kill the
// next write of the same output does.
TEST(OutputFilesTest, ScratchFilesOfALibraryAreKeptWhileInUse) {
    Folder folder;
    put(folder / "out.mat", "old\n");
    {
        qxe::NamedScratchFile scratch;
        std::string error;
        ASSERT_TRUE(scratch.open(folder / "out.mat", error)) << error;
        const std::string name = scratch.path().substr(folder.path.size() + 1);
        EXPECT_TRUE(qxe::is_temporary_name_of(name, "out.mat")) << name;
        // flock locks belong to an open of the file, so two opens can conflict even in one
        // process. That this lock is granted shows the scratch file holds no flock that would
        // block the library.
        int library = ::open(scratch.path().c_str(), O_RDWR | O_TRUNC);
        ASSERT_GE(library, 0);
        EXPECT_EQ(::flock(library, LOCK_EX | LOCK_NB), 0);
        qxe::TransactionalOutputFiles next;
        ASSERT_NE(next.create(folder / "out.mat", error), nullptr) << error;
        EXPECT_EQ(folder.names(), (std::vector<std::string>{name, "out.mat"})) << "in use by the library";
        ::close(library);
        // With the library's descriptor closed its lock is gone, so this sweep has only the
        // maker's own claim to respect. The unnamed writer object is destroyed at the end of the
        // statement, uncommitted.
        ASSERT_NE(qxe::TransactionalOutputFiles().create(folder / "out.mat", error), nullptr) << error;
        EXPECT_EQ(folder.names(), (std::vector<std::string>{name, "out.mat"})) << "in use by its maker";
    }
    EXPECT_EQ(folder.names(), std::vector<std::string>{"out.mat"});

    for (int signal_number : {SIGKILL, SIGTERM}) {
        SCOPED_TRACE(strsignal(signal_number));
        int ready[2];
        ASSERT_EQ(::pipe(ready), 0);
        pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            qxe::NamedScratchFile scratch;
            std::string error;
            if (!scratch.open(folder / "out.mat", error)) ::_exit(2);
            (void)::write(ready[1], "r", 1);
            for (;;) ::pause();
        }
        ::close(ready[1]);
        char c;
        ASSERT_EQ(::read(ready[0], &c, 1), 1);
        ::close(ready[0]);
        ::kill(pid, signal_number);
        ::waitpid(pid, nullptr, 0);
        // SIGKILL leaves the scratch file beside out.mat, SIGTERM leaves out.mat alone. The create
        // that follows clears the leftover, and since nothing is committed the old text stays.
        EXPECT_EQ(folder.names().size(), signal_number == SIGKILL ? 2u : 1u);
        std::string error;
        ASSERT_NE(qxe::TransactionalOutputFiles().create(folder / "out.mat", error), nullptr) << error;
        EXPECT_EQ(folder.names(), std::vector<std::string>{"out.mat"});
        EXPECT_EQ(get(folder / "out.mat"), "old\n");
    }
}

// A schema and its data land together: the moves into place wait for the folder's lock, so that
// another writer of the same pair cannot put its file between them.
TEST(OutputFilesTest, CommitWaitsForTheFolderLock) {
    Folder folder;
    int dir = ::open(folder.path.c_str(), O_RDONLY | O_DIRECTORY);
    ASSERT_GE(dir, 0);
    // The child inherits dir and with it this very lock, so it is blocked only because commit
    // locks the folder through an open of its own.
    ASSERT_EQ(::flock(dir, LOCK_EX), 0);
    pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        qxe::TransactionalOutputFiles files;
        std::string error;
        std::FILE *schema = files.create(folder / "ex.qxs", error);
        std::FILE *data = files.create(folder / "ex.dat", error);
        if (schema == nullptr || data == nullptr) ::_exit(2);
        std::fputs("schema", schema);
        std::fputs("data", data);
        ::_exit(files.commit(error) ? 0 : 3);
    }
    ::usleep(300000);
    EXPECT_EQ(folder.names(), std::vector<std::string>{}) << "nothing lands while another holds the folder";
    // Has to come before waitpid: the child waits for this lock, and the parent would wait for the
    // child forever.
    ASSERT_EQ(::flock(dir, LOCK_UN), 0);
    int status = 0;
    ::waitpid(pid, &status, 0);
    ::close(dir);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_EQ(folder.names(), (std::vector<std::string>{"ex.dat", "ex.qxs"}));
}

TEST(OutputFilesTest, TemporaryNamesAreNoLongerThanTheTarget) {
    Folder folder;
    for (bool named : {false, true}) {
        for (size_t length : {size_t{8}, size_t{40}, size_t{255}}) {
            // Four characters go to the ending, so the name has exactly the wanted length; 255
            // bytes is the usual limit for one name on Linux file systems, where a longer
            // temporary could not be created.
            std::string name = std::string(length - 4, 'n') + ".sav";
            qxe::TransactionalOutputFiles files;
            if (named) files.use_named_temporaries();
            std::string error;
            std::FILE *f = files.create(folder / name, error);
            ASSERT_NE(f, nullptr) << length << ": " << error;
            for (const std::string &n : folder.names()) EXPECT_LE(n.size(), name.size());
            std::fputs("x", f);
            ASSERT_TRUE(files.commit(error)) << error;
            EXPECT_EQ(get(folder / name), "x");
            ::unlink((folder / name).c_str());
        }
    }
}

TEST(OutputFilesTest, RecognisesOnlyTheTemporariesOfItsTarget) {
    struct Case {
        const char *name, *target;
        bool expected;
    };
    // In the ".~" form a temporary is as long as its target: out.csv has 7 bytes, as has .~Ab12C.
    // For the 15 bytes of people_2024.csv it is a full stop, the target's first 7 characters, ~
    // and 6 letters or digits: 1 + 7 + 1 + 6 = 15.
    const Case cases[] = {
        {".out.csv.qxtmp-Ab12Cd", "out.csv", true},   // the form of earlier versions
        {".out.csv.qxtmp-Ab12C", "out.csv", false},
        {".~Ab12C", "out.csv", true},
        {".~Ab_2C", "out.csv", false},
        {".~Ab12Cd", "out.csv", false},               // one byte too long
        {".people_~Ab12Cd", "people_2024.csv", true},
        {".peoplx_~Ab12Cd", "people_2024.csv", false},
        {"out.csv", "out.csv", false},
    };
    for (const Case &c : cases) EXPECT_EQ(qxe::is_temporary_name_of(c.name, c.target), c.expected) << c.name;
}

TEST(OutputFilesTest, LinksAreWrittenThroughAndOddFilesRefused) {
    Folder folder;
    ASSERT_EQ(::mkdir((folder / "real").c_str(), 0755), 0);
    put(folder / "real/target.csv", "old\n");
    ASSERT_EQ(::symlink("real/target.csv", (folder / "link.csv").c_str()), 0);
    // The target does not exist yet but its folder does, so the write through the link has to
    // create it.
    ASSERT_EQ(::symlink("real/new.csv", (folder / "dangling.csv").c_str()), 0);
    std::string error;
    qxe::TransactionalOutputFiles files;
    std::FILE *a = files.create(folder / "link.csv", error);
    ASSERT_NE(a, nullptr) << error;
    std::FILE *b = files.create(folder / "dangling.csv", error);
    ASSERT_NE(b, nullptr) << error;
    std::fputs("through the link\n", a);
    std::fputs("new file\n", b);
    ASSERT_TRUE(files.commit(error)) << error;
    struct stat st;
    // lstat looks at the link itself; a commit that renamed its file over link.csv would leave a
    // regular file there.
    ASSERT_EQ(::lstat((folder / "link.csv").c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));
    EXPECT_EQ(get(folder / "real/target.csv"), "through the link\n");
    EXPECT_EQ(get(folder / "real/new.csv"), "new file\n");

    ASSERT_EQ(::mkfifo((folder / "pipe.csv").c_str(), 0644), 0);
    put(folder / "locked.csv", "keep\n");
    // Replacing a file by renaming needs write permission on the folder only, so the file's own
    // read-only mode has to be tested for separately.
    ASSERT_EQ(::chmod((folder / "locked.csv").c_str(), 0444), 0);
    qxe::TransactionalOutputFiles more;
    EXPECT_EQ(more.create(folder / "pipe.csv", error), nullptr);
    EXPECT_NE(error.find("not a regular file"), std::string::npos) << error;
    EXPECT_EQ(more.create(folder / "locked.csv", error), nullptr);
    EXPECT_NE(error.find("Permission denied"), std::string::npos) << error;
    EXPECT_EQ(get(folder / "locked.csv"), "keep\n");
    ASSERT_EQ(::lstat((folder / "pipe.csv").c_str(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode));
}

}  // namespace
