// SPDX-License-Identifier: GPL-3.0-or-later
#include "definition_check.h"

#include "translation.h"

#include <cstdio>

namespace {

// Explains to the user what one definition line does and what is wrong with it. Checker::run() has
// the line parsed for its real result, then walks the same text again token by token, noting what
// each template byte holds and which letters were seen. From these notes and the parsed values the
// later checks add problems, and describe() writes the summary last. The remaining functions check
// definition keys and turn results into text.
constexpr int kSeen = static_cast<int>(sizeof LineBuffer{}.LineBuf) - 1; // characters read

// The mask keeps the value to two digits, so with the terminator it fits the buffer: 7 gives
// \"07\".
std::string hex2(unsigned v) {
    char s[4];
    std::snprintf(s, sizeof s, "%02X", v & 0xFFu);
    return s;
}

// Tells a written zero from text that merely counts as 0: \"0\", \"-0\" and \"+000\" pass, while
// an empty text or a lone sign does not.
bool isZeroText(const std::string& t) {
    size_t i = (!t.empty() && (t[0] == '+' || t[0] == '-')) ? 1 : 0;
    if (i == t.size()) return false;
    for (; i < t.size(); ++i)
        if (t[i] != '0') return false;
    return true;
}

// Looks at the form and not the size, so \"99999999999\" passes. checkNumberToken() uses that to
// tell a number out of range from a text that is no number.
bool allDigits(const std::string& t, size_t from = 0) {
    if (from < t.size() && (t[from] == '+' || t[from] == '-')) ++from;
    if (from >= t.size()) return false;
    for (size_t i = from; i < t.size(); ++i)
        if (t[i] < '0' || t[i] > '9') return false;
    return true;
}

bool isHexDigit(char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// Accepts three forms: \"0x7F\", \"B0h\", and bare digits with a letter such as \"7F\". The bare
// form must begin with a decimal digit, or a word like \"add\" would be taken for hex.
bool looksHex(const std::string& t) {
    if (t.size() > 2 && t[0] == '0' && (t[1] == 'x' || t[1] == 'X')) return true;
    if (t.size() > 1 && (t.back() == 'h' || t.back() == 'H')) {
        for (size_t i = 0; i + 1 < t.size(); ++i)
            if (!isHexDigit(t[i])) return false;
        return true;
    }
    bool letter = false;
    for (char c : t) {
        if (!isHexDigit(c)) return false;
        if (c > '9') letter = true;
    }
    return letter && t[0] >= '0' && t[0] <= '9';
}

// Letters, '_' and '-' count, digits do not: this looks for the second half of a name that was
// written with a blank.
bool isWord(const std::string& t) {
    for (char c : t)
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || c == '-'))
            return false;
    return !t.empty();
}

// Changes ASCII letters alone, independent of the locale.
std::string upper(std::string s) {
    for (char& c : s)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return s;
}

// A character as the user sees it in a message.
std::string shown(char c) {
    if (c == '\t') return "tab";
    return std::string("'") + c + "'";
}

// The values a slider sends at the stick's two ends with the window's default centre and range,
// and the most the centre and range settings can reach: what the axis mapping itself computes.
struct SliderValues {
    int first = 0; // stick at 0
    int last = 0;  // stick at 65535
};

SliderValues sliderValues(const TControllerDef& d, AxisMapping mapping) {
    if (mapping == AxisMapping::Classic) {
        // Doubled and cut to 16 bits as classicAxisValue() does it: Half 63 gives 126, while Half
        // 20000 gives 40000, which wraps to -25536 and is reported as 0.
        const int max = static_cast<int16_t>(static_cast<uint16_t>(2 * d.Half));
        return {0, max < 0 ? 0 : max};
    }
    TAssignment a{};
    a.Def = d;
    // Centre 5 and range 10 make the fine formula a straight line, so the two calls return Bottom
    // and Top, clamped to 7 or 14 bits.
    a.Center = 5;
    a.Sens = 10;
    return {fineAxisValue(a, 0), fineAxisValue(a, 65535)};
}

