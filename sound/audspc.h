// Speech: the commentary's recorded lines and the teams' and players' names,
// queued on one sound stream through the stream request manager, with the
// crowd lowered (the duck) while the commentator speaks.
//
// The speech folder is "data\audio\spc\" + the language's code + "\" (the
// plain "data\audio\spc\" when a file is missing there). It holds:
//   speech.inf   +16 u32 speech kind, +20 u16 line entries n, +24 n u32
//                entries (low 24 bits the line's first take, high 8 bits its
//                kind: 0 a plain line, 5 a line followed by the two teams'
//                names), then the takes' positions, 3 bytes big-endian each:
//                a take starts at position x 32 in speech.str;
//   speech.str, teams.str, players.str   the recordings (stream files);
//   audspc.big   "teams.off" and "players.off": u32 count, u32 values per
//                entry w, count u32 ids, count x w u32 byte offsets into
//                teams.str or players.str (-1: none).
// All numbers little-endian unless said.
#pragma once

#include <cstddef>
#include <cstdint>

enum { AUDSPC_OFF = 0, AUDSPC_IDLE = 1, AUDSPC_SPEAKING = 2 };
enum { AUDSPC_ITEMS = 8, AUDSPC_BUFFER = 0x40000 };
enum { AUDSPC_KIND_PLAIN = 0, AUDSPC_KIND_TEAMS = 5 };

// speech.inf, checked: every line's takes inside the position table, every
// position inside speech.str.
struct AudspcInfo {
    uint32_t speechKind;
    int lines;               // line entries n
    const uint8_t *entries;  // n u32
    int positions;           // takes in the position table
    const uint8_t *table;    // 3 bytes each
};
// 1 when the image of size bytes is a sound table for a speech.str of
// streamBytes bytes (filled into *out), else 0.
int AUDSPC_parseInfo(const uint8_t *image, size_t size, int64_t streamBytes, AudspcInfo *out);
// Takes of a line (0 for the last entry and lines past the table), its
// first take, its kind, and the byte position of a take in speech.str.
int AUDSPC_infoTakes(const AudspcInfo *info, int line);
int AUDSPC_infoFirstTake(const AudspcInfo *info, int line);
int AUDSPC_infoKind(const AudspcInfo *info, int line);
uint32_t AUDSPC_infoPosition(const AudspcInfo *info, int take);

// An offset table ("teams.off", "players.off"), checked: at least minWidth
// values per entry and every byte of the table inside the image.
struct AudspcOffsets {
    uint32_t count;
    uint32_t width;
    const uint8_t *ids;
    const uint8_t *values;
};
int AUDSPC_parseOffsets(const uint8_t *image, size_t size, uint32_t minWidth, AudspcOffsets *out);
// The index of an id, or -1; value k of an entry (-1 when none).
int AUDSPC_findId(const AudspcOffsets *table, uint32_t id);
int32_t AUDSPC_offsetValue(const AudspcOffsets *table, int index, uint32_t k);

// Match start: opens the speech stream and loads speech.inf (when SPEECH
// is on and the library runs). The bundle is not read.
void AUDSPC_init(void *bundle);
// Match enter: the names of the match's teams and players out of
// audspc.big.
void AUDSPC_load(int flags);
void AUDSPC_free();
int AUDSPC_isLoaded();
// The speech kind of the loaded recording.
int AUDSPC_getSpeechKind();
int AUDSPC_getTakeCount(int line);
// Queues take (0..255) of line. Modes: 0 only when nothing is outstanding,
// 1 behind what is there, 2 at once (cancels what is outstanding and
// stops the stream). 1 when queued.
int AUDSPC_playLine(int line, int take, int mode);
// Queues a player's name, row 0 (plain) or 1 (excited), only when nothing
// is outstanding. 1 when queued.
int AUDSPC_playName(int playerId, int row);
// Requests outstanding on the speech stream.
int AUDSPC_isBusy();
// Milliseconds played of the item playing, else 0.
int AUDSPC_getPlayTime();
void AUDSPC_stop();
void AUDSPC_pause();
void AUDSPC_resume();
// The commentary's duck: attack and release in 1/60 s, the duck and the
// speech's boost in percent.
void AUDSPC_setDuck(int duckIn, int duckPercent, int boost, int duckOut);
// The speech volume: the commentary category's with the boost, at most 127.
int AUDSPC_volume();
void AUDSPC_applyVolume();
void AUDSPC_update();
int AUDSPC_state();
