// The command bytes of the sync editor's protocol (a byte, then the command's fields).
#pragma once

namespace sync_command {
enum : unsigned char { SET_KEY = 0, DELETE_KEY = 1, GET_TRACK = 2, SET_ROW = 3, PAUSE = 4, SAVE_TRACKS = 5 };
}