// Two equal ends read as \"0 to 0\"; a falling range reads as \"127 down to 0\".
std::string valuesText(const SliderValues& v) {
    return std::to_string(v.first) + (v.last < v.first ? " down to " : " to ") +
           std::to_string(v.last);
}

AxisMapping otherMapping(AxisMapping m) {
    return m == AxisMapping::Fine ? AxisMapping::Classic : AxisMapping::Fine;
}

// What one template position holds.
enum class Slot { Number, Low, High };

// Good for one line: the token position, the flags and the slots are never reset, so a second
// run() on the same object would add to the first.
class Checker {
public:
    Checker(std::string_view value, AxisMapping mapping) : value_(value), mapping_(mapping) {}

    DefinitionCheck run();

private:
    void problem(Verdict v, std::string text) {
        // The verdict can rise but not fall, so the worst problem decides it. This needs the
        // Verdict enumerators in rising order of severity.
        if (v > check_.verdict) check_.verdict = v;
        check_.problems.push_back({v, std::move(text)});
    }
    std::string next(int* start = nullptr) {
        std::string t = line_.NextToken();
        if (start) *start = line_.position - static_cast<int>(t.size());
        return t;
    }
    void checkNumberToken(const std::string& t, bool rightAfterName, const char* role);
    void checkEnd();
    void checkSlider();
    void checkButton();
    void checkMessages();
    void describe();

    // A view of the caller's text, which must outlive the checker. It holds the whole line, also
    // what no longer fits in line_; checkEnd() compares the two.
    std::string_view value_;
    AxisMapping mapping_;
    LineBuffer line_;
    DefinitionCheck check_;
    // One entry for each template byte in order, under the same index as Msg. A placeholder cannot
    // be told from a typed number in Msg itself.
    std::vector<Slot> slots_;
    // Whether the letter was written at all. The parsed definition cannot tell this: a missing B
    // and a written B 0 both leave Bottom at 0.
    bool hasB_ = false, hasT_ = false, hasL_ = false, hasH_ = false;
    bool isButton_ = false;
};

// The role is also a switch: \"the byte\" is held to 8 bits, other roles to 16. `rightAfterName`
// allows the guess that a word here belongs to the name.
void Checker::checkNumberToken(const std::string& t, bool rightAfterName, const char* role) {
    const int32_t n = definitionNumber(t);
    // Comes before the other tests, so that a token joined by a tab gets this message and not a
    // vaguer one.
    if (t.find('\t') != std::string::npos) {
        problem(Verdict::Error, "a tab inside '" + t + "': tabs are not blanks, so this is one " +
                                    "token that counts as 0; separate tokens with spaces");
        return;
    }
    // 0 is also what an unreadable token gives, so the text decides. The cases go from the most
    // exact explanation to the general one: in \"SLIDER Mod Wheel 176 1 L\" the token \"Wheel\"
    // gets the advice to write ModWheel.
    if (n == 0 && !isZeroText(t)) {
        if (allDigits(t))
            problem(Verdict::Error, std::string(role) + " " + t +
                                        " is beyond the range of numbers and counts as 0");
        else if (looksHex(t))
            problem(Verdict::Error, std::string(role) + " '" + t +
                                        "' counts as 0: numbers are decimal only (write 176 for "
                                        "B0 hex)");
        else if (rightAfterName && isWord(t))
            problem(Verdict::Error,
                    "'" + t +
                        "' is read as the template byte 0: names cannot contain blanks "
                        "(write the name as one word, e.g. " +
                        check_.parsed.name + t + ")");
        else
            problem(Verdict::Error,
                    std::string(role) + " '" + t + "' is not a decimal number and counts as 0");
        return;
    }
    // For example 300 is stored as 300 - 256 = 44.
    if (std::string(role) == "the byte" && (n < 0 || n > 255))
        problem(Verdict::Warning,
                "the byte " + t + " is stored as " +
                    std::to_string(static_cast<uint8_t>(static_cast<uint32_t>(n))) +
                    " (its low 8 bits); bytes are 0 to 255");
    // For example T 40000 becomes 40000 - 65536 = -25536.
    if (std::string(role) != "the byte" && (n < -32768 || n > 32767))
        problem(Verdict::Warning,
                std::string(role) + " " + t + " keeps only its low 16 bits: " +
                    std::to_string(static_cast<int16_t>(static_cast<uint32_t>(n))));
}

