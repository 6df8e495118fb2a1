// The game event bus: numbered game events, delivered at once to their
// subscribers.
//
// A poster names an event id and optionally a payload; every subscriber of
// that id is called on the poster's thread, inside the poster's call, in the
// order in which it subscribed. Each id has 5 subscriber slots. All
// subscriptions are made while the match is entered and all are dropped
// together when it is left (EVENT_reset). Game thread only.
//
// Payloads. Each id copies the largest payload size that any of its
// subscribers asked for (at most 100 bytes) into one shared buffer, which
// the subscribers read during the call. A poster always says how many bytes
// it gives: the bus copies those (never more than the id's size) and fills
// the rest of the id's size with zeros, so a subscriber never reads the
// leftovers of another event. A post without a payload leaves the buffer as
// the previous post left it. A subscriber may post further events; they are
// delivered before the outer post goes on to its next subscriber and they
// overwrite the shared buffer, so a subscriber reads its payload before it
// posts. Subscribers that need the data after the call copy it.
//
// Payload words: every payload is a sequence of 32-bit little-endian words.
// A word that carries a player, a team or any other match object carries
// its index, never an address: players 0..21 (team 0's eleven, then team
// 1's), teams 0 and 1, and -1 for none. So the payload sizes stay what the
// events state (a 24-byte payload is six words) on every machine, and every
// poster fills them the same way.
//
// Event ids. Most ids have one name. Where the modules that post and hear an
// event call it by different names, every name is kept as an alias of the
// one id, and the comment says which module posts it. Ids without a name
// (38, 43, 117, 121, 131, 159, 162-164, 173, 174, 180, 186) are posted or
// heard by number only; ids 3, 13, 26, 28, 30, 32-34, 36, 37, 39, 41, 49,
// 70, 71, 105, 116, 119 and 183 are not used. Ids 187-189 were added for
// events that no other id carries.
#pragma once

#include <cstddef>
#include <type_traits>

