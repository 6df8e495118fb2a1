// The renderer's preference files and its fade and depth-mode accessors:
// "ferpref.txt" gives the front end its fonts and colours, "ferprfBE.txt"
// the in-match menus theirs. Both are read from base path 0 on every entry
// to the front end.
#include "frontend/fer.h"

#include "cmn/mem.h"
#include "cmn/print.h"
#include "frontend/feres.h"

#include <cstdlib>
#include <cstring>

namespace {

// Reads two text files into one static record each and hands their fonts on to the font table.
// FER_loadPrefs clears that table, then readFile loads each file as one block and moves a Walk
// through it, calling readColour or readFont for the line after a keyword. Fonts are set during
// the read, while colours wait in the record until FER_applyColourPrefs enters those of the
// current mode. The getters look into the same records, so their counts are 0 until a load has
// filled them.
constexpr int NAME_CHARS = 15;
constexpr int NUMBER_CHARS = 16;

struct PrefEnd {
    int colourCount;
    uint32_t colours[FER_PREF_ENTRIES];
    int fontCount;
    char fontNames[FER_PREF_ENTRIES][NAME_CHARS + 1];
};

PrefEnd ends[2];

const char *const fileNames[2] = {"ferpref.txt", "ferprfBE.txt"};

// A walk over one file block that never reads past its end.
struct Walk {
    const char *text;
    int size;
    int pos;

    bool atEnd() const { return pos >= size; }
    bool startsWith(const char *keyword) const
    {
        const int n = (int)std::strlen(keyword);
        return pos + n <= size && std::memcmp(text + pos, keyword, (size_t)n) == 0;
    }
    // To the line feed that ends the current line (or the end).
    void toLineEnd()
    {
        while (pos < size && text[pos] != '\n')
            pos++;
    }
    // Past that line feed.
    void nextLine()
    {
        toLineEnd();
        if (pos < size)
            pos++;
    }
    // Skips to the first digit, point or minus, even over commas and line feeds, then takes up to
    // 16 characters and one comma after them. From "255, 128" the first call gives 255 and the
    // second 128. With no text left the result is 0.
    double number()
    {
        while (pos < size && !((text[pos] >= '0' && text[pos] <= '9') || text[pos] == '.' || text[pos] == '-'))
            pos++;
        char digits[NUMBER_CHARS + 1];
        int n = 0;
        // The line feed is left unread, so the toLineEnd that follows an entry stops on this line
        // instead of running through the next one.
        while (pos < size && n < NUMBER_CHARS && text[pos] != ',' && text[pos] != '\n')
            digits[n++] = text[pos++];
        digits[n] = 0;
        if (pos < size && text[pos] == ',')
            pos++;
        return std::strtod(digits, nullptr);
    }
    // The text up to a comma or a line feed, at most NAME_CHARS kept, a
    // trailing carriage return dropped.
    void name(char *out)
    {
        while (pos < size && (text[pos] == ' ' || text[pos] == '\t'))
            pos++;
        int n = 0;
        while (pos < size && text[pos] != ',' && text[pos] != '\n') {
            if (n < NAME_CHARS)
                out[n++] = text[pos];
            pos++;
        }
        while (n > 0 && out[n - 1] == '\r')
            n--;
        out[n] = 0;
    }
};

// Drops the fraction and keeps the low eight bits: 300 gives 44, -1 gives 255.
int toByte(double v) { return (int)(long long)v & 0xFF; }

void readColour(Walk &w, int end)
{
    PrefEnd &e = ends[end];
    int parts[4];
    for (int &p : parts)
        p = toByte(w.number());
    if (e.colourCount >= FER_PREF_ENTRIES) {
        PRINT_print(PRINT_GENERAL, "FER - %s: more than %d colours; the rest are ignored\n", fileNames[end],
                    FER_PREF_ENTRIES);
        return;
    }
    // The first number goes into the top byte: 255,128,0,64 is kept as 0xFF800040.
    e.colours[e.colourCount++] =
        ((uint32_t)parts[0] << 24) | ((uint32_t)parts[1] << 16) | ((uint32_t)parts[2] << 8) | (uint32_t)parts[3];
}

void readFont(Walk &w, int end)
{
    PrefEnd &e = ends[end];
    const int language = (int)w.number();
    int slot = (int)w.number();
    char name[NAME_CHARS + 1];
    w.name(name);
    if (end == 1) {
        // The in-match menus have one font: the entry of slot 1, used as 0.
        if (slot != 1)
            return;
        slot = 0;
    }
    // Tested after the slot filter, so skipped in-match entries use up no room.
    if (e.fontCount >= FER_PREF_ENTRIES) {
        PRINT_print(PRINT_GENERAL, "FER - %s: more than %d fonts; the rest are ignored\n", fileNames[end],
                    FER_PREF_ENTRIES);
        return;
    }
    // The name passed on is the copy in the static record, because the local array ends with this
    // call.
    char *stored = e.fontNames[e.fontCount++];
    std::memcpy(stored, name, sizeof name);
    FER_setFontName(language, slot, stored);
}

void readFile(int end)
{
    FER_setBEMode(end);
    // Emptied before the load, so a missing file leaves no entries from an earlier read.
    ends[end].colourCount = ends[end].fontCount = 0;
    char *block = static_cast<char *>(FERES_loadFile(0, fileNames[end], 0, 0, 0));
    if (!block)
        return;
    int size = FERES_fileSize(0, fileNames[end]);
    const int held = MEM_size(block);
    // The block's own size is the upper limit; it also stands in when the file size is unknown.
    if (size <= 0 || size > held)
        size = held;
    Walk w{block, size, 0};
    while (!w.atEnd()) {
        bool matched = false;
        if (w.startsWith(";")) {
            w.toLineEnd();
            matched = true;
        }
        if (w.startsWith("[colour]")) {
            w.nextLine();
            readColour(w, end);
            w.toLineEnd();
            matched = true;
        }
        if (w.startsWith("[font]")) {
            w.nextLine();
            readFont(w, end);
            w.toLineEnd();
            matched = true;
        }
        (void)matched;
        // After a match the walk stands on the line feed and steps over it. Otherwise it moves one
        // character, so a keyword is also found in the middle of a line, unless a semicolon comes
        // before it.
        if (!w.atEnd())
            w.pos++;
    }
    FERES_free(block);
}

} // namespace