// Has to run after the token loop, since it judges the place where the tokenizer came to rest.
void Checker::checkEnd() {
    const int stop = line_.position;
    const char c = line_.LineBuf[stop];
    // The end of the text and a ';' are the regular ends. Anything else stopped the tokenizer
    // early: in \"176,1,L\" it rests on the first comma, and the rest is lost.
    if (c != '\0' && c != ';') {
        const std::string rest(value_.substr(static_cast<size_t>(stop)));
        problem(Verdict::Error, "the line ends at the " + shown(c) + " (column " +
                                    std::to_string(stop + 1) + "): '" + rest +
                                    "' is not read; separate tokens with blanks only" +
                                    (c == ',' ? " (no commas)" : ""));
        return;
    }
    // A line that fits the buffer has lost nothing. Beyond this point the text was longer than the
    // buffer.
    if (c != '\0' || value_.size() <= static_cast<size_t>(kSeen)) return;
    // Stopped at the cut: it matters when a token was cut or another would have followed.
    auto delimiter = [](char d) {
        // Asks the tokenizer itself instead of repeating its rules: if \"xd\", with d the
        // character in question, comes back as one character, then d ended the token.
        LineBuffer probe;
        const char text[3] = {'x', d, '\0'};
        probe.load(text);
        return probe.NextToken().size() == 1;
    };
    // The last character read and the first one lost both belong to a token, as when 127 is cut
    // between 12 and 7.
    const bool tokenCut = !delimiter(value_[kSeen - 1]) && !delimiter(value_[kSeen]);
    size_t i = kSeen;
    while (i < value_.size() && (value_[i] == ' ' || value_[i] == '='))
        ++i;
    // Lost blanks do no harm, and neither does a token end found after them; only the start of
    // another token means that something is missing.
    const bool moreFollows = i < value_.size() && !delimiter(value_[i]);
    if (tokenCut || moreFollows)
        problem(Verdict::Error,
                "the line is longer than 79 characters: '" + std::string(value_.substr(kSeen)) +
                    "' is cut off; use a shorter name or put comments on lines of their own");
}

