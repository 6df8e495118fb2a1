// Placeholder: asynchronous file requests. Not built yet; does nothing.
#include "cmn/asyncfile.h"

void ASYNCFILE_init(int, int) {}
void ASYNCFILE_shutdown() {}
