// Reading the behaviour bench's traces in tests: the output's lines, the
// first line holding some texts, lines expected in order, and a run of the
// bench that must succeed and print the same trace every time.
#pragma once

#include "toolrun.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <sstream>
#include <string>
#include <vector>

namespace benchtrace {

inline std::vector<std::string> lines(const std::string &out)
{
    std::vector<std::string> v;
    std::istringstream in(out);
    for (std::string l; std::getline(in, l);)
        v.push_back(l);
    return v;
}

inline bool has(const std::string &line, const std::string &text) { return line.find(text) != std::string::npos; }

// The index of the first line at or after `from` holding every text, -1 none.
inline int find(const std::vector<std::string> &v, std::initializer_list<const char *> texts, int from = 0)
{
    for (int i = from < 0 ? 0 : from; i < (int)v.size(); i++) {
        bool all = true;
        for (const char *t : texts)
            all = all && has(v[i], t);
        if (all)
            return i;
    }
    return -1;
}

// The lines appear in this order.
inline void expectInOrder(const std::vector<std::string> &v, const std::string &out,
                   std::initializer_list<std::initializer_list<const char *>> steps)
{
    int at = 0;
    for (auto texts : steps) {
        const int i = find(v, texts, at);
        ASSERT_GE(i, 0) << *texts.begin() << "\n" << out;
        at = i + 1;
    }
}

inline ToolRun bench(const char *args)
{
    ToolRun r = runTool("aibench", args);
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(runTool("aibench", args).out, r.out) << "the trace differs from run to run";
    return r;
}

} // namespace benchtrace