enum {
    EVENT_PLAY_RESUMED = 0,
    EVENT_PERIOD_KICKOFF_SET = 1,
    EVENT_GOAL_CELEBRATION = 2,
    EVENT_BOOKING = 4,
    EVENT_BOOKING_WARNING = 5,
    EVENT_BOOKING_CARD = 6,
    EVENT_SENT_OFF = 7,
    EVENT_OFFSIDE_FLAG = 8,
    EVENT_PERIOD_WHISTLE = 9,
    EVENT_FORFEIT = 10,
    EVENT_ADDED_TIME_STARTED = 11,
    EVENT_SUBS_PENDING = 12,
    EVENT_SUBSTITUTION = 14,
    EVENT_PRACTICE_RESULT = 15,
    EVENT_SUBS_DONE = 16,
    EVENT_DRIBBLE_TOUCH_HIT = 17,
    EVENT_KEEPER_BALL = 18, // a goalkeeper gathers the ball: posted by the ball contacts (match engine) when he saves a goal
    EVENT_SHOT_SAVED = 18, // the same id: posted by the goalkeeper (player behaviour) when his save is counted
    EVENT_SHOT_WIDE = 19,
    EVENT_RESTART_SET = 20,
    EVENT_MATCH_START = 21,
    EVENT_TAKER_ASSIGNED = 22,
    EVENT_TAKER_AIMING = 23,
    EVENT_CAMERA_MODE2 = 24, // heard by the cameras: focus on the second focus player
    EVENT_CAMERA_FOCUS2 = 24, // the cameras' own name for it
    EVENT_TAKER_READY = 25,
    EVENT_INJURY = 27,
    EVENT_PENALTY_RUNUP = 29,
    EVENT_GOAL_SCORED = 31,
    EVENT_SKIP = 35,
    EVENT_OUT_DECIDED = 40, // heard by the commentary, which reads the shoot-out flags
    EVENT_SHOOTOUT_MISS = 40, // the same id: posted by the rules after a missed shoot-out kick
    EVENT_CUTSCENE_START = 42,
    EVENT_CUTSCENE_STEP = 44, // heard by the director (wake-up of its cut-scene chore)
    EVENT_CUTSCENE_ENDING = 44, // the same id: posted by the cut-scene player one key before a scene ends, or when no scene can play
    EVENT_CUTSCENE_END = 45,
    EVENT_CUTSCENE_FRAME = 46,
    EVENT_CUTSCENE_TRACK = 47, // heard by the director (cut to the scene's camera)
    EVENT_CUTSCENE_FIRST_KEY = 47, // the same id: posted by the cut-scene player when a scene passes its first key
    EVENT_PLAYER_CONTACT = 48, // heard by the commentary (contact sound)
    EVENT_TACKLE_HIT = 48, // the same id: posted by the tackles (player behaviour), word 0 the player hit
    EVENT_PERIOD_INFO = 50,
    EVENT_POSSESSION_GAINED = 51,
    EVENT_POSSESSION_LOST = 52,
    EVENT_FLOW_NEXT = 53,
    EVENT_FLOW_CONTINUE = 54,
    EVENT_PERIOD_START = 55,
    EVENT_PERIOD_END = 56,
    EVENT_RESTART_TAKEN = 57,
    EVENT_SHOOTOUT_KICK_TAKEN = 58,
    EVENT_OUT_GOAL_KICK = 59,
    EVENT_OUT_GOAL_KICK2 = 60, // heard by the rules as a goal kick
    EVENT_OUT_GOAL_KICK_EDGE = 60, // the same id: posted by the rules' out-of-play decision for a goal kick after an attacker near the penalty-area line
    EVENT_OUT_CORNER = 61,
    EVENT_OUT_THROW_IN = 62,
    EVENT_KEEPER_PENALTY_TOUCH = 63,
    EVENT_GOAL = 64,
    EVENT_BALL_PLAYED = 65,
    EVENT_BALL_TOUCHED = 66,
    EVENT_OFFSIDE_POSITION = 67,
    EVENT_TACKLE_CONTACT = 68,
    EVENT_FOUL_GIVEN = 69,
    EVENT_CHECK_OUT2 = 72,
    EVENT_KEEPER_TOUCH = 73,
    EVENT_BALL_CROSSED_LINE = 74,
    EVENT_THROW_IN_AWARDED = 75,
    EVENT_CORNER_AWARDED = 76,
    EVENT_GOAL_KICK_AWARDED = 77,
    EVENT_BALL_PATH_A = 78,
    EVENT_BALL_PATH_B = 79,
    EVENT_BALL_PATH_C = 80,
    EVENT_BALL_CONTROLLED = 81,
    EVENT_BALL_HIT_FRAME = 82,
    EVENT_BALL_HIT_FRAME_SFX = 83,
    EVENT_KICK_AIM = 84,
    EVENT_BALL_DEFLECTED = 85,
    EVENT_AERIAL = 86,
    EVENT_KICK_KIND_A = 87,
    EVENT_KICK_KIND_B = 88,
    EVENT_KICK_KIND_C = 89,
    EVENT_TRAP_SPECIAL = 90,
    EVENT_TRAP_A = 91,
    EVENT_TRAP_B = 92,
    EVENT_DRIBBLE_RUN = 93,
    EVENT_KICK_MADE = 94,
    EVENT_KEEPER_SAVE = 95,
    EVENT_KEEPER_SAVE2 = 96, // heard by the commentary (save sound)
    EVENT_KEEPER_SAVE_START = 96, // the same id: posted by the goalkeeper (player behaviour) when a save animation starts
    EVENT_KEEPER_DISTRIBUTE = 97,
    EVENT_KICKOFF_TAKER = 98,
    EVENT_PENALTY_TAKER = 99,
    EVENT_HUMAN_100 = 100,
    EVENT_THROW_IN_TAKER = 101,
    EVENT_CORNER_TAKER = 102, // heard by the commentary
    EVENT_FREE_KICK_TAKER = 102, // the same id: posted by the set-piece takers (player behaviour) after 60 ticks at the ball
    EVENT_CORNER_TAKER2 = 103, // heard by the director and the commentary
    EVENT_FREE_KICK_TAKEN = 103, // the same id: posted by the set-piece takers (player behaviour) when the kick is taken
    EVENT_CORNER_TAKEN = 104, // posted by the set-piece takers (player behaviour); heard by the commentary
    EVENT_GOAL_KICK_TAKER = 106, // heard by the commentary and the narrative tracker
    EVENT_GOAL_KICK_TAKEN = 106, // the same id: posted by the goal-kick taker (player behaviour)
    EVENT_ADDED_TIME = 107,
    EVENT_RESULT_FINAL = 108,
    EVENT_RESULT_CONTINUES = 109,
    EVENT_RESTART_READY = 110,
    EVENT_BREAKAWAY = 111,
    EVENT_CPU_DECISION = 112,
    EVENT_PASS_BUTTON = 113,
    EVENT_ONETWO = 114,
    EVENT_CARD = 115,
    EVENT_FOUL_ADVANTAGE = 118,
    EVENT_TACKLE_CLEAN = 120,
    EVENT_TACKLE_A = 122, // heard by the commentary
    EVENT_TACKLE_START = 122, // the same id: posted by the tackles (player behaviour); word 0 tackler, word 1 target; 68 bytes
    EVENT_TACKLE_B = 123, // heard by the commentary
    EVENT_TACKLE_KIND = 123, // the same id: posted by the tackles; word 8 the commentary class
    EVENT_TACKLE_C = 124, // heard by the commentary
    EVENT_TACKLE_OUTCOME = 124, // the same id: posted by the tackles; words 0 tackler, 1 victim, 7 victim state, 9 class
    EVENT_TACKLE_FROM_BEHIND = 125,
    EVENT_TACKLE_D = 126, // heard by the commentary
    EVENT_TACKLE_RESULT = 126, // the same id: posted by the tackles; word 13 the result class
    EVENT_STUMBLE_A = 127,
    EVENT_STUMBLE_B = 128,
    EVENT_STUMBLE_C = 129,
    EVENT_TACKLE_E = 130, // heard by the commentary
    EVENT_TACKLE_ANIM = 130, // the same id: posted by the tackles; word 0 the tackler
    EVENT_GOAL_SCORER = 132,
    EVENT_SHOT_133 = 133,
    EVENT_134 = 134,
    EVENT_SUBSTITUTION_PLAYER = 135,
    EVENT_WHISTLE_136 = 136, // heard by the coach pages
    EVENT_WHISTLE_PAUSE = 136, // the same id: posted by the director
    EVENT_REFEREE_WHISTLE = 136, // the same id: posted by the referee (rules) during a whistle pause
    EVENT_OFFSIDE = 137,
    EVENT_KEEPER_TOUCHED_BALL = 138, // posted by the player-ball contacts (match engine) when a goalkeeper touches the ball
    EVENT_SAVE_CONTACT = 138, // the narrative tracker's name for it
    EVENT_BALL_BLOCKED = 139, // posted by the player-ball contacts when an outfield player blocks a goal-bound ball
    EVENT_BODY_BLOCK = 139, // the narrative tracker's name for it
    EVENT_WALL_FORMED = 140,
    EVENT_REPLAY_START = 141,
    EVENT_REPLAY_STOP = 142,
    EVENT_POPUP_SHOW = 143,
    EVENT_POPUP_HIDE = 144,
    EVENT_CUTSCENE_CUE = 145, // heard by the director (wake-up of its sequence)
    EVENT_SCENE_DIRECTOR_CUE = 145, // the same id: posted by a cut-scene script's director cue
    EVENT_FADE_OUT = 146,
    EVENT_FADE_IN = 147,
    EVENT_BREAK_MENU = 148,
    EVENT_SCENE_SIGNAL = 149, // posted by a cut-scene script; nothing hears it
    EVENT_REFEREE_PAUSE_DONE = 150, // heard by the director (stoppage presentation)
    EVENT_REFEREE_SEQ_END = 150, // the same id: posted by the referee (rules) when a stoppage sequence ends
    EVENT_REFEREE_PERIOD_DONE = 151, // heard by the director (chooses the stoppage's cut-scene)
    EVENT_REFEREE_SEQ_CUE = 151, // the same id: posted by the referee (rules) during a stoppage sequence
    EVENT_CUTSCENE_CAPTION_CUE = 152,
    EVENT_CROWD_REACTION = 153, // posted by the director; heard by the match scene; 4 bytes: the level
    EVENT_SCENE_OBJECT_LEVEL = 153, // the same id: posted by a cut-scene script with the level
    EVENT_AUTO_REPLAY = 154,
    EVENT_AUTO_REPLAY_2 = 155,
    EVENT_AUTO_REPLAY_3 = 156,
    EVENT_AUTO_REPLAY_END = 157,
    EVENT_REPLAY_STEP = 158, // posted by the replay buffer
    EVENT_REPLAY_CUT = 158, // the director's name for it
    EVENT_END_MENU = 160,
    EVENT_PAUSE_ENDED = 161, // posted by the in-match flow when a pause screen is refused or closed
    EVENT_PAUSE_REQUEST = 161, // the director's name for it
    EVENT_CUTSCENE_SKIPPED = 165,
    EVENT_KEEPER_HOLDS = 166, // posted by the goalkeeper (player behaviour) when a hold begins
    EVENT_KEEPER_RELEASE = 166, // the director's name for it; 24 bytes, the player first
    EVENT_PERIOD_END_WHISTLE = 167,
    EVENT_PRACTICE_RESTART = 168,
    EVENT_MATCH_END = 169,
    EVENT_RENDER_EFFECT = 170,
    EVENT_SKIP_ENABLED = 171, // posted by the director; heard by the in-match flow
    EVENT_FINAL_CAPTION = 171, // the director's name for it
    EVENT_TRANSITION = 172, // posted by the director; 8 bytes: kind 1..5 and length in ticks
    EVENT_SCENE_TRANSITION = 172, // the commentary's name for it
    EVENT_TRANSITION_END = 175,
    EVENT_CUTSCENE_CHOSEN = 176,
    EVENT_CUTSCENE_CHOSEN2 = 177,
    EVENT_CAMERA_CHANGED = 178,
    EVENT_COACH_READY = 179,
    EVENT_PRESENTATION_SUSPENDED = 181,
    EVENT_CAMERA_FLIGHT = 182,
    EVENT_BOOKING_DONE = 184,
    EVENT_CONTROLLERS_CHANGED = 185,
    EVENT_SHOOTOUT_GOAL = 187, // posted by the rules after a shoot-out goal; words 0 keeper, 1 scorer
    EVENT_THROW_IN_INTO_GOAL = 188, // posted by the rules' out-of-play decision; the 28-byte out-of-play payload
    EVENT_SCENE_CARD = 189, // posted by a cut-scene script when a card is shown
};

