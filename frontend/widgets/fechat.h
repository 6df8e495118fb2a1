// Chat box: the chat of a network game (type 21).
#pragma once

void FEOBJ_chatRegister();
