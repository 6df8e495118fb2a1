// audsfx: writes and shows the match-audio tuning block.
//
//   audsfx write OUT SOURCE.txt
//   audsfx show FILE [--mix N]
//
// A source names fields, one a line: "NAME VALUE..." with as many values as
// the field holds; a line that starts with a blank carries on the field
// above; "#" starts a comment. Fields left out keep the built-in defaults.
#include "commentary/tuning.h"
#include "tools/common/toolfile.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Builds a match-audio tuning block from a text source, or prints one field by field. write starts
// from the default block, overwrites the fields the source names, and saves only after the whole
// source has passed its checks. show reads a block, adjusts it for a sound mix when asked, and
// prints each value with its offset. Both take names, offsets and widths from the same field
// table. main picks the command and returns 2 for wrong usage, while a failed command returns 1.
void usage(FILE *to)
{
    std::fprintf(to,
                 "usage: audsfx write OUT SOURCE.txt\n"
                 "       audsfx show FILE [--mix N]\n"
                 "\n"
                 "write  writes the 444-byte match-audio tuning block from a source of named\n"
                 "       fields ('NAME VALUE...', a line starting with a blank carries on the\n"
                 "       field above, '#' comments); fields left out keep the built-in defaults.\n"
                 "show   prints every field of a tuning file: offset = value, name and meaning;\n"
                 "       with --mix N, as the match uses it after the sound-mix adjustments\n"
                 "       (mix 1 is the quiet commentary mix, any other the normal one).\n");
}

// Returns the exit status, so a command can report and leave in one statement.
int fail(const std::string &where, const std::string &what)
{
    std::fprintf(stderr, "audsfx: %s: %s\n", where.c_str(), what.c_str());
    return 1;
}

int write(const std::string &out, const std::string &source)
{
    std::ifstream in(source);
    if (!in)
        return fail(source, "cannot read it");
    uint8_t block[AIAUD_TUNING_BYTES];
    AIAUD_defaultTuning(block);
    const AiaudTuningField *field = nullptr;
    int next = 0; // values of the field read so far
    // One flag for each field, by its place in the table; the table may have at most 64 fields.
    std::vector<bool> given(64, false);
    int count = 0;
    const AiaudTuningField *fields = AIAUD_tuningFields(&count);
    // Checks that the field being closed got all its values. It runs when the next field begins
    // and once after the last line, so a shortage is reported at the next field's line or, at the
    // end, under the source's name alone.
    auto finish = [&](const std::string &where) -> bool {
        if (field && next != field->count) {
            fail(where, std::string(field->name) + " takes " + std::to_string(field->count) + " values, not " +
                            std::to_string(next));
            return false;
        }
        return true;
    };
    std::string line;
    int number = 0;
    while (std::getline(in, line)) {
        number++;
        const std::string where = source + ":" + std::to_string(number);
        const size_t hash = line.find('#');
        if (hash != std::string::npos)
            line.resize(hash);
        std::istringstream words(line);
        std::string word;
        if (!(words >> word))
            continue;
        // line[0] exists because a word was just read. A field name on an indented line is taken
        // as a value and refused as no number.
        const bool carriesOn = line[0] == ' ' || line[0] == '\t';
        if (!carriesOn) {
            if (!finish(where))
                return 1;
            field = AIAUD_findTuningField(word.c_str());
            if (!field)
                return fail(where, "no field named " + word);
            // The subtraction needs AIAUD_findTuningField to return an entry of the very table
            // that fields points to.
            const size_t index = (size_t)(field - fields);
            if (given[index])
                return fail(where, word + " is given twice");
            given[index] = true;
            next = 0;
            // A name may stand alone, with its values on the indented lines below.
            if (!(words >> word))
                continue;
        } else if (!field) {
            return fail(where, "values before any field");
        }
        // word already holds the first value, whether it followed a field name or began an
        // indented line, so the test comes after the body.
        do {
            char *end = nullptr;
            // Base 0 also takes 0x for hexadecimal and a leading 0 for octal, so 010 is 8.
            // strtoull would accept a minus sign and wrap the number round, hence the test of the
            // first character below.
            const unsigned long long v = std::strtoull(word.c_str(), &end, 0);
            // width is in bytes: 1 allows up to 255, 2 up to 65535.
            const unsigned long long most = field->width == 4 ? 0xFFFFFFFFull : (1ull << (8 * field->width)) - 1;
            if (!end || *end || word[0] == '-' || v > most)
                return fail(where, "'" + word + "' is no value of " + std::to_string(8 * field->width) + " bits");
            // Tested before the value is stored, so a surplus value never reaches the block; too
            // few values are caught by finish.
            if (next >= field->count)
                return fail(where, std::string(field->name) + " takes " + std::to_string(field->count) + " values");
            AIAUD_setFieldValue(block, field, next++, (uint32_t)v);
        } while (words >> word);
    }
    if (!finish(source))
        return 1;
    if (!TOOL_writeFile(out, block, sizeof block))
        return fail(out, "cannot write it");
    return 0;
}

