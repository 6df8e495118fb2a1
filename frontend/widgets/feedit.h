// Edit box: typed text with its filters and cursor (type 14).
#pragma once

void FEOBJ_editRegister();