void Checker::checkSlider() {
    const TControllerDef& d = check_.parsed.def;
    // Without an L, LowPos stays 0 and the value lands on the status byte. With an H present the
    // message points to pitch bend, the usual 14-bit case.
    if (!hasL_ && hasH_)
        problem(Verdict::Error, "an H without L: the low 7 bits of the value overwrite the first "
                                "byte, the status byte; add L (pitch bend: 224 L H)");
    else if (!hasL_)
        problem(Verdict::Error, "no L: the value is written over the first byte, the status byte; "
                                "put L where the value goes (e.g. 176 1 L)");
    if (!hasB_ && !hasT_)
        problem(Verdict::Error, "no B and T: the range is the single value 0 and the slider never "
                                "sends; write B 0 T 127 (7-bit) or B 0 T 16383 (14-bit)");
    else if (!hasT_)
        problem(Verdict::Error, "no T: the top is 0; write T 127 (7-bit) or T 16383 (14-bit)");
    else if (!hasB_)
        problem(Verdict::Warning, "no B: the bottom is 0; write B 0 to say so");
    // The raw doubled value, not the one from sliderValues(): that one turns a negative range into
    // 0.
    const int max = static_cast<int16_t>(static_cast<uint16_t>(2 * d.Half));
    const SliderValues fine = sliderValues(d, AxisMapping::Fine);
    if (mapping_ == AxisMapping::Classic) {
        // B 0 on its own is left out here, as the missing T has been reported above. B 10 without
        // T does come here: the range runs from 10 to 0, which the fine mapping could send.
        if ((hasB_ || hasT_) && max <= 0 && (hasT_ || d.Bottom != 0))
            problem(Verdict::Error,
                    "no usable range: T must be above B (e.g. B 0 T 127)" +
                        (fine.first != fine.last
                             ? "; the fine mapping (Mapping=fine) would send " + valuesText(fine)
                             : std::string()));
        // Example: B 20 T 100 has a Half of 40, so the classic mapping sends 0 to 80 and the fine
        // one 20 to 100.
        if (d.Bottom != 0 && max > 0)
            problem(Verdict::Warning,
                    "the classic mapping always sends from 0: with B " + std::to_string(d.Bottom) +
                        " it sends 0 to " + std::to_string(max) + ", not " +
                        std::to_string(d.Bottom) + " to " + std::to_string(d.Top) +
                        "; only T - B counts. The fine mapping "
                        "(Mapping=fine) sends " +
                        valuesText(fine));
    } else if ((hasB_ || hasT_) && fine.first == fine.last && (hasT_ || d.Bottom != 0)) {
        problem(Verdict::Error, "no usable range: B and T give the single value " +
                                    std::to_string(fine.first) + " (e.g. B 0 T 127)");
    } else if (fine.last < fine.first) {
        problem(Verdict::Warning,
                "T is below B: the value falls from " + valuesText(fine) +
                    " as the stick rises (Rev does that with B below T); the classic mapping "
                    "has no usable range here");
    }
    if (hasH_ && d.HighPos == 0) return; // reported as dropped bytes
    if (mapping_ == AxisMapping::Classic) {
        if (d.HighPos == 0 && max > 127)
            problem(Verdict::Warning, "a 7-bit slider (no H) reaches only 0 to 127 of the range "
                                      "0 to " +
                                          std::to_string(max) + "; add H for 14 bits or use T 127");
        if (d.HighPos != 0 && max > 16383)
            problem(Verdict::Warning,
                    "values up to " + std::to_string(max) + " do not fit 14 bits; use B 0 T 16383");
        return;
    }
    // The same limits as in fineRange(): B 0 T 200 without H sends 0 to 127.
    const int limit = d.HighPos == 0 ? 127 : 16383;
    if (d.Top > limit || d.Bottom > limit)
        problem(Verdict::Warning,
                d.HighPos == 0 ? "a 7-bit slider (no H) sends " + valuesText(fine) + " of B " +
                                     std::to_string(d.Bottom) + " T " + std::to_string(d.Top) +
                                     "; add H for 14 bits or use T 127"
                               : "values above 16383 do not fit 14 bits: it sends " +
                                     valuesText(fine) + "; use B 0 T 16383");
}

