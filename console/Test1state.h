// SPDX-License-Identifier: GPL-3.0-or-later
// The window module's state: one of each, shared by the window and the
// operations that run in it. Everything starts zero or empty.
#pragma once

#include "encodedfile.h"
#include "qorvex.h"

#include <QByteArray>
#include <cstdint>
#include <string_view>

// Set by Cancel and by closing the window; cleared when an operation opens.
extern bool cancelrequested;

// The done and total of the running call's last progress report, 0 until
// one comes: how far a cancelled call got.
extern uint64_t lastdone;
extern uint64_t lasttotal;

// Millisecond ticks taken around a library call.
extern int64_t starttick;
extern int64_t endtick;

// Raw output of the last encode of text: any byte value, zero included.
extern QByteArray resultbuffer;

// What the library writes at offset 0 of every encoded file.
using core::fileheader;

// Gives back what the state holds, as the program ends.
void releasestate();
