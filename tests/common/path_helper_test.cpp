// The file part and the extension of a path.
#include <gtest/gtest.h>

#include <cstring>

#include "common/path_helper.h"

TEST(PathParts, FilePartAndExtensionDot)
{
    struct Case {
        const char *path, *file, *ext;  // ext: NULL when there is none
    } cases[] = {
        {"/srv/data/people.csv", "people.csv", ".csv"},
        {"people.tar.gz", "people.tar.gz", ".gz"},
        {"dir.d/noext", "noext", nullptr},  // a dot in a folder is no extension
        {"/srv/data/", "", nullptr},
        {".profile", ".profile", ".profile"},
        {"", "", nullptr},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_STREQ(path_file_part(c.path), c.file);
        const char *dot = path_extension_dot(c.path);
        if (c.ext == nullptr)
            EXPECT_EQ(dot, nullptr);
        else
            EXPECT_STREQ(dot, c.ext);
    }
    EXPECT_EQ(path_file_part(nullptr), nullptr);
    EXPECT_EQ(path_extension_dot(nullptr), nullptr);
}
