// The two linesmen.
#pragma once

void LINESMAN_frame();
