// The stored request and the save block's fields, byte by byte.
#include "tournament/tmsave.h"

#include "cmn/bytes.h"

#include <cstring>

// Gives the request and the save block a fixed byte layout, with numbers in little-endian order.
// TM_packRequest and TM_unpackRequest mirror each other, so a field added to one needs the same
// offset in the other. The remaining functions read and write single values or two-bit step codes
// directly in the save block. The asserts tie neighbouring regions together, so a size change that
// would make them overlap stops the build.
static_assert(TMREQ_CUSTOM + TMREQUEST_CUSTOM_BYTES == TMREQUEST_BYTES, "the request ends with the custom settings");
static_assert(TMREQ_SEASON + 2 * TMREQUEST_SEASON_WORDS == TMREQ_FE_MATCH_COMP, "carried fields end at 1108");
static_assert(TMSAVE_REQUEST + TMREQUEST_BYTES == TMSAVE_STEPS, "the request fills 252-2731");
// Four codes share a byte and the division rounds up, so 5 codes would take 2 bytes.
static_assert(TMSAVE_STEP_LIST + (TMSAVE_STEP_CODES + 3) / 4 == TMSAVE_SEEN, "497 bytes of step codes");
static_assert(TMSAVE_STATS + TMSAVE_STATS_BYTES == TMSAVE_BYTES, "the statistics end the block");

namespace {

// The announcement words: 0-19 at A, 20-22 at B, 23-54 at C.
int announceOffset(int i)
{
    // Packing and unpacking both come through here, which lets the three separate runs act as one
    // array: word 21 is at B + 2 and word 23 at C.
    if (i < 20)
        return TMREQ_ANNOUNCE_A + 2 * i;
    if (i < 23)
        return TMREQ_ANNOUNCE_B + 2 * (i - 20);
    return TMREQ_ANNOUNCE_C + 2 * (i - 23);
}

} // namespace

void TM_packRequest(const TMRequest *req, uint8_t *out)
{
    // Bytes that no field covers become 0, so equal requests pack to equal bytes. The output must
    // have room for TMREQUEST_BYTES.
    std::memset(out, 0, TMREQUEST_BYTES);
    out[TMREQ_KEEP_STATE] = req->keepState;
    out[TMREQ_LOAD_SCRIPTS] = req->loadScripts;
    out[TMREQ_TYPE] = req->compType;
    out[TMREQ_USER_COUNT] = req->userTeamCount;
    for (int i = 0; i < TMREQUEST_USER_TEAMS; i++)
        bytes::putLE16(out + TMREQ_USER_TEAMS + 2 * i, req->userTeams[i]);
    for (int i = 0; i < 6; i++)
        bytes::putLE32(out + TMREQ_SEEDS + 4 * i, req->seeds[i]);
    for (int i = 0; i < TMREQUEST_SEASON_WORDS; i++)
        bytes::putLE16(out + TMREQ_SEASON + 2 * i, req->season[i]);
    bytes::putLE16(out + TMREQ_FE_MATCH_COMP, req->feMatchComp);
    bytes::putLE16(out + TMREQ_FE_SECOND_COMP, req->feSecondComp);
    bytes::putLE16(out + TMREQ_FE_SELECTED_COMP, req->feSelectedComp);
    for (int i = 0; i < TMREQUEST_ANNOUNCE; i++)
        bytes::putLE16(out + announceOffset(i), req->announce[i]);
    out[TMREQ_CUSTOM_FLAG] = req->customFlag;
    bytes::putLE16(out + TMREQ_CUSTOM_GROUP, req->customGroup);
    for (int i = 0; i < TMREQUEST_GENERATED_TEAMS; i++)
        bytes::putLE16(out + TMREQ_GENERATED_TEAMS + 2 * i, req->generatedTeams[i]);
    std::memcpy(out + TMREQ_GENERATED, req->generated, 8);
    // The full fixed length is written and no terminator is added.
    for (int i = 0; i < TMREQUEST_NAME_CHARS; i++)
        bytes::putLE16(out + TMREQ_NAME + 2 * i, (uint16_t)req->name[i]);
    std::memcpy(out + TMREQ_CUSTOM, req->custom, TMREQUEST_CUSTOM_BYTES);
}

