// Tournament tree: competition brackets and groups (type 17).
#pragma once

void FEOBJ_treeRegister();