void FER_loadPrefs()
{
    FER_clearFontTable();
    for (int end = 0; end < 2; end++)
        readFile(end);
    FER_setBEMode(0);
}

void FER_applyColourPrefs()
{
    // The mode at the time of the call picks the record, so set it first.
    const PrefEnd &e = ends[FER_isBEMode() ? 1 : 0];
    for (int i = 0; i < e.colourCount && i < FER_COLOURS; i++) {
        const uint32_t c = e.colours[i];
        FER_setColourEntry(i, (int)(c >> 24), (int)(c >> 16) & 0xFF, (int)(c >> 8) & 0xFF, (int)c & 0xFF);
    }
}

int FER_getPrefColourCount(int end) { return end == 0 || end == 1 ? ends[end].colourCount : 0; }

uint32_t FER_getPrefColour(int end, int i)
{
    // 0 is also a possible stored colour; only the count tells whether entry i exists.
    return (end == 0 || end == 1) && i >= 0 && i < ends[end].colourCount ? ends[end].colours[i] : 0;
}

int FER_getPrefFontCount(int end) { return end == 0 || end == 1 ? ends[end].fontCount : 0; }

float FER_getFade()
{
    const FerState *s = FER_getState();
    return s ? s->fade : 1.0f;
}

uint32_t FER_getDepthMode()
{
    const FerState *s = FER_getState();
    return s ? s->mode : 0;
}