int TM_unpackRequest(const uint8_t *in, TMRequest *req)
{
    // Whatever the block does not carry reads as 0 afterwards.
    std::memset(req, 0, sizeof *req);
    req->keepState = in[TMREQ_KEEP_STATE];
    req->loadScripts = in[TMREQ_LOAD_SCRIPTS];
    req->compType = in[TMREQ_TYPE];
    req->userTeamCount = in[TMREQ_USER_COUNT];
    for (int i = 0; i < TMREQUEST_USER_TEAMS; i++)
        req->userTeams[i] = bytes::getLE16(in + TMREQ_USER_TEAMS + 2 * i);
    for (int i = 0; i < 6; i++)
        req->seeds[i] = bytes::getLE32(in + TMREQ_SEEDS + 4 * i);
    for (int i = 0; i < TMREQUEST_SEASON_WORDS; i++)
        req->season[i] = bytes::getLE16(in + TMREQ_SEASON + 2 * i);
    req->feMatchComp = bytes::getLE16(in + TMREQ_FE_MATCH_COMP);
    req->feSecondComp = bytes::getLE16(in + TMREQ_FE_SECOND_COMP);
    req->feSelectedComp = bytes::getLE16(in + TMREQ_FE_SELECTED_COMP);
    for (int i = 0; i < TMREQUEST_ANNOUNCE; i++)
        req->announce[i] = bytes::getLE16(in + announceOffset(i));
    req->customFlag = in[TMREQ_CUSTOM_FLAG];
    req->customGroup = bytes::getLE16(in + TMREQ_CUSTOM_GROUP);
    for (int i = 0; i < TMREQUEST_GENERATED_TEAMS; i++)
        req->generatedTeams[i] = bytes::getLE16(in + TMREQ_GENERATED_TEAMS + 2 * i);
    std::memcpy(req->generated, in + TMREQ_GENERATED, 8);
    for (int i = 0; i < TMREQUEST_NAME_CHARS; i++)
        req->name[i] = (char16_t)bytes::getLE16(in + TMREQ_NAME + 2 * i);
    std::memcpy(req->custom, in + TMREQ_CUSTOM, TMREQUEST_CUSTOM_BYTES);
    // Checked after every field has been read: on a return of 0 the request is still filled in,
    // with the count cut to the size of the team array.
    if (req->userTeamCount > TMREQUEST_USER_TEAMS) {
        req->userTeamCount = TMREQUEST_USER_TEAMS;
        return 0;
    }
    return 1;
}

// Offsets count from the start of the save block. These four accessors check no range, so the
// caller supplies an offset inside it.
uint16_t TM_saveGet16(const uint8_t *save, int offset) { return bytes::getLE16(save + offset); }
void TM_savePut16(uint8_t *save, int offset, uint16_t value) { bytes::putLE16(save + offset, value); }
uint32_t TM_saveGet32(const uint8_t *save, int offset) { return bytes::getLE32(save + offset); }
void TM_savePut32(uint8_t *save, int offset, uint32_t value) { bytes::putLE32(save + offset, value); }

void TM_putStepCode(uint8_t *save, int index, int code)
{
    // An index outside the list is ignored, and the block stays unchanged.
    if (index < 0 || index >= TMSAVE_STEP_CODES)
        return;
    uint8_t *b = save + TMSAVE_STEP_LIST + index / 4;
    // Index 6 is in byte 1 at shift 4, so code 2 is stored there as 0x20. The mask clears the old
    // code first and keeps the three neighbours.
    const int shift = 2 * (index % 4);
    *b = (uint8_t)((*b & ~(3 << shift)) | ((code & 3) << shift));
}

int TM_getStepCode(const uint8_t *save, int index)
{
    // An index outside the list gives 0, which a caller cannot tell from a stored 0.
    if (index < 0 || index >= TMSAVE_STEP_CODES)
        return 0;
    return (save[TMSAVE_STEP_LIST + index / 4] >> (2 * (index % 4))) & 3;
}
