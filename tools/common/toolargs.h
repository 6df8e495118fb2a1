// What the tools' command lines share: the value that follows an option.
#pragma once

#include <cstdio>
#include <cstdlib>

// The value after the option argv[i], with i moved on to it. A missing value
// is a usage error: "TOOL: OPTION needs a value", the usage when the tool
// gives one, and status 2.
inline const char *TOOL_optionValue(int argc, char **argv, int &i, const char *tool,
                                    void (*usage)(std::FILE *) = nullptr)
{
    if (i + 1 >= argc) {
        std::fprintf(stderr, "%s: %s needs a value\n", tool, argv[i]);
        if (usage)
            usage(stderr);
        std::exit(2);
    }
    return argv[++i];
}
