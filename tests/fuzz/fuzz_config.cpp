// Fuzz target: ini text, value texts and command-line arguments of any bytes
// go into a small store (so that it also runs full).
#include "cmn/config.h"

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace {

alignas(8) unsigned char g_block[8192];

int echoHook(const char *name, const char *value)
{
    return CONFIG_settext(name, value);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    CONFIG_init(64, g_block, sizeof g_block);
    CONFIG_setfunction("HOOK", echoHook);
    const char *text = reinterpret_cast<const char *>(data);
    CONFIG_parsebuffer(text, (int)size, size & 1 ? "PRE" : nullptr);

    // The same bytes as a value text and as NUL-separated arguments.
    std::string value(text, size);
    CONFIG_settext("VALUE", value.c_str());
    CONFIG_settext("NAME:HOOK", value.c_str());
    std::vector<std::string> parts;
    size_t start = 0;
    for (size_t i = 0; i <= size; i++) {
        if (i == size || data[i] == 0) {
            parts.emplace_back(text + start, i - start);
            start = i + 1;
        }
    }
    std::vector<const char *> args;
    for (auto &p : parts)
        args.push_back(p.c_str());
    CONFIG_parseargs((int)args.size(), args.data(), nullptr);
    CONFIG_getstring("VALUE");
    CONFIG_getfloat("VALUE");
    CONFIG_shutdown();
    return 0;
}