void Checker::checkButton() {
    const TControllerDef& d = check_.parsed.def;
    if (hasH_)
        problem(Verdict::Warning, "H has no effect on a button: only the L byte gets the value");
    // LowPos is 0 here, so buttonAction() writes T and B over the first byte. That can be meant:
    // with T 144 B 128 a press sends note on and a release note off, and nothing is reported.
    if (!hasL_) {
        // The value replaces the first byte: T and B are then the status bytes.
        for (const auto& [letter, v] : {std::pair{"T", d.Top}, std::pair{"B", d.Bottom}}) {
            // buttonAction() keeps the low 8 bits of the value, so -1 ends up as 255, a hold code,
            // just as 255 does.
            const auto byte = static_cast<uint8_t>(static_cast<uint16_t>(v));
            if (byte == 254 || byte == 255)
                problem(Verdict::Warning, std::string("no L and ") + letter + " " +
                                              std::to_string(v) +
                                              ": the first byte becomes a hold code, and the "
                                              "button a hold button; use L for values");
        }
        const auto top = static_cast<uint8_t>(d.Top), bottom = static_cast<uint8_t>(d.Bottom);
        // One value below 128 is enough: that edge would send a message without a status byte.
        if (top < 0x80 || bottom < 0x80) {
            std::string fix = "put L where the value goes (BUTTON Name B 0 T 127 176 64 L)";
            // A second way out is offered when the template already starts with a status byte: 176
            // 64 0 leads to \"B 176 T 176 0 64 0\".
            if (d.Msg[0] >= 0x80) {
                // The status byte as B and T, with the placeholder 0 in its place.
                std::string bytes = "0";
                for (int k = 1; k < d.Count; ++k)
                    bytes += " " + std::to_string(d.Msg[k]);
                fix += ", or give the status byte as B and T: BUTTON " + check_.parsed.name +
                       " B " + std::to_string(d.Msg[0]) + " T " + std::to_string(d.Msg[0]) + " " +
                       bytes;
            }
            problem(Verdict::Error, "no L: the value (T " + std::to_string(d.Top) + ", B " +
                                        std::to_string(d.Bottom) +
                                        ") replaces the first byte, the status byte; " + fix);
        }
        return;
    }
    if (!hasT_) problem(Verdict::Warning, "no T: a press sends 0; write T 127 (or the value)");
    if (!hasB_) problem(Verdict::Warning, "no B: a release sends 0; write B 0 to say so");
    // With L as the first byte the values are status bytes, for which the data range does not
    // hold, hence the test on LowPos.
    for (const auto& [letter, v] : {std::pair{"T", d.Top}, std::pair{"B", d.Bottom}})
        if ((v < 0 || v > 127) && d.LowPos != 0)
            problem(Verdict::Warning, std::string(letter) + " " + std::to_string(v) +
                                          " is not a MIDI data byte (0 to 127)");
}

// Walks from status byte to status byte. Where one is missing the length of the message is
// unknown, so the walk ends with that error and later bytes are not judged.
void Checker::checkMessages() {
    const TControllerDef& d = check_.parsed.def;
    const int count = d.Count;
    int i = 0;
    bool afterOneByteMessage = false;
    while (i < count) {
        const Slot slot = slots_[static_cast<size_t>(i)];
        // A button's placeholder at the start takes the T and B values.
        int lead = d.Msg[i];
        const bool buttonValueFirst = isButton_ && i == 0 && d.LowPos == 0;
        if (buttonValueFirst) {
            // A button's value goes into its first byte: T and B choose the status byte, which
            // checkButton has looked at.
            lead = static_cast<uint8_t>(d.Top);
            if (lead < 0x80) return;
        } else if (slot != Slot::Number) {
            problem(Verdict::Error,
                    i == 0 ? std::string("the value's place is the first byte, where the status "
                                         "byte belongs; put L after it (176 1 L)")
                           : "byte " + std::to_string(i + 1) +
                                 " is the value's place, but a message starts there (a status "
                                 "byte belongs there)");
            return;
        } else if (lead < 0x80) {
            // After a message of two bytes the walk has moved on by 2, so i - 2 is its status
            // byte. In 192 5 0 the 0 at i = 2 is the extra byte, and the message names 192.
            if (afterOneByteMessage)
                problem(Verdict::Error,
                        "a program change or channel pressure takes one data byte: the byte " +
                            std::to_string(lead) + " after it starts a new message (write " +
                            std::to_string(d.Msg[i - 2]) + " and one byte)");
            else
                problem(Verdict::Error,
                        (i == 0 ? std::string("the template starts with ")
                                : "byte " + std::to_string(i + 1) + " starts a message but is ") +
                            std::to_string(lead) +
                            ", not a status byte (note off 128, note on 144, control change "
                            "176, program change 192, channel pressure 208, pitch bend 224)");
            return;
        } else if (lead >= 0xF0) {
            problem(Verdict::Warning,
                    "the status byte " + std::to_string(lead) + " is not a channel message");
        } else if ((lead & 0x0F) != 0) {
            const int base = lead & 0xF0;
            problem(
                Verdict::Warning,
                "the status byte " + std::to_string(lead) + " carries channel " +
                    std::to_string((lead & 0x0F) + 1) + "; write it for channel 1 (" +
                    std::to_string(base) + "), the window adds the channel" +
                    ((base == 0xC0 || base == 0xD0) ? " (it is sent with two data bytes)" : ""));
        }
        const int length = templateMessageLength(lead);
        // Checks typed numbers alone; an L or H byte is filled in later. The second bound keeps a
        // message that is too short from reading past the template.
        for (int k = i + 1; k < i + length && k < count; ++k)
            if (slots_[static_cast<size_t>(k)] == Slot::Number && d.Msg[k] > 127)
                problem(Verdict::Warning, "the data byte " + std::to_string(d.Msg[k]) +
                                              " is above 127, which MIDI does not allow");
        // For example 176 1 has 2 of the 3 bytes of a control change.
        if (i + length > count)
            problem(Verdict::Warning, "the last message has " + std::to_string(count - i) +
                                          " of its " + std::to_string(length) +
                                          " bytes; the missing ones are sent as 0");
        // Length 2 means one status and one data byte; the next round uses this to explain a stray
        // data byte.
        afterOneByteMessage = length == 2;
        i += length;
    }
}

