// A match-up reporting component for tests (built as the plugin
// mmreport_fake.so): every call is written with its arguments, one line a
// call, to the file the environment variable MMREPORT_FAKE_LOG names; the
// records named in MMREPORT_FAKE_FAIL ("start", "progress", "end", separated
// by commas) are answered with status 1 when sent. The product identifier
// is written only as its length.
#include "netplay/mmreport.h"

#include <unistd.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>

namespace {

// Hands its caller one table of functions that stand in for a reporting service and keep no state
// beyond the records they allocate. A record carries just its kind, an index into this array:
// createRecord sets it, and setText and send read it back to pick the word for the log. Text and
// statistics go straight to the log through say and are not stored.
const char *const kinds[] = {"start", "progress", "end"};

struct Record {
    int kind;
};

// Only the addresses matter, as distinct non-null handles; the values are never read.
int factoryObject, emitterObject;

void say(const char *format, ...)
{
    // Read anew on each call, and the file is closed again after each line, so a line can be read
    // as soon as the call returns.
    const char *path = std::getenv("MMREPORT_FAKE_LOG");
    if (!path || !*path)
        return;
    FILE *f = std::fopen(path, "a");
    if (!f)
        return;
    va_list ap;
    va_start(ap, format);
    std::vfprintf(f, format, ap);
    va_end(ap);
    std::fputc('\n', f);
    std::fclose(f);
}

bool fails(int kind)
{
    const char *names = std::getenv("MMREPORT_FAKE_FAIL");
    if (!names)
        return false;
    // Commas at both ends make whole names match: "start,end" becomes ",start,end,", which holds
    // ",end,", while "send" would not match. A space after a comma prevents a match.
    const std::string list = std::string(",") + names + ",";
    return list.find(std::string(",") + kinds[kind] + ",") != std::string::npos;
}

void *createFactory()
{
    say("factory");
    return &factoryObject;
}

void *createEmitter(void *)
{
    say("emitter");
    return &emitterObject;
}

int initEmitter(void *, const char *address, const char *target, int one, const char *gameId, const char *product,
                const char *context, const char *id, const char *token, const char *playerKey)
{
    say("init address=%s target=%s one=%d game=%s product=%zu context=%s id=%s token=%s key=%s", address, target, one,
        gameId, std::strlen(product), context, id, token, playerKey);
    return 0;
}

int writeToken(void *, char *out, int room)
{
    char token[64];
    std::snprintf(token, sizeof token, "TK%08lx%08lx%011lu", (unsigned long)getpid(), (unsigned long)std::time(nullptr),
                  (unsigned long)std::clock());
    // "TK" and the padded fields of 8, 8 and 11 make at least 29 characters, so this cuts off
    // whatever a wider value adds.
    token[29] = 0;
    std::snprintf(out, (size_t)room, "%s", token);
    say("token %s", out);
    return 0;
}

void *createRecord(void *, int kind)
{
    // Keeps later lookups in kinds within its three entries; a refused kind leaves no log line.
    if (kind < 0 || kind > 2)
        return nullptr;
    say("record %s", kinds[kind]);
    auto *r = new Record;
    r->kind = kind;
    return r;
}

int setText(void *record, const char *name, const char *value)
{
    say("text %s %s=%s", kinds[static_cast<Record *>(record)->kind], name, value);
    return 0;
}

int addStatistic(void *, const char *playerKey, const char *name, int value)
{
    say("stat %s %s %d", playerKey, name, value);
    return 0;
}

int send(void *, void *record)
{
    // The record stays allocated after sending, whatever the status; releaseRecord frees it.
    const int kind = static_cast<Record *>(record)->kind;
    const int status = fails(kind) ? 1 : 0;
    say("send %s status %d", kinds[kind], status);
    return status;
}

void releaseRecord(void *record) { delete static_cast<Record *>(record); }

void release(void *emitter, void *) { say("release%s", emitter ? "" : " (no emitter)"); }

// Filled by position, so the order must follow the members of MmReportApi.
const MmReportApi api = {MMREPORT_VERSION, createFactory, createEmitter, initEmitter, writeToken, createRecord,
                         setText,          addStatistic,  send,          releaseRecord, release};

} // namespace

extern "C" __attribute__((visibility("default"))) const MmReportApi *mmreport_entry() { return &api; }
