// The tools read their input files through one checked reader: a folder,
// a device that never ends and a FIFO without a writer are refused at once
// with the reason after the file's name, never read for ever or thrown out
// of the tool.
#include "../../tempdir.h"
#include "../toolrun.h"

#include <gtest/gtest.h>

#include <string>
#include <sys/stat.h>

TEST(ToolInputs, FoldersAndDevicesAreRefusedWithTheReason)
{
    TempDir dir;
    const std::string folder = dir.path + "/folder";
    const std::string fifo = dir.path + "/fifo";
    ASSERT_EQ(mkdir(folder.c_str(), 0700), 0);
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const std::string out = dir.path + "/out.bin";
    // Each command with IN for the input; the timeout makes a tool that
    // reads for ever fail rather than hang the test.
    const char *const commands[] = {
        "userfile show IN", "hilite show IN", "laymake IN -o OUT", "fescript IN --driver null",
        "motionbank --list IN", "shapeview --list IN", "ravview --list IN", "mkformdata build IN OUT",
    };
    const struct {
        std::string path;
        const char *why;
    } inputs[] = {
        {folder, "is a directory"},
        {"/dev/zero", "is not a regular file"},
        {fifo, "is not a regular file"},
    };
    for (const char *command : commands)
        for (const auto &in : inputs) {
            std::string args = command;
            const std::string tool = args.substr(0, args.find(' '));
            args = args.substr(args.find(' ') + 1);
            if (size_t at = args.find("IN"); at != std::string::npos)
                args.replace(at, 2, in.path);
            if (size_t at = args.find("OUT"); at != std::string::npos)
                args.replace(at, 3, out);
            const ToolRun t = runTool(tool, args, 30);
            EXPECT_NE(t.status, 0) << command << " " << in.path << "\n" << t.out;
            EXPECT_NE(t.status, 124) << command << " " << in.path << " did not end";
            EXPECT_NE(t.out.find(in.why), std::string::npos) << command << " " << in.path << "\n" << t.out;
        }
}
