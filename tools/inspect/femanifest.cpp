// femanifest: checks the front end's layouts against the manifest of what
// the screens' code finds in them (datasrc/feart/manifest.txt): each
// layout, loaded by the game's own loader, must hold the objects listed,
// of their kinds, with the action rows their kinds need; focusable objects
// need navigation flags, must not overlap and, like every object, must lie
// on the 640 x 480 page. With --texts: every text a screen shows is in
// each language, with the placeholders of its arguments, and fits the object
// that shows it in the demo font, and every object that takes the focus on
// a page with a help line has a help text. The art the screens bind by id must be in
// the shape files the manifest names, as the game loads them.
#include "cmn/big.h"
#include "cmn/blit.h"
#include "cmn/filesys.h"
#include "cmn/font.h"
#include "cmn/mem.h"
#include "cmn/shape.h"
#include "cmn/window.h"
#include "data/text.h"
#include "frontend/fer.h"
#include "frontend/feres.h"
#include "frontend/framework/fe.h"
#include "frontend/framework/fescreen.h"
#include "frontend/framework/feutil.h"
#include "frontend/framework/layman.h"
#include "tools/common/toolfile.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <sstream>
#include <string>
#include <vector>
#include <unistd.h>

namespace {

// ------------------------------------------------------------------ manifest

struct ObjectLine {
    std::string id, kind;
    bool help = false;
    int line = 0;
};

struct TextLine {
    int id = 0;
    std::string kinds; // "" none; else one of s and d an argument
    std::string in;    // the object that shows it, when the layout does not say
    int line = 0;
};

// Shapes a screen binds by id: FILE is DIR|MEMBER, a member of the art
// archive of DIR, or the path of a shape file loaded whole.
struct ArtLine {
    std::string file;
    std::vector<std::string> ids;
    int line = 0;
};

// A place the screen's code counts on: "at" the object's own x, y, width
// and height (-1: any), "holds" a rectangle the object must cover.
struct PlaceLine {
    std::string id;
    bool holds = false;
    int rect[4] = {-1, -1, -1, -1};
    int line = 0;
};

struct Screen {
    std::string name;
    int group = -1;
    int line = 0;
    std::vector<ObjectLine> objects;
    std::vector<TextLine> texts;
    std::vector<PlaceLine> places;
    std::map<uint32_t, std::vector<int>> colours; // colour indices the code gives an object
    std::vector<std::pair<std::vector<std::string>, std::vector<std::string>>> apart; // never shown together
};

// Kinds and the object types they take.
const struct {
    const char *name;
    std::vector<int> types;
} kinds[] = {
    {"command", {2, 8}}, {"button", {2, 8}}, {"entry", {2, 8}}, {"arrow", {2, 8}}, {"list", {4}},
    {"text", {1, 22}},   {"picture", {0, 7}}, {"rect", {12, 13, 28}}, {"bar", {5, 6}}, {"slider", {9}},
    {"video", {18}},     {"title", {29}},    {"tree", {17}},          {"edit", {14}}, {"chat", {21}},
    {"any", {}},
};

const std::vector<int> *kindTypes(const std::string &k)
{
    for (const auto &e : kinds)
        if (k == e.name)
            return &e.types;
    return nullptr;
}

uint32_t idWord(const std::string &s)
{
    uint32_t id = 0;
    for (int i = 0; i < 4; i++)
        id = id << 8 | (uint8_t)(i < (int)s.size() ? s[i] : ' ');
    return id;
}

std::string idText(uint32_t id)
{
    std::string s;
    for (int i = 0; i < 4; i++) {
        const char c = (char)(id >> (24 - 8 * i));
        s += c >= 32 && c < 127 ? c : '?';
    }
    while (!s.empty() && s.back() == ' ')
        s.pop_back();
    return s;
}

std::vector<ArtLine> artLines;

bool readManifest(const std::string &path, std::vector<Screen> &screens)
{
    std::vector<uint8_t> bytes;
    if (!TOOL_readFile(path, bytes)) {
        std::fprintf(stderr, "femanifest: cannot read %s: %s\n", path.c_str(), TOOL_readError().c_str());
        return false;
    }
    std::istringstream in(std::string(bytes.begin(), bytes.end()));
    std::string line;
    int n = 0;
    bool ok = true;
    auto bad = [&](const char *what) {
        std::fprintf(stderr, "%s:%d: %s\n", path.c_str(), n, what);
        ok = false;
    };
    while (std::getline(in, line)) {
        n++;
        const size_t hash = line.find('#');
        if (hash != std::string::npos)
            line.resize(hash);
        std::istringstream words(line);
        std::string head;
        if (!(words >> head))
            continue;
        if (head == "screen") {
            Screen s;
            s.line = n;
            if (!(words >> s.name >> s.group) || s.group < 0 || s.group >= FE_SCREEN_DIRS || (int)s.name.size() > FE_SCREEN_NAME) {
                bad("screen NAME GROUP (a name of 1-11 characters, a group 0-30)");
                continue;
            }
            screens.push_back(s);
            continue;
        }
        if (head == "art") {
            ArtLine a;
            a.line = n;
            std::string id;
            words >> a.file;
            while (words >> id) {
                if (id.size() > 4)
                    bad("art: shape ids have 1-4 characters");
                a.ids.push_back(id);
            }
            if (a.file.empty() || a.ids.empty())
                bad("art FILE ID ... (FILE: DIR|MEMBER or a shape file's path)");
            else
                artLines.push_back(a);
            continue;
        }
        if (screens.empty()) {
            bad("a line before the first screen");
            continue;
        }
        if (head == "object") {
            ObjectLine o;
            o.line = n;
            std::string flag;
            if (!(words >> o.id >> o.kind) || o.id.empty() || o.id.size() > 4 || !kindTypes(o.kind)) {
                bad("object ID KIND [help] (an id of 1-4 characters; a kind of the list in --help)");
                continue;
            }
            while (words >> flag) {
                if (flag == "help")
                    o.help = true;
                else
                    bad("object: only \"help\" may follow the kind");
            }
            screens.back().objects.push_back(o);
        } else if (head == "text") {
            TextLine t;
            t.line = n;
            if (!(words >> t.id) || t.id <= 0) {
                bad("text ID [KINDS] [in OBJECT] (KINDS: s and d, one an argument)");
                continue;
            }
            std::string k, in;
            if (words >> k && k != "-" && k != "in") {
                if (k.find_first_not_of("sd") != std::string::npos)
                    bad("text: the argument kinds are s and d");
                t.kinds = k;
            }
            if (k == "in" || (words >> in && in == "in")) {
                if (!(words >> t.in) || t.in.size() > 4)
                    bad("text: \"in\" names the object that shows it");
            }
            screens.back().texts.push_back(t);
        } else if (head == "colours") {
            std::string id;
            int c;
            std::vector<int> list;
            bool ok = (bool)(words >> id) && !id.empty() && id.size() <= 4;
            while (ok && words >> c)
                list.push_back(c);
            if (!ok || list.empty() || !words.eof() || *std::min_element(list.begin(), list.end()) < 0 ||
                *std::max_element(list.begin(), list.end()) >= FER_PREF_ENTRIES)
                bad("colours ID N ... (colour indices 0-15)");
            else
                for (int n : list)
                    screens.back().colours[idWord(id)].push_back(n);
        } else if (head == "apart") {
            std::pair<std::vector<std::string>, std::vector<std::string>> sides;
            std::string w;
            bool second = false;
            while (words >> w) {
                if (w == "|")
                    second = true;
                else
                    (second ? sides.second : sides.first).push_back(w);
            }
            if (sides.first.empty() || sides.second.empty())
                bad("apart ID ... | ID ... (objects the screen never shows together)");
            else
                screens.back().apart.push_back(sides);
        } else if (head == "at" || head == "holds") {
            PlaceLine pl;
            pl.line = n;
            pl.holds = head == "holds";
            std::string w;
            int count = 0;
            bool ok = (bool)(words >> pl.id) && !pl.id.empty() && pl.id.size() <= 4;
            while (ok && words >> w) {
                if (count == 4) {
                    ok = false;
                    break;
                }
                char *end = nullptr;
                const long v = std::strtol(w.c_str(), &end, 10);
                if (w == "-" && !pl.holds)
                    pl.rect[count++] = -1;
                else if (end && !*end && v >= 0 && v <= 4096)
                    pl.rect[count++] = (int)v;
                else
                    ok = false;
            }
            if (!ok || (pl.holds ? count != 4 : count != 2 && count != 4))
                bad(pl.holds ? "holds ID X Y W H (numbers)" : "at ID X Y [W H] (numbers, or - for any)");
            else
                screens.back().places.push_back(pl);
        } else {
            bad("unknown line (screen, object, text, art, at, holds, colours, apart)");
        }
    }
    return ok;
}

// ------------------------------------------------------------------ layouts

constexpr uint32_t KEY_SELECT = 0x40000, KEY_POINTER = 0x40000000;
constexpr int RELEASE = 265, SELECT = 268, DESELECT = 269;

bool isNavType(int type) { return type == 2 || type == 4 || type == 8 || type == 9 || type == 14; }

struct Record {
    LayoutObject r;
    int actions;
    bool navButton = false;
};

int problems = 0;

void problem(const Screen &s, const char *format, ...) __attribute__((format(printf, 2, 3)));
void problem(const Screen &s, const char *format, ...)
{
    char text[512];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    std::printf("%s: %s\n", s.name.c_str(), text);
    problems++;
}

bool hasRow(const Record &o, int event, uint32_t key, int message, bool anyKey = false)
{
    for (int i = 0; i < o.actions; i++) {
        const LayoutAction &a = o.r.actions[i];
        if ((int)a.event == event && (anyKey || a.key == key) && a.targetId == 0 && (int)a.message == message)
            return true;
    }
    return false;
}

// Loads the screen's layout with the game's loader: the records it keeps
// (the command bar's buttons the screen does not list are left out; a plain
// button of such an id stays, as in the game).
bool loadRecords(const Screen &s, std::vector<Record> &out,
                 void (*whileLoaded)(const Screen &, const std::vector<Record> &) = nullptr)
{
    FE_registerScreen(s.name.c_str(), nullptr, s.group);
    FERES_pushScreen(s.name.c_str());
    FERES_loadScreen(s.name.c_str());
    const int count = LAYMAN_count(s.name.c_str());
    bool ok = count > 0;
    if (ok) {
        LAYMAN_alloc(count, 1);
        int placed = 0;
        LayoutObject *first = LAYMAN_load(s.name.c_str(), nullptr);
        // Each layout the page includes (the command bar ...) must load
        // where the page's own is found: it is listed, and one that
        // brought no objects is a problem.
        std::string listing;
        for (LayoutObject *inc = first; inc; inc = inc->next) {
            if (inc->type != LAYMAN_TYPE_INCLUDE)
                continue;
            bool loaded = false;
            for (LayoutObject *r = first; r && !loaded; r = r->next)
                loaded = r->parent == inc;
            listing += " " + idText(inc->id) + (loaded ? "" : " (missing)");
            if (!loaded)
                problem(s, "the layout %s that it includes does not load", idText(inc->id).c_str());
        }
        std::printf("%s: layouts %s%s\n", s.name.c_str(), s.name.c_str(), listing.c_str());
        for (LayoutObject *r = first; r; r = r->next) {
            int isNav = 0;
            if (r->type == 8 && LAYMAN_dropNavButton(r, &isNav))
                continue;
            Record rec{*r, LAYMAN_actionCount(r), isNav != 0};
            // The buttons of the bar line up from x 556 leftwards, as the
            // screen builds them.
            if (isNav)
                rec.r.x = (int16_t)(556 - 50 * placed++);
            out.push_back(rec);
        }
        // The records' texts live in the pool: read them before it goes.
        if (whileLoaded)
            whileLoaded(s, out);
        LAYMAN_free();
    }
    FERES_popScreen();
    FE_unregisterLastScreen();
    return ok;
}

void checkScreen(const Screen &s)
{
    std::vector<Record> records;
    if (!loadRecords(s, records)) {
        problem(s, "no layout (the game's loader found no records for it in group %d)", s.group);
        return;
    }
    std::map<uint32_t, const ObjectLine *> listed;
    for (const ObjectLine &o : s.objects) {
        listed[idWord(o.id)] = &o;
        const Record *found = nullptr;
        for (const Record &r : records)
            if (r.r.id == idWord(o.id))
                found = &r;
        if (!found) {
            problem(s, "object %s (%s) is missing", o.id.c_str(), o.kind.c_str());
            continue;
        }
        const std::vector<int> &types = *kindTypes(o.kind);
        bool typeOk = types.empty();
        for (int t : types)
            typeOk = typeOk || t == found->r.type;
        if (!typeOk)
            problem(s, "object %s is of type %d, not a %s", o.id.c_str(), found->r.type, o.kind.c_str());
        if (o.kind == "command") {
            // The forward and back buttons of the bar act as the keys.
            const bool key = o.id == "FRWD" || o.id == "IBAC";
            bool both = false;
            for (int m : key ? std::vector<int>{31, 15, 16} : std::vector<int>{31})
                both = both || (hasRow(*found, RELEASE, KEY_SELECT, m) && hasRow(*found, RELEASE, KEY_POINTER, m));
            if (!both)
                problem(s, "command %s lacks a release row (key 0x40000 and key 0x40000000, message 31, no target)",
                        o.id.c_str());
        }
        if ((o.kind == "arrow" || o.kind == "entry") && !hasRow(*found, RELEASE, 0, 18, true))
            problem(s, "%s %s does not tell the screen (message 18) when released", o.kind.c_str(), o.id.c_str());
        if (o.help && !(hasRow(*found, SELECT, 0, 19) && hasRow(*found, DESELECT, 0, 30)))
            problem(s, "%s has help but does not send 19 on focus and 30 on leaving it", o.id.c_str());
    }
    for (const PlaceLine &pl : s.places) {
        const Record *found = nullptr;
        for (const Record &r : records)
            if (r.r.id == idWord(pl.id))
                found = &r;
        if (!found) {
            problem(s, "object %s (placed by the screen's code) is missing", pl.id.c_str());
            continue;
        }
        const LayoutObject &o = found->r;
        const int have[4] = {o.x, o.y, o.width, o.height};
        if (pl.holds) {
            const int *r = pl.rect;
            if (o.x > r[0] || o.y > r[1] || o.x + o.width < r[0] + r[2] || o.y + o.height < r[1] + r[3])
                problem(s, "%s (%d, %d, %dx%d) does not hold (%d, %d, %dx%d), where the screen puts its items",
                        pl.id.c_str(), o.x, o.y, o.width, o.height, r[0], r[1], r[2], r[3]);
            continue;
        }
        static const char *const what[4] = {"x", "y", "width", "height"};
        for (int k = 0; k < 4; k++)
            if (pl.rect[k] >= 0 && have[k] != pl.rect[k])
                problem(s, "%s has %s %d; the screen's code counts on %d", pl.id.c_str(), what[k], have[k],
                        pl.rect[k]);
    }
    // The bar's icons take the buttons kept in order, as the screen builds
    // them (an icon before its button is counted gets an earlier one, or
    // none), and must sit on the button they show.
    std::vector<const Record *> kept;
    size_t used = 0;
    for (const Record &r : records) {
        if (r.navButton) {
            kept.push_back(&r);
            continue;
        }
        if (r.r.type != 0 || r.r.groupId != idWord("ICSH") || used >= kept.size())
            continue;
        const LayoutObject &b = kept[used++]->r;
        if (r.r.x < b.x || r.r.y < b.y || r.r.x >= b.x + b.width || r.r.y >= b.y + b.height)
            problem(s, "the icon %s of the bar's button %s lies at (%d, %d), off the button (%d, %d, %dx%d)",
                    idText(r.r.id).c_str(), idText(b.id).c_str(), r.r.x, r.r.y, b.x, b.y, b.width, b.height);
    }
    std::vector<const Record *> focusable;
    for (const Record &r : records) {
        const LayoutObject &o = r.r;
        const auto it = listed.find(o.id);
        const std::string kind = it == listed.end() ? "" : it->second->kind;
        const std::string id = idText(o.id);
        // A release row by one key that sends the screen a command needs
        // its twin for the other.
        if (hasRow(r, RELEASE, KEY_SELECT, 31) != hasRow(r, RELEASE, KEY_POINTER, 31))
            problem(s, "command %s has one release row; it needs key 0x40000 and key 0x40000000", id.c_str());
        if (kind == "entry")
            continue; // placed by the screen's scrolling panel
        if (o.type != LAYMAN_TYPE_INCLUDE && (o.x < 0 || o.y < 0 || o.x + o.width > 640 || o.y + o.height > 480))
            problem(s, "%s (%d, %d, %dx%d) is not inside 640 x 480", id.c_str(), o.x, o.y, o.width, o.height);
        if (!isNavType(o.type) || kind == "arrow")
            continue;
        if (!o.navFlags) {
            problem(s, "%s can take the focus but has no navigation flags", id.c_str());
            continue;
        }
        if (o.width > 0 && o.height > 0)
            focusable.push_back(&r);
    }
    for (size_t i = 0; i < focusable.size(); i++)
        for (size_t j = i + 1; j < focusable.size(); j++) {
            const LayoutObject &a = focusable[i]->r, &b = focusable[j]->r;
            if (a.groupId != b.groupId)
                continue;
            if (a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height && b.y < a.y + a.height)
                problem(s, "%s and %s overlap: both take the focus", idText(a.id).c_str(), idText(b.id).c_str());
        }
}

// ------------------------------------------------------------------ art

void artProblem(const ArtLine &a, const char *format, ...) __attribute__((format(printf, 2, 3)));
void artProblem(const ArtLine &a, const char *format, ...)
{
    char text[512];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    std::printf("art %s: %s\n", a.file.c_str(), text);
    problems++;
}

// The shape names of a file as the game finds them.
void checkArt(const ArtLine &a)
{
    std::vector<std::string> names;
    const size_t bar = a.file.find('|');
    if (bar != std::string::npos) {
        const std::string dir = a.file.substr(0, bar), member = a.file.substr(bar + 1);
        FERES_loadDirectory(dir.c_str());
        const FERESFILE *file = FERES_findShapeFile(member.c_str());
        if (!file) {
            artProblem(a, "the art of %s holds no shape file %s", dir.c_str(), member.c_str());
            return;
        }
        for (int i = 0; i < FERES_shapeCount(file); i++) {
            char name[5];
            FERES_shapeName(file, i, name);
            names.push_back(name);
        }
    } else {
        std::string path = a.file;
        std::replace(path.begin(), path.end(), '/', '\\');
        void *image = FERES_loadFile(0, path.c_str(), 0, 0, 0);
        if (!image) {
            artProblem(a, "no such shape file");
            return;
        }
        if (!SHAPE_check(image, (size_t)MEM_size(image))) {
            artProblem(a, "not a shape file the game takes");
        } else {
            for (int i = 0; i < FERES_shapeFileCount(image); i++) {
                char name[5];
                FERES_shapeFileName(image, i, name);
                names.push_back(name);
            }
        }
        FERES_free(image);
    }
    for (std::string &n : names)
        while (!n.empty() && (n.back() == ' ' || n.back() == 0))
            n.pop_back();
    for (const std::string &id : a.ids)
        if (std::find(names.begin(), names.end(), id) == names.end())
            artProblem(a, "shape %s is missing", id.c_str());
}

// The shapes of an art archive share its texture pages by their places
// (pos=): two that cover the same texels would show each other's pictures.
void checkPlaces(const std::string &dir)
{
    const std::string path = dir + "\\" + dir + ".abg";
    void *image = FERES_loadFile(0, path.c_str(), 0, 0, 0);
    if (!image)
        return; // told by the art lines
    struct Place {
        std::string member, name;
        int x, y, w, h;
    };
    std::vector<Place> places;
    BIG_walk walk;
    BIG_member m;
    if (BIG_walkbegin(&walk, image, (size_t)MEM_size(image)))
        while (BIG_walknext(&walk, &m)) {
            if (!m.data || !SHAPE_check(m.data, m.size))
                continue;
            for (int i = 0; i < SHAPE_count(m.data); i++) {
                const ShapeHeader *h = SHAPE_get(m.data, i);
                char name[5];
                FERES_shapeFileName(m.data, i, name);
                if (h)
                    places.push_back({m.name, name, SHAPE_posx(h), SHAPE_posy(h), h->width, h->height});
            }
        }
    FERES_free(image);
    for (size_t i = 0; i < places.size(); i++)
        for (size_t j = i + 1; j < places.size(); j++) {
            const Place &a = places[i], &b = places[j];
            if (a.x < b.x + b.w && b.x < a.x + a.w && a.y < b.y + b.h && b.y < a.y + a.h) {
                std::printf("art %s: %s of %s and %s of %s share their place on the texture pages (%d, %d)\n",
                            dir.c_str(), a.name.c_str(), a.member.c_str(), b.name.c_str(), b.member.c_str(),
                            std::max(a.x, b.x), std::max(a.y, b.y));
                problems++;
            }
        }
}

// ------------------------------------------------------------------ contrast

// The colours a screen's texts are drawn in, against what lies under them,
// all from the data: the colour table of the preference file, each text's
// colour indices from its layout (and the indices the screen's code gives a
// list's rows or a text, from the manifest's colours lines), and under them
// the background page, the panels, row bars and highlights of the layout
// and the art of the buttons that carry a label. Every text colour must
// stand out 4.5 : 1 (relative luminance, the sRGB rule) from every colour
// under any point of the text's place.

constexpr double CONTRAST_NEEDED = 4.5;

uint32_t palette[FER_PREF_ENTRIES];

double channel(uint32_t c, int shift)
{
    const double v = (double)((c >> shift) & 0xFF) / 255.0;
    return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
}

double luminance(uint32_t c) { return 0.2126 * channel(c, 16) + 0.7152 * channel(c, 8) + 0.0722 * channel(c, 0); }

double contrast(uint32_t a, uint32_t b)
{
    const double la = luminance(a), lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// c drawn with its alpha over the opaque colour under.
uint32_t over(uint32_t under, uint32_t c)
{
    const uint32_t a = c >> 24;
    uint32_t out = 0xFF000000u;
    for (int shift = 0; shift <= 16; shift += 8) {
        const uint32_t top = (c >> shift) & 0xFF, bottom = (under >> shift) & 0xFF;
        out |= ((top * a + bottom * (255 - a) + 127) / 255) << shift;
    }
    return out;
}

uint32_t mix(uint32_t a, uint32_t b, double t)
{
    uint32_t out = 0;
    for (int shift = 0; shift <= 24; shift += 8) {
        const double v = (double)((a >> shift) & 0xFF) * (1 - t) + (double)((b >> shift) & 0xFF) * t;
        out |= (uint32_t)std::lround(v) << shift;
    }
    return out;
}

// Something drawn that a text may lie on: a filled rectangle with its four
// corner colours, or a picture's pixels (ARGB, w x h, stretched over the
// place).
struct Layer {
    std::string id;
    int x, y, w, h;
    uint32_t corners[4] = {}; // top-left, top-right, bottom-right, bottom-left
    std::vector<uint32_t> pixels;
    int pw = 0, ph = 0;
    bool covers(double px, double py) const { return px >= x && px < x + w && py >= y && py < y + h; }
    uint32_t at(double px, double py) const
    {
        const double u = w > 1 ? (px - x) / (w - 1) : 0, v = h > 1 ? (py - y) / (h - 1) : 0;
        if (pixels.empty())
            return mix(mix(corners[0], corners[1], u), mix(corners[3], corners[2], u), v);
        const int sx = std::clamp((int)(u * (pw - 1) + 0.5), 0, pw - 1), sy = std::clamp((int)(v * (ph - 1) + 0.5), 0, ph - 1);
        return pixels[(size_t)sy * (size_t)pw + (size_t)sx];
    }
};

// A shape's pixels as ARGB, through the game's own blit into a 32-bit
// window (empty when the shape is not found).
std::map<std::string, std::pair<int, std::vector<uint32_t>>> pixelCache;
const std::vector<uint32_t> *shapePixels(const char *file, uint32_t id, int &w, int &h)
{
    if (!file || !*file || !id)
        return nullptr;
    char name[FERES_FILE_NAME + 1];
    FEUTIL_stripPath(file, name);
    const std::string key = std::string(FERES_getArtDirectory() ? FERES_getArtDirectory() : "") + "|" + name + "|" +
                            idText(id);
    auto it = pixelCache.find(key);
    if (it == pixelCache.end()) {
        std::pair<int, std::vector<uint32_t>> entry{0, {}};
        const FERESFILE *f = FERES_findShapeFile(name);
        const int index = f ? FERES_shapeIndex(f, id) : -1;
        ShapeHeader *shape = index >= 0 ? SHAPE_get(f->file, index) : nullptr;
        ShapeHeader *plain = shape ? SHAPE_unpack(shape) : nullptr;
        if (plain && plain->width > 0 && plain->height > 0) {
            if (WindowRec *window = WINDOW_create(plain->width, plain->height, 32, 0)) {
                WINDOW_set(window);
                SHAPE_blitopaque(plain, 0, 0);
                const auto *px = static_cast<const uint32_t *>(window->pixels);
                entry.first = plain->width;
                entry.second.assign(px, px + (size_t)plain->width * (size_t)plain->height);
                WINDOW_release();
                WINDOW_kill(window);
            }
        }
        if (plain && plain != shape)
            MEM_free(plain);
        it = pixelCache.emplace(key, std::move(entry)).first;
    }
    if (it->second.second.empty())
        return nullptr;
    w = it->second.first;
    h = (int)(it->second.second.size() / (size_t)w);
    return &it->second.second;
}

Layer shapeLayer(const LayoutObject &o, const char *file, uint32_t id, bool ownSize)
{
    Layer l{idText(o.id), o.x, o.y, o.width, o.height, {}, {}, 0, 0};
    int w = 0, h = 0;
    if (const std::vector<uint32_t> *px = shapePixels(file, id, w, h)) {
        l.pixels = *px;
        l.pw = w;
        l.ph = h;
        if (ownSize) {
            l.w = w;
            l.h = h;
        }
    } else {
        l.w = l.h = 0; // nothing drawn
    }
    return l;
}

// The layers an object draws under later objects (the rectangles and the
// pictures), in drawing order.
void addLayers(const LayoutObject &o, std::vector<Layer> &layers)
{
    if (o.type == 12) {
        Layer l{idText(o.id), o.x, o.y, o.width, o.height, {}, {}, 0, 0};
        for (uint32_t &c : l.corners)
            c = 0xFFFFFFFFu;
        if (LAYMAN_has(&o, 111))
            for (uint32_t &c : l.corners)
                c = o.colour1;
        const uint32_t corners[3] = {o.colour2, o.colour3, o.colour4};
        for (int i = 0; i < 3; i++)
            if (LAYMAN_has(&o, 137 + i))
                l.corners[i + 1] = corners[i];
        layers.push_back(l);
    } else if (o.type == 0 && o.rowText[0]) {
        Layer l = shapeLayer(o, o.rowText[0], o.imageId, !(o.flags & (1u << 21)));
        if (l.w > 0)
            layers.push_back(l);
    }
}

struct Finding {
    double worst = 1e9;
    uint32_t text = 0, under = 0;
    std::string on;
    int x = 0, y = 0;
};

// What lies under a point: the base, then every layer in order.
uint32_t underAt(const std::vector<Layer> &layers, size_t count, double px, double py, uint32_t base,
                 std::string &top, const std::vector<bool> &skip)
{
    uint32_t c = base;
    top = "the page";
    for (size_t i = 0; i < count; i++)
        if (!skip[i] && layers[i].w > 0 && layers[i].covers(px, py)) {
            const uint32_t l = layers[i].at(px, py);
            if ((l >> 24) >= 0x10)
                top = layers[i].id;
            c = over(c, l);
        }
    return c;
}

struct Place {
    double x, y, w, h;
};

// Checks colour index `colour` over the place against the layers below
// (the first `count`, then the extra ones on top: a bar, a highlight, the
// button's own art).
// Layers the check leaves out: those never shown with the text, and the
// bars the screen moves (they are checked one at a time, on top).
std::vector<bool> skipped;

void checkColour(std::map<std::string, Finding> &found, const std::string &what, int colour, const Place &p,
                 const std::vector<Layer> &layers, size_t count, const std::vector<const Layer *> &extra, uint32_t base)
{
    if (colour < 0 || colour >= FER_PREF_ENTRIES)
        return;
    const uint32_t text = palette[colour] | 0xFF000000u;
    const int nx = std::clamp((int)(p.w / 12), 2, 48), ny = 3;
    for (int j = 0; j < ny; j++)
        for (int i = 0; i < nx; i++) {
            // The glyphs' middle band of the line.
            const double px = p.x + 1 + (p.w - 2) * i / (nx - 1), py = p.y + 4 + (p.h - 8) * j / (ny - 1);
            std::string top;
            uint32_t under = underAt(layers, count, px, py, base, top, skipped);
            for (const Layer *l : extra)
                if (l->w > 0 && l->covers(px, py)) {
                    const uint32_t c = l->at(px, py);
                    if ((c >> 24) >= 0x10)
                        top = l->id;
                    under = over(under, c);
                }
            const double ratio = contrast(text, under);
            Finding &f = found[what + " colour " + std::to_string(colour) + " on " + top];
            if (ratio < f.worst) {
                f.worst = ratio;
                f.text = text;
                f.under = under;
                f.on = top;
                f.x = (int)px;
                f.y = (int)py;
            }
        }
}

// The place of one line of text in a box: the box's width, one line high.
Place textPlace(const LayoutObject &o, int dy = 0)
{
    const int line = o.font == 2 ? 24 : 17;
    const int h = o.height > 0 ? std::min<int>(o.height - dy, line) : line;
    return {(double)o.x, (double)(o.y + dy), (double)std::max<int>(o.width, 8), (double)std::max(h, 4)};
}

// The colour commands ("c" digits) of a list's format.
std::vector<int> formatColours(const char *format)
{
    std::vector<int> out;
    if (!format)
        return out;
    bool inTemplate = false;
    for (const char *p = format; *p; p++) {
        if (inTemplate) {
            inTemplate = *p != '}';
            continue;
        }
        if (*p == '{')
            inTemplate = true;
        else if (*p == 'c' && (std::isdigit((unsigned char)p[1]) || p[1] == '-'))
            out.push_back(std::atoi(p + 1));
    }
    return out;
}

std::vector<Layer> baseLayers; // the background page under every screen

void contrastRecords(const Screen &s, const std::vector<Record> &records)
{
    std::vector<Layer> layers = baseLayers;
    std::map<std::string, Finding> found;
    const uint32_t base = 0xFF000000u; // under the background page, or the frozen match (dark or not)
    auto given = [&](uint32_t id) {
        const auto it = s.colours.find(id);
        return it == s.colours.end() ? std::vector<int>{} : it->second;
    };
    auto apart = [&](const std::string &a, const std::string &b) {
        for (const auto &[one, two] : s.apart)
            if ((std::count(one.begin(), one.end(), a) && std::count(two.begin(), two.end(), b)) ||
                (std::count(one.begin(), one.end(), b) && std::count(two.begin(), two.end(), a)))
                return true;
        return false;
    };
    for (size_t n = 0; n < records.size(); n++) {
        const LayoutObject &o = records[n].r;
        const std::string id = idText(o.id);
        const size_t count = layers.size();
        skipped.assign(count, false);
        for (size_t i = baseLayers.size(); i < count; i++)
            skipped[i] = apart(id, layers[i].id);
        if (o.type == 1) {
            // A text: its colour (0 unless the layout gives one) and any the
            // screen sets.
            std::vector<int> colours{LAYMAN_has(&o, 28) ? (int)(o.value708 & 0xFF) : 0};
            for (int c : given(o.id))
                colours.push_back(c);
            const bool wraps = (o.packedE >> 27) & 1;
            for (int c : colours)
                for (int dy = 0; dy < (wraps ? std::max<int>(o.height, 1) : 1); dy += (o.font == 2 ? 24 : 17))
                    checkColour(found, "text " + id, c, textPlace(o, dy), layers, count, {}, base);
        } else if ((o.type == 2 || o.type == 8) && (o.textId || o.rowText[0] || !given(o.id).empty())) {
            // A button's label on the art of each state: normal, focused,
            // pressed, disabled.
            int colours[4] = {0, 1, 1, 4};
            if (o.layoutFlags & 0x80)
                colours[0] = (int)((o.packedD >> 19) & 15);
            if (LAYMAN_has(&o, 62))
                colours[1] = (int)o.value1020;
            if (LAYMAN_has(&o, 84))
                colours[2] = (int)o.value1664;
            if (LAYMAN_has(&o, 56))
                colours[3] = (int)o.value704;
            const uint32_t ids[4] = {o.rowTextId[0] ? o.rowTextId[0] : o.imageId, o.rowValueB[0], o.rowValueD[0],
                                     o.rowValueA[0]};
            static const char *const states[4] = {"normal", "focused", "pressed", "disabled"};
            for (int st = 0; st < 4; st++) {
                // The button's own art, stretched over the button.
                Layer art = shapeLayer(o, o.type == 2 ? o.rowText[0] : nullptr, ids[st], false);
                if (art.w > 0)
                    art.id = id + " (" + states[st] + " art)";
                // Inside the art's frame.
                Place p{(double)o.x + 8, (double)(o.y + o.textOffsetY), (double)std::max(o.width - 16, 8),
                        (double)std::min<int>(std::max<int>(o.height - o.textOffsetY, 4), o.font == 2 ? 24 : 17)};
                checkColour(found, std::string("label of ") + id + " (" + states[st] + ")", colours[st], p, layers,
                            count, {&art}, base);
                for (int c : given(o.id))
                    checkColour(found, "label of " + id, c, p, layers, count, {&art}, base);
            }
        } else if (o.type == 4) {
            // A list's rows: the normal, marked and disabled colours, the
            // columns' own, those the screen writes into its rows, and the
            // selected colour when the list shows its selection.
            const int cellH = o.word1024 ? o.word1024 : 16;
            const int rows = ((o.flags >> 14) & 63) ? (int)((o.flags >> 14) & 63) : 3;
            const int cellW = o.value1336 ? (int)(o.value1336 & 0x7FFF) : 320;
            const int across = ((o.packedE >> 10) & 31) ? (int)((o.packedE >> 10) & 31) : 2;
            const double width = std::min<double>(o.width > 0 ? o.width : cellW * across, (double)cellW * across);
            std::vector<int> colours{(o.layoutFlags & 0x80) ? (int)((o.packedD >> 19) & 15) : 0,
                                     o.value1664 ? (int)o.value1664 : 1, o.value704 ? (int)o.value704 : 4};
            for (int c : formatColours(o.listFormat))
                colours.push_back(c);
            for (int c : given(o.id))
                colours.push_back(c);
            const bool selection = o.flags & 0x2;
            const int selected = o.value1020 ? (int)o.value1020 : 1;
            // Row bars: rectangles over the list's rows, one row high, that
            // the screen moves onto a row.
            std::vector<const Layer *> bars;
            for (size_t i = 0; i < count; i++) {
                const Layer &l = layers[i];
                if (!skipped[i] && l.pixels.empty() && l.h <= cellH + 1 && l.x < o.x + width && o.x < l.x + l.w &&
                    l.y >= o.y && l.y < o.y + rows * cellH) {
                    bars.push_back(&l);
                    skipped[i] = true;
                }
            }
            // The highlight rectangle behind the selected row.
            Layer high{id + " highlight", 0, 0, 0, 0, {}, {}, 0, 0};
            const int mode = o.byteD ? o.byteD : 8;
            if (selection && (mode & 1)) {
                high.x = o.x + (int)(int32_t)o.pair1720[0];
                high.w = (int)(int32_t)o.pair1732[0];
                high.h = (int)(int32_t)o.pair1732[1];
                high.corners[0] = high.corners[3] = o.value1728 ? o.value1728 : 0xFFE0E010u;
                high.corners[1] = high.corners[2] = 0xFFFFFFFFu;
            }
            for (int r = 0; r < rows; r++) {
                Place p{(double)o.x, (double)(o.y + r * cellH), width, (double)std::min(cellH, 17)};
                for (int c : colours) {
                    checkColour(found, "rows of " + id, c, p, layers, count, {}, base);
                    for (const Layer *b : bars) {
                        Layer moved = *b;
                        moved.y = o.y + r * cellH;
                        checkColour(found, "rows of " + id, c, p, layers, count, {&moved}, base);
                    }
                }
                if (selection) {
                    Layer h = high;
                    h.y = o.y + r * cellH + (int)(int32_t)o.pair1720[1];
                    checkColour(found, "selected row of " + id, selected, p, layers, count, {&h}, base);
                    for (const Layer *b : bars) {
                        Layer moved = *b;
                        moved.y = o.y + r * cellH;
                        checkColour(found, "selected row of " + id, selected, p, layers, count, {&moved, &h}, base);
                    }
                }
            }
        } else if (o.type == 14) {
            const int colour = (o.layoutFlags & 0x80) ? (int)((o.packedD >> 19) & 15) : 0;
            checkColour(found, "edit box " + id, colour, textPlace(o), layers, count, {}, base);
        }
        addLayers(o, layers);
    }
    for (const auto &[what, f] : found)
        if (f.worst < CONTRAST_NEEDED)
            problem(s, "%s: #%06X on #%06X at (%d, %d) is %.2f : 1, under %.1f : 1", what.c_str(), f.text & 0xFFFFFF,
                    f.under & 0xFFFFFF, f.x, f.y, f.worst, CONTRAST_NEEDED);
}

// The background page's layers, under every front-end screen.
void baseRecords(const Screen &, const std::vector<Record> &records)
{
    for (const Record &r : records)
        addLayers(r.r, baseLayers);
}

void contrastScreen(const Screen &s)
{
    std::vector<Record> records;
    if (!loadRecords(s, records, contrastRecords))
        problem(s, "no layout (the game's loader found no records for it in group %d)", s.group);
}

// ------------------------------------------------------------------ texts

struct Language {
    const char *name, *file;
    std::vector<uint8_t> loc;
};

// The argument kinds a text's placeholders take, in order ('%%' is none).
std::string placeholders(const char16_t *t)
{
    std::string kinds;
    for (; *t; t++) {
        if (*t != u'%')
            continue;
        const char16_t *p = t + 1;
        while (*p && (*p == u'-' || *p == u'+' || *p == u' ' || *p == u'0' || (*p >= u'1' && *p <= u'9')))
            p++;
        if (*p == u'%' && p == t + 1) {
            t = p;
            continue;
        }
        if (*p == u'd' || *p == u'i' || *p == u'u')
            kinds += 'd';
        else if (*p == u's' || *p == u'S')
            kinds += 's';
        else
            kinds += '?';
        if (*p)
            t = p;
    }
    return kinds;
}

std::string narrow(const char16_t *t)
{
    std::string out;
    for (; *t; t++)
        out += *t < 128 ? (char)*t : '?';
    return out;
}

std::vector<std::vector<uint8_t>> fontData(4);
FontRec *fonts[4];

// The width of a text in the font of a layout slot (the demo fonts: slot 2
// the large one, 3 the labels' small one, every other slot the ordinary one).
float textWidth(const char16_t *text, int slot)
{
    FontRec *font = fonts[slot == 2 || slot == 3 ? slot : 0];
    float width = 0;
    if (font)
        FONT_measuretext16(font, text, nullptr, nullptr, &width, nullptr);
    return width;
}

// A page with a help line (the text object HELP) shows there the help of
// whatever has the focus: every object that can take the focus needs a help
// text, and every help text given must be in each language (and fit the
// line where there is one).
void checkHelp(const Screen &s, const std::vector<Record> &records, const std::vector<Language> &languages)
{
    const Record *line = nullptr;
    for (const Record &r : records)
        if (r.r.id == idWord("HELP") && (r.r.type == 1 || r.r.type == 22))
            line = &r;
    std::vector<std::string> missing;
    for (const Record &r : records) {
        const LayoutObject &o = r.r;
        const bool focusable = isNavType(o.type) && o.navFlags && o.width > 0 && o.height > 0 &&
                               !(o.packedE & (1u << 28)) && (!LAYMAN_has(&o, LAYMAN_ATTR_VISIBLE) || (o.flags & 1));
        const int id = LAYMAN_has(&o, LAYMAN_ATTR_HELP) ? o.helpId : 0;
        if (id <= 0) {
            if (line && focusable)
                missing.push_back(idText(o.id));
            continue;
        }
        for (const Language &lang : languages) {
            const char16_t *text = TEXT_findString(lang.loc.data(), lang.loc.size(), id);
            if (!text || !*text) {
                problem(s, "%s: its help text %d is not in %s", idText(o.id).c_str(), id, lang.name);
                continue;
            }
            if (!line)
                continue;
            const float w = textWidth(text, line->r.font), room = (float)line->r.width;
            if (w > room)
                problem(s, "%s: its help text %d in %s is %.0f wide; HELP holds %.0f: %s", idText(o.id).c_str(), id,
                        lang.name, w, room, narrow(text).c_str());
        }
    }
    for (const std::string &id : missing)
        problem(s, "%s takes the focus but has no help text for HELP", id.c_str());
}

// The command bar's labels: each label (a text of group ICLB) names the
// button kept in its place with the text the button's layout gives it (in
// word 108); the
// text must be in each language and fit the label, which lies under the
// middle of its button.
void checkBarLabels(const Screen &s, const std::vector<Record> &records, const std::vector<Language> &languages)
{
    std::vector<const Record *> kept, labels;
    for (const Record &r : records) {
        if (r.navButton)
            kept.push_back(&r);
        else if (r.r.type == 1 && r.r.groupId == idWord("ICLB"))
            labels.push_back(&r);
    }
    for (size_t i = 0; i < kept.size() && i < labels.size(); i++) {
        const LayoutObject &b = kept[i]->r, &l = labels[i]->r;
        const std::string id = idText(b.id);
        const int middle = b.x + b.width / 2;
        if (middle < l.x || middle > l.x + l.width || l.y < b.y + b.height - 4)
            problem(s, "the label of the bar's button %s (%d, %d, %dx%d) is not under its middle", id.c_str(), l.x,
                    l.y, l.width, l.height);
        const int label = (int16_t)b.word108;
        if (label <= 0) {
            problem(s, "the bar's button %s has no label text", id.c_str());
            continue;
        }
        for (const Language &lang : languages) {
            const char16_t *text = TEXT_findString(lang.loc.data(), lang.loc.size(), label);
            if (!text || !*text) {
                problem(s, "the label %d of the bar's button %s is not in %s", label, id.c_str(), lang.name);
                continue;
            }
            const float w = textWidth(text, l.font);
            if (w > (float)l.width)
                problem(s, "the label %d of the bar's button %s in %s is %.0f wide; it has %d: %s", label,
                        id.c_str(), lang.name, w, l.width, narrow(text).c_str());
        }
    }
}

void checkTexts(const Screen &s, const std::vector<Language> &languages)
{
    std::vector<Record> records;
    loadRecords(s, records);
    for (const TextLine &t : s.texts)
        for (const Language &lang : languages) {
            const char16_t *text = TEXT_findString(lang.loc.data(), lang.loc.size(), t.id);
            if (!text || !*text) {
                problem(s, "text %d is not in %s", t.id, lang.name);
                continue;
            }
            const std::string kinds = placeholders(text);
            if (kinds != t.kinds)
                problem(s, "text %d in %s takes \"%s\", the screen gives \"%s\": %s", t.id, lang.name,
                        kinds.c_str(), t.kinds.c_str(), narrow(text).c_str());
            // Where it shows: the objects that name it, or the one the
            // manifest names.
            for (const Record &r : records) {
                const bool shows = t.in.empty() ? r.r.textId == t.id : r.r.id == idWord(t.in);
                if (!shows || r.r.width <= 0 || !t.kinds.empty())
                    continue;
                // A wrapping text (packed bit 27) has as many lines as its
                // height holds.
                const bool wraps = (r.r.packedE >> 27) & 1;
                const int lines = wraps ? std::max(1, r.r.height / (r.r.font == 2 ? 28 : 20)) : 1;
                const float room =
                    ((float)r.r.width - 2.0f * (float)(r.r.textOffsetX > 0 ? r.r.textOffsetX : 0)) * (float)lines;
                const float w = textWidth(text, r.r.font);
                if (w > room)
                    problem(s, "text %d in %s is %.0f wide; %s holds %.0f: %s", t.id, lang.name, w,
                            idText(r.r.id).c_str(), room, narrow(text).c_str());
            }
        }
    checkHelp(s, records, languages);
    checkBarLabels(s, records, languages);
}

void usage(FILE *to)
{
    std::fprintf(to,
                 "usage: femanifest --layouts MANIFEST FEART   check each screen's layout in FEART (the built\n"
                 "                                              data/feart) against the manifest\n"
                 "       femanifest --texts MANIFEST DATA      check the screens' texts in each language of\n"
                 "                                              DATA (the built data folder)\n"
                 "       femanifest --contrast MANIFEST DATA   check that every text of each screen stands\n"
                 "                                              out 4.5 : 1 from all that lies under it\n"
                 "       femanifest --list MANIFEST            print the screens and what they hold\n"
                 "       femanifest --pause --layouts|--texts|--contrast MANIFEST DATA\n"
                 "                                              the same for the pause pages, whose layouts\n"
                 "                                              are in DATA/beart/pause.big\n"
                 "\n"
                 "The manifest holds, a line each ('#' starts a comment):\n"
                 "  screen NAME GROUP      a screen and its resource directory group (0-30)\n"
                 "  object ID KIND [help]  an object the screen's code finds; KIND one of command,\n"
                 "                         button, entry, arrow, list, text, picture, rect, bar,\n"
                 "                         slider, video, title, tree, edit, any; help: it tells the\n"
                 "                         screen when it takes (19) and loses (30) the focus\n"
                 "  text ID [KINDS] [in OBJECT]\n"
                 "                         a text the screen shows, with its arguments (s a text,\n"
                 "                         d a number, in order; - or nothing for none), in the\n"
                 "                         object named (else in the objects whose layout names it)\n"
                 "  at ID X Y [W H]        the place (and size) of an object the screen's code\n"
                 "                         counts on; - for any\n"
                 "  holds ID X Y W H       an object (a panel) that covers the rectangle where the\n"
                 "                         screen's code puts its items\n"
                 "  art FILE ID ...        shapes the screens bind by id, in FILE: DIR|MEMBER a shape\n"
                 "                         file of the art archive of DIR, else the path of a shape\n"
                 "                         file under FEART that a screen loads whole\n"
                 "  colours ID N ...       colour indices the screen's code gives the object (a\n"
                 "                         list's rows, a text), beside those of its layout\n"
                 "  apart ID ... | ID ...  objects the screen never shows together (a text is not\n"
                 "                         checked against a panel of the other side)\n"
                 "A command needs release rows for the select key (0x40000) and the pointer\n"
                 "(0x40000000) sending 31 to the screen; arrows and entries send 18. Every\n"
                 "object must lie inside 640 x 480 (entries are placed by their panel), and\n"
                 "objects that take the focus need navigation flags and must not overlap; each\n"
                 "icon of the command bar must sit on the button kept that it shows. Each\n"
                 "shape an art line names must be in its file, and the shapes of an archive must\n"
                 "not share a place on its texture pages (checked with --layouts). Each layout a\n"
                 "screen includes by id (the command bar NAVB ...) must load from where the screen's\n"
                 "own is found (for the pause pages: the pause archive); --layouts lists them.\n"
                 "A text must be in English and German, take the arguments listed (%%d, %%s) and\n"
                 "fit its object in the demo font (texts with arguments are not measured).\n"
                 "On a page with a help line (the text HELP) every object that takes the focus\n"
                 "needs a help text, and every help text given must be in both languages and\n"
                 "fit the line.\n"
                 "--contrast takes the colour table of ferpref.txt (ferprfBE.txt for the pause\n"
                 "pages) and, for each text, button label (in each state, on its state's art) and\n"
                 "list row (its colours, those of its format and of the manifest; the selected\n"
                 "row on its highlight; every row under each bar the screen moves over it), the\n"
                 "colours under it: the background page, the panels and pictures before it.\n"
                 "Each must reach 4.5 : 1 (relative luminance); the worst place is printed.\n");
}

} // namespace

int main(int argc, char **argv)
{
    std::vector<std::string> args(argv + 1, argv + argc);
    if (args.empty() || args[0] == "--help" || args[0] == "-h") {
        usage(args.empty() ? stderr : stdout);
        return args.empty() ? 2 : 0;
    }
    std::vector<Screen> screens;
    if (args[0] == "--list" && args.size() == 2) {
        if (!readManifest(args[1], screens))
            return 1;
        for (const Screen &s : screens) {
            std::printf("%-8s group %2d: %zu objects, %zu texts\n", s.name.c_str(), s.group, s.objects.size(),
                        s.texts.size());
        }
        for (const ArtLine &a : artLines)
            std::printf("art %s: %zu shapes\n", a.file.c_str(), a.ids.size());
        return 0;
    }
    // The pause pages' layouts come from the pause archive of the game's
    // folder (DATA's parent), in the front end's pause mode.
    const bool pause = args[0] == "--pause";
    if (pause)
        args.erase(args.begin());
    if (args.empty()) {
        usage(stderr);
        return 2;
    }
    const bool texts = args[0] == "--texts", contrasts = args[0] == "--contrast";
    if ((args[0] != "--layouts" && !texts && !contrasts) || args.size() != 3) {
        usage(stderr);
        return 2;
    }
    if (!readManifest(args[1], screens))
        return 1;
    std::vector<Language> languages = {{"English", "cmn/fe/english.loc", {}}, {"German", "cmn/fe/german.loc", {}}};
    if (texts) {
        for (Language &l : languages) {
            const char *why = nullptr;
            if (!TOOL_readFile(args[2] + "/" + l.file, l.loc) || !TEXT_validateLoc(l.loc.data(), l.loc.size(), &why)) {
                std::fprintf(stderr, "femanifest: %s/%s: %s\n", args[2].c_str(), l.file, why ? why : "cannot read");
                return 1;
            }
        }
        for (int slot : {0, 2, 3}) {
            const std::string font = args[2] + "/feart/engfont" + std::to_string(slot) + ".ffn";
            if (!TOOL_readFile(font, fontData[slot]) || !(fonts[slot] = FONT_create(fontData[slot].data(), fontData[slot].size()))) {
                std::fprintf(stderr, "femanifest: cannot read the font %s\n", font.c_str());
                return 1;
            }
        }
    }
    FILESYS_init(0, 0, 0);
    const std::string base =
        "!" + (pause ? args[2] + "/beart" : texts || contrasts ? args[2] + "/feart" : args[2]) + "\\";
    // The game opens its pause archive from its own folder.
    if (pause && chdir((args[2] + "/..").c_str()) != 0) {
        std::fprintf(stderr, "femanifest: no folder above %s\n", args[2].c_str());
        return 1;
    }
    FERES_init(0, "", base.c_str(), "");
    FERES_initTemp(4 << 20);
    if (contrasts) {
        // The colour table of the front end (or of the in-match menus).
        FERES_setPath(0, ("!" + args[2] + "/feart\\").c_str());
        FER_loadPrefs();
        const int end = pause ? 1 : 0;
        for (int i = 0; i < FER_PREF_ENTRIES; i++)
            palette[i] = i < FER_getPrefColourCount(end) ? FER_getPrefColour(end, i) : 0xFF000000u;
        if (!FER_getPrefColourCount(end)) {
            std::fprintf(stderr, "femanifest: no colours in %s/feart/%s\n", args[2].c_str(),
                         pause ? "ferprfBE.txt" : "ferpref.txt");
            return 1;
        }
        FERES_setPath(0, base.c_str());
    }
    if (pause) {
        FE_initCore(1);
        FERES_openPauseArchive();
        if (!FERES_getPauseArchive()) {
            std::fprintf(stderr, "femanifest: no pause archive under %s\n", args[2].c_str());
            return 1;
        }
    }
    if (contrasts) {
        if (!pause) {
            std::vector<Record> unused;
            Screen page{"backgnd", 19, 0, {}, {}, {}, {}, {}};
            if (!loadRecords(page, unused, baseRecords)) {
                std::fprintf(stderr, "femanifest: no background page (backgnd) under %s\n", args[2].c_str());
                return 1;
            }
        }
    }
    for (const Screen &s : screens) {
        if (texts)
            checkTexts(s, languages);
        else if (contrasts)
            contrastScreen(s);
        else
            checkScreen(s);
    }
    if (!texts && !contrasts) {
        std::vector<std::string> dirs;
        for (const ArtLine &a : artLines) {
            checkArt(a);
            const size_t bar = a.file.find('|');
            if (bar != std::string::npos && std::find(dirs.begin(), dirs.end(), a.file.substr(0, bar)) == dirs.end())
                dirs.push_back(a.file.substr(0, bar));
        }
        for (const std::string &d : dirs)
            checkPlaces(d);
    }
    if (pause) {
        FERES_closePauseArchive();
        FE_purgeCore();
    }
    FERES_purge();
    for (FontRec *&f : fonts)
        if (f) {
            FONT_free(f);
            f = nullptr;
        }
    std::printf("femanifest: %zu screens, %d problems\n", screens.size(), problems);
    return problems ? 1 : 0;
}
