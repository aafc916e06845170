// recorder_hooks.h — the recorder's hooks (recorder.cpp), for its record (recorder_backend.cpp).  Every
// build has the recorder.
#pragma once

#include "platform/pc.h"

const BackendHooks* recorderHooks();
