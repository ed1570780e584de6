// SPDX-License-Identifier: GPL-3.0-or-later
#include "midi_names.h"

#include <cctype>
#include <set>

namespace {

// Makes destination names fit the length limit and, for a whole list, differ from each other. A
// single name passes through ever harsher steps and leaves at the first that makes it fit: the
// trailing numbers go, then a client part the port part repeats, then the middle. The list version
// shortens each name by itself first and only then numbers the duplicates, since shortening can
// make different names equal.
bool isDigits(const std::string& s, std::size_t from, std::size_t to) {
    if (from >= to) return false;
    for (std::size_t i = from; i < to; ++i)
        if (!std::isdigit(static_cast<unsigned char>(s[i]))) return false;
    return true;
}

// "Midi Through:Midi Through Port-0 14:0" -> "Midi Through:Midi Through Port-0"
std::string dropAlsaNumbers(const std::string& name) {
    const std::size_t blank = name.rfind(' ');
    if (blank == std::string::npos) return name;
    // Searched from the last blank on, so a colon between client and port names is not taken for
    // the one between the numbers.
    const std::size_t colon = name.find(':', blank);
    if (colon == std::string::npos) return name;
    if (!isDigits(name, blank + 1, colon) || !isDigits(name, colon + 1, name.size())) return name;
    return name.substr(0, blank);
}

std::string trim(const std::string& s) {
    std::size_t b = 0, e = s.size();
    while (b < e && s[b] == ' ')
        ++b;
    while (e > b && s[e - 1] == ' ')
        --e;
    return s.substr(b, e - b);
}

std::string keepHeadAndTail(const std::string& name, std::size_t max) {
    if (name.size() <= max) return name;
    // With max 31 the tail gets 10 characters and the head 20; the '~' makes 31.
    const std::size_t tail = max / 3;
    const std::size_t head = max - tail - 1;
    return name.substr(0, head) + "~" + name.substr(name.size() - tail);
}

} // namespace

std::string withoutAlsaNumbers(const std::string& name) {
    return dropAlsaNumbers(name);
}

std::string shortenMidiName(const std::string& name) {
    // A name that already fits keeps even its numbers.
    if (name.size() <= kMidiNameMax) return name;
    std::string n = dropAlsaNumbers(name);
    if (n.size() <= kMidiNameMax) return n;
    const std::size_t colon = n.find(':');
    if (colon != std::string::npos && colon > 0) {
        const std::string client = trim(n.substr(0, colon));
        const std::string port = trim(n.substr(colon + 1));
        if (!port.empty() && port.find(client) != std::string::npos) n = port;
    }
    return keepHeadAndTail(n, kMidiNameMax);
}

std::vector<std::string> shortenMidiNames(const std::vector<std::string>& names) {
    std::vector<std::string> out;
    out.reserve(names.size());
    for (const auto& n : names)
        out.push_back(shortenMidiName(n));
    std::set<std::string> taken;
    for (auto& n : out) {
        if (taken.insert(n).second) continue;
        for (int k = 2;; ++k) {
            const std::string suffix = " #" + std::to_string(k);
            // The suffix must survive the limit: for " #2" a 31-character name is cut to 28 first.
            std::string base = n.size() + suffix.size() > kMidiNameMax
                                   ? n.substr(0, kMidiNameMax - suffix.size())
                                   : n;
            std::string candidate = base + suffix;
            // The candidate is checked too, as a name in the list may already end in that suffix;
            // then the next number is tried.
            if (taken.insert(candidate).second) {
                n = candidate;
                break;
            }
        }
    }
    return out;
}
