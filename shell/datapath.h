// Data paths, file access and start-up messages.
//
// Every data file is named relative to two base directories: the install
// directory (the executable's directory unless the configuration names
// another) and the disc directory (the current directory at start-up, or the
// "CD DRIVE" value). A relative name is looked for in the install directory
// first, then in the disc directory; a name that begins with "!" is a full
// path used as it stands. Names are the program's Windows-style names.
// Resolved paths hold at most DATAPATH_SIZE - 1 characters: a longer one is
// refused (the call fails), never cut.
//
// The layer also reads the user's locale (from the environment's LC_ALL,
// LC_MESSAGES or LANG) and the language choice into configuration values,
// shows the program's message boxes and the start-up messages, and prints
// the loading checkpoints.
#pragma once

#include <cstddef>

enum {
    DATAPATH_SIZE = 256,
    DATAPATH_ASYNCSLOTS = 8,
    DATAPATH_LANGUAGES = 14,
};

// Message-box button sets and kinds (GAME_messageBox).
enum {
    GAME_BOX_ABORTRETRYIGNORE = 0,
    GAME_BOX_OK = 1,
    GAME_BOX_OKCANCEL = 2,
    GAME_BOX_RETRYCANCEL = 3,
    GAME_BOX_YESNO = 4,
    GAME_BOX_YESNOCANCEL = 5,
};
enum {
    GAME_BOX_KIND_ANSWER = 0,   // return the answer
    GAME_BOX_KIND_FATAL = 1,    // end the program after the box
    GAME_BOX_KIND_CANCELENDS = 2,
    GAME_BOX_KIND_ABORTENDS = 3,
    GAME_BOX_KIND_NOENDS = 4,
};
// Answers.
enum {
    GAME_ANSWER_ABORT = 0,
    GAME_ANSWER_RETRY = 1,
    GAME_ANSWER_IGNORE = 2,
    GAME_ANSWER_OK = 3,
    GAME_ANSWER_CANCEL = 4,
    GAME_ANSWER_YES = 5,
    GAME_ANSWER_NO = 6,
};
// The status of a program that a box ended: whatever the answer, a box that
// ends the program reports a failure, so that a script can tell a broken
// install from a played match.
enum { GAME_EXIT_FAILURE = 1 };

// Set-up and exit.
void DATAPATH_init();
void DATAPATH_disable();
// The user's locale as 8 hexadecimal digits of its language id, or NULL.
const char *DATAPATH_readLocale();
// The directories in use (each ends in "\" unless empty).
const char *DATAPATH_installDir();
const char *DATAPATH_discDir();

// Resolution and access.
// The full path the layer would use for name (out: DATAPATH_SIZE bytes).
// 1, or 0 with out emptied when it would not fit.
int DATAPATH_build(char *out, const char *name);
void *DATAPATH_load(const char *name, void *destination, int flags, int fatal, int unpack);
int DATAPATH_exists(const char *name);
int DATAPATH_size(const char *name);
int DATAPATH_save(const char *name, const void *data, int bytes);
int DATAPATH_mount(const char *name, int flags);
void DATAPATH_unmount(int mountId);

// Short forms.
void *DATAPATH_loadFile(const char *name, int flags);
void *DATAPATH_loadFileSize(const char *name, int flags, int *outSize);
void DATAPATH_freeFile(void *buffer);
int DATAPATH_fileExists(const char *name);

// The front end's resource hooks.
void *DATAPATH_hookLoad(const char *name, int flags);
void *DATAPATH_hookLoadUnpack(const char *name, int flags);
int DATAPATH_hookLoadInto(const char *name, void *destination);
int DATAPATH_hookLoadUnpackInto(const char *name, void *destination);
int DATAPATH_hookExists(const char *name);
int DATAPATH_hookSize(const char *name);

// Asynchronous loads: 8 slots. The completion function receives the buffer
// (NULL when nothing was read; it then owns the buffer) and the handle.
void DATAPATH_asyncReset();
// Starts a load; *handle gets its handle, or -1 (also the result) when the
// load could not start or all slots are busy (nothing is started then).
int DATAPATH_asyncLoad(const char *name, int ignored, void (*done)(void *buffer, int handle), int *handle);
int DATAPATH_asyncDone(int handle);
int DATAPATH_asyncCancel(int handle);

// Messages.
// Shows text (title NULL: "KAVO 2002") with a button set (0..5; others
// become set 0 and a fatal box) and returns the answer, or ends the program
// as the kind says (with the status GAME_EXIT_FAILURE).
int GAME_messageBox(const char *title, const char *text, int buttons, int kind);
// Start-up message index 0..3 in the language (-1: the chosen one), from
// the language's text file or the built-in texts; formatted with 2002 and
// 60. The text lives in one buffer that the next call overwrites.
const char *GAME_startupMessage(int index, int language);
// The built-in "not installed correctly" text of the language (-1: the
// chosen one), in the same buffer.
const char *GAME_installMessage(int language);
// A damaged or missing file that the game cannot run without: names it on
// the alert channel with the reason, then ends the program through a fatal
// box with the "not installed correctly" text (it returns only where the
// box functions were replaced).
void GAME_installFailure(const char *file, const char *reason);
// The one formatter for texts from data files: only "%d" (filled from
// numbers, in order) and "%%" are replaced, every other character, "%" or
// not, is copied as it stands. Returns the length written.
size_t GAME_formatNumbers(char *out, size_t capacity, const char *format, const int *numbers, int count);
// Loading-time checkpoint: with "CD_TIMING_ON", prints the time since the
// previous checkpoint with the text.
void TIMING_checkpoint(const char *text);

// Test seam: the function that shows message boxes (style and default
// answer as MSGBOX_show takes them) and the one that ends the program.
void DATAPATH_setBoxFunctions(int (*show)(const char *title, const char *text, int style, int defaultAnswer),
                              void (*exitProgram)(int status));
