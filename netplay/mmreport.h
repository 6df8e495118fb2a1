// The match-up client's reporting component, loaded by the game as an
// optional plugin: a shared library named by the setting "MATCHUP_REPORTER"
// that exports one C function, MMREPORT_ENTRY, answering a table of
// functions. Only strings and integers cross it; the objects it hands out
// are opaque handles the game gives back. A plugin that cannot be loaded,
// lacks the entry or answers nothing leaves the game without reports.
#pragma once

#ifdef __cplusplus
extern "C" {
#endif

#define MMREPORT_ENTRY "mmreport_entry"
#define MMREPORT_VERSION 1

// The records a match sends.
enum { MMREPORT_START = 0, MMREPORT_PROGRESS = 1, MMREPORT_END = 2 };

typedef struct MmReportApi {
    int version; // MMREPORT_VERSION
    // The factory of everything else (null: none).
    void *(*createFactory)(void);
    // An emitter, then its set-up with the service's address and target,
    // the fixed value 1, the game id text, the product identifier, the
    // service's context and id, the match token and the player key: 0 when
    // it is usable.
    void *(*createEmitter)(void *factory);
    int (*initEmitter)(void *emitter, const char *address, const char *target, int one, const char *gameId,
                       const char *product, const char *context, const char *id, const char *token,
                       const char *playerKey);
    // The match token (a text of 29 characters) into out (room bytes): 0
    // when written.
    int (*writeToken)(void *factory, char *out, int room);
    // A start, progress or end record (null: none), its named texts and, in
    // the end record, a player's statistics.
    void *(*createRecord)(void *factory, int kind);
    int (*setText)(void *record, const char *name, const char *value);
    int (*addStatistic)(void *record, const char *playerKey, const char *name, int value);
    // Sends the record: its status, 0 when sent.
    int (*send)(void *emitter, void *record);
    void (*releaseRecord)(void *record);
    // Releases the emitter (may be null) and the factory.
    void (*release)(void *emitter, void *factory);
} MmReportApi;

typedef const MmReportApi *(*MmReportEntry)(void);

#ifdef __cplusplus
}
#endif
