// The demo commentary script the build voices (datasrc/audio/speech/
// lines.txt), read for the tests of what the lines say.
#pragma once

#include <algorithm>
#include <cctype>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace script {

// Every line's takes, lower case (and each line's kind: 5 when the two
// teams' names follow it).
inline std::map<int, std::vector<std::string>> read(std::map<int, int> *kinds = nullptr)
{
    std::map<int, std::vector<std::string>> lines;
    std::ifstream in(std::string(KAVO_SOURCE_DIR) + "/datasrc/audio/speech/lines.txt");
    for (std::string text; std::getline(in, text);) {
        std::istringstream words(text);
        int line = -1, kind = -1;
        if (text.empty() || text[0] == '#' || !(words >> line >> kind))
            continue;
        if (kinds)
            (*kinds)[line] = kind;
        std::string rest;
        std::getline(words, rest);
        std::transform(rest.begin(), rest.end(), rest.begin(), [](unsigned char c) { return (char)std::tolower(c); });
        std::istringstream takes(rest);
        for (std::string take; std::getline(takes, take, '|');)
            lines[line].push_back(take);
    }
    return lines;
}

} // namespace script