// mix is used only when adjust is set.
int show(const std::string &file, bool adjust, int mix)
{
    std::vector<uint8_t> data;
    if (!TOOL_readFile(file, data))
        return fail(file, "cannot read it");
    // Any other size is reported, but only a short file ends the command; a longer one is shown
    // from its first AIAUD_TUNING_BYTES.
    if (data.size() != AIAUD_TUNING_BYTES)
        std::fprintf(stderr, "audsfx: %s: %zu bytes, not %d%s\n", file.c_str(), data.size(), (int)AIAUD_TUNING_BYTES,
                     data.size() < AIAUD_TUNING_BYTES ? ": the game keeps its tuning" : ": the rest is not read");
    if (data.size() < AIAUD_TUNING_BYTES)
        return 1;
    uint8_t block[AIAUD_TUNING_BYTES];
    std::memcpy(block, data.data(), sizeof block);
    // The adjustment works on the copy in block, so the file keeps its values.
    if (adjust)
        AIAUD_adjustTuning(block, mix);
    // The temporary string behind c_str() lives until the whole printf statement ends, so its text
    // is still valid when printed.
    std::printf("%s%s\n", file.c_str(),
                adjust ? (mix == 1 ? ", adjusted for sound mix 1" : (", adjusted for sound mix " + std::to_string(mix)).c_str())
                       : "");
    int count = 0;
    const AiaudTuningField *fields = AIAUD_tuningFields(&count);
    for (int f = 0; f < count; f++) {
        const AiaudTuningField &field = fields[f];
        for (int i = 0; i < field.count; i++) {
            char name[48];
            if (field.count > 1)
                std::snprintf(name, sizeof name, "%s[%d]", field.name, i);
            else
                std::snprintf(name, sizeof name, "%s", field.name);
            // Elements lie width bytes apart: element 3 of a two-byte field at 0x10 is shown at
            // 0x16.
            std::printf("0x%X = %u\t%s\t%s%s\n", field.offset + field.width * i,
                        AIAUD_fieldValue(block, &field, i), name, field.meaning, field.read ? "" : "");
        }
    }
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    std::vector<std::string> args(argv + 1, argv + argc);
    if (args.empty() || args[0] == "--help" || args[0] == "-h") {
        // Help that was asked for goes to stdout with status 0; a call without arguments gets the
        // same text on stderr with status 2.
        usage(args.empty() ? stderr : stdout);
        return args.empty() ? 2 : 0;
    }
    if (args[0] == "write" && args.size() == 3)
        return write(args[1], args[2]);
    if (args[0] == "show" && (args.size() == 2 || args.size() == 4)) {
        int mix = 0;
        if (args.size() == 4) {
            char *end = nullptr;
            mix = (int)std::strtol(args[3].c_str(), &end, 10);
            // The whole argument must be a number, so "1x" is refused. An empty one needs its own
            // test, because strtol then leaves end at the closing zero.
            if (args[2] != "--mix" || !end || *end || args[3].empty())
                return usage(stderr), 2;
        }
        return show(args[1], args.size() == 4, mix);
    }
    usage(stderr);
    return 2;
}