enum {
    EVENT_COUNT = 190,        // ids 0..189
    EVENT_SUBSCRIBERS = 5,    // subscriber slots per id
    EVENT_PAYLOAD_BYTES = 100 // the shared payload buffer
};

// A subscriber: called with the event id and the shared payload buffer
// (EVENT_PAYLOAD_BYTES long; the id's payload size is meaningful).
typedef void (*EVENT_callback)(int id, const void *payload);

// Puts the callback into the first free slot of the id and raises the id's
// payload size to payloadBytes (at most 100). Returns 1, or 0 when all five
// slots are taken (or the id is not an event id): nothing changes then, and
// the refusal is reported on the "alert" channel. The same callback may take
// two slots and is then called twice.
int EVENT_subscribe(int id, int payloadBytes, EVENT_callback callback);

// Delivers an event. With a payload: copies min(bytes, the id's payload
// size) bytes of it and zeros the rest of the id's size, then calls the
// subscribers. With payload null the buffer is kept. An id outside
// 0..EVENT_COUNT-1 is reported on "alert" and delivers nothing.
void EVENT_post(int id, const void *payload, int bytes);
// Delivers an event without a payload.
void EVENT_post(int id);
void EVENT_post(int id, std::nullptr_t);
// Delivers an event with a record (or an array of words) as its payload:
// the record's own size is the size given.
template <class Record> void EVENT_post(int id, const Record &payload)
{
    static_assert(!std::is_pointer_v<Record> && !std::is_null_pointer_v<Record>,
                  "post the record itself, or give the size with the pointer");
    static_assert(std::is_trivially_copyable_v<Record>, "payloads are plain records");
    EVENT_post(id, &payload, (int)sizeof(Record));
}

