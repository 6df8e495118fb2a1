// List widget: rows written in the list format language, scrolling, paging and cells (type 4).
#pragma once

void FEOBJ_listRegister();