// Runs after the checks and reports no problems itself. Byte places are given from 1, so an L at
// index 2 is \"byte 3\".
void Checker::describe() {
    const ParsedDefinition& p = check_.parsed;
    const TControllerDef& d = p.def;
    std::string s = (isButton_ ? "BUTTON " : "SLIDER ") + p.name + ": ";
    // The same first-byte test as isHoldTemplate(). It comes first because such a button sends
    // nothing, and a template text would mislead.
    if (isButton_ && (d.Msg[0] == 254 || d.Msg[0] == 255)) {
        s += std::string("holds the ") + (d.Msg[0] == 255 ? "horizontal" : "vertical") +
             " axis open while pressed, sends no MIDI";
        check_.summary = s;
        return;
    }
    s += d.Count == 0 ? "sends nothing" : templateText(d, p.kind);
    if (isButton_) {
        s += ", press puts " + std::to_string(d.Top) + ", release " + std::to_string(d.Bottom) +
             " into byte " + std::to_string(d.LowPos + 1);
    } else {
        const SliderValues inUse = sliderValues(d, mapping_);
        const SliderValues other = sliderValues(d, otherMapping(mapping_));
        s += ", values " + valuesText(inUse) + " (B " + std::to_string(d.Bottom) + " T " +
             std::to_string(d.Top) + ", " + mappingName(mapping_) + " mapping";
        // The other mapping is mentioned just where it would send something different. With Half
        // 63, B 0 T 127 gives 0 to 126 in classic and 0 to 127 in fine.
        if (other.first != inUse.first || other.last != inUse.last)
            s += std::string("; ") + mappingName(otherMapping(mapping_)) + ": " + valuesText(other);
        s += ")";
        if (d.HighPos != 0)
            s += ", low 7 bits into byte " + std::to_string(d.LowPos + 1) +
                 ", high 7 bits into byte " + std::to_string(d.HighPos + 1) + ", 14-bit";
        else
            s += ", value into byte " + std::to_string(d.LowPos + 1) + ", 7-bit";
    }
    check_.summary = s;
}

