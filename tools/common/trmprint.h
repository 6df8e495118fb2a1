// The printer of competition script files shared by the tools: a file
// written back as the source mktrm compiles (mktrm --dump, tmsim --custom).
#pragma once

#include "tournament/tmcalendar.h"
#include "tournament/tminterp.h"
#include "tournament/tmscript.h"

#include <cstdint>
#include <cstdio>
#include <string>

// Turns a checked binary competition script back into source text. TRM_print runs the loader's
// check first, writes the name, version and custom lines, then walks the script words. Each step
// becomes a named opcode line, a SCHEDULE with its records, or a raw WORD where no named form
// fits. Blocks are taken in index order, one for each marker met, and those left over follow END
// as BLOCK sections. The symbol tables supply words for argument values; a value without a word is
// printed as a number.
struct TRMSymbol {
    const char *name;
    int value;
};
inline const TRMSymbol TRM_TREES[] = {{"tie", 60}, {"tree4", 61}, {"tree8", 62}, {"tree16", 63}, {"tree32", 64}};
inline const TRMSymbol TRM_ROUNDS[] = {{"round32", 54}, {"round16", 55}, {"quarter", 56}, {"semi", 57}, {"final", 59}};
inline const TRMSymbol TRM_PLAIN[] = {{"blocks", 50}, {"roundrobin", 51}, {"play", 42}};

// The table arrives as a bare pointer, so size must not exceed its entries. A value not in the
// table comes back as digits: 58 is missing from TRM_ROUNDS and reads "58".
inline std::string TRM_nameOf(const TRMSymbol *table, int size, int v)
{
    for (int k = 0; k < size; k++)
        if (table[k].value == v)
            return table[k].name;
    return std::to_string(v);
}

// month counts from 0 and day is printed as stored, so (3, 0, 5) gives "3-01-05".
inline std::string TRM_dateText(int year, int month, int day)
{
    char buf[32];
    std::snprintf(buf, sizeof buf, "%d-%02d-%02d", year, month + 1, day);
    return buf;
}

// A block's records as source lines.
inline void TRM_printRecords(const uint8_t *b, int length, std::string &out)
{
    // A record is printed only if at least one byte of the block follows it: three records plus
    // one byte print three, exactly three records' length prints two.
    for (int i = 0; i + TMSCRIPT_RECORD < length; i += TMSCRIPT_RECORD) {
        const uint8_t *r = b + i;
        std::string away = std::to_string(r[TMREC_AWAY]);
        // Bit 0x20 marks a packed reference: the low five bits are the number, the top two the
        // group. 0x65 reads "from 5 group 1".
        if (r[TMREC_AWAY] & 0x20)
            away = "from " + std::to_string(r[TMREC_AWAY] & 0x1F) + " group " + std::to_string(r[TMREC_AWAY] >> 6);
        out += "  match " + std::to_string(r[TMREC_HOME]) + " " + away + " " +
               TRM_dateText(r[TMREC_YEAR], r[TMREC_MONTH], r[TMREC_DAY]) + " slot " + std::to_string(r[TMREC_SLOT]);
        // The weekday is written only where it differs from the one the date gives, so a deviating
        // byte still shows in the text.
        if (r[TMREC_WEEKDAY] != TM_weekdayOf(r[TMREC_YEAR], r[TMREC_MONTH], r[TMREC_DAY]))
            out += " weekday " + std::to_string(r[TMREC_WEEKDAY]);
        out += "\n";
    }
    out += "end\n";
}