// Drops every subscription of every id.
void EVENT_reset();

// Subscribes the match listeners that are not set up elsewhere, in this
// order: commentary and match audio, the narrative tracker, the
// presentation director, the linesmen, the rules. Each set that loses a
// subscription is reported on "alert".
void EVENT_subscribeMatch();

// Subscriptions refused (all slots taken) since the last EVENT_reset.
int EVENT_refusedCount();
// The id's payload size: the largest that its subscribers asked for.
int EVENT_payloadSize(int id);
// Subscribers of the id.
int EVENT_subscriberCount(int id);

// The first name of an event id in this header (the one a listing shows),
// or null for an id without a name or outside 0..EVENT_COUNT-1.
const char *EVENT_name(int id);
// Every name of the id, in the header's order: up to max of them go to
// out; the result is how many the id has (0 for an unnamed id).
int EVENT_names(int id, const char **out, int max);
// The id a name stands for, or -1 when no event has that name.
int EVENT_idOf(const char *name);

// A watcher of every post, for tools that trace a match: called at the start
// of each EVENT_post of a valid id with the poster's payload and the bytes
// it gave (null and 0 for a post without a payload), before the
// subscribers. Null stops tracing. It must not post.
typedef void (*EVENT_tracer)(int id, const void *payload, int bytes);
void EVENT_setTracer(EVENT_tracer tracer);
