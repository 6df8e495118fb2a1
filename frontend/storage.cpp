// The storage-job sequencer.
#include "frontend/storage.h"

#include <cstring>

#include "cmn/mem.h"
#include "cmn/print.h"
#include "cmn/wstr.h"
#include "data/feio.h"
#include "data/text.h"
#include "frontend/framework/fe.h"
#include "frontend/framework/feobj.h"
#include "frontend/framework/fescreen.h"
#include "frontend/framework/feutil.h"
#include "frontend/msgbox.h"
#include "frontend/widgets/fewidgets.h"
#include "frontend/fenet.h"
#include "netplay/netplay.h"
#include "shell/options.h"
#include "shell/pads.h"

namespace {

// Runs save, load and format work as one state machine that STORAGE_step advances. Adding a job
// fills the queue in seq and sets a first state; the step functions then check the device, open
// boxes and reach the storage through the StorageIo table. A question parks the machine until
// STORAGE_onAnswer chooses the next state from seq.mode. Results and refusals end in finish, which
// tidies the queue before it calls back. A format grows out of a failed save and, when it
// succeeds, leads back to the start of that save.
constexpr int DEVICE = 0;
constexpr int FENET_SHARE = 18;       // share a block from the host
constexpr int WRITE_TICKS = 100;      // FE ticks a queue's writes last at least
constexpr int LOAD_TICKS = 100;
constexpr int FORMAT_DONE_TICKS = 100; // the "formatted" box closes itself
// 254 is 0xFE: bits 1 to 7 are set and bit 0 is clear.
constexpr int LOAD_MASK = 254;         // every section but the game directory

enum Status { OK = 1, ERR_3 = -3, ERR_4 = -4, NO_ROOM = -6, MISSING = -7, UNFORMATTED = -10, DEVICE_ERROR = -13 };

// Texts.
enum {
    TXT_SAVING = 1177,
    TXT_LOADING = 54,
    TXT_FORMATTING = 1158,
    TXT_OVERWRITE = 7628,
    TXT_OVERWRITE_DB_MAIN = 7741,
    TXT_OVERWRITE_DB = 7739,
    TXT_LOAD_QUESTION = 1268,
    TXT_DEVICE = 1260,
    TXT_FAILURE = 1086,
    TXT_WRITE_FAILED = 1266,
    TXT_LOAD_FAILED = 1267,
    TXT_UNFORMATTED1 = 1031,
    TXT_UNFORMATTED2 = 1210,
    TXT_NO_ROOM = 1068,
    TXT_NOTHING_SAVED = 6666,
    TXT_FORMATTED = 1162,
    TXT_FORMAT_FAILED = 1078,
    TXT_SAVED = 1178,
    TXT_SAVED_TEAMS = 1182,
    TXT_SAVED_DB = 1154,
};

// Box kinds.
enum { KIND_OK = 0, KIND_YES_NO = 5, KIND_TIMED = 6, KIND_QUESTION = 8, KIND_PROGRESS = 9, KIND_RETRY = 10 };

// Answer modes of the open question.
enum { ASK_OVERWRITE = 0, ASK_FORMAT = 3, ASK_RETRY = 4, ASK_FORMATTED = 5, ASK_LOAD = 7 };

// ---- the job rows: each type's writer and the reader that tells whether
// its section already holds saved data.
struct JobRow {
    int type;
    int (*write)(void *context);
    uint8_t *(*read)(void *context);
    int dbFlag; // the database section's flag (types 9..18), else 0
    int doneText;
};

// A row needs either a nonzero dbFlag or both function pointers, because feioWrite and feioHasData
// call the pointers unchecked when the flag is 0.
const JobRow jobRows[] = {
    {STORAGE_OPTIONS, FEIO_writeOptions, FEIO_readOptions, 0, TXT_SAVED},
    {STORAGE_REWARDS, FEIO_writeRewards, FEIO_readRewards, 0, TXT_SAVED},
    {STORAGE_TM_RECORD, FEIO_writeTmRecord, FEIO_readTmRecord, 0, TXT_SAVED},
    {STORAGE_CUSTOM_CUPS, FEIO_writeCustomCups, FEIO_readCustomCups, 0, TXT_SAVED},
    {STORAGE_HEADER, FEIO_writeHeader, FEIO_readHeader, 0, TXT_SAVED_TEAMS},
    {9, nullptr, nullptr, 0x001, TXT_SAVED_DB},
    {10, nullptr, nullptr, 0x002, TXT_SAVED_DB},
    {11, nullptr, nullptr, 0x004, TXT_SAVED_DB},
    {12, nullptr, nullptr, 0x008, TXT_SAVED_DB},
    {13, nullptr, nullptr, 0x200, TXT_SAVED_DB},
    {14, nullptr, nullptr, 0x080, TXT_SAVED_DB},
    {15, nullptr, nullptr, 0x010, TXT_SAVED_DB},
    {16, nullptr, nullptr, 0x020, TXT_SAVED_DB},
    {17, nullptr, nullptr, 0x040, TXT_SAVED_DB},
    {18, nullptr, nullptr, 0x100, TXT_SAVED_DB},
    {STORAGE_STAMP, FEIO_writeStamp, FEIO_readStamp, 0, TXT_SAVED},
};

// Null for a type without a row, which is how STORAGE_addJob recognises and refuses it.
const JobRow *findRow(int type)
{
    for (const JobRow &r : jobRows)
        if (r.type == type)
            return &r;
    return nullptr;
}

// ---- the user-file layer
int feioReset(int device)
{
    FEIO_resetStatus(device);
    return FEIO_getStatus();
}
int feioFormat(int device)
{
    FEIO_formatStorage(device);
    return FEIO_getStatus();
}
int feioExists() { return FEIO_fileExists(nullptr, FEIO_getProfileFileName()); }
int feioLoad(int mask) { return FEIO_loadSettings(nullptr, mask); }
void feioWrite(int type)
{
    const JobRow *r = findRow(type);
    if (!r)
        return;
    if (r->dbFlag)
        FEIO_writeDbSection(nullptr, r->dbFlag);
    else
        r->write(nullptr);
}
int feioHasData(int type)
{
    const JobRow *r = findRow(type);
    if (!r)
        return 0;
    // The reader's status is of no account: the next state reads it afresh.
    uint8_t *block = r->dbFlag ? FEIO_readDbSection(nullptr, r->dbFlag) : r->read(nullptr);
    if (!block)
        return 0;
    // The reader hands over an allocated block; its presence is the whole answer, so it is freed
    // at once.
    MEM_free(block);
    return 1;
}

// Filled by position, so the order must match the members of StorageIo.
const StorageIo feioLayer = {feioReset, FEIO_getStatus, FEIO_isStorageBusy, feioFormat,
                             feioExists, feioLoad,      feioWrite,          feioHasData};

// ---- the sequencer
struct Sequencer {
    const StorageIo *io = &feioLayer;
    // The owner: the screen record and the instance living in it when the
    // job was queued; a screen that has gone hears nothing.
    FEScreen *owner;
    uint32_t ownerSerial;
    // A copy, so a dropped result can still be reported by name when the screen record holds
    // something else.
    char ownerName[FE_LIVE_NAME + 1];
    STORAGE_Callback callback;
    int confirm;
    int jobs[STORAGE_JOBS];
    int count;
    // The job being written; it moves on after each write, failed ones included.
    int index;
    int loopEnd; // the job count when the writes ended: later jobs run next
    // 0 is idle, 1 to 15 belong to saving, 16 to 23 to loading and 25 to 28 to formatting. 2, 6,
    // 15 and 17 wait for the answer of a box.
    int state;
    int status;
    // Tells STORAGE_onAnswer which question its code belongs to.
    int mode;
    // Chooses the text for -3 and -4: 0 blames the device, 1 the write, load or format itself.
    int writePhase;
    int progressOpen;
    // The FE tick before which a success is not yet accepted, so the progress box stays up for a
    // while.
    int deadline;
    int doneText;
    // Set for a load that ends without a word when there is no file.
    int quiet;
    int loading;
};

Sequencer seq;

bool networkGame() { return NETPLAY_service(NETPLAY_OP_IS_RUNNING, nullptr, 0) != 0; }

// The stored pointer is only compared, not followed, as its record may have been reused. The
// serial tells a new instance in the same record from the old one, and a screen that is leaving
// counts as gone.
FEScreen *liveOwner()
{
    if (!seq.owner)
        return nullptr;
    for (int i = 0; i < FE_getScreenDepth(); i++) {
        FEScreen *s = FE_getStackedScreen(i);
        if (s == seq.owner && s->serial == seq.ownerSerial && !(s->busy & FE_SCREEN_LEAVING))
            return s;
    }
    return nullptr;
}

void setOwner(FEScreen *owner)
{
    seq.owner = owner;
    seq.ownerSerial = owner ? owner->serial : 0;
    FEUTIL_copyName(seq.ownerName, owner ? owner->name : "", FE_LIVE_NAME);
}

void tellOwner(int value, int argument)
{
    if (FEScreen *s = liveOwner())
        FE_callScreenProc(s, FEMSG_STORAGEDONE, value, argument);
    else if (seq.owner)
        PRINT_print(PRINT_GENERAL, "STORAGE: the screen \"%s\" has gone; its storage result (%d, %d) is dropped\n",
                    seq.ownerName, value, argument);
}

// The queue ends: emptied and idle, the callback told. Jobs that joined
// after the writes had ended start a queue of their own.
void finish()
{
    // With three jobs and loopEnd 2, one is late: it moves to slot 0 and state 1 starts it. With
    // loopEnd 0, as after a declined overwrite, nothing is late and the whole queue is dropped.
    const int late = seq.loopEnd > 0 && seq.count > seq.loopEnd ? seq.count - seq.loopEnd : 0;
    STORAGE_Callback callback = seq.callback;
    const int status = seq.status;
    // The ranges can overlap, for instance with loopEnd 1 and three late jobs, so memcpy would not
    // do.
    if (late > 0)
        std::memmove(seq.jobs, seq.jobs + seq.loopEnd, sizeof(int) * (size_t)late);
    seq.count = late;
    seq.index = 0;
    seq.loopEnd = 0;
    seq.state = late > 0 ? 1 : 0;
    seq.writePhase = 0;
    seq.quiet = 0;
    seq.loading = 0;
    // Comes last, from copies taken above, so the callback can queue a new job without its state
    // being wiped here.
    if (callback)
        callback(status);
}

// Texts of a box: one text, two joined by a line break, or the device text
// with the device's label.
void boxText(char16_t *out, size_t capacity, int text1, int text2)
{
    if (text1 == TXT_DEVICE) {
        const WSTR_Arg label = WSTR_txt(FEIO_getDeviceLabel(DEVICE));
        WSTR_format(out, capacity, TEXT_get(TXT_DEVICE), &label, 1);
        return;
    }
    WSTR_strcpy(out, capacity, TEXT_get(text1));
    if (text2) {
        const int n = WSTR_strlen(out);
        // Needs room for the line break and a terminator; when the first text fills the buffer,
        // the second is left out.
        if ((size_t)n + 1 < capacity) {
            out[n] = u'\n';
            WSTR_strcpy(out + n + 1, capacity - (size_t)n - 1, TEXT_get(text2));
        }
    }
}

void openBox(int text1, int text2, int kind, int value, MSGBOX_Callback callback)
{
    char16_t text[MSGBOX_LINES * (MSGBOX_LINE_CHARS + 1)];
    boxText(text, sizeof text / sizeof text[0], text1, text2);
    // Replaced for each box, with null too, so a box that only tells does not keep the handler of
    // the question before it.
    MSGBOX_setCallback(callback);
    MSGBOX_openText(liveOwner(), text, kind, value, STORAGE_BOX, nullptr, 0);
}

// A box that only tells (never with the confirm flag off).
void tell(int text1, int text2 = 0)
{
    if (seq.confirm)
        openBox(text1, text2, KIND_OK, 0, nullptr);
}

// A question answered through STORAGE_onAnswer; with the confirm flag off
// nobody is asked and the answer is no.
void ask(int text1, int text2, int kind, int mode, int next)
{
    // Both are set before the answer can come: with the confirm flag off, STORAGE_onAnswer runs
    // inside this call and replaces the state.
    seq.mode = mode;
    seq.state = next;
    if (!seq.confirm) {
        STORAGE_onAnswer(MSGBOX_NO);
        return;
    }
    openBox(text1, text2, kind, 0, STORAGE_onAnswer);
}

void openProgress(int text)
{
    // progressOpen then stays 0, and STORAGE_closeProgress leaves other boxes alone.
    if (!seq.confirm)
        return;
    openBox(text, 0, KIND_PROGRESS, 0, nullptr);
    seq.progressOpen = 1;
}

// The status, read once more when it says -4.
int readStatus()
{
    int status = seq.io->resetStatus(DEVICE);
    // One more try; a second -4 is returned as it stands.
    if (status == ERR_4)
        status = seq.io->resetStatus(DEVICE);
    return status;
}

int overwriteText(int type)
{
    if (type == 9 || type == 10)
        return TXT_OVERWRITE_DB_MAIN;
    if (type >= STORAGE_DB_FIRST && type <= STORAGE_DB_LAST)
        return TXT_OVERWRITE_DB;
    return TXT_OVERWRITE;
}

// Whether this machine writes: in a network game only the one that owns
// the controls.
bool writesHere()
{
    if (!networkGame())
        return true;
    return NETPLAY_service(NETPLAY_OP_MACHINE, nullptr, 0) == PADS_service(PADS_OP_GET_FOCUS, nullptr, 0);
}

// ---- save queue
void saveResult()
{
    switch (seq.status) {
    case OK:
        FEIO_setProfileExists(1);
        FEIO_setOptionsSaved(1);
        FEIO_setProfileSaved(1);
        // The owner is told before finish, whose callback may queue a job and so replace the
        // owner.
        tell(seq.doneText);
        tellOwner(0, STORAGE_DONE_SAVED);
        finish();
        break;
    case NO_ROOM:
        tell(TXT_NO_ROOM);
        tellOwner(0, STORAGE_DONE_NO_ROOM);
        finish();
        break;
    case UNFORMATTED:
        ask(TXT_UNFORMATTED1, TXT_UNFORMATTED2, KIND_QUESTION, ASK_FORMAT, 15);
        break;
    case DEVICE_ERROR:
        ask(TXT_DEVICE, 0, KIND_RETRY, ASK_RETRY, 15);
        break;
    case ERR_4:
    case ERR_3:
        // The same codes get the device text when the first check failed and the write text once
        // writing was under way.
        if (seq.writePhase)
            ask(TXT_FAILURE, TXT_WRITE_FAILED, KIND_RETRY, ASK_RETRY, 15);
        else
            ask(TXT_DEVICE, 0, KIND_RETRY, ASK_RETRY, 15);
        break;
    default:
        ask(TXT_WRITE_FAILED, 0, KIND_RETRY, ASK_RETRY, 15);
        break;
    }
}

void stepSave()
{
    switch (seq.state) {
    case 1: {
        // A retry and a finished format come back here, so the queue starts over from its first
        // job, including jobs already written.
        seq.index = 0;
        seq.loopEnd = 0;
        seq.status = readStatus();
        if (seq.status == OK) {
            // Only the first job is checked, so the overwrite question is asked at most once for
            // each pass over the queue.
            int exists = seq.count > 0 && seq.io->hasData(seq.jobs[0]) ? 1 : 0;
            // The host's finding replaces the local one, so the machines take the same branch even
            // if their own files differ.
            if (networkGame())
                FENET_service(FENET_SHARE, &exists, (int)sizeof exists);
            // With the confirm flag off, ask would answer no and give the queue up; skipping it
            // lets a silent save write over the old data.
            if (exists && seq.confirm)
                ask(overwriteText(seq.jobs[0]), 0, KIND_QUESTION, ASK_OVERWRITE, 2);
            else
                seq.state = 3;
        } else if (seq.status == UNFORMATTED) {
            // State 4 reads the status again; if the device is still unformatted, state 14 offers
            // to format it.
            seq.state = 4;
        } else {
            if (seq.status == ERR_3)
                seq.writePhase = 0;
            seq.state = 14;
        }
        break;
    }
    case 3:
    case 4:
    case 10:
        // Set before the check, so a -3 or -4 from here on is reported as a failed write.
        seq.writePhase = 1;
        seq.status = readStatus();
        if (seq.status == OK) {
            openProgress(TXT_SAVING);
            seq.state = 11;
        } else {
            seq.state = 14;
        }
        break;
    case 11:
        // Leaves one step between opening the progress box and writing.
        seq.state = 12;
        break;
    case 12:
        // A machine that does not write still goes through the wait and the count below, so its
        // queue ends too.
        if (seq.index < seq.count && writesHere())
            seq.io->write(seq.jobs[seq.index]);
        // The minimum time is shared out: four jobs get 25 ticks each, three get 33. The count is
        // read anew for each job, so one that joins meanwhile shortens the remaining shares.
        seq.deadline = FE_getTicks() + WRITE_TICKS / (seq.count > 0 ? seq.count : 1);
        seq.state = 13;
        break;
    case 13: {
        if (seq.io->isBusy())
            break;
        const int status = seq.io->getStatus();
        // Only a success waits for the deadline; an error goes on at once.
        if (status == OK && FE_getTicks() < seq.deadline)
            break;
        seq.status = status;
        seq.index++;
        // Reads the current count, so a job added during the writes still runs in this queue. The
        // first error ends the writes.
        if (seq.index < seq.count && status == OK) {
            seq.state = 11;
        } else {
            STORAGE_closeProgress();
            seq.loopEnd = seq.count;
            seq.state = 14;
        }
        break;
    }
    case 14:
        // A failed status check gets here without any write having set loopEnd. Fixing it now
        // makes jobs that join while a result box is open count as late, so finish keeps them.
        if (!seq.loopEnd)
            seq.loopEnd = seq.count;
        saveResult();
        break;
    default:
        break; // 2, 5..9, 15: waiting for an answer
    }
}

// ---- load queue
void loadResult()
{
    switch (seq.status) {
    case OK:
        // The loaded settings may carry another language, so the title and the text objects on the
        // owner's screen are made to fetch their texts again.
        if (FEScreen *s = liveOwner()) {
            if (FEObject *title = FEOBJ_find(s, FEUTIL_strToId("TITL")))
                FEOBJ_send(title, FETITLE_MSG_LANGUAGE, 0, OPTIONS_getLanguage(OPTIONS_getCurrent()));
            for (FEObject *o = s->first; o; o = o->next)
                if (o->type == FEOBJ_TYPE_TEXT)
                    FEOBJ_send(o, FETEXT_MSG_RELOAD, 0, 0);
        }
        finish();
        FE_setRefreshFlag();
        return;
    case DEVICE_ERROR:
        tell(TXT_DEVICE);
        break;
    case UNFORMATTED:
    case MISSING:
        tell(TXT_NOTHING_SAVED);
        break;
    case ERR_4:
    case ERR_3:
        if (seq.writePhase)
            tell(TXT_FAILURE, TXT_LOAD_FAILED);
        else
            tell(TXT_DEVICE);
        break;
    default:
        tell(TXT_LOAD_FAILED);
        break;
    }
    // A failed load offers no retry. The callback gets the status; the owner's screen is sent no
    // message of its own.
    finish();
}

void stepLoad()
{
    switch (seq.state) {
    case 16:
        seq.status = readStatus();
        if (seq.status == OK) {
            if (seq.io->fileExists()) {
                seq.writePhase = 1;
                ask(TXT_LOAD_QUESTION, 0, KIND_YES_NO, ASK_LOAD, 17);
            } else if (seq.quiet) {
                // The status is still OK here, so the callback of a quiet load gets OK when no
                // file exists, where a normal load gets MISSING.
                finish();
            } else {
                seq.status = MISSING;
                seq.state = 23;
            }
        } else {
            seq.state = 23;
        }
        break;
    case 18:
        // Read again, as the device may have changed while the question was open.
        seq.status = readStatus();
        if (seq.status == OK) {
            openProgress(TXT_LOADING);
            seq.state = 19;
        } else {
            seq.state = 23;
        }
        break;
    case 19:
        seq.state = 20;
        break;
    case 20:
        // The status comes back from the call itself, so state 21 waits for the deadline alone and
        // not for isBusy as a save does.
        seq.status = seq.io->loadSettings(LOAD_MASK);
        seq.deadline = FE_getTicks() + LOAD_TICKS;
        seq.state = 21;
        break;
    case 21:
        if (seq.status == OK && FE_getTicks() < seq.deadline)
            break;
        STORAGE_closeProgress();
        seq.state = 22;
        break;
    case 22:
        seq.state = 23;
        break;
    case 23:
        loadResult();
        break;
    default:
        break; // 17: waiting for the answer
    }
}

// ---- formatting
void formatFailed(int text1, int text2)
{
    tell(text1, text2);
    // Passes the status as the value, where the save results pass 0; there is no retry either.
    tellOwner(seq.status, STORAGE_DONE_FORMAT);
    finish();
}

void stepFormat()
{
    switch (seq.state) {
    case 25: {
        const int status = readStatus();
        seq.status = status;
        // Unformatted is the expected status here and no reason to stop. Any other error skips the
        // format and goes straight to the result state.
        if (status == OK || status == UNFORMATTED) {
            openProgress(TXT_FORMATTING);
            seq.state = 26;
        } else {
            seq.state = 28;
        }
        break;
    }
    case 26:
        seq.state = 27;
        break;
    case 27:
        seq.io->format(DEVICE);
        seq.state = 28;
        break;
    case 28:
        // The status counts only once the device has stopped working, so the progress box stays
        // open until then.
        if (seq.io->isBusy())
            break;
        STORAGE_closeProgress();
        seq.status = seq.io->getStatus();
        switch (seq.status) {
        case OK:
            // The formatted box closes itself; then the queue runs again
            // from its first job.
            seq.mode = ASK_FORMATTED;
            // stepSave does nothing in state 6, so the queue rests until the timed box calls
            // STORAGE_onAnswer.
            seq.state = 6;
            openBox(TXT_FORMATTED, 0, KIND_TIMED, FORMAT_DONE_TICKS, STORAGE_onAnswer);
            break;
        case DEVICE_ERROR:
            formatFailed(TXT_DEVICE, 0);
            break;
        case ERR_4:
        case ERR_3:
            if (seq.writePhase)
                formatFailed(TXT_FAILURE, TXT_FORMAT_FAILED);
            else
                formatFailed(TXT_DEVICE, 0);
            break;
        default:
            formatFailed(TXT_FORMAT_FAILED, 0);
            break;
        }
        break;
    default:
        break;
    }
}

// The answer of a no: the owner hears the queue was given up.
void giveUp(int status)
{
    seq.status = status;
    tellOwner(0, STORAGE_DONE_GIVEN_UP);
    finish();
}

int appendable(int type, bool load)
{
    // Keeps the write into seq.jobs within the table. Late jobs share the same table and count
    // too.
    if (seq.count >= STORAGE_JOBS) {
        PRINT_print(PRINT_GENERAL, "STORAGE: the job table is full; job %d refused\n", type);
        return 0;
    }
    if (!load && seq.loading) {
        PRINT_print(PRINT_GENERAL, "STORAGE: a load is running; job %d refused\n", type);
        return 0;
    }
    if (load && seq.count > 0) {
        PRINT_print(PRINT_GENERAL, "STORAGE: jobs are running; load job %d refused\n", type);
        return 0;
    }
    // Jobs already written stay in the table until finish, so the same type is refused until then
    // as well.
    for (int i = 0; i < seq.count; i++)
        if (seq.jobs[i] == type) {
            PRINT_print(PRINT_GENERAL, "STORAGE: job %d is queued already\n", type);
            return 0;
        }
    return 1;
}

} // namespace

