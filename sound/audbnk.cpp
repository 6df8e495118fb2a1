// Sound banks out of the match's audio archives.
#include "sound/audbnk.h"

#include "cmn/bytes.h"
#include "cmn/print.h"
#include "sound/audsys.h"
#include "sound/library/snd.h"
#include "sound/library/sndbank.h"

// Copies a bank out of an in-memory bundle or the temporary archive and registers the copy with
// the sound library. When no copy can be made the handle is not written, so the returned pointer
// must be tested first.
void *AUDBNK_retreiveAndLoad(void *bundle, const char *name, int *handle, uint32_t *size)
{
    uint32_t bytes = 0;
    void *image = bundle ? AUDSYS_copyFromBig(bundle, name, &bytes)
                         : AUDSYS_copyFromBigFile(AUDSYS_TEMPORARY, name, &bytes);
    if (size)
        *size = image ? bytes : 0;
    if (image) {
        int failed = 0;
        AUDBNK_load(image, bytes, handle, &failed);
    }
    return image;
}

int AUDBNK_load(const void *image, uint32_t size, int *handle, int *failed)
{
    *handle = -1;
    // The size test comes first because reading the word needs four bytes.
    if (image && size >= 4 && bytes::getLE32(static_cast<const uint8_t *>(image)) != 0) {
        SND_lock();
        const int r = SND_loadbank(handle, image, size);
        SND_unlock();
        if (r < 0) {
            *handle = -1;
            PRINT_print(PRINT_SOUND, "AUDBNK_load - the sound library refuses a bank (%d)\n", r);
        }
    }
    if (failed)
        *failed = 0;
    return 0;
}
