// Asynchronous file requests.
#pragma once

void ASYNCFILE_init(int count, int flags);
void ASYNCFILE_shutdown();