void STORAGE_reset()
{
    // Saved across the reset, since a fresh Sequencer would bring back feioLayer in place of a
    // layer set by STORAGE_setIo.
    const StorageIo *io = seq.io;
    seq = Sequencer{};
    seq.io = io;
}

// Null brings back the built-in layer. The pointer is kept, so the table must live as long as it
// is in use.
void STORAGE_setIo(const StorageIo *io) { seq.io = io ? io : &feioLayer; }

int STORAGE_addJob(FEScreen *owner, int type, STORAGE_Callback callback, int confirm)
{
    const JobRow *row = findRow(type);
    if (!row) {
        PRINT_print(PRINT_GENERAL, "STORAGE: %d is not a save job\n", type);
        return 0;
    }
    if (!appendable(type, false))
        return 0;
    // Owner, callback, confirm flag and closing text are held once for the whole queue, so the job
    // added last decides them.
    setOwner(owner);
    seq.callback = callback;
    seq.confirm = confirm;
    seq.jobs[seq.count++] = type;
    seq.doneText = row->doneText;
    // Only an idle machine is started. Otherwise the running writes pick the job up, or finish
    // starts it as a late one.
    if (seq.state == 0) {
        seq.index = 0;
        seq.writePhase = 0;
        seq.state = 1;
    }
    return 1;
}