DefinitionCheck Checker::run() {
    // The parser gives the result that counts and line_ serves the diagnosis. Both get the same
    // text, so that the tokens seen here correspond to the parsed bytes.
    check_.parsed = parseDefinitionLine(std::string(value_).c_str());
    line_.load(std::string(value_).c_str());

    const std::string kind = next();
    if (kind.empty()) {
        check_.summary = "ignored: defines nothing";
        problem(Verdict::Error,
                "the line is empty; write SLIDER name ... or BUTTON name ... (in upper case)");
        return check_;
    }
    // Without a known kind the rest of the line has no meaning, so the check stops here. A kind in
    // lower case, such as \"slider\", gets its own advice.
    if (check_.parsed.kind == DefinitionKind::None) {
        check_.summary = "ignored";
        const std::string big = upper(kind);
        if (big == "SLIDER" || big == "BUTTON")
            problem(Verdict::Error,
                    "the kind '" + kind + "' must be written in upper case: " + big);
        else
            problem(Verdict::Error, "'" + kind +
                                        "' is not a kind: a definition starts with SLIDER or "
                                        "BUTTON, in upper case");
        return check_;
    }
    isButton_ = check_.parsed.kind == DefinitionKind::Button;

    // Taken before the loop, so a name that starts with L, H, B or T is not read as a letter of
    // the template.
    const std::string name = next();
    if (name.empty())
        problem(Verdict::Warning, "no name: the lists show an empty entry");
    else if (name.find('\t') != std::string::npos)
        problem(Verdict::Error, "a tab inside the name '" + name +
                                    "': tabs are not blanks; separate tokens with spaces");
    else if (allDigits(name))
        problem(Verdict::Warning,
                "the name is the number " + name + ": is the name missing? (SLIDER Name 176 1 L)");

    bool first = true;
    // An empty token ends the loop. `first` is true for the token right after the name and false
    // from then on.
    for (std::string t = next(); !t.empty(); t = next(), first = false) {
        // The first character alone decides, so a token like \"Lever\" counts as an L.
        switch (t[0]) {
        case 'L':
            if (hasL_) problem(Verdict::Warning, "a second L: only the last L gets the value");
            hasL_ = true;
            slots_.push_back(Slot::Low);
            break;
        case 'H':
            if (hasH_) problem(Verdict::Warning, "a second H: only the last H gets the value");
            hasH_ = true;
            slots_.push_back(Slot::High);
            break;
        case 'B':
        case 'T': {
            const std::string letter(1, t[0]);
            const std::string tail = t.substr(1);
            // In \"T127 176 1 L\" the T takes 176 as its number, and the status byte is gone from
            // the template.
            if (!tail.empty() && allDigits(tail))
                problem(Verdict::Warning, "'" + t + "' is read as " + letter +
                                              " alone, taking the next token as its number; "
                                              "write " +
                                              letter + " " + tail + " with a blank");
            else if (!tail.empty() &&
                     tail.find_first_not_of("0123456789abcdefABCDEF") == std::string::npos)
                problem(Verdict::Warning, "'" + t + "' is read as " + letter +
                                              ", taking the next token as its number; numbers "
                                              "are decimal (B0 hex is 176)");
            (t[0] == 'B' ? hasB_ : hasT_) = true;
            // Taken from the line here, so that the number is not seen again by the loop and
            // counted as a template byte.
            const std::string n = next();
            if (n.empty())
                problem(Verdict::Warning, letter + " at the end of the line has no number: 0");
            else
                checkNumberToken(n, false, letter.c_str());
            break;
        }
        default:
            checkNumberToken(t, first, "the byte");
            slots_.push_back(Slot::Number);
            break;
        }
    }
    checkEnd();
    if (slots_.size() > static_cast<size_t>(kMsgSize)) {
        problem(Verdict::Error, std::to_string(slots_.size()) +
                                    " template bytes: the template holds 24, the rest is "
                                    "dropped; split it into two definitions");
        // Cut to the template's size, because checkMessages() uses the same index for the slots
        // and for Msg.
        slots_.resize(kMsgSize);
    }
    // L or H beyond the template: treated as bytes that are not there.
    while (slots_.size() > check_.parsed.def.Count)
        slots_.pop_back();

    // The first slot must be a typed number: a placeholder there takes its value from T and B.
    const bool hold = isButton_ &&
                      (check_.parsed.def.Msg[0] == 254 || check_.parsed.def.Msg[0] == 255) &&
                      !slots_.empty() && slots_[0] == Slot::Number;
    if (hold) {
        // The other checks are skipped for a hold button; they would judge 254 or 255 as a status
        // byte, although it is never sent.
        if (check_.parsed.def.Count > 1)
            problem(Verdict::Warning, "a hold button sends no MIDI: the bytes after " +
                                          std::to_string(check_.parsed.def.Msg[0]) +
                                          " are never sent");
    } else {
        isButton_ ? checkButton() : checkSlider();
        checkMessages();
    }
    // Last, since the summary needs the parsed values and the kind settled above.
    describe();
    return check_;
}

} // namespace