// The opcode and the argument's position k decide how a number reads; outside the listed ranges it
// stays a number. Places count from 1 (14 is "place 1", 45 is "place 32"), while stages, groups
// and competitions count from 0 (92 is "to group 2").
inline std::string TRM_argText(int op, int k, uint32_t v)
{
    if (op == TMOP_CREATE) {
        if (v >= 69 && v <= 89)
            return "stage " + std::to_string(v - 69);
        if (v >= 90 && v <= 138)
            return "group " + std::to_string(v - 90);
    }
    if (op >= TMOP_ADVANCE_RULE1 && op < TMOP_ADVANCE_RULE1 + 8) {
        if (k == 0 && v >= 14 && v <= 45)
            return "place " + std::to_string(v - 13);
        if (k == 1 && v == 49)
            return "to pool";
        if (k == 1 && v >= 90 && v <= 138)
            return "to group " + std::to_string(v - 90);
    }
    if (op == TMOP_TEAM_SET_STORAGE) {
        if (k == 0 && v >= 139 && v <= 141)
            return "store in competition " + std::to_string(v - 139);
        if (k == 1 && v >= 14 && v <= 45)
            return "place " + std::to_string(v - 13);
    }
    if (op == TMOP_PLAYOFF_TREE_SIZE)
        return TRM_nameOf(TRM_TREES, 5, (int)v);
    if (op == TMOP_PLAYOFF_ROUND)
        return TRM_nameOf(TRM_ROUNDS, 5, (int)v);
    if (op == TMOP_SCHEDULE_TYPE && (v == 50 || v == 51))
        return TRM_nameOf(TRM_PLAIN, 2, (int)v);
    return std::to_string(v);
}

// A checked script file as source (the form mktrm compiles); false with
// *why when the file fails the loader's checks.
inline bool TRM_print(const uint8_t *file, int size, const std::string &label, std::string &out, const char **why)
{
    TMScriptImage img;
    // The code below uses the image's offsets and lengths without bounds tests of its own, so this
    // check has to come first. On failure out is left untouched.
    if (!TM_checkImage(file, size, &img, why))
        return false;
    out += "# " + label + ": " + std::to_string((size_t)size) + " bytes, " + std::to_string(img.scriptLength) +
           " script words, " + std::to_string(img.blockCount) + " schedule blocks\n";
    std::string name(img.name);
    // A quote would end the quoted name early and '#' starts a comment, so both become '?', as do
    // control characters.
    for (char &ch : name)
        if (ch == '"' || ch == '#' || (unsigned char)ch < 32)
            ch = '?';
    out += "NAME \"" + name + "\"\n";
    out += "VERSION " + std::to_string(img.version[0]) + " " + std::to_string(img.version[1]) + " " +
           std::to_string(img.version[2]) + " " + std::to_string(img.version[3]) + "\n";
    if (img.custom)
        out += "CUSTOM " + std::to_string(img.custom) + "\n";
    const uint8_t *s = file + TMSCRIPT_HEADER;
    // The last script word is not walked, so s[i + 1] stays inside the script even for a marker at
    // n - 1.
    const int n = img.scriptLength - 1;
    int block = 0;
    for (int i = 0; i < n;) {
        const uint32_t w = s[i];
        if (w == TMSCRIPT_WORD_MARKER) {
            out += "SCHEDULE number " + std::to_string(s[i + 1]) + "\n";
            TRM_printRecords(file + img.blockOffset[block], img.blockLength[block], out);
            block++;
            i += 2;
            continue;
        }
        const int args = TM_opcodeArgs(w);
        // Unknown opcodes, TMOP_SCHEDULE itself and opcodes whose arguments would pass the walked
        // words are written raw. With n = 10, two arguments at i = 8 are too many. Only one word
        // is used up, and the next is tried as an opcode.
        if (args < 0 || w == TMOP_SCHEDULE || i + args >= n) {
            out += "WORD " + std::to_string(w) + "\n";
            i++;
            continue;
        }
        std::string name = TM_opcodeName(w);
        for (char &ch : name)
            if (ch == ' ')
                ch = '_';
        std::string line = name;
        bool plain = false;
        for (int k = 0; k < args; k++) {
            const uint32_t v = s[i + 1 + k];
            if (v == TMSCRIPT_WORD_MARKER)
                plain = true; // the compiler refuses it as an argument
            line += " " + TRM_argText((int)w, k, v);
        }
        // The half-built line is dropped and the walk moves one word, so the marker among the
        // arguments is later reached by itself and takes its block.
        if (plain) {
            out += "WORD " + std::to_string(w) + "\n";
            i++;
            continue;
        }
        out += line + "\n";
        i += 1 + args;
    }
    out += "END\n";
    for (; block < img.blockCount; block++) {
        out += "BLOCK\n";
        TRM_printRecords(file + img.blockOffset[block], img.blockLength[block], out);
    }
    return true;
}
