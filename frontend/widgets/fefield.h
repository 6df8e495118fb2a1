// Pitch field: the formation shown on a pitch with its player markers (type 15).
#pragma once

void FEOBJ_fieldRegister();
