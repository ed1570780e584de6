// SPDX-License-Identifier: GPL-3.0-or-later
#include "profile_check.h"

#include "extra_settings.h"
#include "file_replace.h"
#include "ini_document.h"
#include "ini_location.h"
#include "profile.h"

#include <ostream>
#include <set>

namespace {

// The problem goes in front of those checkDefinitionLine() found, and the verdict becomes Error
// even when the definition itself is good.
void addProblem(DefinitionCheck& check, std::string text) {
    check.verdict = Verdict::Error;
    check.problems.insert(check.problems.begin(), {Verdict::Error, std::move(text)});
}

} // namespace

// A key that lost its number as a repeat is not counted, nor is one whose line holds no
// definition.
int ProfileCheck::definitionCount() const {
    int n = 0;
    for (const KeyCheck& k : keys)
        if (k.number && k.check.parsed.kind != DefinitionKind::None) ++n;
    return n;
}

// The file is read in two ways: the document lists every line of [Controllers] in order, repeats
// included, while the Profile gives the value that the program gets.
ProfileCheck checkProfile(const std::string& path, std::optional<AxisMapping> mapping) {
    ProfileCheck result;
    const FileRead file = readWholeFile(path);
    if (file.status != ReadStatus::Ok) {
        result.reason = file.status == ReadStatus::Missing ? "no such file" : file.reason;
        return result;
    }
    result.readable = true;

    const Profile profile(path);
    // A mapping given by the caller wins over the one saved in the file.
    result.mapping = mapping ? *mapping : LoadExtraSettings(profile).Mapping;
    const IniDocument document(file.bytes);
    result.hasControllers = document.hasSection("Controllers");
    std::set<int> seen;
    for (const IniDocument::Entry& e : document.entries("Controllers")) {
        KeyCheck k;
        k.key = e.key;
        std::string why;
        k.number = definitionKeyNumber(e.key, &why);
        // The insert fails for a number already seen. With two keys "1", the second loses its
        // number and is reported as an error below.
        if (k.number && !seen.insert(*k.number).second) {
            why = "a second key " + e.key + ": only the first one is read";
            k.number.reset();
        }
        if (k.number) {
            // The value the program itself gets for this key (it then reads 79 characters).
            std::string buffer(file.bytes.size() + 1, '\0');
            // The buffer is one byte longer than the whole file, so no value is cut short.
            const size_t n =
                profile.ReadIniString("Controllers", e.key, "", buffer.data(), buffer.size());
            k.value = buffer.substr(0, n);
        } else {
            // A lookup by name would give a repeated key the first one's value, so the line's own
            // text is shown.
            k.value = e.value;
        }
        k.check = checkDefinitionLine(k.value, result.mapping);
        // Must follow the check, whose result replaces the whole of k.check and would drop a
        // problem added earlier.
        if (!k.number) addProblem(k.check, why);
        result.keys.push_back(std::move(k));
    }
    return result;
}

// Returns 2 when the file cannot be read, 1 when a line's verdict is not Ok or there is no
// definition at all, else 0. An empty path means the file locateIniFile() finds.
int runCheck(const std::string& path, std::ostream& out, std::ostream& err) {
    const std::string file = path.empty() ? locateIniFile() : path;
    const ProfileCheck checked = checkProfile(file);
    if (!checked.readable) {
        err << "korvane: cannot read " << file << ": " << checked.reason << '\n';
        return 2;
    }
    out << "Checking " << file << " (" << mappingName(checked.mapping) << " mapping)\n";
    int status = 0;
    for (const KeyCheck& k : checked.keys) {
        out << formatCheckLine(k.key, k.check) << '\n';
        if (k.check.verdict != Verdict::Ok) status = 1;
    }
    // Needs its own test: with no keys the loop above never runs and would leave the status at 0.
    if (checked.definitionCount() == 0) {
        // Korvane would start with empty lists: nothing to play.
        out << "error: no definitions -- "
            << (!checked.hasControllers ? "the file has no [Controllers] section"
                : checked.keys.empty()  ? "[Controllers] has no keys"
                                        : "no key of [Controllers] gives a definition")
            << "; write definitions under [Controllers], e.g. 1=SLIDER Modulation B 0 T 127 176 "
               "1 L\n";
        status = 1;
    }
    out.flush();
    return status;
}

// Puts the report and the read failure on the same stream.
int runCheck(const std::string& path, std::ostream& out) {
    return runCheck(path, out, out);
}