int STORAGE_addLoadJob(FEScreen *owner, int type, STORAGE_Callback callback)
{
    if (type != STORAGE_LOAD && type != STORAGE_LOAD_QUIET) {
        PRINT_print(PRINT_GENERAL, "STORAGE: %d is not a load job\n", type);
        return 0;
    }
    // A load needs an empty table and an idle machine; it does not wait behind saves.
    if (!appendable(type, true) || seq.state != 0)
        return 0;
    setOwner(owner);
    seq.callback = callback;
    // Set for quiet loads too: with the flag off, the load question would be answered no and the
    // load given up.
    seq.confirm = 1;
    seq.jobs[seq.count++] = type;
    seq.index = 0;
    seq.loading = 1;
    seq.quiet = type == STORAGE_LOAD_QUIET;
    seq.writePhase = 0;
    seq.state = 16;
    return 1;
}

void STORAGE_step()
{
    // Handles one state for each call and does nothing while idle, so the caller must keep calling
    // it for a queue to end.
    if (seq.state >= 1 && seq.state <= 15)
        stepSave();
    else if (seq.state >= 16 && seq.state <= 23)
        stepLoad();
    else if (seq.state >= 25 && seq.state <= 28)
        stepFormat();
}

void STORAGE_onAnswer(int code)
{
    // Cleared before the branches run, because giveUp can reach a callback that opens a box with a
    // handler of its own.
    MSGBOX_setCallback(nullptr);
    // Any code but yes counts as a no for the questions below.
    const bool yes = code == MSGBOX_YES;
    switch (seq.mode) {
    case ASK_OVERWRITE:
        if (yes)
            seq.state = 10;
        else
            giveUp(STORAGE_DECLINED);
        break;
    case ASK_FORMAT:
        if (yes)
            seq.state = 25;
        else
            giveUp(seq.status);
        break;
    case ASK_RETRY:
        if (yes)
            seq.state = 1;
        else
            giveUp(seq.status);
        break;
    case ASK_FORMATTED:
        // The code does not matter here: the box only announced the format, and the save starts
        // again from its first job.
        seq.state = 1;
        break;
    case ASK_LOAD:
        if (yes)
            seq.state = 18;
        else
            giveUp(seq.status);
        break;
    default:
        break;
    }
}

void STORAGE_closeProgress()
{
    // Result states call this without knowing whether a box was opened, so only one opened by
    // openProgress is closed.
    if (!seq.progressOpen)
        return;
    seq.progressOpen = 0;
    MSGBOX_close();
}

int STORAGE_getState() { return seq.state; }
int STORAGE_getJobCount() { return seq.count; }
int STORAGE_getStatus() { return seq.status; }
