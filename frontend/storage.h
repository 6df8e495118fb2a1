// The storage-job sequencer: screens never write the user file themselves.
// They queue jobs (save one section of the user file, or load the saved
// settings) and the sequencer, stepped once per front-end tick, carries them
// out one after another: it asks before overwriting saved data, shows a
// progress box while writing, reports the outcome in a message box, tells the
// owner screen (FEMSG_STORAGEDONE) and calls the completion callback with the
// final status. In a network game every machine follows the host's answer
// and only the machine that owns the controls writes.
#pragma once

struct FEScreen;

typedef void (*STORAGE_Callback)(int result);

enum {
    FEMSG_STORAGEDONE = 34, // to the owner: p1 0 or the status, p2 0 saved, 1 declined, 2 no room, 22 format failed
    STORAGE_JOBS = 14,      // rows of the job table
    STORAGE_BOX = 9999,     // box id of the sequencer's boxes
    STORAGE_DECLINED = -18, // final status when the user declines to overwrite
};

// Job types.
enum {
    STORAGE_OPTIONS = 3,
    STORAGE_REWARDS = 4,
    STORAGE_TM_RECORD = 5,
    STORAGE_CUSTOM_CUPS = 7,
    STORAGE_HEADER = 8,
    STORAGE_DB_FIRST = 9, // 9..18: the database edit sections
    STORAGE_DB_LAST = 18,
    STORAGE_STAMP = 19,
    STORAGE_LOAD = 20,       // load the saved settings, after asking
    STORAGE_LOAD_QUIET = 21, // ... finishing quietly when there is no user file
};

// Arguments of FEMSG_STORAGEDONE.
enum { STORAGE_DONE_SAVED = 0, STORAGE_DONE_GIVEN_UP = 1, STORAGE_DONE_NO_ROOM = 2, STORAGE_DONE_FORMAT = 22 };

void STORAGE_reset();
// One step of the sequencer, once per front-end tick.
void STORAGE_step();
// Queues a save job (types 3..19) for the owner screen; the owner, callback
// and confirm flag (0: no question and no box at all) of the last call count
// for the whole queue. A job joins a running queue behind its jobs. Returns
// 1, or 0 (logged) for a full table, a type already queued, a type that is
// not a save job or a load queue running.
int STORAGE_addJob(FEScreen *owner, int type, STORAGE_Callback callback, int confirm);
// Queues a load job (type 20 settings, 21 quietly when no file exists) on an
// idle sequencer: 1, or 0 (logged).
int STORAGE_addLoadJob(FEScreen *owner, int type, STORAGE_Callback callback);
// The answer callback of the sequencer's question boxes.
void STORAGE_onAnswer(int code);
void STORAGE_closeProgress();

// The sequencer as it stands (tests, the debugger).
int STORAGE_getState();
int STORAGE_getJobCount();
int STORAGE_getStatus();

// The user-file layer as the sequencer sees it. The game uses FEIO; tests
// script it. Statuses as FEIO_getStatus: 1 ok, -3, -4, -6 no room, -7
// missing, -10 unformatted, -13 device error.
struct StorageIo {
    int (*resetStatus)(int device); // the status, reset to 1 when storage is available
    int (*getStatus)();
    int (*isBusy)();
    int (*format)(int device); // status
    int (*fileExists)();       // the user file exists
    int (*loadSettings)(int mask);
    void (*write)(int type);   // the type's writer; its outcome in the status
    int (*hasData)(int type);  // 1 when the type's section holds saved data
};
// Null: the user-file layer.
void STORAGE_setIo(const StorageIo *io);
