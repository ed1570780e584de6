// SPDX-License-Identifier: GPL-3.0-or-later
// RtMidi writes some of its errors to std::cerr before it throws. While one of these is alive,
// that text is kept for our diagnostics instead of reaching the user's console.
#pragma once

#include <iostream>
#include <sstream>
#include <string>

class RtMidiConsoleCapture {
public:
    RtMidiConsoleCapture() : previous_(std::cerr.rdbuf(&buffer_)) {}
    ~RtMidiConsoleCapture() { std::cerr.rdbuf(previous_); }
    RtMidiConsoleCapture(const RtMidiConsoleCapture&) = delete;
    RtMidiConsoleCapture& operator=(const RtMidiConsoleCapture&) = delete;
    std::string text() const { return buffer_.str(); }

private:
    std::stringbuf buffer_;
    std::streambuf* previous_;
};