const char* verdictName(Verdict v) {
    switch (v) {
    case Verdict::Ok:
        return "ok";
    case Verdict::Warning:
        return "warning";
    case Verdict::Error:
        return "error";
    }
    // Reached with a value outside the enumerators; it then counts as the worst case.
    return "error";
}

// Uses a fresh Checker for each line. The result owns its texts, so it may outlive `value`.
DefinitionCheck checkDefinitionLine(std::string_view value, AxisMapping mapping) {
    return Checker(value, mapping).run();
}

// The same words that the messages show after \"Mapping=\", so a user can copy them.
const char* mappingName(AxisMapping m) {
    return m == AxisMapping::Fine ? "fine" : "classic";
}

// `why` may be null, and it is written on refusal alone; an accepted key leaves it as it was.
std::optional<int> definitionKeyNumber(std::string_view key, std::string* why) {
    auto refuse = [why](std::string text) {
        if (why) *why = std::move(text);
        return std::nullopt;
    };
    // An empty key counts as no number. The conversions to int below depend on this test, as
    // std::stoi throws on text without digits.
    bool digits = !key.empty();
    for (char c : key)
        if (c < '0' || c > '9') digits = false;
    if (!digits)
        return refuse("the key " + std::string(key) +
                      " is never read: definitions are keys 1 to 127");
    // \"007\" is refused here. A plain \"0\" passes, as it has one digit, and falls to the range
    // test.
    if (key.size() > 1 && key[0] == '0')
        return refuse("the key " + std::string(key) +
                      " is never read: keys are read without leading zeros (write " +
                      std::to_string(std::stoi(std::string(key.substr(0, 4)))) + ")");
    // The length is tested first, so std::stoi never meets a number too large for int. 127 passes,
    // 128 does not.
    if (key.size() > 3 || std::stoi(std::string(key)) < 1 || std::stoi(std::string(key)) > 127)
        return refuse("the key " + std::string(key) +
                      " is never read: definitions are keys 1 to 127");
    return std::stoi(std::string(key));
}

// One problem to a line, in the order found, with no newline at the end; no problems give an empty
// text.
std::string problemsText(const DefinitionCheck& check) {
    std::string s;
    for (const DefinitionProblem& p : check.problems) {
        if (!s.empty()) s += '\n';
        s += std::string(verdictName(p.severity)) + ": " + p.text;
    }
    return s;
}

std::string formatCheckLine(std::string_view key, const DefinitionCheck& check) {
    std::string s = std::string(key) + ": " + verdictName(check.verdict) + " " + check.summary;
    // All on one line: \" -- \" separates the summary from the first problem and \" | \" the
    // problems from one another.
    for (size_t i = 0; i < check.problems.size(); ++i)
        s += (i == 0 ? " -- " : " | ") + check.problems[i].text;
    return s;
}

// Shows bytes in hex and the value's places as letters: 176 1 L becomes \"B0 01 vv\" and the
// slider 224 L H becomes \"E0 ll hh\".
std::string templateText(const TControllerDef& def, DefinitionKind kind) {
    std::string s;
    for (int i = 0; i < def.Count && i < kMsgSize; ++i) {
        if (!s.empty()) s += ' ';
        // Tested before HighPos, so the low place wins if both are the same. Without an L this is
        // index 0, and \"vv\" in front shows that the value covers the status byte. A button's H
        // shows its stored byte.
        if (i == def.LowPos)
            s += def.HighPos != 0 && kind == DefinitionKind::Slider ? "ll" : "vv";
        else if (def.HighPos != 0 && i == def.HighPos && kind == DefinitionKind::Slider)
            s += "hh";
        else
            s += hex2(def.Msg[i]);
    }
    return s;
}
